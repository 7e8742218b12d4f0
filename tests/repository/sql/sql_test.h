/*
** What the tests of the SQL call layer share: the context with the layer
** made and ended per test, the records of a queue read back as text, the
** installed ODBC drivers found at run time (no DSN is needed: connection
** strings name the driver's file), and the private PostgreSQL that
** scripts/pg starts.
*/
#pragma once

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "repository/sql/dc_int.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

inline contexte_module* ctx()
{
    static contexte_module* c = edc_init(0, nullptr);
    return c;
}

/* One queued record as a test reads it. */
struct sql_rec {
    std::string etat, message;
    int32_t natif = 0;
};

/* Reads (and so empties) the queue of the most specific handle given. */
inline std::vector<sql_rec> erreurs(sql_env* e, sql_connexion* c = nullptr, sql_stmt* s = nullptr)
{
    std::vector<sql_rec> v;
    for (;;) {
        char etat[6] = {};
        char msg[600] = {};
        int32_t natif = 0;
        int16_t l = 0;
        if (sql_error(ctx(), e, c, s, etat, &natif, msg, sizeof msg, &l) == SQL_NO_DATA_FOUND) break;
        v.push_back({etat, msg, natif});
    }
    return v;
}

inline std::string etats(const std::vector<sql_rec>& v)
{
    std::string s;
    for (const sql_rec& r : v) s += (s.empty() ? "" : " ") + r.etat;
    return s;
}

/* sql_all_errors as a string. */
inline std::string tout_texte(sql_env* e, sql_connexion* c = nullptr, sql_stmt* s = nullptr)
{
    char etat[6] = {};
    hmem h = sql_all_errors(ctx(), e, c, s, etat, nullptr);
    std::string t = static_cast<const char*>(mm_lock(ctx(), h));
    mm_unlock(ctx(), h);
    mm_decr_refc(ctx(), h);
    return t;
}

/* The layer made for one test with `config`, ended after it. */
struct CoucheSql : ::testing::Test {
    dc_config config;
    void SetUp() override {}
    void demarrer(uint32_t pilotes = DC_ODBC)
    {
        config.pilotes = pilotes;
        dc_init(ctx(), &config);
    }
    void TearDown() override
    {
        dc_exit(ctx());
        sql_odbc_lib_nommer(nullptr);
        dc_pilote_installer(DC_ORACLE, nullptr, nullptr);
        dc_pilote_installer(DC_SYBASE, nullptr, nullptr);
        dc_echec_allocation(-1);
    }
};

/* An installed ODBC driver's file, found where the distribution puts them. */
inline std::string pilote_odbc(const char* fichier)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> dossiers = {"/usr/lib/odbc", "/usr/local/lib/odbc", "/usr/lib64"};
    std::error_code ec;
    for (auto& e : fs::directory_iterator("/usr/lib", ec))
        if (e.is_directory(ec)) dossiers.push_back(e.path() / "odbc");
    for (const fs::path& d : dossiers)
        if (fs::exists(d / fichier, ec)) return (d / fichier).string();
    return "";
}

/* Where scripts/pg's server listens, from its environment; empty when none runs. */
struct pg_serveur {
    std::string socket, port, utilisateur, mot_de_passe, base;
    bool present() const { return !socket.empty() && !port.empty(); }
    std::string chaine(const std::string& pilote) const
    {
        return "DRIVER=" + pilote + ";SERVERNAME=" + socket + ";PORT=" + port + ";DATABASE=" + base +
               ";UID=" + utilisateur + ";PWD=" + mot_de_passe;
    }
};

inline pg_serveur pg_lire()
{
    auto v = [](const char* n) { const char* s = std::getenv(n); return std::string(s ? s : ""); };
    return {v("QOR_PG_SOCKET"), v("QOR_PG_PORT"), v("QOR_PG_UTILISATEUR"), v("QOR_PG_MOT_DE_PASSE"), v("QOR_PG_BASE")};
}
