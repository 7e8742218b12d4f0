/*
** bench/depot_bench.h  --  the repository as the program opens it, for the benchmarks
**
** The repository library on the program's meta-model (tool filter 3, the
** image carried as resources 1000 to 1042) and one in-memory database,
** made current in `courante`.
*/
#pragma once

#include "repository/api/bd.h"

inline bd_base* depot_ouvrir(contexte_module* ctx, bd_base** courante)
{
    bd_init(ctx, courante);
    bd_tool_filter_set(ctx, 3);
    meta_load(ctx, META_ID_IMAGE, meta_callbacks, nullptr);
    return data_base_creer(ctx, nullptr, 0, nullptr);
}
