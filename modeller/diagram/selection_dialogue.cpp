/*
** modeller/diagram/selection_dialogue.cpp  --  the "Selection" dialog of Edit > Select...
**
** The user picks where to select from and into, the criteria (a list of
** "code;text" entries, several at once) and the operation.  Choosing one
** criterion proposes its usual operation; Select is refused, with the
** dialog left open, while a chosen criterion lacks the pre-selection it
** starts from or when an operation that needs criteria has none.
**
** Interface (selection.h):  selection_dialogue
** Calls:  selection.cpp (the current selection, menu_depuis_liste),
**     selection_criteres.cpp (defaults and pre-selections), platform/base
**     (dialogs, lists, menus, string lists, memory, vectors)
*/
#include "modeller/diagram/selection.h"
#include "modeller/diagram/selection_int.h"
#include "modeller/diagram/diagram_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"
#include "platform/base/mm.h"
#include "platform/base/sys_str.h"
#include "platform/base/vec.h"
#include "repository/store/meta_image.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t TAG_CODES = tag4("ZSOP");
// Size of one stored entry and of the buffers it passes through: at most 240 characters of text
// and a terminating zero.
constexpr uint32_t TAILLE_ENTREE = 241;
/* Popup entries are numbered from here: the entry's value is the id less it. */
constexpr int32_t PREMIER_ID = 1000;

// Lives on the stack of selection_dialogue; the dialog window keeps just its address, so it must
// outlive the dialog. A zero menu means none was created, which is what the release in EV_DETRUIRE
// tests.
struct etat_dlg {
    selection_ensemble* s;
    menu_h menus[3];            /* select from, select into, operation */
};

int32_t nb_entrees(selection_ensemble* s) { return int32_t(vec_get_nb(dg::ctx(), s->entrees)); }

// There is no range check: ligne must be a valid row, from 0 to nb_entrees less one. Row n of the
// codes and row n of the entries describe the same criterion.
int32_t code_de(selection_ensemble* s, int32_t ligne)
{
    return static_cast<const int32_t*>(mm_ptr(dg::ctx(), s->codes))[ligne];
}

std::string entree_de(selection_ensemble* s, int32_t ligne)
{
    return static_cast<const char*>(vec_get_ptr(dg::ctx(), s->entrees, uint32_t(ligne)));
}

/* The list's data: each entry of list 21032 split into its code and its text. */
void entrees_lire(selection_ensemble* s)
{
    contexte_module* ctx = dg::ctx();
    s->liste_textes = sys_get_str_all2(ctx, nullptr, LISTE_CRITERES);
    const uint32_t nb = sys_get_str_nb2(ctx, nullptr, LISTE_CRITERES);
    // Room for one code is asked for even when the list is empty, so the size is never zero.
    s->codes = mm_alloc(ctx, TAG_CODES, sizeof(int32_t) * (nb ? nb : 1), 1);
    s->entrees = vec_allouer(ctx, nullptr, 0, TAILLE_ENTREE, 67, 16);
    auto* codes = static_cast<int32_t*>(mm_ptr(ctx, s->codes));
    for (uint32_t i = 0; i < nb; ++i) {
        char texte[TAILLE_ENTREE] = {};
        sys_get_str_ind2(ctx, nullptr, texte, sizeof texte, LISTE_CRITERES, i);
        const char* pv = std::strchr(texte, ';');
        // The number of entries before the insertion below is this row's index, which keeps codes
        // and texts in step; the code must therefore be stored first. atoi stops at the semicolon:
        // "7;Some text" stores 7 here and "Some text" as the entry.
        codes[vec_get_nb(ctx, s->entrees)] = std::atoi(texte);
        char ligne[TAILLE_ENTREE] = {};
        // An entry without a semicolon is shown whole.
        const char* debut = pv ? pv + 1 : texte;
        // The row was zeroed and at most 240 bytes are copied, so it stays terminated even for the
        // longest text.
        std::memcpy(ligne, debut, std::min(std::strlen(debut), sizeof ligne - 1));
        vec_inserer(ctx, s->entrees, -1, ligne);
    }
}

