/*
** The target system's Domains and Data Types page on the Qt backend
** offscreen, read back in pixels: its rows are drawn in both lists and the
** "Copy to..." button of the list with a selection is drawn enabled, the
** other greyed.  In a program of its own: the Qt backend stays with the
** process once started.
*/
#include "../ecran_test.h"
#include "../../diagram/qt_prise.h"

#include "../../../platform/base/gui/png_lu.h"
#include "platform/base/gui/gui.h"

#include <cstdlib>

namespace {

/* Pixels of a rectangle, inside its frame, darker than mid-grey. */
int sombres(const png_lu& im, const rect& r) { return png_compter(im, r, png_sombre_moyen, 2); }

}  // namespace

TEST(CopierVersQt, TheListsRowsAndTheCopyButtonsAreDrawnOffscreen)
{
    setenv("QOR_GUI", "qt", 1);
    qor_run r = qor_lancer({}, [] {
        /* The model changed: No to the save question, then the desktop closes. */
        essai_qt::bureau_fermer_a_la_fin fermer;
        ASSERT_STREQ(gui_backend(), "qt");
        et::modele m = et::nouveau();
        ii sgbd{};
        et::transaction([&] {
            bdut_add(et::base(), &sgbd, et::comp("sgbd"));
            et::lier(sgbd, et::attr("sgbd", "le_projet"), m.projet);
            et::ecrire_texte(sgbd, et::attr("sgbd", "nom"), "SOURCE");
            for (const char* c : {"type_base", "domaine"}) {
                ii o{};
                bdut_add(et::base(), &o, et::comp(c));
                et::lier(o, et::attr(c, "le_projet"), m.projet);
                et::lier(o, et::attr(c, "le_sgbd"), sgbd);
                et::ecrire_texte(o, et::attr(c, "nom"), "MONEY_AMOUNT_WIDE");
            }
        });
        const meta_page* page = page_trouver(ecran_ecran_defaut(et::comp("sgbd")), 8371);
        ASSERT_NE(page, nullptr);
        hmem h = et::ouvrir(sgbd, "sgbd", page);
        ASSERT_NE(h, 0u);
        struct liberer {
            hmem h;
            ~liberer() { ecran_liberer(h); }
        } l{h};
        fenetre f = ecran_page_fenetre(h, page);
        ASSERT_NE(f, 0u);
        simul_liste_choisir(f, 15, 0);
        ASSERT_TRUE(dlg_est_actif_item(f, 17));
        ASSERT_FALSE(dlg_est_actif_item(f, 12));
        ASSERT_EQ(gui_capturer(f, "copier_vers.png"), 1);
        png_lu im;
        ASSERT_TRUE(png_lire("copier_vers.png", im));
        rect domaines{}, types{}, actif{}, grise{};
        dlg_get_item_rect(f, 10, &domaines);
        dlg_get_item_rect(f, 15, &types);
        dlg_get_item_rect(f, 17, &actif);
        dlg_get_item_rect(f, 12, &grise);
        for (const rect* x : {&domaines, &types, &actif, &grise}) {
            ASSERT_LE(x->x2, im.l);
            ASSERT_LE(x->y2, im.h);
        }
        /* Below the column titles, the domain's name is drawn in dark, the selected data type on the
        ** selection's colour; the enabled button's label is darker than the greyed one's. */
        rect ligne = domaines;
        ligne.y1 += 20;
        ligne.y2 = ligne.y1 + 18;
        EXPECT_GT(sombres(im, ligne), 20);
        ligne = types;
        ligne.y1 += 20;
        ligne.y2 = ligne.y1 + 18;
        int bleus = 0;
        for (int y = ligne.y1 + 2; y < ligne.y2 - 2; ++y)
            for (int x = ligne.x1 + 2; x < ligne.x2 - 2; ++x) {
                const uint8_t* px = im.px(x, y);
                bleus += px[2] > px[0] + 60;
            }
        EXPECT_GT(bleus, 100) << "the selected row";
        EXPECT_GT(sombres(im, actif), sombres(im, grise));
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(r.statut, 0);
}
