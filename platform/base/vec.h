/*
** platform/base/vec.h  --  vectors of fixed-size rows, held by a memory handle
**
** A vector is an `hmem` (tag "VEC "), so it fits a 32-bit slot and a freed
** vector used again raises ERR_HANDLE.  Rows live in chunks of `pas` rows
** that never move once allocated: appending never moves a row, so an address
** from vec_get_ptr stays good across appends (until a row is inserted or
** removed before it, the vector is sorted or freed).  The null handle reads
** as an empty vector: its count is 0, its enumerations end at once, freeing
** it does nothing.  An index out of range, or a move of rows while the
** vector is barred, raises ERR_PRECONDITION.
**
** Interface:  vec_allouer, vec_liberer, vec_get_nb, vec_get_taille,
**             vec_inserer, vec_enlever, vec_trf, vec_fill, vec_copier,
**             vec_get_ptr, vec_get_ptr_temp, vec_trier, vec_trouver,
**             vec_trouver_dicho, vec_trouver_et_enlever, vec_trouver_sub,
**             vec_contient, vec_chaines_liberer, vec_enum_debut,
**             vec_enum_suivant, vec_enum_fin, vec_get_ptr_debut,
**             vec_get_ptr_suivant, vec_get_ptr_fin, vec_ouvrir, vec_fermer,
**             vec_get_i_j, vec_barrer, vec_debarrer
*/
#pragma once

#include "platform/base/vqbs.h"

/* Orders two rows, or a key (first) and a row: negative, 0 or positive. */
using vec_comparer = int (*)(const void* a, const void* b);

/* ---- life ------------------------------------------------------------- */

/* A new vector of `nb` zeroed rows of `taille_ligne` bytes, stored in chunks
** of `pas` rows (0: 16; a chunk is kept between 64 bytes and 1 MiB), with
** `pas_table` chunk slots added at a time.  Written to *vec when given;
** also returned. */
hmem vec_allouer(contexte_module* ctx, hmem* vec,
                 uint32_t nb,            /* rows present from the start */
                 uint32_t taille_ligne,  /* bytes per row, > 0 */
                 uint32_t pas,           /* rows per chunk */
                 uint32_t pas_table);    /* chunk slots per growth */

/* Drops one reference; frees the rows at the last.  Ends the vector's open
** enumerations (their next step answers 0).  A barred vector raises. */
void vec_liberer(contexte_module* ctx, hmem vec);

/* A new vector with the same rows and settings; 0 for the null vector. */
hmem vec_copier(contexte_module* ctx, hmem source);

uint32_t vec_get_nb(contexte_module* ctx, hmem vec);
uint32_t vec_get_taille(contexte_module* ctx, hmem vec);

/* ---- rows ------------------------------------------------------------- */

/* Inserts `nb` rows copied from `lignes` (zeroed when null) before row
** `position`, or at the end for -1 (or the count).  Returns the index of the
** first inserted row.  An open enumeration sees rows inserted at or after
** its position and skips those inserted before it. */
uint32_t vec_inserer(contexte_module* ctx, hmem vec, int32_t position, const void* lignes, uint32_t nb = 1);

/* Removes rows [position, position + nb).  An open enumeration past them
** moves back with its rows, so removing the row just given skips nothing. */
void vec_enlever(contexte_module* ctx, hmem vec, uint32_t position, uint32_t nb = 1);

/* Copies row `indice` out to `ligne` (VEC_LIRE) or in from it (VEC_ECRIRE). */
enum : int { VEC_LIRE = 0, VEC_ECRIRE = 1 };
void vec_trf(contexte_module* ctx, hmem vec, uint32_t indice, void* ligne, int sens = VEC_LIRE);

/* Sets rows [debut, debut + nb) to `ligne` (zeros when null), growing the
** vector with zeroed rows when they lie beyond its end. */
void vec_fill(contexte_module* ctx, hmem vec, uint32_t debut, uint32_t nb, const void* ligne);

/* Address of row `indice` (see above for how long it stays good). */
void* vec_get_ptr(contexte_module* ctx, hmem vec, uint32_t indice);
inline void* vec_get_ptr_temp(contexte_module* ctx, hmem vec, uint32_t indice)
{
    return vec_get_ptr(ctx, vec, indice);
}

/* ---- order and search ------------------------------------------------- */

/* Sorts the rows; rows that compare equal keep their order. */
void vec_trier(contexte_module* ctx, hmem vec, vec_comparer cmp);

/* Index of the first row equal byte for byte to `ligne`, -1 when none. */
int32_t vec_trouver(contexte_module* ctx, hmem vec, const void* ligne);

/* Binary search of `cle` in a vector sorted by `cmp` (called as cmp(cle,
** row)).  Returns 1 when found, with *indice the first equal row; 0 when
** not, with *indice the place where inserting the key keeps the order. */
int vec_trouver_dicho(contexte_module* ctx, hmem vec, const void* cle, vec_comparer cmp, uint32_t* indice);

/* Removes the first row equal to `ligne`: 1 when one was, else 0. */
int vec_trouver_et_enlever(contexte_module* ctx, hmem vec, const void* ligne);

/* Index of the first row whose bytes [decalage, decalage + taille_cle) equal
** `cle`, -1 when none. */
int32_t vec_trouver_sub(contexte_module* ctx, hmem vec, const void* cle, uint32_t decalage, uint32_t taille_cle);

/* 1 when a row of a vector of 4-byte rows holds `valeur`. */
int vec_contient(contexte_module* ctx, hmem vec, uint32_t valeur);

/* Drops the text handle held in the first 4 bytes of every row, then frees
** the vector. */
void vec_chaines_liberer(contexte_module* ctx, hmem vec);

/* ---- enumeration ------------------------------------------------------ */

/* An open enumeration: a 32-bit handle; 0 is none. */
using vec_enum = uint32_t;

vec_enum vec_enum_debut(contexte_module* ctx, hmem vec);
/* Copies the next row to `ligne` (when not null): 1, or 0 at the end.  Rows
** appended meanwhile are given too; a vector emptied or freed meanwhile
** ends the enumeration. */
int vec_enum_suivant(contexte_module* ctx, vec_enum e, void* ligne);
void vec_enum_fin(contexte_module* ctx, vec_enum e);

/* The same walk giving row addresses: null at the end. */
void* vec_get_ptr_debut(contexte_module* ctx, hmem vec, vec_enum* e);
void* vec_get_ptr_suivant(contexte_module* ctx, vec_enum e);
void vec_get_ptr_fin(contexte_module* ctx, vec_enum e);

/* ---- chunks and bars -------------------------------------------------- */

/* Bars the vector: rows keep their addresses (appends are allowed; inserting
** before the end, removing, sorting and freeing raise) until as many
** vec_debarrer. */
void vec_barrer(contexte_module* ctx, hmem vec);
void vec_debarrer(contexte_module* ctx, hmem vec);

/* Address of chunk `bloc`'s first row and its number of rows in use, the rows
** being contiguous; bars the vector until vec_fermer.  Null (and no bar)
** past the last chunk in use. */
void* vec_ouvrir(contexte_module* ctx, hmem vec, uint32_t bloc, uint32_t* nb_lignes);
void vec_fermer(contexte_module* ctx, hmem vec);

/* Chunk and place in the chunk of row `indice`. */
void vec_get_i_j(contexte_module* ctx, hmem vec, uint32_t indice, uint32_t* bloc, uint32_t* j);
