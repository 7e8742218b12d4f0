/*
** The command line "qor MODEL TEMPLATE OUTPUT": the template runs over the
** model without windows and its text replaces the output file; a failure
** says one thing on stderr, ends with a nonzero status and leaves the old
** output as it was.  The model is a real model file, written by a run of
** the program through its own save and read back by the generation's run.
*/
#include "tests/modeller/shell/qor_test.h"

#include "modeller/commands/voisins_commandes.h"
#include "modeller/modelfile/modele_fic.h"
#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/shell_int.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

/* The model the generations read: the start-up model's root schema with
** two tables, saved as `nom` (with that Open password when one is given). */
void modele_ecrire(const char* nom, const char* mot_de_passe = nullptr)
{
    // The body runs as a callback inside a run of the program, where base_travail_get can give the
    // start-up model; the project and its first schema, both at index 0, are then looked up there.
    qor_run r = qor_lancer({}, [&] {
        bd_base* b = base_travail_get();
        ii projet{}, schema{};
        bd_get_ii_projet(b, 0, &projet);
        bd_get_ii_modele(b, &projet, 0, &schema);
        // The tables and columns are added under one log entry named "Build", which t.fin() closes
        // before the save below.
        bd_log_garde t(b, "Build");
        // The counter is shared by both tables and never reset: CUSTOMER's ID gets 10 and NAME 20,
        // then ORDERS' ID gets 30. Within a table the numbers still rise, and the expected text
        // has ID before NAME.
        int sequence = 0;
        for (auto [table, colonnes] : {std::pair{"CUSTOMER", "ID NAME"}, std::pair{"ORDERS", "ID"}}) {
            ii x{};
            bdut_add(b, &x, shell::comp("table"));
            shell::ecrire_lien(b, &x, shell::attr("table", "le_repres_velq"), &schema);
            shell::ecrire_texte(b, &x, shell::attr("table", "nom"), table);
            shell::ecrire_texte(b, &x, shell::attr("table", "nom_code"), table);
            // The names are split at white space, so "ID NAME" makes two columns and "ID" one; a
            // column name in the list above therefore cannot hold a space.
            std::istringstream noms(colonnes);
            for (std::string c; noms >> c;) {
                ii col{};
                bdut_add(b, &col, shell::comp("colonne"));
                // A column carries two links, one to its table and one to the schema.
                shell::ecrire_lien(b, &col, shell::attr("colonne", "le_table"), &x);
                shell::ecrire_lien(b, &col, shell::attr("colonne", "le_repres_velq"), &schema);
                shell::ecrire_texte(b, &col, shell::attr("colonne", "nom"), c.c_str());
                shell::ecrire_texte(b, &col, shell::attr("colonne", "nom_code"), c.c_str());
                shell::ecrire_entier(b, &col, shell::attr("colonne", "sequence"), uint32_t(++sequence * 10));
            }
        }
        t.fin();
        modele_fic_contexte c{};
        modele_fic_contexte_init(&c, &projet, &schema);
        // The password value takes its type from the schema's own mot_passe_lec attribute before
        // the text is encoded into it. Without a password it stays empty, the save gets a null
        // pointer, and the matching call after the save is skipped.
        bd_valeur mdp{};
        mdp.type = shell::attr("repres_velq", "mot_passe_lec")->pmtype;
        if (mot_de_passe) { ASSERT_EQ(str_to_code(qor_ctx(), bd_val(&mdp), mot_de_passe), 0); }
        EXPECT_EQ(modele_sauver_fic(nom, versions_modele[0], &appl_ecrire, mot_de_passe ? &mdp : nullptr, &c), 1);
        if (mot_de_passe) bd_mem_incr_decr(qor_ctx(), &mdp, 0);
    });
    // A failed ASSERT_EQ returns from this helper alone: the calling test is marked as failed but
    // runs on, possibly without its model file.
    ASSERT_EQ(r.statut, 0);
}

// ddl is the single EXTERN entry, so a run need not ask where to start. It joins one table_ddl per
// table with a line end, and each of these joins its columns with ", ". CUSTOMER with ID and NAME
// gives "CREATE TABLE CUSTOMER (ID, NAME);". A separator stands between items, not after the last,
// so the whole text ends without a line end.
const char* const GABARIT =
    "// One CREATE TABLE per table of the schema.\n"
    "ddl        CONN tables CHILD=table_ddl SEP=\"$n;\" EXTERN;\n"
    "table_ddl  TEMPL \"CREATE TABLE $nom_code; ($colonnes;);\";\n"
    "colonnes   CONN colonnes CHILD=colonne SEP=\", \";\n"
    "colonne    TEMPL \"$nom_code;\";\n"
    "nom_code   ATTR nom_code;\n";

