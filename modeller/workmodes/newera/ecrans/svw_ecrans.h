/*
** modeller/workmodes/newera/ecrans/svw_ecrans.h  --  SuperView screens: inheritance from the DB schema
**
** A SuperView table or column derives from a table or column of the DB
** schema (`le_table_su`, `le_colonne_su`) and inherits every display value it
** leaves null; a format attribute that is "default" inherits the column's
** default format.  This module keeps the SuperView screens current with those
** inherited values: calculated attributes, multi-valued fields, list texts,
** and the screens' set-up.
**
** Interface:  ecrans_svw_init, svw_procedures_enregistrer, svw_*_comparer_*, colonne_bd_get,
**             format_defaut_get, nom_alias_texte,
**             svw_intervalle_joindre, svw_intervalle_scinder, the procedures named by the meta-model below
*/
#pragma once

#include "repository/api/bd.h"

#include <cstdint>
#include <string>

struct multi_requete;
struct meta_element;

/* The SuperView screens' set-up: element defaults and flags, list builders,
** filters and sort comparators, and the triggers that refresh inherited values.
** Called once, at the end of the object screens' start-up. */
void ecrans_svw_init();
/* Binds the procedures below by name before the meta-model loads. */
void svw_procedures_enregistrer();

/* Sort comparators of tables, columns and connectors (negative, 0, positive):
** by names (coded name, then SuperView alias; a connector by its parent
** table's) or by the NewEra sort key; columns then by their sequence. */
int svw_table_comparer_noms(bd_base* b, db_objet x, db_objet y);
int svw_table_comparer_cle(bd_base* b, db_objet x, db_objet y);
int svw_colonne_comparer_noms(bd_base* b, db_objet x, db_objet y);
int svw_colonne_comparer_cle(bd_base* b, db_objet x, db_objet y);
int svw_connecteur_comparer_noms(bd_base* b, db_objet x, db_objet y);
int svw_connecteur_comparer_cle(bd_base* b, db_objet x, db_objet y);

/* A column's database counterpart (`le_colonne_su`): true with it. */
bool colonne_bd_get(bd_base* b, const ii* colonne, ii* sortie);
/* A column's default format, its first format (in collection order) without
** a condition: true with it. */
bool format_defaut_get(bd_base* b, const ii* colonne, ii* sortie);

/* "coded name <SuperView alias>" of a table or column. */
std::string nom_alias_texte(bd_base* b, const ii* occ);
/* A value range held as one text: the first end, byte 1, the second end. */
std::string svw_intervalle_joindre(const std::string& de, const std::string& a);
void svw_intervalle_scinder(const std::string& t, std::string* de, std::string* a);

