/*
** modeller/workmodes/newera/newera_calculs.cpp  --  the calculated display options of a NewEra diagram
**
** The NewEra display forms show label-prefix settings as yes/no options: a
** prefix shown or not, a prefix with its number or without.  They live in the
** diagram's `fonte` occurrences of the column categories (numbered 10125 +
** category); a diagram without the category's occurrence reads as unchanged
** and ignores a change.  A few options stand for two stored settings at once
** (both ends of a direction, ascending and descending sort).
**
** Interface (newera.h):  zoq_diagramme_*_calc, newera_diagramme_calc, newera_table_calc,
**     newera_meta_ids_copier, newera_procedures_enregistrer
*/
#include "modeller/workmodes/newera/newera_int.h"

#include "repository/store/meta_module.h"

#include <cstring>
#include <initializer_list>

// Entries are null until newera_meta_ids_copier has run, and stay null where the component has
// fewer calculated attributes.
const meta_attr_calc* newera_diagramme_calc[14] = {};
const meta_attr_calc* newera_table_calc[5] = {};

namespace {

using namespace ne;

enum : uint32_t { NUMERO_FONTES = 10125, PREFIXE_DEFAUT = 4, ITEMS_PAR_RANG = 6, PREMIERE_CATEGORIE = 25 };

// A missing, null or untyped value counts as 0, so setting an option to null turns it off.
uint32_t demande(const calc_requete* r)
{
    if (!r->valeur || (r->valeur->flags & BD_VAL_NUL) || !r->valeur->type) return 0;
    uint32_t n = 0;
    std::memcpy(&n, bd_val(r->valeur), std::min<size_t>(sizeof n, r->valeur->type->longueur));
    if (r->valeur->type->longueur == 1) n &= 0xFF;
    if (r->valeur->type->longueur == 2) n &= 0xFFFF;
    return n;
}

// A get must come with a value slot. The null flag is cleared and the full length zeroed before at
// most four bytes are copied, so a wider type keeps no old bytes. A procedure that does not call
// this leaves the caller's value as it was.
void repondre(calc_requete* r, uint32_t n)
{
    r->valeur->flags &= ~uint32_t(BD_VAL_NUL);
    std::memset(bd_val(r->valeur), 0, r->valeur->type ? r->valeur->type->longueur : sizeof n);
    std::memcpy(bd_val(r->valeur), &n, r->valeur->type ? std::min<size_t>(sizeof n, r->valeur->type->longueur) : sizeof n);
}

/* The diagram's font occurrence of a column category. */
bool fonte_de(bd_base* b, const ii* diagramme, uint32_t categorie, ii* fonte)
{
    // Category 31 is looked for as number 10156. A font with a null number is never a match, the
    // first match wins, and `*fonte` is left untouched when none is found.
    const meta_attr* numero = attr("fonte", "numero");
    for (const ii& x : voisins(b, diagramme, attr("diagramme", "les_fonte"))) {
        bool nul = false;
        if (lire_entier(b, &x, numero, &nul) == NUMERO_FONTES + categorie && !nul) {
            *fonte = x;
            return true;
        }
    }
    return false;
}

/* Get and set of "the prefix is shown"; a get reads the first category. */
uint32_t prefixe_montre(calc_requete* r, std::initializer_list<uint32_t> categories)
{
    // Requests other than 1 (get) and 2 (set) do nothing. Without the font, a get gives no answer.
    if (r->requete != 1 && r->requete != 2) return 0;
    const meta_attr* disp = attr("fonte", "prefix_disp");
    ii f{};
    if (r->requete == 1) {
        if (fonte_de(r->base, r->occurrence, *categories.begin(), &f)) repondre(r, lire_entier(r->base, &f, disp) ? 1 : 0);
        return 0;
    }
    // Any non-zero request is stored as 1. Each category is then handled on its own, so a missing
    // font does not keep the others from being changed.
    const uint32_t n = demande(r) ? 1 : 0;
    for (uint32_t c : categories)
        if (fonte_de(r->base, r->occurrence, c, &f)) ecrire_entier(r->base, &f, disp, n);
    return 0;
}

std::string sans_numero(std::string t)
{
    // The search restarts from the beginning after each removal, so every "%0" goes, even one
    // formed by the removal: "F%0K%0" becomes "FK". Each pass shortens the text by two characters,
    // so the loop ends.
    for (size_t p; (p = t.find("%0")) != std::string::npos;) t.erase(p, 2);
    return t;
}

/* Get and set of "the prefix shows its number" ("%0" in the prefix). */
uint32_t prefixe_numero(calc_requete* r, std::initializer_list<uint32_t> categories)
{
    if (r->requete != 1 && r->requete != 2) return 0;
    const meta_attr* prefix = attr("fonte", "prefix");
    ii f{};
    if (r->requete == 1) {
        if (fonte_de(r->base, r->occurrence, *categories.begin(), &f))
            repondre(r, lire_texte(r->base, &f, prefix).find("%0") != std::string::npos ? 1 : 0);
        return 0;
    }
    // Several categories are set alike, but a get looks only at the first, so the order in the
    // caller's list matters.
    const bool voulu = demande(r) != 0;
    for (uint32_t c : categories) {
        // Without the font of category 31, this skips the write to `s_no_dir_mon` as well.
        if (!fonte_de(r->base, r->occurrence, c, &f)) continue;
        /* The number of a foreign key is also the direction's number shown. */
        if (c == 31) ecrire_entier(r->base, r->occurrence, attr("diagramme", "s_no_dir_mon"), voulu ? 1 : 0);
        const std::string t = lire_texte(r->base, &f, prefix);
        // A prefix already in the wanted state is kept as it is, so turning the number on again
        // does not replace a customised text by the default. The direction's number above is
        // written even in that case.
        if ((t.find("%0") != std::string::npos) == voulu) continue;
        std::string nouveau;
        if (!voulu) {
            // Turning the number off keeps the rest of the prefix.
            nouveau = sans_numero(t);
        } else {
            // Turning the number on replaces the whole text by the category's default prefix.
            // Category 35 takes item (35 - 25) * 6 + 4 = 64 of the list. If that text has no "%0"
            // it is appended, so that a later get answers 1.
            nouveau = liste(NE_LISTE_PREFIXES, (c - PREMIERE_CATEGORIE) * ITEMS_PAR_RANG + PREFIXE_DEFAUT);
            if (nouveau.find("%0") == std::string::npos) nouveau += "%0";
        }
        ecrire_texte(r->base, &f, prefix, nouveau);
    }
    return 0;
}

/* Get reads the first attribute, set writes them all. */
uint32_t direct(calc_requete* r, std::initializer_list<const char*> attributs)
{
    // A null attribute gives no answer. Where two attributes are tied, a difference in the second
    // is not reported.
    if (r->requete == 1) {
        bool nul = false;
        const uint32_t n = lire_entier(r->base, r->occurrence, attr("diagramme", *attributs.begin()), &nul);
        if (!nul) repondre(r, n);
    } else if (r->requete == 2) {
        // The number is written as requested, not reduced to 0 or 1, because `ftable_caract`
        // passes through here with the values 1 and 3.
        const uint32_t n = demande(r);
        for (const char* a : attributs) ecrire_entier(r->base, r->occurrence, attr("diagramme", a), n);
    }
    return 0;
}

// The cast drops the real signature, so whoever calls the procedure must do so as a function
// taking a `calc_requete*` and returning `uint32_t`.
template <class F>
void enregistrer(const char* nom, F f)
{
    meta_callbacks_enregistrer(nom, reinterpret_cast<meta_procedure>(f));
}

}  // namespace

