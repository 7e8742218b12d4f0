/*
** The combination analysis and the loop walks: empty combinations, key
** directions that are not (1,1) or not on the child side, one-direction keys
** judged by the opposite maximum, tables without a primary key (and the ones
** that need none), key loops of one and two connectors reported once from
** their first table, "Derive all" loops, views left out; no walk mark is
** left on any table.
*/
#include "integrite_test.h"

using namespace essai;

namespace {

void sans_marques(const schema_essai& s)
{
    for (const auto& [nom, t] : s.t) EXPECT_EQ(bd_pii_get_info(s.b, &t), 0u) << nom;
}

}  // namespace

TEST(Combinaisons, ShapesOfKeysAndMissingPrimaryKeys)
{
    qor_run r = lancer([&] {
        schema_essai s;
        ii parent = s.table_cle("Parent");
        /* Child: its key is the direction to Parent alone, its columns all
        ** foreign, and the opposite maximum is N: not a valid key. */
        ii enfant = s.table("Child");
        auto d = s.connecteur("PC", parent, enfant, "0", "N", "1", "1", 0, 1);
        s.cle(enfant, "PK Child", 0, 0, {d.second}, {s.colonne(enfant, "ID Parent", 1)});
        /* Loose: its key takes a direction of (0,1) on the parent side, and an empty other combination. */
        ii libre = s.table("Loose");
        auto e = s.connecteur("PL", parent, libre, "0", "1", "0", "1", 1, 0);
        s.cle(libre, "PK Loose", 0, 0, {e.second}, {s.colonne(libre, "Own")});
        s.cle(libre, "Other", 3, 0, {}, {});
        /* Nokey: no primary combination.  A view without one is not looked at. */
        s.table("Nokey");
        s.table("View", true);
        /* Derived: no key, but a "Derive all" child direction arrives there: exempt. */
        ii derivee = s.table("Derived");
        auto f = s.connecteur("PD", parent, derivee, "0", "1", "1", "1", 1, 0);
        s.drapeau(f.first, "direction", "derive_tout", 1);
        contexte_essai x(s, 5);
        EXPECT_EQ(integrite_combinaisons_analyser(&x.c, 0x5F), 6u);
        EXPECT_EQ(lignes(x.texte()),
                  (std::vector<std::string>{
                      "**** THE FOLLOWING MESSAGES ARE ERRORS ****", "COMBINATION ANALYSIS",
                      "Table Child:", "   Direction Parent (toward table Parent)",
                      "   of combination PK Child of table Child:",
                      "      - opposite direction does not have a max. connectivity of 1,",
                      "        or combination is invalid as a key.",
                      "Table Loose:", "   Direction Parent (toward table Parent)",
                      "   of combination PK Loose of table Loose:", "      - connectivity is not (1,1).",
                      "      - is not a 'child' direction.",
                      "      - opposite direction does not have a max. connectivity >1,",
                      "        or combination is invalid as a key.",
                      "   Combination Other of table Loose:", "      - combination is empty.",
                      "Table Nokey:", "   Table has no primary combination."}));
        sans_marques(s);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Combinaisons, KeyLoopsAreReportedOnceFromTheirFirstTable)
{
    qor_run r = lancer([&] {
        schema_essai s;
        ii t1 = s.table("T1"), t2 = s.table("T2"), t3 = s.table("T3");
        auto a = s.connecteur("K12", t1, t2, "1", "1", "1", "1", 1, 1);
        auto b = s.connecteur("K33", t3, t3, "1", "1", "1", "1", 1, 0);
        s.cle(t1, "PK T1", 0, 0, {a.first}, {});
        s.cle(t2, "PK T2", 0, 0, {a.second}, {});
        s.cle(t2, "AK T2", 0, 1, {a.second}, {s.colonne(t2, "Code")});
        s.cle(t3, "PK T3", 0, 0, {b.first}, {});
        contexte_essai x(s, 5);
        EXPECT_EQ(integrite_combinaisons_analyser(&x.c, COMB_BOUCLE), 2u);
        EXPECT_EQ(lignes(x.texte()),
                  (std::vector<std::string>{
                      "**** THE FOLLOWING MESSAGES ARE ERRORS ****", "COMBINATION ANALYSIS",
                      "Table T1:", "   Combination PK T1 of table T1:",
                      "   Table self-key dependence through the 2 connectors loop:",
                      "      - table T1 primary key is dependent on", "        table T2 primary key through connector K12.",
                      "      - table T2 primary key is dependent on", "        table T1 primary key through connector K12.",
                      "Table T3:", "   Combination PK T3 of table T3:",
                      "   Table self-key dependence through connector K33."}));
        sans_marques(s);
        /* An alternate key on the loop names itself by its number (keys are numbered from 1). */
        contexte_essai y(s, 5);
        {
            bd_log_garde g(s.b, "renumber");
            ii pk = ii_membres(s.b, &t1, attr("table", "les_combinaison"))[0];
            entier_poser(s.b, pk, "combinaison", "no_cle", 2);
            g.fin();
        }
        s.cle(t1, "PK T1 again", 0, 0, {}, {s.colonne(t1, "Id")});
        EXPECT_EQ(integrite_combinaisons_analyser(&y.c, COMB_BOUCLE), 2u);
        EXPECT_NE(y.texte().find("table T1 alternate-1 key is dependent on"), std::string::npos) << y.texte();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Dependances, DeriveAllLoopsOfOneAndSeveralConnectors)
{
    qor_run r = lancer([&] {
        schema_essai s;
        ii t1 = s.table_cle("T1"), t2 = s.table_cle("T2"), t3 = s.table_cle("T3"), t4 = s.table_cle("T4");
        /* T1 -> T2 -> T1 with "Derive all" on both child sides, T3 on itself, T4 alone. */
        auto a = s.connecteur("A", t1, t2, "0", "1", "1", "1", 0, 1);
        auto b = s.connecteur("B", t2, t1, "0", "1", "1", "1", 0, 1);
        auto c = s.connecteur("C", t3, t3, "0", "1", "1", "1", 0, 1);
        s.connecteur("D", t3, t4, "0", "1", "1", "1", 0, 1);
        for (const ii& d : {a.second, b.second, c.second}) s.drapeau(d, "direction", "derive_tout", 1);
        contexte_essai x(s, 4);
        /* T2 leads back to T1, already found on its loop: not reported twice. */
        EXPECT_EQ(integrite_dependances_analyser(&x.c), 2u);
        EXPECT_EQ(lignes(x.texte()),
                  (std::vector<std::string>{
                      "**** THE FOLLOWING MESSAGES ARE ERRORS ****", "CONNECTOR ANALYSIS", "Table T1:",
                      "   Table columns are derived from themselves through the 2 connectors loop:",
                      "      - table T1 has a \"Derive all\" specification on", "        table T2 through connector A.",
                      "      - table T2 has a \"Derive all\" specification on", "        table T1 through connector B.",
                      "Table T3:", "   Table columns are derived from themselves through connector C."}));
        sans_marques(s);
    });
    EXPECT_EQ(r.statut, 0);
}
