/*
** SuperView verification: the chain of tables (master, one-to-many levels,
** lookup tables reached by derived columns), the listed columns with their
** positions, and the faults written to the report, one line each.
*/
#include "newera_test.h"

using namespace essai;

namespace {

/* The verification as the generation runs it: the vectors stay when valid. */
int verifier(scene_newera& s, newera_connexion& c)
{
    // Nothing but the base and the schema is filled in before the call; the chain and the columns
    // are what the verification adds to c.
    c.base = s.b;
    c.schema = s.m.schema;
    // 1 means a valid SuperView, 0 that faults went to the report; the tests below expect a filled
    // chain in the first case and an empty one in the second.
    return superview_verifier_contenu(&c, false, true);
}

// Writes each column as alias:sequence, so that "L_qty:4" is the fourth listed column and
// "L_lnord:0" one kept for the join alone. The order of c.colonnes is kept, so a comparison checks
// the order too.
std::vector<std::string> colonnes(const newera_connexion& c)
{
    std::vector<std::string> v;
    for (const superview_colonne& x : c.colonnes) v.push_back(x.alias + ":" + std::to_string(x.sequence));
    return v;
}

}  // namespace

// Takes the scene undamaged, first through the contents check to look at the chain, then through
// superview_verifier, which answers with an alert.
TEST(NeweraVerifier, AValidSuperViewGivesItsChainAndItsListedColumns)
{
    qor_run r = lancer([] {
        scene_newera s;
        rapports rs;
        newera_connexion c;
        ASSERT_EQ(verifier(s, c), 1) << rs.tout();
        // The size is asserted, not expected, because the lines below index the chain.
        ASSERT_EQ(c.chaine.size(), 2u);
        EXPECT_EQ(c.chaine[0].alias, "Ord");
        // The master is level 0 and each one-to-many step adds one, which puts LINES at level 1.
        EXPECT_EQ(c.chaine[0].niveau, 0);
        EXPECT_EQ(c.chaine[1].alias, "Line");
        EXPECT_EQ(c.chaine[1].niveau, 1);
        EXPECT_EQ(c.chaine[1].nom, "lines");
        /* The detail's foreign key is a join column, not listed again. */
        EXPECT_EQ(colonnes(c), (std::vector<std::string>{"L_lnno:3", "L_lnord:0", "L_qty:4", "O_odate:2", "O_ordno:1"}));
        // A valid SuperView writes nothing at all to the report.
        EXPECT_TRUE(rs.textes.empty());

        // Clears the journal so that the exact comparison below sees the one alert of
        // superview_verifier.
        gui_journal_effacer();
        superview_verifier(s.b, &s.m.schema);
        EXPECT_EQ(alertes_newera(), (std::vector<std::string>{"SuperView \"ORDERS_SV\" is valid."}));
    });
    EXPECT_TRUE(r.corps_execute);
}

