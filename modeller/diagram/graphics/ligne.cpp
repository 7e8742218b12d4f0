/*
** modeller/diagram/graphics/ligne.cpp  --  polylines: the point block, the line handler, drawing and dragging
**
** A line keeps its points in one attribute as a shared block: a reader gets
** the stored block with one more reference and never writes into it; a
** writer works on a private copy and stores it.  A stored block holds at
** most 30 points (the repository keeps 240 bytes of a point list): drawing
** stops at the 30th point, and an edit that would pass it is refused with
** a beep, so that no line is cut or refused at commit.
**
** Drags and drawings run on the base library's pointer tracking and draw
** in exclusive-or: nothing is repainted until they end.
**
** Interface (graphique.h):  points_lire, points_ecrire, points_copier, points_creer,
**     ligne_msg_proc, ligne_tracer_souris, ligne_poignee_glisser, ligne_segment_glisser, ligne_rect_maj,
**     ligne_point_situer, ligne_points_translater, ligne_points_translater_cb, ligne_points_borner
*/
#include "modeller/diagram/graphics/graphique_int.h"

#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "platform/base/sys_temps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t TAG_YLIG = tag4("YLIG");
const couleur BLANC{255, 255, 255};

bool vertical_de(const point& a, const point& b) { return a.x == b.x && a.y != b.y; }

std::vector<point> points_de(hmem bloc, int32_t nb)
{
    const auto* p = static_cast<const point*>(mm_ptr(dg::ctx(), bloc));
    return std::vector<point>(p, p + nb);
}

/* A polyline in exclusive-or: drawn twice, it is gone. */
void polyligne_xor(port_h p, const std::vector<point>& pts, size_t debut, size_t fin, bool epais)
{
    if (fin > pts.size()) fin = pts.size();
    if (fin <= debut + 1) return;
    g_push(p);
    g_set_pen_mode(p, MODE_XOR);
    g_set_fgnd_couleur(p, &BLANC);
    g_set_pen_size(p, epais ? 81 : 0);
    poly_line(p, pts.data() + debut, int(fin - debut));
    g_pop(p);
}

/* The drag of one point and the neighbours bound to it. */
struct glisser_ctx {
    port_h port;
    rect dessin;
    std::vector<point> pts;
    size_t k;
    int lie_prec, lie_suiv;         /* 0 none, 1 follows x, 2 follows y */
    size_t debut, fin;              /* the window of points redrawn */
    point depart, tol;
    bool bouge, annule, epais;
    point_rappel rappel;
    void* rappel_donnees;
};

void glisser_poser(glisser_ctx* x, point pt)
{
    if (x->rappel) x->rappel(&pt, x->rappel_donnees);
    pt_fit(&pt, &x->dessin);
    x->pts[x->k] = pt;
    if (x->lie_prec && x->k > 0) (x->lie_prec == 1 ? x->pts[x->k - 1].x : x->pts[x->k - 1].y) = (x->lie_prec == 1 ? pt.x : pt.y);
    if (x->lie_suiv && x->k + 1 < x->pts.size())
        (x->lie_suiv == 1 ? x->pts[x->k + 1].x : x->pts[x->k + 1].y) = (x->lie_suiv == 1 ? pt.x : pt.y);
}

int glisser_cb(void* c, int code, point* pt)
{
    auto* x = static_cast<glisser_ctx*>(c);
    switch (code) {
    case SOURIS_DEBUT:
        x->depart = *pt;
        x->bouge = x->annule = false;
        polyligne_xor(x->port, x->pts, x->debut, x->fin, x->epais);
        return 0;
    case SOURIS_BOUGE:
        polyligne_xor(x->port, x->pts, x->debut, x->fin, x->epais);
        glisser_poser(x, *pt);
        polyligne_xor(x->port, x->pts, x->debut, x->fin, x->epais);
        return 0;
    case SOURIS_RELACHE:
        x->bouge = std::abs(int64_t(pt->x) - x->depart.x) > x->tol.x || std::abs(int64_t(pt->y) - x->depart.y) > x->tol.y;
        polyligne_xor(x->port, x->pts, x->debut, x->fin, x->epais);
        return 1;
    default:
        polyligne_xor(x->port, x->pts, x->debut, x->fin, x->epais);
        x->annule = true;
        return 1;
    }
}

