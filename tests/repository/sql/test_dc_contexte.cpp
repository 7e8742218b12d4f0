/*
** The layer around its drivers: the shared environment and the drivers it
** loads, the choice of a driver from the data-source name, the checks made
** before a call reaches a driver, handles freed in order, transactions over
** every connection, and the enumeration of data sources.  Stand-in drivers
** (pilote_factice.h) sit in the native rows; the ODBC row is the real
** pass-through, here without its driver manager unless a test names it.
*/
#include "pilote_factice.h"

namespace {

// Fixture for the tests below. The environment under test is kept in a member rather than a local,
// so TearDown can still release it, with its connections, when an assertion ends a test early. A
// test that frees the environment itself must set env back to null, otherwise TearDown would walk
// freed memory.
struct Contexte : CoucheSql {
    sql_env* env = nullptr;
    void TearDown() override
    {
        if (env) {
            // Takes the head of the list each time, so the loop ends only because sql_free_connect
            // unlinks what it frees. That call refuses a connection still in use, which is why the
            // disconnect comes first.
            while (env->connexions) {
                sql_connexion* c = env->connexions;
                if (c->connecte) sql_disconnect(c);
                sql_free_connect(c);
            }
            // The environment is shared and counts its users, so one free may only drop one of
            // them. The free runs before the context's pointer is read: once that pointer is null,
            // the loop stops and the released environment is not passed again. A refused free also
            // ends it.
            while (sql_free_env(env) == SQL_SUCCESS && dc_contexte_de(ctx())->env) {
            }
        }
        // Last, because the code above still needs the context that ctx() returns.
        CoucheSql::TearDown();
    }
    /* A connection of the Oracle stand-in, connected. */
    sql_connexion* connecter(const char* nom = nullptr)
    {
        sql_connexion* c = nullptr;
        // EXPECT and not ASSERT: a fatal GoogleTest assertion can only stand in a function
        // returning void.
        EXPECT_EQ(sql_alloc_connect(env, &c), SQL_SUCCESS);
        EXPECT_EQ(sql_connect(c, "\\VQORACLE7;DBQ=orcl", SQL_NTS, "scott", SQL_NTS, "tiger", SQL_NTS), SQL_SUCCESS);
        // The last driver word carries the name that the transaction test expects at the end of
        // each "transact" entry. Only the pointer is stored, so nom must outlive the connection;
        // the callers pass string literals.
        c->donnees[SQL_PILOTE_MOTS - 1] = const_cast<char*>(nom);
        return c;
    }
};

TEST_F(Contexte, OneSharedEnvironmentReleasedByItsLastUser)
{
    oracle_factice::installer();
    demarrer(DC_ORACLE);
    sql_env* autre = nullptr;
    ASSERT_EQ(sql_alloc_env(ctx(), &env), SQL_SUCCESS);
    ASSERT_EQ(sql_alloc_env(ctx(), &autre), SQL_SUCCESS);
    EXPECT_EQ(autre, env);
    sql_connexion* c = nullptr;
    ASSERT_EQ(sql_alloc_connect(env, &c), SQL_SUCCESS);
    // Two allocations make two users. This free leaves one, the next is refused because of the
    // connection and must not change the count, and the one after sql_free_connect is then the
    // last and clears the context's pointer.
    EXPECT_EQ(sql_free_env(env), SQL_SUCCESS) << "the first of two users only lets go";
    EXPECT_EQ(sql_free_env(env), SQL_ERROR) << "a connection remains";
    EXPECT_EQ(etats(erreurs(env)), "S1010");
    EXPECT_EQ(sql_free_connect(c), SQL_SUCCESS);
    EXPECT_EQ(sql_free_env(env), SQL_SUCCESS);
    EXPECT_EQ(dc_contexte_de(ctx())->env, nullptr);
    env = nullptr;
}

TEST_F(Contexte, MissingLibrariesShowAsNotInstalledWhenAnEnvironmentIsAsked)
{
    // Each row is a start with the given driver flags. When no environment comes out, the error
    // can only be read from the context's queue; when one does, the report of a driver that failed
    // to load is on the environment's own queue, as in the third row.
    struct cas {
        uint32_t pilotes;
        bool dm;              /* the driver manager is there */
        sql_retour code;
        const char* contexte; /* states on the context's queue */
        const char* environnement;
    } table[] = {
        {0, true, SQL_ERROR, "Z1000", ""},
        {DC_ODBC, false, SQL_ERROR, "Z1001", ""},
        {DC_ODBC | DC_ORACLE, false, SQL_SUCCESS_WITH_INFO, "", "Z1001"},   /* the Oracle stand-in is beside the library */
        {DC_ODBC | DC_ORACLE | DC_SYBASE, true, SQL_SUCCESS, "", ""},   /* FreeTDS is installed with the program */
        {DC_ODBC, true, SQL_SUCCESS, "", ""},
    };
    for (const cas& t : table) {
        // Must precede demarrer, so that the start already sees the absent name. The loop never
        // puts the usual name back: the later rows with dm true rely on the restart between rows
        // for that.
        if (!t.dm) sql_odbc_lib_nommer("libqor_absent_odbc.so.2");
        demarrer(t.pilotes);
        env = nullptr;
        EXPECT_EQ(sql_alloc_env(ctx(), &env), t.code) << t.pilotes << " " << t.dm;
        EXPECT_EQ(etats(erreurs(nullptr)), t.contexte) << t.pilotes << " " << t.dm;
        if (env) {
            EXPECT_EQ(etats(erreurs(env)), t.environnement);
            EXPECT_EQ(sql_free_env(env), SQL_SUCCESS);
            env = nullptr;
        }
        // Called by hand to end this row's start before the next one. GoogleTest calls it again
        // after the body, where it closes the last demarrer below.
        TearDown();
    }
    /* The designed text, read back as the user sees it. */
    sql_odbc_lib_nommer("libqor_absent_odbc.so.2");
    demarrer(DC_ODBC);
    EXPECT_EQ(sql_alloc_env(ctx(), &env), SQL_ERROR);
    EXPECT_EQ(tout_texte(nullptr), "ODBC drivers are not installed properly. (Z1001, 0)");
}

TEST_F(Contexte, DataSourceNamesChooseTheDriver)
{
    oracle_factice::installer();
    sql_odbc_lib_nommer("libqor_absent_odbc.so.2");
    demarrer(DC_ODBC | DC_ORACLE);
    ASSERT_EQ(sql_alloc_env(ctx(), &env), SQL_SUCCESS_WITH_INFO) << "only the Oracle stand-in is there";
    // A leading backslash asks for a direct driver, and a name without one goes to ODBC. S1090
    // means the name matches no driver; Z1002 means a driver was chosen but is not loaded. So
    // "\\vqsybase10" is recognised despite its lower case, and fails only because DC_SYBASE was
    // not started.
    struct cas {
        const char* dsn;
        sql_retour code;
        const char* etat;
    } table[] = {
        {"\\VQANY", SQL_ERROR, "S1090"},
        {"\\vqsybase10;SERVER=s", SQL_ERROR, "Z1002"},
        {"\\NOSUCH", SQL_ERROR, "S1090"},
        {"SomeOdbcSource", SQL_ERROR, "Z1002"},
        {"\\VQORACLE7;DBQ=orcl", SQL_SUCCESS, ""},
    };
    for (const cas& t : table) {
        sql_connexion* c = nullptr;
        ASSERT_EQ(sql_alloc_connect(env, &c), SQL_SUCCESS);
        EXPECT_EQ(sql_connect(c, t.dsn, SQL_NTS, "scott", SQL_NTS, "tiger", SQL_NTS), t.code) << t.dsn;
        EXPECT_EQ(etats(erreurs(env, c)), t.etat) << t.dsn;
        if (t.code == SQL_SUCCESS) {
            EXPECT_EQ(oracle_factice::f().appels.back(), "connect:\\VQORACLE7;DBQ=orcl|scott|tiger")
                << "the driver gets the caller's whole string";
            EXPECT_EQ(c->table, &oracle_factice::table());
            // A second connect on the same handle is refused with 08002, and the disconnect that
            // follows shows the first connection is still in place.
            EXPECT_EQ(sql_connect(c, t.dsn, SQL_NTS, "scott", SQL_NTS, "tiger", SQL_NTS), SQL_ERROR);
            EXPECT_EQ(etats(erreurs(env, c)), "08002");
            sql_disconnect(c);
        }
        // A failed connect leaves the handle unconnected, so it can be freed directly; only the
        // successful row needed the disconnect.
        EXPECT_EQ(sql_free_connect(c), SQL_SUCCESS);
    }
    sql_connexion* c = nullptr;
    ASSERT_EQ(sql_alloc_connect(env, &c), SQL_SUCCESS);
    // 15 characters of prefix and 240 of filler make 255, which is already too long for a
    // data-source name.
    std::string long_ = "\\VQORACLE7;DBQ=" + std::string(240, 'x');
    EXPECT_EQ(sql_connect(c, long_.c_str(), SQL_NTS, "", 0, "", 0), SQL_ERROR);
    // A negative length is accepted only when it is SQL_NTS; -5 is refused even though the string
    // itself is good.
    EXPECT_EQ(sql_connect(c, "\\VQORACLE7", -5, "", 0, "", 0), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c)), "S1090");
}

