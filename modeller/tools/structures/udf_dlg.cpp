/*
** modeller/tools/structures/udf_dlg.cpp  --  the target of a user-defined fields migration
**
** Dialogs 21491 (Tools > User Defined Fields Migration) and 21492 (saving
** for an older format) choose the target family whose mapping list runs,
** from a popup of list 21470.  Cancel answers the target 1000, which no
** family has.
**
** Interface (udf.h):  udf_cible_dlg, udf_cible_dlg_proc
** Calls:      platform/base (dialogs, menus), modeller/shell (texts)
*/
#include "modeller/tools/structures/udf.h"
#include "modeller/tools/structures/structures_int.h"

#include "modeller/targethost/cible_hote.h"

#include "repository/api/ii_membres.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/menu.h"

#include <cstdlib>

namespace {

contexte_module* ctx() { return qor_ctx(); }

// One item number serves both dialogs, since they share the same procedure.
constexpr int32_t D_POPUP = 4;

// Brings the tick marks and the popup's visible text in line with cible. A target absent from the
// list unticks every entry and shows an empty text.
void popup_montrer(fenetre dlg, uint32_t cible)
{
    menu_h m = dlg_get_popup(dlg, D_POPUP);
    std::string texte;
    for (uint32_t i = 0;; ++i) {
        std::string l = shell::liste(UDF_LISTE_CIBLES, i);
        // The first empty entry ends the list, so a gap would hide whatever follows it.
        if (l.empty()) break;
        uint32_t id = uint32_t(std::strtoul(l.c_str(), nullptr, 10));
        if (m) menu_marquer(m, int32_t(id), id == cible);
        // An entry reads "number,label": strtoul stops at the comma and the label starts after it.
        // With no comma, find gives npos, npos + 1 wraps to 0, and the whole entry is shown.
        if (id == cible) texte = l.substr(l.find(',') + 1);
    }
    dlg_set_popup_texte(dlg, D_POPUP, texte.c_str());
}

}  // namespace

int udf_cible_dlg_proc(fenetre dlg, fen_evt* e)
{
    // Slot 0 holds the address of the caller's target, so every choice is written straight into
    // the caller's variable.
    auto* cible = reinterpret_cast<uint32_t*>(fen_get_data(dlg, 0));
    switch (e->w[0]) {
    case EV_CREER: {
        menu_h m = 0;
        menu_creer_avec_texte(ctx(), &m, "", 0);
        bool connue = false;
        uint32_t premiere = 0;
        for (uint32_t i = 0;; ++i) {
            std::string l = shell::liste(UDF_LISTE_CIBLES, i);
            if (l.empty()) break;
            uint32_t id = uint32_t(std::strtoul(l.c_str(), nullptr, 10));
            if (i == 0) premiere = id;
            if (id == *cible) connue = true;
            // The target number doubles as the menu item's number, which lets EV_POPUP_COMMANDE
            // take e->w[2] as the new target.
            menu_ajouter(m, -1, int32_t(id), MENU_ITEM, 0, l.substr(l.find(',') + 1).c_str());
        }
        // A target the list lacks falls back to the first entry, so confirming at once still gives
        // a listed one.
        if (!connue) *cible = premiere;
        // The menu is attached first because popup_montrer fetches it back from the dialog.
        dlg_set_popup(dlg, D_POPUP, m);
        popup_montrer(dlg, *cible);
        return 1;
    }
    case EV_ITEM:
        if (e->w[1] == 1) {
            dlg_terminer(dlg);
            return 1;
        }
        if (e->w[1] == 2) {
            *cible = UDF_AUCUNE_CIBLE;
            dlg_terminer(dlg);
            return 1;
        }
        return 0;
    case EV_POPUP_COMMANDE:
        if (e->w[1] != D_POPUP) return 0;
        *cible = uint32_t(e->w[2]);
        popup_montrer(dlg, *cible);
        return 1;
    case EV_DETRUIRE:
        if (menu_h m = dlg_get_popup(dlg, D_POPUP)) {
            // Detached before it is destroyed, so the dialog does not keep a dead menu.
            dlg_set_popup(dlg, D_POPUP, 0);
            menu_detruire(m);
        }
        return 0;
    default:
        return 0;
    }
}

int udf_cible_dlg(int mode, bd_base* base, const ii* projet, uint32_t* cible)
{
    if (mode == 0) {
        uint32_t nb = 0;
        // With no field definition in the project there is nothing to migrate, and the user gets a
        // message instead of the dialog.
        bdut_nb_voisins(base, projet, st::A("projet", "les_caracter_cplt"), &nb);
        if (nb == 0) {
            std::string t = shell::liste(UDF_LISTE_MESSAGES, 0);
            dlg_alerte2(ctx(), "", t.c_str(), ALERTE_INFO, BOUTONS_OK, REP_OK);
            *cible = UDF_AUCUNE_CIBLE;
            return 0;
        }
        cible_catalogue_entree e{};
        // The list holds families, so a specific target is replaced by its root to be preselected;
        // an unknown target or a zero root leaves the number as it was.
        if (cible_trouver(&e, int32_t(*cible)) && e.id_racine) *cible = uint32_t(e.id_racine);
    }
    uint32_t* adresse = cible;
    fenetre dlg = 0;
    const int32_t id = mode == 0 ? UDF_DLG_MIGRER : UDF_DLG_SAUVER;
    /* A dialog that cannot open answers as a cancelled one. */
    if (dlg_creer2(ctx(), &dlg, 0, nullptr, id, DLG_MODAL, &udf_cible_dlg_proc, sizeof adresse, &adresse) != 0)
        *cible = UDF_AUCUNE_CIBLE;
    // The target itself carries the cancellation: the dialog's own result is not used for it.
    return *cible == UDF_AUCUNE_CIBLE ? 0 : 1;
}
