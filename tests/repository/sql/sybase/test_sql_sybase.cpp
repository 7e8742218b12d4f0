/*
** The Sybase System 10 driver end to end through FreeTDS against a small
** TDS 5.0 server of the test's own (serveur_tds.h): the logon through the
** pseudo data source with its session settings, refused logons with their
** records, the driver's own transactions, named parameters and literal
** batches, rows of every mapped type by rowsets, one result set per
** connection, server messages as SQLSTATEs, and the catalogue functions.
*/
#include "../sql_test.h"

#include "repository/sql/sybase/sql_syb_int.h"
#include "serveur_tds.h"

#include <cstring>

namespace {

using namespace tds_factice;

// One environment and one connection handle per test, not yet logged on: each test picks its own
// logon. The server is a member, so it listens before SetUp asks for its port and is still there
// when TearDown disconnects.
struct Sybase : CoucheSql {
    serveur srv;
    sql_env* env = nullptr;
    sql_connexion* c = nullptr;
    std::string complete;

    // The client library is pointed at the server's port before the driver starts. A failed
    // assertion here skips the test body but not TearDown, which may then find null handles.
    void SetUp() override
    {
        configurer(srv.port(), std::filesystem::absolute("freetds.conf").string());
        demarrer(DC_SYBASE);
        ASSERT_EQ(sql_alloc_env(ctx(), &env), SQL_SUCCESS) << tout_texte(nullptr);
        ASSERT_EQ(sql_alloc_connect(env, &c), SQL_SUCCESS);
    }
    // Releases from the inside out: the logon, then the connection, then the environment. The
    // tests of connecte and of the pointers let it run after a refused logon or a SetUp that
    // stopped halfway.
    void TearDown() override
    {
        if (c) {
            if (c->connecte) sql_disconnect(c);
            sql_free_connect(c);
        }
        if (env) sql_free_env(env);
        CoucheSql::TearDown();
    }
    // Logs on without a dialogue and keeps the completed connection string in complete, whatever
    // the result, for the test to compare. The return code is left to the caller, since some
    // logons are meant to give more than plain success.
    sql_retour connecter(const std::string& chaine)
    {
        char sortie[256] = {};
        int16_t l = 0;
        sql_retour r = sql_driver_connect(c, 0, chaine.c_str(), SQL_NTS, sortie, sizeof sortie, &l, SQL_DRIVER_NOPROMPT);
        complete = sortie;
        return r;
    }
    // Plain logon for tests that are about something else. Taking the requests at the end drops
    // the session settings, so that textes() starts with the test's own statements. The assertion
    // leaves only this helper, not the test that called it.
    void connecte()
    {
        ASSERT_EQ(connecter("DSN=\\VQSYBASE10;UID=sa;PWD=secret;SERVER=FAKE"), SQL_SUCCESS) << tout_texte(env, c);
        srv.recues();
    }
    // The caller drops the statement. EXPECT is used because GoogleTest's fatal assertions need a
    // function returning void; after a failure the test goes on with a null statement.
    sql_stmt* stmt()
    {
        sql_stmt* s = nullptr;
        EXPECT_EQ(sql_alloc_stmt(c, &s), SQL_SUCCESS) << tout_texte(env, c);
        return s;
    }
    // Takes the texts received since the last call, without their parameters. Taking them empties
    // the server's list, so each comparison covers only what was sent in between, and a call made
    // just to look changes the next one.
    std::vector<std::string> textes()
    {
        std::vector<std::string> v;
        for (const requete& q : srv.recues()) v.push_back(q.texte);
        return v;
    }
};

using V = std::vector<std::string>;

TEST(SybaseSansServeur, VersionTextsAndDates)
{
    // The name ends where the number begins, whether a slash or a blank stands between them, and
    // the number ends at the next character that is neither digit nor dot. A text without a number
    // is given back whole as both; an empty one gives two empty strings.
    struct version {
        const char* texte;
        const char* nom;
        const char* numero;
    } versions[] = {
        {"SQL Server/10.0.2/P/Sun_svr4/OS 5.2/1/OPT/Tue Dec 13 1994", "SQL Server", "10.0.2"},
        {"Adaptive Server Enterprise 15.7.0 SP100 (64 bit)", "Adaptive Server Enterprise", "15.7.0"},
        {"sans numero", "sans numero", "sans numero"},
        {"", "", ""},
    };
    for (const version& v : versions) {
        std::string nom, numero;
        sql_syb_version_lire(v.texte, &nom, &numero);
        EXPECT_EQ(nom, v.nom) << v.texte;
        EXPECT_EQ(numero, v.numero) << v.texte;
    }
    // Days count from 1 January 1900, negative before it, and the time is in 1/300 s. Noon and a
    // half second is 12 * 3600 * 300 + 150 = 12960150. For 996 ms, 298.8 ticks must round up to
    // 299: cut down to 298 it would read back as 993 ms.
    struct date {
        sql_timestamp t;
        int32_t jours, ticks;
    } dates[] = {
        {{1900, 1, 1, 0, 0, 0, 0}, 0, 0},
        {{1753, 1, 1, 0, 0, 0, 0}, -53690, 0},
        {{9999, 12, 31, 23, 59, 59, 996000000}, 2958463, 25919999},   /* 299/300 s reads back as 996 ms */
        {{2000, 2, 29, 12, 0, 0, 500000000}, 36583, 12960150},
    };
    for (const date& d : dates) {
        CS_DATETIME v = sql_syb_date_vers(d.t);
        EXPECT_EQ(v.dtdays, d.jours) << d.t.annee;
        EXPECT_EQ(v.dttime, d.ticks) << d.t.annee;
        // The way back must give the same structure byte for byte, so the dates in the table are
        // ones whose fraction survives the 1/300 s step.
        sql_timestamp r = sql_syb_date_depuis(v);
        EXPECT_EQ(std::memcmp(&r, &d.t, sizeof r), 0) << d.t.annee;
    }
}

TEST_F(Sybase, LogsOnWithSessionSettingsAndAnswersItsInfo)
{
    // The script answers the requests it names. The others, such as the option requests of the
    // logon, get the server's plain success.
    srv.script([](const requete& q, reponse& r) {
        if (q.texte == "use Stock") {
            r.message(5701, 10, "", "Changed database context to 'Stock'.");
            r.fini(0);
        } else if (q.texte == "use Autre") {
            // Same severity as 5701 above, but this one must reach the application. The pair shows
            // that the driver sorts information by message number and not by severity.
            r.message(5703, 10, "", "Changed language setting to 'us_english'.");
            r.fini(0);
        } else if (q.texte == "select @@version") {
            r.format({{"", T_VARCHAR, 255}});
            r.ligne({v_texte("SQL Server/10.0.2/P/Sun_svr4/OS 5.2/1/OPT/Tue Dec 13 10:00:00 PST 1994")});
            r.fini(0x10, 1);
        }
    });
    ASSERT_EQ(connecter("DSN=\\VQSYBASE10;UID=sa;PWD=secret;SERVER=FAKE;DATABASE=Stock"), SQL_SUCCESS)
        << tout_texte(env, c);
    // Nothing was missing from the string, so the completed one is equal to it, with the keywords
    // in the same order.
    EXPECT_EQ(complete, "DSN=\\VQSYBASE10;UID=sa;PWD=secret;SERVER=FAKE;DATABASE=Stock");
    /* TDS 5.0: the date format and the text size by options, unchained, then the database. */
    EXPECT_EQ(textes(), (V{"option 1:7=3", "option 1:2=2097151", "option 1:25=0", "use Stock"}));
    EXPECT_EQ(etats(erreurs(env, c)), "") << "5701 leaves no record";
    // A second connection, so that the first stays logged on for the questions below. Here the
    // attributes follow the data source name in the first argument, and the empty password is
    // given with length 0.
    sql_connexion* c2 = nullptr;
    ASSERT_EQ(sql_alloc_connect(env, &c2), SQL_SUCCESS);
    EXPECT_EQ(sql_connect(c2, "\\VQSYBASE10;SERVER=FAKE;DATABASE=Autre", SQL_NTS, "sa", SQL_NTS, "", 0),
              SQL_SUCCESS_WITH_INFO)
        << "information is a warning";
    auto info = erreurs(env, c2);
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].etat, "01000");
    EXPECT_EQ(info[0].natif, 5703);
    // A logon that ended with information is a real one: it has to be disconnected before its
    // handle is freed.
    EXPECT_EQ(sql_disconnect(c2), SQL_SUCCESS);
    EXPECT_EQ(sql_free_connect(c2), SQL_SUCCESS);
    // Drops the requests of the second logon; the list at the end of the test then holds only what
    // the questions and options below send.
    srv.recues();

    char texte[65] = {};
    int16_t l = 0;
    EXPECT_EQ(sql_get_info(c, 6, texte, sizeof texte, &l), SQL_SUCCESS);
    EXPECT_STREQ(texte, "\\VQSYBASE10");
    EXPECT_EQ(sql_get_info(c, SQL_DBMS_NAME, texte, sizeof texte, &l), SQL_SUCCESS) << tout_texte(env, c);
    EXPECT_STREQ(texte, "SQL Server");
    // The version is rewritten in the fixed ODBC form of two, two and four digits: 10.0.2 becomes
    // 10.00.0002.
    EXPECT_EQ(sql_get_info(c, 18, texte, sizeof texte, &l), SQL_SUCCESS) << tout_texte(env, c);
    EXPECT_STREQ(texte, "10.00.0002");
    // Four bytes cannot hold the ten characters. The return code alone tells of the cut.
    EXPECT_EQ(sql_get_info(c, 18, texte, 4, &l), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(etats(erreurs(env, c)), "") << "a cut answer posts nothing";
    uint32_t n = 0;
    EXPECT_EQ(sql_get_info(c, 104, &n, 4, &l), SQL_SUCCESS);
    EXPECT_EQ(n, 1962u);
    EXPECT_EQ(sql_get_info(c, 45, texte, sizeof texte, &l), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c)), "IM001");

    // Starts at 9, neither yes nor no, so an answer that was not written shows up.
    uint16_t existe = 9;
    for (uint16_t f : {40, 60, 65}) {
        EXPECT_EQ(sql_get_functions(c, f, &existe), SQL_SUCCESS);
        EXPECT_EQ(existe, 0) << f;
    }
    EXPECT_EQ(sql_get_functions(c, 54, &existe), SQL_SUCCESS);
    EXPECT_EQ(existe, 1);

    // Option 108 accepts 8 and 2 here. A refused value comes back as S1C00 or, for 16, as S1009,
    // and the list below shows that refusals send nothing to the server.
    struct cas {
        uint16_t option;
        sql_ulen valeur;
        sql_retour code;
        const char* etat;
    } table[] = {
        {108, 8, SQL_SUCCESS, ""}, {108, 2, SQL_SUCCESS, ""},     {108, 4, SQL_ERROR, "S1C00"},
        {108, 1, SQL_ERROR, "S1C00"}, {108, 16, SQL_ERROR, "S1009"}, {102, 0, SQL_ERROR, "S1C00"},
    };
    for (const cas& t : table) {
        EXPECT_EQ(sql_set_connect_option(c, t.option, t.valeur), t.code) << t.option << " " << t.valeur;
        EXPECT_EQ(etats(erreurs(env, c)), t.etat) << t.option << " " << t.valeur;
    }
    // Three version queries: one for the name, two for the number. The answer is asked for again
    // each time, even for the cut one, while the data source name and the other questions cost no
    // request. Then one option request for each accepted value, 8 giving 3 and 2 giving 1.
    EXPECT_EQ(textes(), (V{"select @@version", "select @@version", "select @@version", "option 1:8=3", "option 1:8=1"}));
}