// The stream is a temporary, so the file is flushed and closed when the statement ends and the
// next run reads it whole. An existing file of that name is emptied first.
void ecrire(const char* nom, const std::string& texte) { std::ofstream(nom) << texte; }

// A file that cannot be opened reads as an empty string, like an empty file. Tests that need to
// tell the two apart ask fs::exists.
std::string lire(const char* nom)
{
    std::ifstream f(nom);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// What one run leaves to check: its record, with the exit status and journal, beside the text it
// sent to stdout and stderr.
struct sortie_lancement {
    qor_run r;
    std::string sortie, erreurs;
};

// Runs the program inside the test process with both streams captured. Googletest allows one
// capture per stream at a time, so this must not be called while another is open; both are ended
// before the result is returned and checked.
sortie_lancement lancer(std::vector<std::string> arguments)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    sortie_lancement s;
    s.r = qor_lancer(arguments, {}, "never");
    s.erreurs = testing::internal::GetCapturedStderr();
    s.sortie = testing::internal::GetCapturedStdout();
    return s;
}

// Counts line ends, not lines of text: "a\nb" gives 1, and a last line without its line end is not
// counted.
size_t lignes(const std::string& t)
{
    size_t n = 0;
    for (char c : t) n += c == '\n';
    return n;
}

TEST(LigneCommande, ModelTemplateOutputWritesTheGeneratedFileAndEndsWithZero)
{
    modele_ecrire("model.qor");
    ecrire("ddl.tpl", GABARIT);
    ecrire("out.sql", "the old output");
    // The -g form must give the same result as the plain one. The second pass starts from the
    // first pass's output, no longer from the old text.
    for (auto arguments : {std::vector<std::string>{"model.qor", "ddl.tpl", "out.sql"},
                           std::vector<std::string>{"-g", "model.qor", "ddl.tpl", "out.sql"}}) {
        SCOPED_TRACE(arguments.size());
        sortie_lancement s = lancer(arguments);
        EXPECT_EQ(s.r.statut, 0) << s.erreurs;
        EXPECT_EQ(s.erreurs, "");
        EXPECT_EQ(s.sortie, "") << "a generation prints nothing";
        EXPECT_EQ(lire("out.sql"), "CREATE TABLE CUSTOMER (ID, NAME);\nCREATE TABLE ORDERS (ID);");
        EXPECT_EQ(s.r.blocs_restants, 0u);
        EXPECT_EQ(std::count(s.r.journal.begin(), s.r.journal.end(), "fen_boucle"), 0) << "no message loop";
        int fichiers = 0;
        // The three are model.qor, ddl.tpl and out.sql. Folders are not counted, but the test
        // relies on a working folder that holds no other regular file.
        for (auto& e : fs::directory_iterator(".")) fichiers += e.is_regular_file();
        EXPECT_EQ(fichiers, 3) << "no temporary file left behind";
    }
}

