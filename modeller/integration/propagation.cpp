/*
** modeller/integration/propagation.cpp  --  automatic propagation of a transaction's changes
**
** Propagation between schemas reads the change log of the transaction
** that is ending, before the update triggers run, so that what it copies
** into other schemas goes through the same triggers.  No schema asks for
** propagation until the integration engine lands: the walk finds nothing
** to do, and this is the one place where it will run.
**
** Interface (integration.h):  propagation_auto
*/
#include "modeller/integration/integration.h"

void propagation_auto()
{
}
