/*
** addins/common/schema_programmes.h  --  the query programs that read a schema for an Access Basic module
**
** Each call builds its programs anew into the cells of the program table
** (module_outils.h, module_outils_poser first); the caller runs them and
** releases them with programme_liberer.  The domain-details program is
** built by either call.
**
** Interface:  programmes_colonnes_preparer, programmes_schema_preparer
*/
#pragma once

/* Column details with notice, domain details, domains of a target with sizes. */
void programmes_colonnes_preparer();
/* Every other program of the table, the two key-column ones taken from the program. */
void programmes_schema_preparer();
