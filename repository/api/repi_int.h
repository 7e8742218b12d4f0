/*
** repository/api/repi_int.h  --  private to the value interface (repi_*.cpp)
**
** A connector path is compiled once, when the tables are built, into a
** query program; a walk runs it, the program's backtracking doing the rest.
*/
#pragma once

#include "repository/api/bd.h"
#include "repository/api/repi.h"

#include <string_view>

/* Compiles a connector path entry into a new query program; raises REPI_ERR_CHEMIN. */
bd_programme* repi_prog_construire(contexte_module* ctx, const repi_entree& entree, const void* metas);

/* Raises `code` again with the message of list 1820 naming the word, its
** kind ("ATTR" or "CONN") and the concept of `occ`. */
[[noreturn]] void repi_erreur(contexte_module* ctx, int32_t code, const char* genre, const char* nom, bd_base* db,
                              const ii* occ);
