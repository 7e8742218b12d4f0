/*
** platform/base/gui/port.cpp  --  ports: opening, state stack and the mapping to device pixels
**
** Mapping of a port: device pixel = (vue.x1 + (x - r.x1) * sx) * dpi / 2540
** across and (vue.y1 + (r.y2 - y) * sy) * dpi / 2540 down, where sx and sy
** are the ratios of `vue` to `r`.  A window's port keeps its zoom and its
** top-left corner when the window is resized, until a caller sets its own
** mapping.
**
** Interface (port.h):  port_ouvrir, port_fermer, g_push, g_pop, g_get_type,
**                      g_set_/g_get_ colours, pen, font, clip, viewport,
**                      rect and point, g_cvt_*, g_corriger_delta
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <cmath>

namespace gui {

namespace {

// Horizontal zoom: a `vue` 1000 wide showing an `r` 500 wide gives 2. An `r` of no width counts as
// 1:1, which avoids a division by zero.
double sx(const port_rec& p)
{
    double l = double(p.r.x2) - p.r.x1;
    return l == 0 ? 1.0 : (double(p.vue.x2) - p.vue.x1) / l;
}

double sy(const port_rec& p)
{
    double h = double(p.r.y2) - p.r.y1;
    return h == 0 ? 1.0 : (double(p.vue.y2) - p.vue.y1) / h;
}

// At 96 dpi, 96 pixels give 2540 units.
int32_t px_vers_unites(double px, double dpi) { return int32_t(std::lround(px * 2540.0 / dpi)); }

/* Where a window's client area starts on the screen: the toolkit's answer
** when it has one, since only it knows its frames and bars; otherwise the
** sum of the places of the window and its parents. */
point origine_ecran(fenetre f)
{
    point o;
    if (fen_rec* r = fen_si(f); r && be().origine_client(*r, o)) return o;
    for (fen_rec* r = fen_si(f); r; r = fen_si(r->parent)) {
        o.x += r->pos.x1;
        o.y += r->pos.y1;
    }
    return o;
}

}  // namespace

double port_px_x(const port_rec& p, double x) { return (p.vue.x1 + (x - p.r.x1) * sx(p)) * p.dpi / 2540.0; }
// The y axis turns over here: r.y2, the top of the drawing, falls on vue.y1. With both at 0, zoom
// 1 and 96 dpi, y = -1270 lands on pixel 48.
double port_px_y(const port_rec& p, double y) { return (p.vue.y1 + (p.r.y2 - y) * sy(p)) * p.dpi / 2540.0; }
// A length takes the horizontal zoom and no origin.
double port_px_l(const port_rec& p, double l) { return l * sx(p) * p.dpi / 2540.0; }
double port_unite_x(const port_rec& p, double px) { return p.r.x1 + (px * 2540.0 / p.dpi - p.vue.x1) / sx(p); }
double port_unite_y(const port_rec& p, double py) { return p.r.y2 - (py * 2540.0 / p.dpi - p.vue.y1) / sy(p); }

port_h port_nouveau(contexte_module* ctx, int genre, fenetre f, surface* s)
{
    auto p = std::make_unique<port_rec>();
    p->id = nouvel_id();
    p->ctx = ctx;
    p->genre = genre;
    p->fen = f;
    p->surf = s;
    fonte_defaut(&p->etat.police);
    port_h id = p->id;
    k().ports.emplace(id, std::move(p));
    // The port must already be in the table and its id in the window, since port_fenetre_maj finds
    // it through f.port.
    if (fen_rec* x = fen_si(f)) {
        x->port = id;
        port_fenetre_maj(*x);
    }
    return id;
}

// Fits a window port's mapping to the window's present size. The default mapping is rebuilt at 1:1
// with the drawing's origin at the top left; one set by a caller keeps its zoom and its top-left
// corner, and shows more or less at the right and bottom.
void port_fenetre_maj(fen_rec& f)
{
    auto it = k().ports.find(f.port);
    if (it == k().ports.end()) return;
    port_rec& p = *it->second;
    int32_t l = px_vers_unites(f.pos.x2 - f.pos.x1, p.dpi);
    int32_t h = px_vers_unites(f.pos.y2 - f.pos.y1, p.dpi);
    if (p.correspondance_defaut) {
        p.vue = {0, 0, l, h};
        p.r = {0, -h, l, 0};
        return;
    }
    // Both ratios are read before `vue` and `r` change, since sx and sy are computed from them. At
    // zoom 2 a window 2000 units wide shows 1000 units of drawing.
    double kx = 1.0 / sx(p), ky = 1.0 / sy(p);
    p.vue.x2 = p.vue.x1 + l;
    p.vue.y2 = p.vue.y1 + h;
    p.r.x2 = p.r.x1 + int32_t(std::lround(l * kx));
    p.r.y1 = p.r.y2 - int32_t(std::lround(h * ky));
}

}  // namespace gui

