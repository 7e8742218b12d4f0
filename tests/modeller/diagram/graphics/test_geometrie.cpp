/*
** The drawing's integer geometry on tables of cases: grid snap, units, the
** two rectangle tests, the 16.16 product, and the refits and squaring of
** polylines.  No window: these are the rules every drag and paint uses.
*/
#include "modeller/diagram/graphics/graphique.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

std::string texte(const std::vector<point>& v)
{
    std::string s;
    for (const point& p : v) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

}  // namespace

TEST(Geometrie, GridSnapTakesTheNearestLineOfTheDrawingsQuadrant)
{
    struct cas {
        rect avant;
        int tous;
        rect apres;
    } const table[] = {
        {{1499, -2000, 3000, -1400}, 1, {1000, -2000, 3000, -1000}},
        {{1500, -2000, 3000, -1600}, 1, {2000, -2000, 3000, -2000}},
        /* The size-keeping form moves the top-left corner only. */
        {{1499, -2400, 2999, -1400}, 0, {1000, -2000, 2500, -1000}},
        {{1500, -2600, 3500, -1600}, 0, {2000, -3000, 4000, -2000}},
        /* Far out on the sheet nothing wraps. */
        {{INT32_MAX - 10, INT32_MIN + 10, INT32_MAX - 5, INT32_MIN + 20}, 1, {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}},
    };
    for (const cas& c : table) {
        rect r = c.avant;
        grille_aligner(1000, 1000, &r, c.tous);
        EXPECT_EQ(r, c.apres) << c.avant.x1 << "," << c.avant.y2 << " all sides " << c.tous;
    }
    rect r{1499, -1400, 1600, -1300};
    grille_aligner(0, 1000, &r, 1);   /* no grid: nothing moves, nothing divides by 0 */
    EXPECT_EQ(r, (rect{1499, -1400, 1600, -1300}));
}

TEST(Geometrie, UnitsAndTheSixteenSixteenProduct)
{
    struct cas {
        double valeur;
        int32_t unite, attendu;
    } const table[] = {
        {2.54, UNITE_CM, 2540}, {1, UNITE_POUCE, 2540}, {1.9999, UNITE_CM, 1999}, {-1.5, UNITE_POUCE, -3810},
        {1e12, UNITE_CM, INT32_MAX},
    };
    for (const cas& c : table) {
        int32_t n = 0;
        unite_vers_dessin(&n, c.valeur, c.unite);
        EXPECT_EQ(n, c.attendu) << c.valeur << " unit " << c.unite;
    }
    int32_t inchange = 7;
    unite_vers_dessin(&inchange, 3, 9);
    EXPECT_EQ(inchange, 7);
    double x = 0;
    unite_depuis_dessin(&x, 2540, UNITE_POUCE);
    EXPECT_NEAR(x, 1.0, 1e-12);
    unite_depuis_dessin(&x, 2540, UNITE_CM);
    EXPECT_NEAR(x, 2.54, 1e-12);
    /* A factor of 1.5 times a sheet-wide length needs 64 bits; truncation is toward zero. */
    EXPECT_EQ(mul_facteur(1000000, 3 << 15), 1500000);
    EXPECT_EQ(mul_facteur(-3, 1 << 15), -1);
    EXPECT_EQ(mul_facteur(INT32_MAX, 2 << 16), 2 * int64_t(INT32_MAX));
}

TEST(Geometrie, RectanglesMeetClosedAndLieInsideWithTheirBounds)
{
    const rect a{0, 0, 100, 100};
    EXPECT_TRUE(rect_intersecte(a, rect{100, 100, 200, 200}));
    EXPECT_FALSE(rect_intersecte(a, rect{101, 0, 200, 100}));
    EXPECT_TRUE(rect_contient(a, rect{0, 0, 100, 100}));
    EXPECT_FALSE(rect_contient(a, rect{0, 0, 101, 100}));
}

