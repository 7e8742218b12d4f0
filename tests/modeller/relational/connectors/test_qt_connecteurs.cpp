/*
** Related boxes on the Qt backend, grabbed offscreen: a connector between
** two boxes in "Information Engineering" shows its crow's foot and hollow
** circle where the geometry puts them, the circle hiding the line under
** it; the same connector divided shows its dot on the line's middle; in
** "Logical Data Structure" only the crow's foot stays; a specialization
** shows its triangle below its table, joined to the box.  A right-angled
** connector whose first box moved alone keeps an upright last leg into it.
*/
#include "connecteurs_test.h"
#include "../../diagram/qt_prise.h"

#include "modeller/relational/connectors/connecteurs_int.h"

#include "../../../platform/base/gui/png_lu.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

using namespace essai;

namespace {

using essai_qt::capturer;
using essai_qt::prise;
using essai_qt::sombre;
using essai_qt::blanc;
using essai_qt::sombre_autour;

}  // namespace

TEST(QtConnecteurs, EndMarksAndTheDotStandWhereTheGeometryPutsThem)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    prise ie, divise, lds;
    rect ra{}, rb{}, rc{};
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        scene_conn s(3, 7500);  /* room for the labels between measured boxes */
        ASSERT_NE(s.f, nullptr);
        ASSERT_NE(s.f->fenetre, 0u);
        rect place{10, 10, 710, 460};
        fen_set_pos(s.f->fenetre, &place, FEN_POS_PLACER | FEN_POS_TAILLE);
        zoom_commande(s.f, 30);
        rect coin{0, -1, 1, 0};
        port_visible_placer(s.f, &coin, 0);
        /* The boxes are measured by the box engine: every mark below is placed from their rectangles. */
        ra = surf(s.b, s.boites[0]);
        rb = surf(s.b, s.boites[1]);
        rc = surf(s.b, s.boites[2]);
        connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1], "0", "N", "1", "1");
        /* A specialization of the third table: its triangle 2500 below the box, centred at (14500, -6500). */
        {
            bd_log_garde t(s.b, "specialization");
            ii choix{};
            bdut_add(s.b, &choix, mf::comp("choix"));
            lier(s.b, choix, "choix", "le_table", s.tables[2]);
            lier(s.b, choix, "choix", "le_repres_velq", s.m.schema);
            entier_poser(s.b, choix, "choix", "est_spec", 1);
            t.fin();
        }
        {
            bd_log_garde t(s.b, "unselect");
            for (const ii& g : membres(s.b, s.d, "diagramme", "les_rep_graphique")) entier_poser(s.b, g, "rep_graphique", "est_select", 0);
            t.fin();
        }
        notation n{};
        notation_get(&n, 1);
        repres_notation_ecrire(&n, s.b, &s.d);
        ie = capturer(s.f, "ie.png");
        n.mot[NOT_DIVISE] = 1;
        repres_notation_ecrire(&n, s.b, &s.d);
        divise = capturer(s.f, "divise.png");
        /* A second notation: "Logical Data Structure" draws the maximum mark only, and no bars. */
        notation_get(&n, 3);
        repres_notation_ecrire(&n, s.b, &s.d);
        lds = capturer(s.f, "lds.png");
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(ie.im.l, 0);
    /* The connector runs level between the first two boxes, at the middle of their common height. */
    const double yl = (std::max(ra.y1, rb.y1) + std::min(ra.y2, rb.y2)) / 2.0;
    const double xa = ra.x2, xb = rb.x1, mid = (xa + xb) / 2.0;
    ASSERT_LT(xa + 1200, xb) << "room between the boxes";
    EXPECT_TRUE(sombre_autour(ie, xa + 150, yl)) << "the line";
    /* The crow's foot stands on B's border: its lower back edge runs 450 behind it. */
    EXPECT_TRUE(sombre_autour(ie, xb - 225, yl - 100)) << "crow's foot";
    /* The hollow circle: 220 behind the border, its centre 400 further, radius 130. */
    EXPECT_TRUE(sombre_autour(ie, xb - 620, yl + 130)) << "top of the circle";
    EXPECT_TRUE(blanc(ie.px(xb - 620, yl))) << "the hollow circle covers the line";
    /* Two bars at A's end, the second 100 behind the first. */
    EXPECT_TRUE(sombre_autour(ie, xa + 400, yl + 150)) << "first bar";
    /* "Logical Data Structure": the same crow's foot, but no hollow circle over the line. */
    ASSERT_GT(lds.im.l, 0);
    EXPECT_TRUE(sombre_autour(lds, xb - 225, yl - 100)) << "crow's foot in the second notation";
    EXPECT_TRUE(sombre_autour(lds, xb - 620, yl)) << "no hollow circle: the line shows";
    /* Divided: the dot on the middle of the line, radius 100. */
    EXPECT_TRUE(sombre(divise.px(mid, yl + 60))) << "the dot";
    /* The specialization's triangle: 2500 below its box, centred on it, base 500 wide, its choice line up to the box. */
    const double xc = (rc.x1 + rc.x2) / 2.0, yc = rc.y1 - 2500.0;
    EXPECT_TRUE(sombre_autour(ie, xc - 300, yc - 250)) << "base of the triangle";
    EXPECT_TRUE(sombre_autour(ie, xc, yc + 250)) << "apex";
    EXPECT_FALSE(sombre(ie.px(xc, yc - 100))) << "inside the triangle";
    EXPECT_TRUE(sombre_autour(ie, xc, (rc.y1 + yc + 250) / 2.0)) << "the choice line";
    EXPECT_FALSE(sombre(ie.px(xc - 800, yc - 100))) << "left of the triangle";
}

