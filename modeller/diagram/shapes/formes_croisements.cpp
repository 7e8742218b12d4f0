/*
** modeller/diagram/shapes/formes_croisements.cpp  --  where a connector leaves a shape, and what a shape covers
**
** A connector is drawn from box to box; its ends are clipped where it leaves
** each box's outline.  The walk starts at the end that lies in the box and
** stops at the first segment that meets the outline, so a line that enters
** a concave shape (a cloud, a person) again further on is not clipped there.
** Typical load: two walks per connector per paint, a few segments each.
**
** Interface (formes.h):  symbole_intersection, symbole_point_toucher,
**     ovale_intersection, ovale_segment_croiser, polygone_intersection
*/
#include "modeller/diagram/formes.h"
#include "modeller/diagram/shapes/formes_int.h"

#include <cmath>


namespace {

constexpr int CROISEMENTS_MAX = 25;

/* Segment k of the walk: its near and far points' indices. */
void segment(int nb, int depuis_debut, int k, int* pres, int* loin)
{
    *pres = depuis_debut ? k : nb - 1 - k;
    *loin = depuis_debut ? k + 1 : nb - 2 - k;
}

/* The outline lines stop at, in the caller's array; 0 for the ellipse and
** for a kind without one.  Kinds 8 and 19 give their top part here and their
** body in *second. */
int contour_croisement(int genre, const rect* r, point* pts, rect* second)
{
    *second = rect{1, 1, 0, 0};
    switch (genre) {
    case 3: return 0;
    case 4: return losange_points(r, pts, 0);
    case 5: return triangle_points(r, pts);
    case 6: return triangle_inverse_points(r, pts);
    case 7: return hexagone_points(r, pts);
    case 9: return octogone_points(r, pts);
    case 21: return note_contour_points(r, pts);
    case 8: {
        int64_t h = int64_t(r->y2) - r->y1, w = int64_t(r->x2) - r->x1;
        rect t{borne32(r->x1 + w / 6), borne32(r->y2 - h / 3), borne32(r->x2 - w / 6), r->y2};
        *second = {r->x1, r->y1, r->x2, borne32(r->y2 - h / 3)};
        return triangle_inverse_points(&t, pts);
    }
    case 14: return nuage_points(r, pts);
    case 15: return acteur_ecran_intersection_points(r, pts);
    case 16: return acteur_socle_points(r, pts);
    case 19: {
        rect d, s;
        symbole_losange_decouper(r, &d, &s, second);
        return losange_points(&d, pts, 0);
    }
    case 20: return dossier_points(r, pts);
    default: return rectangle_points(r, pts);
    }
}

/* Even-odd rule over a closed outline, in 64 bits. */
bool dans_polygone(const point* pts, int nb, const point& p)
{
    bool dedans = false;
    for (int i = 0, j = nb - 1; i < nb; j = i++) {
        const point& a = pts[i];
        const point& b = pts[j];
        if ((a.y > p.y) == (b.y > p.y)) continue;
        /* x of the edge at p.y, compared without dividing. */
        __int128 gauche = (__int128(p.x) - a.x) * (int64_t(b.y) - a.y);
        __int128 droite = (__int128(b.x) - a.x) * (int64_t(p.y) - a.y);
        if (b.y > a.y ? gauche < droite : gauche > droite) dedans = !dedans;
    }
    return dedans;
}

bool dans_rect(const rect& r, const point& p) { return p.x >= r.x1 && p.x <= r.x2 && p.y >= r.y1 && p.y <= r.y2; }

}  // namespace

int polygone_intersection(const point* contour, int nb_contour, const point* pts, int nb, int depuis_debut,
                          point* croisement, int* indice)
{
    if (!contour || !pts || nb_contour < 2 || nb < 2) return 0;
    point trouves[CROISEMENTS_MAX];
    for (int k = 0; k < nb - 1; ++k) {
        int pres = 0, loin = 0;
        segment(nb, depuis_debut, k, &pres, &loin);
        if (poly_line_seg_intersect(contour, nb_contour, &pts[pres], &pts[loin], trouves, CROISEMENTS_MAX) > 0) {
            *croisement = trouves[0];
            *indice = loin;
            return 1;
        }
    }
    return 0;
}

