/*
** modeller/screens/relationnel/regles_page.cpp  --  the direction's validation and update rules page
**
** The three rule fields hold rule codes typed or chosen.  Each "..." button
** opens the list of the nine codes with the current one selected; the
** codes the direction's connectivities allow for that operation are drawn
** in bold, the default one also underlined, so that the user sees what the
** integrity check will accept without being kept from other choices.
**
** Interface (relationnel_ecrans.h):  dir_rule_decl_exe, regle_dlg_proc
*/
#include "modeller/screens/relationnel/relationnel_int.h"

#include "modeller/shell/depot_aides.h"
#include "modeller/tools/directions/regles_direction.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/port.h"

#include <cstring>

using namespace prel;

namespace {

enum : int32_t { I_OK = 1, I_ANNULER = 2, I_LISTE = 4 };
enum : uint32_t { LISTE_TITRES = 21152 };

/* What the dialog keeps while it is open (window slot 0 holds the caller's record). */
struct regle_dlg {
    regle_dlg_donnees* d;
    regle_table regles;
};

// Slot 0 holds the address of a regle_dlg in dir_rule_decl_exe's frame, valid as long as that call
// waits on the modal dialog.
regle_dlg* etat(fenetre f) { return reinterpret_cast<regle_dlg*>(fen_get_data(f, 0)); }

void creer(fenetre f, regle_dlg* r)
{
    regles_table_init(&r->regles);
    liste_set(f, I_LISTE, int32_t(REGLES_NB));
    // The key stays empty when there is no base, or when the direction is null or not in the base;
    // the marking below runs with it all the same.
    char cle[DIRECTION_CLE_TAILLE] = "";
    if (r->d->base && !ii_est_nul(&r->d->direction) && bd_pii_existe(r->d->base, &r->d->direction))
        direction_cle_construire(cle, r->d->base, &r->d->direction);
    regles_autorisees_marquer(&r->regles, cle, r->d->genre);
    uint32_t indice = 0;
    const std::string courant = dlg_libelle(r->d->page, r->d->item);
    // A text that matches no code leaves the list without a preselected row.
    if (regle_indice_trouver(&r->regles, courant.c_str(), &indice)) {
        liste_select(f, I_LISTE, int32_t(indice), 1);
        liste_montrer_select(f, I_LISTE);
    }
    fen_set_titre(f, shell::liste(LISTE_TITRES, uint32_t(r->d->genre)).c_str());
    // OK starts disabled, after the preselection; the EV_LISTE_SELECTION case enables it when
    // exactly one row is selected.
    dlg_enable_item(f, I_OK, 0);
}

void ligne_dessiner(fenetre f, const regle_dlg* r, const fen_evt* e)
{
    const int32_t ligne = int32_t(e->w[2]);
    if (ligne < 0 || uint32_t(ligne) >= REGLES_NB) return;
    const auto& entree = r->regles.entrees[ligne];
    port_h port = port_h(e->w[3]);
    rect cellule{};
    liste_get_rect(f, I_LISTE, ligne, &cellule);
    g_push(port);
    fonte fo;
    g_get_fonte(port, &fo);
    // The two bits are tested apart and add up: a state of 3 gives a bold underlined code, 2 a
    // bold one, and 0 keeps the port's own font.
    if (entree.etat & 0x1) fo.style |= FONTE_SOULIGNE;
    if (entree.etat & 0x2) fo.style |= FONTE_GRAS;
    g_set_fonte(port, &fo);
    move_abs(port, cellule.x1, cellule.y1);
    const int lg = int(std::strlen(entree.code));
    string_dessiner(port, entree.code, string_fit2(port, entree.code, lg, cellule.x2 - cellule.x1, 0));
    g_pop(port);
}

// Shared by OK and the double click: it closes the dialog first, then writes the code into the
// page's text item and tells the page.
void valider(fenetre f, regle_dlg* r)
{
    const int32_t ligne = liste_get_suivant(f, I_LISTE, -1);
    // With no row selected the search gives a negative row and the code is empty, which clears the
    // page's field.
    const char* code = ligne >= 0 && uint32_t(ligne) < REGLES_NB ? r->regles.entrees[ligne].code : "";
    fenetre page = r->d->page;
    const int32_t item = r->d->item;
    // Page and item are copied out before the dialog ends; code still points into r, which lives
    // in the caller's frame until the modal call returns.
    dlg_terminer(f);
    if (!fen_existe(page)) return;
    dlg_set_libelle(page, item, code);
    // Items 7 to 9 lie outside the button range that dir_rule_decl_exe keeps for itself, so on
    // that page the event goes on to the default page procedure.
    envoyer(page, EV_ITEM, item);
}

}  // namespace

int regle_dlg_proc(fenetre f, fen_evt* e)
{
    regle_dlg* r = etat(f);
    switch (e->w[0]) {
    case EV_CREER:
        if (r) creer(f, r);
        return 1;
    case EV_LISTE_COLONNES:
        if (e->w[1] != I_LISTE) return 0;
        liste_reset_columns(f, I_LISTE);
        // The column is of the drawn kind: its cells are painted by ligne_dessiner on
        // EV_LISTE_DESSINER.
        liste_add_column(f, I_LISTE, 0, 320, LISTE_COL_DESSINEE, "");
        return 1;
    case EV_LISTE_TEXTES:
        if (!r || e->w[1] != I_LISTE) return 0;
        if (uint32_t(e->w[2]) < REGLES_NB) liste_add_text_str(f, I_LISTE, r->regles.entrees[e->w[2]].code);
        return 1;
    case EV_LISTE_DESSINER:
        if (!r || e->w[1] != I_LISTE) return 0;
        ligne_dessiner(f, r, e);
        return 1;
    case EV_LISTE_SELECTION:
        if (e->w[1] == I_LISTE) dlg_enable_item(f, I_OK, liste_get_nb_select(f, I_LISTE) == 1);
        return 1;
    case EV_LISTE_DOUBLE_CLIC:
        if (r && e->w[1] == I_LISTE) valider(f, r);
        return 1;
    case EV_ITEM:
        if (e->w[1] == I_OK && r) {
            valider(f, r);
            return 1;
        }
        if (e->w[1] == I_ANNULER) {
            // Cancel does not go through valider, so the page's field keeps its text.
            dlg_terminer(f);
            return 1;
        }
        return 0;
    default: return dlg_defaut(f, e);
    }
}

int dir_rule_decl_exe(fenetre f, fen_evt* e)
{
    enum : int32_t { I_INSERTION = 35, I_MODIFICATION = 36, I_SUPPRESSION = 37, I_TEXTE_INSERTION = 7 };
    const int32_t item = int32_t(e->w[1]);
    if (e->w[0] != EV_ITEM || item < I_INSERTION || item > I_SUPPRESSION) return ecran_page_exec(f, e);
    regle_dlg_donnees d{};
    d.page = f;
    // Buttons, genres and text items run in the same order: button 36 gives genre 1 and text item
    // 8.
    d.genre = int(item - I_INSERTION);
    d.item = I_TEXTE_INSERTION + d.genre;
    d.base = ecran_db_get(f);
    ecran_table_principale(f, &d.direction);
    regle_dlg r{&d, {}};
    regle_dlg* adresse = &r;
    fenetre dlg = 0;
    // The dialog must stay modal: d and r are locals, and a return before it closes would leave
    // slot 0 pointing into a dead frame.
    dlg_creer2(ctx(), &dlg, f, nullptr, REGLE_DLG, DLG_MODAL, &regle_dlg_proc, sizeof adresse, &adresse);
    return 1;
}
