/*
** Drawing through a window's port: drawing units (y up) mapped through the
** zoom and the scroll to device pixels, text that measures the same at
** every zoom, and the recording rendered to a PNG.
*/
#include "platform/base/edc.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/port.h"
#include "platform/base/mm.h"
#include "png_lu.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

/* One inch is 2540 units, 96 pixels at 1:1. */
constexpr int32_t POUCE = 2540;

int dessin_proc(fenetre, fen_evt* e)
{
    if (e->w[0] != EV_PEINDRE) return 0;
    port_h p = port_h(e->w[1]);
    rect r{POUCE, -2 * POUCE, 2 * POUCE, -POUCE};
    rect_frame(p, &r);
    fonte f;
    fonte_set(&f, "Sans", 12, 0);
    g_set_fonte(p, &f);
    move_abs(p, POUCE, -3 * POUCE);
    string_dessiner(p, "ABC");
    return 1;
}

const primitive* trouver(const std::vector<primitive>& v, int genre)
{
    for (auto& p : v)
        if (p.genre == genre) return &p;
    return nullptr;
}

class Dessin : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui_init(ctx(), "headless");
        fen_creer_desktop(ctx(), &bureau, nullptr);
        fen_creer(ctx(), &f, bureau, dessin_proc, 0, nullptr);
        port = fen_get_port(f);
    }
    void TearDown() override { gui_fin(); }

    /* Shows the drawing at reduction n (1:n), scrolled by (dx, dy) drawing units. */
    void vue(int n, int32_t dx = 0, int32_t dy = 0)
    {
        rect v;
        g_get_viewport(port, &v);
        rect r{dx, -(v.y2 - v.y1) * n - dy, (v.x2 - v.x1) * n + dx, -dy};
        g_set_rect(port, &r);
        fen_invalide(f);
        fen_peindre(f);
    }

    fenetre bureau = 0, f = 0;
    port_h port = 0;
};

TEST_F(Dessin, RectangleAndTextLandOnTheExpectedPixelsAtOneToOneAndOneToTwo)
{
    struct cas {
        int n;
        double x1, y1, x2, y2, tx, ty, taille;
    } cas_[] = {
        {1, 96, 96, 192, 192, 96, 288, 16.0},
        {2, 48, 48, 96, 96, 48, 144, 8.0},
    };
    for (const cas& c : cas_) {
        vue(c.n);
        const auto& prims = gui_enregistrement(f);
        const primitive* r = trouver(prims, PRIM_RECT);
        const primitive* t = trouver(prims, PRIM_TEXTE);
        ASSERT_TRUE(r && t) << "zoom 1:" << c.n;
        EXPECT_NEAR(r->pts[0].x, c.x1, 1e-6);
        EXPECT_NEAR(r->pts[0].y, c.y1, 1e-6);
        EXPECT_NEAR(r->pts[1].x, c.x2, 1e-6);
        EXPECT_NEAR(r->pts[1].y, c.y2, 1e-6);
        EXPECT_FALSE(r->plein);
        EXPECT_NEAR(t->pts[0].x, c.tx, 1e-6);
        EXPECT_NEAR(t->pts[0].y, c.ty, 1e-6) << "text is placed by its baseline";
        EXPECT_NEAR(t->taille_px, c.taille, 1e-6) << "12 points are 16 pixels at 1:1";
        EXPECT_EQ(t->texte, "ABC");
        EXPECT_EQ(prims.size(), 2u) << "a full repaint starts a clean recording";
    }
}

TEST_F(Dessin, ScrollMovesTheDrawingAndConversionsFollowTheZoom)
{
    vue(1, POUCE / 2, POUCE);
    const primitive* r = trouver(gui_enregistrement(f), PRIM_RECT);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->pts[0].x, 48, 1e-6);
    EXPECT_NEAR(r->pts[0].y, 0, 1e-6);

    vue(2);
    point p{200, 200};
    g_cvt_pt_n2z(port, &p);
    EXPECT_EQ(p.x, 400) << "200 full-scale units are 400 units of a 1:2 view";
    g_cvt_pt_z2n(port, &p);
    EXPECT_EQ(p.x, 200);
    point taille;
    fen_get_taille(f, &taille);
    EXPECT_EQ(taille.x, 2 * 640 * POUCE / 96) << "the client area in the view's units";
}

