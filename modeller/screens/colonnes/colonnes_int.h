/*
** modeller/screens/colonnes/colonnes_int.h  --  private to colonnes/: look-ups and plain values
**
** Concepts and attributes by name under the program's tool filter, plain
** values of occurrences, and the window slot the pages keep their records in.
*/
#pragma once

#include "modeller/screens/colonnes/colonnes.h"
#include "modeller/screens/ecran_int.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/textes_meta.h"

#include <string>
#include <vector>

namespace colp {

contexte_module* ctx();

inline const meta_comp* C(const char* c) { return shell::comp_si(c); }
inline const meta_attr* A(const char* c, const char* a) { return shell::attr_si(c, a); }

/* Slots 0 and 1 are the engine's; a page's own record lives in slot 3 and
** must outlive one event but not the dialog. */
constexpr int SLOT_PAGE = 3;

/* An attribute's text ("" when null), its unsigned number (0 when null), a boolean (false when null). */
std::string texte(bd_base* b, const ii& o, const meta_attr* a);
uint32_t entier(bd_base* b, const ii& o, const meta_attr* a, bool* nul = nullptr);
bool vrai(bd_base* b, const ii& o, const meta_attr* a);
/* The occurrence a link leads to; false (and a null *sortie) when none. */
bool suivre(bd_base* b, const ii& o, const meta_attr* a, ii* sortie);
/* The same through the attribute of `modele`'s unified name on the occurrence's own concept. */
bool suivre_unifie(bd_base* b, const ii& o, const meta_attr* modele, ii* sortie);
/* The page's primary occurrence when it exists. */
bool principale(fenetre page, ii* occ);
/* The refresh events after which the pages put their items in order. */
inline bool creation_ou_rafraichir(const fen_evt* e) { return e->w[0] == EV_CREER || e->w[0] == 1002; }

}  // namespace colp
