/*
** The Oracle 7 driver end to end on the OCI stand-in over SQLite: the logon
** through the pseudo data source, statements rewritten (markers, escape
** clauses, WHERE CURRENT OF), parameters sent as arrays of rows, rows read
** by rowsets into bound columns, the catalogue functions and the canned
** type table, and Oracle errors read back as SQLSTATEs.
*/
#include "../sql_test.h"

#include "repository/sql/oracle/sql_ora_int.h"

#include <cstring>

namespace {

// Drives the driver through its ODBC-style calls and compares return codes, SQLSTATEs and fetched
// buffers with fixed expectations. SetUp logs on to a database file named after the running test,
// and TearDown undoes as much of that as succeeded. A test takes its statements from stmt() and
// drops them itself; clients() gives several tests the same three rows, sent in one execute. After
// a refused call the test reads the error records through erreurs before it makes the next call,
// so that a state is matched with the call that raised it. The last test uses a second fixture and
// allocates its own handles, because it needs two drivers started at once.
struct Oracle : CoucheSql {
    // Both handles start null: a failed ASSERT leaves SetUp early, GoogleTest still runs TearDown,
    // and TearDown tells from the null values what there is to free.
    sql_env* env = nullptr;
    sql_connexion* c = nullptr;
    // complete keeps the connection string the driver handed back at logon, for the first test to
    // compare; base is the database file's name.
    std::string complete, base;

    void SetUp() override
    {
        demarrer(DC_ORACLE);
        ASSERT_GE(sql_alloc_env(ctx(), &env), 0) << tout_texte(nullptr);
        ASSERT_EQ(sql_alloc_connect(env, &c), SQL_SUCCESS);
        char sortie[256] = {};
        int16_t l = 0;
        /* One database file a test: the runs of a program share their folder. */
        base = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).substr(0, 24) + ".db";
        // A file left by an earlier run would still hold its tables and make CREATE TABLE fail.
        // The name is cut to 24 characters, so FiveOpenQueriesHoldEveryCursor gives
        // FiveOpenQueriesHoldEvery.db; two tests alike in their first 24 characters would get the
        // same file.
        std::filesystem::remove(base);
        std::string chaine = "DSN=\\VQORACLE7;UID=scott;PWD=tiger;DBQ=" + base;
        ASSERT_EQ(sql_driver_connect(c, 0, chaine.c_str(), SQL_NTS, sortie, sizeof sortie, &l, SQL_DRIVER_NOPROMPT),
                  SQL_SUCCESS)
            << tout_texte(env, c);
        complete = sortie;
    }
    void TearDown() override
    {
        // The order matters: a connection is disconnected before it is freed, and freed before its
        // environment. The connecte test covers a logon that failed, where there is nothing to
        // disconnect.
        if (c) {
            if (c->connecte) sql_disconnect(c);
            sql_free_connect(c);
        }
        if (env) sql_free_env(env);
        CoucheSql::TearDown();
    }
    // Checks with EXPECT because a GoogleTest ASSERT cannot be used in a function that returns a
    // value; a failed allocation therefore comes back as null. The caller ends the statement with
    // SQL_DROP.
    sql_stmt* stmt()
    {
        sql_stmt* s = nullptr;
        EXPECT_EQ(sql_alloc_stmt(c, &s), SQL_SUCCESS);
        return s;
    }
    // Demands exactly SQL_SUCCESS, so a warning counts as a failure too, but the test goes on
    // afterwards. Nothing is committed here: what the text changes stays in the connection's open
    // transaction.
    void executer(const char* texte)
    {
        sql_stmt* s = stmt();
        EXPECT_EQ(sql_exec_direct(s, texte, SQL_NTS), SQL_SUCCESS) << texte << ": " << tout_texte(env, c, s);
        sql_free_stmt(s, SQL_DROP);
    }
    /* The text the driver hands to Oracle, or the SQLSTATE of its refusal. */
    std::string reecrit(sql_stmt* s, const char* texte)
    {
        // A negative code is a refusal, and its state is returned in place of the text. One table
        // of cases can thus expect either kind of result as a plain string.
        if (sql_prepare(s, texte, SQL_NTS) < 0) return etats(erreurs(env, c, s));
        return ora_st(s)->texte;
    }
    // Creates the client table and inserts ids 1 to 3 with one execute. Each parameter is bound to
    // a column array, and the driver steps through it by the buffer length given at the bind. The
    // arrays are locals, which is enough because the execute happens before they go out of scope.
    void clients()
    {
        executer("CREATE TABLE client (id INTEGER PRIMARY KEY, nom VARCHAR2(40) NOT NULL, solde FLOAT, "
                 "cree DATE, photo RAW(200))");
        sql_stmt* s = stmt();
        ASSERT_EQ(sql_prepare(s, "INSERT INTO client (id, nom, solde, cree, photo) VALUES (?, ?, ?, ?, ?)", SQL_NTS),
                  SQL_SUCCESS);
        int32_t id[3] = {1, 2, 3};
        // Rows are 16 bytes apart, and "Martin-Lefebvre" with its 15 characters and terminator
        // fills its row exactly. The quote in "it's" shows that a bound value needs no escaping.
        char nom[3][16] = {"Dupont", "it's", "Martin-Lefebvre"};
        double solde[3] = {10.5, -2, 0};
        // The indicator of row 2 makes its balance null, so the -2 in the value array never
        // reaches the table.
        sql_len l_solde[3] = {8, SQL_NULL_DATA, 8};
        // The first row carries half a second (500000000 billionths); the rowset test expects that
        // fraction to read back as 0.
        sql_timestamp cree[3] = {{1997, 1, 31, 12, 0, 0, 500000000}, {2026, 12, 16, 4, 5, 6, 0}, {1999, 12, 31, 23, 59, 58, 0}};
        uint8_t photo[3][8] = {{0x0a, 0x00}, {}, {1, 2, 3, 4, 5, 6, 7, 8}};
        // A length of 0 sends an empty value for row 2, not a null: the rowset test reads back
        // length 0 and not SQL_NULL_DATA.
        sql_len l_photo[3] = {2, 0, 8};
        sql_ulen faites = 0;
        // Sets three rows of parameters per execute and has the driver report in faites how many
        // it processed. It has to come before the execute, and faites has to stay alive until
        // then.
        ASSERT_EQ(sql_param_options(s, 3, &faites), SQL_SUCCESS);
        ASSERT_EQ(sql_bind_parameter(s, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, id, 4, nullptr), SQL_SUCCESS);
        // With no length array, character values are read up to their terminator, so each name
        // needs one within its 16 bytes.
        ASSERT_EQ(sql_bind_parameter(s, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, nom, 16, nullptr),
                  SQL_SUCCESS);
        ASSERT_EQ(sql_bind_parameter(s, 3, SQL_PARAM_INPUT, SQL_C_DEFAULT, SQL_DOUBLE, 0, 0, solde, 8, l_solde),
                  SQL_SUCCESS);
        ASSERT_EQ(sql_bind_parameter(s, 4, SQL_PARAM_INPUT, SQL_C_TIMESTAMP, SQL_TIMESTAMP, 0, 0, cree, 16, nullptr),
                  SQL_SUCCESS);
        ASSERT_EQ(sql_bind_parameter(s, 5, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY, 200, 0, photo, 8, l_photo),
                  SQL_SUCCESS);
        ASSERT_EQ(sql_execute(s), SQL_SUCCESS) << tout_texte(env, c, s);
        sql_len n = 0;
        EXPECT_EQ(sql_row_count(s, &n), SQL_SUCCESS);
        // The count is the total over the parameter rows, not that of the last row sent.
        EXPECT_EQ(n, 3);
        EXPECT_EQ(faites, 3u);
        sql_free_stmt(s, SQL_DROP);
    }
};

