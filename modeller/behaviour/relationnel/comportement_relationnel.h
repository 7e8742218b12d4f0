/*
** modeller/behaviour/relationnel/comportement_relationnel.h  --  behaviour of actions, indexes,
** procedures, schemas and the NewEra column extensions; the relational screens' set-up
**
** The dispatch procedures keep their concepts consistent through update
** triggers registered on code 1; none keeps a handle, so code 2 removes
** nothing and the triggers live until the run's end (comportement_oublier).
**
** Interface:  relationnel_comportement_enregistrer, action_comportement, index_comportement,
**             zoq_obj_categ_action, zoq_obj_symbole, zoq_obj_action_col, zoq_obj_procedure,
**             dez_obj_repres_velq, zoq_obj_svw_colext, zoq_obj_svw_format, schemas_arbre,
**             action_premiere, ecrans_modeleur_init (declared in modeller/shell/voisins.h)
*/
#pragma once

#include "repository/api/bd.h"

#include <cstdint>
#include <vector>

/* Binds the procedures of this folder by name; before the meta-model loads. */
void relationnel_comportement_enregistrer();

/* The codes of actions and indexes other than the double-click, which
** modeller/relational answers itself (zoq_obj_action, zoq_obj_index). */
int action_comportement(const ii* occ, intptr_t* message);
int index_comportement(const ii* occ, intptr_t* message);

int zoq_obj_categ_action(const ii* occ, intptr_t* message);
int zoq_obj_symbole(const ii* occ, intptr_t* message);
int zoq_obj_action_col(const ii* occ, intptr_t* message);
int zoq_obj_procedure(const ii* occ, intptr_t* message);
int dez_obj_repres_velq(const ii* occ, intptr_t* message);
int zoq_obj_svw_colext(const ii* occ, intptr_t* message);
int zoq_obj_svw_format(const ii* occ, intptr_t* message);

/* The first action of category `categorie` (0 Query, 1 Update, 2 Insert ...)
** of a table: the smallest `sequence`, a null one after every number, the
** first met on a tie.  True with it. */
bool action_premiere(bd_base* base, const ii* table, uint32_t categorie, ii* sortie);

/* The schema and its sub-schemas, breadth first: the rows of the schema
** tree list.  From the root of the current diagram's schema when `schema`
** is null; empty when there is none. */
std::vector<ii> schemas_arbre(bd_base* base, const ii* schema);
