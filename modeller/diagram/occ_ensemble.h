/*
** modeller/diagram/occ_ensemble.h  --  sets of repository occurrences of many concepts at once
**
** A set keeps one sorted vector of engine object handles per concept of the
** modeller's tools, so that a selection, a schema copy or an integration
** scope can unite, subtract and test occurrences of tables, connectors and
** graphic objects in one structure.  A set is handed around as the address
** of its first slot (the block stays locked while the set lives); a slot is
** 0 while the set holds no occurrence of its concept.
**
** Interface:  occ_ensemble_creer, occ_ensemble_liberer, occ_ensemble_ajouter,
**             occ_ensemble_contient, occ_ensemble_combiner,
**             occ_ensemble_transformer, occ_ensemble_compter, occ_ensemble_nb,
**             occ_ensemble_vecteur, occ_ensemble_slot, occ_ensemble_nb_slots,
**             occ_vecteur_unir, occ_vecteur_oter, occ_vecteur_copier,
**             occ_vecteur_ajouter, occ_vecteur_contient
*/
#pragma once

#include "platform/base/vqbs.h"

#include <cstdint>

struct ii;
struct meta_comp;

/* The address of a set's first slot (one vector handle per concept). */
using occ_ensemble = hmem*;

/* An operation on two vectors (either may be 0, the empty vector): a new
** vector, 0 when the result is empty. */
using occ_operation2 = hmem (*)(contexte_module* ctx, hmem a, hmem b);
using occ_operation1 = hmem (*)(contexte_module* ctx, hmem a);

occ_ensemble occ_ensemble_creer(contexte_module* ctx);
/* Frees every vector and the block; a null set does nothing. */
void occ_ensemble_liberer(occ_ensemble e);

/* 1 when the occurrence was not in the set yet (and is now); 0 when it was,
** or when it is null or of a concept the modeller's tools do not see. */
int occ_ensemble_ajouter(occ_ensemble e, const ii* occ);
int occ_ensemble_contient(occ_ensemble e, const ii* occ);

/* A new set: per concept, `op` over the two sides' vectors. */
occ_ensemble occ_ensemble_combiner(occ_operation2 op, occ_ensemble a, occ_ensemble b);
occ_ensemble occ_ensemble_transformer(occ_operation1 op, occ_ensemble a);

uint32_t occ_ensemble_compter(occ_ensemble e);
uint32_t occ_ensemble_nb(occ_ensemble e, const meta_comp* comp);
/* The concept's vector (0 when empty); the set keeps it. */
hmem occ_ensemble_vecteur(occ_ensemble e, const meta_comp* comp);
/* The slot of a concept, -1 when the tools do not see it; the number of slots. */
int32_t occ_ensemble_slot(occ_ensemble e, const meta_comp* comp);
uint32_t occ_ensemble_nb_slots(occ_ensemble e);
contexte_module* occ_ensemble_ctx(occ_ensemble e);

/* Vectors of ascending 4-byte handles without duplicates. */
hmem occ_vecteur_unir(contexte_module* ctx, hmem a, hmem b);
hmem occ_vecteur_oter(contexte_module* ctx, hmem a, hmem b);
hmem occ_vecteur_copier(contexte_module* ctx, hmem a);
/* Inserts `objet` at its place in *vec (created on first use): 1 when it was absent. */
int occ_vecteur_ajouter(contexte_module* ctx, hmem* vec, uint32_t objet);
int occ_vecteur_contient(contexte_module* ctx, hmem vec, uint32_t objet);