TEST_F(Dessin, TextMeasuresTheSameAtEveryZoomWithFixedMetrics)
{
    fonte fo;
    fonte_set(&fo, "Sans", 10, 0);
    g_set_fonte(port, &fo);
    point a, b;
    string_extent(port, "Table", -1, &a);
    vue(4);
    string_extent(port, "Table", -1, &b);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    /* 10 points = 352.8 units; five characters of 0.6 em. */
    EXPECT_EQ(a.x, 1058);
    EXPECT_EQ(a.y, 353);

    /* Lines break between words inside the rectangle; the answer is the bottom of the last line. */
    rect r{0, -5000, 1500, 0};
    int32_t bas = gerer_string2(port, "Column Table Index", -1, &r, GERER_DESSINER);
    EXPECT_EQ(bas, -1058) << "three lines of one em each";
    int lignes = 0;
    for (auto& p : gui_enregistrement(f)) lignes += p.genre == PRIM_TEXTE && p.texte != "ABC";
    EXPECT_EQ(lignes, 3);
}

TEST_F(Dessin, RecordingRendersToAPngWithTheFrameWhereItWasDrawn)
{
    vue(1);
    std::string chemin = "dessin.png";
    ASSERT_EQ(gui_capturer(f, chemin.c_str()), 1);
    png_lu im;
    ASSERT_TRUE(png_lire(chemin, im));
    EXPECT_EQ(im.l, 640);
    EXPECT_EQ(im.h, 480);
    EXPECT_TRUE(im.noir(96, 96));
    EXPECT_TRUE(im.noir(191, 150));
    EXPECT_TRUE(im.noir(150, 191));
    EXPECT_TRUE(im.blanc(144, 144)) << "a frame leaves its inside alone";
    EXPECT_TRUE(im.blanc(95, 95));
    EXPECT_TRUE(im.blanc(192, 192));
}

TEST_F(Dessin, ClipAndPenStateArePushedAndPopped)
{
    couleur rouge{255, 0, 0};
    g_push(port);
    g_set_fgnd_couleur(port, &rouge);
    g_set_pen_size(port, 2 * POUCE / 96);
    rect c{0, -POUCE, POUCE, 0};
    g_set_clip_rect(port, &c);
    move_abs(port, 0, 0);
    line_abs(port, POUCE, -POUCE);
    g_pop(port);
    line_abs(port, 0, 0);
    const auto& v = gui_enregistrement(f);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].trait, rouge);
    EXPECT_NEAR(v[0].epaisseur, 2.0, 0.05);
    EXPECT_TRUE(v[0].a_clip);
    EXPECT_NEAR(v[0].clip2.x, 96, 1e-6);
    EXPECT_EQ(v[1].trait, (couleur{0, 0, 0}));
    EXPECT_FALSE(v[1].a_clip);
    EXPECT_NEAR(v[1].epaisseur, 1.0, 1e-6);
}

TEST_F(Dessin, StyledRunsMeasureWithTheirOwnFonts)
{
    strstyle runs[2];
    runs[0].debut = 0, runs[0].lg = 3;
    fonte_set(&runs[0].police, "Sans", 10, 0);
    runs[1].debut = 3, runs[1].lg = 2;
    fonte_set(&runs[1].police, "Sans", 20, 0);
    point t;
    g_strstyle_extent(port, "FK_ID", runs, 2, &t);
    /* Three characters of 10 points and two of 20 points; the height of the larger. */
    EXPECT_EQ(t.x, int32_t(std::lround(3 * 0.6 * 352.7778 + 2 * 0.6 * 705.5556)));
    EXPECT_EQ(t.y, 706);
    move_abs(port, 0, 0);
    g_strstyle_dessiner(port, "FK_ID", runs, 2);
    const auto& v = gui_enregistrement(f);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].texte, "FK_");
    EXPECT_EQ(v[1].texte, "ID");
    EXPECT_NEAR(v[1].taille_px, 2 * v[0].taille_px, 1e-9);
    rect r{0, -5000, 1500, 0};
    /* Two lines: the first as high as its larger run, the second outside
    ** every run in the port's font (10 points). */
    EXPECT_EQ(g_strstyle_gerer(port, "FK_ID FK_ID", runs, 2, &r, GERER_MESURER), -1058);
}

