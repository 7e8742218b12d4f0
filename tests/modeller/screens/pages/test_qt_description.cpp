/*
** The Schema Description page on the Qt backend offscreen, read back in
** pixels: the concept names are drawn in its list.  In a program of its own:
** the Qt backend stays with the process once started.
*/
#include "../ecran_test.h"

#include "../../../platform/base/gui/png_lu.h"
#include "platform/base/gui/gui.h"

#include <cstdlib>

TEST(DescriptionSchemaQt, ThePageIsDrawnWithItsCountsOffscreen)
{
    setenv("QOR_GUI", "qt", 1);
    qor_run r = qor_lancer({}, [] {
        struct fin {
            ~fin()
            {
                fen_evt e;
                e.w[0] = EV_FERMER;
                fm_poster(appli()->bureau, e);
            }
        } fermer;
        ASSERT_STREQ(gui_backend(), "qt");
        et::modele m = et::nouveau();
        const meta_ecran* e = ecran_ecran_defaut(et::comp("repres_velq"));
        ASSERT_NE(e, nullptr);
        const meta_page* page = page_trouver(e, 11001);
        ASSERT_NE(page, nullptr);
        hmem h = et::ouvrir(m.schema, "repres_velq", page);
        ASSERT_NE(h, 0u);
        struct liberer {
            hmem h;
            ~liberer() { ecran_liberer(h); }
        } l{h};
        fenetre f = ecran_page_fenetre(h, page);
        ASSERT_NE(f, 0u);
        ASSERT_EQ(liste_get_nb(f, 36), 20);
        ASSERT_EQ(gui_capturer(f, "description_schema.png"), 1);
        png_lu im;
        ASSERT_TRUE(png_lire("description_schema.png", im));
        rect liste{};
        dlg_get_item_rect(f, 36, &liste);
        ASSERT_LE(liste.x2, im.l);
        ASSERT_LE(liste.y2, im.h);
        /* The concept names are drawn: dark pixels in the list's first rows. */
        int sombres = 0;
        for (int y = liste.y1 + 2; y < std::min(liste.y1 + 40, liste.y2 - 2); ++y)
            for (int x = liste.x1 + 2; x < liste.x2 - 2; ++x) {
                const uint8_t* px = im.px(x, y);
                sombres += px[0] + px[1] + px[2] < 3 * 110;
            }
        EXPECT_GT(sombres, 20);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(r.statut, 0);
}
