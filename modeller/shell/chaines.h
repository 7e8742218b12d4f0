/*
** modeller/shell/chaines.h  --  texts held in memory handles, for the copies into the repository
**
** A handle text is a memory handle holding a zero-ended UTF-8 text; its size
** counts the zero, so a handle of size 1 is an empty text.  Every handle made
** here also goes into one collection vector, which holds one reference to
** each; the walk that uses these routines allocates the vector first and
** releases it, with every handle made meanwhile, when it ends.  Positions and
** counts are in characters, never inside a character.
**
** Interface:  chaines_vec_allouer, chaines_vec_liberer, chaines_constantes_liberer,
**             chaine_allouer, chaine_ajouter, chaine_majuscules, chaine_position,
**             chaine_droite, chaine_extraire, chaine_remplacer, chaine_elaguer,
**             chaine_parenthese_separer, attr_texte_joindre, CHAINE_ABSENTE
*/
#pragma once

#include "repository/api/bd.h"

#include <cstddef>
#include <cstdint>

/* chaine_position's answer when the pattern is not there. */
constexpr uint32_t CHAINE_ABSENTE = 999;

void chaines_vec_allouer(contexte_module* ctx);
void chaines_vec_liberer(contexte_module* ctx);
/* The handles kept for the whole run: "(", ")", the empty text, the line break. */
void chaines_constantes_liberer(contexte_module* ctx);

void chaine_allouer(contexte_module* ctx, hmem* sortie, size_t taille, uint32_t tag);
/* The first text, a blank when `blanc` and the second is not empty, the second. */
hmem chaine_ajouter(contexte_module* ctx, hmem premier, hmem second, int blanc);
hmem chaine_majuscules(contexte_module* ctx, hmem h);
/* Where the pattern first stands in the text, both compared in upper case. */
uint32_t chaine_position(contexte_module* ctx, hmem motif, hmem texte);
hmem chaine_droite(contexte_module* ctx, hmem h, uint32_t n);
hmem chaine_extraire(contexte_module* ctx, hmem h, uint32_t debut, uint32_t n);
hmem chaine_remplacer(contexte_module* ctx, hmem h, uint32_t debut, uint32_t n, hmem insert);
hmem chaine_elaguer(contexte_module* ctx, hmem h);

/* "name (part)" into the name, trimmed, and the part; each null when empty. */
void chaine_parenthese_separer(contexte_module* ctx, const bd_valeur* source, bd_valeur* texte, bd_valeur* partie);
/* Merges the text attribute of `source` (its attribute `attr_source`, or
** `attr` when null) into the same attribute of `cible`. */
void attr_texte_joindre(bd_base* base, const ii* source, const ii* cible, const meta_attr* attr,
                        const meta_attr* attr_source);

/* The handle of the line break, made on first use and kept for the run. */
hmem chaines_fin_ligne(contexte_module* ctx);
