/*
** bench/depot_bench.h  --  the repository as the program opens it, for the benchmarks
**
** The repository library on the program's meta-model (tool filter 3, the
** image carried as resources 1000 to 1042) and one in-memory database,
** made current in `courante`.  The program's meta-model load hook makes
** some links optional (a key member's derivation direction, the owner of a
** table ...); the benchmarks do the same, or the end of a transaction would
** refuse a model the program accepts (274 on every primary-key member).
*/
#pragma once

#include "repository/api/bd.h"

inline void depot_liens_optionnels(contexte_module* ctx)
{
    static const char* const liens[8][2] = {
        {"comb_coln", "le_direction_dv"}, {"table", "le_user"},      {"index", "le_user"},
        {"procedure", "le_user"},         {"sequence", "le_user"},   {"part", "le_index"},
        {"part", "le_tablespace"},        {"part", "le_table"},
    };
    for (auto& l : liens) {
        const meta_comp* c = bd_pmcomp_from_nom_tf(ctx, l[0], 3);
        auto* a = c ? const_cast<meta_attr*>(bd_pmattr_from_nom_tf(ctx, c, l[1], 3)) : nullptr;
        if (!a) continue;
        if (a->pmdir) a->pmdir->card_min = 0;
        a->sequence &= uint16_t(~0x18u);
        a->flags &= uint16_t(~0x1u);
        if (a->pm_cle) a->pm_cle->flags &= uint16_t(~0x1u);
    }
}

inline bd_base* depot_ouvrir(contexte_module* ctx, bd_base** courante)
{
    bd_init(ctx, courante);
    bd_tool_filter_set(ctx, 3);
    meta_load(ctx, META_ID_IMAGE, meta_callbacks, nullptr);
    depot_liens_optionnels(ctx);
    return data_base_creer(ctx, nullptr, 0, nullptr);
}
