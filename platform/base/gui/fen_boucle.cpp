/*
** platform/base/gui/fen_boucle.cpp  --  delivering events, the message loop, painting and timers
**
** The loop's round: due cooperative tasks, due timers, one queued event,
** then (without a display) the windows marked for painting.  Without a
** display the loop ends when a round finds nothing to do, since only a
** script could bring more; with one, the toolkit waits for input.
**
** Interface (fen.h):  fm_send, fm_send_enfants, fm_poster, fen_defaut,
**                     fen_boucle, fen_boucle_sec, fen_quitter,
**                     fen_event_available, fen_invalide, fen_peindre,
**                     fen_rect_in_invalid_rgn, fen_get_port, fen_scroll2,
**                     scroll_set, scroll_set_pos, scroll_get_pos,
**                     fen_set_minuterie, fen_arreter_minuterie
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/erreur.h"
#include "platform/base/task.h"

#include <algorithm>
#include <cmath>

namespace gui {

namespace {

// Counts a procedure call in progress, so that a window destroyed during it keeps its record until
// the outermost call returns. With two nested calls, profondeur goes from 2 to 1 and the record
// stays, then to 0 and it can be freed. The destructor also runs when the procedure throws.
struct garde_evenement {
    fenetre id;
    explicit garde_evenement(fen_rec& r) : id(r.id) { r.profondeur++; }
    ~garde_evenement()
    {
        auto& m = k().fenetres;
        // Searches the map directly, because a destroyed record is still there although fen_si no
        // longer returns it.
        auto it = m.find(id);
        if (it == m.end()) return;
        it->second->profondeur--;
        fen_fin_evenement(id);
    }
};

rect px_vers_unites(const port_rec& p, const rect& r)
{
    double x1 = port_unite_x(p, r.x1), x2 = port_unite_x(p, r.x2);
    double y1 = port_unite_y(p, r.y2), y2 = port_unite_y(p, r.y1);
    return {int32_t(std::floor(x1)), int32_t(std::floor(y1)), int32_t(std::ceil(x2)), int32_t(std::ceil(y2))};
}

rect unites_vers_px(const port_rec& p, const rect& r)
{
    double x1 = port_px_x(p, r.x1), x2 = port_px_x(p, r.x2);
    double y1 = port_px_y(p, r.y2), y2 = port_px_y(p, r.y1);
    // The min and max keep the corners in order whichever way the port's axes run, and the
    // rounding again goes outwards.
    return {int32_t(std::floor(std::min(x1, x2))), int32_t(std::floor(std::min(y1, y2))),
            int32_t(std::ceil(std::max(x1, x2))), int32_t(std::ceil(std::max(y1, y2)))};
}

rect client_px(const fen_rec& f)
{
    return {0, 0, f.pos.x2 - f.pos.x1, f.pos.y2 - f.pos.y1};
}

// Works in two passes: due timers are collected first and delivered afterwards, because a
// procedure may create or destroy windows and so upset a walk through the map.
bool minuteries_dues()
{
    uint64_t t = maintenant_ms();
    std::vector<std::pair<fenetre, int>> dues;
    for (auto& [id, f] : k().fenetres) {
        if (f->detruite) continue;
        for (auto& m : f->minuteries)
            if (m.prochaine <= t) {
                // The next date counts from now, so missed periods are not made up. A 100 ms timer
                // due at 1000 and seen at 1350 fires once, then again at 1450.
                m.prochaine = t + m.periode;
                dues.emplace_back(id, m.id);
            }
    }
    for (auto& [f, id] : dues) {
        fen_evt e;
        e.w[0] = EV_MINUTERIE;
        e.w[1] = id;
        livrer(f, e);
    }
    return !dues.empty();
}

bool un_envoi()
{
    noyau& n = k();
    if (n.file.empty()) return false;
    // Copied and removed before delivery, since the procedure may post more events or run a loop
    // of its own. An event whose window is gone still counts as work done.
    envoi x = n.file.front();
    n.file.pop_front();
    if (fen_si(x.f)) {
        if (fen(x.f).est_dialogue) livrer_dialogue(x.f, x.e);
        else livrer(x.f, x.e);
    }
    return true;
}

bool une_peinture()
{
    for (auto& [id, f] : k().fenetres) {
        if (f->detruite || !f->a_invalide || !f->montre) continue;
        fen_peindre(id);
        // Stops after one window, because its procedure may have changed the map being walked; the
        // next round starts the search afresh.
        return true;
    }
    return false;
}

}  // namespace

int livrer(fenetre f, fen_evt& e)
{
    fen_rec* r = fen_si(f);
    if (!r || !r->proc) return 0;
    garde_evenement g(*r);
    return r->proc(f, &e);
}

// Sets the dialog's result code before the procedure runs: ERR_ANNULE for a close or item 2, 0 for
// another item. The core's default handling follows only if the procedure answered 0 and the
// dialog is still live and not finished.
int livrer_dialogue(fenetre f, fen_evt& e)
{
    fen_rec* r = fen_si(f);
    if (!r) return 0;
    if (e.w[0] == EV_FERMER || (e.w[0] == EV_ITEM && e.w[1] == 2)) r->code_fin = ERR_ANNULE;
    else if (e.w[0] == EV_ITEM) r->code_fin = 0;
    int rep = 0;
    if (r->proc) {
        garde_evenement g(*r);
        rep = r->proc(f, &e);
    }
    r = fen_si(f);
    if (rep == 0 && r && !r->termine) rep = dlg_traiter_defaut(f, e);
    return rep;
}

namespace {
/* Dry loops under way: working code lets the windows breathe, so the loop is not idle. */
int g_boucles_seches = 0;

