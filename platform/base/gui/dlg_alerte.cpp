/*
** platform/base/gui/dlg_alerte.cpp  --  message boxes, colour and font choosers
**
** Each box asks the script queue first, then the user when there is a
** display; with neither it answers as a user closing it would.  Every box
** shown is written to the journal, whoever answered it.
**
** Interface (dlg.h):  dlg_alerte2, couleur_select, fonte_select
*/
#include "platform/base/gui/gui_int.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace gui {

namespace {

std::vector<int> reponses_possibles(int boutons)
{
    switch (boutons) {
    case BOUTONS_OK_ANNULER: return {REP_OK, REP_ANNULER};
    case BOUTONS_OUI_NON: return {REP_OUI, REP_NON};
    case BOUTONS_OUI_NON_ANNULER: return {REP_OUI, REP_NON, REP_ANNULER};
    default: return {REP_OK};
    }
}

}  // namespace

}  // namespace gui

using namespace gui;

int dlg_alerte2(contexte_module*, const char* titre, const char* texte, int icone, int boutons, int defaut, int, int)
{
    std::vector<int> possibles = reponses_possibles(boutons);
    auto permise = [&](int b) { return std::find(possibles.begin(), possibles.end(), b) != possibles.end(); };
    if (!permise(defaut)) defaut = possibles.front();
    std::string t = titre ? titre : "", x = texte ? texte : "";
    int reponse = defaut;
    int scripte = 0;
    if (reponse_alerte_suivante(scripte)) {
        reponse = permise(scripte) ? scripte : defaut;
    } else if (be().a_ecran()) {
        fenetre parent = fen_get_top(nullptr, FEN_BUREAU);
        reponse = be().alerte(parent, t, x, icone, boutons, defaut);
        if (!permise(reponse)) reponse = defaut;
    }
    journaliser("alerte", t, x, icone, boutons, reponse);
    return reponse;
}

int couleur_select(contexte_module*, fenetre parent, couleur* c)
{
    if (!be().a_ecran()) return 0;
    return be().couleur_choisir(parent, *c);
}

int fonte_select(contexte_module*, fenetre parent, fonte* f)
{
    const std::string depart = std::string(f->nom) + " " + std::to_string(f->taille);
    int ok = 0;
    if (!reponse_fonte_suivante(ok, *f)) ok = be().a_ecran() ? be().fonte_choisir(parent, *f) : 0;
    journaliser("fonte", depart, ok ? std::string(f->nom) + " " + std::to_string(f->taille) : std::string(), 0, 0,
                ok ? 1 : 0);
    return ok ? 1 : 0;
}
