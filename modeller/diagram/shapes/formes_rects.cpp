/*
** modeller/diagram/shapes/formes_rects.cpp  --  room for contents inside a shape, and the shape around contents
**
** A box's columns are laid out in the inner rectangle; a box that grows to
** fit its columns asks for the outer one.  The two are near inverses, not
** exact ones: the margins differ on purpose (a frame needs more room on the
** left than on the right) and users' files hold boxes sized by these rules.
**
** Interface (formes.h):  symbole_rect_interieur, symbole_rect_exterieur,
**     ovale_rect_interieur, ovale_rect_exterieur, point_changer_repere
*/
#include "modeller/diagram/formes.h"
#include "modeller/diagram/shapes/formes_int.h"

#include <climits>
#include <cmath>


namespace {

/* Inset in 64 bits: a negative amount moves outwards. */
rect encart(const rect& r, int64_t a, int64_t b)
{
    return {borne32(r.x1 + a), borne32(r.y1 + b), borne32(r.x2 - a), borne32(r.y2 - b)};
}

int64_t largeur(const rect& r) { return int64_t(r.x2) - r.x1; }
int64_t hauteur(const rect& r) { return int64_t(r.y2) - r.y1; }

/* Kinds 14-16: the reference contents rectangle mapped into the shape. */
const rect CONTENU_REF[3] = {{1600, -3400, 4700, -700}, {1200, -3200, 4400, -100}, {100, -4400, 4400, -3600}};

rect reference_interieur(int genre, const rect& r)
{
    const rect& ref = formes::repere(genre);
    const rect& c = CONTENU_REF[genre - 14];
    int64_t fx = 0, fy = 0;
    repere_facteurs(&ref, &r, &fx, &fy);
    point a = point_mettre_echelle({c.x1, c.y1}, &ref, &r, fx, fy);
    point b = point_mettre_echelle({c.x2, c.y2}, &ref, &r, fx, fy);
    return {a.x, a.y, b.x, b.y};
}

/* The inverse: the reference frame placed so that its contents rectangle lands on `contenu`. */
rect reference_exterieur(int genre, const rect& contenu)
{
    const rect& ref = formes::repere(genre);
    const rect& c = CONTENU_REF[genre - 14];
    int64_t fx = 0, fy = 0;
    repere_facteurs(&c, &contenu, &fx, &fy);
    point a = point_mettre_echelle({ref.x1, ref.y1}, &c, &contenu, fx, fy);
    point b = point_mettre_echelle({ref.x2, ref.y2}, &c, &contenu, fx, fy);
    return {a.x, a.y, b.x, b.y};
}

/* Kinds 19 and 20 grow the contents by `marge` above and below, or by half
** their height when that leaves the result no taller than `seuil`; kind 21
** does the same across. */
rect grandir(const rect& contenu, int64_t marge, int64_t seuil, bool en_hauteur)
{
    rect e = encart(contenu, -250, -127);
    rect m = e;
    if (en_hauteur) {
        e.y1 = borne32(e.y1 - marge);
        e.y2 = borne32(e.y2 + marge);
        if (hauteur(e) > seuil) return e;
        int64_t d = (hauteur(contenu) + 27) / 2;
        m.y1 = borne32(m.y1 - d);
        m.y2 = borne32(m.y2 + d);
    } else {
        e.x1 = borne32(e.x1 - marge);
        e.x2 = borne32(e.x2 + marge);
        if (largeur(e) > seuil) return e;
        int64_t d = (largeur(contenu) + 27) / 2;
        m.x1 = borne32(m.x1 - d);
        m.x2 = borne32(m.x2 + d);
    }
    return m;
}

}  // namespace

void ovale_rect_interieur(const rect* r, rect* interieur)
{
    int64_t d = int64_t(std::trunc(double(largeur(*r)) * 0.14645));
    int64_t e = int64_t(std::trunc(double(hauteur(*r)) * 0.14645));
    *interieur = {borne32(r->x1 + d), borne32(r->y1 + e), borne32(r->x2 - d + 1), borne32(r->y2 - e)};
}

void ovale_rect_exterieur(const rect* c, rect* exterieur)
{
    int64_t a = int64_t(std::trunc(double(largeur(*c)) * 1.4142271248762552 * 0.5));
    int64_t b = int64_t(std::trunc(double(hauteur(*c)) * 1.4142271248762552 * 0.5));
    int64_t cx = (int64_t(c->x1) + c->x2) / 2, cy = (int64_t(c->y1) + c->y2) / 2;
    *exterieur = {borne32(cx - a), borne32(cy - b), borne32(cx + a), borne32(cy + b)};
}

