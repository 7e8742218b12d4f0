/*
** targets/syb/syb_int.h  --  private to qor_syb: the library's state behind the host's record, its lookups
**
** The library keeps nothing outside its descriptor: the device counter, the
** wizards' SQL options, the synchronisation words and the validation's name
** space live behind the host's record, in the same block; the attributes
** its functions read are looked up once when the descriptor is built.
**
** Interface:  syb_descripteur, syb_meta, syb_meta_propre, syb_de, the exported callbacks of the library
*/
#pragma once

#include "targets/common/cible_commun.h"
#include "targets/common/cible_tsql.h"

#include <string>
#include <vector>

/* The SQL options of the forward-options page (word 600). */
enum : uint32_t {
    SYB_BIND_RULE = 0x1,
    SYB_BIND_DEFAULT = 0x2,
    SYB_BIND_MESSAGE = 0x4,
    SYB_PRINT = 0x8,
    SYB_TOUS_TYPES_USER = 0x10,
};

/* The DBMS ids of the Sybase versions, as the connection check gives them. */
enum : int32_t {
    SYB_ID_10 = 29, SYB_ID_4 = 30, SYB_ID_11 = 45, SYB_ID_115 = 53, SYB_ID_119 = 62, SYB_ID_12 = 65, SYB_ID_125 = 73,
    SYB_ID_15 = 93,
};

/* The attributes and concepts the library reads with SQL Server's ... */
struct syb_meta : cible_tsql_meta {};

/* ... and those of its own (apart, so that the descriptor keeps a plain layout). */
struct syb_meta_propre {
    const meta_attr *msg_erreur_les_contrainte, *contrainte_le_msg_erreur, *schema_les_database,
        *table_nb_partitions, *table_minextents, *table_maxextents, *database_lowwatermark, *database_highwatermark,
        *file_size, *rule_nom_code_projet, *domaine_le_rule, *colonne_le_rule;
};

struct syb_descripteur {
    cible_descripteur d;              /* the host's record: first, so that the block is both */
    uint32_t device_count;            /* 597 */
    hmem noms_valides;                /* 598: the validation's shared name space */
    int32_t synchro;                  /* 599 */
    uint32_t sql_options;             /* 600 */
    int32_t recreer_tables;           /* 601 */
    hmem tables_a_recreer;            /* 602 */
    hmem colonnes_non_migrees;        /* 603 */
    syb_meta m;
    syb_meta_propre mp;
};

inline syb_descripteur* syb_de(void* d) { return static_cast<syb_descripteur*>(d); }

/* ---- callbacks set in the descriptor ---- */

/* Template conditions (word 13). */
int32_t syb_get_cond(int32_t indice, bd_base* db, ii* occ, void* user);
/* Wizard pages (words 16, 17, 20, 21). */
int32_t syb_main_forward_proc(cible_descripteur* d, fenetre dlg, fen_evt* e);
int32_t syb_forward_option_proc(cible_descripteur* d, fenetre dlg, fen_evt* e);
int32_t syb_reverse_option_proc(cible_descripteur* d, fenetre dlg, fen_evt* e);
int32_t syb_synchro_option_proc(cible_descripteur* d, fenetre dlg, fen_evt* e);
/* Validation (word 22). */
void syb_validate(cible_descripteur* d);
/* Generators of the generation order. */
void syb_gen_user_data_type(cible_descripteur* d, int32_t creer);
void syb_gen_rule(cible_descripteur* d, int32_t creer);
void syb_gen_default(cible_descripteur* d, int32_t creer);
void syb_gen_error_msg(cible_descripteur* d, int32_t creer);
void syb_gen_syskeys(cible_descripteur* d, int32_t creer);
void syb_bind_rule(cible_descripteur* d, const meta_attr* lien, int32_t lier);
void syb_bind_default(cible_descripteur* d, const meta_attr* lien, int32_t lier);
void syb_write_error_header(cible_descripteur* d, ii* message, int32_t genre);
void syb_bind_err_msg(cible_descripteur* d, int32_t lier);

