/*
** qor_nosql inside a running qor: live reverse engineering of the private
** PostgreSQL (scripts/pg) and of a SQLite file through the ODBC catalogue
** functions, into a new model: every table read with its columns (types,
** lengths, null rules), primary keys, foreign keys and indexes; a scope of
** one owner and a list of tables reads only those; a name with a pattern's
** wildcard reads no other table; a driver without key catalogues; many
** tables whose key and index calls run ahead on connections of their own.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/targets/nosql/nosql_essai.h"

#include "platform/base/gui/gui_script.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

namespace fs = std::filesystem;
using nosql_essai::attr;
using nosql_essai::schema_decrire;

std::string pilote(const char* fichier)
{
    std::vector<fs::path> dossiers = {"/usr/lib/odbc", "/usr/local/lib/odbc", "/usr/lib64"};
    std::error_code ec;
    for (auto& e : fs::directory_iterator("/usr/lib", ec))
        if (e.is_directory(ec)) dossiers.push_back(e.path() / "odbc");
    for (const fs::path& d : dossiers)
        if (fs::exists(d / fichier, ec)) return (d / fichier).string();
    return "";
}

std::string chaine_pg()
{
    auto v = [](const char* n) { const char* s = std::getenv(n); return std::string(s ? s : ""); };
    if (v("QOR_PG_SOCKET").empty() || pilote("psqlodbca.so").empty()) return "";
    return "DRIVER=" + pilote("psqlodbca.so") + ";SERVERNAME=" + v("QOR_PG_SOCKET") + ";PORT=" + v("QOR_PG_PORT") +
           ";DATABASE=" + v("QOR_PG_BASE") + ";UID=" + v("QOR_PG_UTILISATEUR") + ";PWD=" + v("QOR_PG_MOT_DE_PASSE");
}

const char* const SCHEMA_PG[] = {
    "CREATE TABLE client (id INTEGER PRIMARY KEY, nom VARCHAR(40) NOT NULL, solde NUMERIC(10,2), note TEXT)",
    "CREATE TABLE commande (no INTEGER NOT NULL, ligne SMALLINT NOT NULL, client INTEGER REFERENCES client(id) ON DELETE CASCADE,"
    " libelle CHAR(8), CONSTRAINT pk_commande PRIMARY KEY (no, ligne))",
    "CREATE UNIQUE INDEX ix_libelle ON commande (libelle DESC, no)",
    "CREATE INDEX ix_client ON commande (client)",
    "CREATE TABLE a_b (x INTEGER)",
    "CREATE TABLE axb (y INTEGER)",
    "CREATE TABLE ignoree (z INTEGER)",
};

TEST(NosqlReverse, APostgresqlSchemaReadLiveWithKeysIndexesAndAScopeOfSomeTables)
{
    std::string chaine = chaine_pg();
    ASSERT_FALSE(chaine.empty()) << "no private PostgreSQL or no PostgreSQL ODBC driver: run the suite with scripts/test, "
                                    "or `eval \"$(scripts/pg start)\"`";
    std::string schema_pg = "nosql_" + std::to_string(::getpid());
    qor_run r = qor_lancer({}, [&] {
        nosql_essai::dossier_cibles(QOR_BIN_DIR);
        cible_mode_lot(1);
        nosql_essai::connexion cx(chaine);
        ASSERT_TRUE(cx.c) << cx.erreur;
        ASSERT_EQ(cx.executer("CREATE SCHEMA " + schema_pg), "");
        a_la_sortie nettoyer([&] { cx.executer("DROP SCHEMA " + schema_pg + " CASCADE"); });
        ASSERT_EQ(cx.executer("SET search_path TO " + schema_pg), "");
        for (const char* s : SCHEMA_PG) ASSERT_EQ(cx.executer(s), "") << s;
        sql_transact(cx.env, cx.c, SQL_COMMIT);

        /* One owner, three tables chosen by name ("a_b" holds a pattern's wildcard), one left out. */
        hmem portee = nosql_essai::portee_creer(
            {{schema_pg, false, {{"client", true}, {"commande", true}, {"a_b", true}, {"ignoree", false}}},
             {"public", false, {}}});
        ii schema{};
        ASSERT_EQ(nosql_essai::reverse_direct(128, cx.c, portee, 0, &schema), 1);
        bd_base* b = base_courante();
        auto m = schema_decrire(b, schema);
        std::vector<std::string> noms;
        for (auto& [n, t] : m) noms.push_back(n);
        EXPECT_EQ(noms, (std::vector<std::string>{"a_b", "client", "commande"}))
            << "the scope's tables only: not the unselected one, not the one a wildcard would match";
        EXPECT_EQ(m["client"], (std::vector<std::string>{
                                   "id int4 not null", "nom VARCHAR(40) not null", "solde NUMERIC(10,2) null",
                                   "note text null", "0/0 client_pkey(id) index client_pkey unique"}));
        EXPECT_EQ(m["commande"], (std::vector<std::string>{
                                     "no int4 not null", "ligne int2 not null", "client int4 null", "libelle bpchar null",
                                     "0/0 pk_commande(no,ligne) index pk_commande unique",
                                     "1/1 commande_client_fkey(client) -> client(id) CASCADE index ix_client",
                                     "3/1 ix_libelle(libelle desc,no) index ix_libelle unique"}))
            << "a type the target system has is its domain, whatever its case; others are made";

        /* The whole owner: every table of it, in one listing. */
        hmem tout = nosql_essai::portee_creer({{schema_pg, true, {}}});
        ii entier{};
        ASSERT_EQ(nosql_essai::reverse_direct(128, cx.c, tout, 0, &entier), 1);
        auto e = schema_decrire(b, entier);
        noms.clear();
        for (auto& [n, t] : e) noms.push_back(n);
        EXPECT_EQ(noms, (std::vector<std::string>{"a_b", "axb", "client", "commande", "ignoree"}));
        EXPECT_EQ(e["commande"], m["commande"]) << "the same table whether listed by name or with its owner";
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(NosqlReverse, ASqliteFileReadWithoutOwners)
{
    std::string sqlite = pilote("libsqlite3odbc.so");
    ASSERT_FALSE(sqlite.empty()) << "the SQLite ODBC driver (libsqliteodbc) is not installed: run scripts/setup";
    qor_run r = qor_lancer({}, [&] {
        nosql_essai::dossier_cibles(QOR_BIN_DIR);
        cible_mode_lot(1);
        fs::remove("essai.db");
        nosql_essai::connexion cx("DRIVER=" + sqlite + ";Database=" + (fs::current_path() / "essai.db").string());
        ASSERT_TRUE(cx.c) << cx.erreur;
        for (const char* s : {"CREATE TABLE pays (code CHAR(2) PRIMARY KEY, nom VARCHAR(30) NOT NULL)",
                              "CREATE TABLE ville (id INTEGER NOT NULL, pays CHAR(2) NOT NULL REFERENCES pays(code),"
                              " nom VARCHAR(50), PRIMARY KEY (id))",
                              "CREATE INDEX ix_ville_nom ON ville (nom)"})
            ASSERT_EQ(cx.executer(s), "") << s;
        sql_transact(cx.env, cx.c, SQL_COMMIT);
        ii schema{};
        ASSERT_EQ(nosql_essai::reverse_direct(128, cx.c, 0, CIBLE_OPT2_SANS_PROPRIETAIRES, &schema), 1);
        auto m = schema_decrire(base_courante(), schema);
        EXPECT_EQ(m.size(), 2u);
        EXPECT_EQ(m["pays"], (std::vector<std::string>{"code CHAR(2) not null", "nom VARCHAR(30) not null",
                                                       "0/0 pays_pk(code) index sqlite_autoindex_pays_1 unique"}))
            << "a key without name is named after its table";
        EXPECT_EQ(m["ville"], (std::vector<std::string>{"id INTEGER not null", "pays CHAR(2) not null",
                                                        "nom VARCHAR(50) null", "0/0 ville_pk(id) index sqlite_autoindex_0 unique",
                                                        "1/1 ville(pays) -> pays(code) <null>",
                                                        "3/1 ix_ville_nom(nom) index ix_ville_nom"}))
            << "a foreign key without name takes its table's";
    });
    EXPECT_EQ(r.statut, 0);
}

