/*
** Animation items on the display-less backend: a clip opens on its first
** frame and plays, moves on one frame at a time and wraps, stands still
** while stopped, is moved on by the window loop once its period is over,
** and closes to nothing (twice is harmless, and so is a dialog destroyed
** while its clip plays); bitmaps that are no clip and items that are no
** animation are refused and leave the item empty.
*/
#include "platform/base/edc.h"
#include "platform/base/endian.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_int.h"
#include "platform/base/res.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

constexpr int32_t DLG_CLIP = 31770, ITEM_CLIP = 5, ITEM_TEXTE = 6;
constexpr int32_t CLIP_3 = 31771, CLIP_BANCAL = 31772, CLIP_ABSENT = 31773;

/* A bitmap of our own block format: l x h pixels, each frame of side h a grey of its own. */
std::vector<uint8_t> pix1(uint32_t l, uint32_t h)
{
    std::vector<uint8_t> o(12 + size_t(l) * h * 4);
    std::memcpy(o.data(), "PIX1", 4);
    ecrire_be32(o.data() + 4, l);
    ecrire_be32(o.data() + 8, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < l; ++x) {
            uint8_t* p = &o[12 + (size_t(y) * l + x) * 4];
            p[0] = p[1] = p[2] = uint8_t(40 * (x / h));
            p[3] = 255;
        }
    return o;
}

class Animation : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui_init(ctx(), "headless");
        dlg_modele m;
        m.id = DLG_CLIP;
        m.cx = 120;
        m.cy = 60;
        dlg_controle_modele a;
        a.id = ITEM_CLIP;
        a.genre = CTL_PERSO;
        a.classe = "ANIMATION";
        a.style = STYLE_CACHE;
        a.cx = 100;
        a.cy = 30;
        dlg_controle_modele t;
        t.id = ITEM_TEXTE;
        t.y = 40;
        t.cx = 100;
        t.cy = 10;
        m.controles = {a, t};
        dlg_modele_enregistrer(nullptr, m);
        gui::ressource_enregistrer(nullptr, RES_BITMAP, CLIP_3, pix1(12, 4));
        gui::ressource_enregistrer(nullptr, RES_BITMAP, CLIP_BANCAL, pix1(10, 4));
        dlg_creer2(ctx(), &d, 0, nullptr, DLG_CLIP, DLG_NON_MODAL, nullptr, 0, nullptr);
    }
    void TearDown() override { gui_fin(); }
    int32_t image(int32_t* nb = nullptr, uint32_t* tours = nullptr, int* joue = nullptr)
    {
        return dlg_animation_image(d, ITEM_CLIP, nb, tours, joue);
    }
    fenetre d = 0;
};

TEST_F(Animation, OpensPlaysMovesOnWrapsStopsAndCloses)
{
    EXPECT_EQ(dlg_get_item_type(d, ITEM_CLIP), CTL_ANIMATION);
    EXPECT_EQ(image(), -1) << "no clip before one is opened";
    EXPECT_FALSE(dlg_est_montre_item(d, ITEM_CLIP));

    dlg_animation_ouvrir(ctx(), d, ITEM_CLIP, nullptr, CLIP_3, 60000);
    int32_t nb = 0;
    uint32_t tours = 0;
    int joue = 0;
    EXPECT_EQ(image(&nb, &tours, &joue), 0);
    EXPECT_EQ(nb, 3);
    EXPECT_EQ(joue, 1);
    EXPECT_TRUE(dlg_est_montre_item(d, ITEM_CLIP));

    const int32_t attendu[] = {1, 2, 0, 1};
    for (int32_t a : attendu) {
        dlg_animation_avancer(d, ITEM_CLIP);
        EXPECT_EQ(image(), a);
    }
    image(nullptr, &tours);
    EXPECT_EQ(tours, 4u);

    dlg_animation_jouer(d, ITEM_CLIP, 0);
    image(nullptr, nullptr, &joue);
    EXPECT_EQ(joue, 0);
    EXPECT_EQ(image(), 1) << "a stopped clip keeps its frame";

    dlg_animation_fermer(d, ITEM_CLIP);
    EXPECT_EQ(image(&nb), -1);
    EXPECT_EQ(nb, 0);
    EXPECT_FALSE(dlg_est_montre_item(d, ITEM_CLIP));
    dlg_animation_fermer(d, ITEM_CLIP);
    EXPECT_EQ(image(), -1) << "closing twice does nothing";
}

/* The loop moves a playing clip on once its period is over, and never a stopped one. */
TEST_F(Animation, TheLoopMovesOnOnlyAPlayingClip)
{
    dlg_animation_ouvrir(ctx(), d, ITEM_CLIP, nullptr, CLIP_3, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    fen_boucle_sec(ctx());
    uint32_t tours = 0;
    image(nullptr, &tours);
    EXPECT_GE(tours, 1u);

    dlg_animation_jouer(d, ITEM_CLIP, 0);
    const int32_t arret = image(nullptr, &tours);
    const uint32_t tours_arret = tours;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    fen_boucle_sec(ctx());
    EXPECT_EQ(image(nullptr, &tours), arret);
    EXPECT_EQ(tours, tours_arret);

    /* Destroyed while playing: the loop forgets it. */
    dlg_animation_jouer(d, ITEM_CLIP, 1);
    fen_detruire(d);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    fen_boucle_sec(ctx());
    EXPECT_TRUE(gui::k().animations.empty());
}

TEST_F(Animation, RefusesWhatIsNoClipAndWhatIsNoAnimationItem)
{
    struct cas {
        int32_t item, bitmap;
        const char* quoi;
    } cas_[] = {
        {ITEM_CLIP, CLIP_ABSENT, "a missing bitmap"},
        {ITEM_CLIP, CLIP_BANCAL, "a strip that is not of square frames"},
        {ITEM_TEXTE, CLIP_3, "a text item"},
    };
    for (const cas& c : cas_) {
        int32_t code = 0;
        try {
            dlg_animation_ouvrir(ctx(), d, c.item, nullptr, c.bitmap);
        } catch (const erreur_qor& e) {
            code = e.code;
        }
        EXPECT_EQ(code, ERR_PRECONDITION) << c.quoi;
        EXPECT_EQ(dlg_animation_image(d, c.item), -1) << c.quoi;
    }
    EXPECT_TRUE(gui::k().animations.empty());
}

}  // namespace
