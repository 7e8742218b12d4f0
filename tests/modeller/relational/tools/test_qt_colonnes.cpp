/*
** Reorder Columns on the Qt backend, grabbed offscreen in the middle of a
** drag: the insertion line at the top edge of the target row, widened on
** both sides, with its two triangles pointing at it, dark where they were
** computed and nothing drawn beyond them.
*/
#include "outils_test.h"
#include "../../diagram/qt_prise.h"

#include <cstdlib>

using namespace essai;

namespace {

using essai_qt::prise;
using essai_qt::sombre;

struct vu {
    bool pris = false;
    rect cible{};
    int32_t position = 2;
    prise image;
    ii colonne{};
};
vu g_vu;
ii g_attendue{};

void observer(const colonnes_suivi* s)
{
    if (g_vu.pris || s->cible_colonne.objet != g_attendue.objet || s->position != -1) return;
    g_vu.pris = true;
    g_vu.cible = s->cible_rect;
    g_vu.position = s->position;
    g_vu.image = essai_qt::capturer(s->f, "mi_glisser.png");
}

}  // namespace

TEST(QtOutilsColonnes, MidDragTheInsertionLineAndItsTrianglesStandWhereComputed)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        scene_boites s;
        ASSERT_NE(s.f->fenetre, 0u);
        rect place{10, 10, 810, 610};
        fen_set_pos(s.f->fenetre, &place, FEN_POS_PLACER | FEN_POS_TAILLE);
        zoom_commande(s.f, 30);
        rect coin{0, -1, 1, 0};
        port_visible_placer(s.f, &coin, 0);
        std::vector<ii> cols;
        ii t{};
        {
            bd_log_garde tr(s.b, "table");
            t = s.table("T1", {"A", "B", "C", "D", "E"}, &cols);
            tr.fin();
        }
        const ii boite = s.boite(t, rect{1500, -5000, 4500, -500});
        {
            bd_log_garde tr(s.b, "unselect");
            entier_poser(s.b, s.graphique(boite), "rep_graphique", "est_select", 0);
            tr.fin();
        }
        /* Whatever waits to be painted is painted now, so that the drag draws over a settled window. */
        essai_qt::capturer(s.f, "avant.png");
        const rect a = rangee_de(s.f, boite, cols[0]), e = rangee_de(s.f, boite, cols[4]);
        ASSERT_FALSE(rect_est_vide(&a));
        g_attendue = cols[0];
        colonnes_suivi_observer(&observer);
        const point depart = centre(e), haut{(a.x1 + a.x2) / 2, a.y2 - (a.y2 - a.y1) / 10};
        gui_repondre_souris({point{depart.x, (depart.y + haut.y) / 2}, haut});
        colonnes_deplacer_outil(s.f, depart, 0, 1);
        colonnes_suivi_observer(nullptr);
        g_vu.colonne = cols[0];
        /* The drop happened: E now comes first. */
        EXPECT_LT(entier(s.b, cols[4], "colonne", "sequence"), entier(s.b, cols[0], "colonne", "sequence"));
        EXPECT_EQ(g_vu.cible.x1, a.x1 - 54);
        EXPECT_EQ(g_vu.cible.x2, a.x2 + 54);
        EXPECT_EQ(g_vu.cible.y2, a.y2);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_TRUE(g_vu.pris);
    EXPECT_EQ(g_vu.position, -1);
    const prise& p = g_vu.image;
    ASSERT_GT(p.im.l, 0);
    const rect& c = g_vu.cible;
    const int32_t y = c.y2;
    auto sombre_a = [&](double ux, double uy) {
        const int x = p.x(ux), yy = p.y(uy);
        return x >= 0 && yy >= 0 && x < p.im.l && yy < p.im.h && sombre(p.im.px(x, yy));
    };
    /* The line along the widened row's top edge, out of the box on the left. */
    EXPECT_TRUE(sombre_a(c.x1 + 20, y) || sombre_a(c.x1 + 20, y - 15));
    /* The left triangle: its tip 54 units left of the widened row, its base 108 further out. */
    const double gauche = c.x1 - 54;
    EXPECT_TRUE(sombre_a(gauche - 70, y));
    EXPECT_TRUE(sombre_a(gauche - 95, y + 60));
    EXPECT_TRUE(sombre_a(gauche - 95, y - 60));
    EXPECT_FALSE(sombre_a(gauche - 95, y + 160));
    EXPECT_FALSE(sombre_a(gauche - 160, y));
    /* The right one: 27 units right of the widened row. */
    const double droite = c.x2 + 27;
    EXPECT_TRUE(sombre_a(droite + 70, y));
    EXPECT_TRUE(sombre_a(droite + 95, y + 60));
    EXPECT_FALSE(sombre_a(droite + 160, y));
    EXPECT_FALSE(sombre_a(droite + 95, y - 160));
}
