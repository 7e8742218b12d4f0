/*
** targets/ter/ter_valider.cpp  --  qor_ter's Validate: Teradata's naming rules around the host's checks
**
** The checks are those Informix makes too (targets/common/cible_ti_valider.cpp);
** Teradata's ids all have the newer rules, and the Informix id the shared
** code tests keeps its eight-column index keys.
**
** Interface (ter_int.h):  ter_validate
*/
#include "targets/ter/ter_int.h"

#include "targets/common/cible_ti.h"

void ter_validate(cible_descripteur* d) { cible_ti_valider(d, &ter_de(d)->valid_keys, &ter_de(d)->valid_triggers, {51, TER_ID_INFORMIX}); }
