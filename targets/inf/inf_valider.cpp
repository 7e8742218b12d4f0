/*
** targets/inf/inf_valider.cpp  --  qor_inf's Validate: Informix's naming rules around the host's checks
**
** The checks are those Teradata makes too (targets/common/cible_ti_valider.cpp);
** from the versions 9 a procedure's coded name is checked before its first
** ".", and SE keys an index on at most eight columns, OnLine and the
** versions 9 on sixteen.
**
** Interface (inf_int.h):  inf_validate
*/
#include "targets/inf/inf_int.h"

#include "targets/common/cible_ti.h"

void inf_validate(cible_descripteur* d) { cible_ti_valider(d, &inf_de(d)->valid_keys, &inf_de(d)->valid_triggers, {INF_ID_90, INF_ID_SE}); }
