/*
** The module RDBMS on a real data source (SQLite through the driver
** manager): an open connects, reads what the source can do and its types,
** builds the basic column types; a table declared with the schema is
** created from its own DDL; errors map to the module's codes; databases
** share one environment, freed with the last.
*/
#include "stockage_test.h"

#include "platform/base/gui/gui_script.h"

namespace {

// Drives the module over live connections opened through the Stockage fixture, whose TearDown
// destroys the engine core. Work on an open database goes through its context s, while the tests
// of sharing and of a failed open look at the rdbms_partage that the module keeps in its valeur.
// An expected failure is compared by number: code_leve catches the raised error, and its code must
// be the module's base_erreur plus an RDBMS_ERR constant. Texts to run are composed in s->flux,
// one at a time.
struct Rdbms : Stockage {};

TEST_F(Rdbms, OuvertureSurSqlite)
{
    ouvrir_sqlite();
    EXPECT_EQ(s->dialecte, 0);
    EXPECT_NE(s->connexion, nullptr);
    EXPECT_NE(s->stmt_defaut, nullptr);
    EXPECT_EQ(db_brut<db_corps_database>(bd, bd->racine)->is_ram, 0) << "the database is no longer in memory";
    // Asks with count because indexing a map with a missing key would add an empty entry; the
    // assertion stops the test if the driver did not list the type.
    ASSERT_TRUE(s->schema->odbc_types.count(SQL_VARCHAR));
    ASSERT_TRUE(s->schema->odbc_types.count(SQL_INTEGER));
    const xvq_xtype* chaine = s->schema->basiques[4];
    ASSERT_NE(chaine, nullptr);
    EXPECT_EQ(chaine->precision, 240u);
    EXPECT_EQ(chaine->c_prec, 241u);
    // Compares addresses: the class is bound to the very object in basiques, not to an equal copy.
    // The text class below shares entry 4 in the same way.
    EXPECT_EQ(db_xvq_get_xtype(s, bd->classes[DBC_UDINT]), s->schema->basiques[3]);
    EXPECT_EQ(db_xvq_get_xtype(s, bd->classes[DBC_PSTR]), chaine);
    EXPECT_EQ(s->schema->basiques[1]->c_type, SQL_C_CHAR) << "dbBOOL travels as one character";
}

TEST_F(Rdbms, TableCreeeDepuisSonTexte)
{
    ouvrir_sqlite();
    db_objet udint = bd->classes[DBC_UDINT], usint = bd->classes[DBC_USINT], hstr = bd->classes[DBC_HSTRING];
    xvq_xclass* xc = db_xvq_xclass_creer(s, 0, 7, "zEssai");
    // The key, transaction and status columns are kept in variables because the delta slot and the
    // index are built from their pointers, so they have to exist first.
    xvq_xslot* k = db_xvq_xslot_key_creer(s, xc, 0, 1, "K", udint, XS_PKEY);
    xvq_xslot* tn = db_xvq_xslot_base_creer(s, xc, 0, 2, "zTransNo", udint);
    xvq_xslot* st = db_xvq_xslot_base_creer(s, xc, 0, 3, "zStatus", usint);
    db_xvq_xslot_delta_creer(s, xc, 0, k, tn, st);
    db_xvq_xslot_base_creer(s, xc, 0, 4, "nom", hstr);
    // K alone may repeat; it is the pair (K, zTransNo) that must be unique, so one object can have
    // several versions.
    xvq_xindex* ix = db_xvq_xindex_creer(s, xc, "izEssaiL", 0, {{k, 1}, {tn, 1}});
    s->flux->vider();
    db_xvq_texte_ddl(s, xc, s->flux);
    executer(s->flux->texte);
    // The flux is shared and texts are appended to it. Without this, the index statement would
    // follow the CREATE TABLE text already run.
    s->flux->vider();
    db_xvq_texte_index(ix, s->flux);
    executer(s->flux->texte);
    executer("INSERT INTO zEssai (K, zTransNo, zStatus, nom) VALUES (1, 5, 1, 'un')");
    EXPECT_EQ(code_leve([&] {
                  sql_stmt* t = nullptr;
                  sql_alloc_stmt(s->connexion, &t);
                  // Repeats the pair K = 1, zTransNo = 5 of the row just inserted, which is enough
                  // for the refusal whatever the other columns hold.
                  sql_retour r = sql_exec_direct(t, "INSERT INTO zEssai (K, zTransNo, zStatus) VALUES (1, 5, 1)", SQL_NTS);
                  try {
                      // Turns the failed return code into a raised error; sql_exec_direct itself
                      // only returns it.
                      db_xvq_sql_verifier(s, t, r);
                  } catch (...) {
                      // The statement is freed on the failing path as well, and the error is
                      // thrown on so that code_leve can read its code.
                      sql_free_stmt(t, SQL_DROP);
                      throw;
                  }
                  sql_free_stmt(t, SQL_DROP);
              }),
              rdbms->base_erreur + RDBMS_ERR_GENERALE)
        << "the unique index refuses a second row of one version";
}

TEST_F(Rdbms, TexteDirectEtValeur)
{
    ouvrir_sqlite();
    executer("CREATE TABLE zModule (zVersion VARCHAR(20))");
    executer("INSERT INTO zModule VALUES ('1.0')");
    char v[21] = {};
    // The buffer has 21 bytes for a VARCHAR(20), leaving one for the closing NUL.
    db_xvq_valeur_lire(s, s->stmt_defaut, "SELECT zVersion FROM zModule", SQL_C_CHAR, v, sizeof v);
    EXPECT_STREQ(v, "1.0");
    EXPECT_EQ(code_leve([&] { db_xvq_valeur_lire(s, s->stmt_defaut, "SELECT zVersion FROM zModule WHERE 0", SQL_C_CHAR, v, sizeof v); }),
              rdbms->base_erreur + RDBMS_ERR_GENERALE)
        << "no row is an error";

    std::string imprime;
    // The sink writes into a local string by reference, so it has to be taken off again before
    // that string goes out of scope.
    err_set_sortie([&](const char* t) { imprime += t; });
    db_xvq_exec_direct(s, "DROP TABLE absente");
    err_set_sortie(nullptr);
    EXPECT_NE(imprime.find(" -> "), std::string::npos) << "a failed direct text is only printed";

    /* SQLite's driver offers none of the time functions: the last resort, {fn now()}, fails there. */
    xvq_timestamp t{};
    // Confirms the ground for the next check: with either capability set, the time would be asked
    // for in another way than the last resort.
    EXPECT_FALSE(s->capacites & (CAP_NOW | CAP_CURDATE_CURTIME));
    EXPECT_EQ(code_leve([&] { db_xvq_heure_serveur(s, s->stmt_defaut, &t); }), rdbms->base_erreur + RDBMS_ERR_GENERALE);
    // A new empty buffer, because v still holds "1.0" from the first read and would hide a read
    // that wrote nothing.
    char v2[21] = {};
    db_xvq_valeur_lire(s, s->stmt_defaut, "SELECT zVersion FROM zModule", SQL_C_CHAR, v2, sizeof v2);
    EXPECT_STREQ(v2, "1.0") << "the statement serves again after a failure";
}

TEST_F(Rdbms, PostgreSql)
{
    pg_serveur pg = pg_lire();
    std::string pilote = pilote_odbc("psqlodbca.so");
    if (!pg.present() || pilote.empty()) GTEST_SKIP() << "no private PostgreSQL (scripts/pg) or no psqlODBC driver";
    declarer();
    bd = ouvrir(pg.chaine(pilote));
    ASSERT_NE(bd, nullptr);
    s = rdbms_de(bd);
    EXPECT_EQ(s->dialecte, 0);
    EXPECT_TRUE(s->capacites & CAP_EXTENDED_FETCH);
    // Clears a table an earlier run may have left. When there is none, the failure is printed and
    // not raised, so the test goes on.
    db_xvq_exec_direct(s, "DROP TABLE zModule");
    executer("CREATE TABLE zModule (zVersion VARCHAR(20))");
    executer("INSERT INTO zModule VALUES ('1.0')");
    // Zeroed first, so a year of 2020 or later shows that the server's answer was really stored.
    xvq_timestamp t{};
    db_xvq_heure_serveur(s, s->stmt_defaut, &t);
    EXPECT_GE(t.annee, 2020) << "the server's clock";
    EXPECT_GE(t.mois, 1);
    sql_transact(nullptr, s->connexion, SQL_ROLLBACK);
    EXPECT_NE(s->schema->basiques[1], nullptr);
}

TEST_F(Rdbms, UnEnvironnementPourTousLesBases)
{
    ouvrir_sqlite();
    // The suffix is needed: chaine_sqlite removes the file of the name it is given, and the test's
    // own name would delete the first database's file while it is open.
    std::string autre = chaine_sqlite(nom_test() + "_2");
    db_contexte* bd2 = ouvrir(autre);
    ASSERT_NE(bd2, nullptr);
    auto* p = reinterpret_cast<rdbms_partage*>(rdbms->valeur);
    EXPECT_EQ(p->nb_connexions, 2);
    sql_env* env = p->env;
    db_module_fermer(bd2);
    EXPECT_EQ(p->env, env) << "closing one keeps the environment";
    EXPECT_EQ(p->nb_connexions, 1);
    // Closes the first database, now the last one, and clears bd and s so that neither is left
    // pointing at it.
    fermer();
    EXPECT_EQ(p->env, nullptr) << "closing the last frees it";
    EXPECT_EQ(p->nb_connexions, 0);
}

TEST_F(Rdbms, SourceInutilisable)
{
    declarer();
    gui_journal_effacer();
    /* A driver that does not exist: the driver manager refuses the connection. */
    EXPECT_EQ(code_leve([&] { ouvrir("DRIVER=/nonexistent/libnone.so;DATABASE=x"); }),
              rdbms->base_erreur + RDBMS_ERR_GENERALE);
    // The shared state belongs to the module, not to a database, so it can be examined after an
    // open that raised an error.
    auto* p = reinterpret_cast<rdbms_partage*>(rdbms->valeur);
    EXPECT_EQ(p->env, nullptr) << "what the failed connection made is released";
    EXPECT_EQ(p->connexion, nullptr);
    EXPECT_TRUE(gui_journal().empty()) << "a DBMS error is raised with its messages, not shown here";
}

TEST(RdbmsCodes, ServeursEtErreurs)
{
    EXPECT_EQ(db_xvq_dialecte_de_nom("Informix Dynamic Server"), DIALECTE_INFORMIX);
    EXPECT_EQ(db_xvq_dialecte_de_nom("Oracle"), DIALECTE_ORACLE);
    EXPECT_EQ(db_xvq_dialecte_de_nom("Microsoft SQL Server"), DIALECTE_SQLSERVER);
    // Adaptive Server counts in the same family as SQL Server, and the server's name is recognised
    // inside a longer product name.
    EXPECT_EQ(db_xvq_dialecte_de_nom("Adaptive Server Enterprise"), DIALECTE_SQLSERVER);
    EXPECT_EQ(db_xvq_dialecte_de_nom("SQLite"), 0);
}

} // namespace
