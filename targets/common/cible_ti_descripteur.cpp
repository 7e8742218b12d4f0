/*
** targets/common/cible_ti_descripteur.cpp  --  the descriptor tables the Teradata and Informix libraries
**                                             share: validation rules, compared attributes, change bits
**
** The rules put keys and checks in one name space and triggers in another,
** both behind the library's own record; the two comparisons of a column's
** domain and length are each library's exported callbacks.
**
** Interface (cible_ti.h):  cible_ti_regles, cible_ti_comparaisons, CIBLE_TI_BITS
*/
#include "targets/common/cible_ti.h"

namespace {

uintptr_t S(int32_t slot) { return cible_service_offset(slot); }

}  // namespace

std::vector<cible_valid_regle> cible_ti_regles(size_t cles, size_t triggers)
{
    auto espace = [](size_t o) { return uint32_t(o); };
    std::vector<cible_valid_regle> r(CIBLE_NB_REGLES_VALID);
    for (int32_t k : {CIBLE_USER, CIBLE_DATABASE, CIBLE_TYPE_BASE}) r[size_t(k)] = {0, 0x1, 0};
    for (int32_t k : {CIBLE_TABLESPACE, CIBLE_TABLE, CIBLE_COLONNE, CIBLE_INDEX, CIBLE_VUE}) r[size_t(k)] = {0, CIBLE_VALID_NOM, 0};
    for (int32_t k : {CIBLE_CLE_PRIMAIRE, CIBLE_CLE_UNIQUE, CIBLE_CLE_ETRANGERE, CIBLE_CHECK})
        r[size_t(k)] = {espace(cles), CIBLE_VALID_NOM, 0};
    r[CIBLE_TRIGGER] = {espace(triggers), CIBLE_VALID_NOM, 0};
    return r;
}

std::array<cible_ligne_attr, CIBLE_TI_NB_COMPARAISONS> cible_ti_comparaisons(uintptr_t cmp_col_dom, uintptr_t cmp_col_longueur)
{
    return {{
        {"action", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},        {"colonne", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},
        {"contrainte", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},    {"domaine", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},
        {"index", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},         {"procedure", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},
        {"table", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},         {"tablespace", "nom_code", S(CS_SYNCHRO_CMP_VALEUR)},
        {"colonne", "gabarit", S(CS_SYNCHRO_CMP_TEXTE)},         {"colonne", "val_defaut", S(CS_SYNCHRO_CMP_TEXTE)},
        {"colonne", "nb_decimale", S(CS_SYNCHRO_CMP_ENTIER_DEFAUT0)}, {"connecteur", "est_par_trig", S(CS_SYNCHRO_CMP_ENTIER_DEFAUT0)},
        {"table", "lock_mode", S(CS_SYNCHRO_CMP_ENTIER_DEFAUT1)}, {"combinaison", "nom_code", S(CS_SYNCHRO_CMP_SAUF_MODE3)},
        {"direction", "regle_ajout", S(CS_SYNCHRO_CMP_NONE)},    {"direction", "regle_modif", S(CS_SYNCHRO_CMP_NONE)},
        {"direction", "regle_effacmt", S(CS_SYNCHRO_CMP_NONE)},  {"domaine", "le_type_base", S(CS_SYNCHRO_CMP_TYPE)},
        {"colonne", "le_domaine", cmp_col_dom},                  {"colonne", "longueur", cmp_col_longueur},
    }};
}

const cible_ligne_attr CIBLE_TI_BITS[CIBLE_TI_NB_BITS] = {
    {"table", "lock_mode", 0x1},
    {"table", "next_extnt", 0x2},
    {"index", "categorie", 0x1},
};
