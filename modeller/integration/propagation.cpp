/*
** modeller/integration/propagation.cpp  --  automatic propagation of a transaction's changes
**
** Propagation between schemas reads the change log of the transaction
** that is ending, before the update triggers run, so that what it copies
** into other schemas goes through the same triggers.  No schema asks for
** propagation until the integration engine lands: the walk finds nothing
** to do, and this is the one place where it will run.
**
** Interface (integration.h):  propagation_auto, propagation_auto_active, propagation_triggers_installer
** Calls:  modeller/integration/scopes (scope_triggers_installer)
*/
#include "modeller/integration/integration.h"

#include "modeller/integration/scopes/portees.h"
#include "modeller/shell/voisins.h"

/* What keeps the stored scopes in step with the model (user fields renamed,
** added or deleted; a schema's scopes changed) is installed with the
** propagation, at start. */
void propagation_triggers_installer() { scope_triggers_installer(); }

int propagation_auto_active = 1;

void propagation_auto()
{
    if (!propagation_auto_active) return;
}
