/*
** Star and tile arrangement, driven inside a real run of qor on the
** headless backend: the tile grid's placements and the bend geometry as
** tables of cases, the boxes and lines collected from a diagram, then
** whole runs from the Arrange menu and directly: every box moved or only
** the selected ones, no box over another afterwards, the pages counted
** from what was placed, connectors between the same two tables bent
** apart, a tile overflowing its pages, the colours untouched and the
** whole run undone in one step.
*/
#include "../relational/connectors/connecteurs_test.h"

#include "modeller/commands/commandes.h"
#include "modeller/diagram/arrangement.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

using namespace essai;

namespace {

// The comparisons are strict, so two boxes that share only an edge do not count as overlapping: x
// ranges 0 to 3000 and 3000 to 6000 fail the test 3000 < 3000. In a rect, y1 is the lower edge and
// y2 the upper one.
bool chevauchent(const rect& a, const rect& b) { return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2; }

void sans_chevauchement(bd_base* b, const std::vector<ii>& boites)
{
    // k starts after i, so each pair is tested once and a box is never compared with itself, which
    // would report an overlap for a box of ordinary size.
    for (size_t i = 0; i < boites.size(); ++i)
        for (size_t k = i + 1; k < boites.size(); ++k)
            EXPECT_FALSE(chevauchent(surf(b, boites[i]), surf(b, boites[k]))) << "boxes " << i << " and " << k;
}

point nb_page(bd_base* b, const ii& d)
{
    point p{};
    dg::lire_point(b, &d, dg::ad("nb_page"), &p);
    return p;
}

void diagramme_poser(bd_base* b, const ii& d, const char* a, point p)
{
    // The write gets a transaction of its own, closed by fin(), so test set-up stays apart from
    // the arrangement run that follows.
    bd_log_garde t(b, "pages");
    dg::ecrire_point(b, &d, dg::ad(a), p);
    t.fin();
}

/* The colour's bytes, empty when null. */
std::vector<uint8_t> couleur_brute(bd_base* b, const ii& g)
{
    bd_valeur v{};
    bdut_consulter(b, &g, ag("couleur"), &v);
    std::vector<uint8_t> r;
    // A null colour yields an empty vector, which keeps it distinct from a stored colour whose
    // bytes are all zero. The tests rely on this to tell an untouched box from a coloured one.
    if (!(v.flags & BD_VAL_NUL)) {
        const auto* p = static_cast<const uint8_t*>(bd_val(&v));
        r.assign(p, p + v.type->longueur);
    }
    // The bytes are already copied into r, so the result does not depend on v after this call.
    bd_mem_incr_decr(b->ctx, &v, 0);
    return r;
}

int menu(fen_repres* f, int32_t id)
{
    // Sends the id through the command router as a command event, the event kind in w[0] and the
    // id in w[1], so the tests go through the dispatch and not straight to arrangement_exec. The
    // router's result is returned; the menu test expects 1.
    fen_evt e;
    e.w[0] = EV_COMMANDE;
    e.w[1] = id;
    return cmd_router(f, &e);
}

/* A grid over `englobant` with pages of `page`, on a sheet of 10 x 10 pages. */
arrangement_contexte grille_contexte(point page, rect englobant)
{
    arrangement_contexte c{};
    c.englobant = englobant;
    c.page = page;
    c.dessin_max = rect{0, -10 * page.y, 10 * page.x, 0};
    // The division rounds down and the outer max keeps at least one page, so an empty area still
    // gives a 1 x 1 grid. The inner max avoids dividing by a zero page size. The area extends
    // downwards from y 0, hence the minus sign on y1 for the height.
    c.grille.pages_x = std::max(1, englobant.x2 / std::max(1, page.x));
    c.grille.pages_y = std::max(1, -englobant.y1 / std::max(1, page.y));
    return c;
}

}  // namespace

