/*
** Validate: the report's sections under an error part and a warning part,
** the coded-name checks (missing, too long, illegal characters, reserved,
** already used in the name space, by owner), the generic checks, and the
** closing message.  The tests' library runs every generic check.
*/
#include "../shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "platform/base/es.h"
#include "platform/base/gui/gui_script.h"

namespace {

// The tests validate small schemas built on a target that TYP describes and compare the report
// text and the closing message. Each one writes TYP as essai.typ, creates a model for target 500
// (the TARGET ID in TYP), adds objects, and hands the model to valider, which collects both
// outputs. cibles_oublier comes last in each body. The assertions on the longer reports stand
// after qor_lancer, on a string the body fills by reference.
const char* const TYP =
    "FILE = { TARGET ID = 500, NAME = Essai, DLL E = qor_essai_cible, TEMPLATE = essai.tpl }\n"
    "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\nCONCEPTS INTERNAL NUMBER = { }\n"
    "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, CHAR, CHAR, TEXTE, TEXTE, UNIQUE, UNIQUE, int, int }\n"
    "USER FIELD LIST = { }\n";

/* Validates and answers the report and the closing message. */
std::pair<std::string, std::string> valider(essai::modele& m)
{
    std::string rapport;
    // The callback assigns, so if several texts were shown only the last would be kept. It holds a
    // reference to the local rapport, which is why the viewer is replaced by an empty one before
    // this function returns.
    es_set_visionneuse({nullptr, [&](contexte_module*, es_flux*, const std::string& t) { rapport = t; }});
    // Emptied first so that the last journal entry, read below, belongs to this validation and not
    // to an earlier one in the same test.
    gui_journal_effacer();
    cible_valider(m.b, &m.schema);
    es_set_visionneuse({});
    // An empty journal gives an empty message, since back() on an empty container is undefined.
    std::string message = gui_journal().empty() ? "" : gui_journal().back().texte;
    return {rapport, message};
}

// The frame begins and ends with a newline, so a search for CADRE + title + CADRE matches only a
// title that fills its whole line. Entries are searched as CADRE + "\n" + entry, which ties them
// to the top of that section's list.
const std::string CADRE = "\n----------------------------------------------------------\n";

// Validates one schema twice and changes only s_cle_genere in between, so the move from errors to
// warnings can come from nothing else.
TEST(Valider, ACorrectSchemaAndOneWhoseKeysNeedGenerating)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        essai::modele m = essai::modele_creer(500);
        ii t = m.table("t1");
        m.colonne(t, "a", "int");
        auto [rapport, message] = valider(m);
        EXPECT_EQ(message, "Validation completed. Errors are reported for this schema.") << rapport;
        EXPECT_NE(rapport.find("ERROR MESSAGES FOLLOW"), std::string::npos);
        EXPECT_NE(rapport.find("Foreign key integrity needs to be re-established.\nPlease execute a partial foreign key generation.\n"),
                  std::string::npos);
        m.transaction("keys", [&] { essai::entier(m.b, m.schema, "repres_velq", "s_cle_genere", 1); });
        // Writes into the same two variables, so the checks below read the second report and not
        // the first.
        std::tie(rapport, message) = valider(m);
        EXPECT_EQ(message, "Validation completed. Warnings are reported for this schema.")
            << "the library's last section comes under the warnings\n" << rapport;
        EXPECT_EQ(rapport.find("ERROR MESSAGES"), std::string::npos) << rapport;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    // Nothing allocated during the body may be left, which also covers the two validations.
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Valider, AFaultySchemaListsTheDesignedMessages)
{
    // Declared outside the body because the assertions run after qor_lancer has returned.
    std::string rapport;
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        essai::modele m = essai::modele_creer(500);
        // Without this flag the report would also carry the foreign key integrity error that the
        // first test expects.
        m.transaction("keys", [&] { essai::entier(m.b, m.schema, "repres_velq", "s_cle_genere", 1); });
        ii u1 = m.utilisateur("u1"), u2 = m.utilisateur("u2");
        // One table per naming fault: "1t" for illegal characters, "AS" for a reserved word,
        // "SELECT" for length. "SELECT" is a keyword too, but a name gets one message and the
        // length comes first.
        ii t = m.table("t"), chiffre = m.table("1t"), reserve = m.table("AS"), long_reserve = m.table("SELECT");
        // Three tables share the coded name "dup", two under u1 and one under u2. Only the pair of
        // u1 collides, so one message is expected.
        ii dup1 = m.table("dup", nullptr, &u1), dup2 = m.table("dup2", "dup", &u1), autre = m.table("dup3", "dup", &u2);
        (void)chiffre, (void)reserve, (void)long_reserve, (void)dup1, (void)dup2, (void)autre;
        ii vide = m.table("v");
        (void)vide;
        ii sans_domaine = m.colonne(t, "a", nullptr);
        // Column b has the length -1 and the default "x"; the assertions expect a section on
        // missing lengths and one on unwanted default values.
        ii texte = m.colonne(t, "b", "TEXTE", -1, true, "x");
        // Two UNIQUE columns break the rule of one per table, and putting both in pk also gives
        // the primary key too many columns.
        ii u_a = m.colonne(t, "c", "UNIQUE"), u_b = m.colonne(t, "d", "UNIQUE");
        (void)sans_domaine, (void)texte, (void)u_b;
        m.cle(t, "pk", 0, 0, {u_a, u_b});
        /* Two clustered indexes (category 1) on one table, one on another. */
        m.index(m.cle(t, "k1", 3, 1, {texte}), "i1", false, 1);
        m.index(m.cle(t, "k2", 3, 2, {u_b}), "i2", false, 1);
        // The counterexample: one clustered index and one column with a domain. It needs that
        // column, because the check on "Table t2" searches the whole report and a table without
        // columns would be listed as well.
        ii t2 = m.table("t2");
        m.index(m.cle(t2, "k3", 3, 1, {m.colonne(t2, "e", "int")}), "i3", false, 1);
        m.check(t, "ck", nullptr);
        rapport = valider(m).first;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    auto section = [&](const char* titre) { return rapport.find(CADRE + titre + CADRE); };
    auto contient = [&](const std::string& t) { return rapport.find(t) != std::string::npos; };
    EXPECT_NE(section("****************  ERROR MESSAGES FOLLOW  ****************"), std::string::npos) << rapport;
    EXPECT_NE(section("The following objects have an invalid coded name :"), std::string::npos);
    EXPECT_TRUE(contient("Table 1t - illegal characters in coded name.\n")) << rapport;
    EXPECT_TRUE(contient("Table AS - coded name is a reserved keyword.\n"));
    EXPECT_TRUE(contient("Table SELECT - coded name too long.\n")) << "the first fault found is the one written";
    EXPECT_TRUE(contient("Table dup - coded name already used by table dup\n")) << rapport;
    // Looks for a second copy of the message. The search starts just past the first "already
    // used", which lies inside the first copy, so that copy cannot match again.
    EXPECT_EQ(rapport.find("Table dup - coded name already used by table dup\n", rapport.find("already used") + 1),
              std::string::npos)
        << "another owner may use the same name";
    EXPECT_TRUE(contient("The following columns are not linked to a domain :" + CADRE + "\nColumn t.a\n")) << rapport;
    EXPECT_TRUE(contient("Column t.b\n"));
    EXPECT_NE(section("The following columns require  a value in the \"length\" field :"), std::string::npos);
    EXPECT_NE(section("The following columns have a default value and should not :"), std::string::npos);
    EXPECT_TRUE(contient("only one column is allowed :" + CADRE + "\nTable t\n")) << rapport;
    EXPECT_TRUE(contient("too many columns :" + CADRE + "\nPrimary key t.pk\n")) << rapport;
    EXPECT_NE(section("The following tables do not contain any columns :"), std::string::npos);
    EXPECT_TRUE(contient("more than one clustered index :" + CADRE + "\nTable t\n")) << rapport;
    EXPECT_FALSE(contient("Table t2\n")) << "one clustered index is allowed";
    size_t avertissements = section("***************  WARNING MESSAGES FOLLOW  ***************");
    ASSERT_NE(avertissements, std::string::npos) << rapport;
    // Positions in the report are compared, so this asks for the section to come after the warning
    // banner.
    EXPECT_GT(section("The following check constraints do not contain a definition :"), avertissements);
    EXPECT_TRUE(contient("Check t.ck\n"));
    EXPECT_GT(section("The following things are the library's own :"), avertissements);
}

TEST(Valider, TheLibraryWalksTheSchemasTablesViewsAndProceduresThroughTheHostsPrograms)
{
    std::string rapport;
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        essai::modele m = essai::modele_creer(500);
        m.table("tab");
        ii vue = m.table("vue");
        m.transaction("objects", [&] {
            // A view is a table object with est_vue set to 1, so it is first made like a plain
            // table.
            essai::entier(m.b, vue, "table", "est_vue", 1);
            ii p = m.ajouter("procedure", &m.schema);
            essai::lien(m.b, p, "procedure", "le_repres_velq", m.schema);
            m.nommer(p, "procedure", "proc");
        });
        rapport = valider(m).first;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    size_t propre = rapport.find("The following things are the library's own :" + CADRE + "\n");
    ASSERT_NE(propre, std::string::npos) << rapport;
    // Cut from the library's own section on, because names may also appear earlier, for instance
    // among the tables without columns. The newlines around each name ask for a line of its own.
    std::string liste = rapport.substr(propre);
    for (const char* nom : {"\ntab\n", "\nvue\n", "\nproc\n"}) EXPECT_NE(liste.find(nom), std::string::npos) << nom << rapport;
}

}  // namespace