TEST_F(Sybase, AnOlderProtocolGetsItsSessionSettingsAsCommands)
{
    // Both ends must agree before the logon: the server is told to speak the older protocol and
    // the client configuration, written by SetUp without a version, is written again with 4.2.
    srv.tds42 = true;
    configurer(srv.port(), std::filesystem::absolute("freetds.conf").string(), "4.2");
    ASSERT_EQ(sql_connect(c, "\\VQSYBASE10;SERVER=FAKE;DATABASE=Stock", SQL_NTS, "sa", SQL_NTS, "x", SQL_NTS), SQL_SUCCESS)
        << tout_texte(env, c);
    // The settings go as language commands, with a smaller text size than by options. The third
    // option of the newer logon has no command here, and the database still comes last.
    EXPECT_EQ(textes(), (V{"set dateformat ymd", "set textsize 32768", "use Stock"}));
    /* Parameters of language requests came with TDS 5.0: older servers get literals. */
    sql_stmt* s = stmt();
    // The value 42 must appear in the text itself. The transaction is opened here as it is with
    // the newer protocol.
    int32_t id = 42;
    ASSERT_EQ(sql_prepare(s, "insert into t values (?)", SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_parameter(s, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &id, 4, nullptr), SQL_SUCCESS);
    EXPECT_EQ(sql_execute(s), SQL_SUCCESS) << tout_texte(env, c, s);
    EXPECT_EQ(textes(), (V{"begin transaction", "insert into t values (42)"}));
    sql_free_stmt(s, SQL_DROP);
}

TEST_F(Sybase, RefusedLogonsLeaveTheirRecordsAndNoConnection)
{
    // The server refuses this user with message 4002. The number and the text reach the
    // application unchanged; only the SQLSTATE is the driver's.
    EXPECT_EQ(sql_connect(c, "\\VQSYBASE10;SERVER=FAKE", SQL_NTS, "intrus", SQL_NTS, "x", SQL_NTS), SQL_ERROR);
    auto refus = erreurs(env, c);
    ASSERT_EQ(refus.size(), 1u);
    EXPECT_EQ(refus[0].etat, "S1000") << "the server's message has no SQLSTATE of its own";
    EXPECT_EQ(refus[0].natif, 4002);
    EXPECT_EQ(refus[0].message, "Login failed.");
    // A refused logon must leave this false, or TearDown would disconnect something that was never
    // connected.
    EXPECT_FALSE(c->connecte);

    /* Nothing listens on the port of a server that has stopped. */
    uint16_t port = 0;
    {
        // The server lives only in this block. Its port is read while it listens, and the end of
        // the block closes it, which leaves a port number that was valid a moment ago.
        serveur parti;
        port = parti.port();
    }
    configurer(port, std::filesystem::absolute("freetds.conf").string());
    EXPECT_EQ(sql_connect(c, "\\VQSYBASE10;SERVER=FAKE", SQL_NTS, "sa", SQL_NTS, "x", SQL_NTS), SQL_ERROR);
    /* The client library's message has no SQLSTATE: the failure itself is told by 08001. */
    auto absent = erreurs(env, c);
    // Two records, in this order: the client library's own message first, then the one the driver
    // adds. An application that reads only the first would see 00000.
    ASSERT_EQ(absent.size(), 2u);
    EXPECT_EQ(absent[0].etat, "00000");
    EXPECT_EQ(absent[0].natif, 20009);
    EXPECT_EQ(absent[0].message, "Unable to connect: Adaptive Server is unavailable or does not exist");
    EXPECT_EQ(absent[1].etat, "08001");
    EXPECT_FALSE(c->connecte);

    // Back to the running server, so that the next refusal comes from the database name and not
    // from the port.
    configurer(srv.port(), std::filesystem::absolute("freetds.conf").string());
    /* The database name goes into "use": one that is not a plain name is refused, and the logon closed. */
    EXPECT_EQ(sql_connect(c, "\\VQSYBASE10;SERVER=FAKE;DATABASE=Stock drop table t", SQL_NTS, "sa", SQL_NTS, "x",
                          SQL_NTS),
              SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c)), "S1009");
    // The name is checked before anything is built from it, so no request with "use" was sent, not
    // even a failing one.
    for (const std::string& t : textes()) EXPECT_EQ(t.find("use"), std::string::npos) << t;
    EXPECT_FALSE(c->connecte);
    // The same handle logs on after three refusals: none of them left it half connected.
    EXPECT_EQ(sql_connect(c, "\\VQSYBASE10;SERVER=FAKE", SQL_NTS, "sa", SQL_NTS, "x", SQL_NTS), SQL_SUCCESS)
        << tout_texte(env, c);
}

