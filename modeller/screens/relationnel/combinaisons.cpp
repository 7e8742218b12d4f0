/*
** modeller/screens/relationnel/combinaisons.cpp  --  the key kind radio buttons of the combination pages
**
** A combination's kind is stored as a category and a key number, which the
** pages hold in hidden fields; the user sees three radio buttons instead:
** "Primary" (category 0, number 0), "Alternate" (category 0, a nonzero
** number: 65535 until the keys are renumbered) and "Other" (category 3).
** Choosing one writes both hidden fields and tells the engine; a value the
** engine puts into either field sets the buttons back from the pair.
**
** Interface (relationnel_ecrans.h):  p9combinaisons_exec, p18combinaisons_exec
*/
#include "modeller/screens/relationnel/relationnel_int.h"

#include "modeller/screens/ecran_int.h"
#include "modeller/shell/depot_aides.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"

#include <string>

using namespace prel;

namespace {

/* The items of a page: the three radio buttons in order, the hidden category and number, Add. */
struct radios {
    int32_t primaire, alternative, autre, categorie, numero, ajouter;
};

constexpr radios TABLE_COMBINAISONS{24, 25, 26, 3, 4, 6};
constexpr radios COMBINAISONS{20, 21, 22, 7, 6, 9};

constexpr uint32_t CATEGORIE_AUTRE = 3, NUMERO_ALTERNATIVE = 65535;

void groupe_poser(fenetre f, const radios& r, int32_t allume)
{
    for (int32_t i : {r.primaire, r.alternative, r.autre}) dlg_set_porte(f, i, i == allume);
}

int32_t radio_allume(fenetre f, const radios& r)
{
    for (int32_t i : {r.primaire, r.alternative, r.autre})
        if (dlg_get_porte(f, i)) return i;
    return 0;
}

/* A hidden field holds a number as text, or, for an attribute with possible values, as the combo
** box's entry of that value. */
bool champ_lire(fenetre f, int32_t item, uint32_t* n)
{
    if (dlg_get_item_type(f, item) != CTL_COMBO) return item_nombre(f, item, n);
    const int32_t k = dlg_combo_get_sel(f, item);
    const auto* d = k >= 0 ? reinterpret_cast<const meta_domaine*>(dlg_combo_get_data(f, item, k)) : nullptr;
    *n = d ? d->valeur : 0;
    return d != nullptr;
}

void champ_ecrire(fenetre f, int32_t item, uint32_t n)
{
    if (dlg_get_item_type(f, item) != CTL_COMBO) {
        dlg_set_libelle(f, item, std::to_string(n).c_str());
        return;
    }
    for (int32_t k = 0; k < dlg_combo_get_nb(f, item); ++k)
        if (const auto* d = reinterpret_cast<const meta_domaine*>(dlg_combo_get_data(f, item, k)); d && d->valeur == n) {
            dlg_combo_set_sel(f, item, k);
            return;
        }
}

void radio_choisi(fenetre f, const radios& r, int32_t radio)
{
    /* One field after the other: the engine shows the screen's values again when it takes one. */
    champ_ecrire(f, r.categorie, radio == r.autre ? CATEGORIE_AUTRE : 0);
    envoyer(f, EV_ITEM, r.categorie);
    if (!fen_existe(f)) return;
    champ_ecrire(f, r.numero, radio == r.primaire ? 0 : NUMERO_ALTERNATIVE);
    envoyer(f, EV_ITEM, r.numero);
    if (fen_existe(f)) groupe_poser(f, r, radio);
}

/* The button of a category and key number: none when either is null. */
void groupe_montrer(fenetre f, const radios& r, bool a_categorie, uint32_t categorie, bool a_numero, uint32_t numero)
{
    if (!a_categorie || !a_numero) groupe_poser(f, r, 0);
    else groupe_poser(f, r, categorie ? r.autre : numero ? r.alternative : r.primaire);
}

/* A value the engine put into the category or number field: the pair decides the button. */
void valeur_montree(fenetre f, const radios& r, int32_t item, const bd_valeur* v)
{
    uint32_t montre = 0, autre = 0;
    const bool a_montre = nombre(v, &montre);
    const bool a_autre = champ_lire(f, item == r.categorie ? r.numero : r.categorie, &autre);
    if (item == r.categorie) groupe_montrer(f, r, a_montre, montre, a_autre, autre);
    else groupe_montrer(f, r, a_autre, autre, a_montre, montre);
}

/* A page made or refreshed shows the fields' values without announcing them. */
void champs_montres(fenetre f, const radios& r)
{
    uint32_t categorie = 0, numero = 0;
    const bool a_categorie = champ_lire(f, r.categorie, &categorie);
    const bool a_numero = champ_lire(f, r.numero, &numero);
    groupe_montrer(f, r, a_categorie, categorie, a_numero, numero);
}

int radios_exec(fenetre f, fen_evt* e, const radios& r)
{
    const int32_t item = int32_t(e->w[1]);
    if (e->w[0] == EV_ITEM) {
        if (item == r.primaire || item == r.alternative || item == r.autre) {
            radio_choisi(f, r, item);
            return 1;
        }
        if (item == r.ajouter) {
            /* A new combination takes the kind shown, not the one the fields last held. */
            if (int32_t allume = radio_allume(f, r)) envoyer(f, EV_ITEM, allume);
            if (!fen_existe(f)) return 1;
        }
        return ecran_page_exec(f, e);
    }
    if (e->w[0] == 1000 && (item == r.categorie || item == r.numero)) {
        int res = ecran_page_exec(f, e);
        valeur_montree(f, r, item, reinterpret_cast<const bd_valeur*>(e->w[3]));
        return res;
    }
    int res = ecran_page_exec(f, e);
    if (res && creation_ou_rafraichir(e) && fen_existe(f)) champs_montres(f, r);
    return res;
}

}  // namespace

int p9combinaisons_exec(fenetre f, fen_evt* e) { return radios_exec(f, e, TABLE_COMBINAISONS); }
int p18combinaisons_exec(fenetre f, fen_evt* e) { return radios_exec(f, e, COMBINAISONS); }