void taches(contexte_module* ctx)
{
    if (g_boucles_seches) task_next(ctx);
    else task_executer_dues(ctx);
}
} // namespace

// Runs one round and tells whether it did anything; a false answer ends fen_boucle when there is
// no display. A timer that is set but not yet due does not count as work.
bool tour_de_boucle()
{
    noyau& n = k();
    bool fait = false;
    /* Tasks run at every round but never keep a display-less loop alive:
    ** some run at every pass by design. */
    if (n.bureau && fen_si(n.bureau)) taches(fen(n.bureau).ctx);
    if (minuteries_dues()) fait = true;
    if (animations_dues()) fait = true;
    // A handled event ends the round, so without a display painting waits until the queue is
    // empty. Several events that invalidate one window can thus share a single painting.
    if (un_envoi()) return true;
    if (!be().a_ecran() && une_peinture()) return true;
    return fait;
}

namespace {

int commande_livrer(fenetre cible, int32_t id)
{
    fen_evt e;
    e.w[0] = EV_COMMANDE;
    e.w[1] = id;
    fen_rec& c = fen(cible);
    if (c.genre == FEN_BUREAU) {
        fenetre a = 0;
        // A command sent to the desktop is offered to its active child first and reaches the
        // desktop only if the child answers 0.
        if (fen_get_active(cible, &a) && a) {
            int rep = livrer(a, e);
            if (rep) return rep;
        }
        if (!fen_si(cible)) return 0;
        // The child received a pointer to this event and may have written in it, so the desktop
        // gets a fresh one.
        e = fen_evt();
        e.w[0] = EV_COMMANDE;
        e.w[1] = id;
        return livrer(cible, e);
    }
    return c.est_dialogue ? livrer_dialogue(cible, e) : livrer(cible, e);
}

}  // namespace

int commande_router(fenetre cible, int32_t id)
{
    // Read before delivery, because the target may no longer exist when the Edit command is tried.
    contexte_module* ctx = fen(cible).ctx;
    if (int rep = commande_livrer(cible, id)) return rep;
    /* An Edit command that no window took belongs to the focused text field. */
    if (int operation = edition_commande(id)) {
        dlg_edit(ctx, operation);
        return 1;
    }
    return 0;
}

// Takes in a new position without calling fenetre_maj, unlike fen_set_pos. An unchanged position
// stops here, so it brings no EV_TAILLE.
void fen_deplacee(fen_rec& f, const rect& pos)
{
    if (pos == f.pos) return;
    f.pos = pos;
    port_fenetre_maj(f);
    fen_evt e;
    e.w[0] = EV_TAILLE;
    livrer(f.id, e);
}

