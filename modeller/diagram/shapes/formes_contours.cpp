/*
** modeller/diagram/shapes/formes_contours.cpp  --  the outlines of the symbol shapes
**
** Every builder writes into the caller's array: a box is outlined a few
** times a paint, and the reference tables of kinds 14-16 stay shared and
** read-only.  Kinds 15 and 16 are authored in formes.qrs (lists 9151-9154)
** and read once; a list that is missing or has the wrong count leaves the
** shape without outline, so it draws and hits nothing rather than garbage.
**
** Interface (formes.h):  losange_points, triangle_points, triangle_inverse_points,
**     hexagone_points, octogone_points, rectangle_points, note_contour_points,
**     note_coin_points, dossier_points, nuage_points, acteur_ecran_*_points,
**     acteur_socle_points, symbole_losange_decouper, symbole_dossier_decouper,
**     repere_facteurs, point_mettre_echelle
*/
#include "modeller/diagram/formes.h"
#include "modeller/diagram/shapes/formes_int.h"

#include "platform/base/sys_str.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

/* Lists of formes.qrs. */
enum : uint32_t {
    LISTE_ECRAN_CONTOUR = 9151, LISTE_ECRAN_REMPLISSAGE = 9152, LISTE_ECRAN_INTERSECTION = 9153,
    LISTE_SOCLE = 9154,
};

// Frames in which the reference points are written; mapping carries a frame's x1, y1 corner to
// that of the target rectangle. In these outlines y2 is the top edge.
const rect R14{0, -4500, 5600, 0};
const rect R15{0, -4500, 4500, 0};
const rect R16{0, -4500, 4500, 0};

// Closed by repeating the first point. It touches all four sides of R14, so the mapped cloud fills
// its rectangle.
const point NUAGE[15] = {{0, -1500},     {1300, -200},   {3000, -700},   {4300, 0},      {5100, -100},
                         {4700, -2000},  {5400, -2500},  {5600, -3700},  {4200, -3400},  {2400, -4500},
                         {1000, -4100},  {1100, -3100},  {1600, -2400},  {100, -1700},   {0, -1500}};
const point ECRAN[5] = {{1000, 0}, {4500, 0}, {4500, -3300}, {1000, -3300}, {1000, 0}};

// nb stays 0 until a table is fully read, so a caller sees a complete table or an empty one.
struct table_points {
    point pts[SYMBOLE_POINTS_MAX];
    int nb = 0;
};

table_points charger(uint32_t liste, int attendu)
{
    table_points t;
    // The count must match exactly. attendu must also fit in SYMBOLE_POINTS_MAX, which is not
    // tested here.
    if (sys_get_str_nb2(nullptr, nullptr, liste) != uint32_t(attendu)) return t;
    for (int i = 0; i < attendu; ++i) {
        char texte[32] = {};
        sys_get_str_ind2(nullptr, nullptr, texte, sizeof texte, liste, uint32_t(i));
        int x = 0, y = 0;
        // One string that is not two integers discards the points already read.
        if (std::sscanf(texte, "%d %d", &x, &y) != 2) return table_points{};
        t.pts[i] = {x, y};
    }
    t.nb = attendu;
    return t;
}

// The first call, for whichever list, loads all four tables; later calls return the same ones. A
// table that failed to load stays empty for the rest of the run, with no second try.
const table_points& reference(uint32_t liste)
{
    static const table_points contour = charger(LISTE_ECRAN_CONTOUR, 84);
    static const table_points remplissage = charger(LISTE_ECRAN_REMPLISSAGE, 66);
    static const table_points intersection = charger(LISTE_ECRAN_INTERSECTION, 41);
    static const table_points socle = charger(LISTE_SOCLE, 50);
    switch (liste) {
    case LISTE_ECRAN_CONTOUR: return contour;
    case LISTE_ECRAN_REMPLISSAGE: return remplissage;
    case LISTE_ECRAN_INTERSECTION: return intersection;
    default: return socle;
    }
}

