/*
** Generate... end to end through the program's loader: the options dialog
** and what it lets the user choose, the runs that end before any file is
** asked for, a file its folder refuses, the module candidates of a model, the user's choice and the
** selection marks it leaves in the sub-schemas' aliases.
*/
#include "tests/addins/pbuilder/pb_lancer.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"

#include <filesystem>

namespace {

using pb_lancer::alertes;

// Item numbers belong to one dialog: 5 and 7 are on the options dialog, 4 is the list of the
// module selection. On the options dialog, 4 is another item, which the first test expects to be
// hidden.
enum : int32_t { IT_CODE = 5, IT_TEST = 7, IT_LISTE = 4 };

/* Generate... then `options` on dialog 21958, then whatever else is queued; Close at the end. */
void generer(pb_essai::modele& m, dlg_repondeur options, std::vector<dlg_repondeur> suite = {})
{
    // The answers are queued before Generate (item 1) is pressed, because the dialogs it opens
    // take them during the press. They are used in order: options first, then those of suite.
    // Close comes after the generation has returned.
    pb_lancer::lancer(m, [&](fenetre dlg) {
        gui_repondre_dialogue(std::move(options));
        for (auto& s : suite) gui_repondre_dialogue(std::move(s));
        simul_presser(dlg, 1);
        simul_presser(dlg, 2);
    });
}

TEST(PbGenerer, TheOptionsDialogAndTheRunsThatEndAtOnce)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        gui_journal_effacer();
        // The number of file answers still queued is kept; finding it unchanged at the end proves
        // that no file dialog took one.
        size_t fichiers = fic_script_restant();
        generer(m, [](fenetre o) {
            EXPECT_EQ(dlg_get_porte(o, IT_CODE), 1);
            EXPECT_EQ(dlg_get_porte(o, IT_TEST), 0);
            EXPECT_EQ(dlg_est_actif_item(o, IT_TEST), 1);
            for (int32_t cache : {4, 6, 8, 11, 12}) EXPECT_EQ(dlg_est_montre_item(o, cache), 0) << cache;
            // Testing data is ticked first, so that unticking application code has something to
            // undo: it must clear the box, disable it and disable OK.
            simul_presser(o, IT_TEST);
            simul_presser(o, IT_CODE);
            EXPECT_EQ(dlg_get_porte(o, IT_TEST), 0) << "no testing data without application code";
            EXPECT_EQ(dlg_est_actif_item(o, IT_TEST), 0);
            EXPECT_EQ(dlg_est_actif_item(o, 1), 0) << "OK needs application code";
            simul_presser(o, 2);
        });
        EXPECT_TRUE(alertes().empty()) << "cancelled: nothing said";
        /* Application code alone on a model without sub-schemas. */
        generer(m, [](fenetre o) { simul_presser(o, 1); });
        // The journal isn't cleared between the two runs, so this exact list also shows that the
        // cancelled one added nothing.
        EXPECT_EQ(alertes(), std::vector<std::string>{"No available interface sub-schema found, generation aborted."});
        EXPECT_EQ(fic_script_restant(), fichiers) << "no file was asked for";
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PbGenerer, TestingDataAloneGoesToTheFileChosenForIt)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        // The coded name gives the proposed file name: "Sales App" has its space replaced and its
        // capitals lowered, then gets the extension, hence "sales_app.DAT".
        m.transaction("code", [&] { essai::texte(m.b, m.projet, "projet", "nom_code", "Sales App"); });
        ii t = m.table("customer", "CUSTOMER");
        m.colonne(t, "name", "Text", 20);
        // The two characteristics are treated differently: "odbc" is taken over in capitals as
        // "ODBC", while "someone" is ignored in favour of "DBA".
        m.caracteristique(m.projet, "PB TARGET SYSTEM", "odbc");
        m.caracteristique(m.projet, "PB USERID", "someone");
        gui_journal_effacer();
        // A file left by an earlier execution would otherwise satisfy the checks on the text.
        std::filesystem::remove("gen.txt");
        // The answer names gen.DAT, but the text is read from gen.txt: the output keeps the folder
        // and base name and changes the extension.
        fic_script_ajouter((std::filesystem::current_path() / "gen.DAT").c_str());
        generer(m, [](fenetre o) {
            // Application code stays ticked by default. The model has no sub-schema, yet the run
            // goes on because testing data is asked for too; with code alone it ends with an
            // alert.
            simul_presser(o, IT_TEST);
            simul_presser(o, 1);
        });
        EXPECT_EQ(fic_script_derniere_demande().nom_propose, "sales_app.DAT") << "the project's coded name, normalised and lowered";
        EXPECT_EQ(alertes(), std::vector<std::string>{"Generation successful"});
        EXPECT_STREQ(*PB(cnx_systeme), "ODBC");
        EXPECT_STREQ(*PB(cnx_utilisateur), "DBA") << "whatever the project says";
        std::string texte = essai::lire_fichier("gen.txt");
        EXPECT_FALSE(texte.empty());
        // Each LF is looked up and the character before it must be CR. Testing p > 0 first keeps p
        // - 1 in range when the text begins with LF. An empty text would skip the loop, hence the
        // check above.
        for (size_t p = texte.find('\n'); p != std::string::npos; p = texte.find('\n', p + 1))
            ASSERT_TRUE(p > 0 && texte[p - 1] == '\r') << "every line ends with CR LF";
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A folder that refuses the stream's file: the refusal is said, and no success after it. */
TEST(PbGenerer, AFileTheFolderRefusesIsNoSuccessfulGeneration)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        ii t = m.table("customer", "CUSTOMER");
        m.colonne(t, "name", "Text", 20);
        gui_journal_effacer();
        fic_script_ajouter((std::filesystem::current_path() / "absent" / "gen.DAT").c_str());
        // The refusal goes to the error stream and not to an alert, so the capture has to enclose
        // the whole generation.
        testing::internal::CaptureStderr();
        generer(m, [](fenetre o) {
            simul_presser(o, IT_TEST);
            simul_presser(o, 1);
        });
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("/absent/"), std::string::npos) << "the refusal is said: " << err;
        EXPECT_EQ(alertes(), std::vector<std::string>{});
        // The generation must not create the missing folder to get its file through.
        EXPECT_FALSE(std::filesystem::exists("absent"));
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* Five sub-schemas: three candidates (one already marked, one without a highlighted table), two not. */
struct modules {
    // The candidates appear in the list in creation order: ventes is row 0, stock row 1 and terne
    // row 2. The tests rely on these indexes.
    ii ventes, stock, divers, tard, terne;
};
modules modules_creer(pb_essai::modele& m)
{
    modules s;
    auto sous = [&](const char* local, const char* alias, const char* categorie, const char* action, bool evidence) {
        ii x = m.sous_schema(local, local, alias);
        ii t = m.table_de(x, local, local, nullptr);
        // Every sub-schema gets this action, including the two that are no candidates, so it isn't
        // enough to qualify one. The second action, with its category and name, makes the
        // difference.
        m.action(x, t, "Update", "Other Window");
        m.action(x, t, categorie, action);
        m.evidence(x, t, evidence);
        return x;
    };
    // An alias that begins with a slash marks a sub-schema as not chosen, so this one starts
    // unselected while stock, with "word", starts selected.
    s.ventes = sous("sales", "/old", "Query", "Customer Window", true);
    s.stock = sous("stock", "word", "DISPLAY", "Stock Window", true);
    s.divers = sous("misc", nullptr, "Navigation", "Misc Window", true);
    // Same category as sales and a name that also ends in "window", but 34 characters long: the
    // length is what rules it out.
    s.tard = sous("late", nullptr, "Query", "a name far too long for it, WINDOW", true);
    s.terne = sous("plain", nullptr, "Interrogation", "Item fenetre", false);
    return s;
}