// Each case damages a fresh scene, then checks the report for texts that must stand there once and
// for texts that must not appear.
TEST(NeweraVerifier, EachFaultIsOneReportLine)
{
    struct cas {
        const char* nom;
        // Runs inside the transaction the loop opens, so a case just writes and neither opens nor
        // ends one.
        std::function<void(scene_newera&)> abimer;
        // Fragments looked for in the whole report, not complete lines: "has no join columns."
        // leaves out the relation named before it.
        std::vector<std::string> lignes;
        std::vector<std::string> absentes;
    };
    const std::vector<cas> tables = {
        {"two masters",
         [](scene_newera& s) { entier_poser(s.b, s.lines, "table", "est_maitresse", 1); },
         {"There is not exactly one master table."},
         {"column", "Invalid"}},
        {"two one-to-many branches",
         [](scene_newera& s) {
             // NOTES is hung on ORDERS beside LINES. The cardinality "0", "N" goes on the reverse
             // of d, the direction leaving ORDERS, which gives the master two one-to-many
             // branches.
             std::vector<ii> n;
             ii notes = s.table("NOTES", {"NTORD"}, &n);
             s.nommer(notes, "notes", "Note");
             s.nommer(n[0], "ntord", "N_ord");
             ii d = s.relier(notes, s.orders, 3);
             s.connectivites(suivre(s.b, d, "direction", "le_direction_src"), "0", "N");
         },
         {"There are more than one chain of one-to-many relations."},
         {}},
        {"an alias used twice",
         [](scene_newera& s) {
             // One column of ORDERS and one of LINES: an alias must be unique over the whole
             // SuperView, not just within its table.
             texte_poser(s.b, s.o[1], "colonne", "svw_alias", "CODE");
             texte_poser(s.b, s.l[1], "colonne", "svw_alias", "CODE");
         },
         {"Column \"Line.CODE\" has the same NewEra alias as another column."},
         {}},
        {"an invalid alias and coded name",
         [](scene_newera& s) {
             // An alias starting with a digit and a coded name holding a space, in one scene: both
             // must be reported, so the check goes on after its first fault.
             texte_poser(s.b, s.l[0], "colonne", "svw_alias", "2nd");
             texte_poser(s.b, s.orders, "table", "nom_code", "or ders");
         },
         {"Invalid NewEra alias for column \"Line.2nd\".", "Invalid coded name for table \"or ders\"."},
         {"There is no table"}},
        {"a relation without join columns",
         [](scene_newera& s) {
             entier_poser(s.b, s.vers_lines, "direction", "est_non_cle", 1);
             entier_poser(s.b, s.vers_orders, "direction", "est_non_cle", 1);
         },
         {"has no join columns."},
         {}},
        {"a one-to-many relation below a one-to-one step",
         [](scene_newera& s) {
             // The chain becomes ORDERS one-to-one LINES one-to-many NOTES; the "N" below a "1"
             // step is the fault.
             s.connectivites(s.vers_lines, "1", "1");
             std::vector<ii> n;
             ii notes = s.table("NOTES", {"NTLN"}, &n);
             s.nommer(notes, "notes", "Note");
             ii d = s.relier(notes, s.lines, 3);
             s.connectivites(suivre(s.b, d, "direction", "le_direction_src"), "0", "N");
         },
         {"is one-to-many and follow a one-to-one relation."},
         {}},
    };
    for (const cas& x : tables) {
        // A run and a scene for each case, so that no damage carries over to the next.
        qor_run r = lancer([&] {
            scene_newera s;
            {
                // The block ends the transaction before the verification reads the scene.
                bd_log_garde tr(s.b, "fault");
                x.abimer(s);
                tr.fin();
            }
            rapports rs;
            newera_connexion c;
            gui_journal_effacer();
            EXPECT_EQ(verifier(s, c), 0) << x.nom;
            const std::string t = rs.tout();
            EXPECT_EQ(t.rfind("Errors in SuperView \"ORDERS_SV\"", 0), 0u) << x.nom << ": " << t;
            for (const std::string& l : x.lignes) {
                // The second search starts one character after the first hit, to catch a repeated
                // line. When the text is missing, p is npos and p + 1 wraps to 0, so that search
                // finds nothing either and the first expectation alone fails.
                const size_t p = t.find(l);
                EXPECT_NE(p, std::string::npos) << x.nom << ": " << t;
                EXPECT_EQ(t.find(l, p + 1), std::string::npos) << x.nom << ": said once";
            }
            for (const std::string& l : x.absentes) EXPECT_EQ(t.find(l), std::string::npos) << x.nom << ": " << t;
            // One alert however many faults the report lists, as the case with two invalid names
            // shows.
            EXPECT_EQ(alertes_newera(),
                      (std::vector<std::string>{"Errors were found in SuperView \"ORDERS_SV\".\nGeneration cancelled."}))
                << x.nom;
            // A failed verification leaves no partial chain behind.
            EXPECT_TRUE(c.chaine.empty());
        });
        EXPECT_TRUE(r.corps_execute) << x.nom;
    }
}

// Hides a column of LINES and adds a customer lookup, then tells the columns apart by the sign of
// their sequence: positive is listed, 0 joins, negative is hidden.
TEST(NeweraVerifier, HiddenAndDerivedColumnsAndTheirLookupTable)
{
    qor_run r = lancer([] {
        scene_newera s;
        {
            bd_log_garde tr(s.b, "hidden");
            // The hidden mark is stored on the column's extension, not on the column itself.
            entier_poser(s.b, s.extension(s.l[1]), "svw_colext", "is_hidden", 1);
            tr.fin();
        }
        client_ajouter(s);
        rapports rs;
        newera_connexion c;
        ASSERT_EQ(verifier(s, c), 1) << rs.tout();
        ASSERT_EQ(c.chaine.size(), 3u);
        EXPECT_EQ(c.chaine[2].alias, "Cust");
        EXPECT_TRUE(c.chaine[2].recherche);
        // The lookup stands at the level of LINES, which uses it; unlike a one-to-many step it
        // does not go one level down.
        EXPECT_EQ(c.chaine[2].niveau, 1);
        EXPECT_EQ(c.chaine[2].tete.objet, c.chaine[1].tete.objet) << "a lookup shares its level's head";
        const std::vector<std::string> v = colonnes(c);
        /* The copy of CNAME is listed under its own alias and read from CUSTOMER. */
        bool copie = false;
        for (const superview_colonne& x : c.colonnes)
            if (x.nom_code == "cname") {
                copie = true;
                EXPECT_GT(x.sequence, 0);
                // A column's cle_table is compared with the direction leading to the lookup, which
                // tells that it is read from there.
                EXPECT_EQ(x.cle_table.objet, c.chaine[2].direction.objet);
            }
        EXPECT_TRUE(copie) << ::testing::PrintToString(v);
        bool cache = false, cle_jointe = false;
        for (const superview_colonne& x : c.colonnes) {
            // A hidden column stays in the vector with a negative sequence, so it can still be
            // found by its coded name.
            if (x.nom_code == "qty") cache = x.sequence < 0;
            // The direction is tested along with the name, so a custno read through another table
            // does not count as the lookup's key.
            if (x.nom_code == "custno" && x.sequence == 0 && ne::meme(x.cle_table, c.chaine[2].direction)) cle_jointe = true;
        }
        EXPECT_TRUE(cache) << ::testing::PrintToString(v);
        EXPECT_TRUE(cle_jointe) << "the lookup's key joins it: " << ::testing::PrintToString(v);
    });
    EXPECT_TRUE(r.corps_execute);
}
