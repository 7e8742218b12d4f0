/*
** platform/base/gui/attente.cpp  --  cursors, wait objects, beeps and the progress window
**
** The progress window is a modeless dialog of our own (text, gauge,
** Cancel), one for the process.  Working code advances it thousands of
** times a second, so messages are pumped at most every 100 ms; the Cancel
** press is kept and raised (ERR_ANNULE) by the next advancing operation.
**
** Interface (attente.h):  curseur_load, curseur_get, curseur_set,
**                         curseur_normal_set, wait_init, wait_exec,
**                         progress_cmd
*/
#include "platform/base/gui/attente.h"
#include "platform/base/gui/gui_int.h"
#include "platform/base/erreur.h"

#include <algorithm>

namespace gui {

namespace {

std::unordered_map<uint32_t, int>& formes()
{
    static std::unordered_map<uint32_t, int> f;
    return f;
}

curseur_h& curseur_courant()
{
    static curseur_h c = CURSEUR_FLECHE;
    return c;
}

int forme_de(curseur_h c)
{
    if (c >= CURSEUR_FLECHE && c <= CURSEUR_DEPLACER) return int(c);
    auto it = formes().find(c);
    return it == formes().end() ? CURSEUR_FLECHE : it->second;
}

/* ---- the progress window ---- */

enum : int32_t { ITEM_ANNULER = 2, ITEM_TEXTE = 3, ITEM_JAUGE = 4 };

struct progression {
    fenetre fen = 0;
    bool annule = false;
    bool animation = false;
    int32_t total = 0, position = 0, tour = 0;
    uint64_t derniere_pompe = 0;
};

progression& pr()
{
    static progression p;
    return p;
}

int progression_proc(fenetre, fen_evt* e)
{
    if (e->w[0] == EV_ITEM && e->w[1] == ITEM_ANNULER) {
        pr().annule = true;
        return 1;
    }
    if (e->w[0] == EV_FERMER) {
        pr().annule = true;
        return 1;
    }
    if (e->w[0] == EV_DETRUIRE) pr().fen = 0;
    return 0;
}

const dlg_modele& modele_progression()
{
    static dlg_modele m = [] {
        dlg_modele d;
        d.id = -1;
        d.cx = 220;
        d.cy = 70;
        dlg_controle_modele t;
        t.id = ITEM_TEXTE;
        t.genre = CTL_TEXTE;
        t.x = 10, t.y = 8, t.cx = 200, t.cy = 12;
        dlg_controle_modele j;
        j.id = ITEM_JAUGE;
        j.genre = CTL_JAUGE;
        j.x = 10, j.y = 24, j.cx = 200, j.cy = 10;
        dlg_controle_modele b;
        b.id = ITEM_ANNULER;
        b.genre = CTL_BOUTON;
        b.texte = "Cancel";
        b.x = 85, b.y = 44, b.cx = 50, b.cy = 14;
        d.controles = {t, j, b};
        return d;
    }();
    return m;
}

/* True when messages ran: they may have closed the window. */
bool pomper(contexte_module* ctx)
{
    uint64_t t = maintenant_ms();
    if (t - pr().derniere_pompe < 100) return false;
    pr().derniere_pompe = t;
    fen_boucle_sec(ctx, pr().fen);
    return true;
}

/* dlg_set_jauge on a window already found: an advance comes with every
** record read, and each look-up of the window by its handle is a hash.  A
** gauge that would show what it shows already is not written again. */
void jauge_poser(fen_rec& f, int32_t maximum, int32_t position)
{
    controle& c = ctl(f, ITEM_JAUGE);
    const int32_t m = std::max(0, maximum), pos = std::clamp(position, 0, m);
    std::vector<int32_t>& j = c.jauge;
    if (j.size() == 3 && j[0] == 0 && j[1] == m && j[2] == pos) return;
    j = {0, m, pos};
    be().controle_maj(f, c, MAJ_CTL_ETAT);
}

/* `f`: the progress window, as progress_cmd found it (null: none). */
void avancer(contexte_module* ctx, fen_rec* f, int32_t pas)
{
    progression& p = pr();
    if (!f) return;
    const bool pompe = pomper(ctx);
    if (p.annule) raise_erreur_avec_msg(ctx, ERR_ANNULE);
    if (pompe && !(f = fen_si(p.fen))) return;
    if (p.animation) {
        p.tour = (p.tour + 1) % 100;
        jauge_poser(*f, 100, p.tour);
    } else if (pas) {
        p.position = std::min(p.total, p.position + pas);
        jauge_poser(*f, std::max(1, p.total), p.position);
    }
}

void fermer()
{
    progression& p = pr();
    fenetre f = p.fen;
    p = progression();
    if (f && fen_si(f)) fen_detruire(f);
}

}  // namespace

fenetre progression_fenetre(contexte_module*)
{
    return pr().fen && fen_si(pr().fen) ? pr().fen : 0;
}

}  // namespace gui

