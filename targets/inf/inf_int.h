/*
** targets/inf/inf_int.h  --  private to qor_inf: the library's state behind the host's record, its callbacks
**
** One descriptor serves Informix SE and OnLine 5 to 7 and the versions 9:
** the connection (or the header of an extraction file) puts the DBMS id in
** the record, and the id chooses the catalogue query list, the index key
** width of the validation and the "inf_ol" condition.  The library keeps
** nothing outside its block: the validation's two name spaces and the
** counter of generated check names live behind the host's record.
**
** Interface:  inf_descripteur, inf_de, INF_ID_*, the exported callbacks, the model reads
*/
#pragma once

#include "targets/common/cible_commun.h"

#include <string>
#include <vector>

/* DBMS ids: SE and OnLine 5 to 7, then "3" (9.0, 9.1), "D" (9.2) and "b" (9.5 and unknown versions). */
constexpr int32_t INF_ID_SE = 32, INF_ID_OL = 33, INF_ID_90 = '3', INF_ID_92 = 'D', INF_ID_95 = 'b';

struct inf_descripteur {
    cible_descripteur d;                  /* the host's record: first, so that the block is both */
    hmem valid_keys;                      /* 597: keys and checks (one name space) */
    hmem valid_triggers;                  /* 598 */
    int32_t check_counter;                /* 599: the last number of a generated check name, -1 none */
};

inline inf_descripteur* inf_de(void* d) { return static_cast<inf_descripteur*>(d); }

/* ---- descriptor callbacks ---- */
int32_t inf_get_cond(int32_t indice, bd_base* db, ii* occ, void* user);
int32_t inf_reverse_proc(cible_descripteur* d, fenetre dlg, fen_evt* e);
int32_t inf_synchro_proc(cible_descripteur* d, fenetre dlg, fen_evt* e);
void inf_validate(cible_descripteur* d);
void inf_before_rev(cible_descripteur* d);
void inf_after_rev(cible_descripteur* d);
void inf_delta_before_gen(cible_descripteur* d);
int32_t inf_connect(cible_descripteur* d);
int32_t inf_extract_vers(cible_descripteur* d);
void inf_gen_extract_script(cible_descripteur* d);

/* ---- synchronisation ---- */
int32_t inf_delta_gen_table(cible_descripteur* d, ii* base, ii* modele);
int32_t inf_delta_gen_index(cible_descripteur* d, ii* base, ii* modele);
int32_t inf_delta_cmp_col_dom(bd_base* db1, ii* o1, bd_base* db2, ii* o2, const meta_attr* a, void* d);
int32_t inf_delta_cmp_col_longueur(bd_base* db1, ii* o1, bd_base* db2, ii* o2, const meta_attr* a, void* d);

/* ---- template functions ---- */
int32_t inf_get_col_default(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t inf_get_col_type(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t inf_get_dom_check_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t inf_get_proc_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t inf_check_procid_in_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);

/* ---- catalogue ---- */
/* The query list of a DBMS id and a version's leading number (5, 6 or 7; ignored for the ids of version 9). */
const void* const* inf_requetes(cible_descripteur* d, int32_t dbms_id, int32_t version);
/* The six query lists in the order their script files are written: {file name, list}. */
struct inf_fichier_script {
    const char* nom;
    int32_t dbms_id;
    int32_t version;
};
extern const inf_fichier_script INF_FICHIERS[6];
/* The DBMS id of a server's version text, SE or OnLine; `version` the leading number; `inconnue` says
** the text named no version the library knows (it is then read as 9.5). */
int32_t inf_id_de_version(const char* texte, bool se, int32_t* version, bool* inconnue);
extern const char* const INF_PROPRIETAIRES;
extern const char* const INF_OBJETS[4];
void inf_rev_remplir(cible_descripteur* d, contexte_module* ctx, void* const* metas);

/* ---- model reads ---- */
const meta_attr* inf_attr(contexte_module* ctx, const char* c, const char* a);
const meta_comp* inf_comp(contexte_module* ctx, const char* c);
/* The base type's coded name of a column (through its domain), "" when none; `nul` says it was null. */
std::string inf_type_colonne(bd_base* db, const ii* colonne, bool* nul = nullptr);
