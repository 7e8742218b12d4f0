/*
** On the Qt backend, grabbed offscreen: the window File > New opens on a
** new model's root schema, with the box of a table drawn in it on its
** white sheet.
*/
#include "schemas_test.h"

#include "../../diagram/qt_prise.h"

#include "modeller/relational/boite.h"

#include <cstdlib>

using namespace essai_sch;

TEST(QtSchema, FileNewOpensTheRootSchemasWindowAndItsBoxesShow)
{
    setenv("QOR_GUI", "qt", 1);
    avec_diagrammes avec;
    std::string backend;
    int sombres = 0, blancs = 0, total = 0;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii d = suivre(b, m.schema, "repres_velq", "les_diagramme");
        ASSERT_FALSE(ii_est_nul(&d)) << "the root schema has its diagram";
        fen_repres_garde garde(fen_repres_get(&d));
        fen_repres* f = garde.get();
        ASSERT_NE(f, nullptr);
        ASSERT_NE(f->fenetre, 0u) << "and its window";
        essai_qt::fenetre_placer(f, 30);
        /* A table drawn with the Table tool near the sheet's corner. */
        ASSERT_EQ(objet_creer_au_point(f, point{2000, -2000}, 0, 0), 1);
        simul_texte_quitter(f->fenetre);
        EXPECT_EQ(nombre(b, d, "diagramme", "les_rep_graphique"), 1u);
        essai_qt::prise p = essai_qt::capturer(f, "nouveau.png");
        ASSERT_GT(p.im.l, 100);
        for (int y = 0; y < p.im.h; y += 2)
            for (int x = 0; x < p.im.l; x += 2, ++total) {
                if (essai_qt::sombre(p.im.px(x, y))) ++sombres;
                else if (essai_qt::blanc(p.im.px(x, y))) ++blancs;
            }
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    EXPECT_TRUE(r.corps_execute);
    EXPECT_GT(blancs, total / 2) << "the sheet is white";
    EXPECT_GT(sombres, 20) << "the box's frame and texts are drawn";
    EXPECT_LT(sombres, total / 4);
}
