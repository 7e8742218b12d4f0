/*
** platform/base/tr.h  --  transactions of the base library: a scope for long operations
**
** tr_debutt opens a scope around a long operation (a generation, a
** validation, a report); memory taken with tr_mem_allouer (or handed over
** with tr_mem_add) and streams opened with tr_es_ouvrir belong to it.
** tr_fin ends it well: what it holds stays with its owners (and, in a nested
** scope, passes to the enclosing one, so that an outer abort still releases
** it).  tr_abort ends it on an error path: its memory is released and its
** streams abandoned (a file being written is not put in place), in the
** reverse order of their taking.  Scopes nest strictly.
**
** The GUI watches the depth (tr_set_observateur) to show the wait cursor
** while a scope is open.
**
** Interface:  tr_debutt, tr_fin, tr_abort, tr_profondeur, tr_mem_allouer,
**             tr_mem_add, tr_mem_liberer, tr_vec_allouer, tr_vec_creer,
**             tr_vec_liberer, tr_es_ouvrir, tr_es_fermer, tr_set_observateur
*/
#pragma once

#include "platform/base/es.h"
#include "platform/base/vqbs.h"

#include <functional>

/* Opens a scope.  The two words are kept for the callers' sake and unused. */
void tr_debutt(contexte_module* ctx, int32_t mot1 = 0, int32_t mot2 = 0);
/* Ends the innermost scope well; nothing when none is open. */
void tr_fin(contexte_module* ctx);
/* Ends the innermost scope releasing what it holds; never raises. */
void tr_abort(contexte_module* ctx);
int tr_profondeur(contexte_module* ctx);

/* mm_alloc, the block belonging to the innermost scope (to none when no
** scope is open). */
hmem tr_mem_allouer(contexte_module* ctx, uint32_t tag, size_t taille, int zero);
/* Makes an existing handle (one reference) belong to the innermost scope. */
void tr_mem_add(contexte_module* ctx, hmem h);
/* Releases a block now and takes it out of its scope. */
void tr_mem_liberer(contexte_module* ctx, hmem h);

/* vec_allouer (vec.h), the vector belonging to the innermost scope. */
hmem tr_vec_allouer(contexte_module* ctx, hmem* vec, uint32_t nb, uint32_t taille_ligne, uint32_t pas,
                    uint32_t pas_table);
/* An empty vector of `taille_ligne`-byte rows, belonging to the innermost scope. */
hmem tr_vec_creer(contexte_module* ctx, hmem* vec, uint32_t taille_ligne);
/* vec_liberer, the vector taken out of its scope. */
void tr_vec_liberer(contexte_module* ctx, hmem vec);

/* es_ouvrir2, the open stream belonging to the innermost scope.  The stream
** record must outlive the scope or be closed with tr_es_fermer. */
int tr_es_ouvrir(contexte_module* ctx, void* parent, es_flux* flux, int32_t genre, int32_t flags, const char* nom,
                 const char* invite);
/* es_fermer2, the stream taken out of its scope. */
int tr_es_fermer(contexte_module* ctx, es_flux* flux, hmem* texte = nullptr, int32_t options = 0);

void tr_set_observateur(std::function<void(int profondeur)> observateur);
