/*
** The check every library's comparison scopes pass: each resource reads back
** under its name with a row for every concept of the comparison but
** sequences; adapted to a model's project, it gives tables and columns every
** right, and the library's storage concepts and the storage options of its
** tables, columns and indexes only in the scope with the physical storage.
** `verifier_cible` runs it on the library a target system loads.
*/
#pragma once

#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/integration/scopes/portees.h"
#include "modeller/targethost/cible_hote.h"
#include "platform/base/mm.h"
#include "platform/base/sys_str.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace cible_portees_essai {

struct portee {
    uint32_t ressource;
    const char* nom;
    bool phys;
};

/* `stockage`: concepts; `options`: {concept, descriptor} of tables, columns and indexes. */
inline void verifier(essai::modele& m, cible_descripteur* d, std::initializer_list<portee> portees,
                     std::initializer_list<const char*> stockage,
                     std::initializer_list<std::pair<const char*, const char*>> options)
{
    for (const portee& p : portees) {
        SCOPED_TRACE(std::to_string(p.ressource) + " " + p.nom);
        hmem texte = sys_get_texte2(qor_ctx(), d->lib_handle, p.ressource);
        ASSERT_NE(texte, 0u);
        scope_rec* lu = scope_texte_lire(nullptr, texte);
        ASSERT_NE(lu, nullptr);
        EXPECT_EQ(lu->nom, p.nom);
        EXPECT_EQ(lu->concepts.size(), 34u);
        scope_liberer(lu);
        scope_texte_maj(nullptr, &texte, m.b, &m.projet);
        scope_etat e;
        scope_etat_texte(&e, m.b, &m.projet, texte, SCOPE_SEL_SUPER);
        for (const char* c : {"table", "colonne"}) EXPECT_EQ(scope_concept_get(&e, essai::comp(c)), 7u) << c;
        for (auto [c, a] : {std::pair{"table", "nom"}, {"table", "le_user"}, {"colonne", "le_domaine"}, {"colonne", "null_poss"}})
            EXPECT_EQ(scope_attr_get(&e, essai::attr(c, a)), 3u) << c << "." << a;
        EXPECT_EQ(scope_concept_get(&e, essai::comp("sequence")), 0u);
        for (const char* c : stockage) EXPECT_EQ(scope_concept_get(&e, essai::comp(c)), p.phys ? 7u : 0u) << c;
        for (auto [c, a] : options) EXPECT_EQ(scope_attr_get(&e, essai::attr(c, a)), p.phys ? 3u : 0u) << c << "." << a;
        scope_etat_liberer(&e);
        mm_decr_refc(qor_ctx(), texte);
    }
}

/* The same check on the scopes of the library that target system `cible` loads, in a model of its own. */
inline void verifier_cible(int32_t cible, std::initializer_list<portee> portees, std::initializer_list<const char*> stockage,
                           std::initializer_list<std::pair<const char*, const char*>> options)
{
    essai::modele m = essai::modele_creer(cible);
    cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
    ASSERT_NE(d, nullptr);
    verifier(m, d, portees, stockage, options);
    cible_pilote_fermer(d);
}

}  // namespace cible_portees_essai
