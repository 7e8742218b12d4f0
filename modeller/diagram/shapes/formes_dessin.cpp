/*
** modeller/diagram/shapes/formes_dessin.cpp  --  drawing the symbol shapes and the separators across them
**
** Fill comes before frame so that a thick frame is never half covered; a
** dashed frame falls back to a plain one on a port without dashes.  The pen
** size a highlighted box sets is left to the caller's pushed port state, as
** the box goes on to draw its separators with it.  Typical load: one shape
** and a handful of separators per table box per paint.
**
** Interface (formes.h):  symbole_dessiner, symbole_separateur_dessiner
*/
#include "modeller/diagram/formes.h"
#include "modeller/diagram/shapes/formes_int.h"

#include "modeller/shell/shell.h"

#include "platform/base/mm.h"

#include <algorithm>


namespace {

constexpr int32_t EPAISSEUR_EVIDENCE = 81;

// What one symbol's drawing shares. The three switches are settled once in symbole_dessiner, so
// the shape code need not look at the flags or the record for them.
struct trace {
    const symbole_dessin* d;
    port_h p;
    bool remplir, cadrer, pointille;

    // Fills paint with the port's background colour. It must be set again before a fill because
    // the shadow and the rectangle behind kind 10 change it.
    void fond() const { g_set_bgnd_couleur(p, &d->fond); }
    void cadre() const
    {
        // Set just before framing and left on the port; symbole_dessiner puts the former pen type
        // back once the whole shape is drawn.
        if (pointille) g_set_pen_type(p, TRAIT_TIRETS);
        g_set_fgnd_couleur(p, &d->cadre);
    }
    void rectangle(const rect& r) const
    {
        if (remplir) {
            fond();
            rect_fill(p, &r);
        }
        if (cadrer) {
            cadre();
            rect_frame(p, &r);
        }
    }
    void polygone(const point* pts, int nb) const
    {
        if (remplir) {
            fond();
            poly_fill(p, pts, nb);
        }
        if (cadrer) {
            cadre();
            poly_frame(p, pts, nb);
        }
    }
    void ligne(int32_t xa, int32_t ya, int32_t xb, int32_t yb) const
    {
        move_abs(p, xa, ya);
        line_abs(p, xb, yb);
    }
};

// Paints over the background colour without restoring it, and must come before the shape, which
// covers all but the offset edge.
void ombre(const trace& t, rect r)
{
    g_set_bgnd_couleur(t.p, &t.d->hors_feuille);
    rect_fill(t.p, &r);
}

rect decale(const rect& r, int64_t dx, int64_t dy)
{
    return {borne32(r.x1 + dx), borne32(r.y1 + dy), borne32(r.x2 + dx), borne32(r.y2 + dy)};
}

void nuage(const trace& t, const rect& r)
{
    // Fifteen is the point count of the cloud's reference table.
    point pts[15];
    int n = nuage_points(&r, pts);
    if (t.remplir) {
        contexte_module* ctx = qor_ctx();
        int nb = 0;
        // The fill needs the curve as a polygon, so the spline is expanded into a block of nb
        // points. The block is owned here: locked for the fill, then unlocked and its reference
        // given up.
        hmem h = graf_spline(ctx, pts, n, 100, &nb);
        t.fond();
        poly_fill(t.p, static_cast<const point*>(mm_lock(ctx, h)), nb);
        mm_unlock(ctx, h);
        mm_decr_refc(ctx, h);
    }
    if (t.cadrer) {
        t.cadre();
        // Smooths the same fifteen points the spline was made from, so frame and fill follow one
        // shape.
        poly_line_smooth(t.p, pts, n);
    }
}

void acteur_ecran(const trace& t, const rect& r)
{
    point pts[SYMBOLE_POINTS_MAX];
    if (t.remplir) {
        t.fond();
        // Two fills, the figure then the screen, reuse pts in turn. If the list is missing, n is 0
        // for the figure, while the screen still has points because its table is constant.
        int n = acteur_ecran_remplissage_points(&r, pts);
        poly_fill(t.p, pts, n);
        n = acteur_ecran_rect_points(&r, pts);
        poly_fill(t.p, pts, n);
    }
    if (t.cadrer) {
        t.cadre();
        int n = acteur_ecran_contour_points(&r, pts);
        poly_line(t.p, pts, n);
    }
}

void losange_tige(const trace& t, const rect& r)
{
    rect d, s, b;
    symbole_losange_decouper(&r, &d, &s, &b);
    point pts[5];
    // The port is passed so that the lozenge gets the port's adjustment, unlike in hit tests.
    int n = losange_points(&d, pts, t.p);
    t.polygone(pts, n);
    if (t.cadrer) {
        /* The stem is always dotted, whatever the frame's pen. */
        int type = g_get_pen_type(t.p);
        // polygone has just set the frame colour, so only the pen type changes. It is put back
        // below so that the body is framed with the same pen as the lozenge.
        g_set_pen_type(t.p, TRAIT_TIRETS);
        int32_t x = borne32((int64_t(s.x1) + s.x2) / 2);
        // Runs down the middle of the band, from the lozenge's bottom point to the top of the
        // body.
        t.ligne(x, s.y2, x, s.y1);
        g_set_pen_type(t.p, type);
    }
    t.rectangle(b);
}

void dossier(const trace& t, const rect& r, bool avec_ombre)
{
    rect onglet, corps;
    symbole_dossier_decouper(&r, &onglet, &corps);
    if (avec_ombre) {
        rect o = decale(r, 200, -200);
        // The shadow's top is lowered to match the body, so none appears beside the tab.
        o.y2 = borne32(int64_t(corps.y2) - 200);
        ombre(t, o);
    }
    rect clip_sauve;
    int avait_clip = g_get_clip_rect(t.p, &clip_sauve);
    rect clip = onglet;
    // The tab is clipped to the part of it the caller's clip allows. When they do not meet, a
    // rectangle of no size is used so that the tab does not show outside the caller's clip.
    if (avait_clip && !rect_intersect(&clip, &onglet, &clip_sauve)) clip = rect{onglet.x1, onglet.y1, onglet.x1, onglet.y1};
    g_set_clip_rect(t.p, &clip);
    /* Only the rounded top of this box shows through the tab. */
    rect arrondi{borne32(int64_t(onglet.x1) + 54), borne32(int64_t(onglet.y1) - 2000), onglet.x2, onglet.y2};
    if (t.remplir) {
        t.fond();
        roundrect_fill(t.p, &arrondi, 500, 500);
    }
    if (t.cadrer) {
        t.cadre();
        roundrect_frame(t.p, &arrondi, 500, 500);
    }
    // Must come before the body, which lies outside the tab's clip. A null rectangle removes the
    // clip when there was none at entry.
    g_set_clip_rect(t.p, avait_clip ? &clip_sauve : nullptr);
    // Drawn last, so its fill covers the 27 units where the tab runs into the body.
    t.rectangle(corps);
}

// type_sauve is the pen type from before any dashes. A kind without a case here draws nothing.
void dessiner(const trace& t, int genre, int drapeaux, int type_sauve)
{
    const rect& r = t.d->surf;
    point pts[SYMBOLE_POINTS_MAX];
    switch (genre) {
    case 1:
        if (drapeaux & SYMBOLE_OMBRE) ombre(t, decale(r, 200, -200));
        t.rectangle(r);
        break;
    case 2:
        if (t.remplir) {
            t.fond();
            roundrect_fill(t.p, &r, 250, 250);
        }
        if (t.cadrer) {
            t.cadre();
            roundrect_frame(t.p, &r, 250, 250);
        }
        break;
    case 3:
        if (t.remplir) {
            t.fond();
            oval_fill(t.p, &r);
        }
        if (t.cadrer) {
            t.cadre();
            oval_frame(t.p, &r);
        }
        break;
    // The builder is an argument of polygone, so pts is filled before polygone reads it; the other
    // one-line kinds rely on the same order.
    case 4: t.polygone(pts, losange_points(&r, pts, t.p)); break;
    case 5: t.polygone(pts, triangle_points(&r, pts)); break;
    case 6: t.polygone(pts, triangle_inverse_points(&r, pts)); break;
    case 7: t.polygone(pts, hexagone_points(&r, pts)); break;
    case 9: t.polygone(pts, octogone_points(&r, pts)); break;
    case 8: {
        int64_t w = int64_t(r.x2) - r.x1, h = int64_t(r.y2) - r.y1;
        // The top triangle takes the upper third of the height and the middle two thirds of the
        // width: 600 by 300 from the origin gives x 100 to 500 and y 200 to 300. Hit tests and
        // separators use the same split, so change them together.
        rect haut{borne32(r.x1 + w / 6), borne32(r.y2 - h / 3), borne32(r.x2 - w / 6), r.y2};
        t.polygone(pts, triangle_inverse_points(&haut, pts));
        g_set_pen_type(t.p, type_sauve);
        t.rectangle(rect{r.x1, r.y1, r.x2, borne32(r.y2 - h / 3)});
        break;
    }
    case 10: {
        /* The rectangle behind is solid in the port's current colour, switches or not. */
        rect arriere{r.x1, borne32(int64_t(r.y1) + 108), borne32(int64_t(r.x2) - 108), r.y2};
        couleur c;
        // Read before any call to cadre, which would replace the port's colour with the record's.
        g_get_fgnd_couleur(t.p, &c);
        g_set_bgnd_couleur(t.p, &c);
        rect_frame(t.p, &arriere);
        rect_fill(t.p, &arriere);
        // The front rectangle sits 108 to the right of and 108 below the one behind, the two
        // together filling surf.
        t.rectangle(rect{borne32(int64_t(r.x1) + 108), r.y1, r.x2, borne32(int64_t(r.y2) - 108)});
        break;
    }
    case 11: case 17:
        if (t.remplir) {
            t.fond();
            rect_fill(t.p, &r);
        }
        if (t.cadrer) {
            t.cadre();
            // Kind 11 shows just its top and bottom edges, kind 17 its left and right ones.
            if (genre == 11) {
                t.ligne(r.x1, r.y2, r.x2, r.y2);
                t.ligne(r.x1, r.y1, r.x2, r.y1);
            } else {
                t.ligne(r.x1, r.y2, r.x1, r.y1);
                t.ligne(r.x2, r.y1, r.x2, r.y2);
            }
        }
        break;
    case 12: case 13: {
        if (t.remplir) {
            t.fond();
            rect_fill(t.p, &r);
        }
        // Starts at the top right corner and goes by the left side, so that stopping after four
        // points, for kind 12, leaves the right side open; the fifth point closes it for kind 13.
        point chemin[5] = {{r.x2, r.y2}, {r.x1, r.y2}, {r.x1, r.y1}, {r.x2, r.y1}, {r.x2, r.y2}};
        if (t.cadrer) {
            t.cadre();
            poly_line(t.p, chemin, genre == 12 ? 4 : 5);
        }
        break;
    }
    case 14: nuage(t, r); break;
    case 15: acteur_ecran(t, r); break;
    case 16: t.polygone(pts, acteur_socle_points(&r, pts)); break;
    case 18: {
        if (t.remplir) {
            t.fond();
            rect_fill(t.p, &r);
        }
        if (t.cadrer) {
            t.cadre();
            rect_frame(t.p, &r);
            rect dedans = r;
            // The separators of kind 18 stop at this same distance of 100; keep the two in step.
            rect_inset(&dedans, 100, 100);
            rect_frame(t.p, &dedans);
        }
        break;
    }
    case 19: losange_tige(t, r); break;
    case 20: dossier(t, r, drapeaux & SYMBOLE_OMBRE); break;
    case 21: {
        point coin[4];
        // Both point lists are needed by the fill and the frame alike, so they are built once,
        // before either switch is tested.
        int n = note_contour_points(&r, pts), m = note_coin_points(&r, coin);
        if (t.remplir) {
            t.fond();
            poly_fill(t.p, pts, n);
            poly_fill(t.p, coin, m);
        }
        if (t.cadrer) {
            t.cadre();
            poly_frame(t.p, pts, n);
            poly_frame(t.p, coin, m);
        }
        break;
    }
    default: break;
    }
}

}  // namespace

