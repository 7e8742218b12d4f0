/*
** Target System Plug-In > Reverse Engineering's wizard, answered by a
** script over a live SQLite database: the target picked in the first part,
** the kinds, the options, the scope page's tables (one left out), and the
** reverse it runs into a new schema; "Back" returns to the first part with
** its choices; the kinds and options pages follow their buttons; a file
** that is not an extraction file is refused.  On Qt (offscreen) the scope
** page is shown for real and checked in its pixels.
*/
#include "../shell/qor_test.h"
#include "../../platform/base/gui/png_lu.h"
#include "tests/modeller/targethost/base_directe.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/commands/voisins_commandes.h"
#include "modeller/targethost/cible_connexion.h"
#include "modeller/targethost/cible_reverse.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"

#include <set>

namespace {

// This target has id 520, the value the tests send to pick it in a popup. Its library is given as
// a bare name; a name that carries a folder is refused, as ALibraryNamedWithAFolderIsNotLoaded
// checks.
const char* const TYP_SQLITE =
    "FILE = { TARGET ID = 520, NAME = EssaiLite, VERSION = 1, DLL E = qor_essai_cible }\n"
    "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\nCONCEPTS INTERNAL NUMBER = { }\n"
    "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, INTEGER, TEXT }\nUSER FIELD LIST = { }\n";

// Id 500 is the number given to essai::modele_creer in the extraction file test, so that the
// model's schema and this target belong together.
const char* const TYP_500 =
    "FILE = { TARGET ID = 500, NAME = Essai, DLL E = qor_essai_cible, TEMPLATE = essai.tpl }\n"
    "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\nCONCEPTS INTERNAL NUMBER = { }\n"
    "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, int, int }\nUSER FIELD LIST = { }\n";

// Gives the window of page i of the wizard now open, or 0 when there is none, which is why callers
// check it before use. The index counts within the part on screen: page(0) is the source page in
// the first part, then the kinds page in the second, where 1 is the options and 2 the scope.
fenetre page(int32_t i)
{
    onglet_descripteur* o = rev_assistant_en_cours();
    return o ? onglet_page_fenetre(o, i) : 0;
}

// Picks a target by sending the page the popup's command event directly, without opening the menu:
// w[1] is the popup's item, 4 on this page, and w[2] the target's id.
void cible_choisir(fenetre p, int32_t id)
{
    fen_evt e;
    e.w[0] = EV_POPUP_COMMANDE;
    e.w[1] = 4;
    e.w[2] = uint32_t(id);
    fm_send(p, &e);
}

// Leaves a live connection to a fresh SQLite file holding three tables, with target 520 as the one
// offered. Call it inside qor_lancer. The caller then disconnects, forgets the targets, and
// removes ODBCINI from the environment once the run is over.
void base_preparer(const char* fichier)
{
    essai::dossier_cibles({{"lite.typ", TYP_SQLITE}}, false);
    // A file left by an earlier run would already hold the tables, and the CREATE TABLE statements
    // below would fail on it.
    std::filesystem::remove(fichier);
    std::string base = directe::source_sqlite(fichier);
    std::string chaine = "DRIVER=" + directe::pilote_odbc("libsqlite3odbc.so") + ";DATABASE=" + base;
    // SQL_DRIVER_NOPROMPT makes the driver connect from the string alone, so no driver dialog can
    // appear and wait for an answer.
    ASSERT_EQ(cible_odbc_connecter_chaine(chaine.c_str(), SQL_DRIVER_NOPROMPT), 1);
    // The names are in alphabetical order, so the scope list shows client, commande and produit at
    // rows 0, 1 and 2; the first test relies on commande being row 1.
    directe::executer({"CREATE TABLE client (id INTEGER NOT NULL, nom TEXT)", "CREATE TABLE commande (no INTEGER)",
                       "CREATE TABLE produit (ref TEXT)"});
}

// Reads back what a reverse created: from the last project to its schema, then through that
// schema's tables. The result is a set, so the order in which the tables come does not matter to
// the tests.
std::set<std::string> tables_du_dernier_projet()
{
    bd_base* b = base_courante();
    ii projet{}, schema{}, t{};
    // Projects are numbered from 0, so with 3 projects the last is number 2. The base must hold at
    // least one, and the reverse under test must be the latest to have added one.
    bd_get_ii_projet(b, bd_get_nb_projet(b) - 1, &projet);
    bdut_join(b, &projet, essai::attr("projet", "les_repres_velq"), &schema);
    std::set<std::string> r;
    ii_enum e;
    // Each step of the enumeration puts the next table in t, which is read before the following
    // step replaces it. ii_enum_fin closes what ii_enum_debut opened.
    ii_enum_debut(b, &e, 0, &schema, essai::attr("repres_velq", "les_table"), &t);
    while (ii_enum_suivant(&e)) r.insert(essai::lire(b, t, "table", "nom"));
    ii_enum_fin(&e);
    return r;
}

// Keeps the texts of the alert boxes from the GUI journal, in the order they were shown. The
// journal also holds other kinds of trace, and keeps growing, so callers empty it just before the
// action they check.
std::vector<std::string> alertes()
{
    std::vector<std::string> v;
    for (const gui_trace& t : gui_journal())
        if (t.genre == "alerte") v.push_back(t.texte);
    return v;
}

TEST(RevAssistant, TheScriptedWizardReversesTheTablesKeptIntoANewSchema)
{
    std::set<std::string> tables;
    std::vector<std::string> messages;
    // Everything that touches the base or the windows happens inside this function. What the test
    // compares is copied to variables outside it, so that the checks can follow the end of the
    // run, along with its status and its count of blocks left.
    qor_run r = qor_lancer({}, [&] {
        base_preparer("assistant.db");
        int passes = 0;
        // Answers are queued before the wizard starts, because the call that starts it returns
        // only when it is closed. Each answer serves one dialog, in the order queued: first part,
        // second part (Back), first part again, second part.
        gui_repondre_dialogue([&](fenetre w) {
            fenetre p = page(0);
            ASSERT_NE(p, 0u);
            EXPECT_EQ(dlg_get_choix(p, 5, 6), 5) << "the active connection by default";
            EXPECT_EQ(dlg_libelle(p, 9), "Connected");
            EXPECT_EQ(dlg_est_actif_item(w, 1), 0) << "no library yet: no going on";
            EXPECT_EQ(dlg_est_actif_item(p, 7), 0) << "\"Open...\" only for a file";
            // The same button is checked before and after this line, which shows that picking the
            // target is what enables it.
            cible_choisir(p, 520);
            EXPECT_EQ(dlg_est_actif_item(w, 1), 1) << "the library accepted the connection";
            passes++;
            simul_presser(w, 1);
        });
        /* The second part: Back to the first, which keeps its choices, then on again. */
        gui_repondre_dialogue([&](fenetre w) { simul_presser(w, BOUTON_PRECEDENT); });
        // This answer goes on without picking a target, so it works only if the first part has
        // kept its choice. It is also the second of the two passes counted.
        gui_repondre_dialogue([&](fenetre w) {
            EXPECT_EQ(dlg_est_actif_item(w, 1), 1) << "the target picked stays";
            passes++;
            simul_presser(w, 1);
        });
        gui_repondre_dialogue([&](fenetre w) {
            fenetre p1 = page(0);
            ASSERT_NE(p1, 0u);
            EXPECT_EQ(liste_get_nb(p1, 11), 2) << "tables and views";
            simul_presser(w, BOUTON_SUIVANT);
            fenetre p2 = page(1);
            ASSERT_NE(p2, 0u);
            EXPECT_EQ(dlg_get_porte(p2, 7), 1) << "graphical representations by default";
            simul_presser(w, BOUTON_SUIVANT);
            fenetre p3 = page(2);
            ASSERT_NE(p3, 0u);
            // The SQLite connection gives no owner, so its tables are grouped under a single row
            // with this placeholder.
            ASSERT_EQ(liste_get_nb(p3, 5), 1);
            char t[64];
            liste_get_texte(p3, 5, 0, 1, t, sizeof t);
            EXPECT_STREQ(t, "<Unspecified>");
            ASSERT_EQ(liste_get_nb(p3, 11), 3);
            liste_get_texte(p3, 11, 1, 1, t, sizeof t);
            EXPECT_STREQ(t, "commande");
            // A click in column 0 changes the row's check. The tables start checked, so this one
            // click leaves commande out, and the reverse brings client and produit alone.
            simul_liste_clic(p3, 11, 1, 0);
            simul_presser(w, 1);
        });
        // Emptied here so that the alerts read below come from the wizard and not from the
        // preparation.
        gui_journal_effacer();
        cible_reverse_assistant(base_courante(), nullptr, nullptr);
        EXPECT_EQ(passes, 2);
        messages = alertes();
        tables = tables_du_dernier_projet();
        // The queued answers hold references to local variables such as passes, so they are
        // dropped before this function ends.
        gui_repondeurs_effacer();
        cible_deconnecter();
        cibles_oublier();
    });
    // The environment belongs to the whole process, so without this the setting would last into
    // the tests that follow.
    unsetenv("ODBCINI");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_EQ(tables, (std::set<std::string>{"client", "produit"}));
    EXPECT_EQ(messages, (std::vector<std::string>{"Reverse completed."}));
}

// Cancels from the first part after a bad file, so the only alert expected is the refusal. The
// wizard is opened with no schema, which is why the current schema choice must be greyed.
TEST(RevAssistant, AFileThatIsNotAnExtractionFileIsRefusedAndCurrentSchemaNeedsOne)
{
    std::vector<std::string> messages;
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"lite.typ", TYP_SQLITE}}, false);
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the wizard opens the file. It has two header lines and then a line that is none.
        std::ofstream("pas_une_extraction.txt") << "--Interface: x\n--DBMSID: 520\nnothing else\n";
        // Queues the name that the file chooser will return when "Open..." is pressed below.
        fic_script_ajouter("pas_une_extraction.txt");
        gui_repondre_dialogue([&](fenetre w) {
            fenetre p = page(0);
            ASSERT_NE(p, 0u);
            EXPECT_EQ(dlg_est_actif_item(p, 17), 0) << "no schema: no current schema";
            // Choosing a file as the source swaps the buttons: "Open..." becomes active and item 8
            // is greyed. Item 7 must be active before it can be pressed.
            simul_presser(p, 6);
            EXPECT_EQ(dlg_est_actif_item(p, 7), 1);
            EXPECT_EQ(dlg_est_actif_item(p, 8), 0);
            simul_presser(p, 7);
            // The refused file leaves the page with no usable source, so the button that goes on
            // stays off and the dialog is left through item 2.
            EXPECT_EQ(dlg_est_actif_item(w, 1), 0);
            simul_presser(w, 2);
        });
        gui_journal_effacer();
        cible_reverse_assistant(base_courante(), nullptr, nullptr);
        messages = alertes();
        gui_repondeurs_effacer();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Cannot find some information in the extracted file. File is not valid or may be corrupted."}));
}