TEST_F(Oracle, LogsOnThroughThePseudoDataSourceAndAnswersItsInfo)
{
    EXPECT_EQ(complete, "DSN=\\VQORACLE7;UID=scott;PWD=tiger;DBQ=" + base);
    char texte[65] = {};
    int16_t l = 0;
    EXPECT_EQ(sql_get_info(c, 6, texte, sizeof texte, &l), SQL_SUCCESS);
    EXPECT_STREQ(texte, "\\VQORACLE7");
    EXPECT_EQ(sql_get_info(c, SQL_DBMS_NAME, texte, sizeof texte, &l), SQL_SUCCESS) << tout_texte(env, c);
    EXPECT_STREQ(texte, "Oracle7");
    EXPECT_EQ(sql_get_info(c, 45, texte, sizeof texte, &l), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c)), "IM001");
    // Starts at a value that is neither 0 nor 1, so the checks below show that the driver wrote
    // the answer.
    uint16_t existe = 9;
    EXPECT_EQ(sql_get_functions(c, 40, &existe), SQL_SUCCESS);
    EXPECT_EQ(existe, 1);
    EXPECT_EQ(sql_get_functions(c, 8, &existe), SQL_SUCCESS);
    EXPECT_EQ(existe, 0);
    EXPECT_EQ(sql_get_functions(c, 24, &existe), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c)), "S1095");

    // Each case sets one option and then reads the error states. The accepted setting comes last
    // and expects an empty state, which also shows that nothing is left of the three refusals
    // before it.
    struct cas {
        uint16_t option;
        sql_ulen valeur;
        sql_retour code;
        const char* etat;
    } options[] = {{SQL_AUTOCOMMIT, 2, SQL_ERROR, "S1009"}, {108, 1, SQL_ERROR, "S1092"},
                   {200, 0, SQL_ERROR, "S1C00"}, {SQL_AUTOCOMMIT, 0, SQL_SUCCESS, ""}};
    for (const cas& t : options) {
        EXPECT_EQ(sql_set_connect_option(c, t.option, t.valeur), t.code) << t.option;
        EXPECT_EQ(etats(erreurs(env, c)), t.etat) << t.option;
    }
    // A completion code of 2 is neither SQL_COMMIT (0) nor SQL_ROLLBACK (1).
    EXPECT_EQ(sql_transact(env, c, 2), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c)), "S1012");
}

