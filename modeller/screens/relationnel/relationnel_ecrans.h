/*
** modeller/screens/relationnel/relationnel_ecrans.h  --  pages of the table, action, direction, constraint,
**                                                        combination, DB2 storage and user screens
**
** The meta-model names these page procedures and display conversions; each
** page drives its own items (the "View" indicator, enabling by check box,
** radio buttons over hidden fields, typing filters, the rule selection, the
** renumbering of directions, pasting symbol names) and leaves the rest to
** the default page procedure.  They are bound by name at start-up
** (ecrans_relationnels_enregistrer).
**
** Interface:  ecrans_relationnels_enregistrer, page procedures (p9description_exec ... p11477_sequences_exec),
**             display conversions (colonne_cat_to_str ... categ_action_to_str), combinaison_categorie_ecrire,
**             regle_dlg_proc, REGLE_DLG
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstddef>
#include <cstdint>

/* Binds every procedure of this folder to its meta-model name (after the schema pages'). */
void ecrans_relationnels_enregistrer();

/* ---- page procedures: (page window, event) -> event result ---------------- */

int p9description_exec(fenetre page, fen_evt* e);
int p9colonnes_exec(fenetre page, fen_evt* e);
int p9selection_exec(fenetre page, fen_evt* e);
int p9_table_hier_exec(fenetre page, fen_evt* e);
int p9directions_exec(fenetre page, fen_evt* e);
int p9combinaisons_exec(fenetre page, fen_evt* e);
int p174hier_exec(fenetre page, fen_evt* e);
int p179specs_exec(fenetre page, fen_evt* e);
/* The action pages of a table (11016) and of an action (11091): the schema pages' root schema, then the
** "View" indicator. */
int set_tl_racine(fenetre page, fen_evt* e);
int p89description_exec(fenetre page, fen_evt* e);
int p18combinaisons_exec(fenetre page, fen_evt* e);
int dir_rule_decl_exe(fenetre page, fen_evt* e);
int p30_contrainte_desc_exec(fenetre page, fen_evt* e);
int db2_tablespace_exec(fenetre page, fen_evt* e);
int db2_database_exec(fenetre page, fen_evt* e);
int p11474_tables_exec(fenetre page, fen_evt* e);
int p11475_index_exec(fenetre page, fen_evt* e);
int p11476_procedures_exec(fenetre page, fen_evt* e);
int p11477_sequences_exec(fenetre page, fen_evt* e);

/* ---- the rule selection dialog --------------------------------------------- */

/* The dialog of a direction's rule choice, and what its procedure receives at creation. */
constexpr int32_t REGLE_DLG = 5001;
struct regle_dlg_donnees {
    fenetre page;       /* the page whose text item receives the chosen code */
    int32_t item;       /* that item: 7 insert, 8 update, 9 delete */
    int genre;          /* 0 insert, 1 update, 2 delete */
    bd_base* base;
    ii direction;
};
int regle_dlg_proc(fenetre dlg, fen_evt* e);

/* ---- display conversions: (out text, occurrence shown, element, value) -------- */
/* A null value writes an empty text; the text holds at most 241 bytes and its terminator. */

void colonne_cat_to_str(char* texte, const ii* occ, const void* element, const bd_valeur* v);
/* A combination's (or an index's combination's) key kind: category 0 reads "alternate" when its key
** number is nonzero. */
void categorie_to_str(char* texte, const ii* occ, const void* element, const bd_valeur* v);
void tri_ascendant_to_str(char* texte, const ii* occ, const void* element, const bd_valeur* v);
void est_enfant_to_str(char* texte, const ii* occ, const void* element, const bd_valeur* v);
void categ_action_to_str(char* texte, const ii* occ, const void* element, const bd_valeur* v);
/* The key kind text of a combination (or an index) for callers with their own buffer size. */
void combinaison_categorie_ecrire(bd_base* base, const ii* occ, const bd_valeur* categorie, char* sortie,
                                  size_t taille);