void symbole_rect_interieur(int genre, const rect* exterieur, rect* interieur)
{
    const rect& r = *exterieur;
    int64_t w = largeur(r), h = hauteur(r);
    rect x = r;
    switch (genre) {
    case 1: case 2: case 11: case 12: case 13: case 17: x = encart(r, 150, 127); break;
    case 3: ovale_rect_interieur(&r, &x); break;
    case 4: x = encart(r, w / 4, h / 4); break;
    case 5: x = {borne32(r.x1 + w / 4), borne32(int64_t(r.y1) + 100), borne32(r.x2 - w / 4), borne32(r.y2 - h / 2)}; break;
    case 6: x = {borne32(r.x1 + w / 4), borne32(r.y1 + h / 2), borne32(r.x2 - w / 4), borne32(int64_t(r.y2) - 100)}; break;
    case 7: x = encart(r, w / 4, 100); break;
    case 8:
        x.y2 = borne32(r.y2 - h / 3);
        x = encart(x, 150, 127);
        break;
    case 9: x = encart(r, w / 6, h / 6); break;
    case 10:
        x.x1 = borne32(int64_t(r.x1) + 108);
        x.y2 = borne32(int64_t(r.y2) - 108);
        x = encart(x, 150, 127);
        break;
    case 14: case 15: case 16: x = reference_interieur(genre, r); break;
    case 18: x = encart(r, 250, 227); break;
    case 19: {
        rect d, s;
        symbole_losange_decouper(&r, &d, &s, &x);
        x = encart(x, 150, 127);
        break;
    }
    case 20: {
        rect t;
        symbole_dossier_decouper(&r, &t, &x);
        x = encart(x, 150, 127);
        break;
    }
    case 21:
        x.x2 = w > 500 ? borne32(int64_t(r.x2) - 500) : borne32((int64_t(r.x1) + r.x2) / 2);
        x = encart(x, 150, 127);
        break;
    default: break;
    }
    *interieur = x;
}

void symbole_rect_exterieur(int genre, const rect* contenu, rect* exterieur)
{
    const rect& c = *contenu;
    int64_t w = largeur(c), h = hauteur(c);
    rect x = c;
    switch (genre) {
    case 1: case 2: case 11: case 12: case 13: case 17: x = encart(c, -250, -127); break;
    case 3: ovale_rect_exterieur(&c, &x); break;
    case 4: x = encart(c, -(w / 2), -(h / 2)); break;
    case 5: x = {borne32(c.x1 - w / 2), borne32(int64_t(c.y1) - 100), borne32(c.x2 + w / 2), borne32(2 * int64_t(c.y2) - c.y1)}; break;
    case 6: x = {borne32(c.x1 - w / 2), borne32(2 * int64_t(c.y1) - c.y2), borne32(c.x2 + w / 2), borne32(int64_t(c.y2) + 100)}; break;
    case 7: x = encart(c, -(w / 2), -100); break;
    case 8:
        x = encart(c, -250, -127);
        x.y2 = borne32(x.y2 + h / 2);
        break;
    case 9: x = encart(c, -(w / 4), -(h / 4)); break;
    case 10:
        x.x1 = borne32(int64_t(c.x1) - 108);
        x.y2 = borne32(int64_t(c.y2) + 108);
        x = encart(x, -250, -127);
        break;
    case 14: case 15: case 16: x = reference_exterieur(genre, c); break;
    case 18: x = encart(c, -350, -227); break;
    case 19: x = grandir(c, 763, 2500, true); break;
    case 20: x = grandir(c, 263, 1500, true); break;
    case 21: x = grandir(c, 263, 1500, false); break;
    default: break;
    }
    *exterieur = x;
}

void point_changer_repere(point* pt, const rect* depuis, const rect* vers)
{
    /* Whole ratios only: a point keeps its offset from the centre unless the
    ** target is at least twice as large, and collapses onto the centre when
    ** it is smaller.  A source of zero size counts as one unit. */
    auto ratio = [](int64_t cible, int64_t source) {
        double q = std::trunc(double(cible) / double(source == 0 ? 1 : source));
        if (q > double(INT32_MAX)) return int64_t(INT32_MAX);
        if (q < double(INT32_MIN)) return int64_t(INT32_MIN);
        return int64_t(q);
    };
    int64_t kx = ratio(largeur(*vers), largeur(*depuis)), ky = ratio(hauteur(*vers), hauteur(*depuis));
    int64_t dx = pt->x - (int64_t(depuis->x1) + depuis->x2) / 2, dy = pt->y - (int64_t(depuis->y1) + depuis->y2) / 2;
    /* Up to 2^32 times 2^31: saturate rather than wrap. */
    auto produit = [](int64_t a, int64_t b) {
        __int128 p = __int128(a) * b;
        return p > INT64_MAX ? INT64_MAX : p < INT64_MIN ? INT64_MIN : int64_t(p);
    };
    pt->x = formes::borner_somme(produit(dx, kx), (int64_t(vers->x1) + vers->x2) / 2);
    pt->y = formes::borner_somme(produit(dy, ky), (int64_t(vers->y1) + vers->y2) / 2);
}
