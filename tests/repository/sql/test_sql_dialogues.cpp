/*
** The layer's dialogs, answered by scripts on the display-less backend:
** the login dialog of a native driver (what it allows to type, when it lets
** the user connect, a refused login shown while the dialog stays), the
** data-source choice behind "DSN=\VQANY" (its order, cancelling back to it,
** no dialog for a single entry, no retry after a native choice), and ODBC
** data sources listed from a private profile file.
*/
#include "pilote_factice.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"
#include "platform/base/env_reglages.h"

#include <fstream>

namespace {

// SetUp starts just the display. A test first installs its fake drivers, then calls ouvrir, then
// queues one answer per expected dialog, and last calls connecter, during which the answers run.
struct Dialogues : CoucheSql {
    sql_env* env = nullptr;
    sql_connexion* c = nullptr;
    char sortie[256] = {};
    int16_t l = 0;

    void SetUp() override
    {
        gui_init(ctx(), "headless");
        gui_repondeurs_effacer();
        gui_journal_effacer();
    }
    // The fakes must be installed before this call, since demarrer starts the drivers named in the
    // mask.
    void ouvrir(uint32_t pilotes)
    {
        demarrer(pilotes);
        ASSERT_GE(sql_alloc_env(ctx(), &env), 0);
        ASSERT_EQ(sql_alloc_connect(env, &c), SQL_SUCCESS);
    }
    void TearDown() override
    {
        // The handles are still null when a test stops before ouvrir has allocated them. A live
        // connection is closed before it is freed, and the display ends last, after the layer.
        if (c) {
            if (c->connecte) sql_disconnect(c);
            sql_free_connect(c);
        }
        if (env) sql_free_env(env);
        gui_repondeurs_effacer();
        CoucheSql::TearDown();
        gui_fin();
    }
    sql_retour connecter(const char* chaine, uint16_t mode)
    {
        // The completed string lands in sortie, which keeps its content from one call to the next
        // within a test.
        return sql_driver_connect(c, 0, chaine, SQL_NTS, sortie, sizeof sortie, &l, mode);
    }
    std::vector<std::string> alertes()
    {
        // Keeps the alerts alone, in the order shown; the journal can hold other kinds of entries.
        std::vector<std::string> v;
        for (const gui_trace& t : gui_journal())
            if (t.genre == "alerte") v.push_back(t.texte);
        return v;
    }
};

std::string titre(fenetre f)
{
    // Zero-filled, so a window that gives no title reads as an empty string.
    char t[241] = {};
    fen_get_titre(f, t, sizeof t);
    return t;
}

// The fields are 6 for the user, 8 for the password and 10 for the server; button 1 connects and 2
// cancels. The string fills 6 and 10, so the focus starts on 8.
TEST_F(Dialogues, LoginDialogConnectsAndStaysOpenOnARefusal)
{
    oracle_factice::installer();
    ouvrir(DC_ORACLE);
    gui_repondre_dialogue([](fenetre f) {
        EXPECT_EQ(titre(f), "Connection to ORACLE Server");
        EXPECT_EQ(dlg_libelle(f, 6), "scott");
        EXPECT_EQ(dlg_libelle(f, 10), "orcl");
        EXPECT_EQ(dlg_get_focus(f), 8) << "a user name was given: the password is asked";
        EXPECT_EQ(dlg_est_actif_item(f, 1), 1);
        simul_saisir(f, 8, "wrong");
        // The connection is tried inside this call: when it returns, the refusal has been shown
        // and the dialog can be examined.
        simul_presser(f, 1);
        EXPECT_EQ(dlg_libelle(f, 8), "wrong") << "still open after the refusal";
        // Typing replaces what the field held, so the second attempt sends "tiger" and not
        // "wrongtiger".
        simul_saisir(f, 8, "tiger");
        simul_presser(f, 1);
    });
    EXPECT_EQ(connecter("DSN=\\VQORACLE7;UID=scott;DBQ=orcl", SQL_DRIVER_COMPLETE), SQL_SUCCESS) << tout_texte(env, c);
    EXPECT_EQ(c->connecte, 1u);
    EXPECT_STREQ(sortie, "DSN=\\VQORACLE7;UID=scott;PWD=tiger;DBQ=orcl") << "the completed string goes to the caller";
    // One driver_connect in mode 1, then one connect for each press of the button. The user and
    // password travel as separate arguments, and the string keeps just the source and DBQ.
    EXPECT_EQ(oracle_factice::f().appels,
              (std::vector<std::string>{"driver_connect:DSN=\\VQORACLE7;UID=scott;DBQ=orcl|1",
                                        "connect:\\VQORACLE7;DBQ=orcl|scott|wrong",
                                        "connect:\\VQORACLE7;DBQ=orcl|scott|tiger"}));
    // A single alert, from the first attempt: the text is followed by the state and the native
    // code.
    EXPECT_EQ(alertes(), (std::vector<std::string>{"invalid username/password; logon denied (28000, 1017)"}));
}

TEST_F(Dialogues, LoginDialogRefusesWhatWouldChangeTheStringAndWantsAUser)
{
    sybase_factice::installer();
    ouvrir(DC_SYBASE);
    gui_repondre_dialogue([](fenetre f) {
        EXPECT_EQ(titre(f), "Connection to SQL Server");
        EXPECT_EQ(dlg_get_focus(f), 6);
        EXPECT_EQ(dlg_est_actif_item(f, 1), 0) << "no user name yet";
        // The beep counter is cumulative, so the count before typing is subtracted.
        uint32_t bips = uint32_t(gui_nb_bips());
        // Six characters are typed and four refused with a beep each (; = @ /), because they would
        // be read as separators in the string built from the fields. "sa" remains.
        simul_saisir(f, 6, "s;a=@/");
        EXPECT_EQ(dlg_libelle(f, 6), "sa");
        EXPECT_EQ(uint32_t(gui_nb_bips()) - bips, 4u);
        EXPECT_EQ(dlg_est_actif_item(f, 1), 1);
        simul_saisir(f, 6, "   ");
        EXPECT_EQ(dlg_est_actif_item(f, 1), 0) << "blanks are no name";
        // The database field filters in the same way: the semicolon and the equals sign drop out
        // of "pubs;x=1".
        simul_saisir(f, 12, "pubs;x=1");
        EXPECT_EQ(dlg_libelle(f, 12), "pubsx1");
        simul_presser(f, 2);
    });
    // Cancelling is reported as SQL_NO_DATA_FOUND, not as an error.
    EXPECT_EQ(connecter("DSN=\\VQSYBASE10;SERVER=srv", SQL_DRIVER_PROMPT), SQL_NO_DATA_FOUND);
    EXPECT_EQ(c->connecte, 0u);
    // The one call recorded is driver_connect.
    EXPECT_EQ(sybase_factice::f().appels.size(), 1u) << "cancelled: no connect tried";
}

// Four answers are queued for one call and consumed in order: choice, SQL Server login cancelled,
// choice again, ORACLE login accepted.
TEST_F(Dialogues, ChoiceSortedCancellingTheLoginGoesBackToIt)
{
    oracle_factice::installer();
    sybase_factice::installer();
    ouvrir(DC_ORACLE | DC_SYBASE);
    gui_repondre_dialogue([](fenetre f) {
        EXPECT_EQ(titre(f), "Driver Selection");
        // A failed ASSERT leaves this lambda and not the test, so the presses below it would be
        // skipped.
        ASSERT_EQ(liste_get_nb(f, 5), 2);
        char t[241];
        liste_get_texte(f, 5, 0, 0, t, sizeof t);
        EXPECT_STREQ(t, "Direct connection to ORACLE Server");
        liste_get_texte(f, 5, 1, 0, t, sizeof t);
        EXPECT_STREQ(t, "Direct connection to SQL Server using OpenClient");
        EXPECT_EQ(liste_get_suivant(f, 5, -1), 0) << "the first line is selected";
        EXPECT_EQ(dlg_est_actif_item(f, 1), 1);
        simul_liste_choisir(f, 5, 1);
        simul_presser(f, 1);
    });
    gui_repondre_dialogue([](fenetre f) {
        EXPECT_EQ(titre(f), "Connection to SQL Server");
        simul_presser(f, 2);
    });
    gui_repondre_dialogue([](fenetre f) {
        EXPECT_EQ(titre(f), "Driver Selection") << "back to the choice";
        // A double click both selects the line and accepts the dialog; no press of button 1 is
        // needed.
        simul_liste_double_clic(f, 5, 0);
    });
    gui_repondre_dialogue([](fenetre f) {
        EXPECT_EQ(titre(f), "Connection to ORACLE Server");
        simul_saisir(f, 6, "scott");
        simul_saisir(f, 8, "tiger");
        simul_presser(f, 1);
    });
    EXPECT_EQ(connecter("DSN=\\VQANY", SQL_DRIVER_PROMPT), SQL_SUCCESS) << tout_texte(env, c);
    // The chosen source has replaced VQANY in the string, and the prompt mode 2 was passed on. No
    // connect follows, because the login was cancelled.
    EXPECT_EQ(sybase_factice::f().appels, (std::vector<std::string>{"driver_connect:DSN=\\VQSYBASE10|2"}));
    // Only the first call is compared, as the accepted login adds a connect after it.
    EXPECT_EQ(oracle_factice::f().appels.front(), "driver_connect:DSN=\\VQORACLE7|2");
    EXPECT_STREQ(sortie, "DSN=\\VQORACLE7;UID=scott;PWD=tiger");

    /* Cancelling the choice ends the call. */
    sql_disconnect(c);
    // The same connection is used again, which is why it was disconnected just before.
    gui_repondre_dialogue([](fenetre f) { simul_presser(f, 2); });
    EXPECT_EQ(connecter("DSN=\\VQANY", SQL_DRIVER_PROMPT), SQL_NO_DATA_FOUND);
    EXPECT_EQ(c->connecte, 0u);
}

// A source named in the string is tried again with a prompt after a failure; one resolved through
// VQANY is not. The two halves differ in that name alone.
TEST_F(Dialogues, OneEntryIsTakenWithoutADialogAndANativeChoiceIsNotRetried)
{
    oracle_factice::installer();
    ouvrir(DC_ORACLE);
    EXPECT_EQ(connecter("DSN=\\VQANY;UID=scott", SQL_DRIVER_NOPROMPT), SQL_SUCCESS);
    // The rest of the string survives the replacement of the source name: UID=scott is still
    // there, with mode 0.
    EXPECT_EQ(oracle_factice::f().appels, (std::vector<std::string>{"driver_connect:DSN=\\VQORACLE7;UID=scott|0"}));
    EXPECT_TRUE(gui_journal().empty()) << "no dialog was shown";
    sql_disconnect(c);

    // The record of calls is emptied so that the size below counts this attempt alone.
    oracle_factice::f().appels.clear();
    oracle_factice::f().code_driver_connect = SQL_ERROR;
    EXPECT_EQ(connecter("DSN=\\VQANY", SQL_DRIVER_NOPROMPT), SQL_ERROR);
    EXPECT_EQ(oracle_factice::f().appels.size(), 1u) << "a native data source picked in the choice is not retried";
    EXPECT_EQ(etats(erreurs(env, c)), "08001");

    // The fake still answers SQL_ERROR, so the first try in mode 0 and the prompting one in mode 2
    // both fail, and each leaves an 08001.
    oracle_factice::f().appels.clear();
    gui_repondre_dialogue([](fenetre f) { simul_presser(f, 2); });
    EXPECT_EQ(connecter("DSN=\\VQORACLE7", SQL_DRIVER_NOPROMPT), SQL_ERROR);
    EXPECT_EQ(oracle_factice::f().appels,
              (std::vector<std::string>{"driver_connect:DSN=\\VQORACLE7|0", "driver_connect:DSN=\\VQORACLE7|2"}))
        << "named in the string: retried once, prompting";
    EXPECT_EQ(etats(erreurs(env, c)), "08001 08001") << "the first failure is kept in front of the retry's";
}

// S1090 is for a string that names a source twice, names an unknown one or is malformed; Z1002 is
// for one that leads to no native driver while ODBC is not started.
TEST_F(Dialogues, StringsTheChoiceCannotTake)
{
    oracle_factice::installer();
    ouvrir(DC_ORACLE);
    struct cas {
        const char* chaine;
        const char* etat;
    } table[] = {
        {"DSN=\\VQORACLE7;DSN=\\VQSYBASE10", "S1090"},
        {"DSN=\\VQNOSUCH", "S1090"},
        {"DSN=\\VQORACLE7;oops", "S1090"},
        {"DSN=\\VQORACLE7;PWD={open", "S1090"},
        {"DSN=plain", "Z1002"},
        {"", "Z1002"},
    };
    for (const cas& t : table) {
        EXPECT_EQ(connecter(t.chaine, SQL_DRIVER_NOPROMPT), SQL_ERROR) << t.chaine;
        EXPECT_EQ(etats(erreurs(env, c)), t.etat) << t.chaine;
    }
    // 19 + 230 = 249 characters, too long for a connection string.
    std::string long_ = "DSN=\\VQORACLE7;DBQ=" + std::string(230, 'x');
    EXPECT_EQ(connecter(long_.c_str(), SQL_DRIVER_NOPROMPT), SQL_ERROR);
    // The fake now offers no data source, so the list behind VQANY is empty and no dialog is
    // expected. The error of the long string was never read, yet Z1000 must stand alone: a new
    // call drops the old records.
    oracle_factice::f().sources_donnees = 0;
    EXPECT_EQ(connecter("DSN=\\VQANY", SQL_DRIVER_PROMPT), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c)), "Z1000") << "nothing to choose from";
}

