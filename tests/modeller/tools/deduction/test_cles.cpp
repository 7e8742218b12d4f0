/*
** Primary and alternate keys deduced from unique indexes on mandatory
** columns: the only candidate, else the best score
** (fewer columns, not repeating another table's key); nullable columns,
** views and tables out of scope; alternate keys only beside a primary key
** and never repeating an identifying key.
*/
#include "deduction_test.h"

#include <functional>

using namespace essai;

namespace {

// Each case makes its own schema, lets faire fill it inside one transaction, runs the deduction
// once that is closed, and compares the keys of category 0 with the expected list. In that list
// number 0 is the primary key and higher numbers are alternate keys, as in "1:B,C". The comparison
// covers a table's whole list, so a key too many fails as well as a missing one. The second test
// leaves the cases aside and checks the scope and a run with nothing asked.
struct cas_cle {
    const char* nom;
    // Gets the options too, so a case can narrow the scope after making its tables.
    std::function<void(schema_deduction&, deduction_options&)> faire;
    bool primaires, alternatives;
    // Only the tables named here are checked; an empty list asserts that the table has no such
    // key.
    std::vector<std::pair<std::string, std::vector<std::string>>> attendu;  /* table -> identifying keys */
};

}  // namespace

TEST(DeductionCles, KeysFollowFromTheShapesOfIndexesAndColumns)
{
    const cas_cle cas[] = {
        {"the only candidate is the key",
         [](schema_deduction& s, deduction_options&) {
             s.table("T", {"A", "B"});
             s.index("T", "X1", {"A", "B"});
             // Has fewer columns than X1 but is not unique, so it is no candidate.
             s.index("T", "X2", {"A"}, false);
         },
         true, false, {{"T", {"0:A,B"}}}},
        {"fewer columns win when nothing else matches",
         [](schema_deduction& s, deduction_options&) {
             s.table("T", {"A", "B", "C"});
             s.index("T", "X1", {"C"});
             s.index("T", "X2", {"A", "B"});
         },
         true, false, {{"T", {"0:C"}}}},
        {"a clustered index is the key whatever the scores",
         [](schema_deduction& s, deduction_options&) {
             s.table("T", {"A", "B", "C"});
             s.index("T", "X1", {"C"});
             /* The reverse engineerings write a clustered index's category as 1. */
             entier_poser(s.b, s.index("T", "X2", {"A", "B"}), "index", "categorie", 1);
             s.index("T", "X3", {"B", "C"});
         },
         true, false, {{"T", {"0:A,B"}}}},
        {"a candidate repeating another table's primary key loses",
         [](schema_deduction& s, deduction_options&) {
             s.table("T", {"ID:INT", "CODE:CHAR", "K2:CHAR"});
             s.table("U", {"ID:INT"});
             s.cle("U", 0, 0, {"ID"});
             // On the count alone ID would win with one column against two. It repeats U's primary
             // key in name and domain, so the longer CODE,K2 is taken.
             s.index("T", "X1", {"ID"});
             s.index("T", "X2", {"CODE", "K2"});
         },
         true, false, {{"T", {"0:CODE,K2"}}, {"U", {"0:ID"}}}},
        {"the same names under another domain are no repeat",
         [](schema_deduction& s, deduction_options&) {
             s.table("T", {"ID:INT", "CODE:CHAR", "K2:CHAR"});
             // ID is linked to CHAR here and to INT in T. Without a match there is no penalty, and
             // the single column ID wins again.
             s.table("U", {"ID:CHAR"});
             s.cle("U", 0, 0, {"ID"});
             s.index("T", "X1", {"ID"});
             s.index("T", "X2", {"CODE", "K2"});
         },
         true, false, {{"T", {"0:ID"}}}},
        {"tables out of scope neither get keys nor count in the scores",
         [](schema_deduction& s, deduction_options& o) {
             s.table("T", {"ID:INT", "CODE:CHAR", "K2:CHAR"});
             s.table("U", {"ID:INT", "N"});
             s.cle("U", 0, 0, {"ID"});
             s.table("W", {"A"});
             s.index("T", "X1", {"ID"});
             s.index("T", "X2", {"CODE", "K2"});
             s.index("W", "XW", {"A"});
             o.perimetre = DEDUCTION_GRAPHIQUE;
             // Takes T's object number, so T must be made first. With U out of scope its key on ID
             // no longer counts against X1, and W keeps no key despite its unique index.
             o.tables = {s.t["T"].objet};
         },
         true, false, {{"T", {"0:ID"}}, {"W", {}}}},
        {"a nullable column refuses the index",
         [](schema_deduction& s, deduction_options&) {
             // A is nullable by its fourth field. B has no such field and C says 0, so both are
             // mandatory and X2 remains the only candidate.
             s.table("T", {"A:::1", "B", "C:::0"});
             s.index("T", "X1", {"A"});
             s.index("T", "X2", {"B", "C"});
         },
         true, false, {{"T", {"0:B,C"}}}},
        {"views get no key",
         [](schema_deduction& s, deduction_options&) {
             s.table("V", {"A"}, true);
             s.index("V", "XV", {"A"});
         },
         true, false, {{"V", {}}}},
        {"alternate keys alone: only beside a primary key, never repeating it",
         [](schema_deduction& s, deduction_options&) {
             s.table("T", {"A", "B"});
             s.index("T", "X1", {"A"});
             s.table("U", {"A", "B"});
             s.cle("U", 0, 0, {"A"});
             // Repeats U's primary key and is dropped; XU2 becomes key 1. T has no primary key and
             // none is asked for, so its X1 gives nothing.
             s.index("U", "XU1", {"A"});
             s.index("U", "XU2", {"B"});
         },
         false, true, {{"T", {}}, {"U", {"0:A", "1:B"}}}},
        {"the candidates left by the primary key become alternate keys",
         [](schema_deduction& s, deduction_options&) {
             s.table("T", {"A", "B", "C"});
             s.index("T", "X1", {"A"});
             s.index("T", "X2", {"B", "C"});
         },
         true, true, {{"T", {"0:A", "1:B,C"}}}},
    };
    qor_run run = lancer([&] {
        for (const cas_cle& c : cas) {
            SCOPED_TRACE(c.nom);
            // A new schema for each case, so that no table of one case counts in the scores of
            // another.
            schema_deduction s;
            deduction_options o = options(c.primaires, false, c.alternatives);
            {
                bd_log_garde g(s.b, "schema");
                c.faire(s, o);
                g.fin();
            }
            auto [r, rapport] = deduire(s, o);
            EXPECT_EQ(r, 1);
            for (const auto& [table, attendues] : c.attendu) EXPECT_EQ(s.cles(table, 0), attendues) << table;
        }
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(DeductionCles, ScopeFollowsTheSelectedShapesAndNothingAskedChangesNothing)
{
    qor_run run = lancer([&] {
        schema_deduction s;
        deduction_options o = options(false, false, false);
        EXPECT_EQ(deduction_perimetre(&o, &s.m.schema), 1);
        // This scope needs a list of tables: it is refused while o.tables is empty and accepted
        // once it holds an entry.
        o.perimetre = DEDUCTION_ECRANS;
        EXPECT_EQ(deduction_perimetre(&o, &s.m.schema), 0);
        o.tables = {s.m.schema.objet};
        EXPECT_EQ(deduction_perimetre(&o, &s.m.schema), 1);
        {
            bd_log_garde g(s.b, "schema");
            s.table("T", {"A"});
            s.index("T", "X", {"A"});
            g.fin();
        }
        // Uses new options, because o now carries the narrowed scope. T has a unique index on a
        // mandatory column, so the empty result comes from the three choices being off.
        auto [r, rapport] = deduire(s, options(false, false, false));
        EXPECT_EQ(r, 1);
        EXPECT_EQ(rapport, "");
        EXPECT_EQ(s.primaire("T"), "");
    });
    EXPECT_TRUE(run.corps_execute);
}
