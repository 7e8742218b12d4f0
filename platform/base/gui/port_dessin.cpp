/*
** platform/base/gui/port_dessin.cpp  --  lines, shapes and pictures drawn through a port
**
** Every call turns drawing units into device pixels once and hands one
** primitive to the port's surface (a window, a printed page, a recording),
** so that the backends only ever see pixels.
**
** Interface (port.h):  move_abs, move_rel, line_abs, line_rel, poly_line,
**                      poly_frame, poly_fill, rect_frame, rect_fill,
**                      rect_invert, roundrect_frame, roundrect_fill,
**                      oval_frame, oval_fill, arc_frame, arc_fill,
**                      pixmap_dessiner, pict_dessiner, pict_get_rect,
**                      pict_detruire
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/erreur.h"

#include <algorithm>
#include <cmath>

namespace gui {

namespace {

// cadre places the picture in drawing units, while prims are shifted so that the frame's top-left
// pixel is 0,0. pict_dessiner needs both to work out its scale.
struct image_rec {
    rect cadre;                   /* drawing units, picture space */
    std::vector<primitive> prims; /* picture space: 1 pixel = 1 unit, y down from the top */
    std::vector<pixmap_h> propres; /* pixmaps made for this picture alone, freed with it */
};

// Adding a picture does not move the others in a std::unordered_map, so a pointer obtained from
// pict_primitives holds until that same picture is erased.
std::unordered_map<uint32_t, image_rec>& images()
{
    static std::unordered_map<uint32_t, image_rec> m;
    return m;
}

pt_d px(const port_rec& p, double x, double y) { return {port_px_x(p, x), port_px_y(p, y)}; }

}  // namespace

// A null result means there is nowhere to draw: the window has no record, or a print port is
// between pages, where print_page_fin has cleared surf.
surface* surface_de(port_rec& p)
{
    if (p.genre == PORT_FENETRE) {
        fen_rec* f = fen_si(p.fen);
        return f ? be().surface_fenetre(*f) : nullptr;
    }
    return p.surf;
}

// Completes a primitive whose points are already in pixels with the port's mode, clip and, on
// request, pen. pr is moved from, so callers must not rely on it afterwards.
void emettre(port_rec& p, primitive& pr, bool avec_stylo)
{
    const etat_port& e = p.etat;
    if (avec_stylo) {
        pr.trait = e.avant;
        // A thickness of 0 asks for a one-pixel line at any scale; other values are scaled but
        // never fall below one pixel, so thin lines do not vanish when zoomed out.
        pr.epaisseur = e.epaisseur == 0 ? 1.0 : std::max(1.0, port_px_l(p, e.epaisseur));
        pr.type_trait = e.type_trait;
    }
    pr.mode = e.mode;
    if (e.a_clip) {
        pr.a_clip = true;
        // Drawing units go up and pixels go down, so the clip's y2 gives the upper pixel corner
        // and y1 the lower one.
        pr.clip1 = px(p, e.clip.x1, e.clip.y2);
        pr.clip2 = px(p, e.clip.x2, e.clip.y1);
    }
    if (p.genre == PORT_IMAGE) {
        p.image.push_back(std::move(pr));
        return;
    }
    // Without a surface the primitive is dropped silently, so drawing on a port that cannot show
    // anything is not an error.
    if (surface* s = surface_de(p)) s->dessiner_garder(std::move(pr));
}

