/*
** targets/common/cible_tsql.h  --  what the SQL Server and Sybase libraries share: the attributes both
**                                  read, template functions, Validate's checks, generation, the extraction
**                                  script, the wizard pages' hooks, reverse callbacks (those of columns
**                                  and user data types with their run's notes) and synchronisation callbacks
**
** Each library's meta record derives from cible_tsql_meta (Sybase keeps its
** own attributes in a record apart, so that its descriptor stays plain);
** its exported callbacks keep their names and signatures, which the host
** and the descriptors' tables look up, and call the functions here with
** that record and the words of its descriptor they need.  Where the
** dialects differ on purpose the difference is a parameter.
**
** Interface:  cible_tsql_meta, cible_tsql_meta_remplir, cible_tsql_regles, CIBLE_TSQL_COMPARAISONS,
**             cible_tsql_case, cible_tsql_synchro, cible_tsql_relier, the functions cible_tsql_* below
*/
#pragma once

#include "targets/common/cible_commun.h"

struct rev_requete;

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

/* The attributes and concepts both libraries read. */
struct cible_tsql_meta {
    const meta_comp *colonne, *domaine, *contrainte, *table, *index, *rule, *defaut, *procedure, *action, *database,
        *represent;
    const meta_attr *colonne_est_temporaire, *colonne_nom_code, *colonne_notice, *colonne_le_domaine,
        *colonne_le_repres_velq, *colonne_null_poss, *colonne_val_defaut, *colonne_le_defaut, *colonne_sequence;
    const meta_attr *contrainte_nom_code, *contrainte_le_colonne;
    const meta_attr *table_notice, *table_est_vue, *table_regle_select, *table_les_colonne, *table_les_combinaison,
        *table_le_user;
    const meta_attr *index_le_combinaison, *index_nom_code, *index_le_user, *combinaison_categorie,
        *combinaison_no_cle, *combinaison_nom_code;
    const meta_attr *domaine_le_type_base, *domaine_nom_code, *domaine_s_user_type, *domaine_le_sgbd,
        *domaine_le_defaut;
    const meta_attr *type_base_nom_code;
    const meta_attr *sgbd_les_domaine, *projet_les_rule, *rule_les_domaine, *rule_les_colonne, *projet_les_defaut,
        *defaut_les_domaine, *defaut_les_colonne, *rule_nom_code, *defaut_nom_code;
    const meta_attr *schema_le_sgbd, *schema_les_msg_erreur, *schema_les_index, *schema_les_tablespace,
        *msg_erreur_numero, *tablespace_nom_code;
    const meta_attr *nom_code_database, *nom_code_table, *nom_code_rule, *nom_code_defaut, *nom_code_procedure,
        *nom_code_action, *nom_code_represent;
    /* What the reverse's callbacks read and write on every column and key member. */
    const meta_comp* comb_coln;
    const meta_attr *colonne_longueur, *colonne_nb_decimale, *domaine_longueur, *domaine_nb_decimale,
        *type_base_nom, *combinaison_le_table, *combinaison_le_repres_velq, *comb_coln_le_repres_velq,
        *comb_coln_le_combinaison, *comb_coln_le_colonne, *comb_coln_sequence, *comb_coln_tri_ascendant;
    /* ... and on every table and index. */
    const meta_comp* combinaison;
    const meta_attr *index_row_dup_opt, *table_filegroup_defaut, *table_filegroup_cols_defaut;
};

/* Looks up every attribute of the common part, once per descriptor. */
void cible_tsql_meta_remplir(contexte_module* ctx, cible_tsql_meta& m);

/* ---- reverse field callbacks: (db, occurrence, value, argument, descriptor) -> 1 ---- */

/* "a_dup_row", "i_dup_row": the index's duplicate-row option. */
int32_t cible_tsql_rev_dup_row(const cible_tsql_meta& mt, bd_base* db, ii* occ, const char* v, uint32_t, void* d);
/* A check's column, found on its table. */
int32_t cible_tsql_rev_check_col(bd_base* db, ii* occ, const char* v, uint32_t, void* d);
/* The foreign key of a syskey, and of a reference: replaced under the parent's owner. */
int32_t cible_tsql_rev_comb_fk(bd_base*, ii* occ, const char* v, uint32_t, void* d);
int32_t cible_tsql_rev_comb_fk_ref(bd_base*, ii* occ, const char* v, uint32_t, void* d);
/* A syskey's name, made unique on its table. */
int32_t cible_tsql_rev_fk_syskey_name(bd_base* db, ii* occ, const char* v, uint32_t, void*);
/* A key member: the column `v` at `position`. */
int32_t cible_tsql_rev_index_col(const cible_tsql_meta& mt, bd_base* db, ii* occ, const char* v, uint32_t position,
                                 void* d);