// Two files play two parts: sources.ini is the list the layer shows, odbc.ini is what the driver
// manager connects with. Alpha is in both, beta just in the list.
struct Profil : Dialogues {
    std::string base;
    void SetUp() override
    {
        Dialogues::SetUp();
        std::string pilote = pilote_odbc("libsqlite3odbc.so");
        // Leaves SetUp before ouvrir when the driver is missing, so env and c stay null and
        // TearDown skips them.
        ASSERT_FALSE(pilote.empty()) << "the SQLite ODBC driver (libsqliteodbc) is not installed: run scripts/setup";
        base = (std::filesystem::current_path() / "profil.db").string();
        // The content covers both comment signs, another section, blanks around names and a quoted
        // value. The temporary stream closes at the end of the statement, so the file is complete
        // before it is read.
        std::ofstream("sources.ini") << "; the sources our site lists\n[Autres]\nNope=not this one\n"
                                     << "[Sources]\nAlpha = First base\n  beta=\"Second base\"\n\n# done\n";
        /* The driver manager finds the data source Alpha in the odbc.ini its environment names. */
        std::ofstream("odbc.ini") << "[Alpha]\nDriver=" << pilote << "\nDatabase=" << base << "\n";
        // Set before ouvrir, so that the driver manager has the path from its start.
        setenv("ODBCINI", (std::filesystem::current_path() / "odbc.ini").c_str(), 1);
        config.profil_fichier = "sources.ini";
        // Lower case on purpose: the file says [Sources], and the section must be found whatever
        // the case.
        config.profil_section = "sources";
        ouvrir(DC_ODBC);
    }
};