TEST(Arrangement, TheGridGivesEachBoxTheFirstRunOfFreeCellsAndGrowsByPageStrips)
{
    // Expected places are counted with y growing downwards, unlike the drawing's rectangles. In
    // the first case the boxes start at 1000, then 1000 + 3000 + 1000 = 5000, then 9000; the third
    // ends at 19000, so a fourth starting at 20000 would pass 21590 and goes to the row at 1000 +
    // 2000 + 1000 = 4000.
    struct cas {
        const char* quoi;
        point page;
        rect englobant;
        std::vector<taille_noeud> tailles;
        std::vector<point> places;
        // Expected to be 1 in the cases where strips were added and 0 where the grid stayed at its
        // starting 1 x 1 page. In the overflow case the pages go 1 x 1, 2 x 1, 2 x 2, 3 x 2: the
        // second box opens a strip at the right, the third one below, the fifth one at the right
        // again.
        int agrandie;
        point pages;
    } cas_[] = {
        {"a row of boxes, then the next free row below the tallest",
         {21590, 27940}, {0, -27940, 21590, 0},
         {{3000, 2000}, {3000, 2000}, {10000, 2000}, {3000, 2000}},
         {{1000, 1000}, {5000, 1000}, {9000, 1000}, {1000, 4000}}, 0, {1, 1}},
        {"a box wider than the grid takes all columns but one",
         {21590, 27940}, {0, -27940, 21590, 0},
         {{50000, 2000}, {3000, 2000}},
         {{1000, 1000}, {1000, 4000}}, 0, {1, 1}},
        {"overflow: a strip to the right, then below while fewer pages down than across",
         {5000, 5000}, {0, -5000, 5000, 0},
         {{3000, 3000}, {3000, 3000}, {3000, 3000}, {3000, 3000}, {3000, 3000}, {3000, 3000}},
         {{1000, 1000}, {6000, 1000}, {1000, 6000}, {5000, 6000}, {11000, 1000}, {11000, 5000}}, 1, {3, 2}},
        {"an empty area and zero-size boxes",
         {5000, 5000}, {0, 0, 0, 0},
         {{0, 0}, {3000, 3000}},
         {{1000, 1000}, {6000, 1000}}, 1, {2, 1}},
        {"a box taller than a page is taken at the first row of a strip",
         {5000, 5000}, {0, -5000, 5000, 0},
         {{1000, 12000}, {1000, 1000}},
         {{1000, 1000}, {3000, 1000}}, 0, {1, 1}},
    };
    qor_run r = lancer([&] {
        for (const cas& k : cas_) {
            SCOPED_TRACE(k.quoi);
            arrangement_contexte c = grille_contexte(k.page, k.englobant);
            grille_init(&c);
            std::vector<point> places;
            // The boxes of a case share one context, so their order matters: a box has to find
            // cells that the earlier ones left free, in a grid that may already have grown.
            for (const taille_noeud& t : k.tailles) {
                point p{};
                grille_placer(&c, t, &p);
                places.push_back(p);
            }
            EXPECT_EQ(places, k.places);
            EXPECT_EQ(c.grille.agrandie, k.agrandie);
            EXPECT_EQ(c.grille.pages_x, k.pages.x);
            EXPECT_EQ(c.grille.pages_y, k.pages.y);
            // A new grid is made for each case, so it is released here, before the next
            // grille_init. The bitmap must read 0 afterwards, and the run as a whole must end with
            // no blocks left.
            grille_liberer(&c);
            EXPECT_EQ(c.grille.bitmap, 0u);
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Arrangement, ABendLiesOnThePerpendicularThroughTheMiddleAndPagesCoverTheRectangle)
{
    // For horizontal and sloped lines a positive k moves the bend to a smaller y, whichever end
    // comes first; for vertical ones it moves it to a larger x. A negative k goes the other way.
    struct cas {
        int32_t k;
        // On nearly vertical or horizontal lines the small difference between the ends also shifts
        // the result. From {0, 0} to {50, 30} the middle is {25, 15}, giving x = 25 + 1000 and y =
        // 15 - 25 = -10. From {0, 0} to {10000, 40} with k -2000, x is 5000 + 20 and y is 20 +
        // 2000.
        point p, q, attendu;
    } cas_[] = {
        {1000, {0, 0}, {0, 10000}, {1000, 5000}},           /* vertical: beside the middle */
        {-1000, {0, 0}, {0, 10000}, {-1000, 5000}},
        {1000, {0, 0}, {50, 30}, {1025, -10}},              /* nearly a point: still vertical */
        {1000, {0, 0}, {10000, 0}, {5000, -1000}},          /* horizontal: above or below */
        {-2000, {0, 0}, {10000, 40}, {5020, 2020}},
        {1000, {0, 0}, {10000, 10000}, {5707, 4293}},       /* sloped: |k| from the middle */
        {-1000, {0, 0}, {10000, 10000}, {4293, 5707}},
        {1000, {10000, 0}, {0, 10000}, {4293, 4293}},
        {INT32_MAX, {INT32_MAX - 10, 0}, {INT32_MAX, 0}, {INT32_MAX, -5}},   /* saturates, never wraps */
        {INT32_MIN, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {-1518500250, 1518500248}},
    };
    for (const cas& c : cas_) {
        SCOPED_TRACE(c.k);
        // Traced for k 1000 from {0, 0} to {10000, 10000}: the middle is {5000, 5000}, and 1000
        // along the perpendicular is 707 on each axis, which gives {5707, 4293}. The last row
        // needs arithmetic wider than 32 bits, since neither the distance between its ends nor the
        // magnitude of INT32_MIN fits an int32_t.
        const point r = point_decale_calculer(c.k, c.p, c.q);
        EXPECT_EQ(r.x, c.attendu.x);
        EXPECT_EQ(r.y, c.attendu.y);
    }
    const point page{21590, 27940};
    EXPECT_EQ(pages_calculer(rect{0, -27940, 21590, 0}, page), (point{1, 1}));
    // One unit past the page edge in each direction is enough for a second page, so the count
    // rounds up. The exact fit above stays at one page.
    EXPECT_EQ(pages_calculer(rect{0, -27941, 21591, 0}, page), (point{2, 2}));
    EXPECT_EQ(pages_calculer(rect{0, 0, 0, 0}, page), (point{1, 1}));
    // The width of this rectangle exceeds an int32_t and the page size is zero, so the count must
    // end at INT32_MAX without overflowing or dividing by zero.
    EXPECT_EQ(pages_calculer(rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, point{0, 0}), (point{INT32_MAX, INT32_MAX}));
}

TEST(Arrangement, EachBoxIsOneNodeAndALineAnEdgeUnlessBothEndsAreOneBox)
{
    // The four connectors cover the cases for edges: T1 to T2, the same pair in the opposite
    // direction, T2 to T3, and T3 to itself. Hiding T4 and colouring T1 check what is left out and
    // what must survive the collection.
    qor_run r = lancer([] {
        scene_conn s(4);
        const ii c12a = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
        connecteur_poser(s.b, s.m.schema, s.tables[1], s.tables[0]);
        connecteur_poser(s.b, s.m.schema, s.tables[1], s.tables[2]);
        connecteur_poser(s.b, s.m.schema, s.tables[2], s.tables[2]);
        {
            bd_log_garde t(s.b, "hide");
            entier_poser(s.b, s.boites[3], "rep_graphique", "est_cache", 1);
            couleur_poser(s.b, s.boites[0], "couleur", couleur{10, 20, 30});
            t.fin();
        }
        const std::vector<uint8_t> couleur0 = couleur_brute(s.b, s.boites[0]);
        arrangement_collecte c;
        arrangement_collecter(s.f, 1, &c);
        /* T1, T2, T3 once each however many lines reach them; the hidden T4 is left out. */
        ASSERT_EQ(c.noeuds.size(), 3u);
        // Nodes are looked up by identity, so the test does not depend on the order in which they
        // are collected.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::count_if(c.noeuds.begin(), c.noeuds.end(), [&](const ii& n) { return dg::meme(n, s.boites[size_t(i)]); }), 1)
                << i;
        const rect r0 = surf(s.b, s.boites[0]);
        const auto premier = std::find_if(c.noeuds.begin(), c.noeuds.end(), [&](const ii& n) { return dg::meme(n, s.boites[0]); });
        EXPECT_EQ(c.tailles[size_t(premier - c.noeuds.begin())].largeur, r0.x2 - r0.x1);
        EXPECT_EQ(c.tailles[size_t(premier - c.noeuds.begin())].hauteur, r0.y2 - r0.y1);
        /* Two lines T1-T2 and one T2-T3; the loop on T3 adds none. */
        EXPECT_EQ(c.arcs.size(), 3u);
        // An edge holds two indexes into noeuds, so both must name different nodes and the larger
        // one must lie within the list.
        for (const auto& [a, b] : c.arcs) {
            EXPECT_NE(a, b);
            EXPECT_LT(size_t(std::max(a, b)), c.noeuds.size());
        }
        /* The markers were rolled back: every colour is what it was. */
        EXPECT_EQ(couleur_brute(s.b, s.boites[0]), couleur0);
        // Starts at 1 because box 0 was given a colour above; the other boxes began with a null
        // colour and must have it again.
        for (size_t i = 1; i < s.boites.size(); ++i) EXPECT_TRUE(couleur_brute(s.b, s.boites[i]).empty()) << i;
        /* Inside a caller's transaction the numbers are kept aside: the caller's work stays. */
        {
            bd_log_garde t(s.b, "caller");
            couleur_poser(s.b, s.boites[2], "couleur", couleur{7, 8, 9});
            arrangement_collecte x;
            arrangement_collecter(s.f, 1, &x);
            EXPECT_EQ(x.noeuds.size(), 3u);
            EXPECT_EQ(x.arcs.size(), 3u);
            EXPECT_FALSE(couleur_brute(s.b, s.boites[2]).empty()) << "the caller's colour is still there";
            EXPECT_TRUE(couleur_brute(s.b, s.boites[1]).empty());
            t.fin();
        }
        /* Only selected boxes, and lines whose both ends are selected. */
        const ii ligne12 = membres(s.b, c12a, "connecteur", "les_rg_connecteur")[0];
        // T1, T3 and the line from T1 to T2 are selected while T2 is not. The line therefore has
        // one unselected end and must give no edge, even though it is selected itself.
        selection_poser(s.b, {s.boites[0], s.boites[2], graphique_de(s.b, ligne12, "rg_connecteur")},
                        {s.boites[1]});
        // c still holds the three nodes of the first collection. The expected sizes of 2 and then
        // 0 mean that collecting replaces the earlier content and does not add to it.
        arrangement_collecter(s.f, 0, &c);
        EXPECT_EQ(c.noeuds.size(), 2u);
        EXPECT_TRUE(c.arcs.empty());
        selection_poser(s.b, {}, membres(s.b, s.d, "diagramme", "les_rep_graphique"));
        arrangement_collecter(s.f, 0, &c);
        EXPECT_TRUE(c.noeuds.empty());
    });
    EXPECT_EQ(r.statut, 0);
}

namespace {

/* Four tables, boxes piled 500 apart so that each hides part of the next;
** T1-T2, T2-T3 and T3-T4 related. */
struct scene_pile : scene_conn {
    scene_pile() : scene_conn(4, 500)
    {
        // Comparing i + 1 with the size avoids subtracting from an unsigned size, which would wrap
        // round if the list were empty.
        for (size_t i = 0; i + 1 < tables.size(); ++i) connecteur_poser(b, m.schema, tables[i], tables[i + 1]);
    }
};

rect union_de(bd_base* b, const std::vector<ii>& boites, rect r)
{
    // Grows r box by box; with no boxes r comes back unchanged. u is a separate output, so the
    // rectangle being read is not overwritten during the union.
    for (const ii& g : boites) {
        const rect s = surf(b, g);
        rect u{};
        rect_union(&u, &r, &s);
        r = u;
    }
    return r;
}

}  // namespace

TEST(Arrangement, StarAndTileMoveEveryBoxApartCountThePagesAndUndoInOneStep)
{
    // Each mode gets a new scene, so the tile run does not start from boxes already spread by the
    // star run. The colour is set in a transaction finished beforehand, which leaves the
    // arrangement as the latest step for the single undo.
    qor_run r = lancer([] {
        for (int tuile : {0, 1}) {
            SCOPED_TRACE(tuile ? "tile" : "star");
            scene_pile s;
            {
                bd_log_garde t(s.b, "colour");
                couleur_poser(s.b, s.boites[1], "couleur", couleur{1, 2, 3});
                t.fin();
            }
            const std::vector<uint8_t> couleur1 = couleur_brute(s.b, s.boites[1]);
            std::vector<rect> avant;
            for (const ii& g : s.boites) avant.push_back(surf(s.b, g));
            // Copied before the run because the expected page count is taken over the former
            // drawing rectangle joined with the new box positions. Boxes that end up closer
            // together thus do not reduce the count below what that rectangle needs.
            const rect dessin = s.f->dessin;
            arrangement_exec(s.f, tuile, 1);
            sans_chevauchement(s.b, s.boites);
            size_t bouges = 0;
            for (size_t i = 0; i < s.boites.size(); ++i) {
                const rect a = surf(s.b, s.boites[i]);
                EXPECT_EQ(a.x2 - a.x1, avant[i].x2 - avant[i].x1) << "a box keeps its size";
                EXPECT_EQ(a.y2 - a.y1, avant[i].y2 - avant[i].y1);
                EXPECT_LE(a.y2, 0) << "the drawing lies below y 0";
                EXPECT_GE(a.x1, 0);
                if (tuile) {
                    // The corner tested is the upper left one, x1 and y2. y2 is zero or negative,
                    // and the remainder still works there: -4000 % 1000 is 0. The star places
                    // boxes freely, so this is checked for tiles only.
                    EXPECT_TRUE(a.x1 % 1000 == 0 && a.y2 % 1000 == 0) << "tiles start on the grid";
                }
                bouges += std::memcmp(&a, &avant[i], sizeof a) != 0;
            }
            // Three of the four boxes is the minimum, since one may keep its place while the
            // others move away from it.
            EXPECT_GE(bouges, 3u);
            EXPECT_EQ(nb_page(s.b, s.d), pages_calculer(union_de(s.b, s.boites, dessin), s.f->page));
            EXPECT_EQ(couleur_brute(s.b, s.boites[1]), couleur1) << "colours are untouched";
            // Box 1 is skipped because it was coloured above; these three must still have a null
            // colour.
            for (size_t i : {0u, 2u, 3u}) EXPECT_TRUE(couleur_brute(s.b, s.boites[i]).empty()) << i;
            /* One undo puts every box back. */
            bd_log_undo(s.b);
            for (size_t i = 0; i < s.boites.size(); ++i) {
                const rect a = surf(s.b, s.boites[i]);
                EXPECT_EQ(std::memcmp(&a, &avant[i], sizeof a), 0) << i;
            }
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Arrangement, TheArrangeMenuMovesOnlyTheSelectionAndWithNoneRewritesThePagesOnly)
{
    qor_run r = lancer([] {
        for (int32_t id : {3587, 3588}) {
            SCOPED_TRACE(id);
            scene_pile s;
            diagramme_poser(s.b, s.d, "nb_page", point{3, 2});
            // Deselects all the symbols of the diagram, lines included, so that the first menu
            // command finds an empty selection.
            selection_poser(s.b, {}, membres(s.b, s.d, "diagramme", "les_rep_graphique"));
            std::vector<rect> avant;
            for (const ii& g : s.boites) avant.push_back(surf(s.b, g));
            EXPECT_EQ(menu(s.f, id), 1);
            for (size_t i = 0; i < s.boites.size(); ++i) {
                const rect a = surf(s.b, s.boites[i]);
                EXPECT_EQ(std::memcmp(&a, &avant[i], sizeof a), 0) << "nothing selected, nothing moves";
            }
            EXPECT_EQ(nb_page(s.b, s.d), (point{3, 2})) << "the pages of the drawing rectangle";
            /* T1 and T2 selected with their line: only they move, apart. */
            const ii ligne = membres(s.b, connecteurs(s.b, s.m)[0], "connecteur", "les_rg_connecteur")[0];
            selection_poser(s.b, {s.boites[0], s.boites[1], graphique_de(s.b, ligne, "rg_connecteur")});
            EXPECT_EQ(menu(s.f, id), 1);
            // Only the selected pair is tested for overlap. T3 and T4 stay in the pile, and
            // nothing here requires the moved boxes to keep clear of them. The positions in avant
            // are still valid because the first command moved nothing.
            EXPECT_FALSE(chevauchent(surf(s.b, s.boites[0]), surf(s.b, s.boites[1])));
            for (size_t i : {2u, 3u}) {
                const rect a = surf(s.b, s.boites[i]);
                EXPECT_EQ(std::memcmp(&a, &avant[i], sizeof a), 0) << i;
            }
        }
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Arrangement, TheSecondConnectorBetweenTwoTablesBendsAwayFromTheFirst)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        const ii c1 = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
        const ii c2 = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
        arrangement_exec(s.f, 0, 1);
        const ii l1 = membres(s.b, c1, "connecteur", "les_rg_connecteur")[0];
        const ii l2 = membres(s.b, c2, "connecteur", "les_rg_connecteur")[0];
        std::vector<point> p1 = points_branche(s.b, l1), p2 = points_branche(s.b, l2);
        // Which of the two connectors gets the bend is not fixed by the test, so the one with
        // fewer points is put first.
        if (p1.size() > p2.size()) std::swap(p1, p2);
        EXPECT_EQ(p1.size(), 2u) << "the first stays straight";
        ASSERT_EQ(p2.size(), 3u) << "the second gets one bend";
        /* The engine's point of a box, from where the box went (its centre,
        ** y turned down); the bend is 1000 from the middle, on the negative
        ** side of a to b, a being the box at the lines' first end. */
        auto point_moteur = [&](size_t i) {
            const rect r = surf(s.b, s.boites[i]);
            // For a box {1000, -3000, 4000, -1000} this gives x = 1000 + 1500 = 2500 and y = 3000
            // - 1000 = 2000. The halves are rounded down, so with odd sizes another way of writing
            // the centre could differ by one unit and break the exact comparison below.
            return point{r.x1 + (r.x2 - r.x1) / 2, -r.y1 - (r.y2 - r.y1) / 2};
        };
        // Follows the line's first end to its table symbol and then to the box, to learn which box
        // plays the part of a. There are only two boxes, so if it is not box 0 it is box 1.
        const ii rg_a = suivre(s.b, l1, "rg_connecteur", "le_choix_b1");
        const ii ga = suivre(s.b, rg_a, "rg_table", "le_rep_graphique");
        const size_t ia = dg::meme(ga, s.boites[0]) ? 0 : 1;
        point attendu = point_decale_calculer(-1000, point_moteur(ia), point_moteur(1 - ia));
        // The bend was computed with y growing downwards; the points of the line are in drawing
        // coordinates, so y is negated before comparing.
        attendu.y = -attendu.y;
        EXPECT_EQ(p2[1].x, attendu.x);
        EXPECT_EQ(p2[1].y, attendu.y);
        sans_chevauchement(s.b, s.boites);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Arrangement, ATileThatOverflowsItsPagesGrowsTheAreaAndPlacesEveryBoxAgain)
{
    qor_run r = lancer([] {
        scene_conn s(9, 500);
        diagramme_poser(s.b, s.d, "page", point{10000, 10000});
        diagramme_poser(s.b, s.d, "nb_page", point{1, 1});
        // The window must already have taken over the new page size, as the limits below are
        // computed with 10000. A failed ASSERT leaves only this lambda, not the whole test.
        ASSERT_EQ(s.f->page, (point{10000, 10000}));
        arrangement_exec(s.f, 1, 1);
        sans_chevauchement(s.b, s.boites);
        const point pages = nb_page(s.b, s.d);
        // Widened to 64 bits before multiplying, so that a wrong, very large page count cannot
        // overflow the product.
        EXPECT_GT(int64_t(pages.x) * pages.y, 1) << "the area grew";
        for (const ii& g : s.boites) {
            const rect a = surf(s.b, g);
            EXPECT_TRUE(a.x1 % 1000 == 0 && a.y2 % 1000 == 0);
            EXPECT_LE(a.x2, pages.x * 10000) << "inside the pages counted";
            // The drawing extends downwards from 0, so the lower limit is negative: with two pages
            // down, y1 may not go below -20000.
            EXPECT_GE(a.y1, -pages.y * 10000);
        }
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Arrangement, AnEmptyDiagramOnlyGetsItsPagesRewritten)
{
    qor_run r = lancer([] {
        scene_diagramme s(1);
        diagramme_poser(s.b, s.d, "nb_page", point{2, 3});
        // Both modes run on the same diagram, so the second starts from the pages the first one
        // wrote; 2 x 3 must come out unchanged each time.
        for (int tuile : {0, 1}) {
            arrangement_exec(s.f, tuile, 1);
            EXPECT_EQ(nb_page(s.b, s.d), (point{2, 3}));
        }
        EXPECT_TRUE(membres(s.b, s.d, "diagramme", "les_rep_graphique").empty());
    });
    EXPECT_EQ(r.statut, 0);
}