TEST(QtConnecteurs, ARightAngledConnectorKeepsItsLegUprightWhenItsBoxMoves)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    prise apres;
    rect ra{};
    point a{}, a2{};
    int32_t fond = 0, zx = 0;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        scene_conn s(2, 7500);
        ASSERT_NE(s.f, nullptr);
        ASSERT_NE(s.f->fenetre, 0u);
        rect place{10, 10, 710, 460};
        fen_set_pos(s.f->fenetre, &place, FEN_POS_PLACER | FEN_POS_TAILLE);
        zoom_commande(s.f, 30);
        rect coin{0, -1, 1, 0};
        port_visible_placer(s.f, &coin, 0);
        const ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
        const ii l = membres(s.b, c, "connecteur", "les_rg_connecteur")[0];
        fond = std::min(surf(s.b, s.boites[0]).y1, surf(s.b, s.boites[1]).y1) - 1500;
        a = s.centre(0);
        zx = s.centre(1).x;
        {
            /* Down from A, across below both boxes, up into B. */
            bd_log_garde t(s.b, "bends");
            entier_poser(s.b, l, "rg_connecteur", "categorie", 1);
            cn::points_poser(s.b, &l, cn::a("rg_connecteur", "les_points"), {a, {a.x, fond}, {zx, fond}, s.centre(1)});
            for (const ii& g : membres(s.b, s.d, "diagramme", "les_rep_graphique")) entier_poser(s.b, g, "rep_graphique", "est_select", 0);
            t.fin();
        }
        /* A alone moved right and up, as the Select tool moves one box. */
        selection_bouger(s.f, s.boites[0], surf(s.b, s.boites[0]), 1200, 600, 1);
        ra = surf(s.b, s.boites[0]);
        a2 = s.centre(0);
        apres = capturer(s.f, "apres.png");
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(apres.im.l, 0);
    ASSERT_NE(a2.x, a.x) << "the box moved";
    /* The last leg runs straight down from the box's bottom side to the level leg, which stayed. */
    for (double k : {0.25, 0.5, 0.75})
        EXPECT_TRUE(sombre_autour(apres, a2.x, ra.y1 + (fond - ra.y1) * k)) << "upright leg at " << k;
    EXPECT_TRUE(sombre_autour(apres, (a2.x + zx) / 2.0, fond)) << "the level leg";
    /* Where a leg slanting from the new centre to the old bend would pass, the sheet is blank. */
    const double sx = a2.x + (a.x - a2.x) * 0.75, sy = a2.y + (fond - a2.y) * 0.75;
    ASSERT_LT(sy, ra.y1) << "below the box";
    EXPECT_TRUE(blanc(apres.px(sx, sy))) << "no slanted leg";
}