/* Whether a SuperView value equals the database value. */
uint32_t zoq_table_falias_asdb_calc(calc_requete* r);
uint32_t zoq_colonne_falias_asdb_calc(calc_requete* r);
uint32_t zoq_svw_colext_flabel_asdb_calc(calc_requete* r);
uint32_t zoq_svw_colext_ftitle_asdb_calc(calc_requete* r);
uint32_t zoq_svw_colext_fautonext_asdb_calc(calc_requete* r);
uint32_t zoq_svw_colext_fcharcase_asdb_calc(calc_requete* r);
uint32_t zoq_svw_colext_fentrydef_asdb_calc(calc_requete* r);
uint32_t zoq_svw_colext_ffieldsize_asdb_calc(calc_requete* r);
uint32_t zoq_svw_colext_fhelpid_asdb_calc(calc_requete* r);
uint32_t zoq_svw_colext_fnoentry_asdb_calc(calc_requete* r);
uint32_t zoq_svw_colext_fpicture_asdb_calc(calc_requete* r);
uint32_t zoq_svw_colext_fquerydef_asdb_calc(calc_requete* r);
uint32_t zoq_svw_colext_frequired_asdb_calc(calc_requete* r);
uint32_t zoq_svw_colext_fupdateok_asdb_calc(calc_requete* r);
uint32_t zoq_svw_colext_fvalidate_asdb_calc(calc_requete* r);
uint32_t zoq_svw_colext_fverify_asdb_calc(calc_requete* r);
uint32_t zoq_svw_format_falign_asdb_calc(calc_requete* r);
uint32_t zoq_svw_format_fcharcase_asdb_calc(calc_requete* r);
uint32_t zoq_svw_format_ffontcolor_asdb_calc(calc_requete* r);
uint32_t zoq_svw_format_ffontname_asdb_calc(calc_requete* r);
uint32_t zoq_svw_format_ffontsize_asdb_calc(calc_requete* r);
uint32_t zoq_svw_format_ffontstyle_asdb_calc(calc_requete* r);
uint32_t zoq_svw_format_fformat4gl_asdb_calc(calc_requete* r);
uint32_t zoq_svw_format_fformatmask_asdb_calc(calc_requete* r);
uint32_t zoq_svw_format_falign_asdef_calc(calc_requete* r);
uint32_t zoq_svw_format_fcharcase_asdef_calc(calc_requete* r);
uint32_t zoq_svw_format_ffontcolor_asdef_calc(calc_requete* r);
uint32_t zoq_svw_format_ffontname_asdef_calc(calc_requete* r);
uint32_t zoq_svw_format_ffontsize_asdef_calc(calc_requete* r);
uint32_t zoq_svw_format_ffontstyle_asdef_calc(calc_requete* r);
uint32_t zoq_svw_format_fformat4gl_asdef_calc(calc_requete* r);
uint32_t zoq_svw_format_fformatmask_asdef_calc(calc_requete* r);

/* Inherited and derived values of SuperView columns, tables and connectors. */
uint32_t zoq_colonne_fsvw_longueur_calc(calc_requete* r);
uint32_t zoq_colonne_fsvw_nom_calc(calc_requete* r);
uint32_t zoq_colonne_fsvw_alias_calc(calc_requete* r);
uint32_t zoq_colonne_fsvw_label_calc(calc_requete* r);
uint32_t zoq_colonne_fsvw_title_calc(calc_requete* r);
uint32_t zoq_colonne_fsvw_att_input_calc(calc_requete* r);
uint32_t zoq_colonne_fsvw_att_display_calc(calc_requete* r);
uint32_t zoq_table_fsvw_nom_calc(calc_requete* r);
uint32_t zoq_table_fsvw_alias_calc(calc_requete* r);
uint32_t zoq_connecteur_fest_non_cle_calc(calc_requete* r);
uint32_t zoq_connecteur_fnom_dir_parent_calc(calc_requete* r);
uint32_t zoq_connecteur_fnom_table_parent_calc(calc_requete* r);
uint32_t zoq_connecteur_fnom_table_enfant_calc(calc_requete* r);
uint32_t zoq_valeur_col_fval_val_sup_calc(calc_requete* r);

/* List texts (`element.pmtostr`): a value range ("A to Z", or A alone), the
** schema kind of a value or format ("DB", "SV"), a null value. */
void valeur_col_valeurs_to_str(char* texte, const ii* occ, const meta_element* e, const bd_valeur* v);
void svw_format_sequence_to_str(char* texte, const ii* occ, const meta_element* e, const bd_valeur* v);
void null_to_str(char* texte, const ii* occ, const meta_element* e, const bd_valeur* v);

/* Multi-valued fields (`multi.pmproc`): the value range of a column value;
** an inherited alias, label, title or input attribute beside its "as in the
** DB schema" box; a format attribute beside its "default" and "inherited"
** boxes. */
int valeur_col_valeurs_multi(multi_requete* r);
int table_svw_alias_multi(multi_requete* r);
int colonne_svw_alias_multi(multi_requete* r);
int svw_colext_multi(multi_requete* r);
int svw_format_defaut_multi(multi_requete* r);
int svw_format_disp_multi(multi_requete* r);
int svw_format_niveaux_multi(multi_requete* r);