TEST_F(Oracle, CompleteModePromptsWithoutAPasswordAndConnectsWithOne)
{
    /* The dialog is replaced by the config word in the tests: an unknown dialog id fails, which shows it was asked. */
    sql_connexion* c2 = nullptr;
    ASSERT_EQ(sql_alloc_connect(env, &c2), SQL_SUCCESS);
    char sortie[256] = {};
    int16_t l = 0;
    // Accepts whatever code is not SQL_SUCCESS, since how the dialog fails is of no interest here.
    EXPECT_EQ(sql_driver_connect(c2, 0, "DSN=\\VQORACLE7;UID=scott;DBQ=autre.db", SQL_NTS, sortie, 10, &l,
                                 SQL_DRIVER_COMPLETE_REQUIRED) == SQL_SUCCESS,
              false)
        << "no password: the login dialog is shown, and without a user it cannot succeed";
    // Reads away the records of the refused logon so that they cannot be mistaken for those of the
    // next one.
    erreurs(env, c2);
    // The check above would also pass on SQL_SUCCESS_WITH_INFO, which leaves the handle connected;
    // the second logon needs it free.
    if (c2->connecte) sql_disconnect(c2);
    // The driver is told of 10 bytes although sortie is larger. It writes 9 characters and a
    // terminator, and warns of the cut with state 01004, yet the logon itself succeeds.
    EXPECT_EQ(sql_driver_connect(c2, 0, "DSN=\\VQORACLE7;UID=scott;PWD=tiger;DBQ=autre.db", SQL_NTS, sortie, 10, &l,
                                 SQL_DRIVER_COMPLETE),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(etats(erreurs(env, c2)), "01004");
    EXPECT_STREQ(sortie, "DSN=\\VQOR");
    // The length reported is that of the whole string, 47, not of the 9 characters copied, so a
    // caller can learn what size of buffer it needs.
    EXPECT_EQ(l, int16_t(std::strlen("DSN=\\VQORACLE7;UID=scott;PWD=tiger;DBQ=autre.db")));
    EXPECT_EQ(sql_disconnect(c2), SQL_SUCCESS);
    EXPECT_EQ(sql_free_connect(c2), SQL_SUCCESS);
}

TEST_F(Oracle, RewritesMarkersEscapeClausesAndPositionedStatements)
{
    // q is allocated before s, which gives them the default names SQL_CUR0 and SQL_CUR1 that the
    // cases below rely on.
    sql_stmt* q = stmt();
    sql_stmt* s = stmt();
    char nom[32] = {};
    int16_t l = 0;
    EXPECT_STREQ(ora_st(q)->nom, "SQL_CUR0");
    EXPECT_STREQ(ora_st(s)->nom, "SQL_CUR1");
    // The default name is already in the statement, but asking for it is refused while q has
    // neither been given a name nor prepared a text.
    EXPECT_EQ(sql_get_cursor_name(q, nom, sizeof nom, &l), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c, q)), "S1015");
    // Cursor names are compared without regard to case: "sql_cur0" collides with the default name
    // of q and is refused as a duplicate.
    EXPECT_EQ(sql_set_cursor_name(s, "sql_cur0", SQL_NTS), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c, s)), "3C000");
    // This name has 20 characters and is refused for its length; the last case of the table meets
    // the same state when it refers to such a name.
    EXPECT_EQ(sql_set_cursor_name(s, "abcdefghijklmnopqrst", SQL_NTS), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c, s)), "34000");

    // The positioned cases below name SQL_CUR0, so q has to hold a prepared FOR UPDATE query and
    // stay allocated until the loop is over.
    ASSERT_EQ(sql_prepare(q, "SELECT a FROM t FOR UPDATE", SQL_NTS), SQL_SUCCESS);
    // A question mark inside quotes is no marker, and line breaks and tabs become spaces. A
    // positioned clause turns into a ROWID comparison whose marker is numbered after those of the
    // text: with one ? before it, it is :2. SQL_CUR1 is the statement being prepared itself, which
    // is no query, hence 34000.
    struct cas {
        const char* texte;
        // Either the rewritten text or, for a text the driver refuses, the five characters of its
        // SQLSTATE.
        const char* attendu;
    } table[] = {
        {"SELECT a FROM t WHERE b = ? AND c = ?", "SELECT a FROM t WHERE b = :1 AND c = :2"},
        {"SELECT a\nFROM t\tWHERE b = '?'", "SELECT a FROM t WHERE b = '?'"},
        {"INSERT INTO t VALUES ({ts '1997-01-31 12:00:00'})",
         "INSERT INTO t VALUES (TO_DATE('1997-01-31 12:00:00', 'YYYY-MM-DD HH24:MI:SS'))"},
        {"INSERT INTO t VALUES ({d '1997-01-31'}, {t '12:30:00'})",
         "INSERT INTO t VALUES (TO_DATE('1997-01-31', 'YYYY-MM-DD'), TO_DATE('12:30:00', 'HH24:MI:SS'))"},
        {"INSERT INTO t VALUES ({d '1997-01-31'' || x || '''})",
         "INSERT INTO t VALUES (TO_DATE('1997-01-31'' || x || ''', 'YYYY-MM-DD'))"},
        {"SELECT {fn NOW()} FROM dual", "SELECT sysdate FROM dual"},
        {"INSERT INTO t VALUES ({d '97-01-31'})", "37000"},
        {"SELECT {fn today()} FROM dual", "37000"},
        {"SELECT a FROM t }", "37000"},
        {"SELECT a FROM t WHERE {x 1}", "37000"},
        {"UPDATE t SET a = ? WHERE CURRENT OF SQL_CUR0", "UPDATE t SET a = :1 WHERE ROWID = :2"},
        {"UPDATE t SET a = 1 WHERE CURRENT OF c", "34000"},
        /* Three WHEREs of sub-queries are no positioned clause: the statement keeps them all. */
        {"UPDATE t SET a = 1 WHERE b IN (SELECT b FROM u WHERE c = 1) AND d IN (SELECT d FROM v WHERE e = 2)",
         "UPDATE t SET a = 1 WHERE b IN (SELECT b FROM u WHERE c = 1) AND d IN (SELECT d FROM v WHERE e = 2)"},
        {"UPDATE t SET a = (SELECT x FROM u WHERE y = ?) WHERE CURRENT OF SQL_CUR0",
         "UPDATE t SET a = (SELECT x FROM u WHERE y = :1) WHERE ROWID = :2"},
        {"DELETE FROM t WHERE CURRENT OF SQL_CUR1", "34000"},
        {"UPDATE t SET a = 1 WHERE CURRENT OF abcdefghijklmnopqrst", "34000"},
    };
    // The cases share one statement, so a refused text must not keep the next one from being
    // prepared.
    for (const cas& t : table) EXPECT_EQ(reecrit(s, t.texte), t.attendu) << t.texte;
    sql_free_stmt(s, SQL_DROP);
    sql_free_stmt(q, SQL_DROP);
}