/* Drags point k of `pts`; the refitted result, or an empty vector. */
std::vector<point> point_glisser(std::vector<point> pts, size_t k, int32_t genre, ::fenetre fen, port_h port,
                                 const rect& dessin, const point& tol, const point& appui, point_rappel rappel,
                                 void* donnees, bool epais)
{
    glisser_ctx x{port, dessin, std::move(pts), k, 0, 0, 0, 0, {}, tol, false, false, epais, rappel, donnees};
    const size_t n = x.pts.size();
    const size_t large = (genre & (LIGNE_DROITE | LIGNE_HORIZONTALE)) ? 2 : 1;
    x.debut = k >= large ? k - large : 0;
    x.fin = std::min(n, k + large + 1);
    if (genre & LIGNE_DROITE) {
        if (k > 0) x.lie_prec = vertical_de(x.pts[k - 1], x.pts[k]) ? 1 : 2;
        if (k + 1 < n) x.lie_suiv = vertical_de(x.pts[k], x.pts[k + 1]) ? 1 : 2;
        if (x.lie_prec && x.lie_prec == x.lie_suiv) x.lie_suiv = 3 - x.lie_prec;
    }
    point pt = appui;
    if (!fen || !fen_existe(fen)) return {};
    mouse_move(fen, &pt, &glisser_cb, &x);
    if (x.annule || !x.bouge) return {};
    const int32_t nb = ligne_ajuster(x.pts.data(), int32_t(x.pts.size()), genre, tol);
    x.pts.resize(size_t(nb));
    return std::move(x.pts);
}

}  // namespace

/* ---- the point block ------------------------------------------------------------ */

hmem points_lire(bd_base* base, const ii* objet, const meta_attr* a, int32_t* nb)
{
    bd_valeur v{};
    bdut_consulter(base, objet, a, &v);
    if (v.flags & BD_VAL_NUL) return 0;
    hmem h = 0;
    std::memcpy(&h, bd_val(&v), sizeof h);
    if (!h) return 0;
    *nb = int32_t(mm_get_size(dg::ctx(), h) / sizeof(point));
    return h;
}

void points_ecrire(bd_base* base, const ii* objet, const meta_attr* a, hmem bloc)
{
    dg::transaction(base, nullptr, [&] {
        bd_valeur v{};
        v.type = a->pmtype;
        std::memcpy(bd_val(&v), &bloc, sizeof bloc);
        bdut_modifier(base, objet, a, &v);
    });
}

hmem points_copier(hmem bloc)
{
    hmem copie = mm_copy(dg::ctx(), bloc);
    mm_decr_refc(dg::ctx(), bloc);
    return copie;
}

hmem points_creer(const point* pts, int32_t nb)
{
    hmem h = mm_alloc(dg::ctx(), TAG_YLIG, sizeof(point) * size_t(std::max(nb, 0)), 0);
    if (nb > 0) std::memcpy(mm_ptr(dg::ctx(), h), pts, sizeof(point) * size_t(nb));
    return h;
}

void ligne_rect_maj(bd_base* base, const ii* objet, const meta_attr* a_points, const meta_attr* lien,
                    const meta_attr* a_rect)
{
    int32_t nb = 0;
    hmem h = points_lire(base, objet, a_points, &nb);
    if (!h) return;
    const rect r = points_rect(static_cast<const point*>(mm_ptr(dg::ctx(), h)), nb);
    mm_decr_refc(dg::ctx(), h);
    ii g{};
    if (!dg::lire_lien(base, objet, lien, &g)) return;
    rect avant{};
    if (!dg::lire_rect(base, &g, a_rect, &avant) || !(avant == r)) dg::ecrire_rect(base, &g, a_rect, r);
}

/* ---- dragging ------------------------------------------------------------------- */