TEST_F(Contexte, ChecksBeforeTheDriverIsCalled)
{
    oracle_factice::installer();
    demarrer(DC_ORACLE);
    ASSERT_EQ(sql_alloc_env(ctx(), &env), SQL_SUCCESS);
    sql_connexion* nc = nullptr;
    ASSERT_EQ(sql_alloc_connect(env, &nc), SQL_SUCCESS);
    sql_stmt* s = nullptr;
    EXPECT_EQ(sql_alloc_stmt(nc, &s), SQL_ERROR);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(etats(erreurs(env, nc)), "08003");
    uint16_t existe = 0;
    // Both faults are present here, a function number out of range and no connection, so the state
    // tells which check runs first. 72 is in range and gets as far as the connection check, which
    // gives S1010 here and not 08003.
    EXPECT_EQ(sql_get_functions(nc, 73, &existe), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, nc)), "S1095") << "checked before the connection is";
    EXPECT_EQ(sql_get_functions(nc, 72, &existe), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, nc)), "S1010");
    int16_t l = 0;
    EXPECT_EQ(sql_get_info(nc, SQL_DBMS_NAME, nullptr, 0, &l), SQL_ERROR) << "no driver yet, and no crash";
    EXPECT_EQ(etats(erreurs(env, nc)), "08003");
    EXPECT_EQ(sql_disconnect(nc), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, nc)), "08003");

    sql_connexion* c = connecter();
    ASSERT_EQ(sql_alloc_stmt(c, &s), SQL_SUCCESS);
    char tampon[8];
    sql_len ind = 0;
    // Drops the entries logged by the connect and the statement allocation, so that the emptiness
    // check below concerns the refused calls alone.
    oracle_factice::f().appels.clear();
    // The calls run while the array is being initialised, in the order written, so all ten are
    // over before the loop starts. Columns 0 and 256 are refused here and 255 is accepted below,
    // which fixes the range at 1 to 255. The lengths -7 and -8 are negative without being SQL_NTS.
    struct cas {
        sql_retour code;
        const char* etat;
    } resultats[] = {
        {sql_bind_col(s, 256, SQL_C_CHAR, tampon, 8, &ind), "S1002"},
        {sql_bind_col(s, 0, SQL_C_CHAR, tampon, 8, &ind), "S1002"},
        {sql_bind_col(s, 1, SQL_C_CHAR, nullptr, 8, &ind), "S1009"},
        {sql_bind_col(s, 1, SQL_C_CHAR, tampon, -1, &ind), "S1090"},
        {sql_bind_parameter(s, 0, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 8, 0, tampon, 8, &ind), "S1093"},
        {sql_set_param(s, 0, SQL_C_CHAR, SQL_CHAR, 8, 0, tampon, &ind), "S1093"},
        {sql_exec_direct(s, "select 1", -7), "S1090"},
        {sql_get_cursor_name(s, tampon, -1, &l), "S1090"},
        {sql_param_options(s, 0, nullptr), "S1107"},
        {sql_columns(s, nullptr, 0, nullptr, 0, "T", -8, nullptr, 0), "S1090"},
    };
    for (const cas& r : resultats) {
        EXPECT_EQ(r.code, SQL_ERROR) << r.etat;
    }
    EXPECT_TRUE(oracle_factice::f().appels.empty()) << "no check failure reaches the driver";
    EXPECT_EQ(sql_bind_col(s, 255, SQL_C_CHAR, tampon, 8, &ind), SQL_SUCCESS);
    EXPECT_EQ(sql_exec_direct(s, "select 1 from dual", SQL_NTS), SQL_SUCCESS);
    EXPECT_EQ(oracle_factice::f().appels, (std::vector<std::string>{"bind_col:255,8", "exec_direct:select 1 from dual"}))
        << "SQL_NTS is measured";
    // Ten calls on this statement failed earlier, so the empty list also shows that their states
    // do not outlive the later successful calls.
    EXPECT_EQ(etats(erreurs(env, c, s)), "");
}

