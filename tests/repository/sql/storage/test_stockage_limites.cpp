/*
** Storage statements at their limits, on SQLite (and on the private
** PostgreSQL when scripts/pg runs one): 32-bit values above INT_MAX and
** 16-bit ones above SHRT_MAX, empty and full texts come back as they went;
** a direct text on a connection that is gone is only printed.
*/
#include "stockage_test.h"

#include "platform/base/erreur.h"

#include <climits>
#include <cstring>

namespace {

struct Limites : Stockage {
    db_objet udint = 0, usint = 0, hstr = 0;
    void preparer()
    {
        udint = bd->classes[DBC_UDINT];
        usint = bd->classes[DBC_USINT];
        hstr = bd->classes[DBC_HSTRING];
        db_xvq_exec_direct(s, "DROP TABLE tlim");
        executer("CREATE TABLE tlim (K INTEGER NOT NULL, n SMALLINT, nom VARCHAR(240))");
    }
    xvq_stmt* creer(const std::string& texte)
    {
        s->flux->vider();
        s->flux->ajouter(texte);
        return db_xvq_stmt_creer(s, s->flux, 1, nullptr, 1, 1);
    }
    void inserer(uint32_t k, uint16_t n, const std::string& nom)
    {
        xvq_stmt* st = creer("INSERT INTO tlim (K, n, nom) VALUES (?, ?, ?)");
        db_objet h = db_hstring_creer(bd, nom.c_str());
        db_stmt_param_lier(s, st, 0, udint, nullptr, &k);
        db_stmt_param_lier(s, st, 1, usint, nullptr, &n);
        db_stmt_param_lier(s, st, 2, hstr, nullptr, &h);
        db_stmt_params_copier(s, st, 0);
        EXPECT_EQ(db_stmt_executer(s, st, 1), 1);
        db_stmt_liberer(s, st);
        db_obj_release(bd, h);
    }
    /* Every row back, "K|n|nom", in the order of the table's own key. */
    std::vector<std::string> relire()
    {
        xvq_stmt* st = creer("SELECT K, n, nom FROM tlim WHERE K = ?");
        std::vector<std::string> lues;
        for (uint32_t cle : {0u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
            uint32_t k = 0, p = cle;
            uint16_t n = 0, a_nom = 0;
            db_objet nom = 0;
            db_stmt_param_lier(s, st, 0, udint, nullptr, &p);
            db_stmt_col_lier(s, st, 0, udint, nullptr, &k);
            db_stmt_col_lier(s, st, 1, usint, nullptr, &n);
            db_stmt_col_lier(s, st, 2, hstr, &a_nom, &nom);
            db_stmt_enum_debut(s, st, nullptr);
            while (db_stmt_enum_suivant(s, st)) {
                std::string t = a_nom ? std::string(db_hstring_texte(bd, nom)) : "NULL";
                lues.push_back(std::to_string(k) + "|" + std::to_string(n) + "|" +
                               (t.size() > 20 ? std::to_string(t.size()) : t));
                if (a_nom) db_obj_release(bd, nom);
                nom = 0;
            }
            db_stmt_enum_fin(s, st);
        }
        db_stmt_liberer(s, st);
        return lues;
    }
    void aller_retour()
    {
        preparer();
        inserer(0, 0, "");
        inserer(0x7FFFFFFFu, 32767, "a");
        inserer(0x80000000u, 32768, std::string(240, 'z'));
        inserer(0xFFFFFFFFu, 65535, "b'c");
        EXPECT_EQ(relire(), (std::vector<std::string>{"0|0|", "2147483647|32767|a", "2147483648|32768|240",
                                                      "4294967295|65535|b'c"}));
        /* An UPDATE that meets no row answers 0 rows, not an error: the callers count on it. */
        xvq_stmt* st = creer("UPDATE tlim SET n = ? WHERE K = ?");
        uint16_t n = 1;
        uint32_t k = 12345;
        db_stmt_param_lier(s, st, 0, usint, nullptr, &n);
        db_stmt_param_lier(s, st, 1, udint, nullptr, &k);
        db_stmt_params_copier(s, st, 0);
        EXPECT_EQ(db_stmt_executer(s, st, 1), 0);
        k = 0x80000000u;
        db_stmt_params_copier(s, st, 0);
        EXPECT_EQ(db_stmt_executer(s, st, 1), 1);
        db_stmt_liberer(s, st);
        sql_transact(nullptr, s->connexion, SQL_ROLLBACK);
    }
};

TEST_F(Limites, ValeursExtremesSurSqlite)
{
    ouvrir_sqlite();
    aller_retour();
}

TEST_F(Limites, ValeursExtremesSurPostgreSql)
{
    pg_serveur pg = pg_lire();
    std::string pilote = pilote_odbc("psqlodbca.so");
    if (!pg.present() || pilote.empty()) GTEST_SKIP() << "no private PostgreSQL (scripts/pg) or no psqlODBC driver";
    declarer();
    bd = ouvrir(pg.chaine(pilote));
    ASSERT_NE(bd, nullptr);
    s = rdbms_de(bd);
    aller_retour();
    db_xvq_exec_direct(s, "DROP TABLE tlim");
    sql_transact(nullptr, s->connexion, SQL_COMMIT);
}

TEST_F(Limites, TexteDirectSurUneConnexionFermee)
{
    ouvrir_sqlite();
    /* The connection goes as a lost one would: no statement can be made on it any more. */
    sql_free_stmt(s->stmt_defaut, SQL_DROP);
    s->stmt_defaut = nullptr;
    sql_transact(nullptr, s->connexion, SQL_ROLLBACK);
    ASSERT_GE(sql_disconnect(s->connexion), 0);
    std::string imprime;
    err_set_sortie([&](const char* t) { imprime += t; });
    db_xvq_exec_direct(s, "DROP TABLE absente");
    err_set_sortie(nullptr);
    EXPECT_NE(imprime.find(" -> "), std::string::npos) << "the refused statement is printed, nothing is run";
}

} // namespace
