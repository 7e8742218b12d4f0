/*
** modeller/integration/scopes/portees_int.h  --  private to modeller/integration/scopes
**
** The 35 scope concepts with their compared descriptors, in the order of the
** integration engine's descriptor table, bound to the loaded meta-model, and
** the item numbers that the index is laid out by.
**
** Interface:  scope_ligne_def, scope_descr_def, scope_lignes_def, scope_ligne, scope_lignes,
**             scope_ligne_de, scope_ligne_de_numero, scope_descr_de, scope_numero_champs_base,
**             scope_ctx, scope_type, scope_texte_liste, scope_nom_champs, scope_champ_numero,
**             scope_index_taille, scope_champs_du_concept, scope_fenetres_oublier, scope_fenetres_relire,
**             scope_texte_octets
*/
#pragma once

#include "modeller/integration/scopes/portees.h"

#include <string>
#include <utility>
#include <vector>

/* Row flags of the descriptor table: the concept's adapted rights. */
constexpr uint32_t SCOPE_LIGNE_AM = 0x4000, SCOPE_LIGNE_AMD = 0x8000;
/* Descriptor flags of the table: always in scope (0x20), added only (0x40). */
constexpr uint32_t SCOPE_DESCR_TOUJOURS = 0x20, SCOPE_DESCR_AJOUT_SEUL = 0x40;

struct scope_descr_def {
    const char* nom;
    uint32_t flags = 0;
};
struct scope_ligne_def {
    const char* nom_concept;
    uint32_t flags;
    std::vector<scope_descr_def> descripteurs;
};
/* The 35 rows, in the descriptor table's order. */
const std::vector<scope_ligne_def>& scope_lignes_def();

/* One row bound to the current meta-model, with its item numbers. */
struct scope_ligne {
    const scope_ligne_def* def;
    const meta_comp* comp;
    uint32_t numero_item;           /* the concept's; +1 is its user-fields entry */
    std::vector<const meta_attr*> attrs;   /* per listed descriptor, in order (null when unknown) */
    std::vector<uint32_t> items;    /* their item numbers */
};
const std::vector<scope_ligne>& scope_lignes();
/* The row of a concept, or null when it is none of the 35. */
const scope_ligne* scope_ligne_de(const meta_comp* c);
const scope_ligne* scope_ligne_de_numero(uint32_t numero);
/* The place of a descriptor in its row, or -1 when it is not listed there. */
int scope_descr_de(const scope_ligne* l, const meta_attr* a);
/* The first item number after the last descriptor's. */
uint32_t scope_numero_champs_base();

contexte_module* scope_ctx();
/* The value types of the stream: "UINT", "UDINT", "IDENT". */
const meta_type* scope_type(const char* nom);
/* Entry of a string list of the program ("" when missing). */
std::string scope_texte_liste(uint32_t liste, uint32_t entree);
/* "User Fields to be defined". */
std::string scope_nom_champs();

/* The project's user fields of one concept: {occurrence, name}, in the
** order of the project's collection. */
std::vector<std::pair<ii, std::string>> scope_champs_du_concept(bd_base* base, const ii* projet, uint32_t numero);
/* The item number of a user field (0 when it has none); the project's index size in bytes. */
uint32_t scope_champ_numero(bd_base* base, const ii* champ);
uint32_t scope_index_taille(bd_base* base, const ii* projet);

/* The window records' scopes of a schema (null: of every schema of the
** database): forgotten as the window goes, read again when its scope
** descriptors or its project's user fields change.  A state of a schema
** without a window record reads the schema's scopes for itself. */
void scope_fenetres_oublier(const bd_base* base, const ii* schema);
void scope_fenetres_relire(bd_base* base, const ii* schema);

/* The bytes of a stored scope (its block's size). */
std::string scope_texte_octets(hmem texte);