/* The text of a popup's entry of value `valeur` in a "text;value" list. */
std::string texte_valeur(uint32_t liste, int32_t valeur)
{
    const uint32_t nb = sys_get_str_nb2(dg::ctx(), nullptr, liste);
    for (uint32_t i = 0; i < nb; ++i) {
        const std::string t = dg::liste(liste, i);
        const size_t pv = t.find(';');
        // The first match wins: with "The graphic window;0", value 0 gives "The graphic window".
        // Strings without a semicolon are passed over.
        if (pv != std::string::npos && std::atoi(t.c_str() + pv + 1) == valeur) return t.substr(0, pv);
    }
    // A value absent from the list gives an empty popup text, not an error.
    return "";
}

// Shows what s holds, not what was last clicked, so it must be called after code changes a side or
// the operation.
void popups_montrer(fenetre dlg, const selection_ensemble* s)
{
    dlg_set_popup_texte(dlg, SEL_ITEM_DEPUIS, texte_valeur(LISTE_SEL_COTES, s->depuis).c_str());
    dlg_set_popup_texte(dlg, SEL_ITEM_VERS, texte_valeur(LISTE_SEL_COTES, s->vers).c_str());
    dlg_set_popup_texte(dlg, SEL_ITEM_OPERATION, texte_valeur(LISTE_SEL_OPERATIONS, s->operation).c_str());
}

/* The start set from the select-from side, and box 9 by it. */
void depart_calculer(fenetre dlg, selection_ensemble* s)
{
    // The start set belongs to s; the old one is released before its replacement is stored, so
    // changing sides repeatedly does not pile up sets.
    occ_ensemble_liberer(s->depart);
    s->depart = selection_courante(s, s->depuis);
    const int plein = occ_ensemble_compter(s->depart) != 0;
    // Box 9 follows the new set, whatever the user had ticked before: ticked and enabled when it
    // holds something, otherwise cleared and disabled.
    s->dans_selection = plein;
    // selection_dialogue calls with no dialog, before the window exists; EV_CREER then sets the
    // box itself.
    if (!dlg) return;
    dlg_enable_item(dlg, SEL_ITEM_DANS_SELECTION, plein);
    dlg_set_porte(dlg, SEL_ITEM_DANS_SELECTION, plein);
}

// Replaces the first occurrence only; a text without the marker comes back unchanged.
std::string remplacer(std::string t, const char* marque, const std::string& par)
{
    const size_t p = t.find(marque);
    return p == std::string::npos ? t : t.replace(p, std::strlen(marque), par);
}

void message(int32_t index, const std::string& a0 = "", const std::string& a1 = "")
{
    const std::string t = remplacer(remplacer(dg::liste(LISTE_SEL_MESSAGES, uint32_t(index)), "%0", a0), "%1", a1);
    dlg_alerte2(dg::ctx(), nullptr, t.c_str(), ALERTE_ATTENTION, BOUTONS_OK, REP_OK);
}

std::string nom_affiche(const meta_comp* c)
{
    const std::string n = c->no_ressource ? dg::chaine(c->no_ressource) : "";
    return n.empty() ? c->nom : n;
}