/* ---- reverse record callbacks: (db, occurrence, phase, argument, descriptor) -> 1 ---- */

int32_t cible_tsql_rev_pk_comp(bd_base* db, ii* occ, int32_t phase, uint32_t premiere, void* d);
int32_t cible_tsql_rev_idx_comb_comp(const cible_tsql_meta& mt, bd_base* db, ii* occ, int32_t phase, uint32_t,
                                     void* d);
int32_t cible_tsql_rev_idx_comp(const cible_tsql_meta& mt, bd_base* db, ii* occ, int32_t phase, uint32_t, void* d);
/* `index`: 1 for the records of "indexe", 0 for the key ones. */
int32_t cible_tsql_rev_idx_dup(const cible_tsql_meta& mt, bd_base* db, ii* occ, int32_t phase, uint32_t index,
                               void* d);

/* ---- columns and user data types (cible_tsql_rev_types.cpp) ---- */

/* The domain the current record linked to `colonne`, or null. */
const ii* cible_tsql_rev_domaine_note(void* d, const ii& colonne);
/* Links `dom` as the column's domain, noted for the record's later fields. */
void cible_tsql_rev_domaine_poser(const cible_tsql_meta& m, bd_base* db, void* d, const ii& colonne, const ii& dom);
/* The target system's domain named `nom` (from the run's notes in a run); false: none. */
bool cible_tsql_rev_domaine_nomme(const cible_tsql_meta& m, void* d, const char* nom, ii* dom);
/* The base type of the domain `dom`: its name upper case and its flags in the library's type table. */
bool cible_tsql_rev_type(const cible_tsql_meta& m, bd_base* db, void* d, const ii& dom, std::string* nom,
                         uint32_t* flags);
/* A column's type field, a user data type's base type and the end of its record. */
int32_t cible_tsql_rev_col_dom(const cible_tsql_meta& m, bd_base* db, ii* occ, const char* v, uint32_t, void* d);
int32_t cible_tsql_rev_dom_type(bd_base* db, ii* occ, const char* v, uint32_t, void* d);
int32_t cible_tsql_rev_dom_comp(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d);

/* ---- texts (cible_tsql_rev_textes.cpp); `crochets`: brackets in names become blanks ---- */

/* A catalogue text as the model keeps it. */
std::string cible_tsql_nettoyer(const char* t, bool crochets);
/* A view's, a procedure's and a check's text after their CREATE words. */
int32_t cible_tsql_rev_view_txt(bool crochets, bd_base* db, ii* occ, const char* v, void* d);
int32_t cible_tsql_rev_proc_text(bool crochets, bd_base* db, ii* occ, const char* v, void* d);
int32_t cible_tsql_rev_check_text(bool crochets, bd_base* db, ii* occ, const char* v);
/* The text after the first "AS" into the attribute `a` of the concept `c` (defaults, rules, triggers). */
int32_t cible_tsql_rev_apres_as(bool crochets, bd_base* db, ii* occ, const char* v, void* d, const char* c,
                                const char* a);

/* After a reverse (cible_tsql_rev_noms.cpp): indexes, defaults, rules and keys lose the prefixes the
** catalogue gave their names, where the short name is free. */
void cible_tsql_apres_reverse(const cible_tsql_meta& m, cible_descripteur* d);

/* ---- template functions: each appends its text to `s`, 1 ---- */

/* The print statement of `occ` from the library's list `liste` (21693 create, 21694 drop), when `imprimer`. */
int32_t cible_tsql_texte_impression(const cible_tsql_meta& m, cible_descripteur* d, bool imprimer, str_dyn s,
                                    bd_base* db, ii* occ, uint32_t liste);
