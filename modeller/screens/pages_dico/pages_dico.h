/*
** modeller/screens/pages_dico/pages_dico.h  --  pages and operations of the project-level screens
**
** The meta-model names page procedures, display conversions and screen
** operations of the project, component, domain, data-structure and
** user-defined field screens, and the operations of the relational
** descriptor screens (locating an occurrence, attaching directions, columns
** and actions, derived columns' sources, domain values, pasting names).
** They are bound by name at start-up (pages_dico_procedures_enregistrer).
**
** Interface:  pages_dico_procedures_enregistrer, elements_marquer_init,
**             page procedures (p8340_projet_exec ... cc_saisie_exec, index_exec),
**             display conversions (cat_rep_to_str ... n_sous_struct_to_str),
**             operations (ecran_rechercher ... rattn_schemas),
**             the pasting of names into a text item (texte_inserer_noms,
**             symboles_coller) that the relational pages call
** Raises:     repository codes from the operations' writes; 5632 from the
**             association creator when a link concept is malformed.
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <vector>

struct ecran_donnees;

/* Binds every procedure of this folder to its meta-model name. */
void pages_dico_procedures_enregistrer();
/* After each meta-model load: list columns of the categories' family flag show as text. */
void elements_marquer_init();

/* ---- page procedures: (page window, event) -> event result ---------------- */

int p8340_projet_exec(fenetre page, fen_evt* e);
int p8331_comp_desc_exec(fenetre page, fen_evt* e);
int p8335_comp_exec(fenetre page, fen_evt* e);
int p11206_domaine_exec(fenetre page, fen_evt* e);
int p11208_domaine_exec(fenetre page, fen_evt* e);
int cc_definition_exec(fenetre page, fen_evt* e);
int cc_projet_exec(fenetre page, fen_evt* e);
int cc_saisie_exec(fenetre page, fen_evt* e);
/* Index Description (11112): "Unique" and "Bitmap" exclude each other where
** index_bitmap_exclusif holds for the schema's family and own target number. */
int index_exec(fenetre page, fen_evt* e);
bool index_bitmap_exclusif(int32_t famille, int32_t cible);

/* ---- display conversions: (text out, row or occurrence, field, value) ------- */

void cat_rep_to_str(char* texte, const ii* occ, const void* element, const bd_valeur* v);
void type_rep_to_str(char* texte, const ii* occ, const void* element, const bd_valeur* v);
void categ_struc_to_str(char* texte, const ii* occ, const void* element, const bd_valeur* v);
void cat_comp_to_str_l(char* texte, const ii* occ, const void* element, const bd_valeur* v);
void cat_comp_to_str_p(char* texte, const ii* occ, const void* element, const bd_valeur* v);
void n_cat_to_str_itc(char* texte, const ii* occ, const void* element, const bd_valeur* v);
void n_cat_to_ss_don(char* texte, const ii* occ, const void* element, const bd_valeur* v);
void n_sous_struct_to_str(char* texte, const ii* occ, const void* element, const bd_valeur* v);

/* ---- screen operations: (screen record, event, table or element, phase) ---- */

int ecran_rechercher(ecran_donnees* s, fen_evt* e, const void* table, int phase);
int rechercher_schema_su(ecran_donnees* s, fen_evt* e, const void* table, int phase);
int ecran_directions(ecran_donnees* s, fen_evt* e, const void* table, int phase);
int ecran_colonnes(ecran_donnees* s, fen_evt* e, const void* table, int phase);
int spec_coln_colonne(ecran_donnees* s, fen_evt* e, const void* table, int phase);
int spec_coln_action(ecran_donnees* s, fen_evt* e, const void* table, int phase);
int ecran_coln_src_fn(ecran_donnees* s, fen_evt* e, const void* table, int phase);
int dom_get_dom_val(ecran_donnees* s, fen_evt* e, const void* table, int phase);
int col_get_dom_val(ecran_donnees* s, fen_evt* e, const void* table, int phase);
int fn_paste_coln_name(ecran_donnees* s, fen_evt* e, const void* table, int phase);
int coller_nom_colonne2(ecran_donnees* s, fen_evt* e, const void* table, int phase);
int ratt1_avec_filtre(ecran_donnees* s, fen_evt* e, const void* element, int phase);
int rattn_avec_filtre(ecran_donnees* s, fen_evt* e, const void* element, int phase);
int rattacher_n_don(ecran_donnees* s, fen_evt* e, const void* element, int phase);
int rattacher_n_ss(ecran_donnees* s, fen_evt* e, const void* element, int phase);
int rattn_schemas(ecran_donnees* s, fen_evt* e, const void* element, int phase);

/* ---- pasting names into a text item ------------------------------------------ */

/* The text an insertion of `noms` over the selection [debut, fin) of `texte`
** gives: a blank is put on each side where the neighbouring character exists
** and is not a blank.  *caret receives where the former selection started. */
std::string texte_inserer_noms(const std::string& texte, int32_t debut, int32_t fin, const std::string& noms,
                               int32_t* caret);
/* Inserts `noms` into text item `item` of the page over its selection, the
** result cut to `max` bytes when nonzero, and tells the screen the item changed. */
void item_inserer_noms(fenetre page, int32_t item, const std::string& noms, size_t max = 0);
/* Symbol names joined for pasting: a blank before each further name that
** begins with a letter, stopping before the name that would pass `max` bytes. */
std::string symboles_joindre(const std::vector<std::string>& noms, size_t max = 240);
/* Lets the user choose symbols of the schema (in their order) and pastes
** their names into text item `item` of the page; nothing when none is chosen. */
void symboles_coller(fenetre page, bd_base* base, const ii* schema, int32_t item);