TEST_F(Sybase, OpensItsOwnTransactionsBeforeChangingStatements)
{
    connecte();
    // Only the updates and the select are scripted. Begin, commit and rollback fall to the
    // server's plain success.
    srv.script([](const requete& q, reponse& r) {
        if (q.texte.rfind("update", 0) == 0) r.fini(0x10, 3);
        if (q.texte == "select 1") {
            r.format({{"", T_INT4}});
            r.ligne({v_int(1)});
            r.fini(0x10, 1);
        }
    });
    sql_stmt* s = stmt();
    // The first change opens the transaction and the second joins it, so the list below has one
    // begin for both. The select in between neither opens nor ends one.
    EXPECT_EQ(sql_exec_direct(s, "update t set a = 1", SQL_NTS), SQL_SUCCESS) << tout_texte(env, c, s);
    sql_len n = 0;
    EXPECT_EQ(sql_row_count(s, &n), SQL_SUCCESS);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(sql_exec_direct(s, "update t set a = 2", SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(sql_exec_direct(s, "select 1", SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(sql_row_count(s, &n), SQL_ERROR) << "a select is not done before its rows are read";
    EXPECT_EQ(etats(erreurs(env, c, s)), "S1010");
    // The unread row has to be given up before the commit, since the connection carries one result
    // set at a time.
    EXPECT_EQ(sql_free_stmt(s, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(sql_transact(env, c, SQL_COMMIT), SQL_SUCCESS);
    // After the commit no transaction is open, and a select does not start one. The update that
    // follows does, which gives the second begin in the list.
    EXPECT_EQ(sql_exec_direct(s, "select 1", SQL_NTS), SQL_SUCCESS) << tout_texte(env, c, s);
    EXPECT_EQ(sql_free_stmt(s, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(sql_exec_direct(s, "update t set a = 3", SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(sql_transact(env, c, SQL_ROLLBACK), SQL_SUCCESS);
    // An operation that is neither commit nor rollback is refused by the driver itself; nothing
    // for it appears in the list below.
    EXPECT_EQ(sql_transact(env, c, 7), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c)), "S1012");
    EXPECT_EQ(textes(), (V{"begin transaction", "update t set a = 1", "update t set a = 2", "select 1",
                           "commit transaction", "select 1", "begin transaction", "update t set a = 3",
                           "rollback transaction"}));

    /* A refused begin leaves the statement unsent, with the connection's records. */
    srv.script([](const requete& q, reponse& r) {
        if (q.texte == "begin transaction") {
            r.message(3906, 16, "25000", "Attempt to begin a transaction on a read-only database.");
            r.fini(0x2);
        }
    });
    // The rollback above closed the last transaction, so this update needs a new begin, which the
    // server now refuses. Sending the update all the same would run it outside any transaction.
    EXPECT_EQ(sql_exec_direct(s, "update t set a = 4", SQL_NTS), SQL_ERROR);
    auto v = erreurs(env, c, s);
    ASSERT_EQ(v.size(), 1u) << etats(v);
    EXPECT_EQ(v[0].etat, "25000");
    EXPECT_EQ(v[0].natif, 3906);
    EXPECT_EQ(textes(), (V{"begin transaction"}));

    /* A commit the server fails without a message of its own is still a failure. */
    srv.script([](const requete& q, reponse& r) {
        if (q.texte == "commit transaction") r.fini(0x2);
    });
    EXPECT_EQ(sql_exec_direct(s, "update t set a = 5", SQL_NTS), SQL_SUCCESS) << tout_texte(env, c, s);
    EXPECT_EQ(sql_transact(env, c, SQL_COMMIT), SQL_ERROR);
    // There is no server message to pass on, so the record is the driver's own. Without it the
    // application would get an error with nothing to read.
    EXPECT_EQ(etats(erreurs(env, c)), "S1000");
    sql_free_stmt(s, SQL_DROP);
}

TEST_F(Sybase, OneParameterRowGoesAsNamedParametersAndArraysAsLiterals)
{
    connecte();
    // Answers one end per statement in the batch, counted by line breaks. Two rows make n = 2: the
    // first end carries 0x11, the bit 1 saying that more follows, and the last 0x10, each with one
    // row.
    srv.script([](const requete& q, reponse& r) {
        if (q.texte.rfind("INSERT", 0) != 0) return;
        size_t n = 1 + size_t(std::count(q.texte.begin(), q.texte.end(), '\n'));
        for (size_t i = 0; i < n; ++i) r.fini(i + 1 < n ? 0x11 : 0x10, 1);
    });
    sql_stmt* s = stmt();
    ASSERT_EQ(sql_prepare(s, "INSERT INTO t VALUES (?, ?, ?, ?, ?, ?, ?, ?)", SQL_NTS), SQL_SUCCESS);
    int32_t id = 42;
    int16_t court = -7;
    // The same buffer serves parameters 3 and 8. Only the length tells them apart: zero-terminated
    // for the one, null for the other, whose text must then be ignored.
    char nom[8] = "it's";
    sql_len nts = SQL_NTS, nul = SQL_NULL_DATA, deux = 2;
    double solde = 10.5;
    float taux = 0.25f;
    sql_timestamp cree{1997, 1, 31, 12, 0, 0, 500000000};
    uint8_t photo[2] = {0x0a, 0x00};
    ASSERT_EQ(sql_bind_parameter(s, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &id, 4, nullptr), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_parameter(s, 2, SQL_PARAM_INPUT, SQL_C_SHORT, SQL_SMALLINT, 0, 0, &court, 2, nullptr), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_parameter(s, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 8, 0, nom, 8, &nts), SQL_SUCCESS);
    // With the default C type the SQL type decides how the buffer is read, here as a double of 8
    // bytes.
    ASSERT_EQ(sql_bind_parameter(s, 4, SQL_PARAM_INPUT, SQL_C_DEFAULT, SQL_DOUBLE, 0, 0, &solde, 8, nullptr), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_parameter(s, 5, SQL_PARAM_INPUT, SQL_C_FLOAT, SQL_REAL, 0, 0, &taux, 4, nullptr), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_parameter(s, 6, SQL_PARAM_INPUT, SQL_C_TIMESTAMP, SQL_TIMESTAMP, 0, 0, &cree, 16, nullptr),
              SQL_SUCCESS);
    ASSERT_EQ(sql_bind_parameter(s, 7, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY, 2, 0, photo, 2, &deux), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_parameter(s, 8, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 8, 0, nom, 8, &nul), SQL_SUCCESS);
    ASSERT_EQ(sql_execute(s), SQL_SUCCESS) << tout_texte(env, c, s);
    auto q = srv.recues();
    // The begin comes first, so the insert is at index 1.
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[1].texte, "INSERT INTO t VALUES (@p1, @p2, @p3, @p4, @p5, @p6, @p7, @p8)");
    ASSERT_EQ(q[1].params.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(q[1].params[i].nom, "@p" + std::to_string(i + 1));
    // Compares raw bytes, so a number sent as text or in another width would fail even with the
    // right value.
    auto octets = [](const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); };
    EXPECT_EQ(q[1].params[0].v.octets, octets(&id, 4));
    EXPECT_EQ(q[1].params[1].v.octets, octets(&court, 2));
    EXPECT_EQ(q[1].params[2].v.octets, "it's") << "a named parameter is never quoted";
    EXPECT_EQ(q[1].params[3].v.octets, octets(&solde, 8));
    EXPECT_EQ(q[1].params[4].v.octets, octets(&taux, 4));
    // 31 January 1997 is day 35459 from 1900, and half past the second at noon is 12960000 + 150
    // ticks. The fraction of 500000000 nanoseconds has become 150 of 1/300 s.
    EXPECT_EQ(q[1].params[5].v.octets, v_date(35459, 12 * 3600 * 300 + 150).octets);
    EXPECT_EQ(q[1].params[6].v.octets, std::string("\x0a\x00\x01", 3)) << "the marker byte after a trailing zero";
    EXPECT_TRUE(q[1].params[7].v.nul);
    sql_len n = 0;
    EXPECT_EQ(sql_row_count(s, &n), SQL_SUCCESS);
    EXPECT_EQ(n, 1);

    /* Two rows: one batch of literal statements, counted together. */
    ASSERT_EQ(sql_free_stmt(s, SQL_RESET_PARAMS), SQL_SUCCESS);
    ASSERT_EQ(sql_prepare(s, "INSERT INTO t VALUES (?, ?)", SQL_NTS), SQL_SUCCESS);
    // Each parameter steps by its own buffer size, 4 bytes for the numbers and 8 for the names.
    // The second row is null by its length although its buffer holds a text, and that text must
    // not be written.
    int32_t ids[2] = {1, 2};
    char noms[2][8] = {"a", "it's"};
    sql_len l_noms[2] = {SQL_NTS, SQL_NULL_DATA};
    sql_ulen faites = 0;
    ASSERT_EQ(sql_param_options(s, 2, &faites), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_parameter(s, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, ids, 4, nullptr), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_parameter(s, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 8, 0, noms, 8, l_noms), SQL_SUCCESS);
    ASSERT_EQ(sql_execute(s), SQL_SUCCESS) << tout_texte(env, c, s);
    // No begin this time: the transaction of the first insert is still open.
    EXPECT_EQ(textes(), (V{"INSERT INTO t VALUES (1, 'a')\nINSERT INTO t VALUES (2, null)"}));
    EXPECT_EQ(sql_row_count(s, &n), SQL_SUCCESS);
    // The two ends of the batch bring one row each and are added up. Stopping at the first would
    // give 1 and leave the second result unread on the connection.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(faites, 2u);

    int16_t inconnu = 0;
    // Back to a single row, so the unknown type 42 meets the named parameters and not the
    // literals. The binding is accepted; the refusal comes when the statement is executed.
    ASSERT_EQ(sql_param_options(s, 1, nullptr), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_parameter(s, 2, SQL_PARAM_INPUT, 42, SQL_VARCHAR, 8, 0, &inconnu, 2, nullptr), SQL_SUCCESS);
    EXPECT_EQ(sql_execute(s), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c, s)), "S1C00");
    sql_free_stmt(s, SQL_DROP);
}

/* Rows of every mapped type, three of them, read two a fetch. */
void lignes_de_tout(const requete& q, reponse& r)
{
    // Matched by its beginning, so the same rows also answer a select with a where clause. Any
    // other request is left to the server's default.
    if (q.texte.rfind("select * from tout", 0) != 0) return;
    // The second and fourth columns have fixed types that cannot carry a null, which is why the
    // second row gives them zeros. The binary values are sent as they are stored, with their
    // marker byte.
    r.format({{"i", T_INTN, 4}, {"s", T_INT2}, {"v", T_VARCHAR, 255}, {"r", T_REAL}, {"f", T_FLTN, 8},
              {"d", T_DATETIMN, 8}, {"b", T_VARBINARY, 255}, {"t", T_TEXT, 0x7fffffff}, {"im", T_IMAGE, 0x7fffffff}});
    r.ligne({v_int(7), v_short(-3), v_texte("Dupont"), v_real(0.5f), v_float(-2.25), v_date(35459, 12 * 3600 * 300 + 150),
             v_texte(std::string("\x0a\x00\x01", 3)), v_texte(std::string(300, 'x')), v_texte(std::string("\x01\x01", 2))});
    // Nulls wherever the type allows, except the binary column: a single 01 there stands for an
    // empty value, which is not the same as null.
    r.ligne({v_nul(), v_short(0), v_nul(), v_real(0), v_nul(), v_nul(), v_texte(std::string("\x01", 1)), v_nul(), v_nul()});
    // A text of 18 characters for a buffer of 12, a date before 1900, a binary value that needs no
    // marker, and empty long values. Day -18111 is 1 June 1850.
    r.ligne({v_int(-1), v_short(1), v_texte("un texte trop long"), v_real(1), v_float(1), v_date(-18111, 0),
             v_texte(std::string("\x0a\x02", 2)), v_texte(""), v_texte("")});
    r.fini(0x10, 3);
}

TEST_F(Sybase, FetchesRowsetsOfEveryMappedType)
{
    connecte();
    srv.script(lignes_de_tout);
    sql_stmt* s = stmt();
    // Rows per fetch, set before the select. The arrays below have two places for it, and the
    // three rows then come as two and one.
    ASSERT_EQ(sql_set_scroll_options(s, SQL_CONCUR_READ_ONLY, 0, 2), SQL_SUCCESS);
    int32_t i[2];
    int16_t sh[2];
    char v[2][12];
    float r[2];
    double f[2];
    sql_timestamp d[2];
    uint8_t b[2][8];
    char t[2][400];
    uint8_t im[2][300];
    // Lengths by column and then by row, so l[2][1] belongs to the third column of the second row.
    sql_len l[9][2];
    ASSERT_EQ(sql_bind_col(s, 1, SQL_C_LONG, i, 4, l[0]), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_col(s, 2, SQL_C_SHORT, sh, 2, l[1]), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_col(s, 3, SQL_C_CHAR, v, 12, l[2]), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_col(s, 4, SQL_C_FLOAT, r, 4, l[3]), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_col(s, 5, SQL_C_DOUBLE, f, 8, l[4]), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_col(s, 6, SQL_C_TIMESTAMP, d, 16, l[5]), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_col(s, 7, SQL_C_BINARY, b, 8, l[6]), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_col(s, 8, SQL_C_CHAR, t, 400, l[7]), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_col(s, 9, SQL_C_BINARY, im, 300, l[8]), SQL_SUCCESS);
    ASSERT_EQ(sql_exec_direct(s, "select * from tout", SQL_NTS), SQL_SUCCESS) << tout_texte(env, c, s);
    EXPECT_EQ(textes(), (V{"select * from tout"})) << "a select opens no transaction";
    sql_ulen lues = 0;
    // Filled with 9 so that a status the fetch does not write is noticed.
    uint16_t statuts[2] = {9, 9};
    ASSERT_EQ(sql_extended_fetch(s, SQL_FETCH_NEXT, 0, &lues, statuts), SQL_SUCCESS) << tout_texte(env, c, s);
    ASSERT_EQ(lues, 2u);
    EXPECT_EQ(statuts[0], SQL_ROW_SUCCESS);
    EXPECT_EQ(statuts[1], SQL_ROW_SUCCESS);
    EXPECT_EQ(i[0], 7);
    EXPECT_EQ(sh[0], -3);
    EXPECT_STREQ(v[0], "Dupont");
    EXPECT_EQ(l[2][0], 6);
    EXPECT_EQ(r[0], 0.5f);
    EXPECT_EQ(f[0], -2.25);
    EXPECT_EQ(l[5][0], 16);
    EXPECT_EQ(d[0].annee, 1997);
    EXPECT_EQ(d[0].mois, 1);
    EXPECT_EQ(d[0].jour, 31);
    EXPECT_EQ(d[0].heure, 12);
    EXPECT_EQ(d[0].minute, 0);
    EXPECT_EQ(d[0].seconde, 0);
    EXPECT_EQ(d[0].fraction, 500000000u);
    EXPECT_EQ(l[6][0], 2) << "the marker byte is taken off";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b[0]), 2), std::string("\x0a\x00", 2));
    EXPECT_EQ(l[7][0], 300);
    EXPECT_EQ(std::string(t[0]), std::string(300, 'x'));
    EXPECT_EQ(l[8][0], 1);
    EXPECT_EQ(im[0][0], 0x01);
    // Indexes from zero. The three missing ones are the two columns of fixed type and the binary
    // one, checked next.
    for (int k : {0, 2, 4, 5, 7, 8}) EXPECT_EQ(l[k][1], SQL_NULL_DATA) << k;
    EXPECT_EQ(l[6][1], 0) << "an empty binary value is its marker alone";

    EXPECT_EQ(sql_extended_fetch(s, SQL_FETCH_NEXT, 0, &lues, statuts), SQL_SUCCESS_WITH_INFO) << "a cut text";
    ASSERT_EQ(lues, 1u);
    // The rowset is only partly filled: the place without a row is marked, and lues gives the
    // count that may be read.
    EXPECT_EQ(statuts[1], SQL_ROW_NOROW);
    // Eleven characters and the terminator fill the 12 bytes.
    EXPECT_STREQ(v[0], "un texte tr");
    EXPECT_EQ(d[0].annee, 1850);
    EXPECT_EQ(d[0].mois, 6);
    EXPECT_EQ(d[0].jour, 1);
    EXPECT_EQ(l[6][0], 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b[0]), 2), std::string("\x0a\x02", 2));
    // An empty text has length 0 and stays distinct from the null of the row before.
    EXPECT_EQ(l[7][0], 0);
    // The length given is that of the cut text, 11, and not the 18 characters of the whole value.
    EXPECT_EQ(l[2][0], 11);

    // The end is reported apart from the last rows. From here on the row count can be read, and a
    // further fetch gives the same answer again without an error.
    EXPECT_EQ(sql_extended_fetch(s, SQL_FETCH_NEXT, 0, &lues, statuts), SQL_NO_DATA_FOUND);
    EXPECT_EQ(lues, 0u);
    sql_len n = 0;
    EXPECT_EQ(sql_row_count(s, &n), SQL_SUCCESS);
    EXPECT_EQ(sql_extended_fetch(s, SQL_FETCH_NEXT, 0, &lues, statuts), SQL_NO_DATA_FOUND);
    // Fetch type 4 is refused by its number, even though the result set is already at its end.
    EXPECT_EQ(sql_extended_fetch(s, 4, 0, &lues, statuts), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c, s)), "S1106");
    sql_free_stmt(s, SQL_DROP);
}

