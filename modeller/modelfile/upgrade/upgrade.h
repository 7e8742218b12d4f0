/*
** modeller/modelfile/upgrade/upgrade.h  --  the model version upgrade
**
** A model written by an older release is brought to the current meta-model
** while it loads: the file's dictionary is renumbered before any record is
** read (phase 1), then the loaded occurrences are converted inside the
** load's transaction (phase 2).  The loader's conversion callback calls
** modele_upgrade for both; nothing else does.
**
** Interface:  modele_upgrade, upgrade_etape, version_convert, version_convert_table,
**             table_renumerotation, index_numeros_migrer
*/
#pragma once

#include "modeller/modelfile/modele_fic.h"

#include <cstdint>

/* A step of the table: (phase 1 or 2, the load's record); any other phase
** does nothing and answers 0. */
using upgrade_etape = int32_t (*)(uint32_t phase, upgrade_rec* u);

struct version_convert {
    const char* version;        /* the file's version text, compared whole */
    upgrade_etape etape;        /* converts a model of this version towards the next; or none */
};
/* The format versions, oldest first ("3.2L" before "3.2"). */
extern const version_convert version_convert_table[16];

/* Walks the table from the row of the model's version, then (phase 2) arms
** the load's end-of-transaction repair and runs the pass every model gets. */
int32_t modele_upgrade(uint32_t phase, upgrade_rec* u);

/* Renumbers the loaded file's components and attributes from the text
** resource `id` (old and new numbers; a component line also holds a name). */
void table_renumerotation(uint32_t id);

/* The index number in every index zone of the model's boxes that lacks it
** (run on every load); 1 when something was added. */
uint32_t index_numeros_migrer(bd_base* base, const ii* modele);
