/*
** targets/inf/inf_outils.cpp  --  qor_inf's reads of the meta-model and of the model
**
** Interface (inf_int.h):  inf_attr, inf_comp, inf_type_colonne
*/
#include "targets/inf/inf_int.h"

const meta_attr* inf_attr(contexte_module* ctx, const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(ctx, c, a, bd_tool_filter(ctx));
}

const meta_comp* inf_comp(contexte_module* ctx, const char* c) { return bd_pmcomp_from_nom_tf(ctx, c, bd_tool_filter(ctx)); }

std::string inf_type_colonne(bd_base* db, const ii* colonne, bool* nul)
{
    contexte_module* ctx = db->ctx;
    ii dom{}, type{};
    if (nul) *nul = true;
    if (!cible_joindre(db, colonne, inf_attr(ctx, "colonne", "le_domaine"), &dom)) return {};
    if (!cible_joindre(db, &dom, inf_attr(ctx, "domaine", "le_type_base"), &type)) return {};
    const meta_attr* nc = inf_attr(ctx, "type_base", "nom_code");
    if (cible_nul(db, &type, nc)) return {};
    if (nul) *nul = false;
    /* The host's buffer for a type name holds 141 characters. */
    return cible_texte(db, &type, nc).substr(0, 141);
}
