/*
** targets/db2m/db2_int.h  --  private to qor_db2m: the library's state behind the host's record, its callbacks
**
** One descriptor serves every DB2 for MVS version: what differs between 2.1,
** 3, 4, 5 and the later versions is read from the DBMS id the host puts in
** the record when a condition, a callback or a query list needs it.  The
** library keeps nothing outside its block: its query programs, the options
** of its pages, the database chosen for a reverse and what the reverse
** callbacks remember from one row to the next all live behind the host's
** record.
**
** Interface:  db2_descripteur, db2_de, DB2_ID_*, the version groups, the exported callbacks, the model reads
*/
#pragma once

#include "targets/common/cible_commun.h"

#include <string>
#include <vector>

/* DBMS ids of the DB2 for MVS target systems; 123 and 124 are later versions, read as version 5. */
constexpr int32_t DB2_ID_V21 = 26, DB2_ID_V3 = 27, DB2_ID_V4 = 49, DB2_ID_V5 = 60, DB2_ID_V6 = 123, DB2_ID_V7 = 124;

inline bool db2_v4_ou_plus(int32_t id) { return id == DB2_ID_V4 || id == DB2_ID_V5 || id == DB2_ID_V6 || id == DB2_ID_V7; }
inline bool db2_v5_ou_plus(int32_t id) { return id == DB2_ID_V5 || id == DB2_ID_V6 || id == DB2_ID_V7; }

/* The catalogue query lists, one per version. */
enum : int32_t { DB2_LISTE_V21 = 0, DB2_LISTE_V3 = 1, DB2_LISTE_V4 = 2, DB2_LISTE_V5 = 3 };

struct db2_descripteur {
    cible_descripteur d;                  /* the host's record: first, so that the block is both */
    bd_programme* prog_tab_tbsp_rev;      /* 597: the tablespaces of a table, for reverse */
    bd_programme* prog_tbsp_part;         /* 598: a tablespace's partition of a given number */
    bd_programme* prog_tab_tbsp;          /* 599: the tablespaces of a table, for generation */
    bd_programme* prog_comb_cols;         /* 600: the columns of a key combination */
    int32_t gen_tab_comments;             /* 603 */
    int32_t gen_col_comments;             /* 604 */
    hmem databases;                       /* 605: names of the subsystem's databases (16-byte rows) */
    int32_t database_chosen;              /* 606: -1 none */
    int32_t connect_cancelled;            /* 607 */
    int32_t check_cols;                   /* 608 */
    char check_name[129];
    char check_table[19];
    ii fk_parent;                         /* 619-622 */
    int32_t fk_all_mandatory;             /* 623 */
    uint64_t fk_execution;                /* the reverse run fk_parent belongs to */
    char owner_sql[241];                  /* word 42's text */
    char object_sql[2][241];              /* word 43's texts */
    const char* object_sql_ptr[3];
};

inline db2_descripteur* db2_de(void* d) { return static_cast<db2_descripteur*>(d); }

/* ---- descriptor callbacks ---- */
int32_t db2_get_cond(int32_t indice, bd_base* db, ii* occ, void* user);
int32_t db2_fwd_opt_proc(cible_descripteur* d, fenetre dlg, fen_evt* e);
int32_t db2_user_scope_proc(cible_descripteur* d, fenetre dlg, fen_evt* e);
void db2_validate(cible_descripteur* d);
void db2_delta_before_gen(cible_descripteur* d);
int32_t db2_rev_connect(cible_descripteur* d);
int32_t db2_extract_vers(cible_descripteur* d);
void db2_rev_gen_extract_script(cible_descripteur* d);
/* The subsystem's database names (word 605) released with their texts. */
void db2_bases_liberer(db2_descripteur* o, contexte_module* ctx);
extern "C" void target_free_vars(cible_descripteur* d);

/* ---- template functions (word 11) and the synonym step ---- */
int32_t db2_fwd_col_default(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t db2_fwd_col_type_long(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t db2_fwd_tab_phy(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t db2_fwd_create_synonym(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t db2_fwd_drop_synonym(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t db2_fwd_fk_gen_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t db2_fwd_part_values(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t db2_fwd_attr(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
void db2_gen_synonym(cible_descripteur* d, int32_t creer);
void db2_target_format_comment(cible_descripteur* d, str_dyn sortie, const char* texte, int32_t largeur, uint32_t flags);

/* ---- synchronisation (kind rows of word 41) ---- */
int32_t db2_delta_gen_db(cible_descripteur* d, ii* base, ii* modele);
int32_t db2_delta_gen_stogrp(cible_descripteur* d, ii* base, ii* modele);
int32_t db2_delta_gen_tbsp(cible_descripteur* d, ii* base, ii* modele);
int32_t db2_delta_gen_table(cible_descripteur* d, ii* base, ii* modele);
int32_t db2_delta_gen_column(cible_descripteur* d, ii* base, ii* modele);
int32_t db2_delta_gen_index(cible_descripteur* d, ii* base, ii* modele);
int32_t db2_delta_gen_part(cible_descripteur* d, ii* base, ii* modele);

/* ---- catalogue ---- */
/* The query list of a version (DB2_LISTE_*), null-ended, fields resolved against the record table. */
const void* const* db2_requetes(const cible_descripteur* d, int32_t liste);
/* The extraction script of the descriptor's query list, statements only (no header). */
std::string db2_script_requetes(cible_descripteur* d);
/* Line breaks before the keywords of a query's tail. */
std::string db2_rev_add_crlf_before_keyword(const std::string& texte);
void db2_rev_remplir(cible_descripteur* d, contexte_module* ctx, void* const* metas);
int32_t db2_rev_get_dir_num(bd_base* db, const ii* table, const ii* autre, void* d);
int32_t db2_rev_rel_conn_dir(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d);

/* ---- query programs ---- */
void db2_programmes_preparer(db2_descripteur* o, contexte_module* ctx);
void db2_programmes_liberer(db2_descripteur* o, contexte_module* ctx);
/* The first tablespace of a table (program 597 or 599), a null ii when none. */
ii db2_premier_tablespace(cible_descripteur* d, bd_base* db, const ii* table, bool reverse);
/* The partition of a tablespace that has the number (program 598). */
ii db2_partition_numero(cible_descripteur* d, bd_base* db, const ii* tablespace, uint32_t numero);
/* The columns of a key combination in member order (program 600). */
std::vector<ii> db2_colonnes_cle(cible_descripteur* d, bd_base* db, const ii* combinaison);

/* ---- model reads ---- */
const meta_attr* db2_attr(contexte_module* ctx, const char* c, const char* a);
const meta_comp* db2_comp(contexte_module* ctx, const char* c);
bool db2_est(bd_base* db, const ii* o, const char* nom_concept);
std::string db2_majuscules(std::string t);
std::string db2_rogner(const std::string& t);
