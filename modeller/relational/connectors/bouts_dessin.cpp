/*
** modeller/relational/connectors/bouts_dessin.cpp  --  the figures of the end marks and their drawing
**
** A figure is given in a frame whose +x axis points along the line toward
** the end it marks.  The angle convention is fixed here once: g_atan2
** answers degrees counter-clockwise from +x (y up), and poly_line_rotate
** turns clockwise, so rotating by 360 - g_atan2(v) lays +x along v.
**
** Interface (connecteurs.h):  g_atan2, poly_line_rotate, bout_forme, connecteur_bouts_dessiner,
**     branche_bouts_dessiner
*/
#include "modeller/relational/connectors/connecteurs_int.h"

#include "modeller/diagram/formes.h"
#include "modeller/diagram/graphics/graphique.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

// Places and paints the marks at the two ends of a branch line. branche_bouts_dessiner reads the
// line and its marks, finds where the line leaves each symbol, or where each half meets a dot at
// the middle, and passes that point and a rotation to connecteur_bouts_dessiner. That one stacks
// up to three marks backward along the line: bout_forme turns a row of FORMES into a placed figure
// and reports the room it takes, and figure_dessiner paints it. Both drawing entry points bracket
// their port changes between g_push and g_pop.
int32_t g_atan2(int64_t dy, int64_t dx)
{
    if (dx == 0 && dy == 0) return 0;
    double d = std::atan2(double(dy), double(dx)) * 180.0 / M_PI;
    int32_t a = int32_t(std::lround(d));
    a %= 360;
    if (a < 0) a += 360;
    return a;
}

void poly_line_rotate(point* pts, int nb, int32_t degres)
{
    degres %= 360;
    // The remainder keeps the sign of its left operand, so -90 has to become 270 here to reach the
    // exact quarter-turn case.
    if (degres < 0) degres += 360;
    /* Quarter turns are exact: marks along axis-parallel lines stay on whole units. */
    for (int i = 0; i < nb; ++i) {
        const int64_t x = pts[i].x, y = pts[i].y;
        switch (degres) {
        case 0: break;
        case 90: pts[i] = point{int32_t(y), int32_t(-x)}; break;
        case 180: pts[i] = point{int32_t(-x), int32_t(-y)}; break;
        case 270: pts[i] = point{int32_t(-y), int32_t(x)}; break;
        default: {
            // The usual matrix turns counter-clockwise, hence the negated angle. At 45 degrees
            // (-300, 0) becomes (-212, 212) after rounding.
            const double r = -double(degres) * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
            pts[i] = point{int32_t(std::lround(double(x) * c - double(y) * s)), int32_t(std::lround(double(x) * s + double(y) * c))};
        }
        }
    }
}

