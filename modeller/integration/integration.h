/*
** modeller/integration/integration.h  --  schema integration and propagation: what the rest of the program calls
**
** Interface:  propagation_auto, propagation_auto_active, propagation_depart_poser,
**             propagation_parcourir, propagation_executer
*/
#pragma once

#include "repository/api/bd.h"

#include <cstdint>

/* Propagates the changes of the transaction that is ending between the
** schemas that ask for it; called once as the transaction's end begins.
** Raises 2818 when the user cancelled a propagation. */
void propagation_auto();
/* The switch of the automatic propagation: 1 from the schema a transaction
** changed; 0 while a bulk operation commits changes that must not be
** propagated; 2 around an integration's propagating commit, from the start
** that propagation_depart_poser recorded. */
extern int propagation_auto_active;
/* The start of switch 2: the integration's destination, never going back into
** its source unless the two lie in different databases or trees. */
void propagation_depart_poser(bd_base* base_destination, const ii* destination, bd_base* base_source, const ii* source);
/* Walks the tree from a schema in every allowed direction but back into
** `exclu` (may be null); 1 when the user cancelled. */
int propagation_parcourir(bd_base* base, const ii* schema, const ii* exclu, int profondeur = 0);
/* One source-to-target pass (`sens` 1 towards the super-schema, 0 towards a
** sub-schema; `restreint`, the target's restricted scope applies too); 1 when cancelled. */
int propagation_executer(bd_base* base, const ii* source, const ii* cible, uint32_t sens, int restreint);