TEST_F(Contexte, HandlesFreedInOrderWhateverTheDriverSays)
{
    oracle_factice::installer();
    demarrer(DC_ORACLE);
    ASSERT_EQ(sql_alloc_env(ctx(), &env), SQL_SUCCESS);
    sql_connexion* c = connecter();
    sql_stmt *s1 = nullptr, *s2 = nullptr, *s3 = nullptr;
    oracle_factice::f().code_alloc_stmt = SQL_ERROR;
    EXPECT_EQ(sql_alloc_stmt(c, &s1), SQL_ERROR);
    EXPECT_EQ(s1, nullptr) << "a refused statement is freed at once";
    oracle_factice::f().code_alloc_stmt = SQL_SUCCESS;
    ASSERT_EQ(sql_alloc_stmt(c, &s1), SQL_SUCCESS);
    ASSERT_EQ(sql_alloc_stmt(c, &s2), SQL_SUCCESS);
    ASSERT_EQ(sql_alloc_stmt(c, &s3), SQL_SUCCESS);
    // Counted with three statements alive, so that the drop of s2 must show as fewer blocks even
    // though the driver reports an error.
    size_t blocs = mm_nb_blocs();
    oracle_factice::f().code_free_stmt = SQL_ERROR;
    EXPECT_EQ(sql_free_stmt(s2, SQL_CLOSE), SQL_ERROR) << "other options return the driver's code";
    EXPECT_EQ(sql_free_stmt(s2, SQL_DROP), SQL_SUCCESS) << "a drop frees even when the driver fails";
    EXPECT_LT(mm_nb_blocs(), blocs);
    oracle_factice::f().code_free_stmt = SQL_SUCCESS;
    EXPECT_EQ(sql_free_connect(c), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env, c)), "S1010") << "still connected: nothing freed";
    // The newest statement heads the list, and taking s2 out of the middle has left that head
    // alone.
    EXPECT_EQ(c->stmts, s3);
    oracle_factice::f().appels.clear();
    ASSERT_EQ(sql_disconnect(c), SQL_SUCCESS);
    EXPECT_EQ(sql_free_connect(c), SQL_SUCCESS);
    // Two statement frees, for s3 and s1: s2 was dropped before the log was cleared, and the
    // refused first allocation never joined the list. The 1 is SQL_DROP.
    EXPECT_EQ(oracle_factice::f().appels,
              (std::vector<std::string>{"disconnect", "free_stmt:1", "free_stmt:1", "free_connect"}))
        << "its statements first, then the driver's connection";
    EXPECT_EQ(env->connexions, nullptr);
}