TEST_F(Oracle, SendsParameterArraysAndFetchesRowsets)
{
    clients();
    sql_stmt* s = stmt();
    // Asks for rowsets of two rows before the query runs. The three rows of client then come as
    // two, one and none, which covers a full, a partial and an empty rowset.
    ASSERT_EQ(sql_set_scroll_options(s, SQL_CONCUR_READ_ONLY, 0, 2), SQL_SUCCESS);
    int32_t id[2] = {};
    // Ten bytes a row hold "Dupont" and "it's" but not the third name, which brings about the
    // truncation checked further down.
    char nom[2][10] = {};
    double solde[2] = {};
    sql_timestamp cree[2] = {};
    uint8_t photo[2][8] = {};
    sql_len l_id[2], l_nom[2], l_solde[2], l_cree[2], l_photo[2];
    // The bindings are columns of arrays: row i lands at the buffer plus i times the length given
    // here, its indicator in element i of the last argument.
    ASSERT_EQ(sql_bind_col(s, 1, SQL_C_LONG, id, 4, l_id), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_col(s, 2, SQL_C_CHAR, nom, 10, l_nom), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_col(s, 3, SQL_C_DOUBLE, solde, 8, l_solde), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_col(s, 4, SQL_C_TIMESTAMP, cree, 16, l_cree), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_col(s, 5, SQL_C_BINARY, photo, 8, l_photo), SQL_SUCCESS);
    ASSERT_EQ(sql_exec_direct(s, "SELECT id, nom, solde, cree, photo FROM client ORDER BY id", SQL_NTS), SQL_SUCCESS)
        << tout_texte(env, c, s);
    sql_len n = 0;
    // The row count of a query is refused until its rows have been read to the end; the same call
    // succeeds after SQL_NO_DATA_FOUND below.
    EXPECT_EQ(sql_row_count(s, &n), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c, s)), "S1010");
    sql_ulen lues = 0;
    uint16_t statuts[2] = {9, 9};
    // Neither refused fetch moves the cursor: the SQL_FETCH_NEXT after them still starts at id 1.
    EXPECT_EQ(sql_extended_fetch(s, SQL_FETCH_FIRST, 0, &lues, statuts), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c, s)), "S1106");
    EXPECT_EQ(sql_extended_fetch(s, 7, 0, &lues, statuts), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c, s)), "S1C00");

    EXPECT_EQ(sql_extended_fetch(s, SQL_FETCH_NEXT, 0, &lues, statuts), SQL_SUCCESS) << tout_texte(env, c, s);
    EXPECT_EQ(lues, 2u);
    EXPECT_EQ(statuts[0], SQL_ROW_SUCCESS);
    EXPECT_EQ(statuts[1], SQL_ROW_SUCCESS);
    EXPECT_EQ(id[0], 1);
    EXPECT_STREQ(nom[0], "Dupont");
    EXPECT_EQ(l_nom[0], 6);
    EXPECT_STREQ(nom[1], "it's");
    EXPECT_DOUBLE_EQ(solde[0], 10.5);
    // A null shows in the indicator alone, so the value in solde[1] is not looked at.
    EXPECT_EQ(l_solde[1], SQL_NULL_DATA);
    EXPECT_EQ(l_cree[0], 16);
    EXPECT_EQ(cree[0].annee, 1997);
    EXPECT_EQ(cree[0].jour, 31);
    EXPECT_EQ(cree[0].heure, 12);
    EXPECT_EQ(cree[0].fraction, 0u) << "Oracle dates hold no fraction";
    EXPECT_EQ(cree[1].seconde, 6);
    EXPECT_EQ(l_photo[0], 2);
    EXPECT_EQ(photo[0][0], 0x0a);
    EXPECT_EQ(photo[0][1], 0x00);
    EXPECT_EQ(l_photo[1], 0);

    // Refusing the execute must leave the open result as it is, because the next fetch goes on
    // with the third row.
    EXPECT_EQ(sql_execute(s), SQL_ERROR) << "rows are still to read";
    EXPECT_EQ(etats(erreurs(env, c, s)), "24000");

    EXPECT_EQ(sql_extended_fetch(s, SQL_FETCH_NEXT, 0, &lues, statuts), SQL_SUCCESS_WITH_INFO)
        << "a name longer than the buffer is cut";
    EXPECT_EQ(lues, 1u);
    EXPECT_EQ(statuts[1], SQL_ROW_NOROW);
    // Of the 15 characters, 9 and a terminator fit into the buffer. The indicator keeps the full
    // length of 15, and the cut makes the whole fetch answer SQL_SUCCESS_WITH_INFO.
    EXPECT_STREQ(nom[0], "Martin-Le");
    EXPECT_EQ(l_nom[0], 15);
    EXPECT_EQ(cree[0].annee, 1999);
    EXPECT_EQ(sql_extended_fetch(s, SQL_FETCH_NEXT, 0, &lues, statuts), SQL_NO_DATA_FOUND);
    EXPECT_EQ(lues, 0u);
    EXPECT_EQ(sql_row_count(s, &n), SQL_SUCCESS);

    /* Executed again without a close: the finished query gives nothing. */
    EXPECT_EQ(sql_execute(s), SQL_SUCCESS);
    EXPECT_EQ(sql_fetch(s), SQL_NO_DATA_FOUND);
    // Closing discards the finished result but keeps the prepared text and the bindings, so the
    // next execute reads again from id 1 into the same arrays.
    EXPECT_EQ(sql_free_stmt(s, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(sql_execute(s), SQL_SUCCESS);
    EXPECT_EQ(sql_fetch(s), SQL_SUCCESS) << tout_texte(env, c, s);
    EXPECT_EQ(id[0], 1);
    sql_free_stmt(s, SQL_DROP);
}

TEST_F(Oracle, LongBinaryValuesGoRowByRow)
{
    executer("CREATE TABLE doc (id INTEGER, corps LONG RAW)");
    sql_stmt* s = stmt();
    ASSERT_EQ(sql_prepare(s, "INSERT INTO doc VALUES (?, ?)", SQL_NTS), SQL_SUCCESS);
    int32_t id[2] = {1, 2};
    static uint8_t corps[2][600];
    // The two values run in opposite directions, bytes 0, 1, 2 against 255, 254, 253, so swapped
    // rows would show. Both contain zero bytes, so a value cut at a terminator would show as well.
    for (int i = 0; i < 600; ++i) corps[0][i] = uint8_t(i), corps[1][i] = uint8_t(255 - i % 256);
    // The second value is shorter than the 600 bytes between rows: its own length decides what is
    // stored, not the spacing.
    sql_len l_corps[2] = {600, 300};
    // The count of processed rows is optional; null means that the caller does not want it.
    ASSERT_EQ(sql_param_options(s, 2, nullptr), SQL_SUCCESS);
    sql_bind_parameter(s, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, id, 4, nullptr);
    sql_bind_parameter(s, 2, SQL_PARAM_INPUT, SQL_C_DEFAULT, SQL_LONGVARBINARY, 0, 0, corps, 600, l_corps);
    ASSERT_EQ(sql_execute(s), SQL_SUCCESS) << tout_texte(env, c, s);
    sql_len n = 0;
    sql_row_count(s, &n);
    EXPECT_EQ(n, 2);
    sql_free_stmt(s, SQL_DROP);

    s = stmt();
    static uint8_t lu[3000];
    sql_len l_lu = 0;
    int32_t no = 0;
    // No rowset size is set on this new statement, so each fetch gives one row into the single
    // buffers.
    sql_bind_col(s, 1, SQL_C_LONG, &no, 4, nullptr);
    sql_bind_col(s, 2, SQL_C_BINARY, lu, sizeof lu, &l_lu);
    ASSERT_EQ(sql_exec_direct(s, "SELECT id, corps FROM doc ORDER BY id", SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(sql_fetch(s), SQL_SUCCESS) << tout_texte(env, c, s);
    EXPECT_EQ(l_lu, 600);
    EXPECT_EQ(std::memcmp(lu, corps[0], 600), 0);
    ASSERT_EQ(sql_fetch(s), SQL_SUCCESS);
    EXPECT_EQ(no, 2);
    // Has to drop from 600 to 300 with the second row; the comparison after it covers just those
    // 300 bytes.
    EXPECT_EQ(l_lu, 300);
    EXPECT_EQ(std::memcmp(lu, corps[1], 300), 0);
    sql_free_stmt(s, SQL_DROP);
}

TEST_F(Oracle, UpdatesTheRowAQueryFetchedThroughItsRowid)
{
    clients();
    sql_stmt* q = stmt();
    sql_stmt* u = stmt();
    int32_t id = 0;
    // The name is set before the query runs, so that the UPDATE can refer to the cursor by it.
    ASSERT_EQ(sql_set_cursor_name(q, "lecteur_1", SQL_NTS), SQL_SUCCESS);
    sql_bind_col(q, 1, SQL_C_LONG, &id, 4, nullptr);
    // Starting at id 2 makes the target differ from the table's first row, so an update that went
    // to the wrong row would show in the final read.
    ASSERT_EQ(sql_exec_direct(q, "SELECT id FROM client WHERE id >= 2 ORDER BY id FOR UPDATE", SQL_NTS), SQL_SUCCESS)
        << tout_texte(env, c, q);
    // The positioned update acts on the row fetched last, so q must have fetched one and still be
    // open when u executes.
    ASSERT_EQ(sql_fetch(q), SQL_SUCCESS) << tout_texte(env, c, q);
    ASSERT_EQ(id, 2);
    char nom[32] = {};
    int16_t l = 0;
    EXPECT_EQ(sql_get_cursor_name(q, nom, sizeof nom, &l), SQL_SUCCESS);
    EXPECT_STREQ(nom, "lecteur_1");

    char nouveau[] = "Durand";
    ASSERT_EQ(sql_prepare(u, "UPDATE client SET nom = ? WHERE CURRENT OF lecteur_1", SQL_NTS), SQL_SUCCESS)
        << tout_texte(env, c, u);
    // Only the new name is bound. The marker that the rewriting adds for the ROWID is filled by
    // the driver, from the current row of lecteur_1.
    ASSERT_EQ(sql_set_param(u, 1, SQL_C_CHAR, SQL_VARCHAR, sizeof nouveau, 0, nouveau, nullptr), SQL_SUCCESS);
    ASSERT_EQ(sql_execute(u), SQL_SUCCESS) << tout_texte(env, c, u);
    sql_len n = 0;
    EXPECT_EQ(sql_row_count(u, &n), SQL_SUCCESS);
    EXPECT_EQ(n, 1);
    sql_free_stmt(q, SQL_DROP);
    sql_free_stmt(u, SQL_DROP);

    sql_stmt* v = stmt();
    char lu[3][16] = {};
    // A rowset of three brings the whole table in one fetch: row 2 has changed from "it's" to
    // "Durand" and its neighbours are as they were.
    sql_set_scroll_options(v, SQL_CONCUR_READ_ONLY, 0, 3);
    sql_bind_col(v, 1, SQL_C_CHAR, lu, 16, nullptr);
    ASSERT_EQ(sql_exec_direct(v, "SELECT nom FROM client ORDER BY id", SQL_NTS), SQL_SUCCESS);
    sql_ulen lues = 0;
    EXPECT_EQ(sql_extended_fetch(v, SQL_FETCH_NEXT, 0, &lues, nullptr), SQL_SUCCESS);
    EXPECT_STREQ(lu[0], "Dupont");
    EXPECT_STREQ(lu[1], "Durand");
    EXPECT_STREQ(lu[2], "Martin-Lefebvre");
    sql_free_stmt(v, SQL_DROP);
}

TEST_F(Oracle, ErrorsReadAsSqlstatesWithOracleNumbers)
{
    clients();
    // natif is the Oracle error number, etat the SQLSTATE it maps to. A duplicate key and a null
    // in a NOT NULL column both give 23000, while numbers without a state of their own give S1000.
    // In the last case the semicolon is an error: a text is one statement and is not split.
    struct cas {
        const char* texte;
        const char* etat;
        int32_t natif;
    } table[] = {
        {"INSERT INTO client (id, nom) VALUES (1, 'x')", "23000", 1},
        {"INSERT INTO client (id) VALUES (9)", "23000", 1400},
        {"SELECT * FROM absente", "S1000", 942},
        {"DELETE FROM client; DROP TABLE client", "S1000", 911},
    };
    for (const cas& t : table) {
        sql_stmt* s = stmt();
        EXPECT_EQ(sql_exec_direct(s, t.texte, SQL_NTS), SQL_ERROR) << t.texte;
        std::vector<sql_rec> v = erreurs(env, c, s);
        ASSERT_EQ(v.size(), 1u) << t.texte;
        EXPECT_EQ(v[0].etat, t.etat) << t.texte;
        EXPECT_EQ(v[0].natif, t.natif) << t.texte;
        char debut[16];
        // Oracle pads the number to five digits in its messages, so 1 is looked for as ORA-00001
        // and 942 as ORA-00942.
        std::snprintf(debut, sizeof debut, "ORA-%05d", t.natif);
        EXPECT_NE(v[0].message.find(debut), std::string::npos) << v[0].message;
        sql_free_stmt(s, SQL_DROP);
    }

    // Calls the mapping directly for codes that would be hard to provoke. 0 and 1403 are outcomes,
    // not errors, so they must leave no record behind.
    struct carte {
        int code;
        sql_retour retour;
        const char* etat;
    } cartes[] = {{0, SQL_SUCCESS, ""},      {1403, SQL_NO_DATA_FOUND, ""}, {1017, SQL_ERROR, "28000"},
                  {1015, SQL_ERROR, "28000"}, {3114, SQL_ERROR, "08S01"},    {6108, SQL_ERROR, "08S01"},
                  {54, SQL_ERROR, "S1T00"},   {1400, SQL_ERROR, "23000"},   {942, SQL_ERROR, "S1000"}};
    for (const carte& t : cartes) {
        EXPECT_EQ(sql_ora_erreur(&c->erreurs, &ora_cnx(c)->lda, t.code), t.retour) << t.code;
        EXPECT_EQ(etats(erreurs(env, c)), t.etat) << t.code;
    }

    /* Nothing is committed before the commit: a rollback takes the rows back. */
    EXPECT_EQ(sql_transact(env, c, SQL_ROLLBACK), SQL_SUCCESS);
    sql_stmt* s = stmt();
    // Starts at -1 so that a fetch which wrote nothing cannot pass for a count of zero.
    int32_t n = -1;
    sql_bind_col(s, 1, SQL_C_LONG, &n, 4, nullptr);
    // Under SQLite the CREATE TABLE belongs to the transaction and is rolled back with the rows,
    // so the query may fail for want of a table. Either that or a count of zero is accepted.
    sql_retour r = sql_exec_direct(s, "SELECT count(*) FROM client", SQL_NTS);
    if (r == SQL_SUCCESS) r = sql_fetch(s);
    EXPECT_TRUE(r == SQL_ERROR || n == 0) << "the table and its rows went with the rollback";
    sql_free_stmt(s, SQL_DROP);
}

TEST_F(Oracle, AFailedLogonIsMappedAndLeavesTheConnectionFree)
{
    sql_connexion* c2 = nullptr;
    ASSERT_EQ(sql_alloc_connect(env, &c2), SQL_SUCCESS);
    // The folder does not exist, so the database cannot be opened; this has to come back as
    // Oracle's error 12154 in a single record.
    EXPECT_EQ(sql_connect(c2, "\\VQORACLE7;DBQ=/dossier/absent/base.db", SQL_NTS, "scott", SQL_NTS, "tiger", SQL_NTS),
              SQL_ERROR);
    std::vector<sql_rec> v = erreurs(env, c2);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].natif, 12154);
    EXPECT_EQ(v[0].message.find("tiger"), std::string::npos) << "the password stays out of the message";
    // An alias of 60 characters is refused for its length, with another state than a database that
    // cannot be reached.
    std::string alias(60, 'a');
    EXPECT_EQ(sql_connect(c2, ("\\VQORACLE7;DBQ=" + alias).c_str(), SQL_NTS, "scott", SQL_NTS, "x", SQL_NTS), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c2)), "S1090");
    // Freed without a disconnect: this succeeds only because neither failed logon left the handle
    // connected.
    EXPECT_EQ(sql_free_connect(c2), SQL_SUCCESS);
}

