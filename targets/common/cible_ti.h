/*
** targets/common/cible_ti.h  --  what the Teradata and Informix libraries share beyond cible_commun.h:
**                                their Validate, their part in a synchronisation script, the template
**                                functions of their columns' types and defaults, checks and procedures,
**                                their descriptors' rule, comparison and change-bit tables, their
**                                connection's messages and extraction file's header
**
** Each library keeps its exported callbacks, one-line calls of these, and
** passes what differs: its DBMS ids, the fields of its own block.
**
** Interface:  cible_ti_valid, cible_ti_valider, cible_ti_delta_*, cible_ti_cmp_col_*, cible_ti_type_colonne,
**             cible_ti_col_type, cible_ti_col_default, cible_ti_dom_check_name, cible_ti_proc_name,
**             cible_ti_regles, cible_ti_comparaisons, CIBLE_TI_BITS, CIBLE_TI_MSG_*, cible_ti_alerter,
**             cible_ti_info, cible_ti_extract_vers, cible_ti_entete, cible_ti_requete, cible_ti_requetes
*/
#pragma once

#include "targets/common/cible_commun.h"

#include <array>
#include <utility>
#include <string>
#include <vector>

/* The DBMS ids that change a validation rule. */
struct cible_ti_valid {
    /* From this id on, a procedure's coded name is checked before its first "." and the host does not
    ** check domains' types. */
    int32_t id_regles_recentes;
    /* The id whose index keys hold at most eight columns (sixteen for the others). */
    int32_t id_index_8_colonnes;
};

/* Validate, over the two name spaces of the library's block: `cles` (keys and checks) and `triggers`. */
void cible_ti_valider(cible_descripteur* d, hmem* cles, hmem* triggers, const cible_ti_valid& ids);

/* Before a synchronisation script: drops the check entries that their column writes and sets
** `compteur_checks` after the greatest "VQ" name the database holds. */
void cible_ti_delta_avant(cible_descripteur* d, int32_t* compteur_checks);
int32_t cible_ti_delta_table(cible_descripteur* d, ii* base, ii* modele);
/* `categorie_chiffree`: the index category may also be the number 1 for a clustered index. */
int32_t cible_ti_delta_index(cible_descripteur* d, ii* base, ii* modele, bool categorie_chiffree);
int32_t cible_ti_cmp_col_dom(bd_base* db1, ii* o1, bd_base* db2, ii* o2, const meta_attr* a, void* d);
int32_t cible_ti_cmp_col_longueur(bd_base* db1, ii* o1, bd_base* db2, ii* o2, const meta_attr* a, void* d);

/* The coded name of a column's data type (at most 141 characters), empty with `nul` set when none. */
std::string cible_ti_type_colonne(bd_base* db, const ii* colonne, bool* nul = nullptr);

/* Template functions; `user` is the descriptor. */
int32_t cible_ti_col_type(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t cible_ti_col_default(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
/* The check name of a column's domain: the database's name of an existing check in a synchronisation,
** else "VQ" and the letters of the next value of `compteur`, then the domain's coded name. */
int32_t cible_ti_dom_check_name(str_dyn s, bd_base* db, ii* occ, void* user, int32_t* compteur);
/* A procedure's coded name up to its first "."; `seulement_point`: nothing when it has none. */
int32_t cible_ti_proc_name(str_dyn s, bd_base* db, ii* occ, bool seulement_point);
/* The template conditions 0 to 8 both libraries number alike ("gen_table" to "gen_phys"); 0 past them. */
constexpr int32_t CIBLE_TI_NB_CONDITIONS = 9;
int32_t cible_ti_cond(int32_t indice, bd_base* db, ii* occ, const cible_descripteur* d);

/* The validation rules, keys and checks in the name space at offset `cles` of the library's block,
** triggers in the one at `triggers`. */
std::vector<cible_valid_regle> cible_ti_regles(size_t cles, size_t triggers);
/* The compared attributes; a column's domain and length go to the library's callbacks. */
constexpr size_t CIBLE_TI_NB_COMPARAISONS = 20;
std::array<cible_ligne_attr, CIBLE_TI_NB_COMPARAISONS> cible_ti_comparaisons(uintptr_t cmp_col_dom, uintptr_t cmp_col_longueur);
/* The change bits: a table's lock mode and next extent, an index's category. */
constexpr size_t CIBLE_TI_NB_BITS = 3;
extern const cible_ligne_attr CIBLE_TI_BITS[CIBLE_TI_NB_BITS];

/* Entries of the message list both libraries' resources hold. */
enum : uint32_t { CIBLE_TI_MSG_VERSION = 2, CIBLE_TI_MSG_INCOMPATIBLE = 3 };
/* Entry `entree` of the library's message list in an alert. */
void cible_ti_alerter(cible_descripteur* d, uint32_t entree);
/* A text the connection's driver gives (`type` its info number); empty without a connection. */
std::string cible_ti_info(cible_descripteur* d, uint16_t type);
/* Whether an extraction file's header is this interface's version and, in a synchronisation, the schema's id. */
int32_t cible_ti_extract_vers(cible_descripteur* d);
/* The header statements of an extraction script for DBMS id `id`: `base_defaut` names the database when the
** descriptor has none, `sgbd` the DBMS, `depuis` ends each SELECT (a FROM clause where the DBMS needs one). */
std::string cible_ti_entete(cible_descripteur* d, int32_t id, const char* base_defaut, const char* sgbd, const char* depuis);

/* A catalogue query of a reverse: its record, its {catalogue expression, field} columns, the text after them. */
using cible_ti_colonnes = std::vector<std::pair<std::string, const char*>>;
struct cible_ti_requete {
    const char* enreg;
    cible_ti_colonnes colonnes;
    std::string suite;
};
using cible_ti_definitions = std::vector<cible_ti_requete> (*)(int32_t cle);
/* The rev_requete list (null-ended) of `definitions(cle)`, fields resolved against the descriptor's records;
** built once and kept. */
const void* const* cible_ti_requetes(const cible_descripteur* d, int32_t cle, cible_ti_definitions definitions);
