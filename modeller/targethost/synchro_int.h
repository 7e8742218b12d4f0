/*
** modeller/targethost/synchro_int.h  --  private to modeller/targethost: what one synchronisation run shares
**
** A run is one at a time (the integration engine allows no other): the
** comparison, its callbacks and the script writer meet here.
*/
#pragma once

#include "modeller/targethost/cible_synchro.h"

#include <cstdint>

struct synchro_run {
    cible_descripteur* d = nullptr;
    hmem alias = 0;                  /* the target's type-mapping list, 0 when none could be read */
};
synchro_run& synchro_en_cours();

/* The library's predefined scope of the run, with or without physical storage as the option word
** says (one reference); 0 when the library has none, or one that names no concept. */
hmem synchro_portee_texte(cible_descripteur* d);

/* A time stamp attribute's value (0 when null), and one written. */
uint64_t synchro_ts_lire(bd_base* db, const ii& o, const meta_attr* a);
void synchro_ts_ecrire(bd_base* db, const ii& o, const meta_attr* a, uint64_t ts);
