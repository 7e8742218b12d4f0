/*
** modeller/tools/views/vues.h  --  Generate > Views (From Sub-Schemas)
**
** Each master table of the schema's view sub-schemas becomes a view table
** of the schema: a table marked as a view, with the sub-table's columns,
** whose selection rule is the SQL text "(columns) AS SELECT ... FROM ...
** WHERE ..." formed from how the sub-table's columns derive from the
** schema's tables.  Validate writes the same report without changing the
** model.  Information the model lacks never stops a run: it is reported
** and "????" stands in for it in the rule.
**
** Interface:  vue_candidat, vues_options, vues_candidats, vues_dlg,
**             vues_generer_exec, vues_generer
*/
#pragma once

#include "platform/base/gui/gui_types.h"

#include <cstdint>
#include <string>
#include <vector>

#include "repository/api/bd.h"

/* One master table of a view sub-schema, offered in dialog 21720. */
struct vue_candidat {
    ii table{};
    std::string nom;            /* the table's name */
    std::string sous_schema;    /* the name of its sub-schema */
    int choisi = 1;
};

struct vues_options {
    int generer = 1;            /* 1 Generate, 0 Validate */
    int avec_proprietaire = 0;  /* owners' coded names before the tables in FROM */
};

/* The master tables of the schema's sub-schemas of category 3 (View),
** sorted by table name, each selected. */
std::vector<vue_candidat> vues_candidats(bd_base* base, const ii* schema);
/* Dialog 21720 over `parent`: 1 when Generate or Validate was pressed
** (`o` then says which), 0 for Cancel. */
int vues_dlg(fenetre parent, std::vector<vue_candidat>* candidats, vues_options* o);
/* The run over the selected candidates, in one transaction of its own
** (one Undo takes it back), reporting into a report window.  `id_racine`
** is the target family of the schema (6 quotes owners' names).  1 when it
** committed, 0 when a repository error was reported (nothing changed);
** other errors are raised, the model as before. */
int vues_generer_exec(bd_base* base, const ii* schema, const std::vector<vue_candidat>& candidats,
                      const vues_options& o, int32_t id_racine);
/* Generate > Views (From Sub-Schemas) (command 6919). */
void vues_generer(bd_base* base, const ii* schema);