// pts must have room for nb points. An empty table returns 0, which callers take as a shape
// without outline.
int mapper(const point* src, int nb, const rect* ref, const rect* r, point* pts)
{
    int64_t fx = 0, fy = 0;
    repere_facteurs(ref, r, &fx, &fy);
    for (int i = 0; i < nb; ++i) pts[i] = point_mettre_echelle(src[i], ref, r, fx, fy);
    return nb;
}

int mapper_liste(uint32_t liste, const rect* ref, const rect* r, point* pts)
{
    const table_points& t = reference(liste);
    return mapper(t.pts, t.nb, ref, r, pts);
}

}  // namespace

namespace formes {

int32_t borner_somme(int64_t a, int64_t b)
{
    // Summed in 128 bits because a saturated factor can yield a product near the 64-bit limits,
    // where adding the corner would overflow.
    __int128 s = __int128(a) + b;
    if (s > INT32_MAX) return INT32_MAX;
    if (s < INT32_MIN) return INT32_MIN;
    return int32_t(s);
}

// Any kind other than 14 and 15 gets R16, so this is meant for kinds 14 to 16.
const rect& repere(int genre) { return genre == 14 ? R14 : genre == 15 ? R15 : R16; }

}  // namespace formes

void repere_facteurs(const rect* ref, const rect* r, int64_t* fx, int64_t* fy)
{
    // The factor is target length over reference length in 65536ths: a reference of 5600 drawn
    // 2800 wide has ratio 2 and factor 32768, one half.
    auto facteur = [](int64_t ref_l, int64_t l) {
        // A flat target counts as 1 long, which avoids a division by zero and leaves a tiny
        // factor, 14 for a reference of 4500.
        double ratio = double(ref_l) / double(l == 0 ? 1 : l);
        double f = std::trunc(65536.0 / ratio);
        // Converting a double beyond the 64-bit range is undefined, so it is capped first. A
        // reference of zero length gives an infinite value and lands here too.
        if (!std::isfinite(f) || f > 9.0e18) return int64_t(INT64_MAX);
        if (f < -9.0e18) return int64_t(INT64_MIN);
        return int64_t(f);
    };
    *fx = facteur(int64_t(ref->x2) - ref->x1, int64_t(r->x2) - r->x1);
    *fy = facteur(int64_t(ref->y2) - ref->y1, int64_t(r->y2) - r->y1);
}

point point_mettre_echelle(const point& p, const rect* ref, const rect* r, int64_t fx, int64_t fy)
{
    // Takes the offset from the reference corner, scales it, then adds the target corner. In R14
    // mapped to a rectangle from 0, 0 to 2800, 2250, both factors are 32768 and the point 1300,
    // -200 becomes 650, 2150.
    return {formes::borner_somme(r->x1, mul_facteur(int64_t(p.x) - ref->x1, fx)),
            formes::borner_somme(r->y1, mul_facteur(int64_t(p.y) - ref->y1, fy))};
}

int losange_points(const rect* r, point* pts, port_h port)
{
    // Sums are made in 64 bits, as two large 32-bit coordinates can overflow when added.
    int64_t cx = (int64_t(r->x1) + r->x2) / 2, cy = (int64_t(r->y1) + r->y2) / 2;
    point d{borne32((int64_t(r->x2) - r->x1) / 2), borne32((int64_t(r->y2) - r->y1) / 2)};
    // The port may adjust the half sizes. The corners are built from the centre plus and minus d,
    // so the lozenge stays symmetric; port 0, used for hit tests, skips the adjustment.
    if (port) g_corriger_delta(port, &d);
    pts[0] = {borne32(cx), borne32(cy + d.y)};
    pts[1] = {borne32(cx + d.x), borne32(cy)};
    pts[2] = {borne32(cx), borne32(cy - d.y)};
    pts[3] = {borne32(cx - d.x), borne32(cy)};
    pts[4] = pts[0];
    return 5;
}

