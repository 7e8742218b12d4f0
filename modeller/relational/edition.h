/*
** modeller/relational/edition.h  --  model-editing services and key services
**
** Every command that creates relational occurrences (tables, columns,
** actions, connectors and their directions, keys, key members, key-direction
** links) goes through these creators, so that each occurrence gets the same
** descriptors in the same order inside the same kind of logged transaction;
** lookups that run per occurrence go through prepared query programs kept
** for the life of the process.  The argument orders are fixed: the outside
** plug-in table hands several of these to libraries we do not build.
**
** Values are passed as value records (null pointer: a null value) and links
** as identifiers (null pointer or null identifier: no link).  The creators
** work on the current database and end their own unnamed transaction; an
** error of that end goes to process_db_error and, unhandled, is raised again.
**
** Existence tests answer 1 when the thing looked for is ABSENT and 0 when it
** exists (with it in the output); cle_get_par_genre answers 1 when found.
**
** Interface:  prog_prepare_get, table_creer, table_creer_depuis, colonne_creer,
**             colonne_creer_depuis, action_creer, direction_creer, connecteur_creer,
**             occ_id_copier, marqueur_get, nom_unique_former, alerte_fmt,
**             log_erreurs_reparer, edition_suspension, colonnes_repositionnement_suspendre,
**             cle_numero_libre, cle_numero_requete, cle_get_par_genre, cle_trouver,
**             cle_trouver_index, cle_creer, cle_creer_si_absente, cles_renumeroter,
**             cle_colonne_existe, cle_colonne_creer, cle_colonne_ajouter,
**             cle_connecteur_existe, cle_connecteur_creer, cle_connecteur_ajouter,
**             cle_primaire_membre_est, CLE_*
*/
#pragma once

#include "repository/api/bd.h"

#include <cstdint>

/* ---- prepared query programs --------------------------------------------- */

/* The cached program of a kind 0 to 8, compiled again when the meta-model
** changed:
**   0 (column) -> membership, key, key kind, key number
**   1 (owner, collection link, name attribute, name) -> member (name without case)
**   2 (schema) -> direct sub-schemas (by local name and version, reversed)
**   3 (project) -> root schemas that are diagrams
**   4 (diagram) -> selected graphic occurrence, its role
**   5 (project, name, version) -> whether a representation has them (without case)
**   6 (occurrence, diagram, link) -> its graphic occurrence in the diagram
**   7 (schema) -> tables, in order
**   8 (schema) -> procedures, in order */
bd_programme* prog_prepare_get(uint32_t genre);

/* ---- creators ---------------------------------------------------------- */

void table_creer(ii* table, const ii* schema, const bd_valeur* nom, const bd_valeur* nom_code,
                 const bd_valeur* alias, const bd_valeur* notice);
/* A table named after `source`'s name, coded name, alias and notice; with
** `unique`, a name taken in the schema gets "." and a number; a coded name
** or alias taken becomes null. */
void table_creer_depuis(ii* table, const ii* schema, const ii* source, uint32_t unique);
void colonne_creer(ii* colonne,
                   const ii* schema,
                   const ii* table,
                   const bd_valeur* nom,
                   const ii* item_commun,
                   const bd_valeur* nom_code,
                   const bd_valeur* alias,
                   const ii* domaine,
                   const bd_valeur* longueur,
                   const bd_valeur* nb_decimale,
                   const bd_valeur* notice,
                   const bd_valeur* sequence);
/* A column made from an occurrence with column-like descriptors (a common
** item, a column, a data element). */
void colonne_creer_depuis(ii* colonne, const ii* schema, const ii* table, const ii* source);
void action_creer(bd_base* base,
                  ii* action,
                  const ii* schema,
                  const ii* table,
                  const bd_valeur* nom,
                  const bd_valeur* nom_code,
                  const bd_valeur* alias,
                  const bd_valeur* sequence,
                  const ii* categorie,            /* the action category */
                  const bd_valeur* notice);
void direction_creer(ii* direction,
                     const ii* schema,
                     const ii* table,
                     const ii* table_etrangere,
                     const bd_valeur* nom,
                     const bd_valeur* conn_min,
                     const bd_valeur* conn_max,
                     const bd_valeur* est_enfant,
                     const ii* direction_source,
                     const ii* connecteur,
                     const bd_valeur* extremite,
                     const ii* choix);
void connecteur_creer(ii* connecteur, const ii* schema, const bd_valeur* nom);