/* A check's rule name: a name read back as "rule.column" is named by its first part. */
int32_t cible_tsql_col_rule_name(const cible_tsql_meta& m, str_dyn s, bd_base* db, ii* occ);
/* A foreign key's name before its ".", an index's (or a default's, a rule's) after it. */
int32_t cible_tsql_fk_name(str_dyn s, bd_base* db, bd_valeur* v, const char* p);
int32_t cible_tsql_index_name(str_dyn s, bd_base* db, bd_valeur* v, const char* p);
/* A trigger's events from its text, "????" when it has none. */
int32_t cible_tsql_act_cat(cible_descripteur* d, str_dyn s, bd_base* db, bd_valeur* v, const char* p);
/* A column's user data type, or the host's type and length; `tous_types_user`: every domain is one. */
int32_t cible_tsql_get_dom_name(const cible_tsql_meta& m, cible_descripteur* d, bool tous_types_user, str_dyn s,
                                bd_base* db, ii* occ, bd_valeur* v, const char* p);
/* "Y" for a column a rebuilt table carries over (not in `colonnes_non_migrees`). */
int32_t cible_tsql_check_migr_col(const cible_tsql_meta& m, bool recreer_tables, hmem colonnes_non_migrees, str_dyn s,
                                  bd_base* db, ii* occ);

/* ---- Validate: the checks both libraries run, their messages numbered alike ---- */

/* The schema's tables, or its views. */
std::vector<ii> cible_tsql_tables(const cible_tsql_meta& m, cible_descripteur* d, bool vues);
/* The names of indexes, foreign keys, defaults, rules and segments; `espace`: the offset of the library's
** word that holds the validation's shared name space. */
void cible_tsql_noms_valider(const cible_tsql_meta& m, cible_descripteur* d, uint32_t espace);
/* A BIT column that allows nulls (reported once; `type_sans_casse`: the host's type name read in any
** case), a view without a selection, a column with two defaults. */
void cible_tsql_colonnes_bit(const cible_tsql_meta& m, cible_descripteur* d, bool type_sans_casse);
void cible_tsql_vues_sans_selection(const cible_tsql_meta& m, cible_descripteur* d);
void cible_tsql_colonnes_defauts(const cible_tsql_meta& m, cible_descripteur* d);

/* ---- generation ---- */

/* Rules (defaults) of `les`: created then bound through `lier`, or unbound then dropped, when the kind
** `genre` is generated; `lies`: the forward options ask for the bindings. */
void cible_tsql_regles_ou_defauts(cible_descripteur* d, int32_t creer, int32_t genre, bool lies, const meta_attr* les,
                                  const char* t_creer, const char* t_detruire,
                                  void (*lier)(cible_descripteur*, const meta_attr*, int32_t),
                                  const meta_attr* par_domaines, const meta_attr* par_colonnes);
/* The target's user data types (create or drop); `tous_types_user`: every domain named apart from its type. */
void cible_tsql_gen_user_data_type(const cible_tsql_meta& m, cible_descripteur* d, int32_t creer, bool tous_types_user);

/* ---- catalogue ---- */

/* A column of a catalogue query: the field it fills (null: none, the column is left out) and its expression. */
struct cible_tsql_item {
    const char* champ;
    std::string expression;
};
/* A query: the record it fills, its columns, the text after them ("" when the query has no FROM). */
struct cible_tsql_definition {
    const char* enreg;
    std::vector<cible_tsql_item> items;
    std::string suite;
};
using cible_tsql_definitions = std::map<std::string, cible_tsql_definition>;

/* `nb` columns index_col(table, indice, i), each without its field yet. */
std::vector<cible_tsql_item> cible_tsql_colonnes_index(const char* expression_table, const char* indice, int nb);
/* `t` followed by the expressions of `membres` as the fields "col1" to "col16". */
std::vector<cible_tsql_item> cible_tsql_avec_membres(std::vector<cible_tsql_item> t, std::vector<cible_tsql_item> membres);
/* `nb` columns col_name(table, id.prefixeN), each without its field yet. */
std::vector<cible_tsql_item> cible_tsql_membres_cle(const char* table, const char* id, const char* prefixe, int nb);

/* How many query lists a library may keep built. */
inline constexpr int32_t CIBLE_TSQL_LISTES = 4;
/* The rows the reverse engine runs for the list `liste` (below CIBLE_TSQL_LISTES): the queries of the
** records `noms` (null-ended) that `definitions` gives, in that order; a query whose record the
** descriptor's table lacks is left out, and so is a column whose field its record lacks.  Built once per
** list and record table, kept for the library's life; null for a list out of range. */
const rev_requete* const* cible_tsql_requetes(const cible_descripteur* d, int32_t liste, const char* const* noms,
                                               cible_tsql_definitions (*definitions)(int32_t liste));

