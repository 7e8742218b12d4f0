/*
** modeller/modelfile/udf/udf_cibles.h  --  user-defined fields and the physical concepts of seven target families
**
** Each family's mapping list names the fields of an older model; its own
** handlers read the rows the common engine does not, and its converters
** turn a field's text into a descriptor and back.  Forward, the Tools
** command turns the fields into physical concepts; backward, saving for an
** older format brings the model down to what that format holds.
**
** Interface:  udf_migrer, udf_tables_cible, udf_tables_inverses, udf_regle_migrer,
**             specs_physiques_migrer
*/
#pragma once

#include "modeller/tools/structures/udf.h"
#include "repository/api/bd.h"

/* Tools > User Defined Fields Migration on the window's project and schema. */
void udf_migrer(bd_base* base, const ii* projet, const ii* schema);
/* Fills the descriptor for its target (keyword list, handlers, creator,
** converters) and runs the forward migration. */
void udf_tables_cible(bd_base* base, const ii* projet, udf_migration_params* p);
/* The same for the reverse direction (reverse handlers and converters). */
void udf_tables_inverses(bd_base* base, const ii* projet, udf_migration_params* p);
/* Constraints of category RULE become the project's rules, linked to their
** columns, and go (SQL Server and Sybase, after the rows). */
void udf_regle_migrer(bd_base* base, const ii* projet);
/* Brings the model down to what the older file format holds; the caller's
** transaction is rolled back after the file is written. */
void specs_physiques_migrer(bd_base* base, const ii* modele);