/* Enough tables for the key and index calls to run ahead on connections of their own: every table
** reads as it does when its calls run on the reverse's own connection (a scope of three tables),
** and as it does in a list of every table but one, whose columns come one call per table (a name
** with a pattern's wildcard among them).  A reverse goes into the model already open, so each runs
** in a program of its own. */
TEST(NosqlReverse, ManyTablesReadTheSameWhenTheirKeyCallsRunAhead)
{
    std::string chaine = chaine_pg();
    ASSERT_FALSE(chaine.empty()) << "no private PostgreSQL or no PostgreSQL ODBC driver: run the suite with scripts/test";
    std::string schema_pg = "nosql_lot_" + std::to_string(::getpid());
    constexpr int NB = 24;
    auto nom = [](int i) { return std::string(i < 10 ? "t0" : "t") + std::to_string(i); };
    std::map<std::string, std::vector<std::string>> trois, entier;
    qor_run r1 = qor_lancer({}, [&] {
        nosql_essai::dossier_cibles(QOR_BIN_DIR);
        cible_mode_lot(1);
        nosql_essai::connexion cx(chaine);
        ASSERT_TRUE(cx.c) << cx.erreur;
        ASSERT_EQ(cx.executer("CREATE SCHEMA " + schema_pg), "");
        ASSERT_EQ(cx.executer("SET search_path TO " + schema_pg), "");
        ASSERT_EQ(cx.executer("CREATE TABLE t00 (id INTEGER PRIMARY KEY, nom VARCHAR(20) NOT NULL)"), "");
        ASSERT_EQ(cx.executer("CREATE TABLE t_x (id INTEGER PRIMARY KEY, t00 INTEGER REFERENCES t00(id))"), "");
        ASSERT_EQ(cx.executer("CREATE TABLE tax (z INTEGER)"), "");
        for (int i = 1; i < NB; i++) {
            std::string t = nom(i);
            for (const std::string& q :
                 {"CREATE TABLE " + t + " (id INTEGER PRIMARY KEY, parent INTEGER REFERENCES " + nom(i - 1) +
                      "(id) ON DELETE CASCADE, nom VARCHAR(20))",
                  "CREATE INDEX ix_" + t + " ON " + t + " (parent)", "CREATE UNIQUE INDEX ux_" + t + " ON " + t + " (nom DESC)"})
                ASSERT_EQ(cx.executer(q), "") << q;
        }
        sql_transact(cx.env, cx.c, SQL_COMMIT);
        ii schema{};
        /* The wizard lists every table of the owner: one left unselected makes it a list. */
        hmem portee = nosql_essai::portee_creer(
            {{schema_pg, false, {{"t00", true}, {"t01", true}, {"t02", true}, {"t03", false}}}});
        ASSERT_EQ(nosql_essai::reverse_direct(128, cx.c, portee, 0, &schema), 1);
        trois = schema_decrire(base_courante(), schema);
    });
    EXPECT_EQ(r1.statut, 0);
    qor_run r2 = qor_lancer({}, [&] {
        nosql_essai::dossier_cibles(QOR_BIN_DIR);
        cible_mode_lot(1);
        nosql_essai::connexion cx(chaine);
        ASSERT_TRUE(cx.c) << cx.erreur;
        ii schema{};
        ASSERT_EQ(nosql_essai::reverse_direct(128, cx.c, nosql_essai::portee_creer({{schema_pg, true, {}}}), 0, &schema), 1);
        auto m = schema_decrire(base_courante(), schema);
        entier = m;
        EXPECT_EQ(m.size(), size_t(NB + 2));
        ASSERT_EQ(trois.size(), 3u);
        for (auto& [n, t] : trois) EXPECT_EQ(m[n], t) << n;
        EXPECT_EQ(m["t17"], (std::vector<std::string>{"id int4 not null", "parent int4 null", "nom VARCHAR(20) null",
                                                      "0/0 t17_pkey(id) index t17_pkey unique",
                                                      "1/1 t17_parent_fkey(parent) -> t16(id) CASCADE index ix_t17",
                                                      "3/1 ux_t17(nom desc) index ux_t17 unique"}));
    });
    EXPECT_EQ(r2.statut, 0);
    qor_run r3 = qor_lancer({}, [&] {
        nosql_essai::dossier_cibles(QOR_BIN_DIR);
        cible_mode_lot(1);
        nosql_essai::connexion cx(chaine);
        ASSERT_TRUE(cx.c) << cx.erreur;
        a_la_sortie nettoyer([&] {
            cx.executer("DROP SCHEMA " + schema_pg + " CASCADE");
            sql_transact(cx.env, cx.c, SQL_COMMIT);
        });
        std::vector<std::pair<std::string, bool>> liste = {{"t_x", true}, {"tax", false}};
        for (int i = 0; i < NB; i++) liste.push_back({nom(i), i != NB - 1});  /* referenced by none */
        ii schema{};
        ASSERT_EQ(nosql_essai::reverse_direct(128, cx.c, nosql_essai::portee_creer({{schema_pg, false, liste}}), 0, &schema), 1);
        auto m = schema_decrire(base_courante(), schema);
        EXPECT_EQ(m.size(), size_t(NB));
        EXPECT_EQ(m.count("tax"), 0u);
        EXPECT_EQ(m.count(nom(NB - 1)), 0u);
        for (auto& [n, t] : m) EXPECT_EQ(t, entier[n]) << n;
    });
    EXPECT_EQ(r3.statut, 0);
}

