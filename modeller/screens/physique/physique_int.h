/*
** modeller/screens/physique/physique_int.h  --  what the files of the physical concepts share
**
** Lookups that answer null on a meta-model without the concept (a reduced
** one in tools, an older one being upgraded), the registration of triggers
** from lists built at run time, and the start-up triggers' two halves.
*/
#pragma once

#include "modeller/behaviour/comportement.h"
#include "modeller/screens/physique/physique.h"

#include <string>
#include <vector>

namespace phy {

const meta_comp* comp_si(const char* nom);
const meta_attr* attr_si(const meta_comp* c, const char* nom);
inline const meta_attr* attr_si(const char* c, const char* nom) { return attr_si(comp_si(c), nom); }

/* Registers `proc` on the "concept.attribute" names (those the meta-model
** lacks are left out); the trigger is removed at the run's end. */
hmem trig_attrs(uint32_t masque, bd_trig_proc proc, const std::vector<std::string>& noms);
/* A trigger registered here without cpt::trig_enregistrer, removed at the run's end. */
void triggers_noter(hmem h);

/* The target family of the schema (its root target number), 0 when none. */
int32_t famille_schema(bd_base* base, const ii* schema);

/* The rule that keeps a file's links in line with its category in a
** schema of target family `famille`; nothing for other families. */
void fichier_regle(bd_base* base, const ii* fichier, int32_t famille);

/* Whether a row is a candidate of an attach: files by mode (0 to 5 the
** database attaches, 6 free files of a filegroup), 7 columns of tables,
** 10 + m procedures of category m or none; with `lien`, only rows where it
** is still null. */
bool candidat_est(bd_base* base, const ii* ligne, int mode, const meta_attr* lien);
/* A file attached to database `db` through `lien` by file mode 0 to 5: its
** category follows what it now serves. */
void fichier_base_rattacher(bd_base* base, const ii* fichier, const meta_attr* lien, const ii* db, int mode);

}  // namespace phy

/* Binds the attach and detach operations by their meta-model names. */
void physique_operations_enregistrer();
/* Binds the attach-many operations of the association concepts; their lists and
** programs are built on first use and forgotten by rattn_marques_effacer. */
void physique_rattn_enregistrer();
void rattn_marques_effacer();

/* The first and the last registrations of trig_bureau_init. */
void trig_coherence_schema_init();
void trig_coherence_init();
