/*
** modeller/diagram/graphics/forme.cpp  --  shapes in a rectangle, their handles, resize and move rubber bands
**
** Marks and rubber bands are drawn in exclusive-or (white, so that they
** show on any colour): drawing one twice gives back the pixels exactly,
** which is how a drag erases its last frame and how the selection trigger
** toggles handles outside a paint without repainting anything.
**
** Interface (graphique.h):  forme_msg_proc, forme_dessiner, forme_surligner,
**     forme_poignee_toucher, rect_redim_souris, rect_deplacer_souris
*/
#include "modeller/diagram/graphics/graphique_int.h"

#include "platform/base/gui/fen.h"

#include <algorithm>
#include <cstdlib>

namespace {

const couleur BLANC{255, 255, 255};

/* The pen of every rubber band: exclusive-or, dotted, white. */
void pen_xor(port_h p)
{
    g_push(p);
    g_set_pen_mode(p, MODE_XOR);
    g_set_pen_type(p, TRAIT_POINTS);
    g_set_pen_size(p, 0);
    g_set_fgnd_couleur(p, &BLANC);
}

void cadre_xor(port_h p, const rect& r)
{
    pen_xor(p);
    rect_frame(p, &r);
    g_pop(p);
}

rect normaliser(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    return rect{borne32(std::min(x0, x1)), borne32(std::min(y0, y1)), borne32(std::max(x0, x1)), borne32(std::max(y0, y1))};
}

struct redim_ctx {
    port_h port;
    rect dessin;
    int64_t x0, y0, x1, y1;
    point precedent;
    rect montre;
    int32_t poignee;
    bool annule;
};

int redim_cb(void* c, int code, point* pt)
{
    auto* x = static_cast<redim_ctx*>(c);
    switch (code) {
    case SOURIS_DEBUT:
        x->annule = false;
        x->precedent = *pt;
        cadre_xor(x->port, x->montre);
        return 0;
    case SOURIS_BOUGE: {
        cadre_xor(x->port, x->montre);
        const int64_t dx = int64_t(pt->x) - x->precedent.x, dy = int64_t(pt->y) - x->precedent.y;
        if (x->poignee & 1) x->x0 += dx;
        if (x->poignee & 4) x->x1 += dx;
        if (x->poignee & 2) x->y0 += dy;
        if (x->poignee & 8) x->y1 += dy;
        x->precedent = *pt;
        rect r = normaliser(x->x0, x->y0, x->x1, x->y1);
        rect dans{};
        x->montre = rect_intersect(&dans, &r, &x->dessin) ? dans : rect{r.x1, r.y1, r.x1, r.y1};
        cadre_xor(x->port, x->montre);
        return 0;
    }
    case SOURIS_RELACHE:
        cadre_xor(x->port, x->montre);
        return 1;
    default:
        cadre_xor(x->port, x->montre);
        x->annule = true;
        return 1;
    }
}

struct deplacer_ctx {
    port_h port;
    rect dessin;
    int etat;
    rect depart, montre;
    point appui;
    point decalage;
};

int deplacer_cb(void* c, int code, point* pt)
{
    auto* x = static_cast<deplacer_ctx*>(c);
    switch (code) {
    case SOURIS_DEBUT:
        x->etat = 0;
        cadre_xor(x->port, x->montre);
        return 0;
    case SOURIS_BOUGE: {
        cadre_xor(x->port, x->montre);
        point d{pt->x - x->appui.x, pt->y - x->appui.y};
        point n = d;
        g_cvt_pt_z2n(x->port, &n);
        if (x->etat != 1 && (std::abs(int64_t(n.x)) >= 150 || std::abs(int64_t(n.y)) >= 150)) x->etat = 1;
        x->montre = x->depart;
        rect_offset(&x->montre, d.x, d.y);
        rect_fit(&x->montre, &x->dessin);
        cadre_xor(x->port, x->montre);
        return 0;
    }
    case SOURIS_RELACHE:
        cadre_xor(x->port, x->montre);
        /* A rectangle wider than the sheet is fitted by its left side: one that reaches from the plane's
        ** left edge may have its right side taken further than a 32-bit offset holds. */
        if (x->etat == 1)
            x->decalage = point{borne32(int64_t(x->montre.x2) - x->depart.x2), x->montre.y2 - x->depart.y2};
        return 1;
    default:
        cadre_xor(x->port, x->montre);
        x->etat = 2;
        return 1;
    }
}

}  // namespace

void forme_dessiner(const rect& r, int32_t genre, const msg_dessin* m)
{
    if (genre & FORME_SANS_POIGNEES || genre < FORME_RECT) return;
    port_h p = m->port;
    g_push(p);
    if (m->evidence && *m->evidence) g_set_pen_size(p, 81);
    if (!m->bgd_acti || *m->bgd_acti) {
        g_set_bgnd_couleur(p, m->coul_bgd);
        if (genre == FORME_RECT) rect_fill(p, &r);
        else if (genre == FORME_OVALE) oval_fill(p, &r);
        else roundrect_fill(p, &r, 700, 700);
    }
    if (!m->coul_active || *m->coul_active) {
        g_set_fgnd_couleur(p, m->coul);
        if (genre == FORME_RECT) rect_frame(p, &r);
        else if (genre == FORME_OVALE) oval_frame(p, &r);
        else roundrect_frame(p, &r, 700, 700);
    }
    g_pop(p);
}