using namespace gui;

int port_ouvrir(contexte_module* ctx, port_h* port, int genre, intptr_t source, int num, int den, int)
{
    port_h id = 0;
    switch (genre) {
    case PORT_IMPRESSION:
        return print_port_ouvrir(ctx, port, reinterpret_cast<impression_job*>(source));
    case PORT_REFERENCE: {
        id = port_nouveau(ctx, genre, 0, nullptr);
        port_rec& p = prt(id);
        p.dpi = 600;
        // A page of 8.5 by 11 inches in 0.01 mm, used unless print settings give their own
        // surface.
        int32_t l = 21590, h = 27940;
        if (source) print_surface(ctx, hmem(source), &l, &h);
        p.vue = {0, 0, l, h};
        p.r = {0, -h, l, 0};
        p.correspondance_defaut = false;
        break;
    }
    case PORT_IMAGE: {
        id = port_nouveau(ctx, genre, 0, nullptr);
        port_rec& p = prt(id);
        p.dpi = 2540;   /* a device pixel is a drawing unit: the picture keeps the drawing's precision */
        // `vue` and `r` have the same size, so recording is at 1:1. The drawing area runs from 0
        // to 1000000 across and from 0 down to -1000000.
        p.vue = {0, 0, 1000000, 1000000};
        p.r = {0, -1000000, 1000000, 0};
        p.correspondance_defaut = false;
        break;
    }
    case PORT_PIXMAP:
        id = port_nouveau(ctx, genre, 0, nullptr);
        break;
    // PORT_FENETRE ends here too: a window's port is had through fen_get_port.
    default:
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "port_ouvrir", std::to_string(genre).c_str());
    }
    // Scales the rectangle shown, not the device area, so a ratio above 1 makes the drawing
    // smaller: 2/1 doubles `r` and brings the zoom to one half. The top-left corner stays. Print
    // ports have returned before this point, and a `num` or `den` of 0 or less is ignored.
    if (num > 0 && den > 0 && (num != 1 || den != 1)) {
        port_rec& p = prt(id);
        p.r.x2 = p.r.x1 + (p.r.x2 - p.r.x1) * num / den;
        p.r.y1 = p.r.y2 - (p.r.y2 - p.r.y1) * num / den;
    }
    *port = id;
    return 0;
}

int port_fermer(port_h port, uint32_t* image)
{
    port_rec& p = prt(port);
    if (p.genre == PORT_IMPRESSION) return print_port_fermer(p);
    // The picture is built from the port's record, so this comes before the erase. Without `image`
    // the recording is dropped with the port.
    if (p.genre == PORT_IMAGE && image) *image = pict_depuis_port(p);
    k().ports.erase(port);
    return 0;
}

// Saves colours, pen, font, clip and current point. `vue` and `r` lie outside `etat`, so g_pop
// does not bring back an earlier mapping.
void g_push(port_h p)
{
    port_rec& r = prt(p);
    r.pile.push_back(r.etat);
}

void g_pop(port_h p)
{
    port_rec& r = prt(p);
    // A pop without a matching push leaves the state as it is.
    if (r.pile.empty()) return;
    r.etat = r.pile.back();
    r.pile.pop_back();
}

int g_get_type(port_h p) { return prt(p).genre; }

void g_set_fgnd_couleur(port_h p, const couleur* c) { prt(p).etat.avant = *c; }
void g_get_fgnd_couleur(port_h p, couleur* c) { *c = prt(p).etat.avant; }
void g_set_bgnd_couleur(port_h p, const couleur* c) { prt(p).etat.fond = *c; }
void g_get_bgnd_couleur(port_h p, couleur* c) { *c = prt(p).etat.fond; }
void g_set_pen_size(port_h p, int32_t e) { prt(p).etat.epaisseur = e < 0 ? 0 : e; }
int32_t g_get_pen_size(port_h p) { return prt(p).etat.epaisseur; }
void g_set_pen_type(port_h p, int t) { prt(p).etat.type_trait = t; }
int g_get_pen_type(port_h p) { return prt(p).etat.type_trait; }
int g_can_pen_type(port_h p, int t)
{
    prt(p);
    return t >= TRAIT_PLEIN && t <= TRAIT_TIRET_POINT ? 1 : 0;
}
void g_set_pen_mode(port_h p, int m) { prt(p).etat.mode = m; }
int g_get_pen_mode(port_h p) { return prt(p).etat.mode; }
void g_set_fonte(port_h p, const fonte* f) { prt(p).etat.police = *f; }
void g_get_fonte(port_h p, fonte* f) { *f = prt(p).etat.police; }

