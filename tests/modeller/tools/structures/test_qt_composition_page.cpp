/*
** The Data Structure Composition page on the Qt backend, grabbed offscreen:
** the page opens at its full size and its list shows the composition's rows.
*/
#include "structures_test.h"

#include "../../diagram/qt_prise.h"

#include "modeller/screens/ecran.h"
#include "platform/base/gui/liste.h"

#include <cstdlib>

using namespace essai;

TEST(QtCompositionPage, PageIsGrabbedWithItsRows)
{
    // Set before the run starts, as the backend is read inside it, and unset afterwards so that
    // later tests do not inherit it.
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    essai_qt::prise p;
    int32_t nb = 0;
    qor_run run = lancer([&] {
        // Declared first in the body, so it is destroyed last, after the model and the other
        // locals.
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii order{};
        {
            bd_log_garde g(b, "structures");
            order = structure(b, m, "ORDER");
            ii ligne = composant(b, m, racine(b, order), "LINE", SS_SOUS_STRUCTURE);
            composant(b, m, noeud_de(b, ligne), "AMOUNT", SS_ELEMENT);
            composant(b, m, racine(b, order), "TOTAL", SS_ELEMENT);
            g.fin();
        }
        const meta_ecran* e = ecran_ecran_defaut(mf::comp("structure"));
        // A failed ASSERT here leaves only the lambda; the checks after the run still execute.
        ASSERT_NE(e, nullptr);
        hmem h = 0;
        ecran_ouvrir(&h, appli()->bureau, e, nullptr, {{ecran_table_primaire(e), 1, &order}});
        ecran_vue v{};
        ASSERT_TRUE(h && ecran_donnees_lire(h, &v));
        // The row count and the image are taken while the screen is open, into variables that
        // outlive the run.
        nb = liste_get_nb(v.fenetre_page, 21);
        EXPECT_EQ(gui_capturer(v.fenetre_page, "composition.png"), 1);
        EXPECT_TRUE(png_lire("composition.png", p.im));
        ecran_liberer(h);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(run.corps_execute);
    // LINE, the AMOUNT nested under it, and TOTAL.
    EXPECT_EQ(nb, 3);
    EXPECT_GT(p.im.l, 300);
    EXPECT_GT(p.im.h, 200);
    /* The labels, buttons and rows are drawn. */
    EXPECT_GT(essai_qt::sombres_dans(p, rect{0, 0, p.im.l, p.im.h}), 200u);
}
