/*
** targets/nosql/nosql_outils.cpp  --  qor_nosql's reads and writes of the model
**
** Every value read is given back before the call returns, so callers hold
** texts and numbers, never the repository's handles.
**
** Interface (nosql_int.h):  nosql_texte, nosql_entier, nosql_nul, nosql_joindre, nosql_voisins,
**                           nosql_ecrire_texte, nosql_ecrire_entier, nosql_lier
*/
#include "targets/nosql/nosql_int.h"

#include <algorithm>
#include <cstring>

std::string nosql_texte(bd_base* db, const ii* o, const meta_attr* a)
{
    if (!a || !o || ii_est_nul(o)) return {};
    bd_valeur v{};
    bdut_consulter(db, o, a, &v);
    std::string t = cible_texte_valeur(db->ctx, &v, nullptr);
    if (!(v.flags & BD_VAL_NUL) && v.type) bd_mem_incr_decr(db->ctx, &v, 0);
    return t;
}

uint32_t nosql_entier(bd_base* db, const ii* o, const meta_attr* a)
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

bool nosql_nul(bd_base* db, const ii* o, const meta_attr* a)
{
    return !a || !o || ii_est_nul(o) || bdut_is_null(db, o, a) != 0;
}

bool nosql_joindre(bd_base* db, const ii* o, const meta_attr* lien, ii* sortie)
{
    *sortie = ii{};
    sortie->flags = II_NUL;
    if (!lien || !o || ii_est_nul(o)) return false;
    return bdut_join(db, o, lien, sortie) != 0 && !ii_est_nul(sortie);
}

std::vector<ii> nosql_voisins(bd_base* db, const ii* o, const meta_attr* lien)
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

void nosql_ecrire_texte(bd_base* db, const ii& o, const meta_attr* a, const std::string& t)
{
    if (!a) return;
    bd_valeur v{};
    v.type = a->pmtype;
    from_str(db->ctx, bd_val(&v), a->pmtype, t.c_str());
    bdut_modifier(db, &o, a, &v);
}

void nosql_ecrire_entier(bd_base* db, const ii& o, const meta_attr* a, uint32_t n)
{
    if (!a) return;
    bd_valeur v{};
    v.type = a->pmtype;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, a->pmtype->longueur));
    bdut_modifier(db, &o, a, &v);
}

void nosql_lier(bd_base* db, const ii& o, const meta_attr* a, const ii& cible)
{
    if (!a) return;
    bd_valeur v = bd_valeur_lien(a, &cible);
    bdut_modifier(db, &o, a, &v);
}
