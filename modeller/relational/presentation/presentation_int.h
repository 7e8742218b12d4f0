/*
** modeller/relational/presentation/presentation_int.h  --  private to the presentation folder
*/
#pragma once

#include "modeller/behaviour/comportement.h"
#include "modeller/relational/presentation/presentation.h"
#include "modeller/shell/shell.h"

#include <string>

namespace pz {

inline contexte_module* ctx() { return qor_ctx(); }
inline uintptr_t op(const void* p) { return reinterpret_cast<uintptr_t>(p); }

/* The whole number of a value (0 when null); `nul` tells which. */
uint32_t entier(const bd_valeur& v, bool* nul = nullptr);
/* The text of a value ("" when null). */
std::string texte(const bd_valeur& v);
/* The meta record an access step's number names: an attribute, else a
** calculated attribute, else null. */
const void* attribut_de_numero(uint32_t numero);
bool est_calcule(const void* attribut);
uint32_t numero_de(const void* attribut);
/* The concept a link attribute leads to (null when unknown or not a link). */
const meta_comp* cible_de(const void* attribut);

/* Compiles the zone path (P1) and the sub-zone paths (P2) of a loaded zone. */
void zone_compiler(zone_rec* z);
void sous_zones_compiler(zone_rec* z);

}  // namespace pz