TEST_F(Contexte, TransactionsOverEveryConnectedConnection)
{
    oracle_factice::installer();
    demarrer(DC_ORACLE);
    ASSERT_EQ(sql_alloc_env(ctx(), &env), SQL_SUCCESS);
    EXPECT_EQ(sql_transact(env, nullptr, SQL_COMMIT), SQL_SUCCESS) << "an empty ring";
    sql_connexion* a = connecter("A");
    sql_connexion* b = connecter("B");
    sql_connexion* libre = nullptr;
    sql_alloc_connect(env, &libre);
    // Allocated after the unconnected handle so that the ring holds A, B, libre, C by age.
    // Starting at C, the previous link wraps round to the oldest, A, then goes to B and to libre,
    // which is passed over.
    sql_connexion* c = connecter("C");
    oracle_factice::f().appels.clear();
    EXPECT_EQ(sql_transact(env, nullptr, SQL_ROLLBACK), SQL_SUCCESS);
    EXPECT_EQ(oracle_factice::f().appels,
              (std::vector<std::string>{"transact:1:C", "transact:1:A", "transact:1:B"}))
        << "from the newest along the ring's previous links, unconnected ones skipped";
    oracle_factice::f().appels.clear();
    oracle_factice::f().code_transact = SQL_ERROR;
    EXPECT_EQ(sql_transact(env, nullptr, SQL_COMMIT), SQL_ERROR);
    EXPECT_EQ(oracle_factice::f().appels.size(), 1u) << "stops at the first failure";
    EXPECT_EQ(sql_transact(nullptr, libre, SQL_COMMIT), SQL_ERROR);
    // The driver is still set to fail, so the return code alone proves little; 08003 shows the
    // layer refused the call itself. A connection named explicitly must be connected, whereas the
    // pass over the environment skips such a one silently.
    EXPECT_EQ(etats(erreurs(env, libre)), "08003");
    (void)a;
    (void)b;
    (void)c;
}