namespace {

// One row describes one mark kind twice: pts for a mark on a symbol's border, libre for one drawn
// at the middle dot. Mode 5 is also in use: a filled circle at -400.
struct forme_def {
    int nb;
    point pts[8];
    int nb_libre;
    point libre[8];
    int mode;                   /* 0 outline, 1 filled, 2 hollow, 3 circle at the point, 4 circle at -400 */
    // Distance to step back before the next mark: avance_barre when that mark is kind 6, the bar,
    // and avance otherwise.
    int32_t avance_barre, avance;
};

// The row index is the mark kind itself, so rows can't be reordered, and bout_forme's bound of 15
// must follow the table's size.
const forme_def FORMES[16] = {
    {0, {}, 0, {}, 0, 0, 0},
    {3, {{-300, 180}, {0, 0}, {-300, -180}}, 3, {{-300, 180}, {0, 0}, {-300, -180}}, 0, 100, 160},
    {8, {{-300, 180}, {0, 0}, {-300, -180}, {0, 0}, {-250, 0}, {-600, 180}, {-300, 0}, {-600, -180}},
     8, {{-300, 180}, {0, 0}, {-300, -180}, {0, 0}, {-250, 0}, {-600, 180}, {-300, 0}, {-600, -180}}, 0, 350, 400},
    {5, {{0, 200}, {450, 0}, {0, -200}, {-450, 0}, {0, 200}}, 3, {{0, 200}, {-450, 0}, {0, -200}}, 0, 100, 220},
    {5, {{600, -220}, {600, 220}, {-220, 220}, {-220, -220}, {600, -220}}, 4, {{0, -220}, {-220, -220}, {-220, 220}, {0, 220}}, 0, 40, 40},
    {0, {}, 0, {}, 3, 40, 40},
    {2, {{-400, 200}, {-400, -200}}, 2, {{-400, 200}, {-400, -200}}, 0, 100, 280},
    {0, {}, 0, {}, 4, 420, 360},
    {0, {}, 0, {}, 5, 420, 360},
    {4, {{0, 0}, {-300, 180}, {-300, -180}, {0, 0}}, 4, {{0, 0}, {-300, 180}, {-300, -180}, {0, 0}}, 1, 260, 300},
    {5, {{-250, -100}, {-250, 100}, {-450, 100}, {-450, -100}, {-250, -100}}, 5, {{-250, -100}, {-250, 100}, {-450, 100}, {-450, -100}, {-250, -100}}, 2, 460, 400},
    {5, {{-250, -100}, {-250, 100}, {-450, 100}, {-450, -100}, {-250, -100}}, 5, {{-250, -100}, {-250, 100}, {-450, 100}, {-450, -100}, {-250, -100}}, 1, 460, 400},
    {5, {{-250, 0}, {-350, 125}, {-450, 0}, {-350, -125}, {-250, 0}}, 5, {{-250, 0}, {-350, 125}, {-450, 0}, {-350, -125}, {-250, 0}}, 2, 460, 400},
    {5, {{-250, 0}, {-350, 125}, {-450, 0}, {-350, -125}, {-250, 0}}, 5, {{-250, 0}, {-350, 125}, {-450, 0}, {-350, -125}, {-250, 0}}, 1, 460, 400},
    {6, {{-275, 150}, {-425, 150}, {-336, 150}, {-336, -150}, {-425, -150}, {-275, -150}}, 6, {{-275, 150}, {-425, 150}, {-336, 150}, {-336, -150}, {-425, -150}, {-275, -150}}, 0, 460, 400},
    {8, {{0, 0}, {-300, 180}, {-300, 0}, {-600, 180}, {-600, -180}, {-300, 0}, {-300, -180}, {0, 0}}, 8, {{0, 0}, {-300, 180}, {-300, 0}, {-600, 180}, {-600, -180}, {-300, 0}, {-300, -180}, {0, 0}}, 1, 650, 600},
};

const couleur BLANC{255, 255, 255};

// Steps back from pt by recul, against the line's direction. With recul 100, rotation 0 gives x -
// 100 and rotation 90 gives y + 100.
point decaler(const point& pt, int32_t recul, int32_t rotation)
{
    point v{-recul, 0};
    poly_line_rotate(&v, 1, rotation);
    return point{pt.x + v.x, pt.y + v.y};
}

void figure_dessiner(port_h port, const bout_figure& fg)
{
    couleur avant{}, fond{};
    g_get_fgnd_couleur(port, &avant);
    g_get_bgnd_couleur(port, &fond);
    // Fills use the port's background colour, so each filled case sets it for one call and then
    // puts the caller's colour back for the next figure.
    if (fg.genre == 2) {
        if (fg.demi_cercle) {
            // demi_cercle stores the start angle plus one, which leaves 0 free to mean a full
            // circle even when the half circle starts at 0 degrees.
            arc_frame(port, &fg.cercle, fg.demi_cercle - 1, 180);
            return;
        }
        if (fg.mode != 0) {
            g_set_bgnd_couleur(port, fg.mode == 1 ? &avant : &BLANC);
            oval_fill(port, &fg.cercle);
            g_set_bgnd_couleur(port, &fond);
        }
        if (fg.mode != 1) oval_frame(port, &fg.cercle);
        return;
    }
    if (fg.genre != 1 || fg.nb < 2) return;
    if (fg.mode != 0) {
        g_set_bgnd_couleur(port, fg.mode == 1 ? &avant : &BLANC);
        poly_fill(port, fg.pts, fg.nb);
        g_set_bgnd_couleur(port, &fond);
    }
    poly_line(port, fg.pts, fg.nb);
}

}  // namespace