std::vector<std::string> sources(sql_env* env)
{
    std::vector<std::string> vus;
    char nom[33], descr[241];
    int16_t l1 = 0, l2 = 0;
    // SQL_FETCH_FIRST restarts the listing, so this helper can be called again on the same
    // environment; the later turns use SQL_FETCH_NEXT.
    for (uint16_t sens = SQL_FETCH_FIRST; sql_data_sources(env, sens, nom, sizeof nom, &l1, descr, sizeof descr, &l2) !=
                                          SQL_NO_DATA_FOUND;
         sens = SQL_FETCH_NEXT)
        vus.push_back(std::string(nom) + "=" + descr);
    return vus;
}

TEST_F(Profil, SourcesAreTheKeysOfTheSectionInFileOrder)
{
    EXPECT_EQ(sources(env), (std::vector<std::string>{"Alpha=First base", "beta=Second base"}));
    char nom[33], descr[241];
    int16_t l1 = 0, l2 = 0;
    // The helper has already read to the end: asking for the next one keeps answering that there
    // is no data and does not start over.
    EXPECT_EQ(sql_data_sources(env, SQL_FETCH_NEXT, nom, sizeof nom, &l1, descr, sizeof descr, &l2), SQL_NO_DATA_FOUND);
}

TEST_F(Profil, ALongSectionListsEachKeyOnceWithTheValueOfItsFirstLine)
{
    /* Thousands of keys: read once for the listing, not once a key. */
    {
        // Replaces the file SetUp wrote, after the layer has started: the listing must read it
        // now. The block closes the stream before that.
        std::ofstream f("sources.ini", std::ios::binary);
        f << "[sources]\n";
        for (int i = 0; i < 5000; ++i) f << "k" << i << "=base " << i << "\n";
        // K7 differs from k7 in case alone and is dropped as a duplicate, leaving 5000 + 2 = 5002
        // keys. The NUL is inserted as a character because a string literal would stop at it.
        f << "K7=again\ncut" << '\0' << "=off\n";
        // The explicit length of 11 carries the NUL inside the quotes and the final line feed.
        f.write("last=\"x\0y\"\n", 11);
    }
    std::vector<std::string> vus = sources(env);
    ASSERT_EQ(vus.size(), 5002u);
    EXPECT_EQ(vus[7], "k7=base 7");
    EXPECT_EQ(vus[4999], "k4999=base 4999");
    EXPECT_EQ(vus[5000], "cut=") << "a NUL ends the line";
    // The closing quote lies beyond the NUL, so the opening one has no partner and stays in the
    // value.
    EXPECT_EQ(vus[5001], "last=\"x");
}

