/*
** platform/base/vec_int.h  --  the vector's header block, shared by the
**                              vec_*.cpp files (private to this folder)
*/
#pragma once

#include "platform/base/erreur.h"
#include "platform/base/vec.h"

#include <cstdint>

constexpr uint32_t TAG_VEC = tag4("VEC ");

/* The block behind a vector handle. */
struct vec_tete {
    uint32_t taille;      /* bytes per row */
    uint32_t nb;          /* rows in use */
    uint32_t par_bloc;    /* rows per chunk */
    uint32_t nb_blocs;    /* chunks allocated */
    uint32_t cap_table;   /* slots of `blocs` */
    uint32_t pas_table;
    uint32_t barres;      /* bars held (vec_barrer, vec_ouvrir) */
    uint32_t nb_enums;    /* open enumerations over this vector */
    uint8_t** blocs;
};

/* The header of a live vector; raises ERR_HANDLE for anything else. */
vec_tete* vec_tete_de(contexte_module* ctx, hmem vec);

inline uint8_t* vec_ligne(const vec_tete* t, uint32_t i)
{
    return t->blocs[i / t->par_bloc] + size_t(i % t->par_bloc) * t->taille;
}

[[noreturn]] void vec_hors_limites(contexte_module* ctx, uint32_t indice, uint32_t nb);

/* Raises when rows may not move (the vector is barred). */
void vec_verifier_non_barre(contexte_module* ctx, const vec_tete* t);

/* Keeps open enumerations on their rows after an insertion or a removal at
** `position`; `ecart` rows (negative for a removal).  vec_enum.cpp. */
void vec_enums_decaler(hmem vec, uint32_t position, int64_t ecart);
/* Ends every open enumeration of a vector being freed.  vec_enum.cpp. */
void vec_enums_detacher(hmem vec);
