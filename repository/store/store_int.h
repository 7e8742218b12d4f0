/*
** repository/store/store_int.h  --  private to repository/store/
**
** Helpers shared by the files of the object store and by nothing else:
** spare master entries and free blocks of the heap, handler modules' tables,
** the bootstrap's raw access to bodies.
*/
#pragma once

#include "repository/store/mo_tas.h"

/* ---- heap (mo_tas.cpp, mo_compacter.cpp) ---- */

/* A spare master entry, marked allocated, data null. */
uint32_t mo_entree_prendre(mo_tas* t);
/* Back to the spare list. */
void mo_entree_rendre(mo_tas* t, uint32_t id);
/* Pushes a free block of rounded size r (its entry's data already set). */
void mo_libre_pousser(mo_tas* t, uint32_t id, uint32_t r);

inline char* mo_chunk_data(mo_chunk* c) { return reinterpret_cast<char*>(c) + sizeof(mo_chunk); }
