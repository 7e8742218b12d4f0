/*
** targets/nosql/nosql_outils.cpp  --  qor_nosql's writes to the model (reads: targets/common)
**
** Interface (nosql_int.h):  nosql_ecrire_texte, nosql_ecrire_entier, nosql_lier
*/
#include "targets/nosql/nosql_int.h"

#include <algorithm>
#include <cstring>

// Sets one attribute of a model object from text, a number or a link: each function builds a
// bd_valeur and passes it to bdut_modifier, and a null attribute makes the call do nothing.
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
    // The copy stops at the attribute's own length, so on a little-endian machine a two-byte
    // attribute keeps 65535 but turns 65536 into 0.
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, a->pmtype->longueur));
    bdut_modifier(db, &o, a, &v);
}

void nosql_lier(bd_base* db, const ii& o, const meta_attr* a, const ii& cible)
{
    if (!a) return;
    bd_valeur v = bd_valeur_lien(a, &cible);
    bdut_modifier(db, &o, a, &v);
}