namespace {

/* What one drag of a point is given by the message that started it. */
struct tirage {
    ::fenetre fen;
    port_h port;
    rect dessin;
    point tol, appui;
    point_rappel rappel;
    void* donnees;
    bool epais;
};

/* Drags point k of `pts` as a handle.  Next to an end of a right-angled line
** the end is doubled first, so that it stays where it is and the drag pulls
** a new leg out of it.  A line that would pass the stored limit is refused
** with a beep before anything moves.  The result, or none. */
hmem poignee_tirer(std::vector<point> pts, size_t k, int32_t genre, const tirage& t, int32_t* nb_sortie)
{
    if (genre & LIGNE_DROITE) {
        if (k == 1) {
            pts.insert(pts.begin() + 1, pts[0]);
            ++k;
        }
        if (k + 2 == pts.size() && k > 0) pts.insert(pts.end() - 1, pts.back());
    }
    if (int32_t(pts.size()) > POINTS_MAX) {
        sys_beep();
        return 0;
    }
    std::vector<point> res =
        point_glisser(std::move(pts), k, genre, t.fen, t.port, t.dessin, t.tol, t.appui, t.rappel, t.donnees, t.epais);
    if (res.empty()) return 0;
    *nb_sortie = int32_t(res.size());
    return points_creer(res.data(), int32_t(res.size()));
}

}  // namespace

hmem ligne_poignee_glisser(hmem bloc, int32_t nb, int32_t genre, msg_test_poignee* m, int32_t* nb_sortie)
{
    const size_t k = size_t(std::clamp(m->poignee, 0, nb - 1));
    const tirage t{m->fenetre, m->port, m->dessin, point{m->demi_l, m->demi_h}, point{m->x, m->y},
                   m->rappel, m->rappel_donnees, m->evidence && *m->evidence};
    return poignee_tirer(points_de(bloc, nb), k, genre, t, nb_sortie);
}

hmem ligne_segment_glisser(hmem bloc, int32_t nb, int32_t genre, const ii*, msg_test_point* m, int32_t* nb_sortie)
{
    /* A curved line hit on its curve (segment -1) has no segment to drag. */
    if (m->segment < 1 || m->segment >= nb) return 0;
    std::vector<point> pts = points_de(bloc, nb);
    const point souris{m->x, m->y};
    const point tol{m->marge_x, m->marge_y};
    if (genre & LIGNE_HORIZONTALE) {
        const rect r = points_rect(pts.data(), nb);
        point d{};
        if (rect_deplacer_souris(m->fenetre, m->port, &m->dessin, &r, &souris, &tol, &d) != 1) return 0;
        for (point& p : pts) p = point{p.x + d.x, p.y + d.y};
        *nb_sortie = nb;
        return points_creer(pts.data(), nb);
    }
    const size_t k = size_t(m->segment);
    if (genre & LIGNE_DROITE) {
        /* A zero-length step where the mouse is, which the drag pulls open. */
        point pas = pts[k - 1];
        if (vertical_de(pts[k - 1], pts[k])) pas.y = souris.y;
        else pas.x = souris.x;
        pts.insert(pts.begin() + long(k), 2, pas);
    } else {
        pts.insert(pts.begin() + long(k), souris);
    }
    const tirage t{m->fenetre, m->port, m->dessin, tol, souris, nullptr, nullptr, false};
    return poignee_tirer(std::move(pts), k, genre, t, nb_sortie);
}

/* ---- drawing a new line ---------------------------------------------------------- */

namespace {

struct tracer_ctx {
    port_h port;
    int32_t genre;
    rect dessin;
    point dernier, courant;
    bool annule;
};

void segment_xor(port_h p, const point& a, const point& b)
{
    std::vector<point> v{a, b};
    polyligne_xor(p, v, 0, 2, false);
}

int tracer_cb(void* c, int code, point* pt)
{
    auto* x = static_cast<tracer_ctx*>(c);
    switch (code) {
    case SOURIS_DEBUT:
        x->courant = x->dernier;
        x->annule = false;
        return 0;
    case SOURIS_BOUGE: {
        segment_xor(x->port, x->dernier, x->courant);
        point p = *pt;
        if (x->genre & (LIGNE_DROITE | LIGNE_HORIZONTALE)) point_aligner(x->dernier, &p, x->genre);
        pt_fit(&p, &x->dessin);
        x->courant = p;
        segment_xor(x->port, x->dernier, x->courant);
        return 0;
    }
    case SOURIS_RELACHE:
        segment_xor(x->port, x->dernier, x->courant);
        return 1;
    default:
        segment_xor(x->port, x->dernier, x->courant);
        x->annule = true;
        return 1;
    }
}

void trace_poser(fen_repres* f, const std::vector<point>& pts)
{
    contexte_module* c = dg::ctx();
    if (f->trace) mm_decr_refc(c, f->trace);
    f->trace = pts.empty() ? 0 : points_creer(pts.data(), int32_t(pts.size()));
}

}  // namespace

