/*
** modeller/screens/colonnes/colonnes.h  --  pages of the column screen and of the combinations' composition
**
** The meta-model names the page procedures of the column screen: the
** description and hierarchical-link pages with the "View" indicator, the
** nested-table page, the derivation rule and copy-source pages, and the
** pages that paste symbol names into an action specification.  They are
** bound by name at start-up (colonnes_procedures_enregistrer).  The other
** column pages and the composition pages of a combination are plain pages
** of the concepts' generated screens.
**
** Interface:  colonnes_procedures_enregistrer, colonnes_elements_lier, the page procedures
**             (p14_colonne_desc_exec ... p178spec_coln_exec)
*/
#pragma once

#include "platform/base/gui/gui_types.h"

/* Binds every procedure of this folder to its meta-model name. */
void colonnes_procedures_enregistrer();
/* After each meta-model load: list columns of a membership's sort order show it through its conversion. */
void colonnes_elements_lier();

/* ---- page procedures: (page window, event) -> event result ---------------- */

/* Column Description (11021): "View" indicator, the fields a view's column takes from its base table disabled. */
int p14_colonne_desc_exec(fenetre page, fen_evt* e);
/* Column Hierarchical Links (11172): "View" indicator, the sub-columns listed. */
int p14_colonne_hier_exec(fenetre page, fen_evt* e);
/* Nested Table & Reference (11711): the storage and scope fields enabled by their check boxes. */
int p14_nested_tab_refer_exec(fenetre page, fen_evt* e);
/* Column Derivation Rule (11022): the paste button enabled while the column is derived. */
int cln_drv_rule_exe(fenetre page, fen_evt* e);
/* Source Columns [derived by copy] (11026): the sources listed; a missing one is reported. */
int zoq_cln_drv_src_exec(fenetre page, fen_evt* e);
/* Actions Linked to a Column (11024) and Column-Action Specification (11161): symbol names pasted. */
int p172specs_exec(fenetre page, fen_evt* e);
int p178spec_coln_exec(fenetre page, fen_evt* e);
