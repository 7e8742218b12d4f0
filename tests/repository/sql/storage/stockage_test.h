/*
** What the tests of the relational storage share: an engine with the
** modules RAM and RDBMS (and X when asked), a database opened through them
** on a SQLite file of the test's own, or on the private PostgreSQL when
** scripts/pg runs one, closed at the end.
*/
#pragma once

#include "../sql_test.h"

#include "repository/sql/storage/stockage.h"
#include "repository/store/db_corps.h"

#include <filesystem>
#include <string>

struct Stockage : CoucheSql {
    db_noyau* noyau = nullptr;
    db_module* ram = nullptr;
    db_module* rdbms = nullptr;
    db_module* x = nullptr;
    db_contexte* bd = nullptr;
    rdbms_contexte* s = nullptr;
    std::string chaine;

    static std::string chaine_sqlite(const std::string& nom)
    {
        std::string pilote = pilote_odbc("libsqlite3odbc.so");
        if (pilote.empty()) return "";
        std::filesystem::path f = std::filesystem::current_path() / (nom + ".db");
        std::error_code ec;
        std::filesystem::remove(f, ec);
        return "DRIVER=" + pilote + ";DATABASE=" + f.string();
    }
    static std::string nom_test() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    void declarer(bool avec_x = false, uint32_t pilotes = DC_ODBC)
    {
        demarrer(pilotes);
        noyau = db_noyau_creer(ctx());
        ram = db_module_declarer(noyau, db_module_ram);
        rdbms = db_module_declarer(noyau, db_module_rdbms);
        if (avec_x) x = db_module_declarer(noyau, db_module_x);
    }
    /* Opens a database on `c`; null when the open made none. */
    db_contexte* ouvrir(const std::string& c)
    {
        rdbms_requete rq{c.c_str(), 0, nullptr, nullptr};
        db_requete r{};
        r.suite = &rq;
        return db_module_ouvrir(x ? x : rdbms, &r);
    }
    void ouvrir_sqlite(bool avec_x = false)
    {
        chaine = chaine_sqlite(nom_test());
        ASSERT_FALSE(chaine.empty()) << "the SQLite ODBC driver (libsqliteodbc) is not installed: run scripts/setup";
        declarer(avec_x);
        bd = ouvrir(chaine);
        ASSERT_NE(bd, nullptr);
        s = rdbms_de(bd);
        ASSERT_NE(s, nullptr);
    }
    void fermer()
    {
        if (bd) db_module_fermer(bd);
        bd = nullptr;
        s = nullptr;
    }
    void TearDown() override
    {
        if (noyau) db_noyau_detruire(noyau);
        noyau = nullptr;
        CoucheSql::TearDown();
    }
    /* Runs a text on the storage's connection; fails the test when it fails. */
    void executer(const std::string& texte)
    {
        sql_stmt* st = nullptr;
        ASSERT_EQ(sql_alloc_stmt(s->connexion, &st), SQL_SUCCESS);
        EXPECT_GE(sql_exec_direct(st, texte.c_str(), SQL_NTS), 0) << texte << ": " << tout_texte(nullptr, s->connexion, st);
        sql_free_stmt(st, SQL_DROP);
    }
};

/* The engine code of a raised error, or 0. */
template <class F>
int32_t code_leve(F f)
{
    try {
        f();
    } catch (const erreur_qor& e) {
        return e.code;
    }
    return 0;
}
