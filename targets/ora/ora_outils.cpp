/*
** targets/ora/ora_outils.cpp  --  qor_ora's reads of the meta-model and of the model
**
** Interface (ora_int.h):  ora_attr, ora_comp, ora_est, ora_type_colonne
*/
#include "targets/ora/ora_int.h"

#include <algorithm>
#include <cstring>

// The lookup goes through the current tool's filter and is repeated on each call; nothing is
// cached here.
const meta_attr* ora_attr(contexte_module* ctx, const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(ctx, c, a, bd_tool_filter(ctx));
}

const meta_comp* ora_comp(contexte_module* ctx, const char* c) { return bd_pmcomp_from_nom_tf(ctx, c, bd_tool_filter(ctx)); }

bool ora_est(bd_base* db, const ii* o, const char* nom_concept)
{
    // A null pointer or null occurrence answers false before db is used. Concepts are compared by
    // descriptor address.
    return o && !ii_est_nul(o) && ii_to_pmcomp(db, o->objet) == ora_comp(db->ctx, nom_concept);
}

// Goes from column to domain to base type; a failure at either join gives the empty string.
std::string ora_type_colonne(bd_base* db, const ii* colonne)
{
    contexte_module* ctx = db->ctx;
    ii dom{}, type{};
    if (!cible_joindre(db, colonne, ora_attr(ctx, "colonne", "le_domaine"), &dom)) return {};
    if (!cible_joindre(db, &dom, ora_attr(ctx, "domaine", "le_type_base"), &type)) return {};
    return cible_texte(db, &type, ora_attr(ctx, "type_base", "nom_code"));
}
