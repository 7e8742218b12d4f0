/*
** modeller/diagram/graphics/unites.cpp  --  grid snap, drawing units, the two rectangle tests
**
** Rounding is the drawing's own: truncation toward zero after adding half a
** step, on the side of the drawing's quadrant (x >= 0, y <= 0).  Products
** and sums go through 64 bits and are brought back into the 32-bit range,
** so a rectangle far out on a large sheet never wraps.
**
** Interface (graphique.h):  grille_aligner, unite_vers_dessin, unite_depuis_dessin,
**                           rect_intersecte, rect_contient
*/
#include "modeller/diagram/graphics/graphique.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

int32_t borne(double v)
{
    if (!(v == v)) return 0;
    v = std::clamp(v, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max()));
    return int32_t(v);
}

int32_t borne(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t vers_x(int32_t v, int32_t pas) { return borne(int64_t(pas) * int64_t(std::trunc(double(v) / pas + 0.5))); }
int32_t vers_y(int32_t v, int32_t pas) { return borne(int64_t(pas) * int64_t(std::trunc(double(v) / pas - 0.5))); }

}  // namespace

void grille_aligner(int32_t gx, int32_t gy, rect* r, int tous_cotes)
{
    if (gx < 1 || gy < 1) return;
    if (tous_cotes) {
        r->x1 = vers_x(r->x1, gx);
        r->x2 = vers_x(r->x2, gx);
        r->y1 = vers_y(r->y1, gy);
        r->y2 = vers_y(r->y2, gy);
        return;
    }
    const int64_t largeur = int64_t(r->x2) - r->x1, hauteur = int64_t(r->y2) - r->y1;
    r->x1 = vers_x(r->x1, gx);
    r->y2 = vers_y(r->y2, gy);
    r->x2 = borne(int64_t(r->x1) + largeur);
    r->y1 = borne(int64_t(r->y2) - hauteur);
}

void unite_vers_dessin(int32_t* sortie, double valeur, int32_t unite)
{
    if (unite == UNITE_CM) *sortie = borne(std::trunc(valeur * 1000.0));
    else if (unite == UNITE_POUCE) *sortie = borne(std::trunc(valeur * 2540.0));
}

void unite_depuis_dessin(double* sortie, int32_t unites, int32_t unite)
{
    if (unite == UNITE_CM) *sortie = unites * 0.001;
    else if (unite == UNITE_POUCE) *sortie = unites * 0.0003937007874015748;
}

int rect_intersecte(const rect& a, const rect& b)
{
    return a.x2 >= b.x1 && b.x2 >= a.x1 && a.y2 >= b.y1 && b.y2 >= a.y1 ? 1 : 0;
}

int rect_contient(const rect& dans, const rect& r)
{
    return r.x1 >= dans.x1 && r.x2 <= dans.x2 && r.y1 >= dans.y1 && r.y2 <= dans.y2 ? 1 : 0;
}