/* A data source the environment does not list leaves the title to the product family's name,
** which the OEM edition gives as its own. */
TEST_F(Profil, AnUnlistedSourceTitlesTheLoginWithTheFamilyName)
{
    // Gamma is absent from sources.ini, so there is no description to put in the title; both
    // editions are tried on the same connection, as cancelling leaves it unconnected.
    for (uint32_t oem : {0u, 1u}) {
        env_edition_oem_poser(ctx(), oem);
        std::string vu;
        gui_repondre_dialogue([&vu](fenetre f) {
            vu = titre(f);
            simul_presser(f, 2);
        });
        EXPECT_EQ(connecter("DSN=Gamma", SQL_DRIVER_PROMPT), SQL_NO_DATA_FOUND);
        EXPECT_EQ(vu, oem ? "Connection to \"Brastel\"" : "Connection to \"VELQUOR\"");
    }
    // The last turn left the OEM edition set.
    env_edition_oem_poser(ctx(), 0);
}

// In SQL_DRIVER_COMPLETE a user name in the string is enough to connect without a dialog, and
// without one the dialog opens. SQL_DRIVER_NOPROMPT connects in both cases without asking.
TEST_F(Profil, CompletionModesDecideWhetherTheLoginDialogOpens)
{
    EXPECT_EQ(connecter("DSN=Alpha;UID=u", SQL_DRIVER_COMPLETE), SQL_SUCCESS) << tout_texte(env, c);
    EXPECT_STREQ(sortie, "DSN=Alpha;UID=u");
    EXPECT_TRUE(gui_journal().empty());
    sql_disconnect(c);

    gui_repondre_dialogue([](fenetre f) {
        // The title takes the description from sources.ini, in quotes, while field 4 shows the
        // source's own name.
        EXPECT_EQ(titre(f), "Connection to \"First base\"");
        EXPECT_EQ(dlg_libelle(f, 4), "Alpha");
        simul_saisir(f, 6, "me");
        simul_presser(f, 1);
    });
    EXPECT_EQ(connecter("DSN=Alpha", SQL_DRIVER_COMPLETE), SQL_SUCCESS) << tout_texte(env, c);
    EXPECT_STREQ(sortie, "DSN=Alpha;UID=me");
    sql_disconnect(c);
    EXPECT_EQ(sources(env), (std::vector<std::string>{"Alpha=First base", "beta=Second base"}))
        << "the title's lookup left no list half read";

    EXPECT_EQ(connecter("DSN=Alpha", SQL_DRIVER_NOPROMPT), SQL_SUCCESS) << "never a dialog";
    sql_disconnect(c);
    /* The pass-through refuses a mode it does not know (the layer would then retry, prompting). */
    EXPECT_EQ(sql_odbc_table.driver_connect(c, 0, "DSN=Alpha", SQL_NTS, sortie, sizeof sortie, &l, 4), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c)), "S1110");
}

} // namespace
