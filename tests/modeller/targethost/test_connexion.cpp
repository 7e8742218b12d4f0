/*
** Target System Plug-In > Connection over the real driver manager: a SQLite
** file chosen behind "DSN=\VQANY" and the private PostgreSQL; the names the
** dialog shows, a connection dropped by a new one, a cancelled choice, the
** check from the menu without the connection library (its message, once,
** and the connection dropped), and handles a caller opened itself.
*/
#include "../shell/qor_test.h"
#include "tests/modeller/targethost/base_directe.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/commands/voisins_commandes.h"
#include "modeller/targethost/cible_connexion.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"

namespace {

/* Answers the data-source choice, when the driver manager offers more than one, with "essai". */
void choisir_essai()
{
    gui_repondre_dialogue([](fenetre f) {
        int32_t n = liste_get_nb(f, 5);
        for (int32_t i = 0; i < n; ++i) {
            char t[256] = "";
            liste_get_texte(f, 5, i, 0, t, sizeof t);
            if (std::string(t).find("essai") != std::string::npos) simul_liste_choisir(f, 5, i);
        }
        simul_presser(f, 1);
    });
}

std::vector<std::string> alertes()
{
    std::vector<std::string> v;
    for (const gui_trace& t : gui_journal())
        if (t.genre == "alerte") v.push_back(t.texte);
    return v;
}

TEST(Connexion, TheDataSourceChoiceConnectsAndANewConnectionDropsTheOld)
{
    qor_run r = qor_lancer({}, [&] {
        std::string base = directe::source_sqlite();
        /* Offered alone, the source is taken without a dialog; otherwise the script picks it. */
        choisir_essai();
        ASSERT_EQ(cible_odbc_connecter(), 1);
        gui_repondeurs_effacer();
        EXPECT_TRUE(cible_est_connecte());
        EXPECT_STRNE(cible_connexion().base, "") << "the driver or the completed string names the database";
        choisir_essai();
        ASSERT_EQ(cible_odbc_connecter(), 1);
        gui_repondeurs_effacer();
        EXPECT_TRUE(cible_est_connecte());
        cible_deconnecter();
        EXPECT_FALSE(cible_est_connecte());
        EXPECT_STREQ(cible_connexion().serveur, "");
        EXPECT_STREQ(cible_connexion().base, "");

        /* Cancelling the choice leaves the program not connected, without a message. */
        std::ofstream("odbc.ini") << "[essai]\nDriver=" << directe::pilote_odbc("libsqlite3odbc.so")
                                  << "\nDatabase=" << base << "\n[autre]\nDriver="
                                  << directe::pilote_odbc("libsqlite3odbc.so") << "\nDatabase=autre.db\n";
        gui_journal_effacer();
        gui_repondre_dialogue([](fenetre f) { simul_presser(f, 2); });
        EXPECT_EQ(cible_odbc_connecter(), 0);
        EXPECT_FALSE(cible_est_connecte());
        EXPECT_TRUE(alertes().empty());
        gui_repondeurs_effacer();
    });
    unsetenv("ODBCINI");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Connexion, TheDialogShowsTheDatabaseAndTheMenuCheckDropsAnUnknownTarget)
{
    std::vector<std::string> vus_connecte, vus_apres, messages;
    int change = -1;
    qor_run r = qor_lancer({}, [&] {
        directe::source_sqlite();
        gui_journal_effacer();
        gui_repondre_dialogue([&](fenetre f) {
            EXPECT_EQ(dlg_est_actif_item(f, 12), 0) << "nothing to disconnect";
            choisir_essai();
            simul_presser(f, 11);
            for (int32_t i : {4, 6, 8, 10}) vus_connecte.push_back(dlg_libelle(f, i));
            EXPECT_EQ(dlg_est_actif_item(f, 11), 0);
            EXPECT_EQ(dlg_est_actif_item(f, 12), 1);
            simul_presser(f, 12);
            for (int32_t i : {4, 6, 8, 10}) vus_apres.push_back(dlg_libelle(f, i));
            choisir_essai();
            simul_presser(f, 11);
            simul_presser(f, 1);
        });
        change = cible_connexion_dlg_executer(1);
        messages = alertes();
        gui_repondeurs_effacer();
    });
    unsetenv("ODBCINI");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    ASSERT_EQ(vus_connecte.size(), 4u);
    EXPECT_EQ(vus_connecte[0].rfind("SQLite ", 0), 0u) << vus_connecte[0];
    EXPECT_NE(vus_connecte[3], "") << "the database";
    EXPECT_EQ(vus_apres, (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(change, 1);
    ASSERT_EQ(messages.size(), 1u) << "the connection library's message, once";
    EXPECT_NE(messages[0].find("QOR-vq_conn.dll"), std::string::npos) << messages[0];
    EXPECT_FALSE(cible_est_connecte()) << "a connection whose target is unknown is dropped";
}

TEST(Connexion, PostgreSqlGivesItsUserAndDatabaseAndACallersHandleStaysItsOwn)
{
    qor_run r = qor_lancer({}, [&] {
        std::string chaine = directe::chaine_pg();
        if (chaine.empty()) return;
        ASSERT_EQ(cible_odbc_connecter_chaine(chaine.c_str(), SQL_DRIVER_NOPROMPT), 1);
        EXPECT_STREQ(cible_connexion().utilisateur, std::getenv("QOR_PG_UTILISATEUR"));
        EXPECT_STREQ(cible_connexion().base, std::getenv("QOR_PG_BASE"));
        EXPECT_STREQ(cible_connexion().base_courante, std::getenv("QOR_PG_BASE"));
        /* A refused login is raised through the SQL layer, and nothing stays connected. */
        std::string faux = chaine + "x";
        EXPECT_EQ(code_leve([&] { cible_odbc_connecter_chaine(faux.c_str(), SQL_DRIVER_NOPROMPT); }), DC_ERR_SGBD);
        EXPECT_FALSE(cible_est_connecte());

        /* A connection the caller opened: active while posed, still the caller's after. */
        sql_env* env = nullptr;
        sql_connexion* c = nullptr;
        ASSERT_GE(sql_alloc_env(qor_ctx(), &env), 0);
        ASSERT_EQ(sql_alloc_connect(env, &c), SQL_SUCCESS);
        char sortie[512];
        int16_t l = 0;
        ASSERT_GE(sql_driver_connect(c, 0, chaine.c_str(), SQL_NTS, sortie, sizeof sortie, &l, SQL_DRIVER_NOPROMPT), 0);
        cible_connexion_poser(env, c, 0);
        EXPECT_EQ(cible_connexion_get(), c);
        EXPECT_STREQ(cible_connexion().base, std::getenv("QOR_PG_BASE"));
        cible_deconnecter();
        EXPECT_EQ(cible_connexion_get(), nullptr);
        sql_stmt* s = nullptr;
        ASSERT_EQ(sql_alloc_stmt(c, &s), SQL_SUCCESS) << "the caller's connection was not closed";
        EXPECT_EQ(sql_exec_direct(s, "SELECT 1", SQL_NTS), SQL_SUCCESS);
        sql_free_stmt(s, SQL_DROP);
        sql_disconnect(c);
        sql_free_connect(c);
        sql_free_env(env);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace

namespace {

/* The extraction command is offered for a target whose library loads: a file that does not load offers nothing. */
TEST(Connexion, ALibraryIsPresentOnlyWhenItLoads)
{
    std::vector<int> presents;
    qor_run r = qor_lancer({}, [&] {
        const char* const modele =
            "FILE = { TARGET ID = %d, NAME = N%d, DLL E = %s }\nFIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\n"
            "CONCEPTS INTERNAL NUMBER = { }\nBASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, int }\nUSER FIELD LIST = { }\n";
        auto typ = [&](int id, const char* dll) {
            char t[512];
            std::snprintf(t, sizeof t, modele, id, id, dll);
            return std::string(t);
        };
        essai::dossier_cibles({{"a.typ", typ(49, "qor_essai_cible")}, {"b.typ", typ(58, "casse")},
                               {"c.typ", typ(60, "absente")}},
                              false);
        std::ofstream("app/target_s/casse.so") << "not a library";
        for (int id : {49, 58, 60, 61}) presents.push_back(cible_lib_presente(uint32_t(id)));
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_EQ(presents, (std::vector<int>{1, 0, 0, 0}));
}

}  // namespace