/* Paints a window now through event 19 with the update rectangle in pixels. */
void peindre(fen_rec& f, const rect& zone_px)
{
    port_rec& p = prt(f.port);
    rect client = client_px(f);
    rect zone;
    // The zone is cut to the client area; if nothing is left, the procedure is not called and
    // nothing is erased.
    if (!rect_intersect(&zone, &zone_px, &client)) return;
    surface* s = be().surface_fenetre(f);
    if (s && zone == client) s->effacer();
    else if (s) s->effacer_dans(zone);
    if (!f.est_dialogue) {
        fen_evt e;
        e.w[0] = EV_PEINDRE;
        e.w[1] = intptr_t(p.id);
        rect u = px_vers_unites(p, zone);
        e.w[2] = u.x1;
        e.w[3] = u.y1;
        e.w[4] = u.x2;
        e.w[5] = u.y2;
        g_push(p.id);
        g_set_clip_rect(p.id, &u);
        fenetre id = f.id;
        try {
            livrer(id, e);
        } catch (...) {
            if (k().ports.count(p.id)) g_pop(p.id);
            throw;
        }
        if (!k().ports.count(p.id)) return;
        g_pop(p.id);
        // The procedure can paint in steps: with w[10] at 1, the rectangle it left in w[6] to
        // w[9], in units, is invalidated again for a later painting.
        if (e.w[10] == 1 && fen_si(id)) {
            rect reste{int32_t(e.w[6]), int32_t(e.w[7]), int32_t(e.w[8]), int32_t(e.w[9])};
            fen_invalide(id, &reste);
        }
        return;
    }
    /* Dialogs: the grids the core draws, then the items the dialog draws. */
    fenetre id = f.id;
    for (auto& c : f.controles)
        if (c->grille && c->visible) grille_dessiner(f, *c);
    // The ids are gathered first because a procedure may change the list of controls while the
    // items are being drawn.
    std::vector<int32_t> items;
    // A CTL_PERSO item with a grid is left out, as grille_dessiner has already drawn it.
    for (auto& c : f.controles)
        if (c->visible && (c->genre == CTL_DESSIN || c->genre == CTL_CASIER || (c->genre == CTL_PERSO && !c->grille)))
            items.push_back(c->id);
    for (int32_t item : items) {
        fen_rec* r = fen_si(id);
        if (!r) return;
        controle* c = ctl_si(id, item);
        if (!c) continue;
        rect inter;
        // Items outside the zone are skipped, but one that is only partly touched gets its whole
        // rectangle in the event.
        if (!rect_intersect(&inter, &c->r, &zone)) continue;
        rect u = px_vers_unites(p, c->r);
        fen_evt e;
        e.w[0] = EV_ITEM_DESSINER;
        e.w[1] = item;
        e.w[2] = intptr_t(p.id);
        e.w[3] = u.x1;
        e.w[4] = u.y1;
        e.w[5] = u.x2;
        e.w[6] = u.y2;
        g_push(p.id);
        g_set_clip_rect(p.id, &u);
        try {
            livrer_dialogue(id, e);
        } catch (...) {
            if (k().ports.count(p.id)) g_pop(p.id);
            throw;
        }
        if (k().ports.count(p.id)) g_pop(p.id);
    }
}

rect rect_unites_vers_px(const port_rec& p, const rect& r) { return unites_vers_px(p, r); }

}  // namespace gui

using namespace gui;

int fm_send(fenetre f, fen_evt* e)
{
    fen_rec* r = fen_si(f);
    if (!r) return 0;
    return r->est_dialogue ? livrer_dialogue(f, *e) : livrer(f, *e);
}

// Sends the event to the window's children, then to the top-level windows it owns. The first
// answer of 0 stops the round and is returned; a window without a procedure also answers 0. With
// no one to ask, the result is 1.
int fm_send_enfants(fenetre f, fen_evt* e, int)
{
    fen_rec& r = fen(f);
    std::vector<fenetre> enfants = r.enfants;
    for (fenetre h : k().hauts)
        if (fen_rec* x = fen_si(h); x && x->parent == f) enfants.push_back(h);
    for (fenetre c : enfants) {
        if (!fen_si(c)) continue;
        // Each window gets its own copy, so what one procedure writes reaches neither the next one
        // nor the caller.
        fen_evt copie = *e;
        if (fm_send(c, &copie) == 0) return 0;
    }
    return 1;
}

// The event is copied into the queue and delivered in a later round. If the window is destroyed
// before that, retirer_des_listes drops it.
void fm_poster(fenetre f, const fen_evt& e)
{
    fen(f);
    k().file.push_back({f, e});
    be().reveiller();
}

// Closing depends on the kind of window: the desktop ends the loop without being destroyed, a
// dialog is terminated, and other windows are destroyed.
int fen_defaut(fenetre f, fen_evt* e)
{
    fen_rec* r = fen_si(f);
    if (!r) return 0;
    switch (e->w[0]) {
    case EV_FERMER:
        if (r->genre == FEN_BUREAU) {
            fen_quitter(f, 0);
        } else if (r->est_dialogue) {
            dlg_terminer(f);
        } else {
            fen_detruire(f);
        }
        return 1;
    case EV_CARACTERE:
    case EV_TOUCHE:
        /* A child passes keys on to its parent. */
        if (r->genre == FEN_DOCUMENT && r->parent) return fm_send(r->parent, e);
        return 0;
    default:
        return 0;
    }
}

int fen_boucle(contexte_module*)
{
    noyau& n = k();
    n.quitter = false;
    n.niveau_boucle++;
    // Lowers the loop level on every way out, including an exception from a procedure.
    struct sortie {
        noyau& n;
        ~sortie() { n.niveau_boucle--; }
    } s{n};
    if (be().a_ecran()) {
        be().boucle(&n.quitter);
    } else {
        while (!n.quitter && tour_de_boucle()) {
        }
    }
    // Cleared on leaving so that a quit ends this loop and not the one it may be nested in.
    n.quitter = false;
    return n.code_quitter;
}

