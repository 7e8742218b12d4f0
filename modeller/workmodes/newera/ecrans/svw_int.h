/*
** modeller/workmodes/newera/ecrans/svw_int.h  --  what the SuperView screen files share (private)
**
** Values read whole (any type, null included) and compared, the database
** side of a SuperView table, column, extension or format, the "default"
** marker of format attributes, and the answers of calculated attributes.
*/
#pragma once

#include "modeller/behaviour/comportement.h"
#include "modeller/screens/ecran.h"
#include "modeller/workmodes/newera/ecrans/svw_ecrans.h"
#include "modeller/workmodes/newera/newera_int.h"

#include <cstdint>
#include <string>
#include <vector>

/* Texts of the SuperView screens (svw_ecrans.qrs). */
enum : uint32_t {
    SVW_LISTE_COULEURS = 20200,     /* the nine colours, a separator, "Other..." */
    SVW_LISTE_FORMATS = 20201,      /* NewEra formats, each after a blank */
    SVW_LISTE_MASQUES = 20202,      /* ViewPoint masks, each after a blank */
    SVW_LISTE_TEXTES = 20203,       /* "DB", "SV", the range format, the null text */
};
enum : uint32_t { SVW_TEXTE_DB = 0, SVW_TEXTE_SV = 1, SVW_TEXTE_INTERVALLE = 2, SVW_TEXTE_NUL = 3 };

namespace svw {

/* A value read whole; it owns the value's handles. */
struct valeur {
    bd_valeur v{};
    valeur() { v.flags = BD_VAL_NUL; }
    valeur(const valeur& o);
    valeur& operator=(const valeur& o);
    ~valeur();
    bool nul() const { return (v.flags & BD_VAL_NUL) || !v.type; }
};
/* The attribute's value; null for a null occurrence. */
valeur lire(bd_base* b, const ii* o, const meta_attr* a);
/* A null value of the attribute's type. */
valeur nulle(const meta_attr* a);
/* Equal as the repository compares them; two nulls are equal. */
bool egales(const valeur& x, const valeur& y);
std::string texte(const valeur& x);
/* The value of a text or whole-number attribute given as text ("" gives null). */
valeur de_texte(const meta_attr* a, const std::string& t);
/* Whole number of an integer value (sign-extended for INT and DINT). */
int64_t entier(const valeur& x);
valeur de_entier(const meta_attr* a, int64_t n);

bool existe(bd_base* b, const ii* o);
bool lien(bd_base* b, const ii* o, const meta_attr* a, ii* sortie);
std::vector<ii> voisins(bd_base* b, const ii* o, const meta_attr* a);
/* True when the schema is a database schema: category null or 1. */
bool schema_db(bd_base* b, const ii* schema);
/* The occurrence's schema category, 0 when null. */
uint32_t categorie_de(bd_base* b, const ii* occ, const meta_attr* lien_schema);

/* The 15 inherited attributes of a column extension, the 8 of a format. */
const std::vector<const meta_attr*>& attrs_colext();
const std::vector<const meta_attr*>& attrs_format();

/* A format attribute's value is "default": null, -1 for INT and DINT, a text
** beginning with "*". */
bool est_defaut(const valeur& x);
/* The "default" value of the attribute: -1, "*", else null. */
valeur defaut_de(const meta_attr* a);

/* Answers of calculated attributes. */
void repondre(calc_requete* r, const valeur& x);
void repondre_bool(calc_requete* r, bool oui);
/* The calculated attribute's value for a notification, of its own type. */
valeur bool_de(const meta_attr_calc* a, bool oui);
/* Hands the new value of the trigger's calculated attribute to the screens,
** and to the observer when one is set. */
void notifier(hmem trigger, const ii* occ, const valeur& x);

/* Heard by tests: every notification of this module. */
using observateur_fn = void (*)(hmem trigger, const ii* occ, const bd_valeur* v);
void observateur_poser(observateur_fn f);

/* Registers a function that forgets this module's triggers at the run's end. */
void oubli_inscrire(void (*f)());

std::string liste_texte(uint32_t liste, uint32_t index);

/* The colour table: the index of a colour value (the first named colour
** with it, else 10, "Other..."), and the value of a named colour's index. */
int32_t couleur_index(uint32_t couleur);
uint32_t couleur_valeur(int32_t index);

}  // namespace svw