/* Select: the criteria read from the list, checked; 1 when the dialog may end. */
int valider(fenetre dlg, selection_ensemble* s)
{
    s->dans_selection = dlg_get_porte(dlg, SEL_ITEM_DANS_SELECTION) ? 1 : 0;
    // Rebuilt at each press of Select, since a refused attempt leaves the bits of the rows it had
    // already read.
    s->criteres = 0;
    for (int32_t l = liste_get_suivant(dlg, SEL_ITEM_CRITERES, -1); l >= 0; l = liste_get_suivant(dlg, SEL_ITEM_CRITERES, l)) {
        const int32_t code = code_de(s, l);
        // The code serves as a shift count below, so one out of range is skipped and counts as not
        // chosen. Codes 0 and 3 together give the mask 9.
        if (code < 0 || code >= NB_CRITERES) continue;
        s->criteres |= 1u << code;
        const meta_comp* c = nullptr;
        const int pre = selection_pre_requise(code, &c);
        // Unticking box 9 counts as having no start set, even when one exists.
        const bool vide = !s->dans_selection || !s->depart || !occ_ensemble_compter(s->depart);
        if (pre == 1 && vide) {
            message(0, entree_de(s, l));
            return 0;
        }
        // Here a non-empty start set is not enough: it must hold at least one occurrence of the
        // concept c.
        if (pre == 2 && (vide || !occ_ensemble_nb(s->depart, c))) {
            if (c) message(1, entree_de(s, l), nom_affiche(c));
            else message(0, entree_de(s, l));
            return 0;
        }
    }
    // Operations numbered after SEL_OTER pass without a criterion.
    if (!s->criteres && s->operation <= SEL_OTER) {
        message(2);
        return 0;
    }
    return 1;
}

// Selects the first row that begins with the typed text, ignoring case; when none does, the
// selection stays as it was.
void frappe(fenetre dlg, selection_ensemble* s, const char* tape)
{
    const size_t n = std::strlen(tape);
    for (int32_t l = 0; l < nb_entrees(s); ++l) {
        const std::string t = entree_de(s, l);
        // A row shorter than the typed text cannot match, and ruling it out here keeps t[k] within
        // the string.
        bool egal = t.size() >= n;
        for (size_t k = 0; egal && k < n; ++k)
            egal = std::tolower(static_cast<unsigned char>(t[k])) == std::tolower(static_cast<unsigned char>(tape[k]));
        if (!egal) continue;
        // Row -1 with 0 clears the whole selection, so that the match ends up as the single chosen
        // row.
        liste_select(dlg, SEL_ITEM_CRITERES, -1, 0);
        liste_select(dlg, SEL_ITEM_CRITERES, l, 1);
        liste_montrer_select(dlg, SEL_ITEM_CRITERES);
        return;
    }
}