// Builds the figure for one mark in drawing coordinates without painting it. suivant is the kind
// of the mark that follows and affects only the reported advance; avance may be null.
bout_figure bout_forme(const point& pt, int libre, int genre, int suivant, int32_t rotation, int32_t* avance)
{
    bout_figure fg;
    // A negative kind advances by 0, one above 15 by 400.
    if (genre < 0 || genre > 15) {
        /* An unknown kind takes room without drawing, so the marks after it stay where they would be. */
        if (avance) *avance = genre > 15 ? 400 : 0;
        return fg;
    }
    const forme_def& d = FORMES[genre];
    if (avance) *avance = suivant == 6 ? d.avance_barre : d.avance;
    if (genre == 0) return fg;
    if (d.mode >= 3) {
        const int32_t r = d.mode == 3 ? 250 : 130;
        const point c = d.mode == 3 ? pt : decaler(pt, 400, rotation);
        fg.genre = 2;
        // Table modes 3, 4 and 5 become the figure modes 0 outline, 2 hollow and 1 filled that
        // figure_dessiner tests.
        fg.mode = d.mode == 3 ? 0 : (d.mode == 4 ? 2 : 1);
        fg.cercle = rect{c.x - r, c.y - r, c.x + r, c.y + r};
        /* The free half circle faces back along the line: from +90 to +270 of the line's own direction. */
        if (d.mode == 3 && libre) fg.demi_cercle = 1 + ((360 - rotation + 90) % 360 + 360) % 360;
        return fg;
    }
    fg.genre = 1;
    fg.mode = d.mode;
    fg.nb = libre ? d.nb_libre : d.nb;
    for (int i = 0; i < fg.nb; ++i) fg.pts[i] = libre ? d.libre[i] : d.pts[i];
    // The rotation turns about the origin, so it has to come before the shift to pt.
    poly_line_rotate(fg.pts, fg.nb, rotation);
    for (int i = 0; i < fg.nb; ++i) fg.pts[i] = point{fg.pts[i].x + pt.x, fg.pts[i].y + pt.y};
    return fg;
}

// b1 stands at pt and each later mark behind the ones before it; a zero mark takes no room. For b1
// = 1 and b2 = 6 the advance is 100, so the bar, itself at -400, lands 500 behind pt.
void connecteur_bouts_dessiner(port_h port, const point& pt, int32_t rotation, int libre, int b1, int b2, int b3,
                               const int* gras)
{
    g_push(port);
    if (gras && *gras) g_set_pen_size(port, 81);
    int32_t recul = 0, a = 0;
    if (b1) {
        figure_dessiner(port, bout_forme(pt, libre, b1, b2, rotation, &a));
        recul += a;
    }
    if (b2) {
        figure_dessiner(port, bout_forme(decaler(pt, recul, rotation), libre, b2, 0, rotation, &a));
        recul += a;
    }
    if (b3) figure_dessiner(port, bout_forme(decaler(pt, recul, rotation), libre, b3, 0, rotation, &a));
    g_pop(port);
}

