/*
** modeller/dictionary/transfer/transfert_speciaux.cpp  --  the Special Characters dialog (2090)
**
** Every separator, marker, header, prefix and suffix is edited here: a
** one-line edit holding the readable text, and the list of tokens the text
** may hold, with their codes, from which Append inserts one at the caret.
** The caller's text is never touched: OK hands back a new text.
**
** Interface (transfert.h):  caracteres_speciaux_dlg
** Calls:  platform/base/gui (dialogs, lists)
*/
#include "modeller/dictionary/transfer/transfert.h"
#include "modeller/dictionary/transfer/transfert_int.h"

#include "modeller/shell/messages.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/sys_temps.h"

#include <cstdio>

using namespace trf;

namespace {

enum : int32_t { S_OK = 1, S_ANNULER = 2, S_AJOUTER = 3, S_TEXTE = 5, S_JETONS = 6 };
constexpr int32_t DLG_SPECIAUX = 2090;

// State shared by the opener and the dialog procedure. It lives on the stack of
// caracteres_speciaux_dlg, and resultat counts only once confirme is true.
struct bloc {
    std::string texte;
    uint32_t liste_jetons;
    std::string titre;
    const std::vector<std::string>* jetons;
    bool confirme = false;
    std::string resultat;
};

/* The functions of list 2010 have no code of their own to show. */
bool fonction(const bloc* b, size_t i)
{
    // Rows count from 0 and codes from 1, hence i + 1. The same codes in any other list are
    // ordinary tokens and keep their numbers.
    return b->liste_jetons == LISTE_JETONS_FONCTIONS && (i + 1 == JETON_NOMBRE || i + 1 == JETON_DATE);
}

std::string libelle(fenetre dlg)
{
    char t[TRANSFERT_TEXTE_MAX * 4 + 1] = "";
    dlg_get_libelle(dlg, S_TEXTE, t, sizeof t);
    return t;
}

// Replaces the selected part of the edit text with the token of the selected row, or inserts it at
// the caret when nothing is selected. Both the button and a double click come here, so the row is
// checked again.
void ajouter(fenetre dlg, bloc* b)
{
    const int32_t ligne = liste_get_suivant(dlg, S_JETONS, -1);
    if (ligne < 0 || size_t(ligne) >= b->jetons->size()) return;
    const std::string t = libelle(dlg);
    int32_t debut = 0, fin = 0;
    dlg_get_sel_boite(dlg, S_TEXTE, &debut, &fin);
    if (debut < 0 || size_t(debut) > TRANSFERT_TEXTE_MAX) {
        sys_beep();
        return;
    }
    const size_t d = std::min<size_t>(size_t(debut), t.size());
    // Keeps d <= f <= t.size(), so neither substr can throw, even if the end comes before the
    // start. With "abcdef" and selection 2 to 4, "ab" and "ef" stay; adding "<LF>" gives
    // "ab<LF>ef" with the caret at 6.
    const size_t f = std::clamp<size_t>(size_t(std::max(fin, debut)), d, t.size());
    const std::string& jeton = (*b->jetons)[size_t(ligne)];
    std::string n = t.substr(0, d) + jeton + t.substr(f);
    if (n.size() > TRANSFERT_TEXTE_MAX) n.resize(TRANSFERT_TEXTE_MAX);
    dlg_set_libelle(dlg, S_TEXTE, n.c_str());
    // The caret goes just behind the token, so repeated appends follow one another; the minimum
    // keeps it inside a text that was cut.
    const int32_t caret = int32_t(std::min(d + jeton.size(), n.size()));
    dlg_set_sel_boite(dlg, S_TEXTE, caret, caret);
}

int speciaux_proc(fenetre dlg, fen_evt* ev)
{
    auto* b = reinterpret_cast<bloc*>(fen_get_data(dlg, 0));
    if (!b) return 0;
    switch (ev->w[0]) {
    case EV_CREER:
        liste_set(dlg, S_JETONS, int32_t(b->jetons->size()));
        dlg_set_libelle(dlg, S_TEXTE, b->texte.c_str());
        dlg_set_sel_boite(dlg, S_TEXTE, int32_t(b->texte.size()), int32_t(b->texte.size()));
        fen_set_titre(dlg, b->titre.c_str());
        // No row is chosen yet; EV_LISTE_SELECTION turns the button on and off from here.
        dlg_enable_item(dlg, S_AJOUTER, 0);
        return 1;
    case EV_LISTE_COLONNES:
        if (ev->w[1] != S_JETONS) return 0;
        liste_add_column_standard2(dlg, S_JETONS, "Hex.", 40);
        liste_add_column_standard2(dlg, S_JETONS, "Dec.", 40);
        liste_add_column_standard2(dlg, S_JETONS, "", 200);
        return 1;
    case EV_LISTE_TEXTES: {
        if (ev->w[1] != S_JETONS) return 0;
        const size_t i = size_t(ev->w[2]);
        if (i >= b->jetons->size()) return 1;
        char hex[8] = "", dec[8] = "";
        if (!fonction(b, i)) {
            // The code shown is the row plus one: row 9 reads 0A and 10.
            std::snprintf(hex, sizeof hex, "%02X", unsigned(i + 1));
            std::snprintf(dec, sizeof dec, "%02u", unsigned(i + 1));
        }
        // A function row still adds its two empty texts, so that the token lands in the third
        // column.
        liste_add_text_str(dlg, S_JETONS, hex);
        liste_add_text_str(dlg, S_JETONS, dec);
        liste_add_text_str(dlg, S_JETONS, (*b->jetons)[i].c_str());
        return 1;
    }
    case EV_LISTE_SELECTION:
        if (ev->w[1] == S_JETONS) dlg_enable_item(dlg, S_AJOUTER, liste_get_suivant(dlg, S_JETONS, -1) >= 0);
        return 1;
    case EV_LISTE_DOUBLE_CLIC:
        if (ev->w[1] == S_JETONS) ajouter(dlg, b);
        return 1;
    case EV_ITEM:
        switch (ev->w[1]) {
        case S_AJOUTER: ajouter(dlg, b); return 1;
        case S_OK:
            // The text is read before dlg_terminer, while the edit still exists. Cancel skips this
            // and leaves confirme false.
            b->resultat = libelle(dlg);
            if (b->resultat.size() > TRANSFERT_TEXTE_MAX) b->resultat.resize(TRANSFERT_TEXTE_MAX);
            b->confirme = true;
            dlg_terminer(dlg);
            return 1;
        case S_ANNULER: dlg_terminer(dlg); return 1;
        default: return 0;
        }
    default: return dlg_defaut(dlg, ev);
    }
}

}  // namespace

bool caracteres_speciaux_dlg(fenetre parent, const std::string& texte, uint32_t liste_jetons, uint32_t titre,
                             std::string* resultat)
{
    // The token list is a static of transfert_jetons, so the pointer outlives the dialog.
    bloc b{texte, liste_jetons, liste_texte(LISTE_TITRES_SPECIAUX, titre), &transfert_jetons(liste_jetons)};
    bloc* adresse = &b;
    fenetre dlg = 0;
    // What is handed over is the address of b, not a copy, so what the procedure writes is seen
    // here once the modal call returns.
    dlg_creer2(ctx(), &dlg, parent, nullptr, DLG_SPECIAUX, DLG_MODAL, &speciaux_proc, sizeof adresse, &adresse);
    // Without OK, *resultat keeps what the caller had in it.
    if (!b.confirme) return false;
    *resultat = b.resultat;
    return true;
}
