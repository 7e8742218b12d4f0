/*
** targets/common/cible_commun.h  --  what every target library shares: its descriptor's block, the host's
**                                    services in their shapes, and the template functions of all dialects
**
** A library builds its descriptor with cible_descripteur_allouer (a "TARG"
** block holding the host's record, the library's own state behind it and a
** copy of its comparison list), reaches the host only through the typed
** calls below (each one slot of cible_services), and appends the common
** template functions to its own table.
**
** Interface:  cible_descripteur_allouer, cible_noms_creer, cible_noms_liberer,
**             cible_texte_valeur, cible_templ, cible_mot, cible_commentaire_objet,
**             cible_commentaire, cible_enum_debut_srv, cible_enum_suivant_srv,
**             cible_guillemets_poser, cible_identifiant, cible_nom_a_citer, cible_type_chercher,
**             target_quote_ident, target_quote_range, CIBLE_FONCTIONS_COMMUNES
*/
#pragma once

#include "targets/common/cible.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/* A new descriptor block of `taille` bytes (the host's record first, the
** library's state after it), zeroed, with the static comparison list
** (`nb_cmp` rows, the end row included) copied behind it; words 0, 1 and 38
** are set.  Null for an interface version other than 2. */
cible_descripteur* cible_descripteur_allouer(contexte_module* ctx, size_t taille, int32_t version,
                                             const cible_synchro_cmp* cmp, size_t nb_cmp);

/* The sorted vector of a validation name space, and its release with its names. */
hmem cible_noms_creer(contexte_module* ctx);
void cible_noms_liberer(contexte_module* ctx, hmem noms);

/* The text a template function works on: the value when it has one, else `parametre`. */
std::string cible_texte_valeur(contexte_module* ctx, const bd_valeur* valeur, const char* parametre);

/* Reads of the model that every library makes: a value as text (empty when
** null), as a number (0 when null), whether it is null, the occurrence a link
** leads to, the occurrences of a collection.  A null attribute or occurrence
** reads as nothing.  cible_entier's `nul`, when given, answers as cible_nul
** would, from the same read. */
std::string cible_texte(bd_base* db, const ii* o, const meta_attr* a);
uint32_t cible_entier(bd_base* db, const ii* o, const meta_attr* a, bool* nul = nullptr);
bool cible_nul(bd_base* db, const ii* o, const meta_attr* a);
bool cible_joindre(bd_base* db, const ii* o, const meta_attr* lien, ii* sortie);
std::vector<ii> cible_voisins(bd_base* db, const ii* o, const meta_attr* lien);

/* The row of the descriptor's type table named `nom`, letters compared case
** blind, or null: the table is sorted that way, so a search by halves. */
const cible_type_donnee* cible_type_chercher(const cible_descripteur* d, const char* nom);

/* Runs a named template of the target's file on `occ` into the script. */
void cible_templ(cible_descripteur* d, const char* nom, ii* occ);

/* The host's services (cible_services), typed. */
std::string cible_mot(cible_descripteur* d, int32_t genre, int pluriel = 0);
void cible_commentaire_objet(cible_descripteur* d, ii* objet, int32_t genre);
void cible_commentaire(cible_descripteur* d, const char* texte, int32_t largeur, uint32_t flags, int force);
void cible_enum_debut_srv(cible_descripteur* d, cible_enum* e, int32_t genre_liste);
int32_t cible_enum_suivant_srv(cible_descripteur* d, cible_enum* e, ii* sortie);

/* ---- identifiers -------------------------------------------------------------- */

/* The delimiters of the library's dialect ('[' and ']', or '"' twice). */
void cible_guillemets_poser(char ouvrant, char fermant);
/* 1 when the name must be delimited: not a regular identifier of letters,
** digits and "_" starting with a letter or "_", or a reserved word. */
int cible_nom_a_citer(const cible_descripteur* d, const char* nom);
/* The name as the dialect writes it: delimited when it must be, the closing
** delimiter doubled inside. */
std::string cible_identifiant(const cible_descripteur* d, const char* nom);

/* Template functions every library offers after its own rows:
** "target_quote_ident" (the value, or the PARM text, as an identifier) and
** "target_quote_range" (the host's range check with the name as an identifier). */
int32_t target_quote_ident(str_dyn sortie, bd_base* db, ii* occ, bd_valeur* valeur, const char* parametre, void* user);
int32_t target_quote_range(str_dyn sortie, bd_base* db, ii* occ, bd_valeur* valeur, const char* parametre, void* user);
#define CIBLE_FONCTIONS_COMMUNES                                                    \
    {"target_quote_ident", reinterpret_cast<uintptr_t>(&target_quote_ident)},       \
    {"target_quote_range", reinterpret_cast<uintptr_t>(&target_quote_range)}
