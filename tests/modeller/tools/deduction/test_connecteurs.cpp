/*
** Connectors deduced from column names: a child holding a parent's key
** columns gets a foreign key and a connector named "D_C-n"; a different
** domain refuses the link, a different length only reports it; tables of
** identical keys are grouped; a parent whose key is contained in another
** parent's is a dependency; existing foreign keys are kept; connector
** names stay unique.  Each run is undone in one step.
*/
#include "deduction_test.h"

#include <functional>

using namespace essai;

namespace {

// One row of the table below. A foreign key is written "child columns>parent table", so "A,B>P" is
// a key on A and B linked to P, and "B,A>" a key that has no parent. An empty list says the table
// must have no foreign key; a table that the row doesn't name is not checked at all.
struct cas_lien {
    const char* nom;
    // Called inside the transaction the loop has opened, so it only adds records and opens none of
    // its own.
    std::function<void(schema_deduction&)> faire;
    std::vector<std::pair<std::string, std::vector<std::string>>> etrangeres;
    // Compared in number and in order, unlike the report parts, which are only searched for.
    std::vector<std::string> connecteurs;
    std::vector<std::string> rapport;     /* parts the report holds */
};

/* ORDER(ORDER_ID, CUST_ID) keyed by ORDER_ID, CUSTOMER(CUST_ID, NAME) keyed by CUST_ID. */
void commandes(schema_deduction& s, const char* cust_commande, const char* cust_client)
{
    // Each column is written name, then domain, then length, the last two optional. The two
    // CUST_ID arguments let a case make the child and the parent disagree on one point only.
    s.table("ORDER", {"ORDER_ID:INT", cust_commande});
    s.cle("ORDER", 0, 0, {"ORDER_ID"});
    s.table("CUSTOMER", {cust_client, "NAME:CHAR"});
    s.cle("CUSTOMER", 0, 0, {"CUST_ID"});
}

}  // namespace

