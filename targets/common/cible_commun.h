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
** Interface:  cible_nb_metas, cible_rang_attr, cible_cmp_remplir, cible_bits_remplir,
**             cible_portees_poser, cible_descripteur_allouer, cible_noms_creer, cible_noms_liberer,
**             cible_texte_valeur, cible_mots_tries, cible_types_trier, cible_type_chercher,
**             cible_ecrire_texte, cible_ecrire_entier, cible_ecrire_nul, cible_lier,
**             cible_templ, cible_mot, cible_commentaire_objet, cible_commentaire,
**             cible_enum_debut_srv, cible_enum_suivant_srv, cible_mot_reserve,
**             cible_guillemets_poser, cible_identifiant, cible_nom_a_citer,
**             target_quote_ident, target_quote_range, CIBLE_FONCTIONS_COMMUNES,
**             cible_lettres_check, cible_numero_check
*/
#pragma once

#include "targets/common/cible.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/* ---- attributes in the host's meta-handle array ------------------------------------ */

/* The handles in the meta-handle array the host hands over: the attributes the tool's filter keeps. */
uint32_t cible_nb_metas(contexte_module* ctx);
/* The rank of attribute `a` of concept `c` among the `n` handles of `metas`, or -1 when the
** meta-model has no such attribute or the array lacks it. */
int32_t cible_rang_attr(contexte_module* ctx, void* const* metas, uint32_t n, const char* c, const char* a);

/* A row of a comparison or change-bit list as a library writes it: the attribute by its names. */
struct cible_ligne_attr {
    const char* c;
    const char* a;
    uintptr_t valeur;   /* the comparison (a service offset or a callback), or the bits */
};
/* The lists the host reads, from `nb` rows of `lignes`: each attribute at 4 times its rank in
** `metas` (-2 when missing), then the end row {-1, 0}; `sortie` holds nb + 1 rows. */
void cible_cmp_remplir(contexte_module* ctx, void* const* metas, const cible_ligne_attr* lignes, size_t nb,
                       cible_synchro_cmp* sortie);
void cible_bits_remplir(contexte_module* ctx, void* const* metas, const cible_ligne_attr* lignes, size_t nb,
                        cible_bits_attr* sortie);

/* ---- the descriptor and the host's services ----------------------------------------- */

/* The three lists of a reverse's scope (tables, views, procedures), named as the
** catalogue queries' markers name them ("$scope_table(...)"). */
void cible_portees_poser(cible_descripteur* d);

/* The rest of a catalogue statement ("FROM ... $marker(...) ...") appended to
** `sortie` for an extraction script: the text between markers copied, each
** marker handed to the host's expander (the reverse record's `expanseur`),
** which appends its condition.  False when the expander leaves the statement
** out, or when there is no expander to ask. */
bool cible_suite_expanser(cible_descripteur* d, str_dyn sortie, const char* suite);

/* The user-scope page of the libraries that generate sequences: every row of
** the host's users list gets, on first use, the schema's sequences its user
** owns (the first row those without owner), by coded name, every one
** selected; and the class popup offers the program's Table, View and
** Procedure and the library's Sequence, each when its kind is generated
** (Table always), with "Table" chosen and the object list empty. */
void cible_sequences_construire(cible_descripteur* d, const meta_attr* les_sequence, const meta_attr* le_user,
                                const meta_attr* nom_code);
void cible_classes_refaire(cible_descripteur* d, fenetre dlg);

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

/* Writes of the model that every reverse makes: a text as the attribute's type
** reads it, a number, null, a link to `cible`.  A null attribute writes nothing. */
void cible_ecrire_texte(bd_base* db, const ii& o, const meta_attr* a, const std::string& t);
void cible_ecrire_entier(bd_base* db, const ii& o, const meta_attr* a, uint32_t n);
void cible_ecrire_nul(bd_base* db, const ii& o, const meta_attr* a);
void cible_lier(bd_base* db, const ii& o, const meta_attr* a, const ii& cible);

/* A word list and a type table sorted the way the host, the validation and
** cible_type_chercher search them by halves: letters compared case blind. */
std::vector<const char*> cible_mots_tries(const char* const* mots, size_t nb);
void cible_types_trier(std::vector<cible_type_donnee>& types);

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

/* Whether `nom` is one of the descriptor's reserved words, letters compared
** case blind: the list is sorted that way, so a search by halves. */
bool cible_mot_reserve(const cible_descripteur* d, const char* nom);
/* The delimiters of the library's dialect ('[' and ']', or '"' twice). */
void cible_guillemets_poser(char ouvrant, char fermant);
/* 1 when the name must be delimited: not a regular identifier of letters,
** digits and "_" starting with a letter or "_", or a reserved word. */
int cible_nom_a_citer(const cible_descripteur* d, const char* nom);
/* The name as the dialect writes it: delimited when it must be, the closing
** delimiter doubled inside; a name between double quotes is delimited
** already, and only its inside is written between the dialect's delimiters. */
std::string cible_identifiant(const cible_descripteur* d, const char* nom);
/* The name as the server keeps it: the inside of a name between double
** quotes, its doubled quotes read as one; any other name as it is. */
std::string cible_nom_nu(const char* nom);

/* Generated check names (Teradata, Informix): "VQ", four letters, the domain's coded name.
** The four letters of `n` in base 26 with A = 0, the lowest four kept; and the number of a
** name "VQ" + four letters (case blind) + anything, or -1. */
std::string cible_lettres_check(int64_t n);
int64_t cible_numero_check(const char* nom);

/* Template functions every library offers after its own rows:
** "target_quote_ident" (the value, or the PARM text, as an identifier) and
** "target_quote_range" (the host's range check with the name as an identifier). */
int32_t target_quote_ident(str_dyn sortie, bd_base* db, ii* occ, bd_valeur* valeur, const char* parametre, void* user);
int32_t target_bare_ident(str_dyn sortie, bd_base* db, ii* occ, bd_valeur* valeur, const char* parametre, void* user);
int32_t target_quote_range(str_dyn sortie, bd_base* db, ii* occ, bd_valeur* valeur, const char* parametre, void* user);
#define CIBLE_FONCTIONS_COMMUNES                                                    \
    {"target_quote_ident", reinterpret_cast<uintptr_t>(&target_quote_ident)},       \
    {"target_bare_ident", reinterpret_cast<uintptr_t>(&target_bare_ident)},         \
    {"target_quote_range", reinterpret_cast<uintptr_t>(&target_quote_range)}