TEST(Geometrie, LineRefits)
{
    const point tol{81, 81};
    struct cas {
        const char* nom;
        int32_t genre;
        std::vector<point> avant, apres;
    } const table[] = {
        {"a straight line's small loop collapses", 0, {{0, 0}, {1000, 0}, {1050, 40}, {1010, 10}, {2000, 0}},
         {{0, 0}, {1000, 0}, {2000, 0}}},
        {"two horizontal legs within my that overlap merge", LIGNE_DROITE,
         {{0, 0}, {1000, 0}, {1000, -50}, {500, -50}, {500, -1000}}, {{0, -50}, {500, -50}, {500, -1000}}},
        {"legs farther apart stay", LIGNE_DROITE, {{0, 0}, {1000, 0}, {1000, -500}, {500, -500}},
         {{0, 0}, {1000, 0}, {1000, -500}, {500, -500}}},
        {"collinear legs join and repeated points go", LIGNE_DROITE, {{0, 0}, {500, 0}, {500, 0}, {1000, 0}, {1000, -900}},
         {{0, 0}, {1000, 0}, {1000, -900}}},
        {"two points are never refitted", 0, {{0, 0}, {10, 10}}, {{0, 0}, {10, 10}}},
    };
    for (const cas& c : table) {
        std::vector<point> v = c.avant;
        v.resize(size_t(ligne_ajuster(v.data(), int32_t(v.size()), c.genre, tol)));
        EXPECT_EQ(texte(v), texte(c.apres)) << c.nom;
    }
}

TEST(Geometrie, SquaringMiddleAndBounds)
{
    std::vector<point> v{{0, 0}, {1000, -300}, {2000, -2000}, {}};
    const int32_t n = points_inserer(v.data(), 3, nullptr, LIGNE_DROITE);
    v.resize(size_t(n));
    EXPECT_EQ(texte(v), "(0,0)(1000,0)(1000,-2000)(2000,-2000)");
    for (size_t i = 1; i < v.size(); ++i) EXPECT_TRUE(v[i].x == v[i - 1].x || v[i].y == v[i - 1].y);

    std::vector<point> h{{0, 0}, {500, 300}, {2000, 800}};
    EXPECT_EQ(points_inserer(h.data(), 3, nullptr, LIGNE_HORIZONTALE), 2);
    EXPECT_EQ(h[1], (point{2000, 0}));

    const point l[3] = {{0, 0}, {1000, 0}, {1000, -1000}};
    rect e{0, 0, 200, 100};
    EXPECT_EQ(ligne_milieu_trouver(l, 3, &e), 1);
    EXPECT_EQ(e, (rect{900, -50, 1100, 50}));
    const point zero[2] = {{5, 5}, {5, 5}};
    rect z{0, 0, 10, 10};
    ligne_milieu_trouver(zero, 2, &z);
    EXPECT_EQ(z, (rect{0, 0, 10, 10}));   /* a line of no length: its first point */
    /* A label's rectangle and a line's points come from model files: around a middle at either
    ** edge of the plane, a label as wide as the plane stays a rectangle, cut at the edge. */
    const struct {
        point a, b;
        rect etiquette, attendu;
    } bords[] = {
        {{INT_MIN, 0}, {INT_MIN + 10, 0}, {0, 0, INT_MAX, 100}, {INT_MIN, -50, INT_MIN + 5 + INT_MAX - INT_MAX / 2, 50}},
        {{INT_MAX - 10, 0}, {INT_MAX, 0}, {0, 0, INT_MAX, 100}, {INT_MAX - 5 - INT_MAX / 2, -50, INT_MAX, 50}},
        {{0, INT_MIN}, {0, INT_MIN + 10}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MIN + 1, INT_MIN, INT_MAX, 5}},
    };
    for (const auto& c : bords) {
        const point pts[2] = {c.a, c.b};
        rect e = c.etiquette;
        ligne_milieu_trouver(pts, 2, &e);
        EXPECT_EQ(e, c.attendu) << c.a.x << "," << c.a.y;
    }
    EXPECT_EQ(points_rect(l, 3), (rect{0, -1000, 1000, 0}));
}