/* ---- small services ------------------------------------------------------ */

/* Copies an identifier or value and takes one more reference on what it holds. */
void occ_id_copier(bd_valeur* destination, const bd_valeur* source);
/* Name mark 1 "FK", 2 "©" or 3 "@" into `sortie` (5 bytes); "" for another kind. */
char* marqueur_get(char* sortie, int genre);
/* The name to give a column copied into a table: the wanted name when no
** column has it, else "prefix name" ("prefix_name" for a coded name), made
** unique with a number.  A null wanted name gives a null result. */
void nom_unique_former(const ii* table, const char* prefixe, const meta_attr* attribut, const bd_valeur* voulu,
                       bd_valeur* sortie);
/* An alert from a string list (or the string table with list -1): the title
** (none for index -1) and message formatted with the arguments, at most 240
** characters each; answers the button chosen. */
int alerte_fmt(int32_t liste, int32_t titre, int32_t message, int boutons, int defaut, int annuler,
               const char* a0 = nullptr, const char* a1 = nullptr, const char* a2 = nullptr);

/* Repairs duplicate-value (279) and out-of-range (291) validation errors of
** the current database's error log; 1 when every error was repaired (and the
** routine armed again for the next end). */
int log_erreurs_reparer(void* arg = nullptr);
/* Set while a model upgrade or an import renumbers rather than clears
** duplicate numbers. */
extern uint32_t edition_suspension;
/* Nested on and off: while on, tables keep their columns' order at a
** transaction's end whatever the model's first diagram asks (a reverse gives
** the columns in the database's order). */
void colonnes_repositionnement_suspendre(int oui);

/* ---- keys --------------------------------------------------------------- */

/* Key kinds (`combinaison.categorie`). */
enum : uint32_t {
    CLE_IDENTIFIANTE = 0, CLE_ETRANGERE = 1, CLE_RELATION = 2, CLE_AUTRE = 3, CLE_CHOIX = 4,
    CLE_DERIVATION = 5, CLE_COPIE_SOURCE = 6, CLE_COPIE_CIBLE = 7,
};

/* The record of cle_numero_libre. */
struct cle_numero_requete {
    ii cle;                     /* out: a work value */
    ii table;
    uint32_t genre;
    uint32_t numero;            /* out */
};
/* 1 when a new number was made (the next after the largest), 0 when an
** empty key of the kind can be reused (its number). */
uint32_t cle_numero_libre(cle_numero_requete* r);
uint32_t cle_get_par_genre(const ii* direction, uint32_t genre, ii* cle);
uint32_t cle_trouver(ii* cle, const ii* table, uint32_t genre, uint32_t numero);
uint32_t cle_trouver_index(bd_base* base, const ii* table, uint32_t genre, uint32_t numero, ii* cle);
void cle_creer(ii* cle, const ii* schema, const ii* table, const bd_valeur* nom, const bd_valeur* genre,
               const bd_valeur* numero, const ii* direction, const ii* choix);
void cle_creer_si_absente(ii* cle, const ii* schema, const ii* table, const bd_valeur* nom, uint32_t genre,
                          uint32_t numero);
/* Renumbers the table's keys of the kind from 0 (kind 0) or 1; a key given
** goes first (position 0) or last (-1 or 0xFFFF). */
void cles_renumeroter(const ii* table, uint32_t genre, const ii* cle, int32_t position);
uint32_t cle_colonne_existe(ii* membre, const ii* cle, const ii* colonne, const ii* direction_source);
void cle_colonne_creer(ii* membre, const ii* schema, const ii* cle, const ii* colonne, const ii* direction_source,
                       const bd_valeur* sequence, const bd_valeur* ascendant);
void cle_colonne_ajouter(ii* membre, const ii* schema, const ii* cle, const ii* colonne, const ii* direction_source,
                         const bd_valeur* sequence, const bd_valeur* ascendant);
uint32_t cle_connecteur_existe(ii* lien, const ii* cle, const ii* direction);
void cle_connecteur_creer(ii* lien, const ii* schema, const ii* cle, const ii* direction, const bd_valeur* sequence);
void cle_connecteur_ajouter(ii* lien, const ii* schema, const ii* cle, const ii* direction, const bd_valeur* sequence);
/* 1 when the column (or direction) belongs to its table's primary key
** (kind 0, number 0), with the member (or link) in the output. */
uint32_t cle_primaire_membre_est(const ii* occ, ii* membre);