TEST_F(Sybase, OneResultSetAtATimeOnAConnection)
{
    connecte();
    srv.script(lignes_de_tout);
    // Two statements on one connection: the first is left with unread rows on purpose.
    sql_stmt* s1 = stmt();
    sql_stmt* s2 = stmt();
    int32_t i = 0;
    ASSERT_EQ(sql_bind_col(s1, 1, SQL_C_LONG, &i, 4, nullptr), SQL_SUCCESS);
    ASSERT_EQ(sql_exec_direct(s1, "select * from tout", SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(sql_fetch(s1), SQL_SUCCESS);
    EXPECT_EQ(i, 7);
    // The reason differs with the statement: S1000 where the connection is busy with another's
    // rows, 24000 where the statement's own result set is still open. In both cases the open one
    // is left intact.
    EXPECT_EQ(sql_exec_direct(s2, "select * from tout where 1 = 1", SQL_NTS), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c, s2)), "S1000");
    EXPECT_EQ(sql_exec_direct(s1, "select * from tout", SQL_NTS), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c, s1)), "24000");
    char nom[20] = {};
    int16_t l = 0;
    // No name was ever given, so the driver made one up when the select ran. Only its beginning is
    // fixed.
    EXPECT_EQ(sql_get_cursor_name(s1, nom, sizeof nom, &l), SQL_SUCCESS);
    EXPECT_EQ(std::string(nom).rfind("SQL_CUR", 0), 0u);
    // Two rows are still unread. Closing throws them away and frees the connection for the other
    // statement.
    ASSERT_EQ(sql_free_stmt(s1, SQL_CLOSE), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_col(s2, 1, SQL_C_LONG, &i, 4, nullptr), SQL_SUCCESS);
    ASSERT_EQ(sql_exec_direct(s2, "select * from tout where 1 = 1", SQL_NTS), SQL_SUCCESS) << tout_texte(env, c, s2);
    EXPECT_EQ(sql_fetch(s2), SQL_SUCCESS);
    sql_len li = 0;
    // Bound again between two fetches, this time with a length: the second row is null in this
    // column, and the length is the only place where that can be told.
    ASSERT_EQ(sql_bind_col(s2, 1, SQL_C_LONG, &i, 4, &li), SQL_SUCCESS);
    EXPECT_EQ(sql_fetch(s2), SQL_SUCCESS);
    EXPECT_EQ(li, SQL_NULL_DATA) << "row 2";
    EXPECT_EQ(sql_fetch(s2), SQL_SUCCESS);
    EXPECT_EQ(i, -1);
    EXPECT_EQ(sql_fetch(s2), SQL_NO_DATA_FOUND);
    sql_len n = 0;
    // Known only once the rows have been read to their end.
    EXPECT_EQ(sql_row_count(s2, &n), SQL_SUCCESS);
    EXPECT_EQ(n, 3);

    /* A column that cannot be bound ends the result set in error, the connection free again. */
    int16_t inconnu = 0;
    // The binding itself succeeds, and so does the select. The type is looked at when the first
    // row is fetched.
    ASSERT_EQ(sql_bind_col(s1, 2, 42, &inconnu, 2, nullptr), SQL_SUCCESS);
    ASSERT_EQ(sql_exec_direct(s1, "select * from tout", SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(sql_fetch(s1), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c, s1)), "S1C00");
    // Nobody closed the first statement here. If the failed fetch kept the result set open, this
    // select would be refused as busy.
    EXPECT_EQ(sql_exec_direct(s2, "select * from tout where 1 = 1", SQL_NTS), SQL_SUCCESS) << tout_texte(env, c, s2);
    sql_free_stmt(s1, SQL_DROP);
    sql_free_stmt(s2, SQL_DROP);
}