TEST(RevAssistant, OnQtTheScopePageShowsTheTables)
{
    // Set before qor_lancer, since the run reads its choice of backend when it starts.
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    qor_run r = qor_lancer({}, [&] {
        // Noted during the run and compared afterwards, so that the test fails if another backend
        // was used instead of Qt.
        backend = gui_backend();
        base_preparer("qt.db");
        gui_repondre_dialogue([&](fenetre w) {
            cible_choisir(page(0), 520);
            simul_presser(w, 1);
        });
        gui_repondre_dialogue([&](fenetre w) {
            simul_presser(w, BOUTON_SUIVANT);
            simul_presser(w, BOUTON_SUIVANT);
            fenetre p3 = page(2);
            ASSERT_NE(p3, 0u);
            // Selecting the owner draws the highlighted row that the pixel count looks for, so it
            // comes before the capture.
            simul_liste_choisir(p3, 5, 0);
            EXPECT_EQ(gui_capturer(p3, "portee.png"), 1);
            // Leaves through item 2: this test needs the picture and not a reverse.
            simul_presser(w, 2);
        });
        cible_reverse_assistant(base_courante(), nullptr, nullptr);
        cible_deconnecter();
        cibles_oublier();
        // The Qt runs end by closing the desktop window. The event is posted, not sent, so it
        // waits in the queue and is handled after this function has returned.
        fen_evt fermer;
        fermer.w[0] = EV_FERMER;
        fm_poster(appli()->bureau, fermer);
    });
    unsetenv("QOR_GUI");
    unsetenv("ODBCINI");
    EXPECT_EQ(backend, "qt");
    EXPECT_EQ(r.statut, 0);
    // The picture is read after the run, from the file the capture wrote. The zones below are
    // fractions of its size, so they follow the window if it is drawn larger or smaller.
    png_lu im;
    ASSERT_TRUE(png_lire("portee.png", im));
    ASSERT_GT(im.l, 200);
    /* The side picture at the left; the owner selected in its list; the tables' names in theirs. */
    int bleus = 0, choisi = 0, sombres_tables = 0;
    // The left quarter is the side picture's place. A pixel counts as blue when its third
    // component is above 100 and exceeds the first by more than 60: (40, 80, 160) counts, while
    // white does not, as 255 is not above 255 + 60. The sum is done in int, so it cannot wrap.
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.l / 4; ++x) {
            const uint8_t* p = im.px(x, y);
            bleus += p[2] > 100 && p[2] > p[0] + 60;
        }
    // The band leaves out the top tenth and the bottom third, away from the lists. For a picture
    // 600 wide and 400 high it covers rows 40 to 265, with the owners' list in columns 162 to 359
    // and the tables' in 384 to 581.
    for (int y = im.h / 10; y < im.h * 2 / 3; ++y) {
        for (int x = im.l * 27 / 100; x < im.l * 60 / 100; ++x) {
            const uint8_t* p = im.px(x, y);
            // A higher floor than for the side picture, 150 instead of 100, so that only a bright
            // blue such as a selected row's counts.
            choisi += p[2] > 150 && p[2] > p[0] + 60;
        }
        for (int x = im.l * 64 / 100; x < im.l * 97 / 100; ++x) sombres_tables += im.noir(x, y);
    }
    EXPECT_GT(bleus, 500) << "no side picture";
    EXPECT_GT(choisi, 300) << "no owner selected in the list";
    EXPECT_GT(sombres_tables, 60) << "no table names in the list";
}

}  // namespace