namespace {

// The differences are taken in 64 bits because two 32-bit coordinates can lie further apart than
// an int32_t holds. The final remainder turns 360 into 0; a vector along +y gives 270.
int32_t rotation_vers(const point& depuis, const point& vers) { return (360 - g_atan2(int64_t(vers.y) - depuis.y, int64_t(vers.x) - depuis.x)) % 360; }

/* A line's points come from a model file, anywhere in the plane; the marks, the dot and the
** squares around them reach less than this from the point they stand on, so a line is drawn
** as if this far inside the plane's edge, where no sheet reaches. */
constexpr int32_t MARGE_BORD = 4000;

point dans_le_plan(const point& p)
{
    return point{std::clamp(p.x, INT32_MIN + MARGE_BORD, INT32_MAX - MARGE_BORD),
                 std::clamp(p.y, INT32_MIN + MARGE_BORD, INT32_MAX - MARGE_BORD)};
}

/* Where the line leaves the end's symbol and the angle toward it; false when it never does. */
bool bout_point(bd_base* base, const ii* symbole, const std::vector<point>& pts, int fin, uint32_t style, point* p,
                int32_t* rotation)
{
    rect r{};
    if (!boite_rectangle_lire(base, symbole, &r)) return false;
    int indice = 0;
    // The side flag is 1 for the first end and 0 for the last, the reverse of fin. The call yields
    // the border point and the index of the line point to aim from.
    if (!symbole_intersection(cn::forme_du_symbole(base, symbole), &r, pts.data(), int(pts.size()), fin ? 0 : 1, p, &indice))
        return false;
    point voisin = pts[size_t(indice)];
    if (style == 2) {
        /* On a curve the tangent at the border is noisy: aim from the first point outside a 1000 square. */
        const rect carre{p->x - 500, p->y - 500, p->x + 500, p->y + 500};
        // Walks away from the symbol: forward from the first end, backward from the last. If no
        // point lies outside the square, the last one visited, the line's far end, is used.
        const int pas = fin ? -1 : 1;
        for (int i = indice; i >= 0 && i < int(pts.size()); i += pas) {
            voisin = pts[size_t(i)];
            if (!rect_pt_in(&carre, &voisin)) break;
        }
    }
    *rotation = rotation_vers(voisin, *p);
    return true;
}

}  // namespace

// Gives the shape code that symbole_intersection expects: 1 for anything but a choice symbol, 5
// for a choice with est_spec set, 4 for other choices.
int cn::forme_du_symbole(bd_base* base, const ii* symbole)
{
    if (cn::numero_concept(base, symbole) != TYPE_RG_CHOIX) return 1;
    ii choix{};
    cn::lien(base, symbole, cn::a("rg_choix", "le_choix"), &choix);
    return cn::vrai(base, &choix, cn::a("choix", "est_spec")) ? 5 : 4;
}

