/*
** modeller/behaviour/dictionnaire/dictionnaire_int.h  --  what the folder's files share; private to it and its tests
**
** Interface:  dz::A, dz::C, dz::vrai, dz::booleen_si_nul, dz::texte_ecrire, dz::membres,
**             dz::meme, dz::numero_cible, dz::logique_trouver, dz::une_fois, dz::alerte,
**             dz::nom_programme, dz::mode_delphi, dz::mode_newera, SGBD_LOGIQUE, SGBD_UNIFORME
*/
#pragma once

#include "modeller/behaviour/dictionnaire/dictionnaire.h"
#include "modeller/behaviour/comportement.h"

#include <string>
#include <vector>

/* The built-in logical target system, and the one whose new domains impose their values. */
constexpr uint32_t SGBD_LOGIQUE = 18;
constexpr uint32_t SGBD_UNIFORME = 16;

namespace dz {

const meta_attr* A(const char* comp, const char* attr);
const meta_comp* C(const char* comp);

/* A boolean attribute: true only when set and nonzero. */
bool vrai(bd_base* base, const ii* occ, const meta_attr* a);
/* A default: the boolean written only while the attribute is null. */
void booleen_si_nul(bd_base* base, const ii* occ, const meta_attr* a, bool oui);
void texte_ecrire(bd_base* base, const ii* occ, const meta_attr* a, const std::string& t);
/* The members of a collection (a link to many), read before anything changes them. */
std::vector<ii> membres(bd_base* base, const ii* occ, const meta_attr* lien);
inline bool meme(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet == b.objet; }
/* The number of a target system (0 for none). */
uint32_t numero_cible(bd_base* base, const ii* sgbd);
/* The project's target system of that number: true with it; with `creer`
** it is created when missing (in the caller's transaction). */
bool cible_trouver(bd_base* base, const ii* projet, uint32_t numero, ii* sortie, bool creer);

/* Runs `inscrire` once a run: the guard is reset when the run ends. */
bool une_fois(bool& fait);

/* An alert with an empty title showing a string of the program. */
int alerte(uint32_t chaine);

/* A program that reads arg 0's universal `nom` into arg 1: what the
** selection lists of the dictionary show. */
bd_programme* nom_programme();

/* The work modes the answers depend on. */
bool mode_delphi();
bool mode_newera();

/* The page a message of codes 82 and 87 is about (0 when none). */
int32_t page_du_message(const intptr_t* message);

}  // namespace dz