point ovale_segment_croiser(const rect* r, const point& p, const point& q)
{
    const double cx = double((int64_t(r->x1) + r->x2) / 2), cy = double((int64_t(r->y1) + r->y2) / 2);
    const double a = r->x2 - cx, b = r->y2 - cy;
    int32_t v1 = 0, v2 = 0;
    if (p.x == q.x) {
        if (!calculer_axe(r, p.x, 0, &v1, &v2)) return p;
        return {p.x, q.y < p.y ? v1 : v2};
    }
    if (p.y == q.y) {
        if (!calculer_axe(r, p.y, 1, &v1, &v2)) return p;
        return {q.x < p.x ? v1 : v2, p.y};
    }
    /* Y grows downwards from the centre here, as the line's slope is taken. */
    const double k = (double(p.y) - q.y) / (double(q.x) - p.x);
    const double l = (cy - p.y) - k * (p.x - cx);
    const double qa = b * b + a * a * k * k, qb = 2 * a * a * k * l, qc = a * a * (l * l - b * b);
    const double d = qb * qb - 4 * qa * qc;
    if (d < 0 || qa == 0) return p;
    const double bas = std::min(double(p.x) - cx, double(q.x) - cx), haut = std::max(double(p.x) - cx, double(q.x) - cx);
    double x = 0;
    if (d == 0) {
        x = -qb / (2 * qa);
    } else {
        double x1 = (-qb + std::sqrt(d)) / (2 * qa), x2 = (-qb - std::sqrt(d)) / (2 * qa);
        if (x1 >= bas && x1 <= haut) x = x1;
        else if (x2 >= bas && x2 <= haut) x = x2;
        else return p;
    }
    return {borne32(int64_t(cx) + int64_t(std::trunc(x))), borne32(int64_t(cy) + int64_t(std::trunc(-(k * x + l))))};
}

int ovale_intersection(const rect* r, const point* pts, int nb, int depuis_debut, point* croisement, int* indice)
{
    if (!pts || nb < 2) return 0;
    for (int k = 0; k < nb - 1; ++k) {
        int pres = 0, loin = 0;
        segment(nb, depuis_debut, k, &pres, &loin);
        if (oval_pt_in(r, &pts[loin])) continue;
        *croisement = ovale_segment_croiser(r, pts[pres], pts[loin]);
        *indice = loin;
        return 1;
    }
    return 0;
}

int symbole_intersection(int genre, const rect* r, const point* pts, int nb, int depuis_debut, point* croisement,
                         int* indice)
{
    if (genre < SYMBOLE_FORME_MIN || genre > SYMBOLE_FORME_MAX || !pts || nb < 2) return 0;
    if (genre == 3) return ovale_intersection(r, pts, nb, depuis_debut, croisement, indice);
    point contour[SYMBOLE_POINTS_MAX];
    rect corps;
    int n = contour_croisement(genre, r, contour, &corps);
    if (polygone_intersection(contour, n, pts, nb, depuis_debut, croisement, indice)) return 1;
    if (corps.x1 > corps.x2) return 0;
    n = rectangle_points(&corps, contour);
    return polygone_intersection(contour, n, pts, nb, depuis_debut, croisement, indice);
}

int symbole_point_toucher(int genre, const rect* r, const point* pt)
{
    if (genre < SYMBOLE_FORME_MIN || genre > SYMBOLE_FORME_MAX || !pt || !r) return 0;
    if (genre == 3) return oval_pt_in(r, pt);
    point contour[SYMBOLE_POINTS_MAX];
    rect corps;
    int n = contour_croisement(genre, r, contour, &corps);
    if (n > 2 && dans_polygone(contour, n, *pt)) return 1;
    return corps.x1 <= corps.x2 && dans_rect(corps, *pt) ? 1 : 0;
}
