/*
** modeller/screens/pages_dico/page_index.cpp  --  Index Description (11112): unique or bitmap
**
** Where the schema's own target system is a later version of the family
** whose bitmap indexes cannot be unique (family 23, other than its first
** version and than target 4), the page offers "Bitmap" beside "Unique" and
** lets only one of them be ticked: ticking one unticks and disables the
** other, and the field of the unticked box learns it at once, so that OK
** stores what the user sees.  Elsewhere "Bitmap" is hidden.  The check
** boxes are the screen's fields; the engine fills and stores them.
**
** Interface (pages_dico.h):  index_exec, index_bitmap_exclusif
*/
#include "modeller/screens/pages_dico/pages_dico_int.h"

#include "modeller/shell/depot_aides.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/gui/dlg.h"

using namespace pdico;

namespace {

enum : int32_t { I_UNIQUE = 9, I_BITMAP = 28 };
/* The screen engine's events beside the dialog's: a value shown in an item, the page shown again. */
enum : intptr_t { EV_VALEUR_MONTREE = 1000, EV_PAGE_REVUE = 1002 };
constexpr int32_t FAMILLE_BITMAP = 23, CIBLE_SANS_EXCLUSION = 4;

/* Unticks a box; after the user's click its field learns it, so that OK
** stores what the page shows.  While values are being shown the field is
** left alone: the other box may still show the previous occurrence. */
void decocher(fenetre f, int32_t item, bool notifier)
{
    if (!dlg_get_porte(f, item)) return;
    dlg_set_porte(f, item, 0);
    if (notifier) envoyer(f, EV_ITEM, item);
}

/* The box just changed rules the other: ticked, it unticks and disables it. */
void exclure(fenetre f, int32_t change, int32_t autre, bool notifier)
{
    if (dlg_get_porte(f, change)) {
        decocher(f, autre, notifier);
        dlg_enable_item(f, autre, 0);
    } else {
        dlg_enable_item(f, autre, 1);
    }
}

bool exclusion(fenetre f)
{
    bd_base* b = ecran_db_get(f);
    ii index{}, schema{};
    if (!b || !ecran_table_principale(f, &index) || ii_est_nul(&index)) return false;
    if (!suivre(b, index, A("index", "le_repres_velq"), &schema)) return false;
    return index_bitmap_exclusif(schema_cible_get(b, &schema, nullptr, 1), schema_cible_get(b, &schema, nullptr, 0));
}

void etats_poser(fenetre f)
{
    if (!exclusion(f)) {
        dlg_montrer_item(f, I_BITMAP, 0);
        dlg_enable_item(f, I_UNIQUE, 1);
        return;
    }
    dlg_montrer_item(f, I_BITMAP, 1);
    exclure(f, I_UNIQUE, I_BITMAP, false);
    exclure(f, I_BITMAP, I_UNIQUE, false);
}

}  // namespace

bool index_bitmap_exclusif(int32_t famille, int32_t cible)
{
    return famille == FAMILLE_BITMAP && cible != CIBLE_SANS_EXCLUSION && cible != famille;
}

int index_exec(fenetre f, fen_evt* e)
{
    const int r = ecran_page_exec(f, e);
    const intptr_t code = e->w[0];
    const int32_t item = int32_t(e->w[1]);
    /* Creation too: a page shown first gets no activation before it is drawn. */
    if (code == EV_CREER || code == EV_ACTIVER || code == EV_PAGE_REVUE ||
        (code == EV_VALEUR_MONTREE && (item == I_UNIQUE || item == I_BITMAP))) {
        etats_poser(f);
    } else if (code == EV_ITEM && (item == I_UNIQUE || item == I_BITMAP) && exclusion(f)) {
        exclure(f, item, item == I_UNIQUE ? I_BITMAP : I_UNIQUE, true);
    }
    return r;
}
