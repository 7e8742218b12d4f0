/*
** What the tests of the relational pages share: occurrences made in the
** model's schema, plain values written, a page of a concept's screen opened
** by its dialog number.
*/
#pragma once

#include "../ecran_test.h"

#include "modeller/screens/relationnel/relationnel_ecrans.h"

#include <algorithm>

namespace rel {

inline void entier_poser(const ii& o, const char* c, const char* a, uint32_t n) { et::poser(o, c, a, n); }

inline uint32_t entier_lu(const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    bdut_consulter(et::base(), &o, et::attr(c, a), &v);
    uint32_t n = 0;
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
    return n;
}

/* A new occurrence of the schema (and of `table` when given), named, in the caller's transaction. */
inline ii creer(const et::modele& m, const char* c, const char* nom, const ii* table = nullptr)
{
    ii o{};
    bdut_add(et::base(), &o, et::comp(c));
    if (const meta_attr* s = et::attr(c, "le_repres_velq")) et::lier(o, s, m.schema);
    if (table)
        if (const meta_attr* t = et::attr(c, "le_table")) et::lier(o, t, *table);
    if (nom) et::ecrire_texte(o, et::attr(c, "nom"), nom);
    return o;
}

/* The schema's target system: a new one of that number. */
inline void cible_poser(const et::modele& m, uint32_t id)
{
    ii s{};
    bdut_add(et::base(), &s, et::comp("sgbd"));
    if (const meta_attr* p = et::attr("sgbd", "le_projet")) et::lier(s, p, m.projet);
    et::ecrire_texte(s, et::attr("sgbd", "nom"), ("T" + std::to_string(id)).c_str());
    entier_poser(s, "sgbd", "id", id);
    et::lier(m.schema, et::attr("repres_velq", "le_sgbd"), s);
}

using et::page_test;
using et::ouvrir;

inline int item_droite(fenetre f, int32_t item)
{
    rect r{};
    dlg_get_item_rect(f, item, &r);
    return r.x2;
}

}  // namespace rel
