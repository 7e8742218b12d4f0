/*
** modeller/targethost/cible_synchro.h  --  the host's services to a synchronisation script
**
** The synchronisation's delta list and its current entry are the
** descriptor's (cible_delta, words 180 and 195); these are the services a
** library's delta callbacks and the synchronisation's own steps rely on.
**
** Interface:  ddl_occ_nom, synchro_check_nom_resoudre, CIBLE_UDF_CHECK
*/
#pragma once

#include "targets/common/cible.h"

/* The user-defined field of columns that holds the names of their domain checks in the database. */
inline constexpr const char* CIBLE_UDF_CHECK = "VQ CHECK NAME";

/* Slot 32: the name of the current delta entry's object (its coded name, else its name), of the
** physical occurrence for a drop, of the model occurrence otherwise; "" without an entry. */
void ddl_occ_nom(cible_descripteur* d, char* sortie, int32_t taille);

/* Word 196: the physical project's field CIBLE_UDF_CHECK of columns, or null when it has none
** (nothing is created: a project never reversed has no check names to give). */
void synchro_check_nom_resoudre(cible_descripteur* d);