TEST(LigneCommande, AFailureSaysOneThingEndsNonZeroAndKeepsTheOldOutput)
{
    modele_ecrire("model.qor");
    modele_ecrire("locked.qor", "s3cret");
    ecrire("not_a_model.qor", "a model");
    std::string octets = lire("model.qor");
    // Half of a real model still starts like one, so it must be called corrupted, while the plain
    // text above must be refused as foreign.
    ecrire("cut.qor", octets.substr(0, octets.size() / 2));
    ecrire("ddl.tpl", GABARIT);
    // A second EXTERN entry makes the starting point ambiguous, and a run without windows has
    // nobody to ask.
    ecrire("deux.tpl", std::string(GABARIT) + "autre CONN tables CHILD=table_ddl EXTERN;\n");
    ecrire("faux.tpl", "ddl CONN tables CHILD=inconnu EXTERN;\nbizarre KEYWORD;\n");
    // This template is well formed; its FILE leads out of the output's folder, so the failure
    // comes during generation, once the template and the model have been accepted.
    ecrire("evasion.tpl", "ddl CONN tables CHILD=t EXTERN;\nt TEMPL \"x\" FILE=\"../evasion.sql\";\n");
    struct cas {
        std::vector<std::string> arguments;
        const char* message;
    } cas_[] = {
        {{"model.qor", "absent.tpl", "out.sql"}, "The template file \"absent.tpl\" cannot be read."},
        {{"model.qor", "faux.tpl", "out.sql"}, "The template file \"faux.tpl\" has errors"},
        {{"model.qor", "deux.tpl", "out.sql"}, "asks which templates or conditions to use"},
        {{"model.qor", "evasion.tpl", "out.sql"}, "evasion.sql"},       /* refused while it runs */
        {{"model.qor", "ddl.tpl", "nowhere/out.sql"}, "The output file \"nowhere/out.sql\" cannot be written."},
        {{"absent.qor", "ddl.tpl", "out.sql"}, "The model \"absent.qor\" cannot be opened: No such file"},
        {{"not_a_model.qor", "ddl.tpl", "out.sql"}, "This file does not belong to "},
        {{"cut.qor", "ddl.tpl", "out.sql"}, "This file is corrupted."},
        {{"locked.qor", "ddl.tpl", "out.sql"}, "\"locked.qor\" cannot be opened: it asks for its Open password"},
    };
    for (const cas& c : cas_) {
        SCOPED_TRACE(c.arguments[1]);
        // Written afresh for each case, so that damage done by one case cannot show up as a
        // failure of the next.
        ecrire("out.sql", "the old output");
        sortie_lancement s = lancer(c.arguments);
        EXPECT_NE(s.r.statut, 0);
        EXPECT_NE(s.erreurs.find(c.message), std::string::npos) << s.erreurs;
        // rfind gives the last place of the prefix, so 0 means that it opens the text and occurs
        // just once. Two messages such as "qor: a\nqor: b" would give 7, and a missing prefix
        // npos.
        EXPECT_EQ(s.erreurs.rfind("qor: "), 0u) << "one message: " << s.erreurs;
        EXPECT_EQ(lire("out.sql"), "the old output");
        EXPECT_EQ(s.r.blocs_restants, 0u);
    }
    EXPECT_FALSE(fs::exists("../evasion.sql")) << "nothing written outside the output's folder";
}

TEST(LigneCommande, ThreeModelsAreOpenedNotGenerated)
{
    // The test writes none of these files. The complaint about the middle name shows that it was
    // taken for a model, where a generation would have read it as the template.
    sortie_lancement s = lancer({"a.qor", "b.qor", "c.qor"});
    EXPECT_NE(s.erreurs.find("\"b.qor\" cannot be opened"), std::string::npos) << s.erreurs;
    EXPECT_NE(std::count(s.r.journal.begin(), s.r.journal.end(), "fen_boucle"), 0) << "an interactive run";
}

std::string programme()
{
    // Follows the link to the running test's real path, drops the file name and its folder, then
    // goes down into bin: /b/tests/t gives /b/bin/qor. The two programs must keep this layout, and
    // /proc ties it to Linux.
    return (fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin" / "qor").string();
}

TEST(LigneCommande, TheProgramSaysOnceThatAModelCannotBeOpened)
{
    ecrire("ddl.tpl", GABARIT);
    // Taken away first, so that finding no out.sql at the end proves that the failed run created
    // none.
    fs::remove("out.sql");
    std::string qor = "'" + programme() + "'";
    // The real program runs as a separate process, so the shell's redirections replace the
    // captures. std::system returns a wait status rather than the bare exit code, hence the
    // comparison with zero alone.
    int statut = std::system((qor + " absent.qor ddl.tpl out.sql > sortie.txt 2> erreurs.txt").c_str());
    EXPECT_NE(statut, 0);
    EXPECT_EQ(lire("sortie.txt"), "");
    std::string e = lire("erreurs.txt");
    EXPECT_EQ(lignes(e), 1u) << e;
    EXPECT_NE(e.find("\"absent.qor\" cannot be opened"), std::string::npos) << e;
    EXPECT_FALSE(fs::exists("out.sql"));
}

TEST(LigneCommande, TheProgramGeneratesFromAModelFile)
{
    modele_ecrire("model.qor");
    ecrire("ddl.tpl", GABARIT);
    std::string qor = "'" + programme() + "'";
    int statut = std::system((qor + " model.qor ddl.tpl out.sql > sortie.txt 2> erreurs.txt").c_str());
    EXPECT_EQ(statut, 0) << lire("erreurs.txt");
    EXPECT_EQ(lire("erreurs.txt"), "");
    // The same text as the run inside the test process gives, here through the built program.
    EXPECT_EQ(lire("out.sql"), "CREATE TABLE CUSTOMER (ID, NAME);\nCREATE TABLE ORDERS (ID);");
}

}  // namespace
