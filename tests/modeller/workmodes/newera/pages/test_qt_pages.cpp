/*
** A SuperView page drawn for real on the Qt backend, offscreen: the Form
** Properties page of a table with its pictures drawn in their items.
*/
#include "pages_test.h"

#include "../../../diagram/qt_prise.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui.h"

#include <cstdlib>

using namespace essai;

TEST(SvwPagesQt, TheFormPropertiesPageDrawsItsPicturesOffscreen)
{
    setenv("QOR_GUI", "qt", 1);
    qor_run r = lancer([] {
        essai_qt::bureau_fermer_a_la_fin fin;
        ASSERT_STREQ(gui_backend(), "qt");
        scene_newera s;
        {
            page_ouverte p(s.orders, "table", 23521);
            ASSERT_NE(p.f, 0u);
            ASSERT_EQ(gui_capturer(p.f, "form_properties.png"), 1);
            png_lu im;
            ASSERT_TRUE(png_lire("form_properties.png", im));
            for (int32_t item : {16, 34}) {
                rect z{};
                dlg_get_item_rect(p.f, item, &z);
                ASSERT_LE(z.x2, im.l);
                ASSERT_LE(z.y2, im.h);
                /* The marker's blue frame: strongly blue pixels inside the item. */
                int bleus = 0;
                for (int y = z.y1; y < z.y2; ++y)
                    for (int x = z.x1; x < z.x2; ++x) {
                        const uint8_t* px = im.px(x, y);
                        bleus += px[2] > 150 && px[0] < 100;
                    }
                EXPECT_GT(bleus, 10) << item;
            }
        }
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(r.statut, 0);
}
