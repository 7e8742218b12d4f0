/*
** platform/base/gui/fen_taille.cpp  --  dialogs whose items follow their size; text measures
**
** A resizable dialog (a text viewer, an object screen's page) is laid out
** once, at its template's size; when the user makes it bigger, the items
** that reach its right or bottom edge follow that edge, so that a list or a
** text field grows with the window and the buttons under it stay under it.
** Places are always computed from the template's, never from the last
** layout, so that growing and shrinking back gives the template again.
**
** Interface (fen.h):  fen_init_taille, fen_set_taille, fen_exit_taille, fen_get_caracteristique
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/erreur.h"

#include <algorithm>

namespace gui {

namespace {

/* Where an item goes along one axis when the dialog is `ecart` pixels
** bigger than its template's `taille`: an item in the far half moves with
** the far edge, one that spans the middle stretches, one in the near half
** stays.  Buttons and boxes keep their size: they go with the half their
** centre lies in. */
void suivre(int32_t& debut, int32_t& fin, int32_t taille, int32_t ecart, bool taille_fixe)
{
    int32_t milieu = taille / 2;
    if (taille_fixe ? (debut + fin) / 2 >= milieu : debut >= milieu) {
        debut += ecart;
        fin += ecart;
    } else if (!taille_fixe && fin > milieu) {
        fin += ecart;
    }
}

bool taille_fixe(int genre)
{
    return genre == CTL_BOUTON || genre == CTL_PORTE || genre == CTL_RADIO || genre == CTL_POPUP || genre == CTL_COMBO;
}

void disposer(fenetre dlg)
{
    fen_rec& f = fen(dlg);
    if (!f.taille) return;
    const suivi_taille& s = *f.taille;
    int32_t dx = std::max(0, (f.pos.x2 - f.pos.x1) - s.l0);
    int32_t dy = std::max(0, (f.pos.y2 - f.pos.y1) - s.h0);
    for (const auto& [id, r0] : s.places) {
        controle* c = ctl_si(dlg, id);
        if (!c) continue;
        rect r = r0;
        suivre(r.x1, r.x2, s.l0, dx, taille_fixe(c->genre));
        suivre(r.y1, r.y2, s.h0, dy, taille_fixe(c->genre));
        rect avant;
        dlg_get_item_rect(dlg, id, &avant);
        if (!(avant == r)) dlg_set_item_rect(dlg, id, &r);
    }
}

void noter(fen_rec& f, fen_taille* t)
{
    if (!t) return;
    t->largeur = f.pos.x2 - f.pos.x1;
    t->hauteur = f.pos.y2 - f.pos.y1;
}

}  // namespace

}  // namespace gui

using namespace gui;

void fen_init_taille(fenetre dlg, fen_taille* t)
{
    fen_rec& f = fen(dlg);
    auto s = std::make_unique<suivi_taille>();
    s->l0 = f.pos.x2 - f.pos.x1;
    s->h0 = f.pos.y2 - f.pos.y1;
    for (const auto& c : f.controles) s->places.emplace_back(c->id, c->r);
    f.taille = std::move(s);
    if (t && t->largeur > 0 && t->hauteur > 0) {
        rect r{0, 0, t->largeur, t->hauteur};
        fen_set_pos(dlg, &r, FEN_POS_TAILLE);
    }
    /* The owner's EV_TAILLE has run fen_set_taille when it tracks; once more does no harm. */
    if (fen_si(dlg)) {
        disposer(dlg);
        noter(fen(dlg), t);
    }
}

void fen_set_taille(fenetre dlg, fen_taille* t)
{
    fen_rec& f = fen(dlg);
    if (!f.taille) return;
    disposer(dlg);
    noter(f, t);
}

void fen_exit_taille(fenetre dlg, fen_taille* t)
{
    fen_rec* f = fen_si(dlg);
    if (!f) return;
    if (f->taille) noter(*f, t);
    f->taille.reset();
}

int32_t fen_get_caracteristique(fenetre f, int genre)
{
    fen(f);
    /* Dialog units are a quarter of a character across and an eighth down. */
    switch (genre) {
    case FEN_CAR_LARGEUR: return dlu_x(4);
    case FEN_CAR_HAUTEUR: return dlu_y(8);
    case FEN_CAR_LIGNE_LISTE: return liste_hauteur_ligne();
    default: raise_erreur_avec_msg(nullptr, ERR_PRECONDITION, "fen_get_caracteristique", std::to_string(genre).c_str());
    }
}