hmem ligne_tracer_souris(fen_repres* f, int32_t genre, const point& depart, int32_t max_points, int32_t* nb)
{
    if (!f->fenetre || !fen_existe(f->fenetre)) return 0;
    port_h port = fen_get_port(f->fenetre);
    std::vector<point> pts{depart};
    pt_fit(&pts[0], &f->dessin);
    tracer_ctx x{port, genre, f->dessin, pts[0], pts[0], false};
    /* Each press adds the point the rubber segment reached; a press that
    ** does not move from the last point ends the line, Escape drops it. */
    for (;;) {
        point pt = x.dernier;
        const int relache = mouse_move(f->fenetre, &pt, &tracer_cb, &x);
        if (x.annule || !relache) {
            polyligne_xor(port, pts, 0, pts.size(), false);
            trace_poser(f, {});
            return 0;
        }
        if (std::abs(int64_t(x.courant.x) - x.dernier.x) <= f->marge.x &&
            std::abs(int64_t(x.courant.y) - x.dernier.y) <= f->marge.y)
            break;
        pts.push_back(x.courant);
        segment_xor(port, x.dernier, x.courant);
        x.dernier = x.courant;
        trace_poser(f, pts);
        if (max_points > 0 && int32_t(pts.size()) >= max_points) break;
    }
    polyligne_xor(port, pts, 0, pts.size(), false);
    trace_poser(f, {});
    if (pts.size() < 2) return 0;
    int32_t n = ligne_ajuster(pts.data(), int32_t(pts.size()), genre, f->marge);
    if (n < 2) return 0;
    *nb = n;
    return points_creer(pts.data(), n);
}

/* ---- the handler ------------------------------------------------------------------- */

