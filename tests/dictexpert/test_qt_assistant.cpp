/*
** tests/dictexpert/test_qt_assistant.cpp  --  the wizard's alias page and the progress window, shown for real
*/
#include "tests/dictexpert/essai_import.h"

#include "dictexpert/assistant.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"
#include "tests/platform/base/gui/png_lu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// Used to tell that something was drawn in a rectangle without comparing whole images.
size_t sombres(const png_lu& im, const rect& r) { return size_t(png_compter(im, r, png_sombre)); }

TEST(QtAssistant, TheAliasPageAndTheProgressWindowDrawTheirItems)
{
    essai::moteur();
    essai::ecrire("model.txt", essai::fichier({"START TABLE LIST", "T1\tA", "END TABLE LIST", "START COLUMN LIST",
                                               "T1\tC1\tX\t\t\t\tD\t\t", "END COLUMN LIST"}));
    gui_init(essai::ctx(), "qt");
    ASSERT_STREQ(gui_backend(), "qt");
    TMainForm forme(essai::ctx());
    png_lu page, meter;
    std::vector<rect> r_page, r_meter;
    // The script is registered first and runs while executer() shows the dialog. It holds
    // references to the locals above, so they must live until then. Its checks are EXPECT, as an
    // ASSERT would leave the lambda and not the test.
    gui_repondre_dialogue([&](fenetre d) {
        simul_presser(d, IT_NEXT);
        simul_liste_choisir(d, IT_FILELIST, 0);
        simul_presser(d, IT_NEXT);
        // Rectangles are read while the dialog exists and kept for the pixel checks, which come
        // after the interface has been shut down.
        for (int32_t i : {int32_t(52), int32_t(55), int32_t(56), int32_t(57), int32_t(IT_NEXT)}) {
            rect x{};
            dlg_get_item_rect(d, i, &x);
            r_page.push_back(x);
        }
        EXPECT_EQ(gui_capturer(d, "alias.png"), 1);
        EXPECT_TRUE(png_lire("alias.png", page));
        simul_presser(d, IT_NEXT);
        simul_presser(d, IT_NEXT);
        // The progress window is reached after the last two presses of Next have started the
        // import; its handle is not taken earlier.
        fenetre m = forme.meter->dlg;
        for (int32_t i : {int32_t(IT_ACTION), int32_t(IT_METER), int32_t(IT_OK)}) {
            rect x{};
            dlg_get_item_rect(m, i, &x);
            r_meter.push_back(x);
        }
        EXPECT_EQ(gui_capturer(m, "meter.png"), 1);
        EXPECT_TRUE(png_lire("meter.png", meter));
        simul_presser(m, IT_OK);
    });
    forme.executer();
    gui_fin();
    // An image that was not read keeps no width, and the pixel checks below would mean nothing.
    ASSERT_GT(page.l, 0);
    ASSERT_GT(meter.l, 0);
    for (size_t k = 0; k < r_page.size(); ++k) EXPECT_GT(sombres(page, r_page[k]), 10u) << "page item " << k;
    /* The labels and the button are drawn; the bar is full, in the style's colour, not white. */
    EXPECT_GT(sombres(meter, r_meter[0]), 10u);
    EXPECT_GT(sombres(meter, r_meter[2]), 10u);
    const rect& barre = r_meter[1];
    EXPECT_FALSE(meter.blanc((barre.x1 + barre.x2) / 2, (barre.y1 + barre.y2) / 2));
    // Eight pixels inside the right edge: the middle alone would also be coloured on a bar half
    // full.
    EXPECT_FALSE(meter.blanc(barre.x2 - 8, (barre.y1 + barre.y2) / 2));
}

/* On Qt the clip is drawn where the window's template puts it: two grabs a frame apart differ
** there, and once the import is over the place is empty. */
TEST(QtAssistant, TheProgressClipMovesBetweenTwoFrames)
{
    essai::moteur();
    gui_init(essai::ctx(), "qt");
    ASSERT_STREQ(gui_backend(), "qt");
    // The window receives pointers to these two counters, so they are declared outside the block
    // and outlive it.
    int32_t compte = 0, tables = 1;
    png_lu a, b, fin;
    rect r{};
    {
        // The block destroys the window before gui_fin() shuts the interface down; the images are
        // read back from their files afterwards.
        TFrmMeter m(essai::ctx(), 0, &compte, &tables);
        fen_montrer(m.dlg, 1);
        dlg_get_item_rect(m.dlg, IT_ANIMATION, &r);
        /* A long period: only the explicit step moves the clip between the grabs. */
        dlg_animation_ouvrir(essai::ctx(), m.dlg, IT_ANIMATION, nullptr, ANIMATION_METER, 600000);
        EXPECT_EQ(gui_capturer(m.dlg, "clip_a.png"), 1);
        dlg_animation_avancer(m.dlg, IT_ANIMATION);
        EXPECT_EQ(gui_capturer(m.dlg, "clip_b.png"), 1);
        // Step 4 is the end of the import, which must take the clip away before the third grab.
        m.ShowProgress(4, "");
        EXPECT_EQ(gui_capturer(m.dlg, "clip_fin.png"), 1);
    }
    gui_fin();
    ASSERT_TRUE(png_lire("clip_a.png", a));
    ASSERT_TRUE(png_lire("clip_b.png", b));
    ASSERT_TRUE(png_lire("clip_fin.png", fin));
    // An empty or tiny rectangle would let the last check, no dark pixel, pass without proving
    // anything.
    ASSERT_GT(r.x2 - r.x1, 40);
    EXPECT_GT(sombres(a, r), 20u) << "the frame's outline is drawn";
    size_t differents = 0;
    // The loops stay within the rectangle and both images, so px() is not asked for a pixel
    // outside them. A pixel counts once, however many of its three compared bytes differ.
    for (int y = std::max(0, r.y1); y < std::min({a.h, b.h, r.y2}); ++y)
        for (int x = std::max(0, r.x1); x < std::min({a.l, b.l, r.x2}); ++x)
            if (std::memcmp(a.px(x, y), b.px(x, y), 3) != 0) ++differents;
    EXPECT_GT(differents, 10u) << "the next frame shows other pixels";
    EXPECT_EQ(sombres(fin, r), 0u) << "the clip is gone once the import is over";
}

} // namespace
