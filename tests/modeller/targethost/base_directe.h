/*
** What the tests of the live connection share: the installed ODBC drivers,
** a SQLite file listed as a data source in a private odbc.ini (so that the
** driver manager's choice behind "DSN=\VQANY" finds it), the private
** PostgreSQL that scripts/pg starts, and statements run over the active
** connection.
*/
#pragma once

#include "modeller/targethost/cible_connexion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace directe {

namespace fs = std::filesystem;

inline std::string pilote_odbc(const char* fichier)
{
    std::vector<fs::path> dossiers = {"/usr/lib/odbc", "/usr/local/lib/odbc", "/usr/lib64"};
    std::error_code ec;
    for (auto& e : fs::directory_iterator("/usr/lib", ec))
        if (e.is_directory(ec)) dossiers.push_back(e.path() / "odbc");
    for (const fs::path& d : dossiers)
        if (fs::exists(d / fichier, ec)) return (d / fichier).string();
    return "";
}

/* A data source "essai" on a SQLite file of the test's folder; its path. */
inline std::string source_sqlite(const char* fichier = "essai.db")
{
    std::string pilote = pilote_odbc("libsqlite3odbc.so");
    if (pilote.empty()) ADD_FAILURE() << "the SQLite ODBC driver (libsqliteodbc) is not installed: run scripts/setup";
    std::string base = (fs::current_path() / fichier).string();
    std::ofstream("odbc.ini") << "[essai]\nDriver=" << pilote << "\nDatabase=" << base << "\n";
    setenv("ODBCINI", (fs::current_path() / "odbc.ini").c_str(), 1);
    return base;
}

/* The connection string of the private PostgreSQL, or "" (and a failure saying how to start it). */
inline std::string chaine_pg()
{
    auto v = [](const char* n) { const char* s = std::getenv(n); return std::string(s ? s : ""); };
    if (v("QOR_PG_SOCKET").empty()) {
        ADD_FAILURE() << "no PostgreSQL: eval \"$(scripts/pg start)\" before ctest";
        return "";
    }
    std::string pilote = pilote_odbc("psqlodbcw.so");
    if (pilote.empty()) pilote = pilote_odbc("psqlodbca.so");
    return "DRIVER=" + pilote + ";SERVERNAME=" + v("QOR_PG_SOCKET") + ";PORT=" + v("QOR_PG_PORT") +
           ";DATABASE=" + v("QOR_PG_BASE") + ";UID=" + v("QOR_PG_UTILISATEUR") + ";PWD=" + v("QOR_PG_MOT_DE_PASSE");
}

/* Runs statements over the active connection; each must succeed. */
inline void executer(const std::vector<std::string>& textes)
{
    sql_connexion* c = cible_connexion_get();
    ASSERT_NE(c, nullptr);
    for (const std::string& t : textes) {
        sql_stmt* s = nullptr;
        ASSERT_EQ(sql_alloc_stmt(c, &s), SQL_SUCCESS);
        sql_retour r = sql_exec_direct(s, t.c_str(), SQL_NTS);
        EXPECT_GE(r, 0) << t;
        sql_free_stmt(s, SQL_DROP);
    }
}

}  // namespace directe