/* Synchronisation (words 29 and 30, and the callbacks of the kind rows). */
void syb_delta_before_gen(cible_descripteur* d);
void syb_delta_after_gen(cible_descripteur* d);
int32_t syb_delta_before_gen_process_dropped_columns(cible_descripteur* d);
void syb_delta_recreate_fks(cible_descripteur* d, const ii* table_modele);
void syb_delta_temp_table(cible_descripteur* d, ii* base, ii* modele);
void syb_delta_drop_child_fk(cible_descripteur* d, ii* table_base);
int32_t syb_delta_gen_table(cible_descripteur* d, ii* base, ii* modele);
int32_t syb_delta_modify_col_def(cible_descripteur* d, ii* base, ii* modele);
int32_t syb_delta_modify_domain(cible_descripteur* d, ii* base, ii* modele);
int32_t syb_delta_rule(cible_descripteur* d, ii* base, ii* modele);
int32_t syb_delta_default(cible_descripteur* d, ii* base, ii* modele);
int32_t syb_delta_err_msg(cible_descripteur* d, ii* base, ii* modele);
int32_t syb_delta_modify_device(cible_descripteur* d, ii* base, ii* modele);
int32_t syb_delta_modify_const(cible_descripteur* d, ii* base, ii* modele);
void syb_delta_modify_bind_rule(cible_descripteur* d, ii* base, ii* modele, const meta_attr* lien);
void syb_delta_modify_bind_default(cible_descripteur* d, ii* base, ii* modele, const meta_attr* lien);
void syb_delta_drop_rule(cible_descripteur* d, ii* base);
void syb_delta_drop_default(cible_descripteur* d, ii* base);
void syb_delta_drop_err_msg(cible_descripteur* d, ii* base);
void syb_delta_bind_templ(cible_descripteur* d, ii* base, const meta_attr* les_domaine, const meta_attr* les_colonne,
                          const char* gabarit);

/* ---- template functions (word 11) ---- */
int32_t syb_device_number(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t fn_verif_ii_dom_cons(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t fn_verif_ii_col_dom(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t syb_col_rule_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t syb_fk_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t syb_index_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t syb_default_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t syb_rule_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t syb_act_cat(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t syb_get_dom_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t fn_prt_option_cr(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t fn_prt_option_dr(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t syb_check_migr_col(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t syb_get_language(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);

/* Reverse engineering: the record table (words 106, 107) and the after-reverse hook (word 26);
** the extraction file's version check (word 32). */
void syb_rev_remplir(cible_descripteur* d, contexte_module* ctx, void* const* metas);
void syb_after_rev_pfn(cible_descripteur* d);
/* The record callbacks of Sybase's own (for the tests). */
int32_t syb_rev_col_def_value(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d);
int32_t syb_rev_default(bd_base* db, ii* occ, int32_t phase, uint32_t argument, void* d);
int32_t syb_extract_vers(cible_descripteur* d);

/* Catalogue access (words 31 and 36): the connection check, which chooses the query list of the
** connected server, and the extraction scripts. */
int32_t syb_connect(cible_descripteur* d);
void syb_gen_extract_script(cible_descripteur* d);
/* The DBMS id of a server ("SQL Server" or "Adaptive Server Enterprise") from the text between the
** first two "/" of its version; *inconnue when the newest was assumed. */
int32_t syb_dbms_id_de_version(const char* serveur, const char* version, bool* inconnue);
/* The catalogue queries of a DBMS id, null-ended; null for an id without a list. */
const struct rev_requete* const* syb_requetes(cible_descripteur* d, int32_t dbms_id);
/* Writes the script of the id's query list, header rows first; the number of queries written. */
int syb_script_ecrire(cible_descripteur* d, es_flux* flux, int32_t dbms_id);

/* The library's helpers. */
void syb_meta_remplir(contexte_module* ctx, syb_meta& commun, syb_meta_propre& m);
