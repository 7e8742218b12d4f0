/*
** modeller/integration/integration.h  --  schema integration and propagation: what the rest of the program calls
**
** Interface:  propagation_auto
*/
#pragma once

/* Propagates the changes of the transaction that is ending between the
** schemas that ask for it; called once as the transaction's end begins. */
void propagation_auto();
