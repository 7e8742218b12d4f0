/*
** targets/ter/ter_outils.cpp  --  qor_ter's reads of the meta-model and of the model, and the name helpers
**                                 that generation, synchronisation and reverse share
**
** Interface (ter_int.h):  ter_attr, ter_comp, ter_est, ter_type_colonne, ter_nom_sans_prefixe
*/
#include "targets/ter/ter_int.h"

#include "targets/common/cible_ti.h"

#include <cctype>
#include <cstring>

const meta_attr* ter_attr(contexte_module* ctx, const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(ctx, c, a, bd_tool_filter(ctx));
}

const meta_comp* ter_comp(contexte_module* ctx, const char* c) { return bd_pmcomp_from_nom_tf(ctx, c, bd_tool_filter(ctx)); }

bool ter_est(bd_base* db, const ii* o, const char* nom_concept)
{
    return o && !ii_est_nul(o) && ii_to_pmcomp(db, o->objet) == ter_comp(db->ctx, nom_concept);
}

std::string ter_type_colonne(bd_base* db, const ii* colonne, bool* nul) { return cible_ti_type_colonne(db, colonne, nul); }

std::string ter_nom_sans_prefixe(const std::string& nom)
{
    std::string r = nom;
    for (size_t p = r.find('.'); p != std::string::npos; p = r.find('.')) {
        size_t q = p + 1;
        while (q < r.size() && std::isdigit(static_cast<unsigned char>(r[q]))) ++q;
        r.erase(0, q);
    }
    return r;
}
