/*
** Pictures from their packed form: a sound block gives a picture of its
** own size that draws its pixels where it is put; every damaged block
** gives none.  A copy on the clipboard outlives the picture it came from.
*/
#include "platform/base/edc.h"
#include "platform/base/endian.h"
#include "platform/base/gui/clipboard.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/port.h"
#include "png_lu.h"

#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <vector>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

/* A packed picture of colonnes x rangs pixels, each its colour in `pixels`
** (R, G, B, A by row from the top), largeur x hauteur drawing units. */
std::vector<uint8_t> bloc(int32_t largeur, int32_t hauteur, uint32_t colonnes, uint32_t rangs,
                          const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> b(24);
    std::memcpy(b.data(), "VQP", 4);
    ecrire_be16(&b[4], 1);
    ecrire_be32(&b[6], uint32_t(largeur));
    ecrire_be32(&b[10], uint32_t(hauteur));
    ecrire_be16(&b[14], 0);
    ecrire_be32(&b[16], colonnes);
    ecrire_be32(&b[20], rangs);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

/* Four quadrants: red, green above; blue, black below. */
std::vector<uint8_t> quadrants()
{
    return bloc(2540, 1270, 2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255});
}

int rien(fenetre, fen_evt*) { return 0; }

class PictBloc : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui_init(ctx(), "headless");
        fen_creer_desktop(ctx(), &bureau, nullptr);
        fen_creer(ctx(), &f, bureau, rien, 0, nullptr);
        port = fen_get_port(f);
    }
    void TearDown() override { gui_fin(); }

    /* Draws the picture into `r` and renders the window's recording. */
    png_lu dessiner(uint32_t image, const rect& r)
    {
        fen_invalide(f);
        fen_peindre(f);
        pict_dessiner(port, image, &r);
        png_lu im;
        EXPECT_EQ(gui_png_ecrire(gui_enregistrement(f), 300, 200, "pict.png"), 1);
        EXPECT_TRUE(png_lire("pict.png", im));
        return im;
    }

    fenetre bureau = 0, f = 0;
    port_h port = 0;
};

bool couleur_est(const uint8_t* p, int r, int g, int b) { return p[0] == r && p[1] == g && p[2] == b; }

}  // namespace

TEST_F(PictBloc, ASoundBlockGivesAPictureOfItsSizeThatDrawsItsPixels)
{
    const std::vector<uint8_t> b = quadrants();
    const uint32_t image = graf_unpack_pict(b.data(), b.size());
    ASSERT_NE(image, 0u);
    rect r{};
    pict_get_rect(image, &r);
    EXPECT_EQ(r, (rect{0, -1270, 2540, 0}));
    /* One inch by half an inch at the top-left of the window: 96 x 48 pixels. */
    png_lu im = dessiner(image, rect{0, -1270, 2540, 0});
    ASSERT_GT(im.l, 0);
    EXPECT_TRUE(couleur_est(im.px(24, 12), 255, 0, 0));
    EXPECT_TRUE(couleur_est(im.px(72, 12), 0, 255, 0));
    EXPECT_TRUE(couleur_est(im.px(24, 36), 0, 0, 255));
    EXPECT_TRUE(couleur_est(im.px(72, 36), 0, 0, 0));
    EXPECT_TRUE(couleur_est(im.px(150, 100), 255, 255, 255));
    pict_detruire(image);
}

TEST_F(PictBloc, ADamagedBlockGivesNoPicture)
{
    struct cas {
        const char* quoi;
        std::function<void(std::vector<uint8_t>&)> abimer;
    };
    const cas tous[] = {
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"header cut", [](std::vector<uint8_t>& b) { b.resize(23); }},
        {"no pixels", [](std::vector<uint8_t>& b) { b.resize(24); }},
        {"one byte short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"one byte more", [](std::vector<uint8_t>& b) { b.push_back(0); }},
        {"other tag", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"tag not ended", [](std::vector<uint8_t>& b) { b[3] = 'P'; }},
        {"unknown kind", [](std::vector<uint8_t>& b) { ecrire_be16(&b[4], 2); }},
        {"reserved word set", [](std::vector<uint8_t>& b) { ecrire_be16(&b[14], 1); }},
        {"zero width", [](std::vector<uint8_t>& b) { ecrire_be32(&b[6], 0); }},
        {"negative height", [](std::vector<uint8_t>& b) { ecrire_be32(&b[10], 0xFFFFFC18u); }},
        {"width past 10 m", [](std::vector<uint8_t>& b) { ecrire_be32(&b[6], 1000001); }},
        {"zero columns", [](std::vector<uint8_t>& b) { ecrire_be32(&b[16], 0); }},
        {"rows past the limit", [](std::vector<uint8_t>& b) { ecrire_be32(&b[20], 4097); }},
        /* Columns x rows x 4 wraps to the 16 bytes present in 32 bits. */
        {"size that wraps", [](std::vector<uint8_t>& b) { ecrire_be32(&b[16], 0x40000001u); }},
    };
    for (const cas& c : tous) {
        std::vector<uint8_t> b = quadrants();
        c.abimer(b);
        EXPECT_EQ(graf_unpack_pict(b.data(), b.size()), 0u) << c.quoi;
    }
    EXPECT_EQ(graf_unpack_pict(nullptr, 40), 0u);
    /* Past what a picture value holds, however consistent. */
    const std::vector<uint8_t> grand = bloc(1000, 1000, 725, 725, std::vector<uint8_t>(725 * 725 * 4, 255));
    EXPECT_GT(grand.size(), size_t(PICT_TAILLE_MAX));
    EXPECT_EQ(graf_unpack_pict(grand.data(), grand.size()), 0u);
    const std::vector<uint8_t> limite = bloc(1000, 1000, 724, 724, std::vector<uint8_t>(724 * 724 * 4, 255));
    const uint32_t image = graf_unpack_pict(limite.data(), limite.size());
    EXPECT_NE(image, 0u);
    pict_detruire(image);
}

TEST_F(PictBloc, AClipboardCopyOutlivesThePictureItCameFrom)
{
    const std::vector<uint8_t> b = quadrants();
    const uint32_t image = graf_unpack_pict(b.data(), b.size());
    ASSERT_NE(image, 0u);
    clipboard_vider(ctx());
    ASSERT_EQ(clipboard_set(ctx(), PP_IMAGE, image), 1);
    pict_detruire(image);
    const uint32_t collee = clipboard_get(ctx(), PP_IMAGE);
    ASSERT_NE(collee, 0u);
    png_lu im = dessiner(collee, rect{0, -1270, 2540, 0});
    ASSERT_GT(im.l, 0);
    EXPECT_TRUE(couleur_est(im.px(24, 12), 255, 0, 0));
    EXPECT_TRUE(couleur_est(im.px(72, 36), 0, 0, 0));
    pict_detruire(collee);
    clipboard_vider(ctx());
}