TEST_F(Sybase, ServerMessagesBecomeSqlstates)
{
    connecte();
    // Only the first message brings an SQLSTATE, and it is passed on as it is. The other two have
    // none and become S1000, with the server's number kept so that an application can still tell
    // them apart.
    srv.script([](const requete& q, reponse& r) {
        if (q.texte == "delete from verrou") {
            r.message(1205, 13, "40001", "Your server command was deadlocked.");
            r.fini(0x2);
        } else if (q.texte == "delete from colonne") {
            r.message(207, 16, "", "Invalid column name 'x'.");
            r.fini(0x2);
        } else if (q.texte == "select * from absente") {
            r.message(208, 16, "", "absente not found.");
            r.fini(0x2);
        }
    });
    sql_stmt* s = stmt();
    struct cas {
        const char* texte;
        const char* etat;
        int32_t natif;
        const char* message;
    } table[] = {
        {"delete from verrou", "40001", 1205, "Your server command was deadlocked."},
        {"delete from colonne", "S1000", 207, "Invalid column name 'x'."},
        {"select * from absente", "S1000", 208, "absente not found."},
    };
    // One statement runs all three without a close in between, so a failure must leave it ready
    // for the next. Exactly one record each also means that the driver adds none of its own to the
    // server's.
    for (const cas& t : table) {
        EXPECT_EQ(sql_exec_direct(s, t.texte, SQL_NTS), SQL_ERROR) << t.texte;
        auto v = erreurs(env, c, s);
        ASSERT_EQ(v.size(), 1u) << t.texte << ": " << etats(v);
        EXPECT_EQ(v[0].etat, t.etat);
        EXPECT_EQ(v[0].natif, t.natif);
        EXPECT_EQ(v[0].message, t.message);
    }
    sql_len n = 5;
    EXPECT_EQ(sql_row_count(s, &n), SQL_ERROR) << "a failed select is not done";
    EXPECT_EQ(sql_free_stmt(s, SQL_CLOSE), SQL_SUCCESS);
    // The same question after a failed change is answered, with no rows: n goes from 5 to 0, which
    // shows that it was written.
    EXPECT_EQ(sql_exec_direct(s, "delete from colonne", SQL_NTS), SQL_ERROR);
    EXPECT_EQ(sql_row_count(s, &n), SQL_SUCCESS);
    EXPECT_EQ(n, 0);
    sql_free_stmt(s, SQL_DROP);
}