/* Entry `entree` of the library's string list `liste`, as an alert. */
void cible_tsql_alerter(cible_descripteur* d, uint32_t liste, uint32_t entree);
/* An SQLGetInfo text of the live connection, "" when there is none. */
std::string cible_tsql_info(cible_descripteur* d, uint16_t type, int16_t taille);


/* Writes the extraction script of the query list `qs` for the DBMS id, header rows first, to `flux`;
** `serveur` and `commande` name the server and the query tool's command line in its comment.
** The number of queries written. */
int cible_tsql_script_ecrire(cible_descripteur* d, es_flux* flux, int32_t dbms_id, const rev_requete* const* qs,
                             const char* serveur, const char* commande);
/* An extraction script file and the server generation whose queries it holds. */
struct cible_tsql_script {
    const char* nom;
    int32_t dbms_id;
};
/* Asks for a folder (the first file's name proposed, file types of the library's list `liste_fichiers`)
** and writes each of the `nb` files there through `ecrire`; stops at the first file that cannot be opened. */
void cible_tsql_scripts_generer(cible_descripteur* d, uint32_t liste_fichiers, const cible_tsql_script* fichiers,
                                size_t nb, int (*ecrire)(cible_descripteur*, es_flux*, int32_t));

/* ---- wizard pages ---- */

/* A check box of the forward-options page and the SQL option it stands for. */
struct cible_tsql_case {
    int32_t item;
    uint32_t option;
};

int32_t cible_tsql_main_forward_proc(cible_descripteur* d, fen_evt* e);
/* `cases` keep `sql_options` in step; `item_defaut` and EV_CREER run `initialiser`; `item_index_cles`
** is the indexes-of-keys box. */
int32_t cible_tsql_forward_option_proc(cible_descripteur* d, fenetre dlg, fen_evt* e, uint32_t& sql_options,
                                       const cible_tsql_case* cases, size_t nb_cases, int32_t item_defaut,
                                       int32_t item_index_cles, void (*initialiser)(cible_descripteur*, fenetre));
int32_t cible_tsql_reverse_option_proc(cible_descripteur* d, fen_evt* e);
int32_t cible_tsql_synchro_option_proc(cible_descripteur* d, fenetre dlg, fen_evt* e, int32_t& recreer_tables,
                                       int32_t& synchro, int32_t item_defaut, int32_t item_recreer);

/* ---- synchronisation (cible_tsql_synchro.cpp) ---- */

/* The library's words a synchronisation script works with, and its meta record. */
struct cible_tsql_synchro {
    const cible_tsql_meta& m;
    int32_t synchro;              /* 599: the synchronisation's options page was shown */
    int32_t recreer_tables;       /* 601: "Recreate tables when columns are dropped" */
    hmem& tables_a_recreer;       /* 602: {model table, database table} per rebuilt table */
    hmem& colonnes_non_migrees;   /* 603: the model's new columns, which the old table cannot fill */
};
/* A library's rebinding of a rule or a default through `lien` (database side, model side). */
using cible_tsql_relier = void (*)(cible_descripteur* d, ii* base, ii* modele, const meta_attr* lien);

/* A named template on a model occurrence (model database), or on a database one (physical database). */
void cible_tsql_delta_modele(cible_descripteur* d, const char* gabarit, ii* o);
void cible_tsql_delta_base(cible_descripteur* d, const char* gabarit, ii* o);
/* Word 30: the dropped-columns pre-pass when word 601 is set.  Word 29: words 602 and 603 freed. */
void cible_tsql_delta_before_gen(cible_descripteur* d, const cible_tsql_synchro& s);
void cible_tsql_delta_after_gen(cible_descripteur* d, const cible_tsql_synchro& s);
/* Tables that lost columns become one table entry each (flag 1: rebuilt through a temporary table), the
** entries their creation makes needless gone, the foreign keys that refer to them queued again. */
int32_t cible_tsql_delta_colonnes_perdues(cible_descripteur* d, const cible_tsql_synchro& s);
void cible_tsql_delta_recreate_fks(cible_descripteur* d, const cible_tsql_synchro& s, const ii* table_modele);
/* The foreign keys of the database that refer to the table's primary key, dropped. */
void cible_tsql_delta_drop_child_fk(cible_descripteur* d, const cible_tsql_synchro& s, ii* table_base);
/* The rebuild of a model table of word 602: renamed aside, created again, its data migrated (not over a
** new column that takes no null). */
void cible_tsql_delta_temp_table(cible_descripteur* d, const cible_tsql_synchro& s, ii* modele_table);
/* A rule (`regle`) or a default rebound through `lien`; `du_domaine`: the domain's link to such an object
** when a column's domain's one must be unbound first (Sybase), else null. */
void cible_tsql_delta_relier(cible_descripteur* d, const cible_tsql_synchro& s, ii* base, ii* modele,
                             const meta_attr* lien, const meta_attr* du_domaine, bool regle);
