/*
** platform/base/gui/fen_creer.cpp  --  creating and destroying windows
**
** A window destroyed while one of its own events runs is unhooked at once
** (it is no longer live for any caller) but its record stays until that
** event returns, so that the procedure never runs on freed memory.
**
** Interface (fen.h):  fen_creer_desktop, fen_detruire_desktop, fen_creer,
**                     fen_detruire, fen_existe, fen_get_type, fen_get_parent,
**                     fen_get_contexte, fen_get_proc, fen_set_proc,
**                     fen_get_nb_possible, fen_nb_enfants, fen_enfant
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/erreur.h"

#include <algorithm>
#include <cstring>

namespace gui {

namespace {

// Counts live windows only; a destroyed record waiting for its event to return does not use up the
// quota.
int nb_fenetres()
{
    int n = 0;
    for (auto& [id, f] : k().fenetres)
        if (!f->detruite) ++n;
    return n;
}

void placer_par_defaut(fen_rec& f)
{
    noyau& n = k();
    if (f.genre == FEN_BUREAU) {
        f.pos = {0, 0, 1024, 768};
    } else if (f.genre == FEN_DOCUMENT) {
        int decalage = 0;
        // Documents are staggered by 24 pixels and start over after eight. The new window is not
        // yet in enfants, so with 3 children it opens at {72, 72, 712, 552}, and with 8 it is back
        // at 0.
        if (fen_rec* p = fen_si(f.parent)) decalage = int(p->enfants.size() % 8) * 24;
        f.pos = {decalage, decalage, decalage + 640, decalage + 480};
    } else {
        f.pos = {100, 100, 500, 400};
    }
    (void)n;
}

// Removes each reference that the parent, the top-level list, the desktop field and the queue hold
// to this window. The record itself stays in the map.
void retirer_des_listes(fen_rec& f)
{
    noyau& n = k();
    if (fen_rec* p = fen_si(f.parent)) {
        auto& e = p->enfants;
        e.erase(std::remove(e.begin(), e.end(), f.id), e.end());
        if (p->actif == f.id) p->actif = 0;
    }
    n.hauts.erase(std::remove(n.hauts.begin(), n.hauts.end(), f.id), n.hauts.end());
    if (n.bureau == f.id) n.bureau = 0;
    /* Queued events for a window that is gone are dropped, never delivered. */
    n.file.erase(std::remove_if(n.file.begin(), n.file.end(), [&](const envoi& e) { return e.f == f.id; }),
                 n.file.end());
}

// Frees the record only once it is both destroyed and out of its procedure. It is tried at
// destruction and again when an event returns, so whichever comes last does the work.
void liberer_si_libre(fenetre id)
{
    auto& m = k().fenetres;
    auto it = m.find(id);
    if (it != m.end() && it->second->detruite && it->second->profondeur == 0) m.erase(it);
}

}  // namespace

// Builds and registers a record, hidden and unknown to the backend; the caller shows it, tells the
// backend and sends EV_CREER. The quota and the parent are checked first, so a refusal leaves
// nothing behind.
fen_rec& fen_nouvelle(contexte_module* ctx, int genre, fenetre parent, fen_proc proc, size_t taille,
                      const void* data)
{
    noyau& n = k();
    if (nb_fenetres() >= n.nb_max) raise_erreur_avec_msg(ctx, ERR_FENETRES);
    if (parent && !fen_si(parent)) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "fenetre parente");

    auto r = std::make_unique<fen_rec>();
    fen_rec& f = *r;
    f.id = nouvel_id();
    f.genre = genre;
    f.parent = parent;
    f.ctx = ctx;
    f.proc = proc;
    // The size in bytes is rounded up to whole slots, with a minimum of 4. With 8-byte slots, 33
    // bytes give 5 slots.
    size_t nb_slots = std::max<size_t>(4, (taille + sizeof(intptr_t) - 1) / sizeof(intptr_t));
    f.data.assign(nb_slots, 0);
    if (data && taille) {
        std::memcpy(f.data.data(), data, taille);
        // A second copy of the creation bytes is kept apart, so later calls to fen_set_data do not
        // alter it.
        f.donnees_creation.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + taille);
    }
    placer_par_defaut(f);
    // Moving the pointer does not move the record, so the reference f remains valid.
    n.fenetres.emplace(f.id, std::move(r));

    if (genre == FEN_DOCUMENT && parent) {
        fen(parent).enfants.insert(fen(parent).enfants.begin(), f.id);
    } else if (genre != FEN_BUREAU) {
        n.hauts.insert(n.hauts.begin(), f.id);
    }
    f.port = port_nouveau(ctx, PORT_FENETRE, f.id, nullptr);
    return f;
}

