/*
** addins/common/depot_lire.h  --  the add-ins' reads of the repository, as plain values
**
** Attributes are found by concept and name in the current meta-model, once
** per meta-model (a model of another meta-model makes them be found again).
** Reads turn a value into what a writer needs: a text ("" for a null value,
** a key's time stamp as its text), a number, a linked occurrence, or the
** occurrences of a link, optionally sorted.
**
** Interface:  depot_attr, depot_nul, depot_texte, depot_entier, depot_joindre,
**             depot_voisins, depot_occurrences, depot_nb_voisins, depot_trier_texte,
**             depot_trier_entier, depot_valeur, depot_valeur_nulle, depot_valeur_texte,
**             depot_valeur_entier, depot_propriete_trouver, udf_valeur_lire, depot_nom_texte
** Raises:     ERR_PRECONDITION when the meta-model lacks an attribute named
**             here; the repository's own codes.
*/
#pragma once

#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <vector>

/* The attribute `nom` of concept `comp` (raises when the meta-model has none). */
const meta_attr* depot_attr(contexte_module* ctx, const char* comp, const char* nom);

/* A value record already read (a query program's result): null by its null
** bit; as text ("" when null); as a number (0 when null, `nul` says so). */
inline bool depot_valeur_nulle(const bd_valeur& v) { return (v.flags & BD_VAL_NUL) || !v.type; }
std::string depot_valeur_texte(contexte_module* ctx, const bd_valeur& v);
int64_t depot_valeur_entier(const bd_valeur& v, bool* nul = nullptr);

/* The raw value; the caller drops its handles with bd_mem_incr_decr(.., 0). */
bd_valeur depot_valeur(bd_base* b, const ii& o, const meta_attr* a);
int depot_nul(bd_base* b, const ii& o, const meta_attr* a);
/* The value as text: "" when null or when the occurrence is null. */
std::string depot_texte(bd_base* b, const ii& o, const meta_attr* a);
/* A number (any integer or boolean type); `nul` (when given) says it was null. */
int64_t depot_entier(bd_base* b, const ii& o, const meta_attr* a, bool* nul = nullptr);
/* The occurrence a link leads to: a null ii when none. */
ii depot_joindre(bd_base* b, const ii& o, const meta_attr* a);
/* The occurrences of a link, in the repository's order. */
std::vector<ii> depot_voisins(bd_base* b, const ii& o, const meta_attr* a);
/* The occurrences of concept `comp` under an owner (a schema's tables). */
std::vector<ii> depot_occurrences(bd_base* b, const ii& proprietaire, const char* comp);
uint32_t depot_nb_voisins(bd_base* b, const ii& o, const meta_attr* a);
/* Sorts occurrences by a text attribute (bytes) or a number, ascending; ties keep their order. */
void depot_trier_texte(bd_base* b, std::vector<ii>& v, const meta_attr* a);
void depot_trier_entier(bd_base* b, std::vector<ii>& v, const meta_attr* a);

/* The value occurrence (val_car_cplt) of the first user-defined field of
** the occurrence whose name matches `nom` (letter case aside); null when none. */
ii depot_propriete_trouver(bd_base* b, const ii& o, const char* nom);

/* The value of the user-defined field `nom` of an occurrence: 1 and its
** text when the first value whose field's name matches (letter case aside)
** is not empty; else 0. */
int udf_valeur_lire(bd_base* b, const ii& o, const char* nom, std::string* valeur);

/* The name (0), coded name (1) or alias (2) of an occurrence; "????" when empty. */
std::string depot_nom_texte(bd_base* b, const ii& o, int genre);