uint32_t zoq_diagramme_fcopy_calc(calc_requete* r) { return prefixe_montre(r, {29}); }
uint32_t zoq_diagramme_fforeignkey_calc(calc_requete* r) { return prefixe_montre(r, {31}); }
uint32_t zoq_diagramme_fprimarykey_calc(calc_requete* r) { return prefixe_montre(r, {32}); }
uint32_t zoq_diagramme_falternatekey_calc(calc_requete* r) { return prefixe_montre(r, {33}); }
uint32_t zoq_diagramme_findex_calc(calc_requete* r) { return prefixe_montre(r, {35}); }
uint32_t zoq_diagramme_fnonull_calc(calc_requete* r) { return prefixe_montre(r, {41}); }
uint32_t zoq_diagramme_fnotused_calc(calc_requete* r) { return prefixe_montre(r, {59}); }
// Both sort categories are set together, while a get reports 60 only.
uint32_t zoq_diagramme_fsort_calc(calc_requete* r) { return prefixe_montre(r, {60, 61}); }
uint32_t zoq_diagramme_findexnumber_calc(calc_requete* r) { return prefixe_numero(r, {35}); }
// Category 31 comes first because it is the one read; 55 follows its setting but has no effect on
// `s_no_dir_mon`.
uint32_t zoq_diagramme_ffknumber_calc(calc_requete* r) { return prefixe_numero(r, {31, 55}); }
uint32_t zoq_diagramme_fsortnumber_calc(calc_requete* r) { return prefixe_numero(r, {60, 61}); }
uint32_t zoq_diagramme_ftable_caract_calc(calc_requete* r) { return direct(r, {"s_caract_montre"}); }
uint32_t zoq_diagramme_fldir_montre_calc(calc_requete* r) { return direct(r, {"s_ldirp_montre", "s_ldirc_montre"}); }
// This option drives the two `s_cdir` attributes and not `s_lconn_montre`, which has a row of its
// own in the display forms.
uint32_t zoq_diagramme_flconn_montre_calc(calc_requete* r) { return direct(r, {"s_cdirp_montre", "s_cdirc_montre"}); }

