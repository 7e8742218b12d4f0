/*
** A connection through the real driver manager, for the tests that run
** statements against SQLite and PostgreSQL: one environment, one
** connection made with sql_driver_connect, and the helpers that read a
** result set back.
*/
#pragma once

#include "sql_test.h"

#include <string>
#include <vector>

struct BaseOdbc : CoucheSql {
    sql_env* env = nullptr;
    sql_connexion* c = nullptr;
    std::string complete;   /* the completed connection string */

    sql_retour code_env = SQL_ERROR;

    /* Connects with `chaine`; fails the test when it cannot.  An environment that some other
    ** enabled driver could not join answers 1, as ODBC does: it is an environment all the same. */
    void connecter(const std::string& chaine, uint32_t pilotes = DC_ODBC)
    {
        demarrer(pilotes);
        code_env = sql_alloc_env(ctx(), &env);
        ASSERT_GE(code_env, 0) << tout_texte(nullptr);
        ASSERT_EQ(sql_alloc_connect(env, &c), SQL_SUCCESS);
        char sortie[512] = {};
        int16_t l = 0;
        sql_retour r = sql_driver_connect(c, 0, chaine.c_str(), SQL_NTS, sortie, sizeof sortie, &l, SQL_DRIVER_NOPROMPT);
        ASSERT_GE(r, 0) << tout_texte(env, c);
        complete = sortie;
    }
    void TearDown() override
    {
        if (c) {
            if (c->connecte) {
                sql_transact(env, c, SQL_ROLLBACK);
                sql_disconnect(c);
            }
            sql_free_connect(c);
        }
        if (env) sql_free_env(env);
        CoucheSql::TearDown();
    }
    sql_stmt* stmt()
    {
        sql_stmt* s = nullptr;
        EXPECT_EQ(sql_alloc_stmt(c, &s), SQL_SUCCESS);
        return s;
    }
    /* Runs a statement that must succeed. */
    void executer(const std::string& texte)
    {
        sql_stmt* s = stmt();
        sql_retour r = sql_exec_direct(s, texte.c_str(), SQL_NTS);
        EXPECT_GE(r, 0) << texte << ": " << tout_texte(env, c, s);
        sql_free_stmt(s, SQL_DROP);
    }
    /* The rows of the statement's result, columns as text separated by "|". */
    std::vector<std::string> lignes(sql_stmt* s, std::vector<int> colonnes = {})
    {
        std::vector<std::string> v;
        int16_t nb = 0;
        sql_num_result_cols(s, &nb);
        if (colonnes.empty())
            for (int i = 1; i <= nb; ++i) colonnes.push_back(i);
        for (;;) {
            sql_retour r = sql_fetch(s);
            if (r == SQL_NO_DATA_FOUND) break;
            if (r < 0) {
                ADD_FAILURE() << tout_texte(env, c, s);
                break;
            }
            std::string ligne;
            for (int col : colonnes) {
                char t[256] = {};
                sql_len ind = 0;
                sql_get_data(s, uint16_t(col), SQL_C_CHAR, t, sizeof t, &ind);
                ligne += (ligne.empty() && col == colonnes.front() ? "" : "|") + (ind == SQL_NULL_DATA ? "NULL" : std::string(t));
            }
            v.push_back(ligne);
        }
        sql_free_stmt(s, SQL_CLOSE);
        return v;
    }
};
