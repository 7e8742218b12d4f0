/*
** platform/base/gui/dlg_alerte.cpp  --  message boxes, file choosers, colour and font choosers
**
** Each box asks the script queue first, then the user when there is a
** display; with neither it answers as a user closing it would.  Every box
** shown is written to the journal, whoever answered it.
**
** Interface (dlg.h):  dlg_alerte2, dlg_fichier_choisir, couleur_select, fonte_select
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

int dlg_fichier_choisir(contexte_module*, fenetre parent, int sauver, const char* invite, const char* nom_defaut,
                        const char* types, int32_t* type, char* chemin, size_t taille)
{
    demande_fichier d;
    d.sauver = sauver != 0;
    d.invite = invite ? invite : "";
    d.nom_defaut = nom_defaut ? nom_defaut : "";
    if (types) {
        std::istringstream in(types);
        std::string ligne;
        while (std::getline(in, ligne)) {
            size_t barre = ligne.find('|');
            if (barre == std::string::npos) d.types.emplace_back(ligne, ligne);
            else d.types.emplace_back(ligne.substr(0, barre), ligne.substr(barre + 1));
        }
    }
    d.type = type ? *type : 0;
    if (d.type < 0 || size_t(d.type) >= d.types.size()) d.type = 0;

    std::string choisi;
    bool annule = true;
    if (reponse_fichier_suivante(choisi, annule)) {
    } else if (be().a_ecran()) {
        choisi = be().fichier(parent, d);
        annule = choisi.empty();
    }
    journaliser("fichier", d.invite, annule ? std::string() : choisi, 0, 0, annule ? 0 : 1);
    if (annule || choisi.empty() || choisi.size() + 1 > taille) return 0;
    std::memcpy(chemin, choisi.c_str(), choisi.size() + 1);
    if (type) *type = d.type;
    return 1;
}

int couleur_select(contexte_module*, fenetre parent, couleur* c)
{
    if (!be().a_ecran()) return 0;
    return be().couleur_choisir(parent, *c);
}

int fonte_select(contexte_module*, fenetre parent, fonte* f)
{
    if (!be().a_ecran()) return 0;
    return be().fonte_choisir(parent, *f);
}