int ligne_msg_proc(const ii* objet, const meta_attr* a_points, int32_t genre, intptr_t* message)
{
    if (!objet) return 0;
    const intptr_t numero = message[0];
    if (numero == MSG_CACHER || numero == MSG_SELECTIONNABLE) return 1;
    contexte_module* c = dg::ctx();
    bd_base* base = data_base_courante(c);
    int32_t nb = 0;
    hmem bloc = points_lire(base, objet, a_points, &nb);
    if (!bloc) return 0;
    struct liberer {
        hmem h;
        ~liberer() { mm_decr_refc(dg::ctx(), h); }
    } garde{bloc};
    const std::vector<point> pts = points_de(bloc, nb);
    if (nb < 1) return 0;
    auto stocker = [&](const std::vector<point>& v) { points_ecrire(base, objet, a_points, points_creer(v.data(), int32_t(v.size()))); };

    switch (numero) {
    case MSG_DESSIN: {
        const auto* m = reinterpret_cast<const msg_dessin*>(message);
        port_h p = m->port;
        g_push(p);
        if (m->evidence && *m->evidence) g_set_pen_size(p, 81);
        g_set_fgnd_couleur(p, m->coul);
        if (m->pointille && *m->pointille) g_set_pen_type(p, TRAIT_TIRETS);
        if (genre & LIGNE_COURBE) poly_line_smooth(p, pts.data(), nb);
        else poly_line(p, pts.data(), nb);
        g_pop(p);
        return 1;
    }
    case MSG_MARQUES: {
        const auto* m = reinterpret_cast<const msg_marques*>(message);
        port_h p = m->port;
        if (!p) return 1;
        const bool bouts = (genre & LIGNE_BOUTS_FIXES) != 0;
        /* Points at the plane's edge, where a model file may put them, have their squares cut there. */
        for (int32_t i = 0; i < nb; ++i) {
            if (bouts && (i == 0 || i == nb - 1)) continue;
            rect carre{-m->demi_l, -m->demi_h, m->demi_l, m->demi_h};
            rect_offset(&carre, pts[size_t(i)].x, pts[size_t(i)].y);
            rect_invert(p, &carre);
        }
        g_push(p);
        g_set_pen_mode(p, MODE_XOR);
        g_set_fgnd_couleur(p, &BLANC);
        g_set_pen_type(p, TRAIT_POINTS);
        if (m->evidence && *m->evidence) g_set_pen_size(p, 81);
        poly_line(p, pts.data(), nb);
        g_pop(p);
        return 1;
    }
    case MSG_TEST_POINT: {
        auto* m = reinterpret_cast<msg_test_point*>(message);
        const point pt{m->x, m->y};
        int32_t tol = std::max(m->marge_x, m->marge_y);
        if ((genre & LIGNE_COURBE) && !(m->select && *m->select)) {
            if (!poly_line_smooth_pt_in(pts.data(), nb, &pt, tol)) return 0;
            m->segment = -1;
            return 1;
        }
        for (int32_t i = 1; i < nb; ++i) {
            int32_t t = tol;
            if (line_pt_in(&pts[size_t(i - 1)], &pts[size_t(i)], &pt, &t)) {
                m->segment = i;
                return 1;
            }
        }
        return 0;
    }
    case MSG_GLISSER: {
        auto* m = reinterpret_cast<msg_test_point*>(message);
        int32_t n = 0;
        if (hmem h = ligne_segment_glisser(bloc, nb, genre, objet, m, &n)) points_ecrire(base, objet, a_points, h);
        return 1;
    }
    case MSG_TEST_POIGNEE: {
        auto* m = reinterpret_cast<msg_test_poignee*>(message);
        const point pt{m->x, m->y};
        for (int32_t i = 0; i < nb; ++i) {
            if ((genre & LIGNE_BOUTS_FIXES) && (i == 0 || i == nb - 1)) continue;
            const point& q = pts[size_t(i)];
            rect boite{-m->demi_l, -m->demi_h, m->demi_l + 27, m->demi_h + 27};
            rect_offset(&boite, q.x, q.y);
            if (rect_pt_in(&boite, &pt)) {
                m->poignee = i;
                m->fin = nb;
                m->rappel = nullptr;
                return 1;
            }
        }
        return 0;
    }
    case MSG_POIGNEE: {
        auto* m = reinterpret_cast<msg_test_poignee*>(message);
        int32_t n = 0;
        if (hmem h = ligne_poignee_glisser(bloc, nb, genre, m, &n)) points_ecrire(base, objet, a_points, h);
        return 1;
    }
    case MSG_DEPLACER: {
        const auto* m = reinterpret_cast<const msg_deplacer*>(message);
        std::vector<point> v = pts;
        /* A selection reaching the plane's edge is fitted to the sheet by up to the plane's size: the points
        ** stop at the edge. */
        for (point& q : v) q = point{borne32(int64_t(q.x) + m->dx), borne32(int64_t(q.y) + m->dy)};
        stocker(v);
        return 1;
    }
    case MSG_REDRESSER:
        if (nb > 2) stocker({pts.front(), pts.back()});
        return 1;
    default:
        return 0;
    }
}

/* ---- position along a line ---------------------------------------------------------- */

namespace {

double longueur(const point& a, const point& b, bool droite)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    return droite ? std::fabs(dx) + std::fabs(dy) : std::hypot(dx, dy);
}

/* The point of segment a-b nearest to pt. */
point projeter(const point& a, const point& b, const point& pt)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, l2 = dx * dx + dy * dy;
    if (l2 <= 0) return a;
    const double u = std::clamp(((double(pt.x) - a.x) * dx + (double(pt.y) - a.y) * dy) / l2, 0.0, 1.0);
    return point{int32_t(std::lround(a.x + u * dx)), int32_t(std::lround(a.y + u * dy))};
}

}  // namespace

int ligne_point_situer(const point* pts, int32_t nb, int32_t genre, const point& pt, int32_t tolerance, double* jusque,
                       double* total)
{
    *jusque = 0;
    *total = 0;
    if (!pts || nb < 2) return 0;
    std::vector<point> v(pts, pts + nb);
    const bool courbe = (genre & LIGNE_COURBE) != 0;
    const bool droite = !courbe && (genre & LIGNE_DROITE) != 0;
    if (courbe && nb >= 3) {
        /* Measured along the smooth curve that is drawn and hit, not its control polygon. */
        int n = 0;
        if (hmem h = graf_spline(dg::ctx(), pts, int(nb), 100, &n)) {
            const auto* p = static_cast<const point*>(mm_ptr(dg::ctx(), h));
            if (n >= 2) v.assign(p, p + n);
            mm_decr_refc(dg::ctx(), h);
        }
    }
    bool trouve = false;
    for (size_t i = 1; i < v.size(); ++i) {
        const double l = longueur(v[i - 1], v[i], droite);
        if (!trouve) {
            int32_t t = tolerance;
            if (line_pt_in(&v[i - 1], &v[i], &pt, &t)) {
                trouve = true;
                *jusque += longueur(v[i - 1], projeter(v[i - 1], v[i], pt), droite);
            } else {
                *jusque += l;
            }
        }
        *total += l;
    }
    if (!trouve) *jusque = 0;
    return trouve ? 1 : 0;
}

