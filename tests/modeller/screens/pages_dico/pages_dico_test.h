/*
** What the tests of the project-level pages share: occurrences of the
** project made in one transaction, a page of a concept's screen opened by
** its dialog number, and a list's texts.
*/
#pragma once

#include "../ecran_test.h"

#include "modeller/screens/pages_dico/pages_dico.h"
#include "modeller/shell/shell.h"
#include "repository/api/ii_membres.h"

#include <memory>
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

/* Another database, current, whose open transaction holds a project not
** yet committed: the front model while a page of a screen on another
** database writes.  `verifier` ends the transaction and checks that the
** project landed. */
struct autre_base_en_cours {
    bd_base* base = nullptr;
    ii projet{};
    std::unique_ptr<bd_log_garde> t;
    autre_base_en_cours()
    {
        base = data_base_creer(et::ctx(), modeleur_meta(), 0, nullptr);
        EXPECT_NE(base, nullptr);
        if (!base) return;
        data_base_switch(base);
        t = std::make_unique<bd_log_garde>(base, "pending");
        bdut_add(base, &projet, et::comp("projet"));
    }
    void verifier()
    {
        ASSERT_NE(base, nullptr);
        EXPECT_GE(base->trans_etat, uint32_t(BD_ETAT_NOMMEE)) << "its transaction is still open";
        t->fin();
        t.reset();
        EXPECT_TRUE(bd_pii_existe(base, &projet)) << "the change it held lands";
    }
    ~autre_base_en_cours()
    {
        t.reset();
        if (base) data_base_liberer(base);
    }
};

/* Every end of a transaction of one database is refused by validation, for the scope. */
struct validation_refusee {
    static inline bd_base* cible = nullptr;
    static inline bd_trap_proc avant = nullptr;
    static void refuser(bd_base* b)
    {
        if (b == cible) bd_log_add_err_warn(b, 0, 9999, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
        if (auto p = reinterpret_cast<void (*)(bd_base*)>(avant)) p(b);
    }
    explicit validation_refusee(bd_base* b)
    {
        cible = b;
        bd_trap_add(et::ctx(), BD_TRAP_LOG_VALIDER, bd_trap_fn(&refuser), &avant);
    }
    ~validation_refusee()
    {
        bd_trap_del(et::ctx(), BD_TRAP_LOG_VALIDER, &avant);
        cible = nullptr;
    }
};

}  // namespace pd