using namespace gui;

int curseur_load(contexte_module*, curseur_h* c, int32_t id)
{
    /* The program's own cursors (the SQL wait, the tools' crosshairs) are
    ** shown with the toolkit's nearest shape: 1600 waits, the others aim. */
    curseur_h h = nouvel_id();
    formes()[h] = id == 1600 ? CURSEUR_ATTENTE : CURSEUR_CROIX;
    *c = h;
    return 0;
}

void curseur_get(contexte_module*, curseur_h* c)
{
    *c = curseur_courant();
}

void curseur_set(contexte_module*, curseur_h c)
{
    curseur_courant() = c;
    k().curseur = forme_de(c);
    be().curseur(k().curseur);
}

void curseur_normal_set(contexte_module* ctx)
{
    curseur_set(ctx, CURSEUR_FLECHE);
}

void wait_init(contexte_module* ctx, wait_rec* w, wait_fn fn)
{
    w->ctx = ctx;
    w->fn = fn;
    curseur_get(ctx, &w->sauve);
    w->actif = 1;
    curseur_set(ctx, CURSEUR_ATTENTE);
    if (fn) fn(w, 0, 0);
}

int wait_exec(wait_rec* w, int requete, intptr_t argument)
{
    if (requete == 2) {
        int r = 0;
        if (w->fn) r = w->fn(w, 2, argument);
        if (w->actif) curseur_set(w->ctx, w->sauve);
        w->actif = 0;
        return r;
    }
    return w->fn ? w->fn(w, requete, argument) : 0;
}

int progress_cmd(contexte_module* ctx, int operation)
{
    return progress_cmd(ctx, operation, 0, 0);
}

int progress_cmd(contexte_module* ctx, int operation, const char* texte)
{
    if (operation != PROGRESS_TEXTE) return progress_cmd(ctx, operation, 0, 0);
    if (fenetre f = progression_fenetre(ctx)) dlg_set_libelle(f, ITEM_TEXTE, texte);
    return 0;
}

int progress_cmd(contexte_module* ctx, int operation, int32_t a, int32_t b)
{
    progression& p = pr();
    /* Asked after every record: the answer needs no window. */
    if (operation == PROGRESS_ANNULE) return p.annule ? 1 : 0;
    fen_rec* rec = p.fen ? fen_si(p.fen) : nullptr;
    if (!rec) p.fen = 0;
    switch (operation) {
    case PROGRESS_OUVRIR: {
        if (p.fen) return 0;
        p = progression();
        fenetre f = 0;
        dlg_creer_modele(ctx, &f, fen_get_top(ctx, FEN_BUREAU), modele_progression(), DLG_NON_MODAL,
                         progression_proc, 0, nullptr);
        p.fen = f;
        dlg_enable_item(f, ITEM_ANNULER, b != 0);
        return 0;
    }
    case PROGRESS_FERMER:
    case PROGRESS_ABANDON:
        fermer();
        return 0;
    case PROGRESS_MONTRER:
        if (p.fen) fen_montrer(p.fen, 1);
        return 0;
    case PROGRESS_JAUGE:
    case PROGRESS_VERS_JAUGE:
        p.animation = false;
        p.total = std::max(0, a);
        p.position = 0;
        if (p.fen) dlg_set_jauge(p.fen, ITEM_JAUGE, 0, std::max(1, p.total), 0);
        return 0;
    case PROGRESS_ANIMATION:
    case PROGRESS_VERS_ANIMATION:
        p.animation = true;
        return 0;
    case PROGRESS_JAUGE_FIN:
        return 0;
    case PROGRESS_AVANCER:
        avancer(ctx, rec, a);
        return 0;
    case PROGRESS_TOURNER:
        avancer(ctx, rec, 0);
        return 0;
    case PROGRESS_OUVERT:
        return p.fen ? 1 : 0;
    case PROGRESS_EST_ANIMATION:
        return p.fen && p.animation ? 1 : 0;
    case PROGRESS_ANNULABLE:
        if (p.fen) dlg_enable_item(p.fen, ITEM_ANNULER, a != 0);
        return 0;
    default:
        return 0;
    }
}
