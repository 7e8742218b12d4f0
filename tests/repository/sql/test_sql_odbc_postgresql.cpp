/*
** The pass-through against a real server: the private PostgreSQL that
** scripts/pg starts (scripts/test runs it around the suite).  Without it
** these tests fail: they say how to start it rather than pass unseen.
** Statements with bound values, rowsets, transactions, the catalogue
** functions, catalogue calls run ahead on connections of their own, and a
** refused login whose password never shows.
*/
#include "base_odbc.h"

#include "platform/base/str_fmt.h"
#include "repository/api/rev_source_sql.h"

#include <cstring>
#include <functional>
#include <regex>

namespace {

// Runs the pass-through against a live PostgreSQL server, from bound inserts to a refused login.
// Before each test the fixture connects, creates a schema named after the process with two linked
// tables, and commits, so that a later rollback leaves them in place; TearDown drops the schema.
// The tests share the environment and connection held by BaseOdbc and pass the schema name as
// owner, which keeps other programs' tables out of the catalogue results. The longest test
// compares catalogue rows served from a batch with those the driver gives directly.
struct Postgresql : BaseOdbc {
    pg_serveur pg = pg_lire();
    std::string pilote;
    void SetUp() override
    {
        // A failed assertion here leaves SetUp and skips the test body, but TearDown still runs;
        // that is why TearDown checks the connection and the schema name.
        ASSERT_TRUE(pg.present()) << "no private PostgreSQL: run the suite with scripts/test, or start one with "
                                     "`eval \"$(scripts/pg start)\"` (and `scripts/pg stop` after)";
        pilote = pilote_odbc("psqlodbca.so");
        ASSERT_FALSE(pilote.empty()) << "the PostgreSQL ODBC driver (odbc-postgresql) is not installed: run scripts/setup";
        connecter(pg.chaine(pilote));
        /* Each test program has a schema of its own: tests run in parallel on one server. */
        schema = "essai_" + std::to_string(::getpid());
        executer("CREATE SCHEMA " + schema);
        // Unqualified names in the tests resolve to this schema. PostgreSQL undoes a SET when its
        // transaction rolls back, so the commit below keeps the path as well as the tables.
        executer("SET search_path TO " + schema);
        // The primary key and the UNIQUE constraint each create a unique index, the two that
        // CatalogueFunctions expects.
        executer("CREATE TABLE client (id INTEGER PRIMARY KEY, nom VARCHAR(40) NOT NULL UNIQUE)");
        executer("CREATE TABLE commande (no INTEGER PRIMARY KEY, client INTEGER REFERENCES client(id))");
        sql_transact(env, c, SQL_COMMIT);
    }
    void TearDown() override
    {
        if (c && c->connecte) {
            // After an error PostgreSQL refuses every command until the transaction is rolled
            // back, so this must come before the DROP.
            sql_transact(env, c, SQL_ROLLBACK);
            if (!schema.empty()) executer("DROP SCHEMA " + schema + " CASCADE");
            // PostgreSQL's DDL is transactional: without this commit the DROP would be lost at
            // disconnection.
            sql_transact(env, c, SQL_COMMIT);
        }
        // Last, since the cleanup above still needs the connection.
        BaseOdbc::TearDown();
    }
    std::string schema;
};

TEST_F(Postgresql, StatementsRowsetsAndTransactions)
{
    // With autocommit off, the inserts wait for the explicit commit and the later DELETE can be
    // undone.
    EXPECT_EQ(sql_set_connect_option(c, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF), SQL_SUCCESS);
    sql_stmt* s = stmt();
    ASSERT_EQ(sql_prepare(s, "INSERT INTO client (id, nom) VALUES (?, ?)", SQL_NTS), SQL_SUCCESS);
    int32_t id = 0;
    char nom[41] = {};
    // SQL_NTS as indicator means the text runs to its terminator, so names of different lengths
    // need no update here.
    sql_len l_id = 0, l_nom = SQL_NTS;
    // Binding records addresses, and the values are read at each execute. The loop therefore only
    // changes id and nom, and these locals must stay alive until the last execute.
    ASSERT_EQ(sql_bind_parameter(s, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &l_id), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_parameter(s, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, nom, sizeof nom, &l_nom),
              SQL_SUCCESS);
    for (id = 1; id <= 7; ++id) {
        // The quote would end a literal if the name were pasted into the SQL text; bound, it is
        // ordinary data.
        std::snprintf(nom, sizeof nom, "cli'%d", id);
        // Success (0) and success with information (1) both pass; errors are negative.
        ASSERT_GE(sql_execute(s), 0) << tout_texte(env, c, s);
    }
    sql_free_stmt(s, SQL_DROP);
    // Fixes the seven rows, so that the rollback further down takes back the DELETE alone.
    EXPECT_EQ(sql_transact(env, nullptr, SQL_COMMIT), SQL_SUCCESS) << "every connection of the environment";

    s = stmt();
    constexpr int R = 3;
    int32_t ids[R];
    char noms[R][41];
    sql_len l_ids[R], l_noms[R];
    uint16_t statuts[R];
    ASSERT_EQ(sql_set_stmt_option(s, SQL_ROWSET_SIZE, R), SQL_SUCCESS);
    ASSERT_EQ(sql_exec_direct(s, "SELECT id, nom FROM client ORDER BY id", SQL_NTS), SQL_SUCCESS) << tout_texte(env, c, s);
    ASSERT_EQ(sql_bind_col(s, 1, SQL_C_SLONG, ids, sizeof ids[0], l_ids), SQL_SUCCESS);
    // The element size is also the stride between rows: row i of the rowset lands at noms[i], 41
    // bytes after the one before.
    ASSERT_EQ(sql_bind_col(s, 2, SQL_C_CHAR, noms, sizeof noms[0], l_noms), SQL_SUCCESS);
    std::vector<sql_ulen> tailles;
    std::string tout;
    for (;;) {
        sql_ulen nb = 0;
        sql_retour r = sql_extended_fetch(s, SQL_FETCH_NEXT, 0, &nb, statuts);
        // This code is 100, a positive value, so the test for negative codes below would not end
        // the loop.
        if (r == SQL_NO_DATA_FOUND) break;
        ASSERT_GE(r, 0) << tout_texte(env, c, s);
        tailles.push_back(nb);
        // Only the first nb elements belong to this rowset: for seven rows read by three, the last
        // fetch fills one.
        for (sql_ulen i = 0; i < nb; ++i) tout += std::to_string(ids[i]) + "=" + noms[i] + ";";
    }
    EXPECT_EQ(tailles, (std::vector<sql_ulen>{3, 3, 1}));
    EXPECT_EQ(tout, "1=cli'1;2=cli'2;3=cli'3;4=cli'4;5=cli'5;6=cli'6;7=cli'7;");
    sql_free_stmt(s, SQL_DROP);

    executer("DELETE FROM client");
    EXPECT_EQ(sql_transact(env, c, SQL_ROLLBACK), SQL_SUCCESS);
    s = stmt();
    ASSERT_EQ(sql_exec_direct(s, "SELECT count(*) FROM client", SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(lignes(s), (std::vector<std::string>{"7"})) << "the rollback undid the delete";
    sql_free_stmt(s, SQL_DROP);
}

TEST_F(Postgresql, CatalogueFunctions)
{
    // One statement serves five catalogue calls in turn, each result being read before the next
    // call.
    sql_stmt* s = stmt();
    ASSERT_EQ(sql_tables(s, nullptr, 0, schema.c_str(), SQL_NTS, "%", SQL_NTS, "TABLE", SQL_NTS), SQL_SUCCESS)
        << tout_texte(env, c, s);
    // Numbers passed to lignes pick result columns; in SQLTables, column 3 is the table name.
    EXPECT_EQ(lignes(s, {3}), (std::vector<std::string>{"client", "commande"}));
    ASSERT_EQ(sql_columns(s, nullptr, 0, schema.c_str(), SQL_NTS, "client", SQL_NTS, "%", SQL_NTS), SQL_SUCCESS);
    // Column name and type name; int4 is PostgreSQL's own name for INTEGER.
    EXPECT_EQ(lignes(s, {4, 6}), (std::vector<std::string>{"id|int4", "nom|varchar"}));
    ASSERT_EQ(sql_primary_keys(s, nullptr, 0, schema.c_str(), SQL_NTS, "client", SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(lignes(s, {4}), (std::vector<std::string>{"id"}));
    ASSERT_EQ(sql_statistics(s, nullptr, 0, schema.c_str(), SQL_NTS, "client", SQL_NTS, SQL_INDEX_UNIQUE, SQL_QUICK),
              SQL_SUCCESS);
    std::vector<std::string> index = lignes(s, {9});
    // Sorted so that the check does not depend on the order in which the indexes are listed.
    std::sort(index.begin(), index.end());
    EXPECT_EQ(index, (std::vector<std::string>{"id", "nom"}));
    // The first table name is the referenced side, left open; the second is the referencing side.
    // The result is thus the keys that commande holds, not those pointing at it.
    ASSERT_EQ(sql_foreign_keys(s, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, schema.c_str(), SQL_NTS, "commande",
                               SQL_NTS),
              SQL_SUCCESS);
    EXPECT_EQ(lignes(s, {3, 4, 7, 8}), (std::vector<std::string>{"client|id|commande|client"}));
    sql_free_stmt(s, SQL_DROP);
}

/* The rows of a catalogue result read as the reverse engine reads them: through its statement
** table, every column bound as text, rowsets of three. */
std::vector<std::string> lignes_rev(void* h, const std::function<sql_retour()>& lancer, sql_retour* code)
{
    // This table works with 32-bit indicators and row counts, unlike the sql_len and sql_ulen of
    // the other tests, hence the int32_t and uint32_t buffers.
    const sql_appels& a = *rev_sql_appels();
    // L counts the terminator, so a value longer than 23 characters is cut.
    constexpr int NB = 13, L = 24, RS = 3;
    std::vector<char> valeurs(size_t(NB) * L * RS);
    std::vector<int32_t> ind(size_t(NB) * RS);
    a.set_stmt_option(h, REV_SQL_ROWSET_SIZE, RS);
    // Columns follow one another in blocks of L * RS = 72 bytes: c = 2 starts at byte 144, and its
    // row 1 at 168. Binding comes before the call is launched, so a result served from a batch has
    // to honour bindings already in place.
    for (int c = 0; c < NB; c++)
        a.bind_col(h, uint16_t(c + 1), REV_SQL_C_CHAR, &valeurs[size_t(c) * L * RS], L, &ind[size_t(c) * RS]);
    std::vector<std::string> v;
    *code = lancer();
    if (*code < 0) return v;
    uint16_t statuts[RS] = {};
    for (;;) {
        uint32_t n = 0;
        sql_retour r = a.extended_fetch(h, REV_SQL_FETCH_NEXT, 0, &n, statuts);
        if (r == REV_SQL_NO_DATA_FOUND) break;
        if (r < 0) {
            // ASSERT macros cannot be used in a function that returns a value, so the failure is
            // recorded and the loop left by hand.
            ADD_FAILURE() << "fetch " << r;
            break;
        }
        for (uint32_t i = 0; i < n; i++) {
            std::string ligne;
            for (int c = 0; c < NB; c++) {
                int32_t x = ind[size_t(c) * RS + i];
                // Text and indicator are joined, as in "client/6", so a wrong length shows even
                // when the text agrees. For NULL the buffer is not read.
                ligne += (c ? "|" : "") + (x == REV_SQL_NULL_DATA ? std::string("NULL")
                                                                  : std::string(&valeurs[(size_t(c) * RS + i) * L]) +
                                                                        "/" + std::to_string(x));
            }
            v.push_back(ligne);
        }
    }
    a.free_stmt(h, REV_SQL_CLOSE);
    // The bindings point into this function's vectors and must go before it returns; the handle
    // can then take the next call.
    a.free_stmt(h, REV_SQL_UNBIND);
    return v;
}

TEST_F(Postgresql, CatalogueCallsRunAheadGiveTheDriversOwnRows)
{
    // This name has 29 characters, more than the 23 the reader keeps, so cut values are compared
    // too. The table also brings a two-column primary key and two foreign keys with different
    // delete rules.
    executer("CREATE TABLE ligne_de_commande_au_nom_long (no INTEGER REFERENCES commande(no) ON DELETE CASCADE, "
             "client INTEGER REFERENCES client(id), PRIMARY KEY (no, client))");
    executer("CREATE INDEX ix_ligne ON ligne_de_commande_au_nom_long (client DESC)");
    // The batch works on connections of its own, which see only committed tables.
    sql_transact(env, c, SQL_COMMIT);
    const sql_appels& a = *rev_sql_appels();
    void* direct = nullptr;
    void* servi = nullptr;
    ASSERT_EQ(a.alloc_stmt(c, &direct), SQL_SUCCESS);
    ASSERT_EQ(a.alloc_stmt(c, &servi), SQL_SUCCESS);
    auto S = [](void* h) { return static_cast<sql_stmt*>(h); };

    struct cas {
        int32_t fonction;
        const char* table;
        // Whether no rows are expected. It is checked on the direct result, since two empty
        // results would also be equal.
        bool vide;
    } appels[] = {
        {SQL_LOT_PRIMARY_KEYS, "client", false}, {SQL_LOT_PRIMARY_KEYS, "ligne_de_commande_au_nom_long", false},
        {SQL_LOT_FOREIGN_KEYS, "ligne_de_commande_au_nom_long", false}, {SQL_LOT_FOREIGN_KEYS, "client", true},
        {SQL_LOT_STATISTICS, "ligne_de_commande_au_nom_long", false}, {SQL_LOT_COLUMNS, "client", false},
        {SQL_LOT_PRIMARY_KEYS, "absente", true},
    };
    sql_lot* lot = sql_lot_ouvrir(c, 2);
    ASSERT_NE(lot, nullptr) << "a connection made with a connection string can be repeated";
    // The order of these calls matters: the index in appels is the number given to sql_lot_poser
    // later.
    for (const cas& x : appels) sql_lot_ajouter(lot, x.fonction, schema.c_str(), SQL_NTS, x.table, SQL_NTS);
    /* Taken from the end: the first calls are ready by then, the last may still wait for a connection. */
    for (int i = int(std::size(appels)) - 1; i >= 0; i--) {
        const cas& x = appels[i];
        sql_retour code_direct = 0, code_servi = 0;
        auto attendues = lignes_rev(direct, [&] {
            const char* o = schema.c_str();
            switch (x.fonction) {
            case SQL_LOT_PRIMARY_KEYS: return sql_primary_keys(S(direct), nullptr, 0, o, SQL_NTS, x.table, SQL_NTS);
            case SQL_LOT_FOREIGN_KEYS:
                return sql_foreign_keys(S(direct), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, o, SQL_NTS, x.table,
                                        SQL_NTS);
            case SQL_LOT_STATISTICS:
                // The batch is given no index options, so equal rows require it to ask for the
                // same ones as here.
                return sql_statistics(S(direct), nullptr, 0, o, SQL_NTS, x.table, SQL_NTS, SQL_INDEX_ALL, SQL_QUICK);
            default: return sql_columns(S(direct), nullptr, 0, o, SQL_NTS, x.table, SQL_NTS, nullptr, 0);
            }
        }, &code_direct);
        // sql_lot_poser stands where the catalogue call would be, inside the same reader, so that
        // only the source of the rows differs.
        auto servies = lignes_rev(servi, [&] { return sql_lot_poser(lot, i, S(servi)); }, &code_servi);
        EXPECT_EQ(code_servi, code_direct) << x.table;
        EXPECT_EQ(servies, attendues) << x.fonction << " " << x.table;
        EXPECT_EQ(attendues.empty(), x.vide) << x.fonction << " " << x.table;
    }
    // Seven calls were added, numbered 0 to 6; a number outside them is refused with S1009 on the
    // statement.
    EXPECT_EQ(sql_lot_poser(lot, 99, S(servi)), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c, S(servi))), "S1009");
    sql_lot_fermer(lot);

    /* A statement whose cursor the driver holds is not served from a batch. */
    sql_retour code = 0;
    auto tables = lignes_rev(servi, [&] {
        return sql_tables(S(servi), nullptr, 0, schema.c_str(), SQL_NTS, "%", SQL_NTS, "TABLE", SQL_NTS);
    }, &code);
    // The fixture's two tables and the one created above.
    EXPECT_EQ(tables.size(), 3u);
    a.free_stmt(direct, REV_SQL_DROP);
    a.free_stmt(servi, REV_SQL_DROP);
}

TEST_F(Postgresql, ErrorsAndARefusedLogin)
{
    sql_stmt* s = stmt();
    EXPECT_EQ(sql_exec_direct(s, "SELECT nothing FROM nowhere", SQL_NTS), SQL_ERROR);
    std::string texte = tout_texte(env, c, s);
    // [\s\S] also crosses line breaks, which a dot does not. The tail is a five-character state
    // and a native code that may be negative.
    EXPECT_TRUE(std::regex_search(texte, std::regex("nowhere[\\s\\S]* \\([0-9A-Z]{5}, -?[0-9]+\\)"))) << texte;
    sql_free_stmt(s, SQL_DROP);
    // Ends the transaction that the failed SELECT left aborted.
    sql_transact(env, c, SQL_ROLLBACK);

    sql_connexion* autre = nullptr;
    ASSERT_EQ(sql_alloc_connect(env, &autre), SQL_SUCCESS);
    // A copy that differs only in its password, so the refusal can have no other cause in the
    // connection string.
    pg_serveur faux = pg;
    faux.mot_de_passe = "Wr0ngSecret";
    char sortie[512];
    int16_t l = 0;
    EXPECT_EQ(sql_driver_connect(autre, 0, faux.chaine(pilote).c_str(), SQL_NTS, sortie, sizeof sortie, &l,
                                 SQL_DRIVER_NOPROMPT),
              SQL_ERROR);
    texte = tout_texte(env, autre);
    EXPECT_NE(texte.find("password authentication failed"), std::string::npos) << texte;
    // If the state is absent, find gives npos, which is less than nothing, and the check fails; if
    // there is a single line with no ending, it still passes.
    EXPECT_LT(texte.find("(08001"), texte.find(str_fin_ligne())) << "the server's refusal comes first: " << texte;
    EXPECT_EQ(texte.find("Wr0ngSecret"), std::string::npos) << texte;
    EXPECT_EQ(sql_free_connect(autre), SQL_SUCCESS);
}

} // namespace
