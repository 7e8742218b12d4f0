/*
** modeller/tools/actions/actions.h  --  Generate > Actions
**
** Tables get the standard actions of the schema: one action per action
** category the user picks, named like the category, in every table or in
** the tables selected in the schema's diagrams.  A table that already has
** an action of that name gets none.
**
** Interface:  actions_tables, actions_categories_appliquer, actions_dlg, actions_generer
*/
#pragma once

#include "repository/api/bd.h"

#include <vector>

struct fen_repres;

/* The tables the command works on: those whose table symbols are selected
** in a diagram of the schema (each once), or every table of the schema. */
std::vector<ii> actions_tables(bd_base* base, const ii* schema, int selectionnees);
/* The generation in one named transaction of its own (one Undo takes it
** back): marks the diagram as showing actions (none: no diagram), then
** gives each table an action per category it lacks.  Raises the errors
** process_db_error does not handle. */
void actions_categories_appliquer(bd_base* base, const ii* diagramme, const std::vector<ii>& tables,
                                  const std::vector<ii>& categories);
/* Dialog 21210 over the schema's action categories: 1 when Generate was
** pressed, with the chosen categories and the "For Selected Tables" box. */
int actions_dlg(bd_base* base, const ii* schema, int selection_initiale, std::vector<ii>* categories,
                int* selectionnees);
/* Generate > Actions (command 6918) of a diagram window. */
void actions_generer(fen_repres* f);
