/*
** targets/ora/ora_int.h  --  private to qor_ora: the library's state behind the host's record, its callbacks
**
** One descriptor serves every Oracle version: what differs between 7, 8,
** 8i, 9i, 10g and 11g is decided from the DBMS id the host puts in the
** record, never when the descriptor is built.  The library keeps nothing
** outside its block: the enable/disable rows of the first forward page,
** the options of its pages, the validation's name spaces and the
** synchronisation's lists all live behind the host's record.
**
** Interface:  ora_descripteur, ora_de, ORA_ID_*, the exported callbacks, the model reads
*/
#pragma once

#include "targets/common/cible_commun.h"

#include <string>
#include <vector>

/* DBMS ids of the Oracle target systems. */
constexpr int32_t ORA_ID_7 = 23, ORA_ID_8 = 52, ORA_ID_8I = 70, ORA_ID_9I = 71, ORA_ID_10G = 86, ORA_ID_11G = 88;

/* The statement rows of the first forward page: 5 enable rows, then 5 disable rows. */
constexpr int32_t ORA_NB_LIGNES_ETAT = 10;

struct ora_descripteur {
    cible_descripteur d;                  /* the host's record: first, so that the block is both */
    hmem noms_objets;                     /* 597: tables, views, sequences, procedures (one name space) */
    hmem noms_contraintes;                /* 598: keys and checks */
    hmem noms_triggers;                   /* 599 */
    int32_t gen_parallel;                 /* 600: "Parallel options" */
    int32_t gen_comments;                 /* 601: "Table and Column comments" */
    int16_t statement_kinds[64];          /* 602: kinds of the enable/disable rows, -1 free */
    int32_t nb_enable;                    /* 634 */
    int32_t nb_disable;                   /* 635 */
    uint32_t enable_mask;                 /* 636 */
    uint32_t disable_mask;                /* 637 */
    uint32_t statement_kind_mask;         /* 638 */
    int32_t recreate_tables;              /* 639 */
    hmem recreated_tables;                /* 640: vector of ii */
    hmem new_columns;                     /* 641: vector of ii */
    int32_t synchro_tab_comment;          /* 642 */
    int32_t synchro_col_comment;          /* 643 */
    int32_t synchro_tab_phys_attr;        /* 644 */
    int32_t famille;                      /* the dictionary-view family chosen (0 USER, 1 ALL, 2 DBA) */
};

inline ora_descripteur* ora_de(void* d) { return static_cast<ora_descripteur*>(d); }

/* ---- descriptor callbacks ---- */
int32_t ora_get_cond(int32_t indice, bd_base* db, ii* occ, void* user);
int32_t ora_main_forward_proc(cible_descripteur* d, fenetre dlg, fen_evt* e);
int32_t ora_forward_proc(cible_descripteur* d, fenetre dlg, fen_evt* e);
int32_t ora_user_scope_proc(cible_descripteur* d, fenetre dlg, fen_evt* e);
int32_t ora_reverse_proc(cible_descripteur* d, fenetre dlg, fen_evt* e);
int32_t ora_synchro_proc(cible_descripteur* d, fenetre dlg, fen_evt* e);
void ora_enable_disable_gen(cible_descripteur* d);
void ora_validate(cible_descripteur* d);
void ora_after_rev(cible_descripteur* d);
void ora_delta_before_gen_hook(cible_descripteur* d);
int32_t ora_delta_before_gen(cible_descripteur* d);
int32_t ora_delta_before_gen_process_dropped_columns(cible_descripteur* d);
int32_t ora_connect(cible_descripteur* d);
int32_t ora_extract_vers(cible_descripteur* d);
void ora_gen_extract_script(cible_descripteur* d);

/* ---- synchronisation ---- */
int32_t ora_delta_gen_table(cible_descripteur* d, ii* base, ii* modele);
void ora_delta_temp_table(cible_descripteur* d, ii* base, ii* modele);
int32_t ora_delta_gen_col(cible_descripteur* d, ii* base, ii* modele);
int32_t ora_delta_gen_pk(cible_descripteur* d, ii* base, ii* modele);
int32_t ora_delta_check_not_null_col(cible_descripteur* d, const ii* table);
int32_t ora_delta_check_nested_col(cible_descripteur* d, bd_base* db, const ii* table);
int32_t ora_delta_check_long_col(cible_descripteur* d, bd_base* db, const ii* table);
int32_t ora_delta_check_lob_col(cible_descripteur* d, const ii* colonne);
int32_t ora_delta_cmp_text(bd_base* db1, ii* o1, bd_base* db2, ii* o2, const meta_attr* a, void* d);
int32_t ora_delta_ignore_seq(bd_base* db1, ii* o1, bd_base* db2, ii* o2, const meta_attr* a, void* d);
int32_t ora_delta_ignore_tab_part(bd_base* db1, ii* o1, bd_base* db2, ii* o2, const meta_attr* a, void* d);
void ora_delta_recreate_fks(cible_descripteur* d, const ii* table);

/* ---- template functions ---- */
int32_t ora_get_proc_type_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t ora_get_language(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t ora_get_partition_info(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t ora_get_type(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t ora_quote_val(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t ora_check_migr_col(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t ora_get_comment(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t ora_get_comment_without_backslash(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);

/* ---- catalogue ---- */
/* The dictionary-view family (0 USER_, 1 ALL_, 2 DBA_): the live queries, the owner and object
** queries, and the owner scope read with the previous family discarded. */
void ora_famille_choisir(cible_descripteur* d, int32_t famille);
/* The query list of a catalogue version (0 Oracle 7, 1 Oracle 8, 2 Oracle 9i and later) and a family. */
const void* const* ora_requetes_de(const cible_descripteur* d, int32_t version, int32_t famille);
int32_t ora_version_catalogue(int32_t dbms_id);
/* The script of one query list, as SQL*Plus statements; false when the expander dropped every query. */
std::string ora_script_extraction(cible_descripteur* d, int32_t version, int32_t famille);
void ora_rev_remplir(cible_descripteur* d, contexte_module* ctx, void* const* metas);

/* ---- model reads ---- */
const meta_attr* ora_attr(contexte_module* ctx, const char* c, const char* a);
const meta_comp* ora_comp(contexte_module* ctx, const char* c);
bool ora_est(bd_base* db, const ii* o, const char* nom_concept);
/* The base type's coded name of a column (through its domain), "" when none. */
std::string ora_type_colonne(bd_base* db, const ii* colonne);