namespace {

/* A target that writes extraction scripts through the test library. */
const char* const TYP_EXTRACTION = "FILE = { TARGET ID = 49, NAME = Extraction, VERSION = 2, ROOT ID = 55, "
                                   "DLL E = qor_essai_cible }\nFIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\n"
                                   "CONCEPTS INTERNAL NUMBER = { }\nBASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, int }\n"
                                   "USER FIELD LIST = { }\n";

/* Build Database Extraction File's first dialog: the target chosen in its popup. */
void extraction_cible_choisir(fenetre f, int32_t id)
{
    fen_evt e;
    e.w[0] = EV_POPUP_COMMANDE;
    // In this dialog the target popup is item 5, whereas it is item 4 on the wizard's page, hence
    // a helper for each.
    e.w[1] = 5;
    e.w[2] = id;
    fm_send(f, &e);
}

/* Build Database Extraction File: the target, then the database and the owners typed in; the library
** writes its script with the scope's condition, every owner a literal (the default owner as its expression). */
TEST(RevAssistant, TheExtractionCommandHandsTheTypedScopeToTheLibrarysScript)
{
    std::string script;
    std::vector<std::string> cibles_offertes;
    qor_run r = qor_lancer({}, [&] {
        // Two targets are installed, but only the first can extract, so the popup's filter has
        // something to leave out.
        essai::dossier_cibles({{"x.typ", TYP_EXTRACTION}, {"lite.typ", TYP_SQLITE}}, false);
        gui_repondre_dialogue([&](fenetre f) {
            menu_h m = dlg_get_popup(f, 5);
            char t[128] = "";
            menu_get_texte(m, 49, t, sizeof t);
            cibles_offertes.push_back(t);
            // t still holds "Extraction 2" here, so the empty text expected for 520 shows both
            // that the popup has no such entry and that the call clears the buffer when it finds
            // none.
            menu_get_texte(m, 520, t, sizeof t);
            cibles_offertes.push_back(t);
            EXPECT_EQ(dlg_est_actif_item(f, 1), 0);
            extraction_cible_choisir(f, 49);
            EXPECT_EQ(dlg_est_montre_item(f, 8), 0) << "no keyspace but for Cassandra";
            simul_presser(f, 1);
        });
        gui_repondre_dialogue([&](fenetre f) {
            EXPECT_EQ(liste_get_nb(f, 5), 2);
            EXPECT_EQ(dlg_libelle(f, 9), "CURRENT_USER") << "the default owner";
            EXPECT_EQ(dlg_est_actif_item(f, 10), 0) << "no scope without a connection";
            EXPECT_EQ(dlg_est_actif_item(f, 1), 0) << "no database yet";
            simul_saisir(f, 7, "ventes");
            // This one line tries three rules: the text is split at commas and the spaces around
            // each name are dropped; the quote in o'neil is doubled in its literal; and
            // current_user, in any case, is written as the bare expression CURRENT_USER.
            simul_saisir(f, 9, "dbo, o'neil , current_user");
            simul_liste_clic(f, 5, 1, 0);
            // Active only now that both a database and an owner are given; it was off while the
            // database was empty.
            EXPECT_EQ(dlg_est_actif_item(f, 1), 1);
            simul_presser(f, 1);
        });
        cible_extraction_dlg();
        script = essai::lire_fichier("extraction.sql");
        gui_repondeurs_effacer();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_EQ(cibles_offertes, (std::vector<std::string>{"Extraction 2", ""})) << "only the targets that extract";
    EXPECT_EQ(script, "-- ventes 80\nSELECT * FROM t WHERE (o.name = 'dbo' OR\no.name = 'o''neil' OR\no.name = CURRENT_USER)\n");
}

/* An extraction file's header value longer than its field keeps whole letters. */
TEST(RevAssistant, ALongAccentedDatabaseInAnExtractionHeaderIsCutAtAWholeLetter)
{
    std::string e_aigu;
    // Each letter takes two bytes in UTF-8, so the value is 300 bytes long, plus the "a" put
    // before it, more than the header's field can hold.
    for (int i = 0; i < 150; ++i) e_aigu += "\u00e9";
    std::string base;
    qor_run r = qor_lancer({}, [&] {
        const std::string texte = "--Interface: i\n--Version: v\n--Database: a" + e_aigu + "\n--DBMSID: 49\n--DBMS: x\n";
        es_flux flux{};
        ASSERT_EQ(es_ouvrir_memoire(qor_ctx(), &flux, texte.data(), texte.size()), 0);
        extraction_entete e{};
        EXPECT_EQ(extraction_entete_lire(&e, &flux), 1);
        base = e.database;
        es_abandonner(qor_ctx(), &flux);
    });
    EXPECT_EQ(r.statut, 0);
    // What is kept is 1 + 2 * 119 = 239 bytes. The leading "a" shifts each accented letter to an
    // odd offset, so one byte more would be half a letter.
    EXPECT_EQ(base, "a" + e_aigu.substr(0, 2 * 119));
}

/* An owner typed in "Users :" longer than its scope row is cut at a whole letter. */
TEST(RevAssistant, ALongTypedOwnerIsCutAtAWholeLetter)
{
    std::string e_aigu, script;
    // That makes 201 bytes with the "a" in front, well beyond what a scope row holds.
    for (int i = 0; i < 100; ++i) e_aigu += "\u00e9";
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"x.typ", TYP_EXTRACTION}}, false);
        gui_repondre_dialogue([&](fenetre f) {
            extraction_cible_choisir(f, 49);
            simul_presser(f, 1);
        });
        gui_repondre_dialogue([&](fenetre f) {
            simul_saisir(f, 7, "ventes");
            simul_saisir(f, 9, ("a" + e_aigu).c_str());
            simul_presser(f, 1);
        });
        cible_extraction_dlg();
        script = essai::lire_fichier("extraction.sql");
        gui_repondeurs_effacer();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    // The name kept is 1 + 2 * 63 = 127 bytes. The closing quote is part of the text looked for,
    // so a longer name in the script would not match.
    EXPECT_NE(script.find("o.name = 'a" + e_aigu.substr(0, 2 * 63) + "'"), std::string::npos) << script;
}

