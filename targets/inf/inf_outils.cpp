/*
** targets/inf/inf_outils.cpp  --  qor_inf's reads of the meta-model and of the model
**
** Interface (inf_int.h):  inf_attr, inf_comp, inf_type_colonne
*/
#include "targets/inf/inf_int.h"

#include "targets/common/cible_ti.h"

const meta_attr* inf_attr(contexte_module* ctx, const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(ctx, c, a, bd_tool_filter(ctx));
}

const meta_comp* inf_comp(contexte_module* ctx, const char* c) { return bd_pmcomp_from_nom_tf(ctx, c, bd_tool_filter(ctx)); }

std::string inf_type_colonne(bd_base* db, const ii* colonne, bool* nul) { return cible_ti_type_colonne(db, colonne, nul); }
