/*
** targets/ora/ora_outils.cpp  --  qor_ora's reads of the meta-model and of the model
**
** Interface (ora_int.h):  ora_attr, ora_comp, ora_texte, ora_entier, ora_nul, ora_joindre,
**                         ora_voisins, ora_est, ora_type_colonne
*/
#include "targets/ora/ora_int.h"

#include <algorithm>
#include <cstring>

const meta_attr* ora_attr(contexte_module* ctx, const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(ctx, c, a, bd_tool_filter(ctx));
}

const meta_comp* ora_comp(contexte_module* ctx, const char* c) { return bd_pmcomp_from_nom_tf(ctx, c, bd_tool_filter(ctx)); }

std::string ora_texte(bd_base* db, const ii* o, const meta_attr* a)
{
    if (!a || !o || ii_est_nul(o)) return {};
    bd_valeur v{};
    bdut_consulter(db, o, a, &v);
    std::string t = cible_texte_valeur(db->ctx, &v, nullptr);
    if (!(v.flags & BD_VAL_NUL) && v.type) bd_mem_incr_decr(db->ctx, &v, 0);
    return t;
}

uint32_t ora_entier(bd_base* db, const ii* o, const meta_attr* a)
{
    if (!a || !o || ii_est_nul(o)) return 0;
    bd_valeur v{};
    bdut_consulter(db, o, a, &v);
    if ((v.flags & BD_VAL_NUL) || !v.type) return 0;
    uint32_t n = 0;
    std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
    if (v.type->longueur == 2) n &= 0xFFFF;
    else if (v.type->longueur == 1) n &= 0xFF;
    return n;
}

bool ora_nul(bd_base* db, const ii* o, const meta_attr* a) { return !a || !o || ii_est_nul(o) || bdut_is_null(db, o, a) != 0; }

bool ora_joindre(bd_base* db, const ii* o, const meta_attr* lien, ii* sortie)
{
    *sortie = ii{};
    sortie->flags = II_NUL;
    if (!lien || !o || ii_est_nul(o)) return false;
    return bdut_join(db, o, lien, sortie) != 0 && !ii_est_nul(sortie);
}

std::vector<ii> ora_voisins(bd_base* db, const ii* o, const meta_attr* lien)
{
    std::vector<ii> r;
    if (!lien || !o || ii_est_nul(o)) return r;
    ii_enum e;
    ii x{};
    ii_enum_debut(db, &e, 0, o, lien, &x);
    while (ii_enum_suivant(&e)) r.push_back(x);
    ii_enum_fin(&e);
    return r;
}

bool ora_est(bd_base* db, const ii* o, const char* nom_concept)
{
    return o && !ii_est_nul(o) && ii_to_pmcomp(db, o->objet) == ora_comp(db->ctx, nom_concept);
}

std::string ora_type_colonne(bd_base* db, const ii* colonne)
{
    contexte_module* ctx = db->ctx;
    ii dom{}, type{};
    if (!ora_joindre(db, colonne, ora_attr(ctx, "colonne", "le_domaine"), &dom)) return {};
    if (!ora_joindre(db, &dom, ora_attr(ctx, "domaine", "le_type_base"), &type)) return {};
    return ora_texte(db, &type, ora_attr(ctx, "type_base", "nom_code"));
}
