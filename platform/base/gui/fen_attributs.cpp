/*
** platform/base/gui/fen_attributs.cpp  --  a window's data, title, place, visibility and activation
**
** Interface (fen.h):  fen_set_data, fen_get_data, fen_set_titre, fen_get_titre,
**                     fen_get_pos, fen_set_pos, fen_get_taille, fen_montrer,
**                     fen_est_montre, fen_get_active, fen_set_active,
**                     fen_get_top, fen_set_menu, fen_get_menu
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/erreur.h"

#include <algorithm>
#include <cstring>

namespace gui {

// Brings a window to the front of the list that holds it: its parent's enfants for a document,
// hauts for other kinds, and nothing for the desktop. Both lists run front to back, so with
// enfants {7, 5, 9}, raising 9 gives {9, 7, 5}. The backend is not told here; callers do that.
void fen_premier_plan(fen_rec& f)
{
    noyau& n = k();
    if (f.genre == FEN_DOCUMENT) {
        if (fen_rec* p = fen_si(f.parent)) {
            auto& e = p->enfants;
            e.erase(std::remove(e.begin(), e.end(), f.id), e.end());
            e.insert(e.begin(), f.id);
        }
    } else if (f.genre != FEN_BUREAU) {
        n.hauts.erase(std::remove(n.hauts.begin(), n.hauts.end(), f.id), n.hauts.end());
        n.hauts.insert(n.hauts.begin(), f.id);
    }
}

}  // namespace gui

using namespace gui;

void fen_set_data(fenetre f, int slot, intptr_t valeur)
{
    fen_rec& r = fen(f);
    if (slot < 0) raise_erreur_avec_msg(r.ctx, ERR_PRECONDITION, "slot");
    // The vector grows on demand and the gap is filled with zeros: writing slot 6 of a 4-slot
    // window leaves 7 slots, with 4 and 5 at 0.
    if (size_t(slot) >= r.data.size()) r.data.resize(size_t(slot) + 1, 0);
    r.data[size_t(slot)] = valeur;
}

intptr_t fen_get_data(fenetre f, int slot)
{
    fen_rec& r = fen(f);
    // A slot that was never written reads as 0, without an error and without growing the vector.
    if (slot < 0 || size_t(slot) >= r.data.size()) return 0;
    return r.data[size_t(slot)];
}

void fen_set_titre(fenetre f, const char* titre)
{
    fen_rec& r = fen(f);
    r.titre = titre ? titre : "";
    be().fenetre_maj(r, MAJ_TITRE);
}

// Returns the full title length, not the number of bytes copied, so a result of taille or more
// means the text was cut. With taille 4, "Bonjour" stores "Bon" and a final zero, and returns 7. A
// null tampon just asks for the length.
int fen_get_titre(fenetre f, char* tampon, size_t taille)
{
    fen_rec& r = fen(f);
    if (tampon && taille) {
        size_t n = std::min(taille - 1, r.titre.size());
        std::memcpy(tampon, r.titre.data(), n);
        tampon[n] = 0;
    }
    return int(r.titre.size());
}

void fen_get_pos(fenetre f, rect* r, uint32_t* etat)
{
    fen_rec& x = fen(f);
    if (r) *r = x.pos;
    // Visibility is held in montre, apart from etat, and joins the state bits only in this answer.
    if (etat) *etat = x.etat | (x.montre ? FEN_POS_MONTRER : 0u);
}

void fen_set_pos(fenetre f, const rect* r, uint32_t mode, fenetre autre)
{
    fen_rec& x = fen(f);
    rect p = x.pos;
    int32_t l = p.x2 - p.x1, h = p.y2 - p.y1;
    if (r && (mode & FEN_POS_TAILLE)) {
        // A width or height under 1 is raised to 1, so a requested size is never empty or
        // reversed.
        l = std::max(1, r->x2 - r->x1);
        h = std::max(1, r->y2 - r->y1);
    }
    if (r && (mode & FEN_POS_PLACER)) {
        p.x1 = r->x1;
        p.y1 = r->y1;
    }
    // Relative placing comes after FEN_POS_PLACER and overrides it. Next to a window at {100, 100,
    // 500, 400} the result is {124, 124, 524, 424}, unless FEN_POS_TAILLE gave a size of its own.
    if ((mode & FEN_POS_RELATIF) && autre) {
        if (fen_rec* a = fen_si(autre)) {
            p.x1 = a->pos.x1 + 24;
            p.y1 = a->pos.y1 + 24;
            if (!(mode & FEN_POS_TAILLE)) {
                l = a->pos.x2 - a->pos.x1;
                h = a->pos.y2 - a->pos.y1;
            }
        }
    }
    p.x2 = p.x1 + l;
    p.y2 = p.y1 + h;
    bool change = !(p == x.pos);
    x.pos = p;
    // Both bits are replaced by those in mode, so a call that passes neither clears the maximised
    // and minimised state.
    x.etat = (x.etat & ~(FEN_ETAT_MAXI | FEN_ETAT_MINI)) | (mode & (FEN_ETAT_MAXI | FEN_ETAT_MINI));
    unsigned quoi = MAJ_POS;
    if (mode & FEN_POS_MONTRER) {
        x.montre = true;
        quoi |= MAJ_MONTRE;
    }
    if (mode & FEN_POS_DEVANT) {
        fen_premier_plan(x);
        quoi |= MAJ_ACTIF;
    }
    port_fenetre_maj(x);
    be().fenetre_maj(x, quoi);
    // The event comes last because the procedure may destroy the window; x is not used afterwards.
    // A call that only shows or raises the window sends no EV_TAILLE.
    if (change) {
        fen_evt e;
        e.w[0] = EV_TAILLE;
        livrer(f, e);
    }
}

void fen_get_taille(fenetre f, point* taille)
{
    fen_rec& r = fen(f);
    port_rec& p = prt(r.port);
    taille->x = p.r.x2 - p.r.x1;
    taille->y = p.r.y2 - p.r.y1;
}

void fen_montrer(fenetre f, int montrer)
{
    fen_rec& r = fen(f);
    if (r.montre == (montrer != 0)) return;
    r.montre = montrer != 0;
    be().fenetre_maj(r, MAJ_MONTRE);
    if (r.montre) fen_invalide(f, nullptr);
}

int fen_est_montre(fenetre f)
{
    fen_rec* r = fen_si(f);
    return r && r->montre ? 1 : 0;
}

int fen_get_active(fenetre parent, fenetre* actif)
{
    fen_rec* p = fen_si(parent);
    fenetre a = p && fen_si(p->actif) ? p->actif : 0;
    if (actif) *actif = a;
    return a ? 1 : 0;
}

// Raises and shows the window, then, for a document with a live parent, moves the activation: the
// old window is told first, then the new one, then the new one gets EV_MENU_BARRE. A window that
// was already active gets no events.
void fen_set_active(fenetre parent, fenetre f)
{
    fen_rec& x = fen(f);
    if (!parent) parent = x.parent;
    fen_rec* p = fen_si(parent);
    fen_premier_plan(x);
    if (!x.montre) {
        x.montre = true;
        be().fenetre_maj(x, MAJ_MONTRE);
    }
    if (!p || x.genre != FEN_DOCUMENT) {
        be().fenetre_maj(x, MAJ_ACTIF);
        return;
    }
    fenetre ancien = fen_si(p->actif) ? p->actif : 0;
    if (ancien == f) {
        be().fenetre_maj(x, MAJ_ACTIF);
        return;
    }
    // Stored before any event goes out, so a procedure that calls fen_get_active while handling
    // EV_DESACTIVER already finds the new window.
    p->actif = f;
    be().fenetre_maj(x, MAJ_ACTIF);
    fen_evt e;
    if (ancien) {
        e.w[0] = EV_DESACTIVER;
        livrer(ancien, e);
    }
    // The procedure just called may have destroyed f, so its id is looked up again after each
    // delivery.
    if (!fen_si(f)) return;
    e = fen_evt();
    e.w[0] = EV_ACTIVER;
    livrer(f, e);
    if (!fen_si(f)) return;
    e = fen_evt();
    e.w[0] = EV_MENU_BARRE;
    livrer(f, e);
}

// Looks among the desktop's children first, then in hauts. As both lists run front to back, the
// first match is the foremost of its list.
fenetre fen_get_top(contexte_module*, int genre)
{
    noyau& n = k();
    if (genre == FEN_BUREAU) return fen_si(n.bureau) ? n.bureau : 0;
    if (fen_rec* b = fen_si(n.bureau))
        for (fenetre c : b->enfants)
            if (fen_rec* x = fen_si(c); x && x->genre == genre) return c;
    for (fenetre h : n.hauts)
        if (fen_rec* x = fen_si(h); x && x->genre == genre) return h;
    return 0;
}

void fen_set_menu(fenetre f, menu_h m)
{
    fen_rec& r = fen(f);
    if (r.menu == m) return;
    if (r.menu) {
        // The old menu is released only if it still names this window, since another window may
        // have taken it over meanwhile.
        if (auto it = k().menus.find(r.menu); it != k().menus.end() && it->second->fen == f) it->second->fen = 0;
    }
    r.menu = m;
    if (m) men(m).fen = f;
    be().fenetre_maj(r, MAJ_MENU);
}

menu_h fen_get_menu(fenetre f)
{
    return fen(f).menu;
}