namespace {

// Accepts corners in any order and gives the upper left one first. A rect with x 10 to 0 and y 50
// to 20 becomes (0,50) and (10,20), then pixels.
void boite(port_rec& p, const rect& r, primitive& pr)
{
    pr.pts = {px(p, std::min(r.x1, r.x2), std::max(r.y1, r.y2)), px(p, std::max(r.x1, r.x2), std::min(r.y1, r.y2))};
}

// Shared by the framed and filled shapes. An outline takes the port's pen through emettre, whereas
// a filled shape has no contour and is painted with fond alone; the angles pass through unscaled.
void forme(port_h ph, int genre, const rect* r, bool plein, double rx = 0, double ry = 0, double a0 = 0,
           double a1 = 0)
{
    port_rec& p = prt(ph);
    primitive pr;
    pr.genre = genre;
    boite(p, *r, pr);
    pr.rx = port_px_l(p, rx);
    pr.ry = port_px_l(p, ry);
    pr.a0 = a0;
    pr.a1 = a1;
    pr.contour = !plein;
    pr.plein = plein;
    pr.fond = p.etat.fond;
    emettre(p, pr, !plein);
}

// Converts the vertices in the order given and leaves the current point alone; poly_line moves it
// itself. A count of zero or less emits nothing.
void polygone(port_h ph, const point* pts, int nb, int genre, bool plein)
{
    port_rec& p = prt(ph);
    if (nb <= 0) return;
    primitive pr;
    pr.genre = genre;
    pr.pts.reserve(size_t(nb));
    for (int i = 0; i < nb; ++i) pr.pts.push_back(px(p, pts[i].x, pts[i].y));
    pr.contour = !plein;
    pr.plein = plein;
    pr.fond = p.etat.fond;
    emettre(p, pr, !plein);
}

}  // namespace

// Works in two passes, since the shift applied to the primitives needs the finished bounding box.
// The port's own recording is copied, not emptied.
uint32_t pict_depuis_port(port_rec& p)
{
    image_rec im;
    bool premier = true;
    rect c;
    for (auto& pr : p.image) {
        for (auto& pt : pr.pts) {
            // floor rather than a plain cast keeps negative positions in the right pixel: -0.5
            // belongs to pixel -1, not 0. A point at 3.7 gives a box from 3 to 4, so even a single
            // point has a size.
            int32_t x = int32_t(std::floor(pt.x)), y = int32_t(std::floor(pt.y));
            if (premier) {
                c = {x, y, x + 1, y + 1};
                premier = false;
            } else {
                c.x1 = std::min(c.x1, x);
                c.y1 = std::min(c.y1, y);
                c.x2 = std::max(c.x2, x + 1);
                c.y2 = std::max(c.y2, y + 1);
            }
        }
    }
    /* Stored in drawing units (y up) relative to the recording port. */
    double ux1 = port_unite_x(p, c.x1), ux2 = port_unite_x(p, c.x2);
    // The vertical bounds swap here: the lowest pixel row, c.y2, becomes the smaller ordinate of
    // the frame.
    double uy1 = port_unite_y(p, c.y2), uy2 = port_unite_y(p, c.y1);
    im.cadre = {int32_t(std::lround(ux1)), int32_t(std::lround(uy1)), int32_t(std::lround(ux2)),
                int32_t(std::lround(uy2))};
    for (auto& pr : p.image) {
        primitive q = pr;
        // With a box starting at x = 40, a point at 55 is stored at 15. The clip corners below
        // need the same shift or they would cut the wrong area.
        for (auto& pt : q.pts) pt = {pt.x - c.x1, pt.y - c.y1};
        if (q.a_clip) {
            q.clip1 = {q.clip1.x - c.x1, q.clip1.y - c.y1};
            q.clip2 = {q.clip2.x - c.x1, q.clip2.y - c.y1};
        }
        im.prims.push_back(std::move(q));
    }
    uint32_t id = nouvel_id();
    images().emplace(id, std::move(im));
    return id;
}

// The table keeps ownership of the vector returned. For an unknown picture the result is null and
// *cadre is left untouched.
const std::vector<primitive>* pict_primitives(uint32_t image, rect* cadre)
{
    auto it = images().find(image);
    if (it == images().end()) return nullptr;
    if (cadre) *cadre = it->second.cadre;
    return &it->second.prims;
}