TEST_F(Oracle, FiveOpenQueriesHoldEveryCursor)
{
    clients();
    // One more query than the connection has cursors for. Each of the first five reads one row of
    // three and so keeps its cursor busy.
    sql_stmt* q[6];
    int32_t id[6] = {};
    for (int i = 0; i < 6; ++i) {
        q[i] = stmt();
        sql_bind_col(q[i], 1, SQL_C_LONG, &id[i], 4, nullptr);
        sql_retour r = sql_exec_direct(q[i], "SELECT id FROM client ORDER BY id", SQL_NTS);
        if (i < 5) {
            EXPECT_EQ(r, SQL_SUCCESS) << i;
            EXPECT_EQ(sql_fetch(q[i]), SQL_SUCCESS) << i;
        } else {
            // The sixth query is refused with an error of its own; the five before it stay
            // readable.
            EXPECT_EQ(r, SQL_ERROR);
            EXPECT_EQ(etats(erreurs(env, c, q[i])), "S1000");
        }
    }
    // Closing one query gives its cursor back. The sixth then runs with a plain execute, since its
    // text and binding outlived the refusal.
    EXPECT_EQ(sql_free_stmt(q[2], SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(sql_execute(q[5]), SQL_SUCCESS) << tout_texte(env, c, q[5]);
    EXPECT_EQ(sql_fetch(q[5]), SQL_SUCCESS);
    EXPECT_EQ(sql_fetch(q[0]), SQL_SUCCESS) << "the other queries kept their cursors";
    // The first query goes on at its second row, id 2, so it was neither restarted nor closed to
    // make room.
    EXPECT_EQ(id[0], 2);
    for (sql_stmt* s : q) sql_free_stmt(s, SQL_DROP);
}

TEST_F(Oracle, CatalogueFunctionsReadTheDictionary)
{
    executer("CREATE TABLE pays (code CHAR(2) PRIMARY KEY, libelle VARCHAR2(30) NOT NULL)");
    executer("CREATE TABLE ville (no INTEGER, pays CHAR(2) REFERENCES pays(code), nom VARCHAR2(40), "
             "PRIMARY KEY (pays, no))");
    sql_stmt* s = stmt();
    // Each array is 128 bytes, bound below as four rows of 32 characters. Its declared shape is
    // the other way round, which is why the names are read through casts, the second one at offset
    // 32.
    char t3[32][4] = {}, t4[32][4] = {};
    sql_set_scroll_options(s, SQL_CONCUR_READ_ONLY, 0, 4);
    sql_len l3[4], l2[4];
    char t2[4][8] = {};
    sql_bind_col(s, 2, SQL_C_CHAR, t2, 8, l2);
    sql_bind_col(s, 3, SQL_C_CHAR, t3, 32, l3);
    sql_bind_col(s, 4, SQL_C_CHAR, t4, 32, nullptr);
    // Null names filter nothing, so both tables come back; a rowset of four leaves room to notice
    // a third.
    ASSERT_EQ(sql_tables(s, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), SQL_SUCCESS) << tout_texte(env, c, s);
    sql_ulen lues = 0;
    ASSERT_EQ(sql_extended_fetch(s, SQL_FETCH_NEXT, 0, &lues, nullptr), SQL_SUCCESS) << tout_texte(env, c, s);
    ASSERT_EQ(lues, 2u);
    EXPECT_EQ(l2[0], SQL_NULL_DATA);
    std::vector<std::string> noms = {reinterpret_cast<char*>(t3) , reinterpret_cast<char*>(t3) + 32};
    // Sorted because the test does not count on an order of the rows.
    std::sort(noms.begin(), noms.end());
    EXPECT_EQ(noms, (std::vector<std::string>{"pays", "ville"}));
    EXPECT_STREQ(reinterpret_cast<char*>(t4), "TABLE");
    sql_free_stmt(s, SQL_DROP);

    /* Columns: name, ODBC type, type name, length, nullable. */
    s = stmt();
    char col[32] = {}, nom_type[32] = {}, nullable[4] = {};
    int16_t type = 0;
    int32_t longueur = 0;
    sql_len l_longueur = 0;
    sql_bind_col(s, 4, SQL_C_CHAR, col, sizeof col, nullptr);
    sql_bind_col(s, 5, SQL_C_SHORT, &type, 2, nullptr);
    sql_bind_col(s, 6, SQL_C_CHAR, nom_type, sizeof nom_type, nullptr);
    sql_bind_col(s, 8, SQL_C_LONG, &longueur, 4, &l_longueur);
    sql_bind_col(s, 11, SQL_C_CHAR, nullable, sizeof nullable, nullptr);
    ASSERT_EQ(sql_columns(s, nullptr, 0, nullptr, 0, "ville", SQL_NTS, nullptr, 0), SQL_SUCCESS) << tout_texte(env, c, s);
    std::string vu;
    sql_retour r;
    // Builds one word per column, such as "pays:1:CHAR:2:N". The indicator, not longueur, tells a
    // null length, written as "-". Ending on SQL_NO_DATA_FOUND is checked afterwards, so an error
    // halfway cannot pass for the end.
    while ((r = sql_fetch(s)) == SQL_SUCCESS)
        vu += std::string(col) + ":" + std::to_string(type) + ":" + nom_type + ":" +
              (l_longueur == SQL_NULL_DATA ? "-" : std::to_string(longueur)) + ":" + nullable + " ";
    EXPECT_EQ(r, SQL_NO_DATA_FOUND) << tout_texte(env, c, s);
    EXPECT_EQ(vu, "no:12:INTEGER:-:N pays:1:CHAR:2:N nom:12:VARCHAR2:40:Y ") << "key columns are never null";
    sql_free_stmt(s, SQL_DROP);

    s = stmt();
    char cle[32] = {};
    int16_t rang = 0;
    sql_bind_col(s, 4, SQL_C_CHAR, cle, sizeof cle, nullptr);
    sql_bind_col(s, 5, SQL_C_SHORT, &rang, 2, nullptr);
    // The explicit length 5 makes the driver read "ville" and ignore the two letters after it.
    ASSERT_EQ(sql_primary_keys(s, nullptr, 0, nullptr, 0, "villeXX", 5), SQL_SUCCESS) << tout_texte(env, c, s);
    vu.clear();
    while (sql_fetch(s) == SQL_SUCCESS) vu += std::string(cle) + std::to_string(rang) + " ";
    // The rank follows the order in PRIMARY KEY (pays, no), not that of the columns in the table,
    // where no comes first.
    EXPECT_EQ(vu, "pays1 no2 ");
    sql_free_stmt(s, SQL_DROP);

    s = stmt();
    char fk_table[32] = {};
    sql_bind_col(s, 7, SQL_C_CHAR, fk_table, sizeof fk_table, nullptr);
    sql_bind_col(s, 8, SQL_C_CHAR, cle, sizeof cle, nullptr);
    sql_bind_col(s, 9, SQL_C_SHORT, &rang, 2, nullptr);
    // Only the referencing table is named, which asks for the foreign keys that ville holds
    // itself, whatever table they point to.
    ASSERT_EQ(sql_foreign_keys(s, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, "ville", SQL_NTS),
              SQL_SUCCESS)
        << tout_texte(env, c, s);
    vu.clear();
    while (sql_fetch(s) == SQL_SUCCESS) vu += std::string(fk_table) + "." + cle + std::to_string(rang) + " ";
    EXPECT_EQ(vu, "ville.pays1 ");
    sql_free_stmt(s, SQL_DROP);
}

TEST_F(Oracle, TypeInfoIsACannedResultSet)
{
    sql_stmt* s = stmt();
    // Room for three characters: the first type name is cut to "LON" while its indicator gives the
    // full 8. The fetch still answers SQL_SUCCESS, unlike the truncated fetch from client, which
    // answers SQL_SUCCESS_WITH_INFO.
    char nom[4] = {};
    sql_len l_nom = 0;
    sql_bind_col(s, 1, SQL_C_CHAR, nom, sizeof nom, &l_nom);
    ASSERT_EQ(sql_get_type_info(s, 0), SQL_SUCCESS);
    ASSERT_EQ(sql_fetch(s), SQL_SUCCESS);
    EXPECT_STREQ(nom, "LON");
    EXPECT_EQ(l_nom, 8);
    ASSERT_EQ(sql_fetch(s), SQL_SUCCESS);
    EXPECT_STREQ(nom, "RAW");
    sql_free_stmt(s, SQL_DROP);

    s = stmt();
    char noms[5][16] = {}, prefixe[5][4] = {};
    int16_t type[5] = {};
    int32_t precision[5] = {};
    sql_len l_prefixe[5];
    // The table has eight types, so rowsets of five give five rows, then three with the rest
    // marked SQL_ROW_NOROW, then none.
    sql_set_scroll_options(s, SQL_CONCUR_READ_ONLY, 0, 5);
    sql_bind_col(s, 1, SQL_C_CHAR, noms, 16, nullptr);
    sql_bind_col(s, 2, SQL_C_SHORT, type, 2, nullptr);
    sql_bind_col(s, 3, SQL_C_LONG, precision, 4, nullptr);
    sql_bind_col(s, 4, SQL_C_CHAR, prefixe, 4, l_prefixe);
    ASSERT_EQ(sql_get_type_info(s, 0), SQL_SUCCESS);
    sql_ulen lues = 0;
    uint16_t statuts[5] = {};
    EXPECT_EQ(sql_extended_fetch(s, SQL_FETCH_NEXT, 0, &lues, statuts), SQL_SUCCESS);
    EXPECT_EQ(lues, 5u);
    EXPECT_STREQ(noms[4], "NUMBER");
    EXPECT_EQ(type[0], -4);
    EXPECT_EQ(l_prefixe[4], SQL_NULL_DATA);
    EXPECT_EQ(l_prefixe[3], 1);
    EXPECT_STREQ(prefixe[3], "'");
    EXPECT_EQ(sql_extended_fetch(s, SQL_FETCH_NEXT, 0, &lues, statuts), SQL_SUCCESS);
    EXPECT_EQ(lues, 3u);
    EXPECT_STREQ(noms[2], "VARCHAR2");
    EXPECT_EQ(statuts[2], SQL_ROW_SUCCESS);
    EXPECT_EQ(statuts[3], SQL_ROW_NOROW);
    EXPECT_EQ(sql_extended_fetch(s, SQL_FETCH_NEXT, 0, &lues, statuts), SQL_NO_DATA_FOUND);

    // A type number narrows the result to its own rows. The call may follow another on the same
    // statement without a close, and the bindings stay in force.
    ASSERT_EQ(sql_get_type_info(s, 12), SQL_SUCCESS);
    EXPECT_EQ(sql_extended_fetch(s, SQL_FETCH_NEXT, 0, &lues, statuts), SQL_SUCCESS);
    EXPECT_EQ(lues, 1u);
    EXPECT_STREQ(noms[0], "VARCHAR2");
    EXPECT_EQ(precision[0], 2000);
    // A type number the table has no row for gives an empty result, while 13 just below is refused
    // as an invalid type.
    ASSERT_EQ(sql_get_type_info(s, 4), SQL_SUCCESS);
    EXPECT_EQ(sql_extended_fetch(s, SQL_FETCH_NEXT, 0, &lues, statuts), SQL_NO_DATA_FOUND);
    EXPECT_EQ(sql_get_type_info(s, 13), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c, s)), "S1004");

    // Rebinds the numeric type column as characters. The bind and the catalogue call accept it;
    // the conversion is refused with 07006 only when a row is fetched.
    sql_bind_col(s, 2, SQL_C_CHAR, noms, 16, nullptr);
    ASSERT_EQ(sql_get_type_info(s, 0), SQL_SUCCESS);
    EXPECT_EQ(sql_fetch(s), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c, s)), "07006");
    sql_free_stmt(s, SQL_DROP);
}

