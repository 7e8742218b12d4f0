/*
** modeller/workmodes/pmq/ecrans/pmq_int.h  --  what the master-file screen files share (private)
**
** The item rules of the pages, apart from the events that apply them so
** that they can be checked on any dialog, and a column's identifying text.
*/
#pragma once

#include "modeller/workmodes/pmq/ecrans/pmq_ecrans.h"

#include <string>

namespace pmq {

/* "Accept Values": the items of the chosen method's radio (3 FIND, 4 RANGE,
** 5 VALUES) enabled, the others' disabled; leaving VALUES empties its list
** (item 15) and clears its value (item 11). */
void accept_groupe(fenetre page, int32_t choisi);
/* Join relationship "Description": the items of a one-way ("only") join or of a two-way one. */
void only_montrer(fenetre page, bool only);
/* Field "Description": the items of a calculated field, a group field, or a plain one. */
void deriv_montrer(fenetre page, bool calc, bool grp);
/* A column's identifying text, "table.column", with the schema and project left out. */
std::string colonne_chemin(bd_base* b, const ii* col);

}  // namespace pmq