// Entries are copied by position, so the component's calculated attributes must be in the order
// users of the arrays expect. Both components must exist by now, as their lists are read directly.
void newera_meta_ids_copier()
{
    const meta_comp* d = comp("diagramme");
    const meta_comp* t = comp("table");
    for (uint32_t i = 0; i < 14; ++i)
        newera_diagramme_calc[i] =
            i < d->ppmattr_calc.nb() ? static_cast<const meta_attr_calc*>(d->ppmattr_calc.elements[i]) : nullptr;
    for (uint32_t i = 0; i < 5; ++i)
        newera_table_calc[i] =
            i < t->ppmattr_calc.nb() ? static_cast<const meta_attr_calc*>(t->ppmattr_calc.elements[i]) : nullptr;
}

// Binding is by text, so each string must match the name the meta-model uses. A new calculated
// option needs its own line here, besides its declaration and definition.
void newera_procedures_enregistrer()
{
    enregistrer("zoq_diagramme_falternatekey_calc", &zoq_diagramme_falternatekey_calc);
    enregistrer("zoq_diagramme_fcopy_calc", &zoq_diagramme_fcopy_calc);
    enregistrer("zoq_diagramme_ffknumber_calc", &zoq_diagramme_ffknumber_calc);
    enregistrer("zoq_diagramme_fforeignkey_calc", &zoq_diagramme_fforeignkey_calc);
    enregistrer("zoq_diagramme_findex_calc", &zoq_diagramme_findex_calc);
    enregistrer("zoq_diagramme_findexnumber_calc", &zoq_diagramme_findexnumber_calc);
    enregistrer("zoq_diagramme_flconn_montre_calc", &zoq_diagramme_flconn_montre_calc);
    enregistrer("zoq_diagramme_fldir_montre_calc", &zoq_diagramme_fldir_montre_calc);
    enregistrer("zoq_diagramme_fnonull_calc", &zoq_diagramme_fnonull_calc);
    enregistrer("zoq_diagramme_fnotused_calc", &zoq_diagramme_fnotused_calc);
    enregistrer("zoq_diagramme_fprimarykey_calc", &zoq_diagramme_fprimarykey_calc);
    enregistrer("zoq_diagramme_fsort_calc", &zoq_diagramme_fsort_calc);
    enregistrer("zoq_diagramme_fsortnumber_calc", &zoq_diagramme_fsortnumber_calc);
    enregistrer("zoq_diagramme_ftable_caract_calc", &zoq_diagramme_ftable_caract_calc);
}
