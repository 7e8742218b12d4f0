/*
** tests/dictexpert/test_qt_assistant.cpp  --  the wizard's alias page and the progress window, shown for real
*/
#include "tests/dictexpert/essai_import.h"

#include "dictexpert/assistant.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"
#include "tests/platform/base/gui/png_lu.h"

#include <gtest/gtest.h>

namespace {

size_t sombres(const png_lu& im, const rect& r)
{
    size_t n = 0;
    for (int y = std::max(0, r.y1); y < std::min(im.h, r.y2); ++y)
        for (int x = std::max(0, r.x1); x < std::min(im.l, r.x2); ++x)
            if (im.px(x, y)[0] < 110 && im.px(x, y)[1] < 110 && im.px(x, y)[2] < 110) ++n;
    return n;
}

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
    gui_repondre_dialogue([&](fenetre d) {
        simul_presser(d, IT_NEXT);
        simul_liste_choisir(d, IT_FILELIST, 0);
        simul_presser(d, IT_NEXT);
        for (int32_t i : {int32_t(52), int32_t(55), int32_t(56), int32_t(57), int32_t(IT_NEXT)}) {
            rect x{};
            dlg_get_item_rect(d, i, &x);
            r_page.push_back(x);
        }
        EXPECT_EQ(gui_capturer(d, "alias.png"), 1);
        EXPECT_TRUE(png_lire("alias.png", page));
        simul_presser(d, IT_NEXT);
        simul_presser(d, IT_NEXT);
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
    ASSERT_GT(page.l, 0);
    ASSERT_GT(meter.l, 0);
    for (size_t k = 0; k < r_page.size(); ++k) EXPECT_GT(sombres(page, r_page[k]), 10u) << "page item " << k;
    /* The labels and the button are drawn; the bar is full, in the style's colour, not white. */
    EXPECT_GT(sombres(meter, r_meter[0]), 10u);
    EXPECT_GT(sombres(meter, r_meter[2]), 10u);
    const rect& barre = r_meter[1];
    EXPECT_FALSE(meter.blanc((barre.x1 + barre.x2) / 2, (barre.y1 + barre.y2) / 2));
    EXPECT_FALSE(meter.blanc(barre.x2 - 8, (barre.y1 + barre.y2) / 2));
}

} // namespace
