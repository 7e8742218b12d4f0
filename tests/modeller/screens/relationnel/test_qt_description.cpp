/*
** Table Description of a view on the Qt backend offscreen, read back in
** pixels: the name field shows the view's name, shortened before the "View"
** box, which is drawn ticked beside its label; an action's columns page with
** its list and its Modify button; a multi-dimensional index's dimensions.
*/
#include "relationnel_test.h"

#include "../../../platform/base/gui/png_lu.h"
#include "tests/modeller/diagram/qt_prise.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui.h"

#include <cstdlib>

using namespace rel;

namespace {

using essai_qt::qt_actif;
using bureau_fermer = essai_qt::bureau_fermer_a_la_fin;

int sombres(const png_lu& im, const rect& r) { return png_compter(im, r, png_sombre_moyen, 2); }

/* Pixels of a rectangle that differ between two images of the same window. */
int differents(const png_lu& a, const png_lu& b, const rect& r)
{
    int n = 0;
    for (int y = std::max(0, r.y1); y < std::min({a.h, b.h, r.y2}); ++y)
        for (int x = std::max(0, r.x1); x < std::min({a.l, b.l, r.x2}); ++x) {
            const uint8_t *p = a.px(x, y), *q = b.px(x, y);
            n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 48;
        }
    return n;
}

rect item_rect(fenetre f, int32_t id)
{
    rect r{};
    dlg_get_item_rect(f, id, &r);
    return r;
}

}  // namespace

TEST(DescriptionQt, AViewShowsItsNameAndTheTickedViewBox)
{
    qt_actif qt;
    qor_run r = qor_lancer({}, [] {
        bureau_fermer fin;
        ASSERT_STREQ(gui_backend(), "qt");
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "view");
        ii v = creer(m, "table", "V_CUSTOMER");
        entier_poser(v, "table", "est_vue", 1);
        bd_log_fin2(et::base(), 0);
        page_test p;
        ouvrir(p, v, "table", 11011);
        ASSERT_TRUE(dlg_est_montre_item(p.f, 4));
        dlg_set_sel_boite(p.f, 3, 0, 0);    /* a selected name is drawn light on dark */
        ASSERT_EQ(gui_capturer(p.f, "description_vue.png"), 1);
        png_lu coche;
        ASSERT_TRUE(png_lire("description_vue.png", coche));
        const rect nom = item_rect(p.f, 3), boite = item_rect(p.f, 4);
        ASSERT_LE(boite.x2, coche.l);
        ASSERT_LE(boite.y2, coche.h);
        EXPECT_LT(nom.x2, boite.x1) << "the name field ends before the box";
        EXPECT_GT(sombres(coche, nom), 20) << "no name in the field";
        EXPECT_GT(sombres(coche, item_rect(p.f, 5)), 10) << "the box's label is not drawn";

        /* The same box unticked differs where the tick was. */
        dlg_set_porte(p.f, 4, 0);
        ASSERT_EQ(gui_capturer(p.f, "description_table.png"), 1);
        png_lu vide;
        ASSERT_TRUE(png_lire("description_table.png", vide));
        EXPECT_GT(differents(coche, vide, boite), 3) << "the box shows no tick";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* "Columns Linked to an Action" on Qt: the list shows the column's name through its link, and the
** page's own Modify button is drawn disabled until the chosen row's specification changes. */
TEST(DescriptionQt, TheActionsColumnsListAndItsModifyButton)
{
    qt_actif qt;
    qor_run r = qor_lancer({}, [] {
        bureau_fermer fin;
        ASSERT_STREQ(gui_backend(), "qt");
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "action");
        ii t = creer(m, "table", "ORDERS");
        ii c = creer(m, "colonne", "AMOUNT", &t);
        ii a = creer(m, "action", "CHECK", &t);
        ii ac = creer(m, "action_col", nullptr);
        et::lier(ac, et::attr("action_col", "le_action"), a);
        et::lier(ac, et::attr("action_col", "le_colonne"), c);
        bd_log_fin2(et::base(), 0);
        page_test p;
        ouvrir(p, a, "action", 11093);
        ASSERT_EQ(gui_capturer(p.f, "colonnes_action.png"), 1);
        png_lu avant;
        ASSERT_TRUE(png_lire("colonnes_action.png", avant));
        const rect liste = item_rect(p.f, 10), bouton = item_rect(p.f, 7);
        ASSERT_LE(liste.y2, avant.h);
        ASSERT_LE(bouton.x2, avant.l);
        EXPECT_GT(sombres(avant, liste), 20) << "the column's name is not drawn in the list";

        simul_liste_choisir(p.f, 10, 0);
        simul_saisir(p.f, 5, "AMOUNT > 0");
        ASSERT_TRUE(dlg_est_actif_item(p.f, 7));
        ASSERT_EQ(gui_capturer(p.f, "colonnes_action_choisie.png"), 1);
        png_lu apres;
        ASSERT_TRUE(png_lire("colonnes_action_choisie.png", apres));
        EXPECT_GT(differents(avant, apres, bouton), 3) << "Modify is drawn the same disabled and enabled";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* "Dimensions" of a multi-dimensional index on Qt: the rows, the columns' paths made by the list's
** conversion, are drawn, and leave the list when the dimensions are deleted. */
TEST(DescriptionQt, TheDimensionsListDrawsTheColumnsPaths)
{
    qt_actif qt;
    qor_run r = qor_lancer({}, [] {
        bureau_fermer fin;
        ASSERT_STREQ(gui_backend(), "qt");
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "dimensions");
        ii t = creer(m, "table", "SALES");
        ii region = creer(m, "colonne", "REGION", &t), ville = creer(m, "colonne", "CITY", &t);
        ii d1 = creer(m, "dimension", nullptr), d2 = creer(m, "dimension", nullptr);
        et::lier(d1, et::attr("dimension", "le_colonne"), region);
        et::lier(d2, et::attr("dimension", "le_colonne"), ville);
        et::lier(d2, et::attr("dimension", "le_dim_par"), d1);
        ii index = creer(m, "index_md", nullptr);
        bd_log_fin2(et::base(), 0);
        page_test p;
        ouvrir(p, index, "index_md", 22556);
        ASSERT_EQ(liste_get_nb(p.f, 10), 2);
        ASSERT_EQ(gui_capturer(p.f, "dimensions.png"), 1);
        png_lu pleine;
        ASSERT_TRUE(png_lire("dimensions.png", pleine));
        const rect liste = item_rect(p.f, 10);
        ASSERT_LE(liste.y2, pleine.h);
        ASSERT_LE(liste.x2, pleine.l);
        EXPECT_GT(sombres(pleine, liste), 40) << "no path drawn in the list";

        bd_log_debut_nommer(et::base(), "delete");
        bdut_detruire(et::base(), &d2);
        bdut_detruire(et::base(), &d1);
        bd_log_fin2(et::base(), 0);
        ASSERT_EQ(liste_get_nb(p.f, 10), 0);
        ASSERT_EQ(gui_capturer(p.f, "dimensions_vides.png"), 1);
        png_lu vide;
        ASSERT_TRUE(png_lire("dimensions_vides.png", vide));
        EXPECT_GT(differents(pleine, vide, liste), 40) << "the rows are drawn the same as an empty list";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
