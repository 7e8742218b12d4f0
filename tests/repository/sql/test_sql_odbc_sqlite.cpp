/*
** The pass-through over the real driver manager and the SQLite driver, with
** no data source defined: the connection string names the driver's file.
** Statements run, values travel as bound parameters (a name with quotes in
** it stays a value), rows come back through bound columns one at a time and
** by rowsets, the catalogue functions describe what was created, and
** errors read as the user sees them.
*/
#include "base_odbc.h"

#include <cstring>
#include <regex>

namespace {

// Exercises the pass-through on SQLite database files, from connection to error texts. The fixture
// opens a file named after the running test and creates two linked tables and a unique index,
// which the catalogue and error tests then look for by name. Rows go in through inserer, with
// bound parameters, and are read back by the helper lignes or through columns bound in the test.
// The last test has a fixture of its own, because it must install a substitute Oracle loader
// before connecting.
struct Sqlite : BaseOdbc {
    void SetUp() override
    {
        std::string pilote = pilote_odbc("libsqlite3odbc.so");
        ASSERT_FALSE(pilote.empty()) << "the SQLite ODBC driver (libsqliteodbc) is not installed: run scripts/setup";
        // One file per test name, so tests do not see each other's rows.
        std::string fichier = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".db";
        connecter("DRIVER=" + pilote + ";DATABASE=" + (std::filesystem::current_path() / fichier).string());
        // The declared types matter: the catalogue test expects them back as written, VARCHAR(40)
        // included.
        executer("CREATE TABLE client (id INTEGER PRIMARY KEY, nom VARCHAR(40) NOT NULL, ville VARCHAR(30))");
        executer("CREATE TABLE commande (no INTEGER PRIMARY KEY, client INTEGER REFERENCES client(id), total REAL)");
        // Serves two tests: the statistics call must list it, and a second client of the same name
        // must be refused.
        executer("CREATE UNIQUE INDEX client_nom ON client(nom)");
    }
    /* Inserts clients through bound parameters. */
    void inserer(const std::vector<std::pair<int32_t, std::string>>& clients)
    {
        sql_stmt* s = stmt();
        ASSERT_EQ(sql_prepare(s, "INSERT INTO client (id, nom, ville) VALUES (?, ?, ?)", SQL_NTS), SQL_SUCCESS);
        int32_t id = 0;
        char nom[41] = {};
        // SQL_NULL_DATA makes ville NULL in every row, which is why its parameter can be bound to
        // a null buffer.
        sql_len l_id = 0, l_nom = SQL_NTS, l_ville = SQL_NULL_DATA;
        ASSERT_EQ(sql_bind_parameter(s, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &l_id), SQL_SUCCESS);
        ASSERT_EQ(sql_bind_parameter(s, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, nom, sizeof nom, &l_nom),
                  SQL_SUCCESS);
        ASSERT_EQ(sql_bind_parameter(s, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 30, 0, nullptr, 0, &l_ville),
                  SQL_SUCCESS);
        // The bound addresses stay the same; each turn only changes what they hold.
        for (auto& [i, n] : clients) {
            id = i;
            // Copies at most 40 bytes and leaves the final zero of nom untouched, so the text is
            // always terminated. strncpy also fills the rest with zeros, leaving nothing of a
            // longer name before it.
            std::strncpy(nom, n.c_str(), sizeof nom - 1);
            ASSERT_GE(sql_execute(s), 0) << tout_texte(env, c, s);
            sql_len nb = 0;
            // The count is that of the latest execute, hence 1 each time and not a running total.
            EXPECT_EQ(sql_row_count(s, &nb), SQL_SUCCESS);
            EXPECT_EQ(nb, 1);
        }
        sql_free_stmt(s, SQL_DROP);
    }
};

TEST_F(Sqlite, ConnectsWithoutADataSourceAndRunsStatements)
{
    // The string sent spells the keyword DATABASE; finding it as "Database" shows that the text
    // was rewritten on the way and is not a plain echo.
    EXPECT_NE(complete.find("Database="), std::string::npos) << "the completed string: " << complete;
    char nom[64] = {};
    int16_t l = 0;
    EXPECT_EQ(sql_get_info(c, SQL_DBMS_NAME, nom, sizeof nom, &l), SQL_SUCCESS);
    EXPECT_STREQ(nom, "SQLite");
    uint16_t existe = 0;
    EXPECT_EQ(sql_get_functions(c, SQL_API_SQLEXTENDEDFETCH, &existe), SQL_SUCCESS);
    EXPECT_EQ(existe, 1);

    // A quote, a piece of SQL and a letter outside ASCII: each would be altered or would break the
    // statement if it were not carried as plain data.
    inserer({{1, "O'Brien"}, {2, "Robert'); DROP TABLE client;--"}, {3, "Zoé"}});
    sql_stmt* s = stmt();
    ASSERT_EQ(sql_exec_direct(s, "SELECT id, nom FROM client ORDER BY id", SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(lignes(s), (std::vector<std::string>{"1|O'Brien", "2|Robert'); DROP TABLE client;--", "3|Zoé"}))
        << "values bound as parameters are values, whatever they hold";

    /* A name looked up through a parameter. */
    char cherche[41] = "O'Brien";
    sql_len l_cherche = SQL_NTS;
    // The statement is prepared again after its rows were read; the same handle goes from a direct
    // query to a parameterised one.
    ASSERT_EQ(sql_prepare(s, "SELECT id FROM client WHERE nom = ?", SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_parameter(s, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, cherche, sizeof cherche, &l_cherche),
              SQL_SUCCESS);
    ASSERT_EQ(sql_execute(s), SQL_SUCCESS);
    EXPECT_EQ(lignes(s), (std::vector<std::string>{"1"}));
    sql_free_stmt(s, SQL_DROP);
}

TEST_F(Sqlite, RowsThroughBoundColumnsAndRowsets)
{
    std::vector<std::pair<int32_t, std::string>> clients;
    for (int i = 1; i <= 10; ++i) clients.push_back({i, "client " + std::to_string(i)});
    inserer(clients);

    /* One row at a time into bound columns; 8-byte indicators. */
    sql_stmt* s = stmt();
    int32_t id = 0;
    char nom[41];
    sql_len l_id = 0, l_nom = 0;
    ASSERT_EQ(sql_exec_direct(s, "SELECT id, nom FROM client ORDER BY id", SQL_NTS), SQL_SUCCESS);
    // A length of 0 is enough for SQL_C_SLONG, whose size is fixed; the text column below needs
    // its real buffer size.
    ASSERT_EQ(sql_bind_col(s, 1, SQL_C_SLONG, &id, 0, &l_id), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_col(s, 2, SQL_C_CHAR, nom, sizeof nom, &l_nom), SQL_SUCCESS);
    int n = 0;
    // An error ends this loop just as the end of the rows does; the count of 10 after it tells
    // them apart.
    while (sql_fetch(s) == SQL_SUCCESS) {
        ++n;
        EXPECT_EQ(id, n);
        EXPECT_EQ(std::string(nom), "client " + std::to_string(n));
        // The indicator gives the length without the terminator: 8 for "client 1", 9 for "client
        // 10". Comparing all 8 bytes also shows up an indicator of which only half was written.
        EXPECT_EQ(l_nom, sql_len(std::strlen(nom)));
    }
    EXPECT_EQ(n, 10);
    sql_free_stmt(s, SQL_DROP);

    /* Rowsets of 4: 4, 4, then the last 2. */
    s = stmt();
    constexpr int R = 4;
    int32_t ids[R];
    char noms[R][41];
    sql_len l_ids[R], l_noms[R];
    uint16_t statuts[R];
    // The size must not exceed R, the number of elements in each array, since one fetch may fill
    // that many.
    ASSERT_EQ(sql_set_stmt_option(s, SQL_ROWSET_SIZE, R), SQL_SUCCESS) << tout_texte(env, c, s);
    ASSERT_EQ(sql_exec_direct(s, "SELECT id, nom FROM client ORDER BY id", SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_col(s, 1, SQL_C_SLONG, ids, sizeof ids[0], l_ids), SQL_SUCCESS);
    // Rows are laid out by column: the 41 bytes of noms[0] are the step from one name to the next.
    ASSERT_EQ(sql_bind_col(s, 2, SQL_C_CHAR, noms, sizeof noms[0], l_noms), SQL_SUCCESS);
    std::vector<sql_ulen> tailles;
    std::vector<int32_t> vus;
    for (;;) {
        sql_ulen nb = 0;
        sql_retour r = sql_extended_fetch(s, SQL_FETCH_NEXT, 0, &nb, statuts);
        // Tested first because the end of the rows is a positive code, which the check below would
        // accept.
        if (r == SQL_NO_DATA_FOUND) break;
        ASSERT_GE(r, 0) << tout_texte(env, c, s);
        tailles.push_back(nb);
        for (sql_ulen i = 0; i < nb; ++i) {
            EXPECT_EQ(statuts[i], SQL_ROW_SUCCESS);
            // Pairs both columns of the same row, so a wrong step in either array would show.
            EXPECT_EQ(std::string(noms[i]), "client " + std::to_string(ids[i]));
            vus.push_back(ids[i]);
        }
    }
    EXPECT_EQ(tailles, (std::vector<sql_ulen>{4, 4, 2}));
    EXPECT_EQ(vus.size(), 10u);
    sql_free_stmt(s, SQL_DROP);
}

TEST_F(Sqlite, CatalogueFunctionsDescribeTheTables)
{
    sql_stmt* s = stmt();
    // No owner is given, unlike in the PostgreSQL tests: the file holds only this test's tables.
    ASSERT_EQ(sql_tables(s, nullptr, 0, nullptr, 0, "%", SQL_NTS, "TABLE", SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(lignes(s, {3}), (std::vector<std::string>{"client", "commande"}));
    ASSERT_EQ(sql_columns(s, nullptr, 0, nullptr, 0, "client", SQL_NTS, nullptr, 0), SQL_SUCCESS);
    // Column 4 is the column name and 6 the type name. The null column pattern asks for all of
    // them.
    EXPECT_EQ(lignes(s, {4, 6}), (std::vector<std::string>{"id|INTEGER", "nom|VARCHAR(40)", "ville|VARCHAR(30)"}));
    ASSERT_EQ(sql_primary_keys(s, nullptr, 0, nullptr, 0, "client", SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(lignes(s, {4}), (std::vector<std::string>{"id"}));
    ASSERT_EQ(sql_statistics(s, nullptr, 0, nullptr, 0, "client", SQL_NTS, SQL_INDEX_UNIQUE, SQL_QUICK), SQL_SUCCESS);
    std::vector<std::string> index = lignes(s, {6, 9});
    // Searched for rather than compared whole, so that other rows in the statistics do not matter.
    // Columns 6 and 9 are the index name and the column it covers.
    EXPECT_NE(std::find(index.begin(), index.end(), "client_nom|nom"), index.end()) << ::testing::PrintToString(index);
    ASSERT_EQ(sql_foreign_keys(s, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, "commande", SQL_NTS),
              SQL_SUCCESS);
    // Referenced table and column, then referencing table and column: commande.client points to
    // client.id.
    EXPECT_EQ(lignes(s, {3, 4, 7, 8}), (std::vector<std::string>{"client|id|commande|client"}));
    sql_free_stmt(s, SQL_DROP);
}

TEST_F(Sqlite, ErrorsReadAsMessageStateAndNativeCode)
{
    sql_stmt* s = stmt();
    EXPECT_EQ(sql_exec_direct(s, "SELECT * FROM absente", SQL_NTS), SQL_ERROR);
    std::string texte = tout_texte(env, c, s);
    // regex_match covers the whole text and a dot does not cross a line break, so this also
    // requires a single line that ends with the state and native code.
    EXPECT_TRUE(std::regex_match(texte, std::regex(".*no such table: absente.* \\([0-9A-Z]{5}, -?[0-9]+\\)")))
        << texte;
    // Run again because reading the errors took them off the queue; sql_raise_error needs fresh
    // records.
    EXPECT_EQ(sql_exec_direct(s, "SELECT * FROM absente", SQL_NTS), SQL_ERROR);
    try {
        sql_raise_error(ctx(), env, c, s, SQL_ERROR);
        // Reached only if nothing was thrown, which would otherwise pass unnoticed.
        ADD_FAILURE();
    } catch (const erreur_qor& e) {
        EXPECT_EQ(e.code, DC_ERR_SGBD);
        EXPECT_EQ(e.a, "DBMS error:");
        EXPECT_EQ(e.b, texte) << "the same records, raised";
    }
    EXPECT_EQ(sql_exec_direct(s, "SELECT 1", SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(tout_texte(env, c, s), "") << "every call empties its handle's queue first";

    /* A unique index refuses a second row of the same name: the statement's error, and the row is not there. */
    inserer({{1, "Dupont"}});
    // The name breaks client_nom while the id is free, so the refusal can only come from that
    // index.
    EXPECT_EQ(sql_exec_direct(s, "INSERT INTO client (id, nom) VALUES (2, 'Dupont')", SQL_NTS), SQL_ERROR);
    EXPECT_NE(tout_texte(env, c, s).find("UNIQUE"), std::string::npos);
    sql_free_stmt(s, SQL_DROP);
}

TEST_F(Sqlite, AMissingDriverIsReportedNotCrashed)
{
    sql_connexion* autre = nullptr;
    ASSERT_EQ(sql_alloc_connect(env, &autre), SQL_SUCCESS);
    char sortie[256];
    int16_t l = 0;
    // The path leads to no file, so the failure comes while the driver is being loaded, before any
    // database is opened. The password is there only to be looked for in the message.
    EXPECT_EQ(sql_driver_connect(autre, 0, "DRIVER=/nonexistent/libqor_absent_odbc.so;DATABASE=x;PWD=hush", SQL_NTS,
                                 sortie, sizeof sortie, &l, SQL_DRIVER_NOPROMPT),
              SQL_ERROR);
    std::string texte = tout_texte(env, autre);
    EXPECT_NE(texte.find("libqor_absent_odbc.so"), std::string::npos) << texte;
    EXPECT_EQ(texte.find("hush"), std::string::npos) << texte;
    // The handle stays unconnected, so it can be freed without a disconnect.
    EXPECT_EQ(autre->connecte, 0u);
    EXPECT_EQ(sql_free_connect(autre), SQL_SUCCESS);
}

/* The program enables every driver; without an Oracle client beside it the environment answers 1,
** which is success in ODBC: connections through the other drivers go on. */
struct SqliteSansOracle : BaseOdbc {};

/* An Oracle loader that finds no client. */
void rien(contexte_module*) {}
// Posts Z1003 on the environment and returns the code that sql_erreur_poster gives. It reads *e,
// so the environment must exist before this hook is called.
sql_retour sans_client(sql_env** e) { return sql_erreur_poster(&(*e)->erreurs, "Z1003", 0, nullptr, 0); }
sql_retour zero(sql_env*) { return SQL_SUCCESS; }
// Filled by position, in the order of the members of sql_pilote_hooks. dc_pilote_installer gets
// its address, so it is kept at namespace scope, where it lasts as long as the program.
const sql_pilote_hooks hooks_sans_oracle = {rien, rien, sans_client, zero};

TEST_F(SqliteSansOracle, AnEnvironmentWithoutTheOracleClientStillConnects)
{
    std::string pilote = pilote_odbc("libsqlite3odbc.so");
    ASSERT_FALSE(pilote.empty()) << "the SQLite ODBC driver (libsqliteodbc) is not installed: run scripts/setup";
    // Must come before connecter, whose mask includes DC_ORACLE, so that the substitute is the one
    // in place when the environment is set up.
    dc_pilote_installer(DC_ORACLE, nullptr, &hooks_sans_oracle);
    connecter("DRIVER=" + pilote + ";DATABASE=" + (std::filesystem::current_path() / "sans_oracle.db").string(),
              DC_ODBC | DC_ORACLE);
    // The missing client has to show as a warning: plain success would hide it, and an error would
    // stop the SQLite connection.
    EXPECT_EQ(code_env, SQL_SUCCESS_WITH_INFO) << "no Oracle client beside the test program";
    ASSERT_TRUE(c && c->connecte);
    // A real statement shows that the connection works, beyond its flag being set.
    executer("CREATE TABLE t (x INTEGER)");
}

} // namespace