// Every case runs with foreign keys asked for and primary keys not, so the keys laid down by the
// case are the only parent keys there are to match.
TEST(DeductionConnecteurs, ChildrenAreLinkedToTheParentsWhoseKeyColumnsTheyHold)
{
    const cas_lien cas[] = {
        {"a child holding the parent's key",
         [](schema_deduction& s) { commandes(s, "CUST_ID:INT:4", "CUST_ID:INT:4"); },
         {{"ORDER", {"CUST_ID>CUSTOMER"}}, {"CUSTOMER", {}}},
         {"D_C-1"},
         {"Foreign keys deduced: 1\n", "1.1- Connectors not created because of non-matching mandatory attributes: 0\n"}},
        {"another domain refuses the link",
         [](schema_deduction& s) { commandes(s, "CUST_ID:CHAR", "CUST_ID:INT"); },
         {{"ORDER", {}}},
         {},
         {"1.1- Connectors not created because of non-matching mandatory attributes: 1\n",
          "The mandatory attributes are:\n\t- domain.\n\n\t- For domain,\n\tin parent \"CUSTOMER.CUST_ID\", value is: \"",
          "INT\",\n\tand in child \"ORDER.CUST_ID\", value is: \"", "CHAR\".\n"}},
        {"another length links and reports",
         [](schema_deduction& s) { commandes(s, "CUST_ID:INT:8", "CUST_ID:INT:4"); },
         {{"ORDER", {"CUST_ID>CUSTOMER"}}},
         {"D_C-1"},
         {"2.2- Connectors created with non-matching optional attributes: 1\n",
          "The optional attributes are:\n\t- length.\n\n\t- For length,\n\tin parent \"CUSTOMER.CUST_ID\", value is: "
          "\"4\",\n\tand in child \"ORDER.CUST_ID\", value is: \"8\".\n"}},
        {"identical keys make a group, with their would-be child",
         [](schema_deduction& s) {
             // CUSTOMER and CLIENT are both keyed by CUST_ID alone, so ORDER.CUST_ID fits either
             // of them equally well. No parent is picked: the report counts one group and names
             // ORDER as the child left without a link.
             s.table("CUSTOMER", {"CUST_ID:INT", "NAME"});
             s.cle("CUSTOMER", 0, 0, {"CUST_ID"});
             s.table("CLIENT", {"CUST_ID:INT", "RANK"});
             s.cle("CLIENT", 0, 0, {"CUST_ID"});
             s.table("ORDER", {"ORDER_ID:INT", "CUST_ID:INT"});
             s.cle("ORDER", 0, 0, {"ORDER_ID"});
         },
         {{"ORDER", {}}, {"CLIENT", {}}, {"CUSTOMER", {}}},
         {},
         {"1.3- Groups of tables with identical columns in their primary key: 1\n",
          "\t- These tables with identical primary keys :\n", "\t\twere not connected as parent of those tables:\n"
          "\t\t- ORDER\n"}},
        {"a parent whose key the other parent's contains is a dependency",
         [](schema_deduction& s) {
             // CHILD holds A and B, so it could point to PA through A and to PAB through A,B. Only
             // the wider key is linked, and PAB itself points to PA. That makes two connectors,
             // and the refused pair PA and CHILD is the one counted under 1.2.
             s.table("PA", {"A:INT", "X"});
             s.cle("PA", 0, 0, {"A"});
             s.table("PAB", {"A:INT", "B:INT"});
             s.cle("PAB", 0, 0, {"A", "B"});
             s.table("CHILD", {"ID:INT", "A:INT", "B:INT"});
             s.cle("CHILD", 0, 0, {"ID"});
         },
         {{"CHILD", {"A,B>PAB"}}, {"PAB", {"A>PA"}}},
         {"D_C-1", "D_C-2"},
         {"1.2- Connectors not created because of dependencies between tables: 1\n",
          "\t- parent table \"PA\" and child table \"CHILD\" using columns:\n\t\t- A\n"}},
        {"a taken name gets the repository's unique variant",
         [](schema_deduction& s) {
             commandes(s, "CUST_ID:INT", "CUST_ID:INT");
             // A connector made by hand takes the name D_C-1 before the run, so the first name the
             // deduction would give is no longer free.
             ii x{};
             bdut_add(s.b, &x, mf::comp("connecteur"));
             lier(s.b, x, "connecteur", "le_repres_velq", s.m.schema);
             texte_poser(s.b, x, "connecteur", "nom", "D_C-1");
         },
         {{"ORDER", {"CUST_ID>CUSTOMER"}}},
         {"D_C-1", "D_C-1*"},
         {}},
        {"an existing foreign key is kept; another order is another key",
         [](schema_deduction& s) {
             s.table("P", {"A:INT", "B:INT"});
             s.cle("P", 0, 0, {"A", "B"});
             s.table("C1", {"ID:INT", "A:INT", "B:INT"});
             s.cle("C1", 0, 0, {"ID"});
             // The arguments 1, 1 make a foreign key where 0, 0 makes a primary one. The next line
             // ties it to P's primary key, which is what makes it a link already in place; the run
             // must neither double it nor count it.
             ii fk = s.cle("C1", 1, 1, {"A", "B"});
             lier(s.b, fk, "combinaison", "le_combinaison_cv", s.cle_primaire("P"));
             s.table("C2", {"ID:INT", "B:INT", "A:INT"});
             s.cle("C2", 0, 0, {"ID"});
             // The same columns as P's key in the other order, and tied to no parent. It stays as
             // it is, and a new key A,B is added beside it: this is the one foreign key the report
             // counts.
             s.cle("C2", 1, 1, {"B", "A"});
         },
         {{"C1", {"A,B>P"}}, {"C2", {"A,B>P", "B,A>"}}},
         {"D_C-1"},
         {"Foreign keys deduced: 1\n"}},
    };
    qor_run run = lancer([&] {
        for (const cas_lien& c : cas) {
            SCOPED_TRACE(c.nom);
            schema_deduction s;
            {
                // The tables are laid down in a transaction of their own, closed before the run.
                // The single undo further down therefore takes back the deduction and leaves the
                // tables standing.
                bd_log_garde g(s.b, "schema");
                c.faire(s);
                g.fin();
            }
            // Taken after the case has built its tables, as the list isn't always empty: the
            // taken-name case already holds D_C-1 here, and must hold it again after the undo.
            std::vector<std::string> avant = s.connecteurs();
            auto [r, rapport] = deduire(s, options(false, true, false));
            EXPECT_EQ(r, 1);
            for (const auto& [table, attendues] : c.etrangeres) EXPECT_EQ(s.etrangeres(table), attendues) << table;
            /* "X*": a name that begins with X and is not X. */
            std::vector<std::string> noms = s.connecteurs();
            // The loop below indexes the expected names by the position of the found ones, so the
            // counts must agree first. A mismatch leaves the whole lambda, and the cases that
            // follow are not run.
            ASSERT_EQ(noms.size(), c.connecteurs.size()) << testing::PrintToString(noms);
            for (size_t i = 0; i < noms.size(); ++i) {
                const std::string& a = c.connecteurs[i];
                // rfind with position 0 only tests the start of the name. For "D_C-1*" the prefix
                // is "D_C-1": the name "D_C-1" itself fails and any longer name that starts with
                // it passes.
                if (a.back() == '*') EXPECT_TRUE(noms[i].rfind(a.substr(0, a.size() - 1), 0) == 0 && noms[i] != a.substr(0, a.size() - 1)) << noms[i];
                else EXPECT_EQ(noms[i], a);
            }
            for (const std::string& morceau : c.rapport) EXPECT_TRUE(contient(rapport, morceau)) << morceau << "\n" << rapport;
            bd_log_undo(s.b);
            EXPECT_EQ(s.connecteurs(), avant) << "one undo takes the run back";
        }
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(DeductionConnecteurs, ARootFamilySixTargetLetsASerialParentHaveAnIntChild)
{
    qor_run run = lancer([&] {
        // The same two columns are tried under both root families, each on a new schema. The child
        // is INT and the parent SERIAL: with 0 the domains differ and the link is refused, with 6
        // it is made.
        for (int32_t racine : {0, 6}) {
            SCOPED_TRACE(racine);
            schema_deduction s;
            {
                bd_log_garde g(s.b, "schema");
                commandes(s, "CUST_ID:INT", "CUST_ID:SERIAL");
                g.fin();
            }
            deduire(s, options(false, true, false, racine));
            EXPECT_EQ(s.etrangeres("ORDER").size(), racine == 6 ? 1u : 0u);
        }
    });
    EXPECT_TRUE(run.corps_execute);
}

/* A unique index on the child's columns becomes the foreign key itself, and
** a second run finds every link in place: no key or connector twice. */
TEST(DeductionConnecteurs, AnIndexCombinationIsAdoptedAndASecondRunAddsNothing)
{
    qor_run run = lancer([&] {
        schema_deduction s;
        {
            bd_log_garde g(s.b, "schema");
            s.table("P", {"A:INT", "B:INT"});
            s.cle("P", 0, 0, {"A", "B"});
            // B stands before A in the table, but the index lists A,B as P's key does. The order
            // inside the combination is what has to match, not the order of the columns in the
            // table.
            s.table("C1", {"ID:INT", "B:INT", "A:INT"});
            s.cle("C1", 0, 0, {"ID"});
            s.index("C1", "IX", {"A", "B"});
            // C2 has no index on A,B, so its key has to be created, next to C1 whose combination
            // is reused.
            s.table("C2", {"ID:INT", "A:INT", "B:INT"});
            s.cle("C2", 0, 0, {"ID"});
            g.fin();
        }
        EXPECT_EQ(deduire(s, options(false, true, false)).first, 1);
        EXPECT_EQ(s.etrangeres("C1"), std::vector<std::string>{"A,B>P"});
        EXPECT_TRUE(s.cles("C1", 3).empty()) << "the index's combination is the foreign key";
        EXPECT_EQ(s.etrangeres("C2"), std::vector<std::string>{"A,B>P"});
        // Kept as the reference for the second run: one connector for each child.
        const std::vector<std::string> noms = s.connecteurs();
        EXPECT_EQ(noms, (std::vector<std::string>{"D_C-1", "D_C-2"}));

        // A run that finds nothing to add still ends with 1; the zero is in the report's count.
        auto [r, rapport] = deduire(s, options(false, true, false));
        EXPECT_EQ(r, 1);
        EXPECT_TRUE(contient(rapport, "Foreign keys deduced: 0\n")) << rapport;
        EXPECT_EQ(s.connecteurs(), noms);
        EXPECT_EQ(s.etrangeres("C1"), std::vector<std::string>{"A,B>P"});
        EXPECT_EQ(s.etrangeres("C2"), std::vector<std::string>{"A,B>P"});
    });
    EXPECT_TRUE(run.corps_execute);
}
