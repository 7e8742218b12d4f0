/*
** modeller/diagram/graphics/ligne_geometrie.cpp  --  the geometry of polylines: refits, squaring, middle
**
** Pure functions over arrays of points, so that every rule is tested on a
** table of cases without a window.  Lengths and products go through 64
** bits; a line spans at most a sheet, but a sheet may be wider than half
** the 32-bit range in 0.01 mm.
**
** Interface (graphique.h):  ligne_ajuster, points_inserer, point_aligner, points_rect,
**                           ligne_milieu_trouver, ligne_extremite_recoller
*/
#include "modeller/diagram/graphics/graphique.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

bool horizontal(const point& a, const point& b) { return a.y == b.y && a.x != b.x; }
bool vertical(const point& a, const point& b) { return a.x == b.x && a.y != b.y; }

int32_t retirer(point* pts, int32_t nb, int32_t debut, int32_t fin)
{
    /* Removes points debut..fin inclusive. */
    std::copy(pts + fin + 1, pts + nb, pts + debut);
    return nb - (fin - debut + 1);
}

bool chevauche(int32_t a1, int32_t a2, int32_t b1, int32_t b2)
{
    return std::max(std::min(a1, a2), std::min(b1, b2)) <= std::min(std::max(a1, a2), std::max(b1, b2));
}

int32_t passe(point* pts, int32_t nb, bool horiz, const point& tol)
{
    const bool ferme = nb > 2 && pts[0] == pts[nb - 1];
    for (int32_t j = ferme ? 1 : 0; j + 1 < nb; ++j) {
        bool refait = true;
        while (refait && j + 1 < nb) {
            refait = false;
            const point a = pts[j], b = pts[j + 1];
            if (horiz ? !horizontal(a, b) : !vertical(a, b)) break;
            for (int32_t k = j + 1; k + 1 < nb; ++k) {
                const point c = pts[k], d = pts[k + 1];
                if (horiz ? !horizontal(c, d) : !vertical(c, d)) continue;
                const bool proche = horiz ? std::abs(int64_t(c.y) - a.y) <= tol.y : std::abs(int64_t(c.x) - a.x) <= tol.x;
                const bool recouvre = horiz ? chevauche(a.x, b.x, c.x, d.x) : chevauche(a.y, b.y, c.y, d.y);
                if (!proche || !recouvre) continue;
                if (horiz) pts[j].y = c.y;
                else pts[j].x = c.x;
                nb = retirer(pts, nb, j + 1, k);
                refait = true;
                break;
            }
        }
    }
    return nb;
}

double longueur(const point& a, const point& b) { return std::hypot(double(b.x) - a.x, double(b.y) - a.y); }

}  // namespace

void point_aligner(const point& reference, point* pt, int32_t drapeaux)
{
    if (std::abs(int64_t(pt->y) - reference.y) < std::abs(int64_t(pt->x) - reference.x) || (drapeaux & LIGNE_HORIZONTALE))
        pt->y = reference.y;
    else
        pt->x = reference.x;
}

int32_t ligne_ajuster(point* pts, int32_t nb, int32_t genre, const point& tol)
{
    if (nb <= 2) return nb;
    if (genre & (LIGNE_DROITE | LIGNE_HORIZONTALE)) {
        /* Repeated points make zero-length legs that belong to no orientation. */
        for (int32_t i = 1; i < nb && nb > 2;)
            if (pts[i] == pts[i - 1]) nb = retirer(pts, nb, i, i);
            else ++i;
        nb = passe(pts, nb, true, tol);
        nb = passe(pts, nb, false, tol);
        return nb;
    }
    for (int32_t j = 1; j + 1 < nb; ++j) {
        for (int32_t k = j + 1; k < nb; ++k)
            if (std::abs(int64_t(pts[k].x) - pts[j].x) <= tol.x && std::abs(int64_t(pts[k].y) - pts[j].y) <= tol.y) {
                nb = retirer(pts, nb, j + 1, k);
                --j;
                break;
            }
    }
    return nb;
}

int32_t points_inserer(point* pts, int32_t nb, const point* marge, int32_t genre)
{
    if (nb < 2) return nb;
    if (genre & LIGNE_HORIZONTALE) {
        pts[1] = pts[nb - 1];
        pts[1].y = pts[0].y;
        return 2;
    }
    pts[nb] = pts[nb - 1];
    ++nb;
    for (int32_t i = 1; i + 1 < nb; ++i) point_aligner(pts[i - 1], &pts[i], 0);
    if (marge) nb = ligne_ajuster(pts, nb, LIGNE_DROITE, *marge);
    return nb;
}

