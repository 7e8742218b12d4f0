/*
** SuperView and DB schema pages drawn for real on the Qt backend, offscreen:
** the Form Properties page of a table with its pictures drawn in their items,
** and a default format's colour swatch drawn by its multi-valued field.
*/
#include "pages_test.h"

#include "../ecrans/svw_test.h"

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

/* A colour field's swatch is a part drawn by its field: on a DB column's default format page the
** swatch shows the stored colour, framed, beside the popup naming it. */
TEST(SvwPagesQt, TheColourSwatchOfADefaultFormatIsDrawnInItsColour)
{
    setenv("QOR_GUI", "qt", 1);
    qor_run r = lancer([] {
        essai_qt::bureau_fermer_a_la_fin fin;
        ASSERT_STREQ(gui_backend(), "qt");
        scene_svw s(NEWERA_SCHEMA_DB);
        {
            bd_log_garde tr(s.b, "default format");
            const ii f = s.format(s.c_db);
            entier_poser(s.b, f, "svw_format", "fontcolor", 65280);
            tr.fin();
        }
        page_ouverte p(s.c_db, "colonne", 23635);
        ASSERT_NE(p.f, 0u);
        EXPECT_EQ(dlg_libelle(p.f, 124), "Green");
        ASSERT_EQ(gui_capturer(p.f, "couleur.png"), 1);
        png_lu im;
        ASSERT_TRUE(png_lire("couleur.png", im));
        rect z{};
        dlg_get_item_rect(p.f, 123, &z);
        ASSERT_LE(z.x2, im.l);
        ASSERT_LE(z.y2, im.h);
        /* Inside the frame, green; the frame itself is not. */
        int verts = 0, total = 0;
        for (int y = z.y1 + 2; y < z.y2 - 2; ++y)
            for (int x = z.x1 + 2; x < z.x2 - 2; ++x, ++total) {
                const uint8_t* px = im.px(x, y);
                verts += px[1] > 200 && px[0] < 60 && px[2] < 60;
            }
        EXPECT_GT(total, 0);
        EXPECT_GT(verts, total * 9 / 10);
        const uint8_t* coin = im.px(z.x1, z.y1);
        EXPECT_FALSE(coin[1] > 200 && coin[0] < 60) << "the swatch is framed";
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(r.statut, 0);
}