/* Kind 6: a user data type created (and bound), dropped, or rebound through the library's `regle` and
** `defaut`.  Always 0. */
int32_t cible_tsql_delta_modify_domain(cible_descripteur* d, const cible_tsql_synchro& s, ii* base, ii* modele,
                                       const meta_attr* domaine_le_rule, cible_tsql_relier regle,
                                       cible_tsql_relier defaut);
/* `gabarit` on every domain then every column of a database rule or default. */
void cible_tsql_delta_bind_templ(cible_descripteur* d, ii* objet_base, const meta_attr* les_domaine,
                                 const meta_attr* les_colonne, const char* gabarit);
/* A database rule (default) unbound from its domains and columns, then dropped. */
void cible_tsql_delta_drop_rule(cible_descripteur* d, const cible_tsql_synchro& s, ii* base);
void cible_tsql_delta_drop_default(cible_descripteur* d, const cible_tsql_synchro& s, ii* base);
/* Kinds 21 and 22: created, dropped, or dropped, created and bound again.  Always 0. */
int32_t cible_tsql_delta_rule(cible_descripteur* d, const cible_tsql_synchro& s, ii* base, ii* modele);
int32_t cible_tsql_delta_default(cible_descripteur* d, const cible_tsql_synchro& s, ii* base, ii* modele);
/* Kind 2 (devices): a size that grew resized by the increase, "modify_device" with it as its argument.
** Always 1. */
int32_t cible_tsql_delta_modify_device(cible_descripteur* d, ii* base, ii* modele, const meta_attr* file_size);

/* ---- the descriptor's tables ---- */

/* Validation rules, by kind; `espace`: the offset of the library's word holding the shared name space. */
std::vector<cible_valid_regle> cible_tsql_regles(uint32_t espace);
/* The attributes the synchronisation compares, and how. */
inline constexpr cible_ligne_attr CIBLE_TSQL_COMPARAISONS[] = {
    {"domaine", "le_type_base", cible_service_offset(CS_SYNCHRO_CMP_TYPE)},
    {"colonne", "le_domaine", cible_service_offset(CS_SYNCHRO_CMP_TYPE_NULL)},
    {"domaine", "nom_code", cible_service_offset(CS_SYNCHRO_CMP_VALEUR)},
    {"table", "nom_code", cible_service_offset(CS_SYNCHRO_CMP_VALEUR)},
    {"contrainte", "nom_code", cible_service_offset(CS_SYNCHRO_CMP_VALEUR)},
    {"action", "nom_code", cible_service_offset(CS_SYNCHRO_CMP_VALEUR)},
    {"colonne", "nom_code", cible_service_offset(CS_SYNCHRO_CMP_VALEUR)},
    {"index", "nom_code", cible_service_offset(CS_SYNCHRO_CMP_VALEUR)},
    {"procedure", "nom_code", cible_service_offset(CS_SYNCHRO_CMP_VALEUR)},
    {"combinaison", "nom_code", cible_service_offset(CS_SYNCHRO_CMP_SAUF_MODE3)},
    {"index", "sorted_data", cible_service_offset(CS_SYNCHRO_CMP_ENTIER_DEFAUT0)},
    {"colonne", "nb_decimale", cible_service_offset(CS_SYNCHRO_CMP_ENTIER_DEFAUT0)},
    {"colonne", "longueur", cible_service_offset(CS_SYNCHRO_CMP_ENTIER_DEFAUT0)},
    {"direction", "regle_ajout", cible_service_offset(CS_SYNCHRO_CMP_NONE)},
    {"direction", "regle_modif", cible_service_offset(CS_SYNCHRO_CMP_NONE)},
    {"direction", "regle_effacmt", cible_service_offset(CS_SYNCHRO_CMP_NONE)},
    {"colonne", "gabarit", cible_service_offset(CS_SYNCHRO_CMP_TEXTE)},
    {"colonne", "val_defaut", cible_service_offset(CS_SYNCHRO_CMP_TEXTE)},
};