// The caller hands over the pixmaps in propres: pict_detruire will free them, so they must not be
// freed elsewhere.
uint32_t pict_depuis_primitives(const rect& cadre, std::vector<primitive> prims, std::vector<pixmap_h> propres)
{
    uint32_t id = nouvel_id();
    images().emplace(id, image_rec{cadre, std::move(prims), std::move(propres)});
    return id;
}

uint32_t pict_copier(uint32_t image)
{
    auto it = images().find(image);
    if (it == images().end()) return 0;
    image_rec copie = it->second;
    /* A copy outlives its original (the clipboard keeps one), so it owns
    ** pixmaps of its own rather than sharing the original's. */
    for (pixmap_h& px : copie.propres) {
        // A pixmap that no longer exists is replaced by 0 in the copy, which pict_detruire skips.
        // Pixmaps used by the primitives but absent from propres keep their handle.
        const pixmap_rec* src = pix_si(px);
        const pixmap_h neuf = src ? pixmap_creer(src->l, src->h, src->rgba.data()) : 0;
        for (primitive& pr : copie.prims)
            if (pr.genre == PRIM_IMAGE && pr.image == px) pr.image = neuf;
        // The old handle is the search key of the loop above, so it can be replaced only once that
        // loop is done.
        px = neuf;
    }
    uint32_t id = nouvel_id();
    images().emplace(id, std::move(copie));
    return id;
}

}  // namespace gui

using namespace gui;

void move_abs(port_h p, int32_t x, int32_t y) { prt(p).etat.courant = {x, y}; }

void move_rel(port_h p, int32_t dx, int32_t dy)
{
    point& c = prt(p).etat.courant;
    c.x += dx;
    c.y += dy;
}

void line_abs(port_h ph, int32_t x, int32_t y)
{
    port_rec& p = prt(ph);
    primitive pr;
    pr.genre = PRIM_LIGNE;
    // The start is read from the current point, so this must come before the current point is
    // moved to the end of the line.
    pr.pts = {px(p, p.etat.courant.x, p.etat.courant.y), px(p, x, y)};
    pr.contour = true;
    p.etat.courant = {x, y};
    emettre(p, pr, true);
}

void line_rel(port_h p, int32_t dx, int32_t dy)
{
    point c = prt(p).etat.courant;
    line_abs(p, c.x + dx, c.y + dy);
}

void poly_line(port_h p, const point* pts, int nb)
{
    polygone(p, pts, nb, PRIM_POLYLIGNE, false);
    // The guard keeps an empty list from reading pts[-1]; the current point then stays where it
    // was.
    if (nb > 0) prt(p).etat.courant = pts[nb - 1];
}

void poly_frame(port_h p, const point* pts, int nb) { polygone(p, pts, nb, PRIM_POLYGONE, false); }
void poly_fill(port_h p, const point* pts, int nb) { polygone(p, pts, nb, PRIM_POLYGONE, true); }

void rect_frame(port_h p, const rect* r) { forme(p, PRIM_RECT, r, false); }
void rect_fill(port_h p, const rect* r) { forme(p, PRIM_RECT, r, true); }

// Uses neither pen nor fill colour, but the port's mode and clip still apply through emettre.
void rect_invert(port_h ph, const rect* r)
{
    port_rec& p = prt(ph);
    primitive pr;
    pr.genre = PRIM_INVERSER;
    boite(p, *r, pr);
    emettre(p, pr, false);
}

void roundrect_frame(port_h p, const rect* r, int32_t rx, int32_t ry) { forme(p, PRIM_RECT_ARRONDI, r, false, rx, ry); }
void roundrect_fill(port_h p, const rect* r, int32_t rx, int32_t ry) { forme(p, PRIM_RECT_ARRONDI, r, true, rx, ry); }
void oval_frame(port_h p, const rect* r) { forme(p, PRIM_ELLIPSE, r, false); }
void oval_fill(port_h p, const rect* r) { forme(p, PRIM_ELLIPSE, r, true); }
void arc_frame(port_h p, const rect* r, int32_t a0, int32_t a1) { forme(p, PRIM_ARC, r, false, 0, 0, a0, a1); }
// The filled form is a separate kind, PRIM_SECTEUR, rather than PRIM_ARC with the fill flag set.
void arc_fill(port_h p, const rect* r, int32_t a0, int32_t a1) { forme(p, PRIM_SECTEUR, r, true, 0, 0, a0, a1); }