std::string alias(pb_essai::modele& m, const ii& sous)
{
    // The alias isn't held by the sub-schema but by the representation joined to it. An alias
    // without a value reads as "<null>".
    ii rep{};
    bdut_join(m.b, &sous, essai::attr("repres_velq", "le_represent"), &rep);
    return essai::lire(m.b, rep, "represent", "alias");
}

TEST(PbGenerer, TheChoiceOfModulesIsMarkedInTheModel)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        modules s = modules_creer(m);
        gui_journal_effacer();
        std::vector<dlg_repondeur> suite;
        suite.push_back([](fenetre l) {
            ASSERT_EQ(liste_get_nb(l, IT_LISTE), 3) << "sales, stock and plain";
            EXPECT_EQ(liste_get_nb_select(l, IT_LISTE), 1) << "only stock: sales is marked, plain has no entry window";
            // Searching from -1 gives the first selected row, here 1, which is stock.
            EXPECT_EQ(liste_get_suivant(l, IT_LISTE, -1), 1);
            // The last argument adds row 0 to the selection instead of replacing it: sales and
            // stock are then both chosen, and plain is not.
            simul_liste_choisir(l, IT_LISTE, 0, 1);
            simul_presser(l, 1);
        });
        // The file prompt follows the module selection, so its cancellation is queued too. The
        // marks are written before it, which is why the aliases change although the run is
        // aborted.
        fic_script_ajouter(nullptr);
        generer(m, [](fenetre o) { simul_presser(o, 1); }, std::move(suite));
        EXPECT_EQ(alias(m, s.ventes), "old") << "chosen: its slashes go";
        EXPECT_EQ(alias(m, s.stock), "word");
        EXPECT_EQ(alias(m, s.terne), "//") << "not chosen and no alias: \"//  \", kept without its trailing blanks";
        EXPECT_EQ(alias(m, s.divers), "<null>");
        EXPECT_EQ(alias(m, s.tard), "<null>");
        EXPECT_EQ(alertes(), std::vector<std::string>{"Generation Aborted"}) << "the file dialog was cancelled";

        /* Now only plain, which has no entry window: marked, and the question answered No. */
        gui_journal_effacer();
        // The vector was moved from by the previous run, so its content is unspecified until it is
        // cleared.
        suite.clear();
        suite.push_back([](fenetre l) {
            // The marks of the first run come back as the initial selection: sales has lost its
            // slash and joins stock, while plain carries "//" and stays out.
            EXPECT_EQ(liste_get_nb_select(l, IT_LISTE), 2);
            // Index -1 addresses all rows, so the selection is emptied before plain, row 2,
            // becomes the sole choice.
            liste_select(l, IT_LISTE, -1, 0);
            simul_liste_choisir(l, IT_LISTE, 2);
            simul_presser(l, 1);
        });
        // No drops the sub-schemas that have no entry window. Plain was the one chosen, so nothing
        // remains and the second alert follows.
        gui_repondre_alerte(REP_NON);
        generer(m, [](fenetre o) { simul_presser(o, 1); }, std::move(suite));
        // Sales and stock were deselected and each gets its slash: "old" becomes "/old" and "word"
        // becomes "/word".
        EXPECT_EQ(alias(m, s.ventes), "/old");
        EXPECT_EQ(alias(m, s.stock), "/word");
        EXPECT_EQ(alias(m, s.terne), "//");
        std::vector<std::string> dits = alertes();
        ASSERT_EQ(dits.size(), 2u);
        // rfind from position 0 can match at the start only, so this tests the beginning of the
        // message and leaves the rest free.
        EXPECT_EQ(dits[0].rfind("For some subschemas, no entry window has been defined.", 0), 0u);
        EXPECT_EQ(dits[1], "At least one sub-schema must be selected, Generation Aborted");

        /* Cancel in the module selection: no mark, and the run ends. */
        gui_journal_effacer();
        suite.clear();
        suite.push_back([](fenetre l) {
            // Sales is selected before the cancellation: had the choice been applied, "/old" would
            // have lost its slash.
            simul_liste_choisir(l, IT_LISTE, 0);
            simul_presser(l, 2);
        });
        generer(m, [](fenetre o) { simul_presser(o, 1); }, std::move(suite));
        EXPECT_EQ(alias(m, s.ventes), "/old");
        EXPECT_EQ(alertes(), std::vector<std::string>{"Generation Aborted"});
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PbGenerer, TestingDataAreWrittenWhenNoModuleIsChosen)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        modules_creer(m);
        gui_journal_effacer();
        std::vector<dlg_repondeur> suite;
        suite.push_back([](fenetre l) {
            // Stock is preselected, so the selection has to be emptied before OK for no module to
            // be chosen.
            liste_select(l, IT_LISTE, -1, 0);
            simul_presser(l, 1);
        });
        std::filesystem::remove("data.txt");
        fic_script_ajouter((std::filesystem::current_path() / "data.DAT").c_str());
        generer(m, [](fenetre o) {
            simul_presser(o, IT_TEST);
            simul_presser(o, 1);
        }, std::move(suite));
        // This model sets no coded name for the project, so just the four characters of the
        // extension are compared.
        EXPECT_EQ(fic_script_derniere_demande().nom_propose.substr(fic_script_derniere_demande().nom_propose.size() - 4), ".DAT");
        // The alert ends the application code alone: the testing data, ticked in the same run,
        // still reach data.txt.
        EXPECT_EQ(alertes(), std::vector<std::string>{"At least one sub-schema must be selected, Generation Aborted"});
        EXPECT_TRUE(std::filesystem::exists("data.txt")) << "the testing data have a file to go to";
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
