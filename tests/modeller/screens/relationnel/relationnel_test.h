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

/* The screen of the concept opened on `occ` at its page of that dialog, and the page's window. */
struct page_test {
    hmem h = 0;
    fenetre f = 0;
    ~page_test()
    {
        if (h && mm_est_valide(h)) ecran_liberer(h);
    }
};
inline void ouvrir(page_test& p, const ii& occ, const char* c, int32_t dialogue)
{
    const meta_ecran* e = ecran_ecran_defaut(et::comp(c));
    ASSERT_NE(e, nullptr);
    const meta_page* page = page_trouver(e, dialogue);
    ASSERT_NE(page, nullptr) << dialogue;
    p.h = et::ouvrir(occ, c, page);
    ASSERT_NE(p.h, 0u);
    p.f = ecran_page_fenetre(p.h, page);
    ASSERT_NE(p.f, 0u) << dialogue;
    ASSERT_EQ(page_no_ress_get(p.f), dialogue);
}

inline int item_droite(fenetre f, int32_t item)
{
    rect r{};
    dlg_get_item_rect(f, item, &r);
    return r.x2;
}

}  // namespace rel
