/*
** modeller/screens/relationnel/relationnel_int.h  --  private to relationnel/: look-ups and page helpers
**
** Concepts and attributes by name under the program's tool filter, plain
** values read from occurrences, events a page sends itself, and the moving
** of a field's right edge that several pages share.
*/
#pragma once

#include "modeller/screens/relationnel/relationnel_ecrans.h"
#include "modeller/screens/ecran.h"
#include "modeller/shell/textes_meta.h"

#include <string>

namespace prel {

contexte_module* ctx();

inline const meta_comp* C(const char* c) { return shell::comp_si(c); }
inline const meta_attr* A(const char* c, const char* a) { return shell::attr_si(c, a); }

/* An attribute's unsigned number (0 when null or absent); *nul tells which. */
uint32_t entier(bd_base* b, const ii& o, const meta_attr* a, bool* nul = nullptr);
/* The occurrence a link leads to; false (and a null *sortie) when none. */
bool suivre(bd_base* b, const ii& o, const meta_attr* a, ii* sortie);
/* A value's unsigned number; false for a null value. */
bool nombre(const bd_valeur* v, uint32_t* n);
/* An item's text read as an unsigned number; false when empty or not a number. */
bool item_nombre(fenetre f, int32_t item, uint32_t* n);
/* Sends a page event {code, item} to the window. */
int envoyer(fenetre f, int code, int32_t item);
/* Events 1 (create) and 1002 (refresh), after which the page steps run. */
inline bool creation_ou_rafraichir(const fen_evt* e) { return e->w[0] == EV_CREER || e->w[0] == 1002; }
/* Item `champ`'s right edge: `ecart` pixels left of item `repere_gauche` when `avant`, else item
** `repere_droit`'s right edge; left alone when that would leave it no width. */
void bord_droit_poser(fenetre f, int32_t champ, bool avant, int32_t repere_gauche, int32_t repere_droit);
/* The screen table of that name on the page's screen, null when none. */
const meta_table* table_nommee(fenetre f, const char* nom);

}  // namespace prel