/* Scope... over a live connection: the owner selected at first is the selected row, its tables listed;
** the popup names the kind listed; the dialog closed without OK still leaves its owners in "Users :" (an owner unchecked there is
** no longer shown as the scope, and Build waits for one). */
TEST(RevAssistant, TheExtractionScopeDialogOpensOnTheSelectedOwnerAndShowsWhatItLeft)
{
    // The starting values differ from the expected ones, so an answer that is never called makes
    // the test fail instead of passing unnoticed.
    int32_t lignes_choisies = -1, tables = -1, vues = -1, build = -1;
    std::string users = "?", genre;
    qor_run r = qor_lancer({}, [&] {
        base_preparer("portee.db");
        // Comes after base_preparer, which installs a target folder of its own with lite.typ
        // alone. The connection made there stays open and is what the Scope button needs.
        essai::dossier_cibles({{"x.typ", TYP_EXTRACTION}, {"lite.typ", TYP_SQLITE}}, false);
        gui_repondre_dialogue([&](fenetre f) {
            extraction_cible_choisir(f, 49);
            simul_presser(f, 1);
        });
        gui_repondre_dialogue([&](fenetre f) {
            simul_saisir(f, 7, "ventes");
            // Scope... opens the third dialog from within this press, and its answer, queued
            // below, runs before the press returns. The next two lines therefore read what that
            // dialog left behind.
            simul_presser(f, 10);
            users = dlg_libelle(f, 9);
            build = dlg_est_actif_item(f, 1);
            simul_presser(f, 2);
        });
        // Counts are taken in sequence: the selection and the tables as the dialog opens, then the
        // views once the popup has changed the kind. The base has three tables and no view, hence
        // 3 and then 0.
        gui_repondre_dialogue([&](fenetre f) {
            lignes_choisies = liste_get_nb_select(f, 5);
            tables = liste_get_nb(f, 8);
            fen_evt e;
            e.w[0] = EV_POPUP_COMMANDE;
            e.w[1] = 7;
            e.w[2] = 2;
            fm_send(f, &e);
            genre = dlg_libelle(f, 7);
            vues = liste_get_nb(f, 8);
            // Unchecks the only owner. "Users :" is then empty, and Build stays off although a
            // database name was typed.
            simul_liste_clic(f, 5, 0, 0);
            // Closes the window itself instead of pressing OK, the path on which the owners must
            // still be handed back.
            simul_fermer(f);
        });
        cible_extraction_dlg();
        gui_repondeurs_effacer();
        cible_deconnecter();
        cibles_oublier();
    });
    unsetenv("ODBCINI");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_EQ(lignes_choisies, 1) << "the owner selected at first is the selected row";
    EXPECT_EQ(tables, 3) << "its tables shown at once";
    EXPECT_EQ(genre, "View") << "the kind chosen in the popup";
    EXPECT_EQ(vues, 0);
    EXPECT_EQ(users, "") << "the owner unchecked before the close";
    EXPECT_EQ(build, 0);
}