// Handles the drawing message for the marks; zoq_obj_rg_connecteur calls it after ligne_msg_proc
// has had the same message. Nothing is drawn unless the notation shows marks and the window is at
// full scale.
void branche_bouts_dessiner(const ii* branche, const void* requete)
{
    const auto* m = static_cast<const msg_dessin*>(requete);
    fen_repres* f = m->fen;
    bd_base* base = cn::base();
    if (!f || !m->port) return;
    const notation n = fen_notation(f);
    if (!n.mot[NOT_MARQUES] || !f->pleine_echelle) return;
    ii s1{}, s2{};
    cn::lien(base, branche, cn::a("rg_connecteur", "le_choix_b1"), &s1);
    cn::lien(base, branche, cn::a("rg_connecteur", "le_choix_b2"), &s2);
    const uint32_t style = cn::entier(base, branche, cn::a("rg_connecteur", "categorie"));
    std::vector<point> pts = cn::points_traces(cn::points(base, branche, cn::a("rg_connecteur", "les_points")), style);
    if (pts.size() < 2) return;
    // Must precede the geometry below, which adds and subtracts offsets from these points in 32
    // bits.
    for (point& p : pts) p = dans_le_plan(p);
    bouts_branche b{};
    branche_bouts_calculer(base, branche, &b, f);
    port_h port = m->port;
    g_push(port);
    if (m->coul) g_set_fgnd_couleur(port, m->coul);
    const int gras = m->evidence ? *m->evidence : 0;
    point moitie[2]{};
    int32_t rot_moitie[2]{};
    // mot holds five values per end: three marks, a flag sending the first to the middle dot, and
    // a flag sending the second along with it. Indexes 3 and 8 are the first flag of each end.
    if (b.mot[3] || b.mot[8]) {
        rect point_milieu{0, 0, 200, 200};
        const int32_t k = ligne_milieu_trouver(pts.data(), int32_t(pts.size()), &point_milieu);
        point c = cn::centre(point_milieu);
        // A middle within 500 of an inner bend on both axes snaps to that bend, trying k - 1
        // before k. The line's two end points are excluded.
        for (int32_t j : {k - 1, k}) {
            if (j <= 0 || j >= int32_t(pts.size()) - 1) continue;
            if (std::llabs(int64_t(pts[size_t(j)].x) - c.x) <= 500 && std::llabs(int64_t(pts[size_t(j)].y) - c.y) <= 500) {
                c = pts[size_t(j)];
                break;
            }
        }
        couleur fg{};
        g_get_fgnd_couleur(port, &fg);
        couleur fond{};
        g_get_bgnd_couleur(port, &fond);
        g_set_bgnd_couleur(port, &fg);
        const rect disque{c.x - 100, c.y - 100, c.x + 100, c.y + 100};
        oval_fill(port, &disque);
        g_set_bgnd_couleur(port, &fond);
        /* Each half ends where it enters a 400 square around the dot. */
        const rect carre{c.x - 200, c.y - 200, c.x + 200, c.y + 200};
        // The split index is held between 1 and size - 1 so each half keeps at least one original
        // point besides the dot. Four points with k = 2 give p0, p1, c and c, p2, p3.
        std::vector<point> h1(pts.begin(), pts.begin() + std::max<int32_t>(1, std::min<int32_t>(k, int32_t(pts.size()) - 1)));
        h1.push_back(c);
        std::vector<point> h2{c};
        h2.insert(h2.end(), pts.begin() + std::max<int32_t>(1, std::min<int32_t>(k, int32_t(pts.size()) - 1)), pts.end());
        int ind = 0;
        // When no crossing with the square is found, the marks stand on the dot's centre.
        if (!symbole_intersection(1, &carre, h1.data(), int(h1.size()), 0, &moitie[0], &ind)) moitie[0] = c;
        rot_moitie[0] = rotation_vers(h1[size_t(std::max(0, ind))], c);
        if (!symbole_intersection(1, &carre, h2.data(), int(h2.size()), 1, &moitie[1], &ind)) moitie[1] = c;
        rot_moitie[1] = rotation_vers(h2[size_t(std::min<int>(ind, int(h2.size()) - 1))], c);
    }
    for (int bout = 0; bout < 2; ++bout) {
        const int32_t* w = &b.mot[bout * 5];
        if (!w[0] && !w[1] && !w[2]) continue;
        int reste[3] = {w[0], w[1], w[2]};
        if (w[3]) {
            // Marks drawn at the dot are cleared from reste so they don't appear again at the
            // symbol; the third mark stays at the symbol in every case.
            connecteur_bouts_dessiner(port, moitie[bout], rot_moitie[bout], 1, w[0], w[4] ? w[1] : 0, 0, &gras);
            reste[0] = 0;
            if (w[4]) reste[1] = 0;
        }
        if (!reste[0] && !reste[1] && !reste[2]) continue;
        point p{};
        int32_t rot = 0;
        // An end whose border crossing can't be found loses only its own marks; the loop goes on
        // to the other end.
        if (!bout_point(base, bout ? &s2 : &s1, pts, bout, style, &p, &rot)) continue;
        // Closing the gaps also keeps the spacing right, since only the first mark is told what
        // follows it. From 0, 1, 6 the sequence is 1, 6, 0, so the bar is set back 100 instead of
        // 160.
        int seq[3]{}, nb = 0;
        for (int x : reste)
            if (x) seq[nb++] = x;
        connecteur_bouts_dessiner(port, p, rot, 0, seq[0], seq[1], seq[2], &gras);
    }
    g_pop(port);
}