/* Sends event 1; a failure unhooks the window without event 4 (its
** procedure undoes what it began) and travels on. */
void fen_annoncer_creation(fen_rec& f, const void* data)
{
    fenetre id = f.id;
    fen_evt e;
    e.w[0] = EV_CREER;
    e.w[1] = reinterpret_cast<intptr_t>(data);
    try {
        livrer(id, e);
    } catch (...) {
        if (fen_rec* r = fen_si(id)) {
            // Without a procedure, fen_detruire skips EV_DETRUIRE and goes straight to the
            // removal.
            r->proc = nullptr;
            fen_detruire(id);
        }
        throw;
    }
}

// Takes a window apart once its procedure has been told: children, owned windows, lists, backend,
// port and menu, then the activation of a sibling. Procedures run along the way, so the record is
// looked up again after each of them.
void fen_detruire_rec(fenetre id)
{
    fen_rec* r = fen_si(id);
    if (!r) return;
    /* Children first, front to back. */
    while (!r->enfants.empty()) {
        // A destroyed child removes itself from enfants, which moves the loop forward; a dead id
        // has to be erased by hand.
        fenetre c = r->enfants.front();
        if (fen_si(c)) fen_detruire(c);
        else r->enfants.erase(r->enfants.begin());
        r = fen_si(id);
        if (!r) return;
    }
    /* Dialogs and palettes owned by this window go with it. */
    std::vector<fenetre> possedees;
    // Gathered beforehand because each destruction edits hauts.
    for (fenetre h : k().hauts)
        if (fen_rec* x = fen_si(h); x && x->parent == id) possedees.push_back(h);
    for (fenetre h : possedees)
        if (fen_si(h)) fen_detruire(h);
    r = fen_si(id);
    if (!r) return;

    // The parent and the active state are read now, since retirer_des_listes clears the parent's
    // actif and the record may be freed before they are used.
    fenetre parent = r->parent;
    bool etait_actif = false;
    if (fen_rec* p = fen_si(parent)) etait_actif = p->actif == id;
    r->detruite = true;
    for (auto& m : r->minuteries) (void)m;
    r->minuteries.clear();
    retirer_des_listes(*r);
    be().fenetre_detruite(*r);
    if (r->port) {
        auto& ports = k().ports;
        ports.erase(r->port);
        r->port = 0;
    }
    if (r->menu) {
        if (auto it = k().menus.find(r->menu); it != k().menus.end() && it->second->fen == id)
            it->second->fen = 0;
    }
    liberer_si_libre(id);

    /* The next child in line becomes active. */
    if (etait_actif) {
        if (fen_rec* p = fen_si(parent)) {
            // The list runs front to back, so the foremost visible sibling takes over. If the
            // desktop has none left, it gets EV_MENU_BARRE itself.
            for (fenetre c : p->enfants) {
                if (fen_rec* x = fen_si(c); x && x->montre) {
                    fen_set_active(parent, c);
                    return;
                }
            }
            if (p->genre == FEN_BUREAU) {
                fen_evt e;
                e.w[0] = EV_MENU_BARRE;
                livrer(parent, e);
            }
        }
    }
}

/* Called when an event on a window returns: frees a record destroyed meanwhile. */
void fen_fin_evenement(fenetre id)
{
    liberer_si_libre(id);
}

}  // namespace gui

