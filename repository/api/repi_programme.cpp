/*
** repository/api/repi_programme.cpp  --  query-program words of the value interface
**
** A vocabulary may hand ready query programs for the words that a path
** cannot say.  This file is the one place the value interface runs them;
** until the repository's query programs exist, a table cannot hold one and
** running one is refused.
**
** Interface (repi_int.h):  repi_prog_lire, repi_prog_debut, repi_prog_suivant,
**                          repi_prog_fin, repi_prog_liberer
*/
#include "repository/api/repi_int.h"

#include "platform/base/erreur.h"

namespace {

[[noreturn]] void refuser(contexte_module* ctx)
{
    raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "query programs are not available to the value interface");
}

} // namespace

void repi_prog_lire(bd_base* db, bd_programme*, ii*, bd_valeur*)
{
    refuser(db->ctx);
}

void* repi_prog_debut(bd_base* db, bd_programme*, ii*, ii*)
{
    refuser(db->ctx);
}

int repi_prog_suivant(void*)
{
    return 0;
}

void repi_prog_fin(void*) {}

void repi_prog_liberer(contexte_module*, bd_programme*) {}