TEST_F(Dessin, HitTestsWithinTheirTolerance)
{
    point a{0, 0}, b{1000, 0};
    struct cas {
        point pt;
        int32_t tolerance;
        int segment;
    } cas_[] = {{{500, 40}, 50, 1}, {{500, 60}, 50, 0}, {{1040, 0}, 50, 1}, {{-60, 0}, 50, 0}};
    for (const cas& c : cas_) {
        int32_t t = c.tolerance;
        EXPECT_EQ(line_pt_in(&a, &b, &c.pt, &t), c.segment) << c.pt.x << "," << c.pt.y;
    }
    rect r{0, 0, 1000, 500};
    point centre{500, 250}, bord{1000, 250}, coin{990, 490};
    EXPECT_EQ(oval_pt_in(&r, &centre), 1);
    EXPECT_EQ(oval_pt_in(&r, &coin), 0) << "a corner of the box is outside the ellipse";
    EXPECT_EQ(oval_pt_frame(&r, &bord, 30), 1);
    EXPECT_EQ(oval_pt_frame(&r, &centre, 30), 0);
    EXPECT_EQ(rect_pt_frame(&r, &coin, 30), 1);
    EXPECT_EQ(rect_pt_frame(&r, &centre, 30), 0);

    /* A smooth curve passes through its control points and hits near them only. */
    point ctrl[3] = {{0, 0}, {1000, 1000}, {2000, 0}};
    int nb = 0;
    hmem h = graf_spline(ctx(), ctrl, 3, 10, &nb);
    EXPECT_EQ(nb, 21);
    auto* pts = static_cast<point*>(mm_ptr(ctx(), h));
    EXPECT_EQ(pts[10], (point{1000, 1000}));
    mm_decr_refc(ctx(), h);
    point sur{1000, 990}, loin{1000, 0};
    EXPECT_EQ(poly_line_smooth_pt_in(ctrl, 3, &sur, 20), 1);
    EXPECT_EQ(poly_line_smooth_pt_in(ctrl, 3, &loin, 20), 0);
}

TEST_F(Dessin, RectangleHelpers)
{
    rect a{0, 0, 10, 10}, b{5, 5, 20, 20}, r;
    EXPECT_EQ(rect_intersect(&r, &a, &b), 1);
    EXPECT_EQ(r, (rect{5, 5, 10, 10}));
    rect c{10, 0, 20, 10};
    EXPECT_EQ(rect_intersect(&r, &a, &c), 0) << "touching rectangles do not meet";
    rect_union(&r, &a, &c);
    EXPECT_EQ(r, (rect{0, 0, 20, 10}));
    /* A view moved past the sheet comes back inside it; a view larger than
    ** the sheet keeps the sheet's top-left (drawing units: the top is y2). */
    rect feuille{0, -27940, 21590, 0};
    rect v{20000, -1000, 25000, 3000};
    rect_fit(&v, &feuille);
    EXPECT_EQ(v, (rect{16590, -4000, 21590, 0}));
    rect grand{-500, -40000, 30000, 500};
    rect_fit(&grand, &feuille);
    EXPECT_EQ(grand.x1, 0);
    EXPECT_EQ(grand.y2, 0);
    /* Rectangles read from files lie anywhere in the plane: widened, moved or
    ** fitted past its edge they stop there, instead of wrapping round it. */
    const int32_t G = INT32_MAX, P = INT32_MIN;
    enum { ELARGIR, DEPLACER, AJUSTER };
    const struct {
        rect r;
        int faire;
        rect attendu;
    } bords[] = {
        {{G - 10, G - 10, G, G}, ELARGIR, {G - 131, G - 131, G, G}},
        {{P, P, P + 10, P + 10}, ELARGIR, {P, P, P + 131, P + 131}},
        {{G - 10, P, G, P + 10}, DEPLACER, {G, P, G, P}},
        {{P, P, G, G}, AJUSTER, {0, P, G, 0}},
    };
    for (const auto& c : bords) {
        rect x = c.r;
        if (c.faire == ELARGIR) rect_inset(&x, -121, -121);
        else if (c.faire == DEPLACER) rect_offset(&x, 100, -100);
        else rect_fit(&x, &feuille);
        EXPECT_EQ(x, c.attendu) << c.faire;
    }
}

}  // namespace
