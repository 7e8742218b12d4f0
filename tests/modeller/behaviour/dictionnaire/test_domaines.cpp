/*
** Domains, data types, domain values and user-defined fields: the defaults
** of new ones, the length a data type imposes, the rule and default a domain
** loses with its user type, and the numbering of values and fields.
*/
#include "tests/modeller/behaviour/dictionnaire/dico_test.h"

namespace {

using namespace dt;

// Makes a data type in a transaction of its own, so its length is already in place when a domain
// is linked to it. uniforme sets valeur_unif, the flag that decides whether the type imposes that
// length on its domains.
ii type_de(const modele& m, const char* nom, bool uniforme, uint32_t longueur)
{
    ii t{};
    transaction([&] {
        t = ajouter("type_base");
        lier(t, "type_base", "le_projet", m.projet);
        texte(t, "type_base", "nom", nom);
        entier(t, "type_base", "valeur_unif", uniforme ? 1 : 0);
        entier(t, "type_base", "longueur", longueur);
    });
    return t;
}

}  // namespace

TEST(DomainesDictionnaire, ANewDomainImposesItsValuesOnlyInTargetSystem16)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        struct cas {
            const char* quoi;
            int32_t cible;      /* 0: none */
            int64_t donne;      /* -1: left null */
            int64_t attendu;
        } const table_cas[] = {
            {"target system 16", 16, -1, 1},
            {"another target system", 23, -1, 0},
            {"an explicit value stays", 16, 0, 0},
        };
        // All rows share one model, but each makes its own domain, so a value given in the last
        // row cannot affect the defaults read in the first two.
        for (const cas& c : table_cas) {
            SCOPED_TRACE(c.quoi);
            ii d{};
            // A cible of 0 would give an empty occurrence, and the domain would then be linked to
            // no target system.
            ii s = c.cible ? cible(m, c.cible) : ii{};
            transaction([&] {
                d = ajouter("domaine");
                lier(d, "domaine", "le_projet", m.projet);
                lier(d, "domaine", "le_sgbd", s);
                texte(d, "domaine", "nom", c.quoi);
                // With -1 neither field is written and the defaults show. The third row gives 0,
                // which passes this test: valeur_unif is written as 0 and must stay 0 although
                // target system 16 would have made it 1, and s_null_poss is written as 1 to show
                // that a given flag is kept too.
                if (c.donne >= 0) {
                    entier(d, "domaine", "valeur_unif", uint32_t(c.donne));
                    entier(d, "domaine", "s_null_poss", 1);
                }
            });
            EXPECT_EQ(entier(d, "domaine", "valeur_unif"), c.attendu);
            EXPECT_EQ(entier(d, "domaine", "est_discret"), 0);
            /* Its physical flags start false; one given stays. */
            EXPECT_EQ(entier(d, "domaine", "s_null_poss"), c.donne >= 0 ? 1 : 0);
            for (const char* a : {"s_identite", "s_case_senstv"}) EXPECT_EQ(entier(d, "domaine", a), 0) << a;
            EXPECT_NE(entier(d, "domaine", "date_creation"), -1);
        }
        ii t{};
        transaction([&] {
            t = ajouter("type_base");
            lier(t, "type_base", "le_projet", m.projet);
        });
        // Only the project was linked, so the 0 read here is the default and not a value the test
        // wrote.
        EXPECT_EQ(entier(t, "type_base", "valeur_unif"), 0) << "a new data type does not impose";
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(DomainesDictionnaire, ADataTypeThatImposesGivesItsLengthToItsDomains)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii impose = type_de(m, "IMPOSED", true, 10), libre = type_de(m, "FREE", false, 20);
        ii d1{}, d2{}, d3{};
        // The three domains cover the three ways a length can be settled at creation. D1 gives 99
        // against an imposing type of 10, D2 gives nothing under a free type of 20, and D3 gives 7
        // under that same free type.
        transaction([&] {
            d1 = ajouter("domaine");
            texte(d1, "domaine", "nom", "D1");
            lier(d1, "domaine", "le_projet", m.projet);
            lier(d1, "domaine", "le_type_base", impose);
            entier(d1, "domaine", "longueur", 99);
            d2 = ajouter("domaine");
            texte(d2, "domaine", "nom", "D2");
            lier(d2, "domaine", "le_projet", m.projet);
            lier(d2, "domaine", "le_type_base", libre);
            d3 = ajouter("domaine");
            texte(d3, "domaine", "nom", "D3");
            lier(d3, "domaine", "le_projet", m.projet);
            lier(d3, "domaine", "le_type_base", libre);
            entier(d3, "domaine", "longueur", 7);
        });
        EXPECT_EQ(entier(d1, "domaine", "longueur"), 10) << "the imposing type wins";
        EXPECT_EQ(entier(d2, "domaine", "longueur"), 20) << "a new domain without length takes its type's";
        EXPECT_EQ(entier(d3, "domaine", "longueur"), 7) << "a new domain with a length keeps it";

        // The types are changed one at a time, each followed by its own checks. The imposing type
        // goes from 10 to 30 and D1 follows without being touched itself.
        transaction([&] { entier(impose, "type_base", "longueur", 30); });
        EXPECT_EQ(entier(d1, "domaine", "longueur"), 30);
        // The free type goes from 20 to 40, yet D2 stays at 20: it took the length once, when it
        // was made, and does not follow the type afterwards.
        transaction([&] { entier(libre, "type_base", "longueur", 40); });
        EXPECT_EQ(entier(d2, "domaine", "longueur"), 20) << "a type that does not impose changes none";
        EXPECT_EQ(entier(d3, "domaine", "longueur"), 7);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(DomainesDictionnaire, ADomainThatIsNoLongerAUserTypeLosesItsRuleAndDefault)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii d{}, regle{}, defaut{};
        // The rule and the default come first because the domain's links need their occurrences.
        // s_user_type is written in the same transaction as the links, so the domain is already a
        // user type when its creation is complete.
        transaction([&] {
            regle = ajouter("rule");
            lier(regle, "rule", "le_projet", m.projet);
            texte(regle, "rule", "nom", "R");
            defaut = ajouter("defaut");
            lier(defaut, "defaut", "le_projet", m.projet);
            texte(defaut, "defaut", "nom", "D");
            d = ajouter("domaine");
            lier(d, "domaine", "le_projet", m.projet);
            texte(d, "domaine", "nom", "USER");
            texte(d, "domaine", "s_user_type", "MONEY");
            lier(d, "domaine", "le_rule", regle);
            lier(d, "domaine", "le_defaut", defaut);
        });
        // Without this check the test could pass for the wrong reason: a link that was never made
        // would also read as null at the end.
        ASSERT_TRUE(meme(lien(d, "domaine", "le_rule"), regle));
        // Only s_user_type is cleared. The test touches neither link, so their loss has to come
        // from the domain's own behaviour.
        transaction([&] { nul(d, "domaine", "s_user_type"); });
        const ii apres_regle = lien(d, "domaine", "le_rule"), apres_defaut = lien(d, "domaine", "le_defaut");
        EXPECT_TRUE(ii_est_nul(&apres_regle));
        EXPECT_TRUE(ii_est_nul(&apres_defaut));
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(DomainesDictionnaire, ValuesAndFieldsAreNumberedAndRenumbered)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii d = domaine(m, ii{}, "COLOUR");
        std::vector<ii> v;
        // One transaction per value fixes the order in which they are numbered. Made together,
        // they could be met in another order and the 10, 20, 30 below would not be certain.
        for (const char* t : {"red", "Blue", "green"})
            transaction([&] {
                ii x = ajouter("valeur_dom");
                lier(x, "valeur_dom", "le_domaine", d);
                lier(x, "valeur_dom", "le_projet", m.projet);
                texte(x, "valeur_dom", "valeur", t);
                v.push_back(x);
            });
        EXPECT_EQ(entier(v[0], "valeur_dom", "sequence"), 10);
        EXPECT_EQ(entier(v[1], "valeur_dom", "sequence"), 20);
        EXPECT_EQ(entier(v[2], "valeur_dom", "sequence"), 30);
        // v keeps the order of creation while the numbers now follow the text: Blue goes from 20
        // to 10, green from 30 to 20 and red from 10 to 30.
        transaction([&] { dictionnaire::sequences_renumeroter(base(), &m.projet); });
        EXPECT_EQ(entier(v[1], "valeur_dom", "sequence"), 10) << "Blue, case ignored, first";
        EXPECT_EQ(entier(v[2], "valeur_dom", "sequence"), 20);
        EXPECT_EQ(entier(v[0], "valeur_dom", "sequence"), 30);

        /* Fields are numbered per concept they apply to; they allow nulls by default. */
        std::vector<ii> f;
        // Two fields share concept 900 and one has 2400, so the numbers run 10, 20 and then start
        // again at 10. A single count for the whole project would have given the third field 30.
        for (uint32_t composante : {900u, 900u, 2400u})
            transaction([&] {
                ii x = ajouter("caracter_cplt");
                lier(x, "caracter_cplt", "le_projet", m.projet);
                entier(x, "caracter_cplt", "no_composante", composante);
                // The size is read before the push below, so the fields are named F0, F1 and F2.
                texte(x, "caracter_cplt", "nom", ("F" + std::to_string(f.size())).c_str());
                f.push_back(x);
            });
        EXPECT_EQ(entier(f[0], "caracter_cplt", "sequence"), 10);
        EXPECT_EQ(entier(f[1], "caracter_cplt", "sequence"), 20);
        EXPECT_EQ(entier(f[2], "caracter_cplt", "sequence"), 10);
        EXPECT_EQ(entier(f[0], "caracter_cplt", "null_poss"), 1);
        // The next number is counted from the highest one left in the concept. For 900 that is the
        // 20 of F1, so F0 comes back with 30 and not with its former 10.
        transaction([&] { nul(f[0], "caracter_cplt", "sequence"); });
        EXPECT_EQ(entier(f[0], "caracter_cplt", "sequence"), 30) << "a number cleared takes the next";
    });
    EXPECT_EQ(r.statut, 0);
}
