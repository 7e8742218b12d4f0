/*
** modeller/modelfile/copie_occ_int.h  --  private to the copie_occ*.cpp files
**
** The tool-filter test, the link test, scratch words by engine handle and
** the progress report that the closure, the execution, the value copy and
** the key matching share.
*/
#pragma once

#include "modeller/modelfile/copie_occ.h"

namespace copie {

/* The record passes the context's tool filter. */
bool passe(contexte_module* ctx, uint32_t tool_filter);
/* The attribute's type carries the link flag (CONN_1, CONN_N, ROLE, CHOIX). */
bool est_lien(const meta_attr* a);
ii occ_de(db_objet objet);
uint32_t mot_de(bd_base* base, db_objet objet);
void mot_poser(bd_base* base, db_objet objet, uint32_t mot);
/* A scratch word that names a counterpart (not 0 nor a closure mark). */
bool est_homologue(uint32_t mot);
/* Code 1 start (total), 2 step, 3 end: to the wait object, else the callback. */
void progres(copie_occ* c, uint32_t code, int32_t total);

}  // namespace copie
