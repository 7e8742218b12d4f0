/*
** modeller/modelfile/schema_fichier.h  --  schema copies through model files, and key matching before a copy
**
** Three pieces of the schema commands (schema_op.h):
**   - key matching: before a copy into a project that already holds
**     occurrences, a collected occurrence of a project-level concept that
**     has an equal one in the target (same keys under the same owner) is
**     mapped onto it instead of being created again (schema_fichier_apparier.cpp);
**   - Copy Schemas to File of a whole root hierarchy: the schema saved
**     straight from its database into a new model file, keeping the project
**     and schema chunks and dropping what the schema does not use
**     (schema_fichier.cpp);
**   - Copy File to Repository: a model file loaded into the repository's
**     database, whose project, at the end of the load's transaction, either
**     becomes a new project with unique names or is merged into the chosen
**     one (fichier_depot.cpp).
**
** Interface:  schema_copie_cle_racine, schema_copie_homologue_choisir,
**             schema_fichier_selectionner, objets_inutiles_parcourir,
**             objets_inutiles_concept, inutiles_decision, selection_inutiles_cb,
**             fichier_depot_charge_cb, fichier_depot_integrer,
**             cles_renouveler, nom_rendre_unique, fichier_depot_doublons_reunir,
**             fichier_depot_chunk_basculer, projet_noms_liens_filtre, inutiles_detruire_cb,
**             fichier_depot_collecter_cb
*/
#pragma once

#include "modeller/modelfile/copie_occ.h"
#include "modeller/modelfile/schema_op.h"

#include "repository/api/bd.h"

#include <cstdint>

struct bd_selection;
struct copie_occ;
struct upgrade_rec;

/* ---- key matching ----------------------------------------------------------------- */

/* schema_copie_apparier, schema_fichier_copier and fichier_depot_copier are
** declared with the operation record (schema_op.h). */
/* Key callback: a key that names a schema is looked up under the target root. */
void schema_copie_cle_racine(const meta_attr* cle, bd_valeur* valeur, void* r);
/* Accepts or refuses the candidate (null: none) and records the mapping. */
void schema_copie_homologue_choisir(schema_op_rec* r, const meta_comp* comp, const ii* occ, const ii* candidat);

/* ---- Copy Schemas to File ------------------------------------------------------------- */

/* The save's selection callback (data: the operation record). */
void schema_fichier_selectionner(bd_selection* selection, void* r);

/* The decision callbacks of the unused-objects walk: question 0 "kept
** beforehand?", 1 "is this linked occurrence used?", 2 "drop it". */
using inutiles_decision = int (*)(const ii* occ, void* donnees, int question);
/* For every occurrence of the link's concept owned by `proprietaire`: kept
** when question 0 says so or when one occurrence linked to it is used,
** otherwise dropped. */
void objets_inutiles_concept(bd_base* base, const ii* proprietaire, const meta_attr* lien, inutiles_decision decision,
                             void* donnees);
/* The same for each link attribute, the list ended by null. */
void objets_inutiles_parcourir(bd_base* base, const ii* proprietaire, inutiles_decision decision, void* donnees, ...);
/* The decisions of the save's selection (data: the bd_selection). */
int selection_inutiles_cb(const ii* occ, void* selection, int question);

/* ---- Copy File to Repository ------------------------------------------------------------ */

/* The load's phase callback. */
int32_t fichier_depot_charge_cb(uint32_t phase, upgrade_rec* u);
/* The end-of-load hook: a new project, or a merge into the chosen one. */
void fichier_depot_integrer(bd_base* base, void* r);
/* New keys for the occurrences of the concept lying in the loaded schema's chunk. */
void cles_renouveler(schema_op_rec* r, const meta_comp* comp);
/* A name made unique among the projects or the target project's models: 1 when it changed. */
int nom_rendre_unique(schema_op_rec* r, const meta_attr* nom);
void fichier_depot_doublons_reunir(schema_op_rec* r);
void fichier_depot_chunk_basculer(schema_op_rec* r);
/* 1 for the project's names and every link attribute. */
int projet_noms_liens_filtre(const meta_attr* a);
/* The decisions of the merge's clean-up (data: the operation record). */
int inutiles_detruire_cb(const ii* occ, void* r, int question);
void fichier_depot_collecter_cb(const ii* occ, void* r);
