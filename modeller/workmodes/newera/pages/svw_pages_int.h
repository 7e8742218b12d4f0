/*
** modeller/workmodes/newera/pages/svw_pages_int.h  --  private to the SuperView pages
**
** Look-ups by name (null when the meta-model lacks them), links followed,
** values read, the record a page keeps in its window.
*/
#pragma once

#include "modeller/workmodes/newera/pages/svw_pages.h"

#include "modeller/shell/textes_meta.h"

#include <string>
#include <vector>

struct meta_table;

namespace svwp {

inline const meta_attr* A(const char* c, const char* a) { return shell::attr_si(c, a); }

/* The occurrence a link leads to; false (and a null *sortie) when none. */
bool suivre(bd_base* b, const ii& o, const char* c, const char* a, ii* sortie);
/* An attribute's text ("" when null) and number (0 when null). */
std::string texte(bd_base* b, const ii& o, const char* c, const char* a);
uint32_t entier(bd_base* b, const ii& o, const char* c, const char* a, bool* nul = nullptr);
/* Writes a text (an empty one as null) into the attribute. */
void texte_ecrire(bd_base* b, const ii& o, const meta_attr* a, const std::string& t);
std::vector<ii> membres(bd_base* b, const ii& o, const char* c, const char* a);
bool meme(const ii& x, const ii& y);

/* Schema categories of `repres_velq.s_categorie`. */
enum : uint32_t { CATEGORIE_DB = 1, CATEGORIE_SUPERVIEW = 2 };
/* The category of the schema an occurrence belongs to (its `le_repres_velq`). */
uint32_t categorie_schema(bd_base* b, const ii& o, const char* c);

/* The screen table of that name on the page's screen, null when the screen has none. */
const meta_table* table_nommee(fenetre page, const char* nom);
/* Points the page's screen table of that name at one occurrence (none when null);
** nothing when the screen has no such table. */
void table_pointer(fenetre page, const char* nom, const ii* occ);

/* The window slot of a page's own record (0 and 1 are the engine's). */
constexpr int SLOT_PAGE = 3;

/* Draws the picture of an owner-drawn item when the page has one there (event 12). */
struct image_page {
    int32_t item;
    int32_t bitmap;
};
int image_dessiner(const image_page* table, size_t nb, const fen_evt* e);

}  // namespace svwp

namespace svwp {
/* The pictures of the conditional-format page (svw_pages_images.cpp). */
int images_p93_condition(const fen_evt* e);
}  // namespace svwp