/* A right-angled line's end re-attached to its symbol that moved: the leg into the symbol keeps its
** orientation and goes with it; the rule gives its own result back when it runs again. */
TEST(Geometrie, AMovedSymbolTakesItsLegAlong)
{
    const auto carre = [](point c) { return rect{c.x - 500, c.y - 500, c.x + 500, c.y + 500}; };
    const rect b_rect = carre({6000, -2000});
    struct cas {
        const char* nom;
        std::vector<point> avant;
        point de, vers;     /* the symbol's centre before and now (the end is already at the new centre) */
        int depuis_fin;
        std::vector<point> apres;
    } const table[] = {
        {"a level leg rises with its symbol", {{0, 700}, {3000, 0}, {3000, -2000}, {6000, -2000}}, {0, 0}, {0, 700}, 0,
         {{0, 700}, {3000, 700}, {3000, -2000}, {6000, -2000}}},
        {"an upright leg moves sideways with its symbol", {{900, 0}, {0, -3000}, {6000, -3000}, {6000, -2000}}, {0, 0}, {900, 0}, 0,
         {{900, 0}, {900, -3000}, {6000, -3000}, {6000, -2000}}},
        {"the last end, walked from the end", {{0, 0}, {3000, 0}, {3000, -2000}, {6000, -2400}}, {6000, -2000}, {6000, -2400}, 1,
         {{0, 0}, {3000, 0}, {3000, -2400}, {6000, -2400}}},
        {"bends the symbol now covers go", {{1000, -500}, {1000, 0}, {1000, -3000}, {5000, -3000}}, {0, 0}, {1000, -500}, 0,
         {{1000, -500}, {2000, -500}, {2000, -3000}, {5000, -3000}}},
    };
    for (const cas& c : table) {
        std::vector<point> v = c.avant;
        const rect autre = c.depuis_fin ? carre({0, 0}) : b_rect;
        v.resize(size_t(ligne_extremite_recoller(v.data(), int32_t(v.size()), carre(c.vers), carre(c.de), &autre, c.depuis_fin)));
        EXPECT_EQ(texte(v), texte(c.apres)) << c.nom;
        std::vector<point> encore = v;
        encore.resize(size_t(ligne_extremite_recoller(encore.data(), int32_t(encore.size()), carre(c.vers), carre(c.de), &autre,
                                                      c.depuis_fin)));
        EXPECT_EQ(texte(encore), texte(v)) << c.nom << ": again";
    }
}

/* The position of a point along a line, by the line's own measure. */
TEST(Geometrie, APointsPlaceAlongALine)
{
    struct cas {
        const char* nom;
        std::vector<point> pts;
        int32_t genre;
        point pt;
        int trouve;
        double jusque, total;
    } const table[] = {
        {"a right-angled line counts its legs", {{0, 0}, {1000, 0}, {1000, -1000}}, LIGNE_DROITE, {1000, -500}, 1, 1500, 2000},
        {"a slanted leg of a right-angled line counts both ways", {{0, 0}, {3000, 4000}}, LIGNE_DROITE, {600, 800}, 1, 1400, 7000},
        {"a straight line by its length", {{0, 0}, {3000, 4000}}, 0, {600, 800}, 1, 1000, 5000},
        {"a point beside the line within the tolerance counts where it faces", {{0, 0}, {2000, 0}}, 0, {500, 40}, 1, 500, 2000},
        {"off the line", {{0, 0}, {2000, 0}}, 0, {500, 400}, 0, 0, 2000},
    };
    for (const cas& c : table) {
        double jusque = -1, total = -1;
        EXPECT_EQ(ligne_point_situer(c.pts.data(), int32_t(c.pts.size()), c.genre, c.pt, 100, &jusque, &total), c.trouve) << c.nom;
        EXPECT_NEAR(jusque, c.jusque, 1) << c.nom;
        EXPECT_NEAR(total, c.total, 1) << c.nom;
    }
}