/* Two owners with a table of one name, then with an index of one name: a schema holds one table
** and one index of a name, so the second is the library's "already exists" and the reverse ends
** there, its model taken back (it was made beside the first, and the commit's validation raised an
** application error). */
TEST(NosqlReverse, ANameTwoOwnersShareEndsTheReverseWithItsMessage)
{
    std::string chaine = chaine_pg();
    ASSERT_FALSE(chaine.empty()) << "no private PostgreSQL or no PostgreSQL ODBC driver: run the suite with scripts/test";
    std::string s1 = "nosql_d1_" + std::to_string(::getpid()), s2 = "nosql_d2_" + std::to_string(::getpid());
    qor_run r = qor_lancer({}, [&] {
        nosql_essai::dossier_cibles(QOR_BIN_DIR);
        cible_mode_lot(1);
        nosql_essai::connexion cx(chaine);
        ASSERT_TRUE(cx.c) << cx.erreur;
        a_la_sortie nettoyer([&] {
            cx.executer("DROP SCHEMA IF EXISTS " + s1 + " CASCADE");
            cx.executer("DROP SCHEMA IF EXISTS " + s2 + " CASCADE");
            sql_transact(cx.env, cx.c, SQL_COMMIT);
        });
        for (const std::string& q : {"CREATE SCHEMA " + s1, "CREATE SCHEMA " + s2, "CREATE TABLE " + s1 + ".t (x integer)",
                                     "CREATE TABLE " + s2 + ".t (y integer)", "CREATE TABLE " + s1 + ".a (x integer)",
                                     "CREATE TABLE " + s2 + ".b (y integer)", "CREATE INDEX \"ix l'un\" ON " + s1 + ".a (x)",
                                     "CREATE INDEX \"ix l'un\" ON " + s2 + ".b (y)"})
            ASSERT_EQ(cx.executer(q), "") << q;
        sql_transact(cx.env, cx.c, SQL_COMMIT);
        bd_base* b = base_courante();
        uint32_t projets = bd_get_nb_projet(b);
        cible_mode_lot(0);
        for (auto [tables, attendu] : {std::pair{std::vector<std::string>{"t"}, "Table \"t\" already exists"},
                                       {{"a", "b"}, "\"ix l'un\" already exists"}}) {
            std::vector<std::pair<std::string, bool>> liste;
            for (const std::string& t : tables) liste.push_back({t, true});
            liste.push_back({"autre", false});
            gui_journal_effacer();
            EXPECT_EQ(nosql_essai::reverse_direct(128, cx.c, nosql_essai::portee_creer({{s1, false, liste}, {s2, false, liste}}),
                                                  0, nullptr), 0);
            EXPECT_EQ(bd_get_nb_projet(b), projets) << "the reversed model is taken back";
            bool dit = false;
            for (const gui_trace& t : gui_journal()) dit = dit || t.texte.find(attendu) != std::string::npos;
            EXPECT_TRUE(dit) << "the user is told which: " << attendu;
        }
    });
    EXPECT_EQ(r.statut, 0) << "no application error";
}

}  // namespace
