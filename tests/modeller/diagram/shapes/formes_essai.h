/*
** What the shape tests share: the 21 shapes drawn in a grid in a window of
** the program, on whichever backend runs, grabbed to a PNG and looked at:
** the fill inside each shape's contents rectangle, the frame where a line
** from inside leaves the outline, white around the shape, the shadow of a
** rectangle, and the selection marks, which a second drawing removes again
** to the pixel.
*/
#pragma once

#include "../diagramme_test.h"
#include "../../../platform/base/gui/png_lu.h"

#include "modeller/diagram/formes.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui.h"

#include <cmath>
#include <string>

namespace essai_formes {

/* A cell of the grid: 7 across, 3 down; each shape 1600 x 2000 units. */
constexpr int32_t CELLULE_X = 2600, CELLULE_Y = 3000, LARGEUR = 1600, HAUTEUR = 2000;
const couleur FOND{255, 230, 0}, CADRE{0, 0, 200}, OMBRE{128, 128, 128};

inline rect case_de(int genre)
{
    int i = genre - 1, col = i % 7, ligne = i / 7;
    int32_t x = 500 + col * CELLULE_X, y = -500 - ligne * CELLULE_Y;
    return {x, y - HAUTEUR, x + LARGEUR, y};
}

inline void formes_dessiner(port_h p)
{
    couleur blanc{255, 255, 255};
    g_set_bgnd_couleur(p, &blanc);
    rect tout;
    g_get_rect(p, &tout);
    rect_fill(p, &tout);
    g_set_fgnd_couleur(p, &CADRE);
    for (int k = SYMBOLE_FORME_MIN; k <= SYMBOLE_FORME_MAX; ++k) {
        g_push(p);
        symbole_dessin d;
        d.port = p;
        d.surf = case_de(k);
        d.cadre = CADRE;
        d.fond = FOND;
        d.hors_feuille = OMBRE;
        symbole_dessiner(&d, k, k == 1 ? SYMBOLE_OMBRE : 0);
        g_pop(p);
    }
}

/* The selection marks of a box: its eight handles inverted and its outline
** framed in exclusive-or, as the Select tool shows them. */
inline void marques_dessiner(port_h p)
{
    g_push(p);
    g_set_pen_mode(p, MODE_XOR);
    g_set_pen_type(p, TRAIT_POINTS);
    couleur c{255, 255, 255};
    g_set_fgnd_couleur(p, &c);
    for (int k = SYMBOLE_FORME_MIN; k <= SYMBOLE_FORME_MAX; ++k) {
        rect r = case_de(k);
        int32_t cx = (r.x1 + r.x2) / 2, cy = (r.y1 + r.y2) / 2;
        point poignees[8] = {{r.x1, r.y1}, {r.x1, r.y2}, {r.x1, cy}, {r.x2, r.y1},
                             {r.x2, r.y2}, {r.x2, cy}, {cx, r.y1}, {cx, r.y2}};
        for (const point& q : poignees) {
            rect h{q.x - 80, q.y - 80, q.x + 80, q.y + 80};
            rect_invert(p, &h);
        }
        rect_frame(p, &r);
    }
    g_pop(p);
}

inline int proc_formes(fenetre, fen_evt* e)
{
    if (e->w[0] != EV_PEINDRE) return 0;
    formes_dessiner(port_h(e->w[1]));
    return 1;
}

struct prise {
    rect vue{}, r{};
    double dpi = 96;
};

inline double px_x(const prise& p, double x)
{
    return (p.vue.x1 + (x - p.r.x1) * double(p.vue.x2 - p.vue.x1) / (p.r.x2 - p.r.x1)) * p.dpi / 2540.0;
}
inline double px_y(const prise& p, double y)
{
    return (p.vue.y1 + (p.r.y2 - y) * double(p.vue.y2 - p.vue.y1) / (p.r.y2 - p.r.y1)) * p.dpi / 2540.0;
}

inline bool proche(const uint8_t* p, const couleur& c, int tol = 40)
{
    return std::abs(int(p[0]) - int(c.r)) < tol && std::abs(int(p[1]) - int(c.g)) < tol && std::abs(int(p[2]) - int(c.b)) < tol;
}

/* Some pixel within `rayon` of (x, y) has the colour. */
inline bool autour(const png_lu& im, double x, double y, const couleur& c, int rayon = 1)
{
    int cx = int(std::lround(x)), cy = int(std::lround(y));
    for (int dy = -rayon; dy <= rayon; ++dy)
        for (int dx = -rayon; dx <= rayon; ++dx) {
            int a = cx + dx, b = cy + dy;
            if (a >= 0 && b >= 0 && a < im.l && b < im.h && proche(im.px(a, b), c)) return true;
        }
    return false;
}

/* Draws, grabs, marks twice and grabs after each; then checks the pixels. */
inline void verifier_formes(const char* nom)
{
    using namespace essai;
    fenetre w = 0;
    fen_creer(qor_ctx(), &w, appli()->bureau, proc_formes, 0, nullptr);
    rect place{0, 0, 720, 380};
    fen_set_pos(w, &place, FEN_POS_PLACER | FEN_POS_TAILLE);
    fen_invalide(w);
    fen_peindre(w);
    port_h port = fen_get_port(w);
    prise p;
    g_get_viewport(port, &p.vue);
    g_get_rect(port, &p.r);
    const std::string f0 = std::string(nom) + "_formes.png", f1 = std::string(nom) + "_marques.png",
                      f2 = std::string(nom) + "_effacees.png";
    ASSERT_EQ(gui_capturer(w, f0.c_str()), 1);
    marques_dessiner(port);
    ASSERT_EQ(gui_capturer(w, f1.c_str()), 1);
    marques_dessiner(port);
    ASSERT_EQ(gui_capturer(w, f2.c_str()), 1);
    fen_detruire(w);

    png_lu im, marque, efface;
    ASSERT_TRUE(png_lire(f0, im));
    ASSERT_TRUE(png_lire(f1, marque));
    ASSERT_TRUE(png_lire(f2, efface));
    for (int k = SYMBOLE_FORME_MIN; k <= SYMBOLE_FORME_MAX; ++k) {
        SCOPED_TRACE("kind " + std::to_string(k) + " on " + nom);
        rect r = case_de(k), dedans;
        symbole_rect_interieur(k, &r, &dedans);
        point centre{(dedans.x1 + dedans.x2) / 2, (dedans.y1 + dedans.y2) / 2};
        EXPECT_TRUE(autour(im, px_x(p, centre.x), px_y(p, centre.y), FOND, 0)) << "filled inside its contents";
        /* Up from the contents, except kind 17, whose frame is its two sides. */
        point loin = k == 17 ? point{r.x2 + 3000, centre.y} : point{centre.x, r.y2 + 3000};
        point ligne[2] = {centre, loin}, croise{};
        int indice = 0;
        ASSERT_EQ(symbole_intersection(k, &r, ligne, 2, 1, &croise, &indice), 1);
        if (k == 14) croise = {r.x1 + (r.x2 - r.x1) * 4300 / 5600, r.y2};   /* the curve passes its control points */
        EXPECT_TRUE(autour(im, px_x(p, croise.x), px_y(p, croise.y), CADRE, 2)) << "framed where a line leaves it";
        EXPECT_TRUE(autour(im, px_x(p, r.x1) - 6, px_y(p, (r.y1 + r.y2) / 2.0), couleur{255, 255, 255}, 0)) << "white beside";
        /* The marks show, and a second drawing takes them off to the pixel. */
        /* Inside the top-left handle, off the outline that is framed in exclusive-or too. */
        double hx = px_x(p, r.x1 - 55), hy = px_y(p, r.y2 + 55);
        EXPECT_FALSE(proche(marque.px(int(hx), int(hy)), couleur{im.px(int(hx), int(hy))[0], im.px(int(hx), int(hy))[1],
                                                                     im.px(int(hx), int(hy))[2]}, 60))
            << "the top-left handle is inverted";
    }
    /* The shadow of kind 1 lies right of and below it. */
    rect r1 = case_de(1);
    EXPECT_TRUE(autour(im, px_x(p, r1.x2 + 100), px_y(p, (r1.y1 + r1.y2) / 2.0), OMBRE, 0)) << "shadow of kind 1";
    ASSERT_EQ(im.l, efface.l);
    ASSERT_EQ(im.h, efface.h);
    EXPECT_TRUE(im.rgb == efface.rgb) << "marks drawn twice leave the picture as it was";
    EXPECT_FALSE(im.rgb == marque.rgb);
}

}  // namespace essai_formes
