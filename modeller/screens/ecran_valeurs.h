/*
** modeller/screens/ecran_valeurs.h  --  the screens' value texts, for other dialog engines
**
** The attribute-bound dialogs of the diagrams show and read values exactly as
** object screens do; they call these instead of keeping a second copy of the
** type procedures' defaults and of the repository error hand-off.
**
** Interface (defined in textes.cpp, ecran_module.cpp, ecran_erreurs.cpp):
**     valeur_texte, valeur_lire, texte_valide, texte_couper, domaine_texte,
**     texte_chaine, texte_liste, meta_nom, proc_de, erreur_traiter, ecran_hook_get
*/
#pragma once

#include "modeller/screens/ecran.h"

#include <string>

/* A value's text through its type (chaine_to_str by default); "" for null. */
std::string valeur_texte(const meta_type* type, const bd_valeur* v);
/* A value of the type read from a text (str_to_chaine by default); false when the text does not read. */
bool valeur_lire(const meta_type* type, const char* texte, bd_valeur* v);
/* The type's check of a whole text (valid_chaine by default). */
bool texte_valide(const meta_type* type, const char* texte);
/* A text cut to at most `max` bytes at a character boundary. */
std::string texte_couper(const std::string& t, size_t max);
/* Entry 0 of a possible value's string list. */
std::string domaine_texte(const meta_domaine* d);
std::string texte_chaine(uint32_t id);
std::string texte_liste(uint32_t liste, uint32_t index);
/* The display name of a concept (flags 1, 9 plural) or an attribute (2). */
std::string meta_nom(uint32_t flags, const void* meta, const ii* occ);
/* The procedure a `proc` record holds, null when none or not built. */
meta_procedure proc_de(const meta_proc* p);
/* Hands a repository error to the repository's handler, the message through hook 0; nonzero when handled. */
int erreur_traiter(bd_base* base, int32_t code);