/* ---- lines that follow their ends ------------------------------------------------------ */

namespace {

/* The points of the value's current half, or of its half before the transaction. */
std::vector<point> points_de_valeur(const bd_valeur& v, bool ancien)
{
    if (v.flags & (ancien ? BD_VAL_ANCIEN_NUL : BD_VAL_NUL)) return {};
    hmem h = 0;
    std::memcpy(&h, ancien ? bd_val_ancien(&v) : bd_val(&v), sizeof h);
    if (!h || !mm_est_valide(h)) return {};
    const size_t n = mm_get_size(dg::ctx(), h) / sizeof(point);
    const auto* p = static_cast<const point*>(mm_ptr(dg::ctx(), h));
    return std::vector<point>(p, p + n);
}

/* An occurrence's link to its graphic occurrence, named alike on every concept that has one. */
bool graphique_de(bd_base* base, const ii* occ, ii* g)
{
    if (!occ || ii_est_nul(occ) || !bd_pii_existe(base, occ)) return false;
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    const meta_attr* lien = c ? dg::attr_si(c->nom, "le_rep_graphique") : nullptr;
    return lien && dg::lire_lien(base, occ, lien, g);
}

/* A symbol's rectangle now and before the transaction; false when it has no graphic or no rectangle. */
bool rect_paire(bd_base* base, const ii* symbole, rect* maintenant, rect* avant, bool* change)
{
    ii g{};
    if (!graphique_de(base, symbole, &g)) return false;
    bd_valeur v{};
    bd_log_consulter_pii(base, &g, gr::a("surf"), &v);
    const bool ok = !(v.flags & BD_VAL_NUL);
    if (ok) {
        *maintenant = dg::rect_de(v);
        bd_valeur ancien{};
        ancien.type = v.type;
        if (!(v.flags & BD_VAL_ANCIEN_NUL)) std::memcpy(bd_val(&ancien), bd_val_ancien(&v), v.type->longueur);
        *avant = (v.flags & BD_VAL_ANCIEN_NUL) ? *maintenant : dg::rect_de(ancien);
        *change = !(*avant == *maintenant);
    }
    bd_log_liberer(dg::ctx(), &v);
    return ok;
}

void points_stocker(bd_base* base, const ii* objet, const meta_attr* a, const std::vector<point>& pts)
{
    bd_valeur x{};
    x.type = a->pmtype;
    hmem bloc = points_creer(pts.data(), int32_t(pts.size()));
    std::memcpy(bd_val(&x), &bloc, sizeof bloc);
    bdut_modifier(base, objet, a, &x);
}

}  // namespace