// The apex is at mid-width on y2, the base on y1.
int triangle_points(const rect* r, point* pts)
{
    int32_t cx = borne32((int64_t(r->x1) + r->x2) / 2);
    pts[0] = {cx, r->y2};
    pts[1] = {r->x2, r->y1};
    pts[2] = {r->x1, r->y1};
    pts[3] = pts[0];
    return 4;
}

int triangle_inverse_points(const rect* r, point* pts)
{
    int32_t cx = borne32((int64_t(r->x1) + r->x2) / 2);
    pts[0] = {r->x1, r->y2};
    pts[1] = {r->x2, r->y2};
    pts[2] = {cx, r->y1};
    pts[3] = pts[0];
    return 4;
}

int hexagone_points(const rect* r, point* pts)
{
    // c is a quarter of the width and k half the height: 400 by 200 from the origin gives c = 100,
    // k = 100 and corners at x 0, 100, 300 and 400. Divisions truncate, so a width of 403 still
    // ends at 400.
    int64_t c = (int64_t(r->x2) - r->x1) / 4, d = r->x1 + c, k = (int64_t(r->y2) - r->y1) / 2;
    pts[0] = {borne32(d), r->y2};
    pts[1] = {borne32(d + 2 * c), r->y2};
    pts[2] = {borne32(r->x1 + 4 * c), borne32(r->y2 - k)};
    pts[3] = {borne32(d + 2 * c), borne32(r->y2 - 2 * k)};
    pts[4] = {borne32(d), borne32(r->y2 - 2 * k)};
    pts[5] = {r->x1, borne32(r->y2 - k)};
    pts[6] = pts[0];
    return 7;
}

int octogone_points(const rect* r, point* pts)
{
    // Sides are cut in thirds, truncated: a width of 302 gives c = 100 and a right edge at 300.
    // The height behaves the same way through k.
    int64_t c = (int64_t(r->x2) - r->x1) / 3, d = r->x1 + c, k = (int64_t(r->y2) - r->y1) / 3;
    pts[0] = {borne32(d), r->y2};
    pts[1] = {borne32(d + c), r->y2};
    pts[2] = {borne32(d + 2 * c), borne32(r->y2 - k)};
    pts[3] = {borne32(d + 2 * c), borne32(r->y2 - 2 * k)};
    pts[4] = {borne32(d + c), borne32(r->y2 - 3 * k)};
    pts[5] = {borne32(d), borne32(r->y2 - 3 * k)};
    pts[6] = {r->x1, borne32(r->y2 - 2 * k)};
    pts[7] = {r->x1, borne32(r->y2 - k)};
    pts[8] = pts[0];
    return 9;
}

int rectangle_points(const rect* r, point* pts)
{
    pts[0] = {r->x1, r->y2};
    pts[1] = {r->x1, r->y1};
    pts[2] = {r->x2, r->y1};
    pts[3] = {r->x2, r->y2};
    pts[4] = pts[0];
    return 5;
}

namespace {

// Size of the folded corner, m high and n wide: 500 on a side longer than 500, half the side
// otherwise, so 800 gives 500 and 400 gives 200.
void note_coins(const rect* r, int64_t* m, int64_t* n)
{
    int64_t w = int64_t(r->x2) - r->x1, h = int64_t(r->y2) - r->y1;
    *m = h > 500 ? 500 : h / 2;
    *n = w > 500 ? 500 : w / 2;
}

}  // namespace

int note_contour_points(const rect* r, point* pts)
{
    int64_t m = 0, n = 0;
    note_coins(r, &m, &n);
    pts[0] = {r->x1, r->y2};
    pts[1] = {r->x1, r->y1};
    pts[2] = {r->x2, r->y1};
    pts[3] = {r->x2, borne32(r->y2 - m)};
    pts[4] = {borne32(r->x2 - n), r->y2};
    pts[5] = pts[0];
    return 6;
}