void symbole_dessiner(const symbole_dessin* d, int genre, int drapeaux)
{
    port_h p = d->port;
    if (!p) return;
    if (d->evidence) g_set_pen_size(p, EPAISSEUR_EVIDENCE);
    // Without this flag the shape is both filled and framed, whatever the record's two switches
    // say.
    const bool selon = drapeaux & SYMBOLE_SELON_RECORD;
    const bool pointille = (drapeaux & SYMBOLE_POINTILLE) && g_can_pen_type(p, TRAIT_TIRETS);
    // Read before the trace is used, as cadre may change the pen type from its first call on.
    const int type_sauve = g_get_pen_type(p);
    trace t{d, p, !selon || d->fond_actif != 0, !selon || d->cadre_actif != 0, pointille};
    dessiner(t, genre, drapeaux, type_sauve);
    if (pointille) g_set_pen_type(p, type_sauve);
}

namespace {

/* Kinds 4-9: where a probe across the shape meets its outline. */
int contour_polygone(int genre, const rect& r, port_h p, point* pts)
{
    // The default stands for kind 9; kind 8 must not be sent here, as its outline is in two parts.
    // The lozenge takes the port so that separators end on the outline as drawn.
    switch (genre) {
    case 4: return losange_points(&r, pts, p);
    case 5: return triangle_points(&r, pts);
    case 6: return triangle_inverse_points(&r, pts);
    case 7: return hexagone_points(&r, pts);
    default: return octogone_points(&r, pts);
    }
}

void separer_polygone(port_h p, int genre, const rect& r, int horizontal, int32_t pos, int32_t decalage)
{
    point contour[9];
    int n = contour_polygone(genre, r, p, contour);
    // The probe runs 27 units past the rectangle on both sides, so that it crosses the outline
    // instead of ending on it.
    point a = horizontal ? point{borne32(int64_t(r.x1) - 27), pos} : point{pos, borne32(int64_t(r.y1) - 27)};
    point b = horizontal ? point{borne32(int64_t(r.x2) + 27), pos} : point{pos, borne32(int64_t(r.y2) + 27)};
    point c[9];
    // At most n crossings are asked for, and n is at most 9, the octagon's count, so c cannot
    // overflow.
    int nb = poly_line_seg_intersect(contour, n, &a, &b, c, n);
    /* A probe outside the shape meets it fewer than twice: nothing to draw. */
    if (nb < 2) return;
    point debut = c[0], fin = c[1];
    // A probe through a corner can meet two edges at one point. The third crossing then gives the
    // far end; without one, the line would have no length.
    if (debut.x == fin.x && debut.y == fin.y) {
        if (nb < 3) return;
        fin = c[2];
    }
    // An indented line starts from the right-hand crossing and stops at the rectangle's left side
    // plus the indent, not at the outline. The crossings come in no assumed order, hence the
    // comparison. Vertical lines ignore the indent.
    if (horizontal && decalage != 0) {
        point droite = debut.x > fin.x ? debut : fin;
        move_abs(p, droite.x, droite.y);
        line_abs(p, borne32(int64_t(r.x1) + decalage), pos);
        return;
    }
    move_abs(p, debut.x, debut.y);
    line_abs(p, fin.x, fin.y);
}

// Takes 64-bit coordinates so that callers can add offsets freely; the result is brought back to
// 32 bits here.
void segment(port_h p, int64_t xa, int64_t ya, int64_t xb, int64_t yb)
{
    move_abs(p, borne32(xa), borne32(ya));
    line_abs(p, borne32(xb), borne32(yb));
}

}  // namespace

