/*
** What the tests of a produced report share: the run folder's file names, a
** concept's entry in the report record, and a concept narrowed to the
** descriptors a test reads.
*/
#pragma once

#include "tests/modeller/modelfile/modelfile_test.h"

#include "modeller/reports/rapport.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace rapport_essai {

inline std::string chemin(const char* nom) { return (std::filesystem::current_path() / nom).string(); }

inline rapport_concept& entree(rapport_params* p, const char* nom)
{
    int32_t i = rapport_concept_trouver(p, mf::comp(nom));
    EXPECT_GE(i, 0) << nom;
    return p->concepts[size_t(i)];
}

/* Only the named descriptors of a concept print, in that order; `sans_saut`
** also keeps the concept from starting a page of its own. */
inline void seulement(rapport_concept& rc, std::initializer_list<const char*> noms, bool sans_saut = false)
{
    std::vector<rapport_descripteur> garde;
    for (const char* n : noms)
        for (rapport_descripteur& d : rc.descripteurs)
            if (d.attr && !d.lien && std::string(d.attr->nom) == n) garde.push_back(d);
    EXPECT_EQ(garde.size(), noms.size());
    rc.descripteurs = garde;
    rc.options |= RC_IMPRIME;
    if (sans_saut) rc.options &= ~uint32_t(RC_NOUVELLE_PAGE);
}

}  // namespace rapport_essai
