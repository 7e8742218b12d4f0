/*
** What the tests of the project-level pages share: occurrences of the
** project made in one transaction, a page of a concept's screen opened by
** its dialog number, and a list's texts.
*/
#pragma once

#include "../ecran_test.h"

#include "modeller/screens/pages_dico/pages_dico.h"
#include "repository/api/ii_membres.h"

#include <vector>

namespace pd {

using et::entier_poser;

/* A new occurrence under the project, in the caller's transaction. */
inline ii creer(const et::modele& m, const char* c)
{
    ii o{};
    bdut_add(et::base(), &o, et::comp(c));
    if (const meta_attr* p = et::attr(c, "le_projet")) et::lier(o, p, m.projet);
    return o;
}

using et::page_test;
using et::ouvrir;

/* A row of a list as its column texts joined by "|". */
inline std::string rangee(fenetre f, int32_t item, int32_t r, int nb_colonnes)
{
    std::string t;
    for (int k = 0; k < nb_colonnes; ++k) {
        char x[512] = "";
        liste_get_texte(f, item, r, k, x, sizeof x);
        t += (k ? "|" : "") + std::string(x);
    }
    return t;
}
inline std::vector<std::string> rangees(fenetre f, int32_t item, int nb_colonnes)
{
    std::vector<std::string> v;
    for (int32_t r = 0; r < liste_get_nb(f, item); ++r) v.push_back(rangee(f, item, r, nb_colonnes));
    return v;
}
inline std::vector<int32_t> choisies(fenetre f, int32_t item)
{
    std::vector<int32_t> v;
    for (int32_t r = liste_get_suivant(f, item, -1); r >= 0; r = liste_get_suivant(f, item, r)) v.push_back(r);
    return v;
}

}  // namespace pd
