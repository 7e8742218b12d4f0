/*
** targets/ter/ter_int.h  --  private to qor_ter: the library's state behind the host's record, its callbacks
**
** One descriptor serves every Teradata version: the connection (or the
** header of an extraction file) puts the DBMS id in the record, and only
** the catalogue's compressed-value column depends on it.  The library
** keeps nothing outside its block: the validation's two name spaces and
** the counter of generated check names live behind the host's record.
**
** Interface:  ter_descripteur, ter_de, TER_ID_*, the exported callbacks, the model reads
*/
#pragma once

#include "targets/common/cible_commun.h"

#include <string>
#include <vector>

/* DBMS ids of the Teradata target systems ("J", "L", "M", "N", "O"), and the Informix id the shared
** code tests. */
constexpr int32_t TER_ID_4 = 'J', TER_ID_5 = 'L', TER_ID_6 = 'M', TER_ID_12 = 'N', TER_ID_13 = 'O';
constexpr int32_t TER_ID_INFORMIX = 32;

struct ter_descripteur {
    cible_descripteur d;                  /* the host's record: first, so that the block is both */
    hmem valid_keys;                      /* 597: keys and checks (one name space) */
    hmem valid_triggers;                  /* 598 */
    int32_t check_counter;                /* 599: the last number of a generated check name, -1 none */
};

inline ter_descripteur* ter_de(void* d) { return static_cast<ter_descripteur*>(d); }

/* ---- descriptor callbacks ---- */
int32_t ter_get_cond(int32_t indice, bd_base* db, ii* occ, void* user);
int32_t ter_reverse_proc(cible_descripteur* d, fenetre dlg, fen_evt* e);
int32_t ter_synchro_proc(cible_descripteur* d, fenetre dlg, fen_evt* e);
void ter_validate(cible_descripteur* d);
void ter_after_rev_pfn(cible_descripteur* d);
void ter_delta_before_gen(cible_descripteur* d);
int32_t ter_connect(cible_descripteur* d);
int32_t ter_extract_vers(cible_descripteur* d);
void ter_gen_extract_script(cible_descripteur* d);

/* ---- synchronisation ---- */
int32_t ter_delta_gen_table(cible_descripteur* d, ii* base, ii* modele);
int32_t ter_delta_gen_index(cible_descripteur* d, ii* base, ii* modele);
int32_t ter_delta_cmp_col_dom(bd_base* db1, ii* o1, bd_base* db2, ii* o2, const meta_attr* a, void* d);
int32_t ter_delta_cmp_col_longueur(bd_base* db1, ii* o1, bd_base* db2, ii* o2, const meta_attr* a, void* d);

/* ---- template functions ---- */
int32_t ter_get_col_default(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t ter_comb_is_indexed(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t ter_col_default(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t ter_index_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t ter_get_prim_owner(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t ter_get_col_type(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t ter_get_dom_check_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t ter_get_proc_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t ter_check_procid_in_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);

/* A name without what precedes its last "." and the digits after each "." ("T1.2IX" gives "IX"). */
std::string ter_nom_sans_prefixe(const std::string& nom);

/* ---- catalogue ---- */
/* The query list of a DBMS id: list A for version 4, list B for the others. */
const void* const* ter_requetes(cible_descripteur* d, int32_t dbms_id);
/* The DBMS id of a server version text ("13.10.00.00" gives "O"; an unknown version gives "M"). */
int32_t ter_id_de_version(const char* version);
extern const char* const TER_PROPRIETAIRES;
extern const char* const TER_OBJETS[4];
void ter_rev_remplir(cible_descripteur* d, contexte_module* ctx, void* const* metas);

/* ---- model reads ---- */
const meta_attr* ter_attr(contexte_module* ctx, const char* c, const char* a);
const meta_comp* ter_comp(contexte_module* ctx, const char* c);
bool ter_est(bd_base* db, const ii* o, const char* nom_concept);
/* The base type's coded name of a column (through its domain), "" when none; `nul` says it was null. */
std::string ter_type_colonne(bd_base* db, const ii* colonne, bool* nul = nullptr);