int ligne_points_translater(trig_appel* t, const meta_attr* a_points, int32_t genre, int verifier, const ii* bout_a,
                            const ii* bout_b, int borner)
{
    bd_base* base = t->base;
    const ii* ligne = t->occurrence;
    if (!ligne || !bd_pii_existe(base, ligne)) return 0;
    bd_valeur v{};
    bd_log_consulter_pii(base, ligne, a_points, &v);
    const std::vector<point> lus = points_de_valeur(v, false), avant = points_de_valeur(v, true);
    bd_log_liberer(dg::ctx(), &v);
    if (lus.size() < 2) return 0;
    ii g{};
    fen_repres* f = graphique_de(base, ligne, &g) ? gr::fen_de(base, &g) : nullptr;
    const bool dessin = f && f->dessin.x1 < f->dessin.x2 && f->dessin.y1 < f->dessin.y2;
    /* The bends brought inside the drawing first; whatever the rule then makes of them is written
    ** once, and only when it differs from what is stored.  So a rule that moves a bend back out (a
    ** right-angled leg into an end lying off the drawing) meets the same points in the next pass
    ** and leaves them: the passes end. */
    std::vector<point> maintenant = lus;
    if (borner && dessin)
        for (size_t i = 1; i + 1 < maintenant.size(); ++i) pt_fit(&maintenant[i], &f->dessin);
    auto finir = [&](const std::vector<point>& pts) {
        if (int32_t(pts.size()) <= POINTS_MAX && pts != lus) points_stocker(base, ligne, a_points, pts);
    };
    const size_t n = maintenant.size();

    if (verifier && avant.size() == n) {
        const int64_t dx0 = int64_t(maintenant[0].x) - avant[0].x, dy0 = int64_t(maintenant[0].y) - avant[0].y;
        const int64_t dx1 = int64_t(maintenant[n - 1].x) - avant[n - 1].x, dy1 = int64_t(maintenant[n - 1].y) - avant[n - 1].y;
        if (std::llabs(dx0 - dx1) < 10 && std::llabs(dy0 - dy1) < 10) {
            auto suivre = [&](const point& p) {
                point q{borne32(p.x + dx0), borne32(p.y + dy0)};
                if (dessin) pt_fit(&q, &f->dessin);
                return q;
            };
            if (n > 2 && lus[1] == avant[1]) {
                std::vector<point> pts = maintenant;
                for (size_t i = 1; i + 1 < n; ++i) pts[i] = suivre(avant[i]);
                finir(pts);
                return 1;
            }
            /* Every inner point already went with the ends (the line moved whole, or this rule
            ** wrote them in an earlier pass): there is nothing left to follow. */
            bool entiere = true;
            for (size_t i = 1; i + 1 < n && entiere; ++i) entiere = maintenant[i] == suivre(avant[i]);
            if (entiere) {
                finir(maintenant);
                return 1;
            }
        }
    }
    if (!(genre & (LIGNE_DROITE | LIGNE_HORIZONTALE))) {
        finir(maintenant);
        return 0;
    }
    std::vector<point> pts = maintenant;
    rect r[2]{}, r0[2]{};
    bool a_rect[2] = {false, false}, change[2] = {false, false};
    const ii* bouts[2] = {bout_a, bout_b};
    for (int i = 0; i < 2; ++i) a_rect[i] = bouts[i] && rect_paire(base, bouts[i], &r[i], &r0[i], &change[i]);
    for (int i = 0; i < 2; ++i) {
        if (!a_rect[i] || !change[i]) continue;
        const rect* autre = a_rect[1 - i] ? &r[1 - i] : nullptr;
        const int32_t nb = ligne_extremite_recoller(pts.data(), int32_t(pts.size()), r[i], r0[i], autre, i);
        pts.resize(size_t(nb));
    }
    /* Without a window the refit takes no tolerance: it only drops the doubled last point. */
    const point marge = f ? f->marge : point{0, 0};
    pts.push_back(pts.back());
    const int32_t nb = points_inserer(pts.data(), int32_t(pts.size()) - 1, &marge, genre & (LIGNE_DROITE | LIGNE_HORIZONTALE));
    pts.resize(size_t(std::max<int32_t>(2, nb)));
    finir(pts);
    return 0;
}

int ligne_points_translater_cb(trig_appel* t, const meta_attr* a_points, int32_t genre)
{
    return ligne_points_translater(t, a_points, genre, 0, nullptr, nullptr);
}

int ligne_points_borner(bd_base* base, const ii* ligne, const meta_attr* a_points)
{
    ii g{};
    fen_repres* f = graphique_de(base, ligne, &g) ? gr::fen_de(base, &g) : nullptr;
    /* A drawing not measured yet bounds nothing. */
    if (!f || !(f->dessin.x1 < f->dessin.x2 && f->dessin.y1 < f->dessin.y2)) return 0;
    bd_valeur v{};
    bd_log_consulter_pii(base, ligne, a_points, &v);
    std::vector<point> pts = points_de_valeur(v, false);
    bd_log_liberer(dg::ctx(), &v);
    if (pts.size() < 3) return 0;
    bool change = false;
    for (size_t i = 1; i + 1 < pts.size(); ++i) {
        const point avant = pts[i];
        pt_fit(&pts[i], &f->dessin);
        change = change || !(pts[i] == avant);
    }
    if (!change) return 0;
    points_stocker(base, ligne, a_points, pts);
    return 1;
}
