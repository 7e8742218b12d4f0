/*
** modeller/tools/index/index_generer.h  --  Generate > Indexes, and the key services add-ins are lent
**
** One index per key of the schema's tables, for the kinds of keys the user
** picks (primary, alternate, foreign, other), unique for identifying keys
** and for the foreign keys of one-to-one connectors.  A foreign key that
** repeats one already handled in its table (same referenced table, same
** columns in any order) gets none.  The same repeat test, with the two
** query programs it runs, is lent to add-ins through `addin_services`
** slots 17 to 19.
**
** Interface:  index_options, index_options_get, index_generer, index_generer_exec,
**             index_dlg, index_prog_colonnes_preparer, comb_prog_table_ref_preparer,
**             index_equivalent_existe
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "platform/base/vqbs.h"

#include <cstdint>

struct bd_base;
struct bd_programme;
struct fen_repres;
struct ii;

/* The choices of dialog 21310, remembered until the program ends. */
struct index_options {
    int resultat = 0;           /* 1 Generate, 0 Cancel */
    int complet = 0;            /* 1: the chosen kinds' indexes are made again from scratch */
    int primaire = 1;
    int alternative = 0;
    int etrangere = 0;
    int autre = 0;
};
index_options* index_options_get();

/* Dialog 21310 over `parent`, opened on and storing into `o`; 1 for Generate. */
int index_dlg(fenetre parent, index_options* o);
/* The generation on `schema` with the given choices, in one transaction of
** its own (one Undo takes it back).  1 when it committed; 0 when the end
** of the transaction failed and the repository error was reported.  Other
** errors are raised, the model as before. */
int index_generer_exec(bd_base* base, const ii* schema, const index_options* o);
/* Generate > Indexes (command 6915) of a diagram window. */
void index_generer(fen_repres* f);

/* Slot 17: compiles into `*prog` (kept when still valid) the program
** (combination) -> each of its members' column, in member sequence order. */
void index_prog_colonnes_preparer(bd_programme** prog);
/* Slot 18: the program (combination) -> the table of the key it references. */
void comb_prog_table_ref_preparer(bd_programme** prog);
/* Slot 19: 1 when a combination of `deja` (a vector of `ii` rows) references
** the same table as `comb`, has as many members and all its columns among
** `comb`'s; 0 otherwise, and when `comb` references no table.  Works on the
** current database; the two programs come from slots 18 and 17. */
int index_equivalent_existe(hmem deja, const ii* comb, bd_programme** prog_table, bd_programme** prog_colonnes);
