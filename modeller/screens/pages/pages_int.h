/*
** modeller/screens/pages/pages_int.h  --  private to pages/: look-ups and value helpers
**
** Concepts and attributes by name (null when the meta-model lacks them),
** links followed and values read, the open pages of the screens.
*/
#pragma once

#include "modeller/screens/pages/pages_schema.h"
#include "modeller/screens/ecran_int.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/textes_meta.h"

#include <string>
#include <vector>

namespace psch {

contexte_module* ctx();

inline const meta_comp* C(const char* c) { return shell::comp_si(c); }
inline const meta_attr* A(const char* c, const char* a) { return shell::attr_si(c, a); }

/* The occurrence a link leads to; false (and a null *sortie) when none. */
bool suivre(bd_base* b, const ii& o, const meta_attr* a, ii* sortie);
/* An attribute's text ("" when null); its number (0 when null), *nul set when given. */
std::string texte(bd_base* b, const ii& o, const meta_attr* a);
uint32_t entier(bd_base* b, const ii& o, const meta_attr* a, bool* nul = nullptr);
const meta_comp* comp_de(bd_base* b, const ii& o);
bool meme(const ii& a, const ii& b);
/* The link of a concept named like `table.le_repres_velq`: its link to its schema; null when none. */
const meta_attr* lien_schema(const meta_comp* c);
/* The root schema above a schema (the schema itself for a root). */
ii racine(bd_base* b, const ii& schema);

/* An open page: its screen's record handle, the screen, its page, its window. */
struct page_vue {
    hmem h;
    ecran_donnees* s;
    const meta_page* page;
    fenetre f;
};
/* Every page window of the open screens, in opening order (the records stay valid
** while the caller opens and closes no screen). */
std::vector<page_vue> pages_ouvertes();
/* The screen table kept by a current-schema page, null when none. */
const meta_table* table_gardee(fenetre f);
/* The screen's non-primary table of a concept, one that no link field fills first (the pages
** point it), else the owner's; null when none. */
const meta_table* table_non_primaire(const meta_ecran* e, const meta_comp* c);

}  // namespace psch
