/*
** What the tests of the column and composition pages share: tables (views
** among them), columns and combinations made in one transaction each, and
** the pages of the project-level tests (opening a screen at a page, list rows).
*/
#pragma once

#include "../pages_dico/pages_dico_test.h"

#include "modeller/screens/colonnes/colonnes.h"

namespace ct {

using pd::entier_poser;

/* A table of the schema, a view when asked. */
inline ii table_de(const et::modele& m, const char* nom, bool vue = false)
{
    ii t = et::table(m, nom);
    if (vue) {
        bd_log_debut_nommer(et::base(), "view");
        entier_poser(t, et::attr("table", "est_vue"), 1);
        bd_log_fin2(et::base(), 0);
    }
    return t;
}

inline void poser(const ii& o, const char* c, const char* a, uint32_t n)
{
    bd_log_debut_nommer(et::base(), "test");
    entier_poser(o, et::attr(c, a), n);
    bd_log_fin2(et::base(), 0);
}

/* A combination of a kind on a table with these member columns, in this order. */
inline ii combinaison(const et::modele& m, const ii& t, uint32_t categorie, int32_t no_cle, const std::vector<ii>& membres,
                      std::vector<ii>* liens = nullptr)
{
    bd_log_debut_nommer(et::base(), "combination");
    ii k{};
    bdut_add(et::base(), &k, et::comp("combinaison"));
    et::lier(k, et::attr("combinaison", "le_repres_velq"), m.schema);
    et::lier(k, et::attr("combinaison", "le_table"), t);
    entier_poser(k, et::attr("combinaison", "categorie"), categorie);
    if (no_cle >= 0) entier_poser(k, et::attr("combinaison", "no_cle"), uint32_t(no_cle));
    uint32_t sequence = 10;
    for (const ii& c : membres) {
        ii l{};
        bdut_add(et::base(), &l, et::comp("comb_coln"));
        et::lier(l, et::attr("comb_coln", "le_combinaison"), k);
        et::lier(l, et::attr("comb_coln", "le_colonne"), c);
        entier_poser(l, et::attr("comb_coln", "sequence"), sequence);
        sequence += 10;
        if (liens) liens->push_back(l);
    }
    bd_log_fin2(et::base(), 0);
    return k;
}

inline rect item_rect(fenetre f, int32_t id)
{
    rect r{};
    dlg_get_item_rect(f, id, &r);
    return r;
}

}  // namespace ct
