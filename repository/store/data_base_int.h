/*
** repository/store/data_base_int.h  --  private to the database layer (data_base_*.cpp, vq_*.cpp)
*/
#pragma once

#include "repository/store/data_base.h"

/* Declares the engine modules of repository databases on the context's
** kernel, and releases them in reverse order. */
void data_base_modules_declarer(contexte_module* ctx);
void data_base_modules_liberer(contexte_module* ctx);

/* Frees the trigger-list room of a meta-model and clears its trig_read words. */
void data_base_ext_liberer(contexte_module* ctx, meta_modele* mm);

/* Empties the caller's current-database cell. */
void data_base_courante_effacer(contexte_module* ctx);
/* Looks up the meta records a database keeps at hand, in the current meta-model. */
void data_base_pm_chercher(contexte_module* ctx, bd_base_pm* pm);

/* Frees what a database handle holds besides its engine database, and the handle. */
void data_base_detacher(contexte_module* ctx, bd_base* base);
/* Whether a shared database's connection is lost (the storage table's word). */
bool data_base_connexion_perdue(bd_base* base);
