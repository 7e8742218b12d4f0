/*
** targets/inf/inf_pages.cpp  --  qor_inf's hooks on the reverse and synchronisation pages
**
** The reverse page's two boxes decide which optional fields of the reverse
** records are read: "Physical specifications" the lock modes and extent
** sizes of tables (condition 0x1) and "Column default values" the
** defaults (condition 0x2).  A reverse made for a synchronisation reads
** both, which the comparison needs.  Without windows (dialog 0) the hooks
** only set the descriptor.
**
** Interface (inf_int.h):  inf_reverse_proc, inf_synchro_proc
*/
#include "targets/inf/inf_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"

namespace {

enum : int32_t { I_DEFAUT = 14, I_PHYSIQUE = 15, I_DEFAUTS = 16 };
enum : uint32_t { REV_C_PHYSIQUE = 0x1, REV_C_DEFAUTS = 0x2 };

void cocher(fenetre dlg, int32_t item, int32_t oui)
{
    if (dlg && dlg_item_existe(dlg, item)) dlg_set_porte(dlg, item, oui);
}

}  // namespace

int32_t inf_reverse_proc(cible_descripteur* d, fenetre dlg, fen_evt* e)
{
    if (e->w[0] == EV_CREER || (e->w[0] == EV_ITEM && e->w[1] == I_DEFAUT)) {
        d->rev.conditions |= REV_C_PHYSIQUE | REV_C_DEFAUTS;
        cocher(dlg, I_PHYSIQUE, 1);
        cocher(dlg, I_DEFAUTS, 1);
        return 0;
    }
    if (e->w[0] != EV_ITEM || !dlg) return 0;
    int32_t item = int32_t(e->w[1]);
    uint32_t bit = item == I_PHYSIQUE ? REV_C_PHYSIQUE : item == I_DEFAUTS ? REV_C_DEFAUTS : 0u;
    if (bit && dlg_item_existe(dlg, item)) {
        if (dlg_get_porte(dlg, item)) d->rev.conditions |= bit;
        else d->rev.conditions &= ~bit;
    }
    return 0;
}

int32_t inf_synchro_proc(cible_descripteur* d, fenetre, fen_evt* e)
{
    if (e->w[0] == EV_CREER) d->rev.conditions |= REV_C_PHYSIQUE | REV_C_DEFAUTS;
    return 0;
}