/* On Qt (offscreen) the extraction's Scope dialog opens on its selected owner: the row highlighted at the
** left, its tables' names at the right. */
TEST(RevAssistant, OnQtTheExtractionScopeDialogShowsTheSelectedOwnersTables)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    qor_run r = qor_lancer({}, [&] {
        backend = gui_backend();
        base_preparer("qt_portee.db");
        essai::dossier_cibles({{"x.typ", TYP_EXTRACTION}, {"lite.typ", TYP_SQLITE}}, false);
        gui_repondre_dialogue([&](fenetre f) {
            extraction_cible_choisir(f, 49);
            simul_presser(f, 1);
        });
        gui_repondre_dialogue([&](fenetre f) {
            // The scope dialog is captured and closed inside this press; then item 2 leaves the
            // command without building a script.
            simul_presser(f, 10);
            simul_presser(f, 2);
        });
        gui_repondre_dialogue([&](fenetre f) {
            // Captured as the dialog opens, with no row chosen by the test, so the highlight found
            // in the picture is the dialog's own selection.
            EXPECT_EQ(gui_capturer(f, "portee_extraction.png"), 1);
            simul_presser(f, 1);
        });
        cible_extraction_dlg();
        gui_repondeurs_effacer();
        cible_deconnecter();
        cibles_oublier();
        fen_evt fermer;
        fermer.w[0] = EV_FERMER;
        fm_poster(appli()->bureau, fermer);
    });
    unsetenv("QOR_GUI");
    unsetenv("ODBCINI");
    EXPECT_EQ(backend, "qt");
    EXPECT_EQ(r.statut, 0);
    png_lu im;
    ASSERT_TRUE(png_lire("portee_extraction.png", im));
    ASSERT_GT(im.l, 200);
    int choisi = 0, sombres_tables = 0;
    // For a picture 600 wide and 400 high, this covers rows 44 to 299, with the owners in columns
    // 24 to 281 and the tables in 318 to 575. The blue test is the one used for the wizard's owner
    // list.
    for (int y = im.h * 11 / 100; y < im.h * 3 / 4; ++y) {
        for (int x = im.l * 4 / 100; x < im.l * 47 / 100; ++x) {
            const uint8_t* p = im.px(x, y);
            choisi += p[2] > 150 && p[2] > p[0] + 60;
        }
        for (int x = im.l * 53 / 100; x < im.l * 96 / 100; ++x) sombres_tables += im.noir(x, y);
    }
    EXPECT_GT(choisi, 300) << "no owner selected in the list";
    EXPECT_GT(sombres_tables, 60) << "no table names in the list";
}