void pixmap_dessiner(port_h ph, pixmap_h pix, const rect* r)
{
    port_rec& p = prt(ph);
    pixmap_rec* x = pix_si(pix);
    if (!x) raise_erreur_avec_msg(p.ctx, ERR_PRECONDITION, "pixmap");
    primitive pr;
    pr.genre = PRIM_IMAGE;
    pr.image = pix;
    if (r) {
        boite(p, *r, pr);
    } else {
        pt_d a = px(p, p.etat.courant.x, p.etat.courant.y);
        // Without a rectangle, x->l and x->h are added as device pixels, so the size in drawing
        // units depends on the port's scale. The current point is the top-left corner, as pixel
        // ordinates grow downwards.
        pr.pts = {a, {a.x + x->l, a.y + x->h}};
    }
    emettre(p, pr, false);
}

void pict_dessiner(port_h ph, uint32_t image, const rect* r)
{
    port_rec& p = prt(ph);
    rect cadre;
    const std::vector<primitive>* prims = pict_primitives(image, &cadre);
    if (!prims) raise_erreur_avec_msg(p.ctx, ERR_PRECONDITION, "image");
    rect cible = r ? *r : cadre;
    pt_d o = px(p, cible.x1, cible.y2);
    pt_d f = px(p, cible.x2, cible.y1);
    // A frame of zero width or height counts as 1, which avoids dividing by zero below.
    double lx = std::max(1, cadre.x2 - cadre.x1), ly = std::max(1, cadre.y2 - cadre.y1);
    // A frame 100 units wide drawn over 250 pixels gives ex = 2.5, so a point stored at x = 40
    // lands 100 pixels right of o.x.
    double ex = (f.x - o.x) / lx, ey = (f.y - o.y) / ly;
    for (const primitive& src : *prims) {
        primitive q = src;
        for (auto& pt : q.pts) pt = {o.x + pt.x * ex, o.y + pt.y * ey};
        // Pen thickness follows the horizontal scale and text size the vertical one, so a
        // stretched picture changes them differently.
        q.epaisseur = std::max(1.0, q.epaisseur * ex);
        q.taille_px *= ey;
        q.rx *= ex;
        q.ry *= ey;
        if (q.a_clip) {
            q.clip1 = {o.x + q.clip1.x * ex, o.y + q.clip1.y * ey};
            q.clip2 = {o.x + q.clip2.x * ex, o.y + q.clip2.y * ey};
        }
        if (p.etat.a_clip && !q.a_clip) {
            q.a_clip = true;
            q.clip1 = px(p, p.etat.clip.x1, p.etat.clip.y2);
            q.clip2 = px(p, p.etat.clip.x2, p.etat.clip.y1);
        }
        // These primitives bypass emettre and therefore keep the colours, pen and mode they were
        // recorded with, whatever the port's current state is.
        if (p.genre == PORT_IMAGE) p.image.push_back(q);
        else if (surface* s = surface_de(p)) s->dessiner(q);
    }
}

void pict_get_rect(uint32_t image, rect* r)
{
    // An unknown picture gives an empty-initialised rect, so the caller has a defined value either
    // way.
    if (!pict_primitives(image, r)) *r = rect{};
}

void pict_detruire(uint32_t image)
{
    auto it = images().find(image);
    if (it == images().end()) return;
    // The pixmaps go before the entry, because erasing it destroys the list of their handles. An
    // unknown picture has already returned, so a second call does nothing.
    for (pixmap_h px : it->second.propres)
        if (px) pixmap_detruire(px);
    images().erase(it);
}
