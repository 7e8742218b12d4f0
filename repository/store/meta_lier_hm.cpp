/*
** repository/store/meta_lier_hm.cpp  --  memory counters of the handles held by value slots
**
** The diagnostics menu shows how much memory the occurrences' texts and
** blocks take.  The handle types' take and drop handlers count every handle
** a slot takes and releases, so a count is two additions on a path that
** already touches the handle.
**
** Interface (meta_lier.h):  bd_hm_init, bd_hm_exit, bd_hm_lire, bd_hm_compter
*/
#include "repository/store/meta_lier.h"
#include "repository/api/bd_contexte.h"

#include "platform/base/mm.h"

namespace {

constexpr uint32_t TAG_BDHM = tag4("BDHM");

bd_hm_compteurs* compteurs(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_ou_nul(ctx);
    return bd && bd->bdhm ? static_cast<bd_hm_compteurs*>(mm_ptr(ctx, bd->bdhm)) : nullptr;
}

} // namespace

void bd_hm_init(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    bd->bdhm = mm_alloc(ctx, TAG_BDHM, sizeof(bd_hm_compteurs), 1);
    mm_lock(ctx, bd->bdhm);
}

void bd_hm_exit(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_ou_nul(ctx);
    if (!bd || !bd->bdhm) return;
    mm_unlock(ctx, bd->bdhm);
    mm_decr_refc(ctx, bd->bdhm);
    bd->bdhm = 0;
}

bd_hm_compteurs bd_hm_lire(contexte_module* ctx)
{
    bd_hm_compteurs* c = compteurs(ctx);
    return c ? *c : bd_hm_compteurs{};
}

void bd_hm_compter(contexte_module* ctx, hmem h, int sens)
{
    bd_hm_compteurs* c = compteurs(ctx);
    if (!c || !h || !mm_est_valide(h)) return;
    uint32_t octets = uint32_t(mm_get_size(ctx, h));
    if (mm_get_refc(ctx, h) > 1) {
        c->nb_partages += uint32_t(sens);
        c->octets_partages += uint32_t(sens) * octets;
    } else {
        c->nb_simples += uint32_t(sens);
        c->octets_simples += uint32_t(sens) * octets;
    }
}