int proc(fenetre dlg, fen_evt* ev)
{
    auto e = reinterpret_cast<etat_dlg*>(fen_get_data(dlg, 0));
    if (!e) return 0;
    selection_ensemble* s = e->s;
    contexte_module* ctx = dg::ctx();
    switch (ev->w[0]) {
    case EV_CREER: {
        const int32_t items[3] = {SEL_ITEM_DEPUIS, SEL_ITEM_VERS, SEL_ITEM_OPERATION};
        const uint32_t listes[3] = {LISTE_SEL_COTES, LISTE_SEL_COTES, LISTE_SEL_OPERATIONS};
        for (int k = 0; k < 3; ++k) {
            menu_creer_avec_texte(ctx, &e->menus[k], "", 0);
            menu_depuis_liste(e->menus[k], PREMIER_ID, listes[k]);
            dlg_set_popup(dlg, items[k], e->menus[k]);
        }
        popups_montrer(dlg, s);
        const int plein = s->depart && occ_ensemble_compter(s->depart) != 0;
        dlg_enable_item(dlg, SEL_ITEM_DANS_SELECTION, plein);
        dlg_set_porte(dlg, SEL_ITEM_DANS_SELECTION, plein);
        // The list receives just a row count; it asks for the texts row by row through
        // EV_LISTE_TEXTES.
        liste_set(dlg, SEL_ITEM_CRITERES, nb_entrees(s));
        return 1;
    }
    case EV_LISTE_TEXTES:
        // entree_de does not check its row, so the range is checked here.
        if (ev->w[1] != SEL_ITEM_CRITERES || ev->w[2] < 0 || ev->w[2] >= nb_entrees(s)) return 0;
        liste_add_text_str(dlg, SEL_ITEM_CRITERES, entree_de(s, int32_t(ev->w[2])).c_str());
        return 1;
    case EV_LISTE_SELECTION:
        if (ev->w[1] != SEL_ITEM_CRITERES) return 0;
        // With several criteria, or none, no single default applies and the operation is left
        // alone.
        if (liste_get_nb_select(dlg, SEL_ITEM_CRITERES) == 1) {
            s->operation = selection_operation_defaut(code_de(s, liste_get_suivant(dlg, SEL_ITEM_CRITERES, -1)));
            popups_montrer(dlg, s);
        }
        return 1;
    case EV_LISTE_FRAPPE:
        if (ev->w[1] != SEL_ITEM_CRITERES || !ev->w[2]) return 0;
        frappe(dlg, s, reinterpret_cast<const char*>(ev->w[2]));
        return 1;
    case EV_POPUP_COMMANDE: {
        // Undoes the numbering given to menu_depuis_liste: id 1001 is value 1.
        const int32_t valeur = int32_t(ev->w[2]) - PREMIER_ID;
        if (ev->w[1] == SEL_ITEM_DEPUIS) {
            s->depuis = valeur;
            depart_calculer(dlg, s);
            // A copy needs two different sides, so the one not just chosen flips: 1 - 0 = 1. Only
            // the target moves, and the start set does not depend on it.
            if (s->operation == SEL_COPIER && s->depuis == s->vers) s->vers = 1 - s->depuis;
        } else if (ev->w[1] == SEL_ITEM_VERS) {
            s->vers = valeur;
            if (s->operation == SEL_COPIER && s->depuis == s->vers) {
                // The user fixed the target, so the source gives way, and the start set must be
                // computed again for it.
                s->depuis = 1 - s->vers;
                depart_calculer(dlg, s);
            }
        } else if (ev->w[1] == SEL_ITEM_OPERATION) {
            s->operation = valeur;
            if (s->operation == SEL_COPIER && s->depuis == s->vers) s->vers = 1 - s->depuis;
        } else {
            return 0;
        }
        popups_montrer(dlg, s);
        return 1;
    }
    case EV_ITEM:
        if (ev->w[1] == SEL_ITEM_OK) {
            if (valider(dlg, s)) {
                s->annule = 0;
                dlg_terminer(dlg);
            }
            return 1;
        }
        if (ev->w[1] == SEL_ITEM_ANNULER) {
            s->annule = 1;
            dlg_terminer(dlg);
            return 1;
        }
        return 0;
    case EV_DETRUIRE:
        for (menu_h& m : e->menus)
            if (m) {
                menu_detruire(m);
                // Zeroed so that a second EV_DETRUIRE would not destroy the menu twice.
                m = 0;
            }
        return 0;
    default:
        return 0;
    }
}

}  // namespace

int selection_dialogue(selection_ensemble* s)
{
    contexte_module* ctx = dg::ctx();
    fen_repres* f = s->fen;
    // Cancelled until proved otherwise: whatever way the dialog closes, or if it fails to open,
    // the result is 0 unless valider accepted.
    s->annule = 1;
    fenetre actif = 0;
    const bool est_actif = f->fenetre && f->fen_parent && fen_get_active(f->fen_parent, &actif) && actif == f->fenetre;
    // Both sides start on the data entry windows when a graphic window exists but is not its
    // parent's active one, and on the graphic window otherwise.
    s->depuis = s->vers = f->fenetre && !est_actif ? SEL_ECRANS : SEL_FENETRE_GRAPHIQUE;
    depart_calculer(0, s);
    // Read on the first opening and kept in s for the later ones.
    if (!s->entrees) entrees_lire(s);
    etat_dlg e{s, {0, 0, 0}};
    // The dialog is given the bytes of this pointer, not of the structure; proc reads the pointer
    // back with fen_get_data.
    etat_dlg* adresse = &e;
    fenetre dlg = 0;
    dlg_creer2(ctx, &dlg, f->fenetre, nullptr, DLG_SELECTION, DLG_MODAL, proc, sizeof adresse, &adresse);
    return s->annule ? 0 : 1;
}
