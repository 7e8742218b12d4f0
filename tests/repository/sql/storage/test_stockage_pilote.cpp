/*
** The module RDBMS against a stand-in driver whose answers a test sets:
** a data source without level 1 conformance is told once and opens
** nothing; the server family and the capabilities come from what the
** driver reports; native codes become the retryable conflict only on their
** own server family.
*/
#include "stockage_test.h"

#include "../pilote_factice.h"
#include "platform/base/gui/gui_script.h"

#include <cstring>

namespace {

/* What the stand-in's SQLGetInfo answers. */
struct reponses {
    // get_info copies these by fixed sizes, 2 bytes for the 16-bit answers and 4 for the 32-bit
    // ones, so a change of width here has to be made there too.
    uint16_t conformance = 1, transactions = 1;
    uint32_t taille_ligne = 0, fonctions_temps = 0;
    std::string sgbd = "Stand-in";
};
// The table's functions capture nothing and read their answers from this one object. As the tests
// share it, SetUp puts the defaults back before each.
reponses rep;

const sql_pilote_table& table_reglee()
{
    // Built once, on the first call. Tests can still change the answers afterwards, because the
    // functions look at rep when they are called, not when the table is made.
    static sql_pilote_table t = [] {
        // Starts as a copy of oracle_factice's table, so entries not replaced below keep its
        // behaviour.
        sql_pilote_table x = oracle_factice::table();
        x.get_info = [](sql_connexion*, uint16_t type, void* tampon, int16_t max, int16_t* l) -> sql_retour {
            switch (type) {
            case XVQ_INFO_ODBC_API_CONFORMANCE: std::memcpy(tampon, &rep.conformance, 2); return 0;
            case XVQ_INFO_TXN_CAPABLE: std::memcpy(tampon, &rep.transactions, 2); return 0;
            case XVQ_INFO_MAX_ROW_SIZE: std::memcpy(tampon, &rep.taille_ligne, 4); return 0;
            case XVQ_INFO_TIMEDATE_FUNCTIONS: std::memcpy(tampon, &rep.fonctions_temps, 4); return 0;
            case SQL_DBMS_NAME: case XVQ_INFO_DRIVER_NAME:
                std::snprintf(static_cast<char*>(tampon), size_t(max), "%s", type == SQL_DBMS_NAME ? rep.sgbd.c_str() : "drv");
                // Measured on the buffer after snprintf, so a name cut to max reports the length
                // really written; l may be null.
                if (l) *l = int16_t(std::strlen(static_cast<char*>(tampon)));
                return 0;
            // Any other question fails, so the code under test has to manage without that answer.
            default: return -1;
            }
        };
        x.driver_connect = [](sql_connexion* c, uint32_t, const char* in, int16_t, char* out, int16_t max, int16_t* lo,
                              uint16_t) -> sql_retour {
            // Points the connection at this table, so that calls made through it later reach the
            // functions above. It runs at connect time, when t is already built; calling
            // table_reglee while t is being initialised would re-enter that initialisation.
            c->table = &table_reglee();
            return sql_copier_sortie(&c->erreurs, in, out, max, lo);
        };
        x.set_connect_option = [](sql_connexion*, uint16_t, sql_ulen) -> sql_retour { return 0; };
        x.set_stmt_option = [](sql_stmt*, uint16_t, sql_ulen) -> sql_retour { return 0; };
        return x;
    }();
    return t;
}

struct Pilote : Stockage {
    void SetUp() override
    {
        rep = reponses{};
        oracle_factice::installer();
        // Follows oracle_factice::installer so that the table with the settable answers is the one
        // left in place for DC_ORACLE.
        dc_pilote_installer(DC_ORACLE, &table_reglee(), &oracle_factice::hooks());
        // The journal outlives a test, and a message left from an earlier one would spoil the
        // count of exactly one.
        gui_journal_effacer();
    }
    static constexpr const char* CHAINE = "DSN=\\VQORACLE7;UID=scott;PWD=tiger";
};

TEST_F(Pilote, SourceSansNiveauUnSignaleeUneFois)
{
    rep.conformance = 0;
    declarer(false, DC_ORACLE);
    // Installed again because declarer has started the connection layer since SetUp; the open
    // below has to meet the answers set in rep.
    dc_pilote_installer(DC_ORACLE, &table_reglee(), &oracle_factice::hooks());
    EXPECT_EQ(ouvrir(CHAINE), nullptr) << "an unusable data source opens nothing";
    ASSERT_EQ(gui_journal().size(), 1u);
    EXPECT_NE(gui_journal()[0].texte.find("Level 1 of ODBC conformance is required."), std::string::npos);
    // The module's valeur holds the address of the state its connections share, which can be read
    // even though no database was opened.
    auto* p = reinterpret_cast<rdbms_partage*>(rdbms->valeur);
    EXPECT_EQ(p->env, nullptr) << "what the connection made is released";
    EXPECT_EQ(p->nb_connexions, 0);
}

/* A storage context on a stand-in connection, for the detection alone. */
struct Detection : Pilote {
    // Starts zeroed; connecter fills in only the connection, the default statement and the engine
    // context, which is what detection works from here.
    rdbms_contexte sc{};
    sql_env* env = nullptr;
    void connecter()
    {
        config.pilotes = DC_ORACLE;
        dc_init(ctx(), &config);
        dc_pilote_installer(DC_ORACLE, &table_reglee(), &oracle_factice::hooks());
        ASSERT_GE(sql_alloc_env(ctx(), &env), 0);
        ASSERT_EQ(sql_alloc_connect(env, &sc.connexion), SQL_SUCCESS);
        char sortie[241];
        int16_t l = 0;
        ASSERT_GE(sql_driver_connect(sc.connexion, 0, CHAINE, SQL_NTS, sortie, sizeof sortie, &l, SQL_DRIVER_NOPROMPT), 0);
        ASSERT_EQ(sql_alloc_stmt(sc.connexion, &sc.stmt_defaut), SQL_SUCCESS);
        sc.ctx = ctx();
    }
    void TearDown() override
    {
        // Releases from the inside out: the statement, the connection after its disconnect, then
        // the environment. Each step is guarded because connecter may have stopped halfway.
        if (sc.stmt_defaut) sql_free_stmt(sc.stmt_defaut, SQL_DROP);
        if (sc.connexion) {
            sql_disconnect(sc.connexion);
            sql_free_connect(sc.connexion);
        }
        if (env) sql_free_env(env);
        Pilote::TearDown();
    }
    int32_t code_pour(int32_t natif)
    {
        // The state S1000 stays the same for each code, so only the native number and the detected
        // family can change the result.
        sql_erreur_poster(&sc.connexion->erreurs, "S1000", natif, "conflict", SQL_NTS);
        return db_rdbms_code_erreur(ctx(), nullptr, sc.connexion, nullptr, sc.dialecte, nullptr);
    }
};

TEST_F(Detection, FamilleEtCapacites)
{
    rep.sgbd = "Microsoft SQL Server";
    rep.taille_ligne = 1962;
    rep.fonctions_temps = 0x2 | 0x200;
    connecter();
    db_xvq_dialecte_detecter(&sc);
    EXPECT_EQ(sc.dialecte, DIALECTE_SQLSERVER) << "the DBMS's name wins over the driver's";
    EXPECT_TRUE(sc.capacites & CAP_NULL_EXPLICITE) << "a row size below 3000 asks for explicit NULLs";
    EXPECT_TRUE(sc.capacites & CAP_CURDATE_CURTIME);
    EXPECT_FALSE(sc.capacites & CAP_NOW);
    EXPECT_TRUE(sc.capacites & (CAP_QUERY_TIMEOUT | CAP_MAX_ROWS));
    EXPECT_EQ(code_pour(1205), RDBMS_ERR_SERIALISATION) << "a deadlock victim on the SQL Server family";
    // The same -243 becomes a serialisation conflict further down, once the family is Informix.
    EXPECT_EQ(code_pour(-243), RDBMS_ERR_GENERALE);

    rep.taille_ligne = 8000;
    db_xvq_dialecte_detecter(&sc);
    // The first detection set this flag on the same context, so a new detection has to clear it,
    // not merely leave it alone.
    EXPECT_FALSE(sc.capacites & CAP_NULL_EXPLICITE);
    // A size of 0 must not pass for a small row, although it is below 3000.
    rep.taille_ligne = 0;
    db_xvq_dialecte_detecter(&sc);
    EXPECT_FALSE(sc.capacites & CAP_NULL_EXPLICITE);

    rep.sgbd = "Oracle7 Server";
    db_xvq_dialecte_detecter(&sc);
    EXPECT_EQ(sc.dialecte, DIALECTE_ORACLE);
    EXPECT_EQ(code_pour(1205), RDBMS_ERR_GENERALE) << "1205 means nothing special on Oracle";

    rep.sgbd = "INFORMIX-OnLine";
    db_xvq_dialecte_detecter(&sc);
    EXPECT_EQ(sc.dialecte, DIALECTE_INFORMIX);
    EXPECT_EQ(code_pour(-243), RDBMS_ERR_SERIALISATION);
    sql_erreur_poster(&sc.connexion->erreurs, "40001", 0, "serialization failure", SQL_NTS);
    // Family 0 and native code 0 leave only the state 40001 to go by, so the conflict is
    // recognised from the standard state on any server.
    EXPECT_EQ(db_rdbms_code_erreur(ctx(), nullptr, sc.connexion, nullptr, 0, nullptr), RDBMS_ERR_SERIALISATION);
    sql_erreur_poster(&sc.connexion->erreurs, "S1T00", 0, "timeout", SQL_NTS);
    EXPECT_EQ(db_rdbms_code_erreur(ctx(), nullptr, sc.connexion, nullptr, 0, nullptr), RDBMS_ERR_DELAI);
}

} // namespace
