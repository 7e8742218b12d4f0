/*
** modeller/behaviour/dictionnaire/dictionnaire.h  --  behaviour of the dictionary concepts and target systems
**
** The dispatch procedures of domains, data types, domain values, common
** items, user-defined fields, component categories, components,
** correspondences, characteristics, representations, projects and target
** systems, and the services that keep schemas, domains and data types in
** their target systems: conversion of a column's domain, copies into
** another target system, the choice and the change of a project's target
** system.
**
** Interface:  dictionnaire_procedures_enregistrer, dez_obj_* (13 concepts),
**             dictionnaire::sequences_renumeroter, projet_libelle_get,
**             sous_schemas_convertir, schema_domaines_convertir, colonne_domaine_convertir,
**             correspondance_charger, correspondance_fermer,
**             domaine_creer, domaine_copier_cible, type_copier_cible, sgbd_choisir,
**             sgbd_defaut_init, sgbd_changer, domaines_relier_cible, p101colonnes_exec,
**             domaine_colonnes_remplir,
**             cible_racine_noter, cible_racine_enreg, trap_projet_detruire_installer,
**             trap_projet_detruire_retirer
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>

/* Binds the procedures of this folder by the names the meta-model gives
** them; called at start-up before the meta-model loads. */
void dictionnaire_procedures_enregistrer();

int dez_obj_domaine(const ii* occ, intptr_t* message);
int dez_obj_type_base(const ii* occ, intptr_t* message);
int dez_obj_valeur_dom(const ii* occ, intptr_t* message);
int dez_obj_item_commun(const ii* occ, intptr_t* message);
int dez_obj_caracter_cplt(const ii* occ, intptr_t* message);
int dez_obj_val_car_cplt(const ii* occ, intptr_t* message);
int dez_obj_categ_comp(const ii* occ, intptr_t* message);
int dez_obj_categ_corresp(const ii* occ, intptr_t* message);
int dez_obj_composante(const ii* occ, intptr_t* message);
int dez_obj_correspond(const ii* occ, intptr_t* message);
int dez_obj_caract(const ii* occ, intptr_t* message);
int dez_obj_represent(const ii* occ, intptr_t* message);
int dez_obj_projet(const ii* occ, intptr_t* message);
int dez_obj_sgbd(const ii* occ, intptr_t* message);

namespace dictionnaire {
/* The values of every domain of the project numbered 10, 20, 30 ... in the
** order of their text, case ignored.  Inside the caller's transaction. */
void sequences_renumeroter(bd_base* base, const ii* projet);
}  // namespace dictionnaire

/* The label of a project in lists and titles ("(n) name" with its marks);
** with `avec_nom` 0 only the number and the shared-repository mark.  The
** length written. */
int projet_libelle_get(char* sortie, int taille, const ii* occ, int avec_nom);

/* Set by the pages that offer to update the sub-schemas too: the next change
** of a schema's target system converts the schemas below it as well. */
extern int sous_schemas_convertir;

/* The columns of `schema` whose domain belongs to `ancien` and not to
** `nouveau` are linked to a domain of `nouveau` (found or copied).  The
** mappings are type mappings of the two target systems (cible_ouvrir kind 1)
** or 0.  Inside the caller's transaction. */
void schema_domaines_convertir(bd_base* base, const ii* schema, const ii* ancien, const ii* nouveau, hmem map_ancien,
                               hmem map_nouveau);
/* The column, whose domain `domaine` belongs to `cible_domaine`, linked to a
** domain of `nouveau`: the equivalent when there is one, else a copy, tied to
** a logical domain. */
void colonne_domaine_convertir(bd_base* base, const ii* colonne, const ii* domaine, const ii* cible_domaine,
                               const ii* nouveau, hmem map_ancien, hmem map_nouveau);
/* The type mapping of a target system (cible_ouvrir kind 1) for the two
** calls above, 0 when it cannot be loaded (a target system missing from the
** catalogue, an unreadable ".typ" file): the conversion then keeps the
** names.  Freed by correspondance_fermer, which takes 0 too. */
hmem correspondance_charger(bd_base* base, const ii* sgbd);
void correspondance_fermer(hmem h);
/* A new domain named `nom` in `sgbd`, or when null in the project's target
** system of number `numero` (found or created). */
void domaine_creer(bd_base* base, ii* sortie, const char* nom, const ii* sgbd, int32_t numero, const ii* projet);
/* The domain of `sgbd` named `nom` (the domain's own name when null): the
** one there, else a copy of `domaine` with its values, its data type (named
** `nom_type`, created unless `sans_type`) and its field values. */
void domaine_copier_cible(bd_base* base, const ii* domaine, const ii* sgbd, ii* sortie, const char* nom,
                          const char* nom_type, int sans_type);
/* The data type of `sgbd` named `nom` (the type's own when null): the one
** there, else unless `sans_creation` a copy; a null `sortie` when none. */
void type_copier_cible(bd_base* base, const ii* type, const ii* sgbd, ii* sortie, const char* nom, int sans_creation);

/* The target system to keep when a project is reduced to one: the only one
** that holds domains or data types (null when that is the logical one),
** else asked (dialog 8700; `sans_tout_garder` hides "Keep All").  Null
** when none.  1 when `sortie` holds one. */
int sgbd_choisir(bd_base* base, const ii* projet, ii* sortie, int sans_tout_garder);
/* The default target system of a project without one: the logical one on a
** shared repository connection, else asked (cible_defaut_dlg); every domain
** and data type of the project without a target system gets it.  Opens its
** own transactions; call it outside one. */
void sgbd_defaut_init(bd_base* base, const ii* projet, ii* sortie);
/* Reduces the project to one target system (sgbd_choisir): the members of
** the project's `nb` collections `collections` (and of every schema's when
** `nb` is not 0) are relinked to their domains' equivalents, every schema
** takes the target system, the others are destroyed.  In a transaction of
** its own; a repository error goes to process_db_error.  1 when changed. */
int sgbd_changer(bd_base* base, const ii* projet, uint32_t nb, const meta_attr* const* collections,
                 int sans_tout_garder, ii* sortie);
/* The members of the owner's collections whose domain belongs to another
** target system are linked to the domain's equivalent in `sgbd`. */
void domaines_relier_cible(bd_base* base, const ii* sgbd, const ii* proprietaire, uint32_t nb,
                           const meta_attr* const* collections);

/* Page procedure of the Domain Columns page (dialog 11511): a warning
** when the domain is of another target system than the current diagram;
** the list of the domain's columns. */
int p101colonnes_exec(fenetre page, fen_evt* e);
/* The Domain Columns page's own list of the domain's columns; the rest
** of the page is the engine's. */
int domaine_colonnes_remplir(fenetre page, fen_evt* e);

/* The chunk-removal handler that closes the diagram windows of a project
** leaving the database (its models' own removals close theirs); installed by
** the project concept for the run, removed at its end. */
void trap_projet_detruire_installer();
void trap_projet_detruire_retirer();

/* The record the shell hands to cible_racine_noter. */
struct cible_racine_enreg {
    ii schema;
    int32_t cible;
};
/* Fills the record's target number with its schema's target family; 1. */
int cible_racine_noter(hmem enregistrement);
