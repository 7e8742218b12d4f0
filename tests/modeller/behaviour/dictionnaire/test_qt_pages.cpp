/*
** The domain screen's Columns page on the Qt backend, grabbed offscreen:
** the page opens at its full size and its list shows the domain's columns.
*/
#include "tests/modeller/behaviour/dictionnaire/dico_test.h"

#include "tests/modeller/diagram/qt_prise.h"

#include <cstdlib>

TEST(QtPagesDictionnaire, TheColumnsPageIsGrabbedWithItsRows)
{
    using namespace dt;
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    essai_qt::prise p;
    int32_t nb = 0;
    qor_run run = qor_lancer({}, [&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        modele m = nouveau();
        ii d = domaine(m, cible(m, 900), "AMOUNT");
        ii t = table(m, "T");
        for (const char* n : {"PRICE", "COST", "TOTAL"}) {
            ii c = colonne(m, t, n);
            transaction([&] { lier(c, "colonne", "le_domaine", d); });
        }
        const meta_ecran* e = ecran_ecran_defaut(comp("domaine"));
        ASSERT_NE(e, nullptr);
        const meta_page* page = nullptr;
        for (const meta_page* x : e->ppmpage)
            if (x->no_ressource == 11511) page = x;
        ASSERT_NE(page, nullptr);
        hmem h = ouvrir(d, "domaine", page);
        ASSERT_NE(h, 0u);
        fenetre f = page_de(h);
        nb = liste_get_nb(f, 3);
        EXPECT_EQ(gui_capturer(f, "colonnes.png"), 1);
        EXPECT_TRUE(png_lire("colonnes.png", p.im));
        ecran_liberer(h);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(run.corps_execute);
    EXPECT_EQ(nb, 3);
    EXPECT_GT(p.im.l, 250);
    EXPECT_GT(p.im.h, 150);
    /* The label, buttons and rows are drawn. */
    EXPECT_GT(essai_qt::sombres_dans(p, rect{0, 0, p.im.l, p.im.h}), 150u);
}