TEST_F(Sybase, RewritesMarkersAndEscapeClauses)
{
    connecte();
    sql_stmt* s = stmt();
    sql_stmt* q = stmt();
    // Gives the rewritten text, or the SQLSTATEs when preparing fails, so both kinds of case fit
    // in one table. The text is copied into a string because the next prepare on this statement
    // replaces it.
    auto reecrit = [&](const char* texte) -> std::string {
        if (sql_prepare(s, texte, SQL_NTS) < 0) return etats(erreurs(env, c, s));
        return syb_st(s)->texte;
    };
    // Eleven markers reach the names with two digits. The text grows as well: nine markers gain
    // two characters each and two gain three, 24 in all.
    std::string onze = "insert into t values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // A question mark between quotes is no marker. The d and ts clauses lose their braces and keep
    // the quoted value, but a date in another order, an unknown function, a select for update or a
    // table name starting with digits is a syntax error. A table name that is too long, or a
    // cursor nobody has, gives 34000.
    struct cas {
        std::string texte, attendu;
    } table[] = {
        {"select {fn now()} from t where a = '?'", "select getdate() from t where a = '?'"},
        {"select a from t where d = {d '1997-01-31'} and e = {ts '1997-01-31 12:00:00'}",
         "select a from t where d = '1997-01-31' and e = '1997-01-31 12:00:00'"},
        {onze, "insert into t values (@p1, @p2, @p3, @p4, @p5, @p6, @p7, @p8, @p9, @p10, @p11)"},
        {"update t set a = 1 where b in (select b from u where c in (select c from v where d = 1))",
         "update t set a = 1 where b in (select b from u where c in (select c from v where d = 1))"},
        {"select {fn lower(a)} from t", "37000"},
        {"select {d '31/01/1997'} from t", "37000"},
        {"select a from t for update", "37000"},
        {"update 12 set a = 1", "37000"},
        {"delete from une_table_au_nom_trop_long where a = 1", "34000"},
        {"update t set a = 1 where current of nulle_part", "34000"},
    };
    for (const cas& t : table) EXPECT_EQ(reecrit(t.texte.c_str()), t.attendu) << t.texte;
    /* WHERE CURRENT OF a select: no cursor runs it here. */
    ASSERT_EQ(sql_set_cursor_name(q, "lecteur", SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(sql_prepare(q, "select a from t", SQL_NTS), SQL_SUCCESS);
    // Accepted because another statement of this connection holds the name lecteur and a select.
    ASSERT_EQ(sql_prepare(s, "update t set a = 1 where current of lecteur", SQL_NTS), SQL_SUCCESS);
    // The clause is taken off the text, and what remains would change the whole table. The refusal
    // at execution just below is what keeps it from being sent.
    EXPECT_STREQ(syb_st(s)->texte, "update t set a = 1 ");
    EXPECT_EQ(sql_execute(s), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c, s)), "24000");
    // A cursor name belongs to one statement at a time, and q still has this one.
    EXPECT_EQ(sql_set_cursor_name(s, "lecteur", SQL_NTS), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c, s)), "3C000");
    sql_free_stmt(s, SQL_DROP);
    sql_free_stmt(q, SQL_DROP);
}

