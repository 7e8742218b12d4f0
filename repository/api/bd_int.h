/*
** repository/api/bd_int.h  --  private to repository/api/
**
** The module inits and exits that bd_init and bd_exit run, and the helpers
** the lookups share.
*/
#pragma once

#include "repository/api/bd_contexte.h"

#include <cstring>

/* ---- module inits and exits (bd_contexte.cpp) ---- */

void bd_meta_schema_init(contexte_module* ctx);
void bd_trap_exit(contexte_module* ctx);
void bd_progress_exit(contexte_module* ctx);

/* ---- lookups ---- */

/* The current meta-model; raises 256 when none is loaded. */
meta_modele* bd_meta_exiger(contexte_module* ctx);

inline bool bd_passe(uint32_t tool_filter, uint32_t filtre)
{
    return filtre == 0xFFFFFFFF || (tool_filter & filtre) != 0;
}

/* The first of `nb` records sorted by name (nom(i)) whose name equals `nom`
** and that `passe(i)` accepts; -1 when none.  A binary search that ends on
** the first equal name, then a walk over the equal ones in order. */
template <class Nom, class Passe>
int32_t bd_chercher_nom(uint32_t nb, const char* nom, Nom nom_de, Passe passe)
{
    int64_t bas = -1, haut = nb;
    while (haut - bas > 1) {
        int64_t m = (bas + haut) / 2;
        const char* n = nom_de(uint32_t(m));
        if (std::strcmp(n ? n : "", nom) >= 0) haut = m;
        else bas = m;
    }
    for (uint32_t i = uint32_t(haut); i < nb; ++i) {
        const char* n = nom_de(i);
        if (std::strcmp(n ? n : "", nom) != 0) break;
        if (passe(i)) return int32_t(i);
    }
    return -1;
}
