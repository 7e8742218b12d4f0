/*
** repository/api/ii_enum_int.h  --  private: what the enumeration files share
*/
#pragma once

#include "repository/api/bd_occ_int.h"

/* Opens the engine enumeration of the slot on the current owner (backwards
** with II_ENUM_ARRIERE); ii_enum_fermer ends it. */
void ii_enum_ouvrir(ii_enum* e);
void ii_enum_fermer(ii_enum* e);
/* The first live member of a link slot of an object, or 0. */
db_objet ii_enum_premier(bd_base* base, db_objet slot, db_objet proprio);
/* A vector of 4-byte engine objects: the representation, then depth first
** every representation below it. */
hmem bd_vec_repvlq(bd_base* base, db_objet repres);
/* The engine key list of a collection from the caller's values, in key
** order: one pointer per key part the engine's index holds (links moved to
** their level at the destination when `liens`).  Answers the number of parts. */
uint32_t bd_cles_coll(bd_base* base, const meta_coll* coll, const void* const* valeurs, bool liens,
                      const void** cles, db_objet* objets);
/* For a caller that remembers what it found by key: 1 when `candidat` is a
** live occurrence whose key parts equal `valeurs` (the values
** bdut_find_in_index_indirect takes) and, for a link to one, the owner's
** only member.  *nb gets the number of members under the owner, which any
** occurrence joining or leaving the owner's collection moves.  `candidat`
** 0 only counts. */
uint32_t bdut_index_verifier(bd_base* base, const ii* proprietaire, const meta_coll* coll, db_objet candidat,
                             const void* const* valeurs, uint32_t* nb);