// Uses the same note_coins as the contour, so the closing edge of this triangle lies exactly on
// the slanted edge of the note.
int note_coin_points(const rect* r, point* pts)
{
    int64_t m = 0, n = 0;
    note_coins(r, &m, &n);
    pts[0] = {r->x2, borne32(r->y2 - m)};
    pts[1] = {borne32(r->x2 - n), borne32(r->y2 - m)};
    pts[2] = {borne32(r->x2 - n), r->y2};
    pts[3] = pts[0];
    return 4;
}

int dossier_points(const rect* r, point* pts)
{
    rect t, b;
    symbole_dossier_decouper(r, &t, &b);
    pts[0] = {t.x1, t.y2};
    pts[1] = {t.x2, t.y2};
    // The step is taken at the body's top, not the tab's bottom: the two overlap by 27 units, and
    // using t.y1 would sink the outline into the body.
    pts[2] = {t.x2, b.y2};
    pts[3] = {b.x2, b.y2};
    pts[4] = {b.x2, b.y1};
    pts[5] = {b.x1, b.y1};
    pts[6] = {t.x1, t.y2};
    return 7;
}

int nuage_points(const rect* r, point* pts) { return mapper(NUAGE, 15, &R14, r, pts); }
int acteur_ecran_contour_points(const rect* r, point* pts) { return mapper_liste(LISTE_ECRAN_CONTOUR, &R15, r, pts); }
int acteur_ecran_remplissage_points(const rect* r, point* pts)
{
    return mapper_liste(LISTE_ECRAN_REMPLISSAGE, &R15, r, pts);
}
int acteur_ecran_rect_points(const rect* r, point* pts) { return mapper(ECRAN, 5, &R15, r, pts); }
int acteur_ecran_intersection_points(const rect* r, point* pts)
{
    return mapper_liste(LISTE_ECRAN_INTERSECTION, &R15, r, pts);
}
int acteur_socle_points(const rect* r, point* pts) { return mapper_liste(LISTE_SOCLE, &R16, r, pts); }

void symbole_losange_decouper(const rect* r, rect* losange, rect* bande, rect* corps)
{
    int64_t w = int64_t(r->x2) - r->x1, h = int64_t(r->y2) - r->y1, b = w / 6, hauteur_bande = 500;
    // A low symbol gives a quarter of its height to the lozenge, a quarter to the band and the
    // rest to the body: h = 2000 splits into 500, 500 and 1000.
    if (h < 2501) {
        *losange = {borne32(r->x1 + b), borne32(r->y2 - h / 4), borne32(r->x2 - b), r->y2};
        hauteur_bande = h / 4;
    } else if (w > 999) {
        // a is the right edge of a lozenge 1000 wide centred on the symbol: from 0 to 3000, a =
        // 2000 and the lozenge spans 1000 to 2000.
        int64_t a = (int64_t(r->x1) + r->x2 + 1000) / 2;
        *losange = {borne32(a - 1000), borne32(int64_t(r->y2) - 1000), borne32(a), r->y2};
    } else {
        *losange = {borne32(r->x1 + b), borne32(int64_t(r->y2) - 1000), borne32(r->x2 - b), r->y2};
    }
    *bande = {r->x1, borne32(losange->y1 - hauteur_bande), r->x2, losange->y1};
    *corps = {r->x1, r->y1, r->x2, bande->y1};
}

void symbole_dossier_decouper(const rect* r, rect* onglet, rect* corps)
{
    int64_t w = int64_t(r->x2) - r->x1, h = int64_t(r->y2) - r->y1;
    // The tab is 2000 wide from a width of 3000 up, two thirds of the width below: 2400 gives
    // 1600. Both rules agree at 3000.
    int64_t droite = w >= 3000 ? int64_t(r->x1) + 2000 : r->x2 - w / 3;
    // The tab is 500 high, or a third of a low symbol when that is less: h = 900 gives 300. The
    // body's top is then set 27 above the tab's bottom.
    int64_t t = h <= 2500 ? r->y2 - std::min<int64_t>(h / 3, 500) : int64_t(r->y2) - 500;
    *onglet = {r->x1, borne32(t), borne32(droite), r->y2};
    *corps = {r->x1, r->y1, r->x2, borne32(t + 27)};
}
