/*
** modeller/shell/modele_nouveau.h  --  File > New, and the open step of Open From Repository
**
** A new project with its model and the model's root schema, or a model added
** to a chosen project, or a schema added under a chosen schema: each step in
** a transaction of its own, named "Add Model", under the wait cursor; the
** chunks loaded here are unloaded again when a later step fails, and the undo
** log is empty afterwards whatever happened.
**
** Interface:  modele_nouveau, chunk_ajouter, diagramme_cacher, depot_modele_ouvrir,
**             projet_modele_creer (greffons.cpp)
*/
#pragma once

#include "repository/api/bd.h"

/* File > New calls it with (null, 1); New On Repository with the chosen
** occurrence (or null) and 0.  1 on success. */
int modele_nouveau(const ii* occ, int nouveau);
/* File > New on a target system (`cible`), for what fills the new model: the
** diagram's flags to add symbols and to show foreign keys; the database and
** the root schema.  0 when the target could not be installed (nothing left). */
int projet_modele_creer(bd_base** sortie_base, ii* sortie_schema, int32_t cible, int32_t ajouter_rg, int32_t cles_montrees);
/* Loads a chunk (flag 0), or fires the chunk-added handler in a transaction
** of its own (flag 1).  1 on success. */
int chunk_ajouter(bd_base* base, const ii* occ, int par_trap);
/* A diagram of a schema tree becomes hidden (a walker's callback). */
void diagramme_cacher(bd_base* base, const ii* diagramme, int profondeur, void* donnees);
/* Opens the chosen schema's first diagram after its access options. */
int depot_modele_ouvrir(const ii* schema, int par_fichier, hmem options);