using namespace gui;

int fen_creer_desktop(contexte_module* ctx, fenetre* desktop, fen_proc cb, const char* titre, int)
{
    noyau& n = k();
    if (n.bureau && fen_si(n.bureau)) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "bureau");
    fen_rec& f = fen_nouvelle(ctx, FEN_BUREAU, 0, cb, 0, nullptr);
    f.titre = titre ? titre : "";
    f.montre = true;
    // Set before EV_CREER, so the desktop's procedure can already create children that default to
    // it as their parent.
    n.bureau = f.id;
    *desktop = f.id;
    be().fenetre_creee(f);
    fen_annoncer_creation(f, nullptr);
    return 0;
}

void fen_detruire_desktop(fenetre desktop)
{
    noyau& n = k();
    /* Every top-level window, then the desktop with its children. */
    while (true) {
        // The search starts again each time, because destroying one window may also remove the
        // windows it owns from hauts.
        auto it = std::find_if(n.hauts.begin(), n.hauts.end(), [](fenetre h) { return fen_si(h) != nullptr; });
        if (it == n.hauts.end()) break;
        fen_detruire(*it);
    }
    n.hauts.clear();
    if (fen_si(desktop)) fen_detruire(desktop);
}

int fen_creer(contexte_module* ctx, fenetre* f, fenetre parent, fen_proc proc, size_t taille_data,
              const void* data)
{
    // A zero parent means the desktop. If there is no desktop either, the window becomes a
    // top-level FEN_TEXTE.
    if (!parent) parent = k().bureau;
    fen_rec& r = fen_nouvelle(ctx, parent ? FEN_DOCUMENT : FEN_TEXTE, parent, proc, taille_data, data);
    r.montre = true;
    // The id is kept because the procedure may destroy the window during EV_CREER, after which r
    // must not be used.
    fenetre id = r.id;
    *f = id;
    be().fenetre_creee(r);
    fen_annoncer_creation(r, data);
    if (fen_si(id) && parent) fen_set_active(parent, id);
    return 0;
}

// Sends EV_DETRUIRE while the children, port and menu still exist, then takes the window apart.
// The raised profondeur holds the record in memory during the call, and an exception does not stop
// the removal: it travels on afterwards.
void fen_detruire(fenetre f)
{
    fen_rec* r = fen_si(f);
    if (!r) return;
    fen_evt e;
    e.w[0] = EV_DETRUIRE;
    if (r->proc) {
        r->profondeur++;
        try {
            r->proc(f, &e);
        } catch (...) {
            r->profondeur--;
            fen_detruire_rec(f);
            fen_fin_evenement(f);
            throw;
        }
        r->profondeur--;
    }
    fen_detruire_rec(f);
    fen_fin_evenement(f);
}

int fen_existe(fenetre f) { return fen_si(f) ? 1 : 0; }
int fen_get_type(fenetre f) { return fen(f).genre; }
fenetre fen_get_parent(fenetre f) { return fen(f).parent; }
contexte_module* fen_get_contexte(fenetre f) { return fen(f).ctx; }
fen_proc fen_get_proc(fenetre f) { return fen(f).proc; }
void fen_set_proc(fenetre f, fen_proc p) { fen(f).proc = p; }

int fen_get_nb_possible(contexte_module*)
{
    // Stays at 0 if more windows are live than nb_max allows.
    return std::max(0, k().nb_max - nb_fenetres());
}

int fen_nb_enfants(fenetre f)
{
    fen_rec& r = fen(f);
    int n = 0;
    for (fenetre c : r.enfants)
        if (fen_si(c)) ++n;
    return n;
}

// The index counts live children from 0 at the front, so activating a child changes the numbering.
// An index out of range gives 0.
fenetre fen_enfant(fenetre f, int indice)
{
    fen_rec& r = fen(f);
    int n = 0;
    for (fenetre c : r.enfants) {
        if (!fen_si(c)) continue;
        if (n++ == indice) return c;
    }
    return 0;
}
