/*
** The pass-through against a real server: the private PostgreSQL that
** scripts/pg starts (scripts/test runs it around the suite).  Without it
** these tests fail: they say how to start it rather than pass unseen.
** Statements with bound values, rowsets, transactions, the catalogue
** functions, and a refused login whose password never shows.
*/
#include "base_odbc.h"

#include "platform/base/str_fmt.h"

#include <cstring>
#include <regex>

namespace {

struct Postgresql : BaseOdbc {
    pg_serveur pg = pg_lire();
    std::string pilote;
    void SetUp() override
    {
        ASSERT_TRUE(pg.present()) << "no private PostgreSQL: run the suite with scripts/test, or start one with "
                                     "`eval \"$(scripts/pg start)\"` (and `scripts/pg stop` after)";
        pilote = pilote_odbc("psqlodbca.so");
        ASSERT_FALSE(pilote.empty()) << "the PostgreSQL ODBC driver (odbc-postgresql) is not installed: run scripts/setup";
        connecter(pg.chaine(pilote));
        /* Each test program has a schema of its own: tests run in parallel on one server. */
        schema = "essai_" + std::to_string(::getpid());
        executer("CREATE SCHEMA " + schema);
        executer("SET search_path TO " + schema);
        executer("CREATE TABLE client (id INTEGER PRIMARY KEY, nom VARCHAR(40) NOT NULL UNIQUE)");
        executer("CREATE TABLE commande (no INTEGER PRIMARY KEY, client INTEGER REFERENCES client(id))");
        sql_transact(env, c, SQL_COMMIT);
    }
    void TearDown() override
    {
        if (c && c->connecte) {
            sql_transact(env, c, SQL_ROLLBACK);
            if (!schema.empty()) executer("DROP SCHEMA " + schema + " CASCADE");
            sql_transact(env, c, SQL_COMMIT);
        }
        BaseOdbc::TearDown();
    }
    std::string schema;
};

TEST_F(Postgresql, StatementsRowsetsAndTransactions)
{
    EXPECT_EQ(sql_set_connect_option(c, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF), SQL_SUCCESS);
    sql_stmt* s = stmt();
    ASSERT_EQ(sql_prepare(s, "INSERT INTO client (id, nom) VALUES (?, ?)", SQL_NTS), SQL_SUCCESS);
    int32_t id = 0;
    char nom[41] = {};
    sql_len l_id = 0, l_nom = SQL_NTS;
    ASSERT_EQ(sql_bind_parameter(s, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &l_id), SQL_SUCCESS);
    ASSERT_EQ(sql_bind_parameter(s, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, nom, sizeof nom, &l_nom),
              SQL_SUCCESS);
    for (id = 1; id <= 7; ++id) {
        std::snprintf(nom, sizeof nom, "cli'%d", id);
        ASSERT_GE(sql_execute(s), 0) << tout_texte(env, c, s);
    }
    sql_free_stmt(s, SQL_DROP);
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
    ASSERT_EQ(sql_bind_col(s, 2, SQL_C_CHAR, noms, sizeof noms[0], l_noms), SQL_SUCCESS);
    std::vector<sql_ulen> tailles;
    std::string tout;
    for (;;) {
        sql_ulen nb = 0;
        sql_retour r = sql_extended_fetch(s, SQL_FETCH_NEXT, 0, &nb, statuts);
        if (r == SQL_NO_DATA_FOUND) break;
        ASSERT_GE(r, 0) << tout_texte(env, c, s);
        tailles.push_back(nb);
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
    sql_stmt* s = stmt();
    ASSERT_EQ(sql_tables(s, nullptr, 0, schema.c_str(), SQL_NTS, "%", SQL_NTS, "TABLE", SQL_NTS), SQL_SUCCESS)
        << tout_texte(env, c, s);
    EXPECT_EQ(lignes(s, {3}), (std::vector<std::string>{"client", "commande"}));
    ASSERT_EQ(sql_columns(s, nullptr, 0, schema.c_str(), SQL_NTS, "client", SQL_NTS, "%", SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(lignes(s, {4, 6}), (std::vector<std::string>{"id|int4", "nom|varchar"}));
    ASSERT_EQ(sql_primary_keys(s, nullptr, 0, schema.c_str(), SQL_NTS, "client", SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(lignes(s, {4}), (std::vector<std::string>{"id"}));
    ASSERT_EQ(sql_statistics(s, nullptr, 0, schema.c_str(), SQL_NTS, "client", SQL_NTS, SQL_INDEX_UNIQUE, SQL_QUICK),
              SQL_SUCCESS);
    std::vector<std::string> index = lignes(s, {9});
    std::sort(index.begin(), index.end());
    EXPECT_EQ(index, (std::vector<std::string>{"id", "nom"}));
    ASSERT_EQ(sql_foreign_keys(s, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, schema.c_str(), SQL_NTS, "commande",
                               SQL_NTS),
              SQL_SUCCESS);
    EXPECT_EQ(lignes(s, {3, 4, 7, 8}), (std::vector<std::string>{"client|id|commande|client"}));
    sql_free_stmt(s, SQL_DROP);
}

TEST_F(Postgresql, ErrorsAndARefusedLogin)
{
    sql_stmt* s = stmt();
    EXPECT_EQ(sql_exec_direct(s, "SELECT nothing FROM nowhere", SQL_NTS), SQL_ERROR);
    std::string texte = tout_texte(env, c, s);
    EXPECT_TRUE(std::regex_search(texte, std::regex("nowhere[\\s\\S]* \\([0-9A-Z]{5}, -?[0-9]+\\)"))) << texte;
    sql_free_stmt(s, SQL_DROP);
    sql_transact(env, c, SQL_ROLLBACK);

    sql_connexion* autre = nullptr;
    ASSERT_EQ(sql_alloc_connect(env, &autre), SQL_SUCCESS);
    pg_serveur faux = pg;
    faux.mot_de_passe = "Wr0ngSecret";
    char sortie[512];
    int16_t l = 0;
    EXPECT_EQ(sql_driver_connect(autre, 0, faux.chaine(pilote).c_str(), SQL_NTS, sortie, sizeof sortie, &l,
                                 SQL_DRIVER_NOPROMPT),
              SQL_ERROR);
    texte = tout_texte(env, autre);
    EXPECT_NE(texte.find("password authentication failed"), std::string::npos) << texte;
    EXPECT_LT(texte.find("(08001"), texte.find(str_fin_ligne())) << "the server's refusal comes first: " << texte;
    EXPECT_EQ(texte.find("Wr0ngSecret"), std::string::npos) << texte;
    EXPECT_EQ(sql_free_connect(autre), SQL_SUCCESS);
}

} // namespace
