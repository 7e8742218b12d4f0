/*
** targets/ter/ter_pages.cpp  --  qor_ter's hooks on the reverse and synchronisation pages
**
** The reverse page's two boxes decide which optional fields of the reverse
** records are read: "Add comments" the comments (condition 0x4) and
** "Column default values" the defaults (condition 0x2).  A reverse made
** for a synchronisation reads the defaults, which the comparison needs,
** and no comments.  Without windows (dialog 0) the hooks only set the
** descriptor.
**
** Interface (ter_int.h):  ter_reverse_proc, ter_synchro_proc
*/
#include "targets/ter/ter_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"

namespace {

enum : int32_t { I_DEFAUT = 14, I_COMMENTAIRES = 15, I_DEFAUTS = 16 };
enum : uint32_t { REV_C_PREMIER = 0x1, REV_C_DEFAUTS = 0x2, REV_C_COMMENTAIRES = 0x4 };

void cocher(fenetre dlg, int32_t item, int32_t oui)
{
    if (dlg && dlg_item_existe(dlg, item)) dlg_set_porte(dlg, item, oui);
}

}  // namespace

int32_t ter_reverse_proc(cible_descripteur* d, fenetre dlg, fen_evt* e)
{
    if (e->w[0] == EV_CREER || (e->w[0] == EV_ITEM && e->w[1] == I_DEFAUT)) {
        d->rev.conditions |= REV_C_DEFAUTS | REV_C_COMMENTAIRES;
        cocher(dlg, I_COMMENTAIRES, 1);
        cocher(dlg, I_DEFAUTS, 1);
        return 1;
    }
    if (e->w[0] != EV_ITEM || !dlg) return 1;
    int32_t item = int32_t(e->w[1]);
    uint32_t bit = item == I_COMMENTAIRES ? REV_C_COMMENTAIRES : item == I_DEFAUTS ? REV_C_DEFAUTS : 0u;
    if (bit) {
        if (dlg_get_porte(dlg, item)) d->rev.conditions |= bit;
        else d->rev.conditions &= ~bit;
    }
    return 1;
}

int32_t ter_synchro_proc(cible_descripteur* d, fenetre, fen_evt* e)
{
    if (e->w[0] == EV_CREER) d->rev.conditions |= REV_C_PREMIER | REV_C_DEFAUTS;
    return 0;
}