TEST_F(Sybase, StatementOptionsAndTheDataSource)
{
    connecte();
    sql_stmt* s = stmt();
    struct cas {
        const char* nom;
        sql_retour code;
        const char* etat;
    };
    // The call under test runs while the arguments are evaluated, so the records read here are its
    // own. Each case reads them before the next begins.
    auto verifier = [&](const cas& t, sql_retour code) {
        EXPECT_EQ(code, t.code) << t.nom;
        EXPECT_EQ(etats(erreurs(env, c, s)), t.etat) << t.nom;
    };
    verifier({"time-out", SQL_SUCCESS, ""}, sql_set_stmt_option(s, 0, 30));
    verifier({"no limit", SQL_SUCCESS, ""}, sql_set_stmt_option(s, 0, 0));
    verifier({"max rows", SQL_ERROR, "S1C00"}, sql_set_stmt_option(s, 1, 10));
    verifier({"free option", SQL_ERROR, "S1092"}, sql_free_stmt(s, 9));
    verifier({"concurrency", SQL_ERROR, "S1C00"}, sql_set_scroll_options(s, 2, 0, 1));
    // A keyset size of 5 has no meaning for a driver that only moves forward; the earlier tests
    // pass 0.
    verifier({"keyset", SQL_ERROR, "S1107"}, sql_set_scroll_options(s, SQL_CONCUR_READ_ONLY, 5, 1));
    verifier({"unsent fetch", SQL_ERROR, "S1010"}, sql_fetch(s));
    // Nothing was prepared or run on this statement, so no name has been made up for it yet,
    // unlike after a select.
    verifier({"no cursor name", SQL_ERROR, "S1015"}, sql_get_cursor_name(s, nullptr, 0, nullptr));
    // Apart from SQL_NTS a negative length is refused, before the text is read.
    verifier({"bad length", SQL_ERROR, "S1090"}, sql_prepare(s, "select 1", -7));
    sql_free_stmt(s, SQL_DROP);

    char nom[33], descr[241];
    int16_t l1 = 0, l2 = 0;
    // The list holds the pseudo data source alone, so the next request is already past the end.
    ASSERT_EQ(sql_data_sources(env, SQL_FETCH_FIRST, nom, sizeof nom, &l1, descr, sizeof descr, &l2), SQL_SUCCESS);
    EXPECT_STREQ(nom, "\\VQSYBASE10");
    EXPECT_STREQ(descr, "Direct connection to SQL Server using OpenClient");
    EXPECT_EQ(sql_data_sources(env, SQL_FETCH_NEXT, nom, sizeof nom, &l1, descr, sizeof descr, &l2), SQL_NO_DATA_FOUND);
}

TEST_F(Sybase, CatalogueFunctions)
{
    connecte();
    // The answer has the shape of the ODBC table list: qualifier, owner, name, type and remarks,
    // of which only the name and the type are filled.
    srv.script([](const requete& q, reponse& r) {
        if (q.texte.find("sysobjects") == std::string::npos) return;
        r.format({{"", T_VARCHAR, 30}, {"", T_VARCHAR, 30}, {"name", T_VARCHAR, 30}, {"", T_VARCHAR, 5},
                  {"", T_VARCHAR, 30}});
        r.ligne({v_nul(), v_nul(), v_texte("client"), v_texte("TABLE"), v_nul()});
        r.ligne({v_nul(), v_nul(), v_texte("commande"), v_texte("TABLE"), v_nul()});
        r.fini(0x10, 2);
    });
    sql_stmt* s = stmt();
    char nom[2][33], genre[2][8], qualif[2][8];
    sql_len l_nom[2], l_genre[2], l_qualif[2];
    ASSERT_EQ(sql_bind_col(s, 1, SQL_C_CHAR, qualif, 8, l_qualif), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_col(s, 3, SQL_C_CHAR, nom, 33, l_nom), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_col(s, 4, SQL_C_CHAR, genre, 8, l_genre), SQL_SUCCESS);
    ASSERT_EQ(sql_set_scroll_options(s, SQL_CONCUR_READ_ONLY, 0, 2), SQL_SUCCESS);
    // The name pattern is accepted but does not reach the query, which lists all user tables. An
    // application that wants one table has to pick it out of the rows.
    ASSERT_EQ(sql_tables(s, nullptr, 0, nullptr, 0, "ignoree", SQL_NTS, nullptr, 0), SQL_SUCCESS) << tout_texte(env, c, s);
    EXPECT_EQ(textes(), (V{"select \tnull, null, name, 'TABLE', null from sysobjects where type = 'U'"}));
    sql_ulen lues = 0;
    // The status array may be left out; lues alone then tells how many rows are there.
    ASSERT_EQ(sql_extended_fetch(s, SQL_FETCH_NEXT, 0, &lues, nullptr), SQL_SUCCESS) << tout_texte(env, c, s);
    ASSERT_EQ(lues, 2u);
    EXPECT_STREQ(nom[0], "client");
    EXPECT_STREQ(nom[1], "commande");
    EXPECT_STREQ(genre[1], "TABLE");
    EXPECT_EQ(l_qualif[0], SQL_NULL_DATA);
    EXPECT_EQ(sql_extended_fetch(s, SQL_FETCH_NEXT, 0, &lues, nullptr), SQL_NO_DATA_FOUND);
    // Columns and keys are refused at once, for a table that the list above has just given.
    EXPECT_EQ(sql_columns(s, nullptr, 0, nullptr, 0, "client", SQL_NTS, nullptr, 0), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c, s)), "IM001");
    EXPECT_EQ(sql_primary_keys(s, nullptr, 0, nullptr, 0, "client", SQL_NTS), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c, s)), "IM001");

    /* A database without user tables. */
    srv.script([](const requete&, reponse& r) {
        r.format({{"", T_VARCHAR, 30}, {"", T_VARCHAR, 30}, {"name", T_VARCHAR, 30}, {"", T_VARCHAR, 5},
                  {"", T_VARCHAR, 30}});
        r.fini(0x10, 0);
    });
    // Needed although the last calls failed: the statement is made free before the list is asked
    // for again.
    ASSERT_EQ(sql_free_stmt(s, SQL_CLOSE), SQL_SUCCESS);
    ASSERT_EQ(sql_tables(s, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), SQL_SUCCESS);
    EXPECT_EQ(sql_fetch(s), SQL_NO_DATA_FOUND);
    sql_free_stmt(s, SQL_DROP);
}

TEST_F(Sybase, TypeInfoIsTheDriversTable)
{
    connecte();
    // No script is set: the rows below come from the driver and not from the server. They are
    // still read by the ordinary bindings and fetches.
    sql_stmt* s = stmt();
    char nom[20] = {}, prefixe[4] = {};
    int16_t type = 0, non_signe = 0, monnaie = 0;
    sql_len l_nom = 0, l_prefixe = 0, l_non_signe = 0, l_monnaie = 0;
    ASSERT_EQ(sql_bind_col(s, 1, SQL_C_CHAR, nom, sizeof nom, &l_nom), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_col(s, 2, SQL_C_SHORT, &type, 2, nullptr), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_col(s, 4, SQL_C_CHAR, prefixe, sizeof prefixe, &l_prefixe), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_col(s, 10, SQL_C_SHORT, &non_signe, 2, &l_non_signe), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_col(s, 11, SQL_C_SHORT, &monnaie, 2, &l_monnaie), SQL_SUCCESS);
    ASSERT_EQ(sql_get_type_info(s, 0), SQL_SUCCESS);
    std::vector<std::string> noms;
    // Stops at the first answer that is not plain success, so a cut name would also shorten the
    // list and fail the comparison below.
    while (sql_fetch(s) == SQL_SUCCESS) {
        noms.push_back(nom);
        bool flottant = noms.back() == "float" || noms.back() == "real";
        // The tenth column has a value for the two floating types and is null for the others. Its
        // length is what tells the two apart.
        EXPECT_EQ(l_non_signe, flottant ? 2 : SQL_NULL_DATA) << nom;
    }
    EXPECT_EQ(noms, (V{"bit", "tinyint", "image", "varbinary", "binary", "text", "char", "money", "int", "smallint",
                       "float", "real", "datetime", "varchar"}));
    // The bindings are still in place, and the list read to its end needs no close before the next
    // request. A type number narrows the table to its rows.
    ASSERT_EQ(sql_get_type_info(s, 3), SQL_SUCCESS);
    ASSERT_EQ(sql_fetch(s), SQL_SUCCESS);
    EXPECT_STREQ(nom, "money");
    EXPECT_STREQ(prefixe, "$");
    EXPECT_EQ(monnaie, 1);
    EXPECT_EQ(sql_fetch(s), SQL_NO_DATA_FOUND);
    // Known types that the table lacks give an empty result set and not an error, unlike 93 below,
    // which is refused as no type at all.
    for (int16_t absent : {2, 8}) {
        ASSERT_EQ(sql_get_type_info(s, absent), SQL_SUCCESS);
        EXPECT_EQ(sql_fetch(s), SQL_NO_DATA_FOUND) << absent;
    }
    EXPECT_EQ(sql_get_type_info(s, 93), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c, s)), "S1004");
    sql_free_stmt(s, SQL_DROP);
}

