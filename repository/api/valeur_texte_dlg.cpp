/*
** repository/api/valeur_texte_dlg.cpp  --  typed values as the text of dialog items
**
** The one file of the typed-value helpers that reaches the GUI half of the
** base library: a dialog item's text, set and read (dialogs run without a
** display too).  Values are converted without being checked: the dialog's
** own item checks ran while the user typed.
**
** Interface (valeur_texte.h):  valeur_dlg_lire, valeur_dlg_ecrire
** Calls:  to_str, from_str, platform/base/gui (dlg_get_libelle, dlg_set_libelle)
*/
#include "repository/api/valeur_texte.h"

#include "platform/base/gui/dlg.h"

int valeur_dlg_lire(contexte_module* ctx, bd_valeur* valeur, const meta_type* type, uint32_t dlg, int32_t item)
{
    char texte[VALEUR_TAILLE_LIGNE] = {};
    dlg_get_libelle(fenetre(dlg), item, texte, sizeof texte);
    valeur->type = type;
    int r = from_str(ctx, bd_val(valeur), type, texte);
    if (r == 0) valeur->flags &= ~BD_VAL_NUL;
    return r;
}

void valeur_dlg_ecrire(contexte_module* ctx, uint32_t dlg, int32_t item, const bd_valeur* valeur, const meta_type* type)
{
    char texte[VALEUR_TAILLE_LIGNE] = {};
    to_str(ctx, texte, type, bd_val(valeur));
    dlg_set_libelle(fenetre(dlg), item, texte);
}