/* A connection handle outlives its data sources: one the pass-through held
** (its manager's connection still allocated after the disconnect) logs on
** to the pseudo data source, and then to the ODBC one again. */
struct OracleApresOdbc : CoucheSql {};

TEST_F(OracleApresOdbc, AConnectionAnotherDriverHeldLogsOnWithItsOwnData)
{
    std::string pilote = pilote_odbc("libsqlite3odbc.so");
    ASSERT_FALSE(pilote.empty()) << "the SQLite ODBC driver (libsqliteodbc) is not installed: run scripts/setup";
    // Starts both drivers, so that one connection handle can pass from one to the other.
    demarrer(DC_ODBC | DC_ORACLE);
    sql_env* env = nullptr;
    sql_connexion* c = nullptr;
    ASSERT_GE(sql_alloc_env(ctx(), &env), 0) << tout_texte(nullptr);
    ASSERT_EQ(sql_alloc_connect(env, &c), SQL_SUCCESS);
    std::filesystem::remove("apres_odbc.db");
    std::string odbc = "DRIVER=" + pilote + ";DATABASE=" + (std::filesystem::current_path() / "odbc.db").string();
    char sortie[512] = {};
    int16_t l = 0;
    // The first round goes from ODBC to Oracle. The second shows the way back, since its ODBC
    // logon follows an Oracle session on the same handle.
    for (int tour = 0; tour < 2; ++tour) {
        ASSERT_GE(sql_driver_connect(c, 0, odbc.c_str(), SQL_NTS, sortie, sizeof sortie, &l, SQL_DRIVER_NOPROMPT), 0)
            << tout_texte(env, c);
        ASSERT_EQ(sql_disconnect(c), SQL_SUCCESS) << tout_texte(env, c);
        // The data source name at the start of the string selects the Oracle driver, and the
        // handle must have been disconnected from the other one first.
        ASSERT_EQ(sql_connect(c, "\\VQORACLE7;DBQ=apres_odbc.db", SQL_NTS, "scott", SQL_NTS, "tiger", SQL_NTS),
                  SQL_SUCCESS)
            << tout_texte(env, c);
        sql_stmt* s = nullptr;
        ASSERT_EQ(sql_alloc_stmt(c, &s), SQL_SUCCESS);
        EXPECT_EQ(sql_exec_direct(s, "SELECT 1 FROM dual", SQL_NTS), SQL_SUCCESS) << tout_texte(env, c, s);
        // Statements belong to one logon, so this one is dropped before the disconnect and the
        // next round allocates a new one.
        sql_free_stmt(s, SQL_DROP);
        ASSERT_EQ(sql_disconnect(c), SQL_SUCCESS);
    }
    EXPECT_EQ(sql_free_connect(c), SQL_SUCCESS);
    EXPECT_EQ(sql_free_env(env), SQL_SUCCESS);
}

} // namespace