rect points_rect(const point* pts, int32_t nb)
{
    if (nb <= 0) return rect{};
    rect r{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (int32_t i = 1; i < nb; ++i) {
        r.x1 = std::min(r.x1, pts[i].x);
        r.y1 = std::min(r.y1, pts[i].y);
        r.x2 = std::max(r.x2, pts[i].x);
        r.y2 = std::max(r.y2, pts[i].y);
    }
    return r;
}

int32_t ligne_milieu_trouver(const point* pts, int32_t nb, rect* etiquette)
{
    if (nb <= 0) return 0;
    double total = 0;
    for (int32_t i = 1; i < nb; ++i) total += longueur(pts[i - 1], pts[i]);
    point m = pts[0];
    int32_t indice = nb > 1 ? 1 : 0;
    if (total > 0) {
        const double moitie = total / 2;
        double avant = 0;
        for (int32_t i = 1; i < nb; ++i) {
            const double l = longueur(pts[i - 1], pts[i]);
            if (avant + l >= moitie) {
                const double t = l > 0 ? (moitie - avant) / l : 0;
                m = point{int32_t(pts[i - 1].x + std::trunc(t * (double(pts[i].x) - pts[i - 1].x))),
                          int32_t(pts[i - 1].y + std::trunc(t * (double(pts[i].y) - pts[i - 1].y)))};
                indice = i;
                break;
            }
            avant += l;
        }
    }
    if (etiquette) {
        /* A label's size comes from its stored rectangle, any 32-bit one. */
        const int64_t w = int64_t(etiquette->x2) - etiquette->x1, h = int64_t(etiquette->y2) - etiquette->y1;
        *etiquette = rect{borne32(m.x - w / 2), borne32(m.y - h / 2), borne32(m.x + w - w / 2), borne32(m.y + h - h / 2)};
    }
    return indice;
}

namespace {

bool dans(const rect& r, const point& p)
{
    return p.x >= std::min(r.x1, r.x2) && p.x <= std::max(r.x1, r.x2) && p.y >= std::min(r.y1, r.y2) &&
           p.y <= std::max(r.y1, r.y2);
}

point centre_de(const rect& r)
{
    return point{int32_t((int64_t(r.x1) + r.x2) / 2), int32_t((int64_t(r.y1) + r.y2) / 2)};
}

}  // namespace

int32_t ligne_extremite_recoller(point* pts, int32_t nb, const rect& maintenant, const rect& avant, const rect* autre,
                                 int depuis_fin)
{
    if (nb < 2) return nb;
    /* Walked from the moved end: the line is turned round for the last end. */
    std::vector<point> v(pts, pts + nb);
    if (depuis_fin) std::reverse(v.begin(), v.end());
    const point a = centre_de(maintenant), b = centre_de(avant);
    /* Already attached: the end on the centre and an axis-parallel leg out of the symbol.  The rule
    ** ran on this line in an earlier trigger pass of the transaction, whose rectangle pair is still
    ** the same: doing it again would shift the leg a second time. */
    if (nb < 3 || (v[0] == a && (v[1].x == a.x || v[1].y == a.y) && !dans(maintenant, v[1]))) {
        v[0] = a;
    } else {
        const int32_t n = nb;
        int32_t ip = 1;
        while (ip < n - 2 && dans(maintenant, v[size_t(ip)])) ++ip;
        const int32_t ie = ip - 1;
        point& p = v[size_t(ip)];
        point& e = v[size_t(ie)];
        if (ie == 0) e = b;
        const bool horizontal = std::llabs(int64_t(e.y) - p.y) < 27;
        if (horizontal) e.x = a.x;
        else e.y = a.y;
        if (!autre || !dans(*autre, p)) {
            if (horizontal) {
                e.y = borne32(int64_t(e.y) + a.y - b.y);
                p.y = e.y;
            } else {
                e.x = borne32(int64_t(e.x) + a.x - b.x);
                p.x = e.x;
            }
        }
        /* The end and the covered points before E become the one centre. */
        if (ie == 0) {
            v[0] = a;
        } else {
            v.erase(v.begin() + 1, v.begin() + ie);
            v[0] = a;
        }
    }
    if (depuis_fin) std::reverse(v.begin(), v.end());
    std::copy(v.begin(), v.end(), pts);
    return int32_t(v.size());
}
