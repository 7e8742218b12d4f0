/*
** modeller/workmodes/pmq/ecrans/pmq_ecrans.h  --  master-file extension screens and their calculated values
**
** Master files, classes, fields, join relationships, sections, locations
** and multi-dimensional indexes are described beside the relational model.
** Their screens are generated from the meta-model; this module gives the
** procedures those screens name: the shared page procedure, the dimension
** list texts, the field-name pasting, the two-box "calc"/"grp" field, the
** four calculated attributes and the dispatcher of three concepts.
**
** Interface:  pmq_procedures_enregistrer, pmq_page_exec, obj_pmq_handler,
**             pmq_dim_fld_to_str, pmq_paste_fld_name, pmq_coln_deriv_multi,
**             zoq_pmq_section_funused_calc, zoq_pmq_location_fusage_calc,
**             zoq_pmq_mfd_fis_def_calc, zoq_pmq_col_ext_fbit_flags_calc,
**             pmq_observateur_poser
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>

struct ecran_donnees;
struct meta_element;
struct multi_requete;

/* Binds the procedures below by name before the meta-model loads. */
void pmq_procedures_enregistrer();

/* The page procedure of the master-file screens' pages; every page and
** event it does not own goes to the default page procedure. */
int pmq_page_exec(fenetre page, fen_evt* e);
/* Dispatcher of master files, classes and join relationships: 1 to the
** start message, 0 to every other. */
int obj_pmq_handler(const ii* occ, intptr_t* message);
/* List text of a dimension's column or parent dimension: "table.column". */
void pmq_dim_fld_to_str(char* texte, const ii* occ, const meta_element* e, const bd_valeur* v);
/* Screen operation: pastes chosen column names of the field's table into the field's text. */
int pmq_paste_fld_name(ecran_donnees* s, fen_evt* e, const void* table, int phase);
/* The field's "calc" and "grp" boxes, composed into `fbit_flags`. */
int pmq_coln_deriv_multi(multi_requete* r);

/* Calculated attributes. */
uint32_t zoq_pmq_section_funused_calc(calc_requete* r);
uint32_t zoq_pmq_location_fusage_calc(calc_requete* r);
uint32_t zoq_pmq_mfd_fis_def_calc(calc_requete* r);
uint32_t zoq_pmq_col_ext_fbit_flags_calc(calc_requete* r);

/* Heard by tests: every notification of the calculated attributes, with
** the trigger, the occurrence and the new value as a number. */
using pmq_observateur_fn = void (*)(hmem trigger, const ii* occ, uint32_t valeur);
void pmq_observateur_poser(pmq_observateur_fn f);
