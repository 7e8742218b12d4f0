/*
** platform/base/gui/dlg_creer.cpp  --  creating, running and ending dialogs
**
** A modal dialog is answered, in this order, by a queued script
** (gui_repondre_dialogue), by the user on a display, or, with neither, by
** closing it: a dialog nobody can see is cancelled, never left waiting.
**
** Interface (dlg.h):  dlg_creer2, dlg_creer_modele, dlg_terminer,
**                     dlg_terminer_code, dlg_defaut
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/erreur.h"

#include <sstream>

namespace gui {

namespace {

// Centres `f` over its parent, or over the desktop when it has none. The 1024 by 768 rectangle
// stands in when neither window is found.
void placer(fen_rec& f, int32_t l, int32_t h)
{
    rect parent{0, 0, 1024, 768};
    fenetre p = f.parent ? f.parent : k().bureau;
    if (fen_rec* x = fen_si(p)) {
        parent = x->pos;
        // A document's position is relative to its own parent, so that parent's origin is added
        // before centring.
        if (x->genre == FEN_DOCUMENT) {
            if (fen_rec* b = fen_si(x->parent)) rect_offset(&parent, b->pos.x1, b->pos.y1);
        }
    }
    int32_t x1 = parent.x1 + ((parent.x2 - parent.x1) - l) / 2;
    int32_t y1 = parent.y1 + ((parent.y2 - parent.y1) - h) / 2;
    // Only the top left corner is clamped, and the far corner is computed from the clamped one, so
    // the size is kept. A 500-wide dialog over a parent from 100 to 300 gives x1 = -50 and ends up
    // at 0 to 500.
    f.pos = {std::max(0, x1), std::max(0, y1), std::max(0, x1) + l, std::max(0, y1) + h};
}

std::unique_ptr<controle> controle_de(const dlg_controle_modele& m)
{
    auto c = std::make_unique<controle>();
    c->id = m.id;
    c->genre = m.genre;
    c->style = m.style;
    // The far edges are converted from the sums x + cx and y + cy, so a neighbour starting at that
    // unit lands on the same pixel.
    c->r = {dlu_x(m.x), dlu_y(m.y), dlu_x(m.x + m.cx), dlu_y(m.y + m.cy)};
    c->classe = m.classe;
    c->actif = !(m.style & STYLE_INACTIF);
    c->visible = !(m.style & STYLE_CACHE);
    if (m.style & STYLE_MOT_PASSE) c->masque = '*';
    if (m.genre == CTL_COMBO || m.genre == CTL_ONGLETS) {
        /* A combo's text lists its first entries, one a line. */
        std::istringstream in(m.texte);
        std::string ligne;
        while (std::getline(in, ligne)) {
            // `choix` and `choix_data` grow together, so one index serves both. An empty text adds
            // no entry, while an empty line between two others adds an empty one.
            c->choix.push_back(ligne);
            c->choix_data.push_back(0);
        }
        if (m.genre == CTL_ONGLETS && !c->choix.empty()) c->choix_sel = 0;
    } else {
        c->texte = m.texte;
    }
    if (m.genre == CTL_LISTE) {
        c->liste = std::make_unique<liste_rec>();
        c->liste->multiple = !(m.style & STYLE_CHOIX_SIMPLE);
    }
    if (m.genre == CTL_JAUGE) c->jauge = {0, 100, 0};
    if (m.genre == CTL_PERSO) {
        if (m.classe == "CASIER") c->genre = CTL_CASIER;
        else if (m.classe == "SURFACE") c->genre = CTL_SURFACE;
        else if (m.classe == "ANIMATION") c->genre = CTL_ANIMATION;
        // A "PALETTE" keeps the kind CTL_PERSO, so it is recognised by its class. Animations and
        // owner-drawn controls of other classes get no grid.
        if (m.classe == "PALETTE" || (c->genre != CTL_PERSO && c->genre != CTL_ANIMATION)) grille_creer(*c);
    }
    return c;
}

}  // namespace

// Answers 1 only when it ended the dialog. Sheet pages are left alone here, as are dialogs already
// ended.
int dlg_traiter_defaut(fenetre d, fen_evt& e)
{
    fen_rec* f = fen_si(d);
    if (!f || f->termine || f->onglet) return 0;
    if (e.w[0] == EV_FERMER) {
        dlg_terminer(d);
        return 1;
    }
    if (e.w[0] == EV_ITEM && (e.w[1] == 1 || e.w[1] == 2)) {
        controle* c = ctl_si(d, int32_t(e.w[1]));
        // Ids 1 and 2 end the dialog when they belong to a push button or to no control; a check
        // box numbered 1 does not.
        if (!c || c->genre == CTL_BOUTON) {
            dlg_terminer(d);
            return 1;
        }
    }
    return 0;
}

