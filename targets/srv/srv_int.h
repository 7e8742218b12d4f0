/*
** targets/srv/srv_int.h  --  private to qor_srv: the library's state behind the host's record, its lookups
**
** The library keeps nothing outside its descriptor: the device counter, the
** wizards' SQL options, the synchronisation words and the validation's name
** space live behind the host's record, in the same block; the attributes
** its functions read are looked up once when the descriptor is built.
**
** Interface:  srv_descripteur, srv_meta, srv_de, the exported callbacks of the library
*/
#pragma once

#include "targets/common/cible_commun.h"
#include "targets/common/cible_tsql.h"

#include <string>
#include <vector>

/* The SQL options of the forward-options page (word 600). */
enum : uint32_t {
    SRV_BIND_RULE = 0x1,
    SRV_BIND_DEFAULT = 0x2,
    SRV_PRINT = 0x8,
    SRV_TOUS_TYPES_USER = 0x10,
};

/* The attributes and concepts the library reads: all of them shared with Sybase. */
struct srv_meta : cible_tsql_meta {};

struct srv_descripteur {
    cible_descripteur d;              /* the host's record: first, so that the block is both */
    uint32_t device_count;            /* 597 */
    hmem noms_valides;                /* 598: the validation's shared name space */
    int32_t synchro;                  /* 599 */
    uint32_t sql_options;             /* 600 */
    int32_t recreer_tables;           /* 601 */
    hmem tables_a_recreer;            /* 602 */
    hmem colonnes_non_migrees;        /* 603 */
    char user_connexion[15];          /* the user of the connection srv_connect accepted */
    srv_meta m;
};

inline srv_descripteur* srv_de(void* d) { return static_cast<srv_descripteur*>(d); }

/* ---- callbacks set in the descriptor ---- */

/* Template conditions (word 13). */
int32_t srv_get_cond(int32_t indice, bd_base* db, ii* occ, void* user);
/* Wizard pages (words 16, 17, 20, 21). */
int32_t srv_main_forward_proc(cible_descripteur* d, fenetre dlg, fen_evt* e);
int32_t srv_forward_option_proc(cible_descripteur* d, fenetre dlg, fen_evt* e);
int32_t srv_reverse_option_proc(cible_descripteur* d, fenetre dlg, fen_evt* e);
int32_t srv_synchro_option_proc(cible_descripteur* d, fenetre dlg, fen_evt* e);
int32_t srv_rename_object(cible_descripteur* d, char* sortie, size_t taille, int32_t genre);
/* Validation (word 22). */
void srv_validate(cible_descripteur* d);
/* Generators of the generation order. */
void srv_gen_user_data_type(cible_descripteur* d, int32_t creer);
void srv_gen_rule(cible_descripteur* d, int32_t creer);
void srv_gen_default(cible_descripteur* d, int32_t creer);
void srv_gen_error_msg(cible_descripteur* d, int32_t creer);
void srv_gen_syskeys(cible_descripteur* d, int32_t creer);
void srv_bind_rule(cible_descripteur* d, const meta_attr* lien, int32_t lier);
void srv_bind_default(cible_descripteur* d, const meta_attr* lien, int32_t lier);
void srv_write_error_header(cible_descripteur* d, ii* message, int32_t genre);

/* Synchronisation (words 29 and 30, and the callbacks of the kind rows). */
void srv_delta_before_gen(cible_descripteur* d);
void srv_delta_after_gen(cible_descripteur* d);
int32_t srv_delta_before_gen_process_dropped_columns(cible_descripteur* d);
void srv_delta_recreate_fks(cible_descripteur* d, const ii* table_modele);
void srv_delta_temp_table(cible_descripteur* d, ii* base, ii* modele);
void srv_delta_drop_child_fk(cible_descripteur* d, ii* table_base);
int32_t srv_delta_gen_table(cible_descripteur* d, ii* base, ii* modele);
int32_t srv_delta_modify_col_def(cible_descripteur* d, ii* base, ii* modele);
int32_t srv_delta_modify_domain(cible_descripteur* d, ii* base, ii* modele);
int32_t srv_delta_rule(cible_descripteur* d, ii* base, ii* modele);
int32_t srv_delta_default(cible_descripteur* d, ii* base, ii* modele);
int32_t srv_delta_err_msg(cible_descripteur* d, ii* base, ii* modele);
int32_t srv_delta_database_file(cible_descripteur* d, ii* base, ii* modele);
int32_t srv_delta_modify_device(cible_descripteur* d, ii* base, ii* modele);
int32_t srv_delta_database_filegroup(cible_descripteur* d, ii* base, ii* modele);
void srv_delta_modify_bind_rule(cible_descripteur* d, ii* base, ii* modele, const meta_attr* lien);
void srv_delta_modify_bind_default(cible_descripteur* d, ii* base, ii* modele, const meta_attr* lien);
void srv_delta_drop_rule(cible_descripteur* d, ii* base);
void srv_delta_drop_default(cible_descripteur* d, ii* base);
void srv_delta_bind_templ(cible_descripteur* d, ii* base, const meta_attr* les_domaine, const meta_attr* les_colonne,
                          const char* gabarit);

/* ---- template functions (word 11) ---- */
int32_t srv_device_number(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t fn_verif_ii_dom_cons(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t fn_verif_ii_col_dom(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t srv_col_rule_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t srv_fk_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t srv_index_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t srv_default_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t srv_rule_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t srv_act_cat(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t srv_get_dom_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t fn_prt_option_cr(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t fn_prt_option_dr(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t srv_check_migr_col(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t srv_get_language(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t srv_get_comment(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);

/* Reverse engineering: the record table (words 106, 107) and the after-reverse hook (word 26);
** the extraction file's version check (word 32). */
void srv_rev_remplir(cible_descripteur* d, contexte_module* ctx, void* const* metas);
void srv_after_rev_pfn(cible_descripteur* d);
int32_t srv_extract_vers(cible_descripteur* d);

/* Catalogue access (words 31 and 36): the connection check, which chooses the query list of the
** connected server, and the extraction scripts. */
int32_t srv_connect(cible_descripteur* d);
void srv_gen_extract_script(cible_descripteur* d);
/* The DBMS id of a server version text ("10.50.1600"); *inconnue when the newest was assumed. */
int32_t srv_dbms_id_de_version(const char* version, bool* inconnue);
/* The record kinds the catalogue of a server generation can give (descriptor word 117). */
uint32_t srv_genres_rev(int32_t dbms_id);
/* The catalogue queries of a DBMS id, null-ended; null for an id without a list. */
const struct rev_requete* const* srv_requetes(cible_descripteur* d, int32_t dbms_id);
/* Writes the script of the id's query list, header rows first; the number of queries written. */
int srv_script_ecrire(cible_descripteur* d, es_flux* flux, int32_t dbms_id);

/* The library's helpers. */
void srv_meta_remplir(contexte_module* ctx, srv_meta& m);