void forme_surligner(const rect& r, int32_t genre, const msg_marques* m)
{
    port_h p = m->port;
    if (!p) return;
    if (genre & FORME_SANS_POIGNEES) {
        cadre_xor(p, r);
        return;
    }
    const int32_t cx = int32_t((int64_t(r.x1) + r.x2) / 2), cy = int32_t((int64_t(r.y1) + r.y2) / 2);
    const point pts[8] = {{r.x1, r.y1}, {r.x1, r.y2}, {r.x1, cy}, {r.x2, r.y1},
                          {r.x2, r.y2}, {r.x2, cy}, {cx, r.y1}, {cx, r.y2}};
    /* A corner may lie at the plane's edge, where a model file left it: the square stops there. */
    for (const point& c : pts) {
        rect carre{-m->demi_l, -m->demi_h, m->demi_l, m->demi_h};
        rect_offset(&carre, c.x, c.y);
        rect_invert(p, &carre);
    }
}

int forme_poignee_toucher(const rect& r, int32_t genre, msg_test_poignee* m)
{
    if (genre & FORME_SANS_POIGNEES) return 0;
    const int32_t mx = m->demi_l, my = m->demi_h;
    const int32_t gauche = r.x1, droite = r.x2 - 27, milieu_x = int32_t((int64_t(r.x1) + r.x2 - 27) / 2);
    const int32_t bas = r.y1, haut = r.y2 - 27, milieu_y = int32_t((int64_t(r.y1) + r.y2 - 27) / 2);
    struct {
        int32_t code, x, y;
    } const ordre[8] = {{8, milieu_x, haut}, {2, milieu_x, bas},  {3, gauche, bas},  {6, droite, bas},
                        {4, droite, milieu_y}, {1, gauche, milieu_y}, {9, gauche, haut}, {12, droite, haut}};
    const point pt{m->x, m->y};
    /* Boxes of handles at the plane's edge stop there, as their marks do. */
    for (const auto& o : ordre) {
        rect boite{-mx, -my, mx + 27, my + 27};
        rect_offset(&boite, o.x, o.y);
        if (rect_pt_in(&boite, &pt)) {
            m->poignee = o.code;
            return 1;
        }
    }
    return 0;
}

int rect_redim_souris(rect* r, int32_t poignee, msg_test_poignee* m)
{
    redim_ctx x{m->port, m->dessin, r->x1, r->y1, r->x2, r->y2, {m->x, m->y}, *r, poignee, false};
    point pt{m->x, m->y};
    const int fini = m->fenetre && fen_existe(m->fenetre) ? mouse_move(m->fenetre, &pt, &redim_cb, &x) : 1;
    if (x.annule || !fini) return 0;
    rect res = x.montre;
    /* A frame pulled off the sheet shrinks to its bottom-left corner and is given a handle's height
    ** below it; for a shape reaching down to the plane's edge that corner is on the edge, where the
    ** height stops. */
    if (res.y2 == res.y1) res.y1 = borne32(int64_t(res.y2) - m->demi_h);
    if (res.x2 == res.x1) res.x2 = res.x1 + m->demi_l;
    *r = res;
    return 1;
}

int rect_deplacer_souris(::fenetre fen, port_h port, const rect* dessin, const rect* r, const point* appui,
                         const point*, point* decalage)
{
    deplacer_ctx x{port, *dessin, 0, *r, *r, *appui, {}};
    point pt = *appui;
    if (!fen || !fen_existe(fen)) return 0;
    if (!mouse_move(fen, &pt, &deplacer_cb, &x)) x.etat = 2;
    if (x.etat == 1) *decalage = x.decalage;
    return x.etat;
}

int forme_msg_proc(const ii* objet, const meta_attr* a_rect, int32_t genre, intptr_t* message)
{
    if (!objet) return 0;
    switch (message[0]) {
    case MSG_DESSIN: {
        const auto* m = reinterpret_cast<const msg_dessin*>(message);
        forme_dessiner(*m->r, genre, m);
        return 1;
    }
    case MSG_MARQUES: {
        const auto* m = reinterpret_cast<const msg_marques*>(message);
        forme_surligner(*m->r, genre, m);
        return 1;
    }
    case MSG_TEST_POINT:
        return 1;
    case MSG_TEST_POIGNEE: {
        auto* m = reinterpret_cast<msg_test_poignee*>(message);
        return forme_poignee_toucher(*m->r, genre, m);
    }
    case MSG_POIGNEE: {
        auto* m = reinterpret_cast<msg_test_poignee*>(message);
        rect r = *m->r;
        if (!rect_redim_souris(&r, m->poignee, m)) return 1;
        bd_base* base = data_base_courante(dg::ctx());
        dg::transaction(base, nullptr, [&] { dg::ecrire_rect(base, objet, a_rect, r); });
        return 1;
    }
    case MSG_DEPLACER:
    case MSG_CACHER:
    case MSG_SELECTIONNABLE:
        return 1;
    default:
        return 0;
    }
}