/* A bend written above the sheet is drawn on the sheet's top edge: the line climbs to the edge and
** comes down again, and nothing is drawn where the line to the bend beyond the edge would pass. */
TEST(QtConnecteurs, ABendAboveTheSheetIsDrawnOnItsEdge)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    prise p;
    point a{}, z{};
    rect d{};
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        scene_conn s(2, 7500);
        ASSERT_NE(s.f, nullptr);
        ASSERT_NE(s.f->fenetre, 0u);
        essai_qt::fenetre_placer(s.f, 30);
        const ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
        const ii l = membres(s.b, c, "connecteur", "les_rg_connecteur")[0];
        a = s.centre(0);
        z = s.centre(1);
        d = s.f->dessin;
        {
            bd_log_garde t(s.b, "bend");
            cn::points_poser(s.b, &l, cn::a("rg_connecteur", "les_points"), {a, {(a.x + z.x) / 2, d.y2 + 3000}, z});
            for (const ii& g : membres(s.b, s.d, "diagramme", "les_rep_graphique")) entier_poser(s.b, g, "rep_graphique", "est_select", 0);
            t.fin();
        }
        p = capturer(s.f, "coude.png");
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(p.im.l, 0);
    const double mx = (a.x + z.x) / 2.0, haut = d.y2;
    /* Three quarters of the way from A's centre up to the bend on the edge. */
    const double y = a.y + (haut - a.y) * 0.75;
    EXPECT_TRUE(sombre_autour(p, a.x + (mx - a.x) * 0.75, y)) << "the leg up to the edge";
    /* The leg to a bend 3000 above the edge would cross that height much nearer to A. */
    const double x_dehors = a.x + (mx - a.x) * (y - a.y) / (haut + 3000 - a.y);
    EXPECT_TRUE(blanc(p.px(x_dehors, y))) << "no leg toward a bend off the sheet";
}

/* A choice line whose end stands in the left part of its box: the box moved alone to the right,
** the line still reaches it left of its centre, not its centre. */
TEST(QtConnecteurs, AChoiceLineKeepsItsPlaceInAMovedBox)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    prise p;
    point sommet{}, fin_ligne{}, centre{};
    rect rb{};
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        scene_conn s(1, 7500);
        ASSERT_NE(s.f, nullptr);
        ASSERT_NE(s.f->fenetre, 0u);
        essai_qt::fenetre_placer(s.f, 30);
        const ii choix = s.choix(0, true);
        const ii sym = membres(s.b, choix, "choix", "les_rg_choix")[0];
        const ii l = suivre(s.b, sym, "rg_choix", "le_rg_lign_choix");
        const meta_attr* a_pts = cn::a("rg_lign_choix", "les_points");
        const point c0 = s.centre(0);
        {
            bd_log_garde t(s.b, "end");
            std::vector<point> pts = cn::points(s.b, &l, a_pts);
            pts.back() = point{c0.x - 1000, c0.y - 600};
            cn::points_poser(s.b, &l, a_pts, pts);
            for (const ii& g : membres(s.b, s.d, "diagramme", "les_rep_graphique")) entier_poser(s.b, g, "rep_graphique", "est_select", 0);
            t.fin();
        }
        selection_bouger(s.f, s.boites[0], surf(s.b, s.boites[0]), 1500, 0, 1);
        rb = surf(s.b, s.boites[0]);
        centre = s.centre(0);
        const std::vector<point> pts = cn::points(s.b, &l, a_pts);
        sommet = pts.front();
        fin_ligne = pts.back();
        p = capturer(s.f, "choix.png");
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(p.im.l, 0);
    ASSERT_NE(centre.x, sommet.x) << "the box moved";
    EXPECT_EQ(fin_ligne, (point{centre.x - 1000, centre.y - 600}));
    /* Halfway between the symbol's apex and the box's bottom side. */
    const double y = (sommet.y + rb.y1) / 2.0, t = (y - sommet.y) / double(fin_ligne.y - sommet.y);
    EXPECT_TRUE(sombre_autour(p, sommet.x + (fin_ligne.x - sommet.x) * t, y)) << "the line toward its place in the box";
    const double tc = (y - sommet.y) / double(centre.y - sommet.y);
    EXPECT_TRUE(blanc(p.px(sommet.x + (centre.x - sommet.x) * tc, y))) << "no line toward the box's centre";
}
