/*
** modeller/integration/integration.h  --  schema integration and propagation: what the rest of the program calls
**
** Interface:  propagation_auto, propagation_auto_active
*/
#pragma once

/* Propagates the changes of the transaction that is ending between the
** schemas that ask for it; called once as the transaction's end begins. */
void propagation_auto();
/* The switch of the automatic propagation: 0 while a tool whose changes
** must not be propagated commits them (view generation). */
extern int propagation_auto_active;