void g_set_clip_rect(port_h p, const rect* r)
{
    port_rec& x = prt(p);
    x.etat.a_clip = r != nullptr;
    if (r) x.etat.clip = *r;
}

// With no clip set, answers 0 and gives the whole visible rectangle, so *r is filled either way.
int g_get_clip_rect(port_h p, rect* r)
{
    port_rec& x = prt(p);
    if (r) *r = x.etat.a_clip ? x.etat.clip : x.r;
    return x.etat.a_clip ? 1 : 0;
}

// Takes y1 and y2 in either order. The width is that of `r` at the time of the call; a later
// g_set_rect does not move the band.
void g_set_clip_band(port_h p, int32_t y1, int32_t y2)
{
    port_rec& x = prt(p);
    rect r{x.r.x1, std::min(y1, y2), x.r.x2, std::max(y1, y2)};
    g_set_clip_rect(p, &r);
}

void g_set_viewport(port_h p, const rect* vue)
{
    port_rec& x = prt(p);
    x.vue = *vue;
    // From here on a resize keeps this mapping's zoom instead of going back to 1:1; g_set_rect
    // does the same.
    x.correspondance_defaut = false;
}

void g_get_viewport(port_h p, rect* vue) { *vue = prt(p).vue; }

void g_set_rect(port_h p, const rect* r)
{
    port_rec& x = prt(p);
    x.r = *r;
    x.correspondance_defaut = false;
}

void g_get_rect(port_h p, rect* r) { *r = prt(p).r; }
void g_set_point(port_h p, const point* pt) { prt(p).etat.courant = *pt; }
void g_get_point(port_h p, point* pt) { *pt = prt(p).etat.courant; }

// Applies the zoom alone, with no origin and no turn of the y axis, so it suits sizes and offsets.
// Rounding can cost a unit on the way back: at zoom 2, 101 becomes 51, and g_cvt_pt_z2n makes that
// 102.
void g_cvt_pt_n2z(port_h p, point* pt)
{
    port_rec& x = prt(p);
    pt->x = int32_t(std::lround(pt->x / sx(x)));
    pt->y = int32_t(std::lround(pt->y / sy(x)));
}

void g_cvt_pt_z2n(port_h p, point* pt)
{
    port_rec& x = prt(p);
    pt->x = int32_t(std::lround(pt->x * sx(x)));
    pt->y = int32_t(std::lround(pt->y * sy(x)));
}

// Goes through the port's own pixels, rounded, and then adds the place of the window's client area
// on the screen. g_cvt_pt_2local takes that origin off first and then undoes the mapping.
void g_cvt_pt_2global(port_h p, point* pt)
{
    port_rec& x = prt(p);
    point o = origine_ecran(x.fen);
    double px = port_px_x(x, pt->x), py = port_px_y(x, pt->y);
    pt->x = int32_t(std::lround(px)) + o.x;
    pt->y = int32_t(std::lround(py)) + o.y;
}

void g_cvt_pt_2local(port_h p, point* pt)
{
    port_rec& x = prt(p);
    point o = origine_ecran(x.fen);
    double ux = port_unite_x(x, pt->x - o.x), uy = port_unite_y(x, pt->y - o.y);
    pt->x = int32_t(std::lround(ux));
    pt->y = int32_t(std::lround(uy));
}

void g_cvt_rect_2global(port_h p, rect* r)
{
    point a{r->x1, r->y2}, b{r->x2, r->y1};
    g_cvt_pt_2global(p, &a);
    g_cvt_pt_2global(p, &b);
    *r = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void g_cvt_rect_2local(port_h p, rect* r)
{
    // The y axis turns over, so the upper edge on screen comes back as the larger y; the min and
    // max below restore the order. At 1:1 and 96 dpi, in a default window at the screen's origin,
    // y from 0 to 96 becomes -2540 to 0.
    point a{r->x1, r->y1}, b{r->x2, r->y2};
    g_cvt_pt_2local(p, &a);
    g_cvt_pt_2local(p, &b);
    *r = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void g_corriger_delta(port_h p, point* delta)
{
    port_rec& x = prt(p);
    // Drawing units in one pixel at the current zoom, about 26.46 at 1:1 and 96 dpi. A move of 40
    // is 1.51 pixels, rounded to 2, and comes back as 53; a move of 10 becomes 0.
    double ux = 2540.0 / (x.dpi * sx(x)), uy = 2540.0 / (x.dpi * sy(x));
    delta->x = int32_t(std::lround(std::round(delta->x / ux) * ux));
    delta->y = int32_t(std::lround(std::round(delta->y / uy) * uy));
}