/* Runs a modal dialog until it ends; the dialog is destroyed afterwards on
** both paths. */
int32_t dlg_executer_modal(fenetre id)
{
    try {
        fen_rec* f = fen_si(id);
        // A dialog that ended during event 1 skips the whole exchange and just gives its code.
        if (f && !f->termine) {
            dlg_repondeur r;
            if (repondeur_suivant(r)) {
                journaliser("dialogue", f->titre, "", 0, 0, 0);
                r(id);
                // The script may have destroyed the window, so it is looked up again after each
                // call. If the dialog is still open it gets a close request, and if its procedure
                // declines that, it is cancelled by force.
                f = fen_si(id);
                if (f && !f->termine) simul_fermer(id);
                f = fen_si(id);
                if (f && !f->termine) dlg_terminer_code(id, ERR_ANNULE);
            } else if (be().a_ecran()) {
                be().dialogue_modal(*f);
            } else {
                journaliser("dialogue", f->titre, "", 0, 0, 0);
                simul_fermer(id);
                f = fen_si(id);
                if (f && !f->termine) dlg_terminer_code(id, ERR_ANNULE);
            }
        }
    } catch (...) {
        if (fen_si(id)) fen_detruire(id);
        throw;
    }
    fen_rec* f = fen_si(id);
    // The code is read before the window goes; a window already destroyed counts as cancelled.
    int32_t code = f ? f->code_fin : ERR_ANNULE;
    if (f) fen_detruire(id);
    return code;
}

}  // namespace gui

using namespace gui;

int gui::dlg_creer_interne(contexte_module* ctx, fenetre* dlg, fenetre parent, const dlg_modele& m, int mode,
                          fen_proc proc, size_t taille_data, const void* data, onglet_rec* o, int32_t page)
{
    fen_rec& f = fen_nouvelle(ctx, mode == DLG_PALETTE ? FEN_PALETTE : FEN_DIALOGUE, parent, proc, taille_data, data);
    f.est_dialogue = true;
    f.onglet = o;
    f.page = page;
    f.mode = mode;
    f.dlg_id = m.id;
    f.titre = m.titre;
    // A sheet page takes the top left corner of the sheet's zone but keeps its own template's
    // size.
    if (o) {
        f.pos = o->zone;
        f.pos.x2 = f.pos.x1 + std::max(1, dlu_x(m.cx));
        f.pos.y2 = f.pos.y1 + std::max(1, dlu_y(m.cy));
    } else {
        placer(f, std::max(1, dlu_x(m.cx)), std::max(1, dlu_y(m.cy)));
    }
    port_fenetre_maj(f);
    for (const auto& c : m.controles) f.controles.push_back(controle_de(c));
    // The first enabled, visible text field, list or combo in template order gets the focus.
    for (auto& c : f.controles)
        if (c->actif && c->visible && (c->genre == CTL_EDIT || c->genre == CTL_LISTE || c->genre == CTL_COMBO)) {
            f.focus = c->id;
            break;
        }
    // Event 1 may destroy the window and leave `f` dangling, so the id is kept for looking it up
    // again. The caller's variable is filled beforehand, so the procedure can already use it.
    fenetre id = f.id;
    if (dlg) *dlg = id;
    be().fenetre_creee(f);
    fen_annoncer_creation(f, data);
    fen_rec* x = fen_si(id);
    if (!x) return 0;
    if (!x->termine && !o) {
        x->montre = true;
        be().fenetre_maj(*x, MAJ_MONTRE);
        fen_invalide(id, nullptr);
    }
    if (mode == DLG_MODAL) {
        int32_t code = dlg_executer_modal(id);
        if (dlg) *dlg = 0;
        return code;
    }
    // Completes an end requested during event 1, which dlg_terminer only marked because the window
    // was still being created.
    if (x->termine) fen_detruire(id);
    return 0;
}

int dlg_creer_modele(contexte_module* ctx, fenetre* dlg, fenetre parent, const dlg_modele& m, int mode,
                     fen_proc proc, size_t taille_data, const void* data)
{
    // A null sheet and page -1 mark a dialog that stands on its own.
    return dlg_creer_interne(ctx, dlg, parent, m, mode, proc, taille_data, data, nullptr, -1);
}

int dlg_creer2(contexte_module* ctx, fenetre* dlg, fenetre parent, void* module, int32_t id, int mode,
               fen_proc proc, size_t taille_data, const void* data)
{
    dlg_modele m;
    if (!dlg_modele_trouver(ctx, module, id, &m))
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "dialogue", std::to_string(id).c_str());
    return dlg_creer_modele(ctx, dlg, parent, m, mode, proc, taille_data, data);
}

// Ending twice is harmless, as the flag is set first. Modal dialogs and sheet pages are only
// marked, so their end code can still be read; a shown modeless one is destroyed at once, and
// pointers to it become invalid.
void dlg_terminer(fenetre dlg)
{
    fen_rec* f = fen_si(dlg);
    if (!f || f->termine) return;
    f->termine = true;
    if (f->mode == DLG_MODAL || f->onglet) {
        be().fenetre_maj(*f, MAJ_TERMINE);
        return;
    }
    /* A modeless dialog still being created is destroyed once event 1 returns. */
    if (f->profondeur > 0 && !f->montre) return;
    fen_detruire(dlg);
}

void dlg_terminer_code(fenetre dlg, int32_t code)
{
    fen_rec* f = fen_si(dlg);
    if (!f) return;
    // Stored before ending, since that may destroy the record. On a dialog already ended but not
    // yet destroyed, the new code replaces the old one.
    f->code_fin = code;
    dlg_terminer(dlg);
}

int dlg_defaut(fenetre dlg, fen_evt* e)
{
    return dlg_traiter_defaut(dlg, *e);
}