TEST_F(Sybase, LongValuesGoAfterTheirInsert)
{
    connecte();
    // The select answers with one row of the two long columns. The driver needs it to learn where
    // to write them, so their content may be empty.
    srv.script([](const requete& q, reponse& r) {
        if (q.texte.rfind("INSERT", 0) == 0 || q.texte.rfind("update", 0) == 0) r.fini(0x10, 1);
        if (q.texte.rfind("select", 0) == 0) {
            r.format({{"Corps", T_TEXT, 0x7fffffff}, {"Image", T_IMAGE, 0x7fffffff}});
            r.ligne({v_texte(""), v_texte("")});
            r.fini(0x10, 1);
        }
    });
    sql_stmt* s = stmt();
    ASSERT_EQ(sql_prepare(s, "INSERT INTO Blob (K, zTransNo, Corps, Image, Nom) VALUES (?, ?, ?, ?, ?)", SQL_NTS),
              SQL_SUCCESS);
    int32_t k = 5, trans = 2;
    std::string corps(300, 'c'), image(256, '\x01'), nom = "court";
    // The lengths decide the path: 300 and 256 bytes go after the insert, 5 bytes go with it,
    // although the last column is declared long as well.
    sql_len l_corps = 300, l_image = 256, l_nom = 5;
    ASSERT_EQ(sql_bind_parameter(s, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &k, 4, nullptr), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_parameter(s, 2, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &trans, 4, nullptr), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_parameter(s, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 0, 0, corps.data(), 300, &l_corps),
              SQL_SUCCESS);
    ASSERT_EQ(sql_bind_parameter(s, 4, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY, 0, 0, image.data(), 256,
                                 &l_image),
              SQL_SUCCESS);
    ASSERT_EQ(sql_bind_parameter(s, 5, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 0, 0, nom.data(), 5, &l_nom),
              SQL_SUCCESS);
    ASSERT_EQ(sql_execute(s), SQL_SUCCESS) << tout_texte(env, c, s);
    auto q = srv.recues();
    // Guards the indexes below. The order is begin, insert, update, select, and then for each long
    // value a writetext followed by its data.
    ASSERT_GE(q.size(), 8u);
    EXPECT_EQ(q[1].texte, "INSERT INTO Blob (K, zTransNo, Corps, Image, Nom) VALUES (@p1, @p2, @p3, @p4, @p5)");
    ASSERT_EQ(q[1].params.size(), 5u);
    EXPECT_TRUE(q[1].params[2].v.nul) << "a long value goes after the statement";
    EXPECT_TRUE(q[1].params[3].v.nul);
    EXPECT_EQ(q[1].params[4].v.octets, "court") << "a short one goes with it";
    // A text column inserted as null has no text pointer yet, and setting it to null by an update
    // creates one. The row is found again by the K and zTransNo values of the insert, written here
    // as literals.
    EXPECT_EQ(q[2].texte, "update Blob set Corps = null, Image = null\nwhere K = 5 and zTransNo = 2");
    // Fetches the text pointers that writetext needs. The short column appears neither here nor in
    // the update, as its value is already in the row.
    EXPECT_EQ(q[3].texte, "select Corps, Image from Blob\nwhere K = 5 and zTransNo = 2");
    EXPECT_EQ(q[4].texte.rfind("writetext bulk ", 0), 0u) << q[4].texte;
    EXPECT_EQ(q[5].texte, "bulk:" + corps);
    EXPECT_EQ(q[6].texte.rfind("writetext bulk ", 0), 0u) << q[6].texte;
    // The image ends in 01 itself. Without one more byte, 257 in all, a reader would take its last
    // real byte for the marker and give back 255.
    EXPECT_EQ(q[7].texte, "bulk:" + image + "\x01") << "long binaries keep their marker byte too";
    sql_free_stmt(s, SQL_DROP);
}

/* A connection the pass-through held before (its manager's connection still
** allocated after the disconnect) logs on to the pseudo data source directly. */
struct SybaseApresOdbc : CoucheSql {
    // No handles in this fixture: the test starts two drivers and releases what it allocates
    // itself.
    serveur srv;
};

TEST_F(SybaseApresOdbc, AConnectionAnotherDriverHeldLogsOnWithItsOwnData)
{
    std::string pilote = pilote_odbc("libsqlite3odbc.so");
    ASSERT_FALSE(pilote.empty()) << "the SQLite ODBC driver (libsqliteodbc) is not installed: run scripts/setup";
    configurer(srv.port(), std::filesystem::absolute("freetds.conf").string());
    // Both drivers must be running, since the same handle passes from one to the other.
    demarrer(DC_ODBC | DC_SYBASE);
    sql_env* env = nullptr;
    sql_connexion* c = nullptr;
    ASSERT_GE(sql_alloc_env(ctx(), &env), 0) << tout_texte(nullptr);
    ASSERT_EQ(sql_alloc_connect(env, &c), SQL_SUCCESS);
    // Names the ODBC driver by its library, so no data source has to be set up on the machine. The
    // database is a file in the current directory.
    std::string odbc = "DRIVER=" + pilote + ";DATABASE=" + (std::filesystem::current_path() / "odbc.db").string();
    char sortie[512] = {};
    int16_t l = 0;
    // Information is accepted here and for the environment: what the ODBC side may add is not the
    // subject of this test.
    ASSERT_GE(sql_driver_connect(c, 0, odbc.c_str(), SQL_NTS, sortie, sizeof sortie, &l, SQL_DRIVER_NOPROMPT), 0)
        << tout_texte(env, c);
    ASSERT_EQ(sql_disconnect(c), SQL_SUCCESS) << tout_texte(env, c);
    // The handle is not allocated again. The data source name alone must now lead to the Sybase
    // driver, whatever the earlier logon left in the connection.
    ASSERT_EQ(sql_connect(c, "\\VQSYBASE10;SERVER=FAKE", SQL_NTS, "sa", SQL_NTS, "secret", SQL_NTS), SQL_SUCCESS)
        << tout_texte(env, c);
    srv.recues();
    sql_stmt* s = nullptr;
    ASSERT_EQ(sql_alloc_stmt(c, &s), SQL_SUCCESS) << tout_texte(env, c);
    EXPECT_EQ(sql_exec_direct(s, "update t set a = 1", SQL_NTS), SQL_SUCCESS) << tout_texte(env, c, s);
    sql_free_stmt(s, SQL_DROP);
    std::vector<std::string> v;
    for (const requete& q : srv.recues()) v.push_back(q.texte);
    // The begin shows that the connection has its own transaction state from the new logon: the
    // driver knows that none is open and starts one.
    EXPECT_EQ(v, (V{"begin transaction", "update t set a = 1"}));
    // Released by hand in the usual order, the logon first and the environment last.
    EXPECT_EQ(sql_disconnect(c), SQL_SUCCESS);
    EXPECT_EQ(sql_free_connect(c), SQL_SUCCESS);
    EXPECT_EQ(sql_free_env(env), SQL_SUCCESS);
}

} // namespace