void symbole_separateur_dessiner(const symbole_dessin* d, int genre, const rect* r, int horizontal, int32_t pos,
                                 int32_t o)
{
    port_h p = d->port;
    if (!p || genre < SYMBOLE_FORME_MIN || genre > SYMBOLE_FORME_MAX) return;
    rect clip_sauve;
    // Clip and text-frame colour are saved here and restored at the end, so a new case must leave
    // through break, not return.
    int avait_clip = g_get_clip_rect(p, &clip_sauve);
    couleur couleur_sauve;
    g_get_fgnd_couleur(p, &couleur_sauve);
    g_set_clip_rect(p, &d->surf);
    g_set_fgnd_couleur(p, &d->cadre);
    if (d->evidence) g_set_pen_size(p, EPAISSEUR_EVIDENCE);
    const int64_t x1 = r->x1, x2 = r->x2, y1 = r->y1, y2 = r->y2, h = y2 - y1;
    switch (genre) {
    case 3: {
        int32_t a = 0, b = 0;
        if (horizontal) {
            // Without an indent the line runs between the ellipse's two crossings. With one it
            // starts from the rectangle's side: x1 = 100 and o = 50 start at 150. A position that
            // misses the ellipse draws nothing.
            if (calculer_axe(r, pos, 1, &a, &b)) segment(p, (o ? x1 : a) + o, pos, b, pos);
        } else if (calculer_axe(r, pos, 0, &a, &b)) {
            segment(p, pos, a, pos, b);
        }
        break;
    }
    case 4: case 5: case 6: case 7: case 9: separer_polygone(p, genre, *r, horizontal, pos, o); break;
    case 8:
        // A horizontal line takes the full width of the body, while a vertical one stays below the
        // top third, where the triangle is.
        if (horizontal) segment(p, x1 + o, pos, x2, pos);
        else segment(p, pos, y2 - h / 3, pos, y1);
        break;
    case 18:
        // Stays inside the inner frame, 100 in from the rectangle; the indent is added to that.
        if (horizontal) segment(p, x1 + o + 100, pos, x2 - 100, pos);
        else segment(p, pos, y2 - 100, pos, y1 + 100);
        break;
    case 19: case 20: {
        rect corps, x, y;
        // Just the body is needed, to keep vertical lines out of the lozenge and band or the tab;
        // x and y receive the parts left unused.
        if (genre == 19) symbole_losange_decouper(r, &x, &y, &corps);
        else symbole_dossier_decouper(r, &x, &corps);
        if (horizontal) segment(p, x1 + o, pos, x2, pos);
        else segment(p, pos, corps.y2, pos, corps.y1);
        break;
    }
    // The cloud and the two person shapes take no separators.
    case 14: case 15: case 16: break;
    // The remaining kinds fill their rectangle, so lines run from side to side, with the indent
    // applied on the left of horizontal ones.
    default:
        if (horizontal) segment(p, x1 + o, pos, x2, pos);
        else segment(p, pos, y2, pos, y1);
        break;
    }
    g_set_fgnd_couleur(p, &couleur_sauve);
    g_set_clip_rect(p, avait_clip ? &clip_sauve : nullptr);
}