TEST_F(Contexte, DataSourcesListedPerDriverUntilRestarted)
{
    oracle_factice::installer();
    sybase_factice::installer();
    demarrer(DC_ORACLE | DC_SYBASE);
    ASSERT_EQ(sql_alloc_env(ctx(), &env), SQL_SUCCESS);
    char nom[33], descr[241];
    int16_t l1 = 0, l2 = 0;
    // 3 is neither SQL_FETCH_FIRST nor SQL_FETCH_NEXT.
    EXPECT_EQ(sql_data_sources(env, 3, nom, sizeof nom, &l1, descr, sizeof descr, &l2), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env)), "S1103");
    EXPECT_EQ(sql_data_sources(env, SQL_FETCH_FIRST, nom, -1, &l1, descr, sizeof descr, &l2), SQL_ERROR);
    EXPECT_EQ(etats(erreurs(env)), "S1090");
    std::vector<std::string> vus;
    uint16_t sens = SQL_FETCH_FIRST;
    while (sql_data_sources(env, sens, nom, sizeof nom, &l1, descr, sizeof descr, &l2) != SQL_NO_DATA_FOUND) {
        vus.push_back(std::string(nom) + "=" + descr);
        sens = SQL_FETCH_NEXT;
    }
    EXPECT_EQ(vus, (std::vector<std::string>{"\\VQORACLE7=Direct connection to ORACLE Server",
                                             "\\VQSYBASE10=Direct connection to SQL Server using OpenClient"}));
    // The end is lasting: another SQL_FETCH_NEXT still finds nothing, and only SQL_FETCH_FIRST
    // starts the list again.
    EXPECT_EQ(sql_data_sources(env, SQL_FETCH_NEXT, nom, sizeof nom, &l1, descr, sizeof descr, &l2), SQL_NO_DATA_FOUND);
    EXPECT_EQ(sql_data_sources(env, SQL_FETCH_FIRST, nom, sizeof nom, &l1, descr, sizeof descr, &l2), SQL_SUCCESS);
    EXPECT_STREQ(nom, "\\VQORACLE7");
    // Four bytes hold three characters and the terminator, so "\\VQSYBASE10" is cut to "\\VQ"
    // while l1 still reports its 11 characters.
    EXPECT_EQ(sql_data_sources(env, SQL_FETCH_NEXT, nom, 4, &l1, descr, sizeof descr, &l2), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(nom, "\\VQ");
    EXPECT_EQ(l1, 11) << "the full length";
    EXPECT_EQ(etats(erreurs(env)), "01004");
}

TEST_F(Contexte, ShortMemoryFailsTheAllocationCleanly)
{
    oracle_factice::installer();
    demarrer(DC_ORACLE);
    // 0 makes the very next allocation fail, and only that one: the same call succeeds below with
    // nothing reset in between.
    dc_echec_allocation(0);
    EXPECT_EQ(sql_alloc_env(ctx(), &env), SQL_ERROR);
    EXPECT_EQ(env, nullptr);
    EXPECT_EQ(etats(erreurs(nullptr)), "S1001");
    ASSERT_EQ(sql_alloc_env(ctx(), &env), SQL_SUCCESS);
    sql_connexion* c = nullptr;
    dc_echec_allocation(0);
    EXPECT_EQ(sql_alloc_connect(env, &c), SQL_ERROR);
    EXPECT_EQ(c, nullptr);
    // The error is queued on the parent, since the handle asked for does not exist: the context
    // for an environment, the environment for a connection, the connection for a statement.
    EXPECT_EQ(etats(erreurs(env)), "S1001");
    c = connecter();
    sql_stmt* s = nullptr;
    dc_echec_allocation(0);
    EXPECT_EQ(sql_alloc_stmt(c, &s), SQL_ERROR);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(etats(erreurs(env, c)), "S1001");
}

} // namespace