// Makes one pass for code that is busy with a long job. Without a display it runs tasks,
// animations, the events already queued and at most one painting; due timers are left to
// tour_de_boucle.
int fen_boucle_sec(contexte_module*, fenetre)
{
    noyau& n = k();
    ++g_boucles_seches;
    a_la_sortie fin([] { --g_boucles_seches; });
    if (be().a_ecran()) {
        be().boucle_sec();
        return 1;
    }
    /* What is waiting now, not what this round's events bring. */
    size_t attente = n.file.size();
    int fait = 0;
    if (n.bureau && fen_si(n.bureau)) task_next(fen(n.bureau).ctx);
    /* A clip's frame that is due is waiting too: a long job that lets its window breathe sees it move. */
    if (animations_dues()) fait = 1;
    // If three events wait and the first posts two more, three are handled and two remain. The
    // queue is tested as well because a delivery may shorten it, for instance by destroying a
    // window.
    for (size_t i = 0; i < attente && !n.file.empty(); ++i) {
        envoi x = n.file.front();
        n.file.pop_front();
        if (fen_si(x.f)) fm_send(x.f, &x.e);
        fait = 1;
    }
    for (auto& [id, f] : n.fenetres)
        if (!f->detruite && f->a_invalide && f->montre) {
            fen_peindre(id);
            fait = 1;
            break;
        }
    return fait;
}

void fen_quitter(fenetre, int code)
{
    k().quitter = true;
    k().code_quitter = code;
    be().reveiller();
}

int fen_event_available(contexte_module*)
{
    return !k().file.empty() || be().entree_en_attente() ? 1 : 0;
}

// Takes a rectangle in units, or null for the whole client area, and keeps it in pixels. A
// rectangle outside the client area changes nothing.
void fen_invalide(fenetre f, const rect* r)
{
    fen_rec& x = fen(f);
    rect client = client_px(x);
    rect zone = client;
    if (r) {
        rect z = unites_vers_px(prt(x.port), *r);
        if (!rect_intersect(&zone, &z, &client)) return;
    }
    // One enclosing rectangle is kept, not a list: {0, 0, 10, 10} and {90, 90, 100, 100} give {0,
    // 0, 100, 100}.
    if (x.a_invalide) rect_union(&x.invalide, &x.invalide, &zone);
    else x.invalide = zone;
    x.a_invalide = true;
    be().fenetre_invalider(x);
}

void fen_peindre(fenetre f)
{
    fen_rec* x = fen_si(f);
    if (!x || !x->a_invalide) return;
    be().peindre_maintenant(*x);
}

int fen_rect_in_invalid_rgn(fenetre f, const rect* r)
{
    fen_rec& x = fen(f);
    if (!x.a_invalide) return 0;
    rect z = unites_vers_px(prt(x.port), *r), inter;
    return rect_intersect(&inter, &z, &x.invalide);
}

port_h fen_get_port(fenetre f)
{
    return fen(f).port;
}

// The distances are ignored: the area is marked for repainting instead of having its pixels moved.
void fen_scroll2(fenetre f, int32_t, int32_t, const rect* r)
{
    fen_invalide(f, r);
}

void scroll_set(fenetre f, int barre, const int32_t valeurs[4])
{
    fen_rec& x = fen(f);
    // Bar 2 uses the second row; any other value uses the first.
    int i = barre == 2 ? 1 : 0;
    for (int j = 0; j < 4; ++j) x.barres[i][j] = valeurs[j];
    be().fenetre_maj(x, MAJ_BARRES);
}

void scroll_set_pos(fenetre f, int barre, int32_t pos)
{
    fen_rec& x = fen(f);
    int32_t* b = x.barres[barre == 2 ? 1 : 0];
    /* A position stays within the bar's range, as a bar the user drags would. */
    x.barres[barre == 2 ? 1 : 0][2] = std::clamp(pos, b[0], std::max(b[0], b[1]));
    be().fenetre_maj(x, MAJ_BARRES);
}

int32_t scroll_get_pos(fenetre f, int barre)
{
    return fen(f).barres[barre == 2 ? 1 : 0][2];
}

void fen_set_minuterie(fenetre f, int id, uint32_t ms)
{
    fen_rec& x = fen(f);
    // Setting a timer again under the same id replaces it, so its count restarts from now. A delay
    // of 0 becomes 1 ms.
    fen_arreter_minuterie(f, id);
    x.minuteries.push_back({id, std::max<uint32_t>(ms, 1), maintenant_ms() + std::max<uint32_t>(ms, 1)});
    be().reveiller();
}

void fen_arreter_minuterie(fenetre f, int id)
{
    fen_rec& x = fen(f);
    auto& m = x.minuteries;
    m.erase(std::remove_if(m.begin(), m.end(), [&](const minuterie& t) { return t.id == id; }), m.end());
}
