/*
** modeller/tools/structures/structures_int.h  --  what the folder's files share; private to it and its tests
**
** Interface:  st::A, st::texte, st::texte_ecrire, st::entier, st::entier_ecrire, st::nul,
**             st::lien, st::lier, st::delier, st::enfants, st::message, st::question,
**             st::noeud_creer, st::ligne_hierar, st::valeur_texte, st::egaux, LISTE_STRUCTURES,
**             structures_dates_enregistrer, sous_struct_desc_fermer
*/
#pragma once

#include "modeller/tools/structures/structures.h"

#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"

#include <string>
#include <vector>

constexpr uint32_t LISTE_STRUCTURES = 8285;
constexpr uint32_t LISTE_STRUCTURES_LIBELLES = 8286;

namespace st {

inline const meta_attr* A(const char* c, const char* a) { return shell::attr(c, a); }

/* A value of the attribute's type from a text (null for an empty or refused
** text); the text of a value; the whole number of a value (0 when null). */
bd_valeur valeur_de_texte(const meta_attr* a, const char* t);
std::string valeur_texte(const bd_valeur& v);
uint32_t valeur_entier(const bd_valeur& v);
/* A text attribute ("" when null; `nul` says which). */
std::string texte(bd_base* base, const ii* occ, const meta_attr* a, bool* nul = nullptr);
/* Writes a text through the attribute's type; an empty text writes null. */
void texte_ecrire(bd_base* base, const ii* occ, const meta_attr* a, const std::string& t);
uint32_t entier(bd_base* base, const ii* occ, const meta_attr* a, bool* nul = nullptr);
void entier_ecrire(bd_base* base, const ii* occ, const meta_attr* a, uint32_t n);
bool nul(bd_base* base, const ii* occ, const meta_attr* a);
void nul_ecrire(bd_base* base, const ii* occ, const meta_attr* a);
/* A boolean attribute: true only when set and nonzero. */
bool vrai(bd_base* base, const ii* occ, const meta_attr* a);
void booleen_ecrire(bd_base* base, const ii* occ, const meta_attr* a, bool oui);
bool lien(bd_base* base, const ii* occ, const meta_attr* a, ii* sortie);
void lier(bd_base* base, const ii* occ, const meta_attr* a, const ii* cible);
void delier(bd_base* base, const ii* occ, const meta_attr* a);
inline bool egaux(const ii& a, const ii& b) { return !ii_est_nul(&a) && a.objet == b.objet; }

/* The children of a node in `sequence` order. */
std::vector<ii> enfants(bd_base* base, const ii* noeud);
/* The concept of an occurrence (null for none). */
const meta_comp* comp_de(bd_base* base, const ii* occ);

/* Entry `index` of list 8285 in a box: an alert, or a Yes/No question (true on Yes). */
void message(uint32_t index);
bool question(uint32_t index);

/* A node of the project with that hierarchical name, without a transaction. */
ii noeud_creer(bd_base* base, const ii* projet, const std::string& nom_hierar);
/* `parent` with one line appended: "/", "D " for a data element, the name. */
std::string ligne_hierar(bd_base* base, const std::string& parent, const std::string& nom, uint32_t categorie);

}  // namespace st

/* Closes the open description pages of that component (its kind changed). */
void sous_struct_desc_fermer(const ii* ss);

/* The date stamps of structures and components, registered once a run
** (structures_dates.cpp); they live until the run ends. */
void structures_dates_enregistrer();
