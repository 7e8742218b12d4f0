/*
** modeller/workmodes/synon/synon_int.h  --  what the Synon/2E files share: resource numbers and reads
**
** Interface:  syn::ctx, syn::A, syn::C, syn::texte, syn::entier, syn::vrai, syn::lien, syn::membres,
**             syn::texte_poser, syn::entier_poser, syn::lier, syn::liste, syn::chaine, syn::egaux,
**             syn::nom_cle_primaire, syn::direction_dans_cle_primaire, SYN_* resource numbers
*/
#pragma once

#include "modeller/workmodes/synon/synon.h"

#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <vector>

/* String lists and strings of the work mode. */
enum : uint32_t {
    SYN_LISTE_POLICES = 21590,
    SYN_LISTE_FICHIERS = 21603,     /* file prompts and default names */
    SYN_LISTE_VALEURS = 21605,      /* coded values of SDF files */
    SYN_LISTE_MOTS = 21606,         /* SDF keywords */
    SYN_LISTE_PROGRESSION = 21607,
    SYN_LISTE_CONNECTIVITES = 21609,
    SYN_LISTE_RAPPORT = 21614,
    SYN_LISTE_CHAMPS = 21634,       /* the four user-defined fields */
    SYN_LISTE_FILTRE = 21641,
    SYN_LISTE_FIN = 21646,
    SYN_LISTE_CODES = 21647,        /* token codes of the keywords */
    SYN_LISTE_EXPORT = 21905,
    SYN_CHAINE_EGAL = 21600,        /* "=", the rule of virtual columns */
    SYN_CHAINE_COMMENTAIRES = 21605,
    SYN_CHAINE_NOTATION = 21630,
    SYN_CHAINE_ANNULER = 21635,
    SYN_CHAINE_FORMAT = 21640,
    SYN_DLG_EXPORT = 21905,
};

/* The list of a target system's definition that holds its base types (cible_ouvrir). */
constexpr int SYN_LISTE_TYPES_BASE = 3;

namespace syn {

contexte_module* ctx();
/* A concept or attribute of the program's meta-model by name (256 raised when missing). */
const meta_attr* A(const char* comp, const char* nom);
const meta_comp* C(const char* nom);

/* A text attribute's value ("" when null; `nul` says which). */
std::string texte(bd_base* base, const ii& occ, const meta_attr* a, bool* nul = nullptr);
/* A whole number attribute (0 when null). */
uint32_t entier(bd_base* base, const ii& occ, const meta_attr* a, bool* nul = nullptr);
/* A boolean that is set and true. */
bool vrai(bd_base* base, const ii& occ, const meta_attr* a);
/* Follows a link to one: true with the target. */
bool lien(bd_base* base, const ii& occ, const meta_attr* a, ii* sortie);
std::vector<ii> membres(bd_base* base, const ii& occ, const meta_attr* a);

/* Writes a text (null when empty and `vide_nul`), a number, a link (null cible: none). */
void texte_poser(bd_base* base, const ii& occ, const meta_attr* a, const std::string& t, bool vide_nul = true);
void entier_poser(bd_base* base, const ii& occ, const meta_attr* a, uint32_t n);
void lier(bd_base* base, const ii& occ, const meta_attr* a, const ii* cible);

std::string liste(uint32_t liste, uint32_t index);
std::string chaine(uint32_t id);
/* Texts equal without regard to case. */
bool egaux(const std::string& a, const std::string& b);
bool memes(const ii& a, const ii& b);

/* The table's primary key (kind 0, number 0): true with it. */
bool cle_primaire(bd_base* base, const ii& table, ii* cle);
/* True when the direction is linked to its table's primary key. */
bool direction_dans_cle_primaire(bd_base* base, const ii& direction);

}  // namespace syn
