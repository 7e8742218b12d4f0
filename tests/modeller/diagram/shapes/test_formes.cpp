/*
** The symbol shapes on the display-less backend: the contents rectangle
** inside each of the 21 shapes and the shape needed around contents, where
** a line leaves each outline, the base library's integer geometry under
** them (64-bit products, truncation towards zero), kinds outside 1-21, and
** the shapes drawn, grabbed and looked at as the Qt test does.
*/
#include "formes_essai.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

using namespace essai;
using namespace essai_formes;

namespace {

/* The shape rectangle and the contents rectangle the tables start from:
** 6000 x 4000 units centred on (4000, -3000). */
const rect R{1000, -5000, 7000, -1000};

bool egal(const rect& a, const rect& b) { return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2; }
std::string texte(const rect& r)
{
    return "{" + std::to_string(r.x1) + ", " + std::to_string(r.y1) + ", " + std::to_string(r.x2) + ", " + std::to_string(r.y2) + "}";
}

}  // namespace

TEST(Formes, ContentsInsideEveryShape)
{
    const struct {
        int genre;
        rect attendu;
    } cas[] = {
        {1, {1150, -4873, 6850, -1127}},  {2, {1150, -4873, 6850, -1127}},  {3, {1878, -4415, 6123, -1585}},
        {4, {2500, -4000, 5500, -2000}},  {5, {2500, -4900, 5500, -3000}},  {6, {2500, -3000, 5500, -1100}},
        {7, {2500, -4900, 5500, -1100}},  {8, {1150, -4873, 6850, -2460}},  {9, {2000, -4334, 6000, -1666}},
        {10, {1258, -4873, 6850, -1235}}, {11, {1150, -4873, 6850, -1127}}, {12, {1150, -4873, 6850, -1127}},
        {13, {1150, -4873, 6850, -1127}}, {14, {2714, -4023, 6035, -1623}}, {15, {2599, -3845, 6866, -1089}},
        {16, {1133, -4912, 6866, -4201}}, {17, {1150, -4873, 6850, -1127}}, {18, {1250, -4773, 6750, -1227}},
        {19, {1150, -4873, 6850, -2627}}, {20, {1150, -4873, 6850, -1600}}, {21, {1150, -4873, 6350, -1127}},
        /* Outside 1-21: the rectangle itself. */
        {0, R}, {22, R}, {-3, R},
    };
    for (const auto& c : cas) {
        rect x;
        symbole_rect_interieur(c.genre, &R, &x);
        EXPECT_TRUE(egal(x, c.attendu)) << "kind " << c.genre << ": " << texte(x);
    }
    /* A small note folds at half its width; an ellipse's contents reach one unit further right. */
    rect petit{0, -400, 400, 0}, x;
    symbole_rect_interieur(21, &petit, &x);
    EXPECT_TRUE(egal(x, rect{150, -273, 50, -127})) << texte(x);
}

TEST(Formes, ShapeAroundContents)
{
    const struct {
        int genre;
        rect contenu, attendu;
    } cas[] = {
        {1, R, {750, -5127, 7250, -873}},    {2, R, {750, -5127, 7250, -873}},     {3, R, {-242, -5828, 8242, -172}},
        {4, R, {-2000, -7000, 10000, 1000}}, {5, R, {-2000, -5100, 10000, 3000}},  {6, R, {-2000, -9000, 10000, -900}},
        {7, R, {-2000, -5100, 10000, -900}}, {8, R, {750, -5127, 7250, 1127}},     {9, R, {-500, -6000, 8500, 0}},
        {10, R, {642, -5127, 7250, -765}},   {11, R, {750, -5127, 7250, -873}},    {12, R, {750, -5127, 7250, -873}},
        {13, R, {750, -5127, 7250, -873}},   {14, R, {-2096, -6629, 8741, 37}},    {15, R, {-1250, -6677, 7187, -871}},
        {16, R, {861, -5500, 7139, 17000}},  {17, R, {750, -5127, 7250, -873}},    {18, R, {650, -5227, 7350, -773}},
        {19, R, {750, -5890, 7250, -110}},   {20, R, {750, -5390, 7250, -610}},    {21, R, {487, -5127, 7513, -873}},
        /* Small contents: the other branch of 19, 20 and 21 (half the size plus 27 on each side). */
        {19, {0, -400, 400, 0}, {-250, -740, 650, 340}},
        {20, {0, -400, 400, 0}, {-250, -740, 650, 340}},
        {21, {0, -400, 400, 0}, {-463, -527, 863, 127}},
        {23, R, R},
    };
    for (const auto& c : cas) {
        rect x;
        symbole_rect_exterieur(c.genre, &c.contenu, &x);
        EXPECT_TRUE(egal(x, c.attendu)) << "kind " << c.genre << ": " << texte(x);
    }
}