/* A library named with a folder in its ".typ" file is not loaded for a reverse or an extraction, as for
** the other commands: the file is reported not installed. */
TEST(RevAssistant, ALibraryNamedWithAFolderIsNotLoaded)
{
    // Both start at values the test refuses, so neither check can pass unless the calls below have
    // set them.
    bool charge = true;
    int inverse = -1;
    std::vector<std::string> messages;
    qor_run r = qor_lancer({}, [&] {
        const char* const typ = "FILE = { TARGET ID = 49, NAME = Ailleurs, ROOT ID = 55, "
                                "DLL E = ../target_s/qor_essai_cible }\nFIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\n"
                                "CONCEPTS INTERNAL NUMBER = { }\nBASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, int }\n"
                                "USER FIELD LIST = { }\n";
        essai::dossier_cibles({{"x.typ", typ}}, false);
        gui_journal_effacer();
        cible_descripteur* d = rev_lib_charger(49);
        charge = d != nullptr;
        // Should the library be loaded after all, it is closed here, so the failure shows as
        // charge and not also as blocks left over.
        if (d) cible_pilote_fermer(d);
        /* Nor when an extraction file of that target is reversed without windows. */
        std::ofstream("x.ext") << "vq_rem  --***** DO NOT MODIFY HEADER *****\nvq_rem  --Interface:QOR-TEST\n"
                                  "vq_rem  --Version:1.0\nvq_rem  --Database:ventes\nvq_rem  --DBMSID:49\n"
                                  "vq_rem  --DBMS:Ailleurs\nvq_rem  --******** END OF HEADER *********\n";
        // The 0 returned means that nothing was reversed. The header's DBMSID of 49 leads to the
        // same target, and so to the same refusal, this time from the file's side.
        inverse = cible_reverse_fichier("x.ext", 0);
        messages = alertes();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_FALSE(charge);
    EXPECT_EQ(inverse, 0);
    // One message comes from loading the library directly and one from reversing the file, so both
    // paths must report it.
    ASSERT_EQ(messages.size(), 2u);
    for (const std::string& m : messages) EXPECT_NE(m.find("is not installed"), std::string::npos) << m;
}

/* A Cassandra target: its keyspace group shows, and the keyspace typed there reaches the library as
** it is loaded (the NoSQL library's converter takes it from nowhere else). */
TEST(RevAssistant, TheKeyspaceTypedForACassandraTargetReachesItsLibrary)
{
    std::string script;
    int montre = -1;
    qor_run r = qor_lancer({}, [&] {
        const char* const typ = "FILE = { TARGET ID = 116, NAME = Cassandra, VERSION = 3, "
                                "DLL E = qor_essai_cible }\nFIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\n"
                                "CONCEPTS INTERNAL NUMBER = { }\nBASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, int }\n"
                                "USER FIELD LIST = { }\n";
        essai::dossier_cibles({{"c.typ", typ}}, false);
        // Other tests write a script under this name. Removing it makes sure that the text read
        // below was produced by this run.
        std::filesystem::remove("extraction.sql");
        gui_repondre_dialogue([&](fenetre f) {
            extraction_cible_choisir(f, 116);
            montre = dlg_est_montre_item(f, 8);
            simul_saisir(f, 8, "ventes_ks");
            simul_presser(f, 1);
        });
        cible_extraction_dlg();
        script = essai::lire_fichier("extraction.sql");
        gui_repondeurs_effacer();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_EQ(montre, 1) << "the keyspace group of a Cassandra target";
    EXPECT_EQ(script, "keyspace: ventes_ks\n");
}

/* A keyspace typed for a Cassandra target that the user then leaves for another stays behind: the other
** target's "Database :" does not show it. */
TEST(RevAssistant, AKeyspaceLeftWithItsCassandraTargetIsNoDatabaseName)
{
    // Starts as "?" because the expected result is an empty text: an answer that never ran would
    // otherwise look like a success.
    std::string base = "?";
    qor_run r = qor_lancer({}, [&] {
        const char* const typ = "FILE = { TARGET ID = 116, NAME = Cassandra, VERSION = 3, "
                                "DLL E = qor_essai_cible }\nFIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\n"
                                "CONCEPTS INTERNAL NUMBER = { }\nBASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, int }\n"
                                "USER FIELD LIST = { }\n";
        essai::dossier_cibles({{"c.typ", typ}, {"x.typ", TYP_EXTRACTION}}, false);
        gui_repondre_dialogue([&](fenetre f) {
            extraction_cible_choisir(f, 116);
            simul_saisir(f, 8, "ventes_ks");
            // The target is changed after the keyspace was typed and before the dialog is
            // accepted, so the typed text is still in its field when the second dialog is
            // prepared.
            extraction_cible_choisir(f, 49);
            simul_presser(f, 1);
        });
        gui_repondre_dialogue([&](fenetre f) {
            base = dlg_libelle(f, 7);
            simul_presser(f, 2);
        });
        cible_extraction_dlg();
        gui_repondeurs_effacer();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_EQ(base, "");
}

}  // namespace

namespace {

/* An extraction file as the source: its header names the library; the current schema must be of that
** target, or the page stays with the message; into a new schema the file's tables come. */
TEST(RevAssistant, AnExtractionFileReversesThroughTheWizard)
{
    std::set<std::string> tables;
    std::vector<std::string> messages;
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"essai.typ", TYP_500}});
        essai::modele m = essai::modele_creer(500);
        // QOR_TEST_FIXTURES must be set before the test runs, as a std::string cannot be built
        // from a null pointer.
        fic_script_ajouter((std::string(std::getenv("QOR_TEST_FIXTURES")) + "/extraction/srv_ventes.txt").c_str());
        gui_repondre_dialogue([&](fenetre w) {
            fenetre p = page(0);
            ASSERT_NE(p, 0u);
            simul_presser(p, 6);
            simul_presser(p, 7);
            EXPECT_EQ(dlg_libelle(p, 10), "ventes") << "the database the header names";
            EXPECT_EQ(dlg_est_actif_item(w, 1), 1) << "the library took the file";
            // Item 17 asks for the current schema, whose target does not match the file. The press
            // that follows gives the first of the two alerts and keeps the page open; item 16 then
            // chooses a new schema and the same press goes through.
            simul_presser(p, 17);
            simul_presser(w, 1);
            EXPECT_TRUE(fen_existe(w)) << "the schema's target is another";
            simul_presser(p, 16);
            simul_presser(w, 1);
        });
        gui_repondre_dialogue([&](fenetre w) {
            simul_presser(w, BOUTON_SUIVANT);
            ASSERT_NE(page(1), 0u);
            EXPECT_EQ(dlg_est_actif_item(w, BOUTON_SUIVANT), 0) << "no scope page for a file";
            // The run is started from the options page, the last one that a file source can reach.
            simul_presser(w, 1);
        });
        gui_journal_effacer();
        cible_reverse_assistant(m.b, &m.schema, nullptr);
        messages = alertes();
        tables = tables_du_dernier_projet();
        gui_repondeurs_effacer();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_EQ(messages, (std::vector<std::string>{"The target system of the QOR schema is not compatible with the active connection.",
                                                  "Reverse completed."}));
    // Looks for one known table only; the other tables of the file may change without breaking
    // this test.
    EXPECT_TRUE(tables.count("client")) << ::testing::PrintToString(tables);
}

}  // namespace

namespace {

/* The kinds page's Check and Uncheck act on the rows selected and "Next" follows them; the options
** page keeps each box as clicked, "Default" puts the defaults back, and "Name also in alias" reaches
** the run: the tables' aliases carry their names. */
TEST(RevAssistant, KindsAndOptionsPagesFollowTheirButtonsAndTheAliasReachesTheRun)
{
    std::vector<int> suivant;
    std::vector<int> cases;
    std::string alias;
    qor_run r = qor_lancer({}, [&] {
        base_preparer("options.db");
        gui_repondre_dialogue([&](fenetre w) {
            cible_choisir(page(0), 520);
            simul_presser(w, 1);
        });
        gui_repondre_dialogue([&](fenetre w) {
            fenetre p1 = page(0);
            ASSERT_NE(p1, 0u);
            // The second call adds row 1 to the selection instead of replacing it, so Uncheck
            // clears both kinds and "Next" goes off. Row 0 is then selected alone and checked,
            // which is enough to bring "Next" back.
            simul_liste_choisir(p1, 11, 0);
            simul_liste_choisir(p1, 11, 1, 1);
            simul_presser(p1, 13);
            suivant.push_back(dlg_est_actif_item(w, BOUTON_SUIVANT));
            simul_liste_choisir(p1, 11, 0);
            simul_presser(p1, 12);
            suivant.push_back(dlg_est_actif_item(w, BOUTON_SUIVANT));
            simul_presser(w, BOUTON_SUIVANT);
            fenetre p2 = page(1);
            ASSERT_NE(p2, 0u);
            // Two boxes are moved away from their defaults first, one off and one on, so that
            // "Default" has a change to undo in each direction.
            simul_presser(p2, 7);
            cases.push_back(dlg_get_porte(p2, 7));
            simul_presser(p2, 5);
            cases.push_back(dlg_get_porte(p2, 5));
            simul_presser(p2, 21);
            for (int32_t i : {5, 6, 7}) cases.push_back(dlg_get_porte(p2, i));
            // Clicked after "Default", which would have cleared it; this is the setting that the
            // run must carry into the tables' aliases.
            simul_presser(p2, 6);
            cases.push_back(dlg_get_porte(p2, 6));
            simul_presser(w, BOUTON_SUIVANT);
            ASSERT_NE(page(2), 0u);
            simul_presser(w, 1);
        });
        cible_reverse_assistant(base_courante(), nullptr, nullptr);
        bd_base* b = base_courante();
        // Follows the same path as tables_du_dernier_projet, but keeps the identifier of each
        // table at hand to read a second field, the alias, of client.
        ii projet{}, schema{}, t{};
        bd_get_ii_projet(b, bd_get_nb_projet(b) - 1, &projet);
        bdut_join(b, &projet, essai::attr("projet", "les_repres_velq"), &schema);
        ii_enum e;
        ii_enum_debut(b, &e, 0, &schema, essai::attr("repres_velq", "les_table"), &t);
        while (ii_enum_suivant(&e))
            if (essai::lire(b, t, "table", "nom") == "client") alias = essai::lire(b, t, "table", "alias");
        ii_enum_fin(&e);
        gui_repondeurs_effacer();
        cible_deconnecter();
        cibles_oublier();
    });
    unsetenv("ODBCINI");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_EQ(suivant, (std::vector<int>{0, 1})) << "nothing checked, then tables checked again";
    /* graphics off, owner on, then Default: owner off, alias off, graphics on; alias on */
    EXPECT_EQ(cases, (std::vector<int>{0, 1, 0, 0, 1, 1}));
    EXPECT_EQ(alias, "client");
}

}  // namespace
