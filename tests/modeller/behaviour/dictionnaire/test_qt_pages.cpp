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
        /* Of the model's own target system: the columns keep the domain. */
        ii d = domaine(m, lien(m.schema, "repres_velq", "le_sgbd"), "AMOUNT");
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

/* The target-system choice on the Qt backend, grabbed offscreen: the rows carry the target
** systems' long names well into the list, where a row showing the project's one-letter name
** leaves the list blank. */
TEST(QtPagesDictionnaire, TheTargetSystemChoiceShowsEachTargetsName)
{
    using namespace dt;
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    size_t encre = 0;
    int largeur = 0;
    qor_run run = qor_lancer({}, [&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        modele m = nouveau();
        ii a = cible(m, 900), b = cible(m, 901);
        transaction([&] {
            texte(m.projet, "projet", "nom", "P");
            texte(a, "sgbd", "nom", "WWWWWWWWWWWWWWWWWWWW");
            texte(b, "sgbd", "nom", "MMMMMMMMMMMMMMMMMMMM");
        });
        domaine(m, a, "ONE");
        domaine(m, b, "TWO");
        gui_repondre_dialogue([&](fenetre dlg) {
            essai_qt::prise p;
            EXPECT_EQ(gui_capturer(dlg, "cibles.png"), 1);
            EXPECT_TRUE(png_lire("cibles.png", p.im));
            rect l{};
            dlg_get_item_rect(dlg, 4, &l);
            largeur = l.x2 - l.x1;
            /* Below the column headers, from well past a one-letter name to a third of the list. */
            encre = essai_qt::sombres_dans(p, rect{l.x1 + 40, l.y1 + 24, l.x1 + largeur / 3, l.y2});
            simul_presser(dlg, 2);
        });
        ii choisi{};
        EXPECT_EQ(sgbd_choisir(base(), &m.projet, &choisi, 0), 0);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(run.corps_execute);
    ASSERT_GT(largeur, 150);
    EXPECT_GT(encre, 100u) << "the long names reach into the list";
}