TEST(Formes, WhereALineFromTheCentreLeavesEachShape)
{
    /* From the centre up and to the right, slope one half. */
    const point centre{4000, -3000}, loin{10000, 0};
    const struct {
        int genre;
        point attendu;
    } cas[] = {
        {1, {7000, -1500}},  {2, {7000, -1500}},  {3, {6400, -1800}},  {4, {5714, -2143}},  {5, {5090, -2455}},
        {6, {6400, -1800}},  {7, {6181, -1910}},  {8, {5334, -2333}},  {9, {6285, -1858}},  {10, {7000, -1500}},
        {11, {7000, -1500}}, {12, {7000, -1500}}, {13, {7000, -1500}}, {14, {6266, -1867}}, {15, {6999, -1501}},
        {16, {4066, -2967}}, {17, {7000, -1500}}, {18, {7000, -1500}}, {19, {5000, -2500}}, {20, {7000, -1500}},
        {21, {7000, -1500}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE("kind " + std::to_string(c.genre));
        point aller[2] = {centre, loin}, retour[3] = {loin, {8000, -500}, centre}, x{};
        int indice = -1;
        ASSERT_EQ(symbole_intersection(c.genre, &R, aller, 2, 1, &x, &indice), 1);
        EXPECT_EQ(x.x, c.attendu.x);
        EXPECT_EQ(x.y, c.attendu.y);
        EXPECT_EQ(indice, 1);
        /* Walked from the last point, the same crossing, and the index counts in the array's order. */
        retour[1] = loin;
        ASSERT_EQ(symbole_intersection(c.genre, &R, retour, 3, 0, &x, &indice), 1);
        EXPECT_EQ(x.x, c.attendu.x);
        EXPECT_EQ(x.y, c.attendu.y);
        EXPECT_EQ(indice, 1);
    }
}

TEST(Formes, CrossingsThatAreNotFound)
{
    point dedans[3] = {{3500, -3000}, {4500, -3200}, {4000, -2500}}, x{};
    int indice = 0;
    /* Every point inside an ellipse: no crossing. */
    EXPECT_EQ(symbole_intersection(3, &R, dedans, 3, 1, &x, &indice), 0);
    EXPECT_EQ(symbole_intersection(1, &R, dedans, 3, 0, &x, &indice), 0);
    /* No points, one point, a kind outside 1-21. */
    point deux[2] = {{4000, -3000}, {9000, -3000}};
    EXPECT_EQ(symbole_intersection(1, &R, nullptr, 2, 1, &x, &indice), 0);
    EXPECT_EQ(symbole_intersection(1, &R, deux, 1, 1, &x, &indice), 0);
    EXPECT_EQ(symbole_intersection(0, &R, deux, 2, 1, &x, &indice), 0);
    EXPECT_EQ(symbole_intersection(22, &R, deux, 2, 1, &x, &indice), 0);
    EXPECT_EQ(symbole_point_toucher(1, &R, nullptr), 0);
    EXPECT_EQ(symbole_point_toucher(22, &R, &deux[0]), 0);
    /* The walk goes on past segments that stay inside, and the far point's index is the array's. */
    point long_[4] = {{2000, -3000}, {3000, -3000}, {5000, -3000}, {9000, -3000}};
    ASSERT_EQ(symbole_intersection(4, &R, long_, 4, 1, &x, &indice), 1);
    EXPECT_EQ(indice, 3);
    EXPECT_EQ(x.x, 7000);
    ASSERT_EQ(symbole_intersection(3, &R, long_, 4, 1, &x, &indice), 1);
    EXPECT_EQ(indice, 3);
    EXPECT_EQ(x.x, 7000);
}

TEST(Formes, WhatEachShapeCovers)
{
    /* The centre of a shape's contents lies inside it; a point beside the rectangle lies in none. */
    for (int k = SYMBOLE_FORME_MIN; k <= SYMBOLE_FORME_MAX; ++k) {
        rect x;
        symbole_rect_interieur(k, &R, &x);
        point c{(x.x1 + x.x2) / 2, (x.y1 + x.y2) / 2}, dehors{R.x2 + 10, -3000};
        EXPECT_EQ(symbole_point_toucher(k, &R, &c), 1) << "kind " << k;
        EXPECT_EQ(symbole_point_toucher(k, &R, &dehors), 0) << "kind " << k;
    }
    /* Between the legs of the stick figure, above its box, is open. */
    rect r16{0, -4500, 4500, 0};
    point entre_jambes{2250, -3200};
    EXPECT_EQ(symbole_point_toucher(16, &r16, &entre_jambes), 0);
}

TEST(Formes, SplittersFolderAndDiamondOnAStem)
{
    rect t, b, d, s;
    rect etroit{0, -2000, 2400, 0}, large{0, -2000, 6000, 0};
    symbole_dossier_decouper(&etroit, &t, &b);
    EXPECT_EQ(t.x2 - t.x1, 1600) << "a tab two thirds of a narrow folder";
    EXPECT_EQ(t.y1, -500);
    EXPECT_EQ(b.y2, -473) << "the body's top lies 27 inside the tab";
    symbole_dossier_decouper(&large, &t, &b);
    EXPECT_EQ(t.x2 - t.x1, 2000);
    rect bas{0, -2000, 6000, 0};
    symbole_losange_decouper(&bas, &d, &s, &b);
    EXPECT_TRUE(egal(d, rect{1000, -500, 5000, 0}));
    EXPECT_TRUE(egal(s, rect{0, -1000, 6000, -500}));
    EXPECT_TRUE(egal(b, rect{0, -2000, 6000, -1000}));
}

TEST(Formes, IntegerGeometryOfTheBaseLibrary)
{
    /* 16.16 products truncate towards zero and do not wrap past 32 bits. */
    EXPECT_EQ(mul_facteur(3, 98304), 4);          /* 4.5 */
    EXPECT_EQ(mul_facteur(-3, 98304), -4);
    EXPECT_EQ(mul_facteur(2000000000, 131072), 4000000000LL);
    EXPECT_EQ(mul_facteur(INT64_MAX, INT64_MAX), INT64_MAX);
    int32_t a = 0, b = 0;
    rect e{0, -2000, 6000, 0};
    ASSERT_EQ(calculer_axe(&e, 3000, 0, &a, &b), 1);
    EXPECT_EQ(a, -2000);
    EXPECT_EQ(b, 0);
    ASSERT_EQ(calculer_axe(&e, -1000, 1, &a, &b), 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 6000);
    EXPECT_EQ(calculer_axe(&e, 7000, 0, &a, &b), 0);
    /* A probe through a vertex meets both edges there. */
    point losange[5] = {{3000, 0}, {6000, -1000}, {3000, -2000}, {0, -1000}, {3000, 0}}, c[5];
    point g{-27, -1000}, d{6027, -1000};
    ASSERT_EQ(poly_line_seg_intersect(losange, 5, &g, &d, c, 5), 4);
    EXPECT_TRUE(c[0].x == 6000 && c[1].x == 6000 && c[2].x == 0 && c[3].x == 0);
    /* A huge box: every reference outline still lands inside it. */
    rect immense{-2000000000, -2000000000, 2000000000, 2000000000};
    point pts[SYMBOLE_POINTS_MAX];
    for (int n : {nuage_points(&immense, pts), acteur_socle_points(&immense, pts)})
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(pts[i].x >= immense.x1 && pts[i].x <= immense.x2 && pts[i].y >= immense.y1 && pts[i].y <= immense.y2) << i;
    /* A box of zero size maps every point onto its corner. */
    rect zero{100, -100, 100, -100};
    ASSERT_EQ(acteur_ecran_rect_points(&zero, pts), 5);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(pts[i].x >= 100 && pts[i].y >= -100) << i;
}

TEST(Formes, ExtremeRectanglesStayWithinDrawingUnits)
{
    /* Sheet-wide and inverted boxes: every answer is defined (the sanitizer run watches the arithmetic). */
    const rect extremes[] = {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
                             {0, 0, 0, 0}, {-5, 7, -5, 7}};
    point ligne[3] = {{0, 0}, {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}}, x{};
    for (const rect& e : extremes)
        for (int k = 0; k <= 22; ++k) {
            rect a, b;
            int indice = 0;
            symbole_rect_interieur(k, &e, &a);
            symbole_rect_exterieur(k, &e, &b);
            symbole_intersection(k, &e, ligne, 3, 1, &x, &indice);
            symbole_intersection(k, &e, ligne, 3, 0, &x, &indice);
            symbole_point_toucher(k, &e, &ligne[1]);
            point p = ligne[2];
            point_changer_repere(&p, &extremes[3], &e);
        }
}

TEST(Formes, PointFromOneRectangleToAnother)
{
    const rect source{0, -1000, 1000, 0};
    const struct {
        rect cible;
        point attendu;
    } cas[] = {
        {{0, -500, 500, 0}, {250, -250}},            /* smaller: onto the centre */
        {{0, -1500, 1500, 0}, {850, -650}},          /* less than twice: offsets kept */
        {{0, -2000, 2000, 0}, {1200, -800}},         /* twice: offsets doubled */
        {{5, -5, 5, -5}, {5, -5}},
    };
    for (const auto& c : cas) {
        point p{600, -400};
        point_changer_repere(&p, &source, &c.cible);
        EXPECT_EQ(p.x, c.attendu.x);
        EXPECT_EQ(p.y, c.attendu.y);
    }
    point p{600, -400};
    rect vide{0, 0, 0, 0};
    point_changer_repere(&p, &vide, &source);   /* a source of no size counts as one unit */
    EXPECT_EQ(p.x, 500 + 600 * 1000);
}

TEST(Formes, DrawnOnTheDisplayLessBackend)
{
    qor_run r = lancer([] { verifier_formes("sans_ecran"); });
    EXPECT_TRUE(r.corps_execute);
}

namespace {

struct separation {
    int genre;
    int horizontal;
    int32_t position, decalage;   /* relative to the cell's centre, and from its left side */
};
std::vector<separation> g_separations;
const couleur ROUGE{220, 0, 0};

rect cellule(size_t i) { return {500 + int32_t(i) * 2200, -2500, 500 + int32_t(i) * 2200 + 1600, -500}; }

int proc_separations(fenetre, fen_evt* e)
{
    if (e->w[0] != EV_PEINDRE) return 0;
    port_h p = port_h(e->w[1]);
    couleur blanc{255, 255, 255};
    g_set_bgnd_couleur(p, &blanc);
    rect tout;
    g_get_rect(p, &tout);
    rect_fill(p, &tout);
    for (size_t i = 0; i < g_separations.size(); ++i) {
        const separation& s = g_separations[i];
        symbole_dessin d;
        d.port = p;
        d.surf = cellule(i);
        d.cadre = CADRE;
        d.fond = FOND;
        symbole_dessiner(&d, s.genre, 0);
        d.cadre = ROUGE;
        int32_t centre = s.horizontal ? (d.surf.y1 + d.surf.y2) / 2 : (d.surf.x1 + d.surf.x2) / 2;
        symbole_separateur_dessiner(&d, s.genre, &d.surf, s.horizontal, centre + s.position, s.decalage);
    }
    return 1;
}

}  // namespace

TEST(Formes, SeparatorsStopAtTheOutline)
{
    /* Cells of 1600 x 2000 centred on (1300 + 2200 i, -1500); x below is from the cell's left side. */
    struct cas {
        separation s;
        std::vector<int32_t> rouge, blanc_ou_fond;   /* x (horizontal) or y from the top (vertical) */
    };
    const std::vector<cas> table = {
        /* Diamond, half way up: only inside its outline. */
        {{4, 1, 500, 0}, {800, 500}, {200}},
        /* Through both side vertices: from one to the other. */
        {{4, 1, 0, 0}, {100, 800, 1500}, {}},
        /* With an offset: from the right side back to the offset, outside the outline. */
        {{4, 1, 500, 300}, {350, 800}, {200}},
        {{3, 1, 500, 0}, {800, 200}, {20}},
        {{18, 1, 0, 0}, {150, 800, 1450}, {30, 1570}},
        /* Vertical in a diamond on a stem: the body only. */
        {{19, 0, 0, 0}, {1000, 1900}, {100}},
        {{14, 1, 0, 0}, {}, {800}},
        {{22, 1, 0, 0}, {}, {800}},
    };
    g_separations.clear();
    for (const cas& c : table) g_separations.push_back(c.s);
    qor_run r = lancer([&] {
        fenetre w = 0;
        fen_creer(qor_ctx(), &w, appli()->bureau, proc_separations, 0, nullptr);
        rect place{0, 0, 720, 120};
        fen_set_pos(w, &place, FEN_POS_PLACER | FEN_POS_TAILLE);
        fen_invalide(w);
        fen_peindre(w);
        prise p;
        g_get_viewport(fen_get_port(w), &p.vue);
        g_get_rect(fen_get_port(w), &p.r);
        ASSERT_EQ(gui_capturer(w, "separateurs.png"), 1);
        fen_detruire(w);
        png_lu im;
        ASSERT_TRUE(png_lire("separateurs.png", im));
        for (size_t i = 0; i < table.size(); ++i) {
            const cas& c = table[i];
            SCOPED_TRACE("kind " + std::to_string(c.s.genre) + " case " + std::to_string(i));
            rect r = cellule(i);
            auto ou = [&](int32_t v) {
                return c.s.horizontal ? std::pair{px_x(p, r.x1 + v), px_y(p, (r.y1 + r.y2) / 2 + c.s.position)}
                                      : std::pair{px_x(p, (r.x1 + r.x2) / 2 + c.s.position), px_y(p, r.y2 - v)};
            };
            for (int32_t v : c.rouge) {
                auto [x, y] = ou(v);
                EXPECT_TRUE(autour(im, x, y, ROUGE, 1)) << "separator at " << v;
            }
            for (int32_t v : c.blanc_ou_fond) {
                auto [x, y] = ou(v);
                EXPECT_FALSE(autour(im, x, y, ROUGE, 1)) << "no separator at " << v;
            }
        }
    });
    EXPECT_TRUE(r.corps_execute);
}
