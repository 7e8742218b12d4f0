/*
** The Sybase catalogue access without a Sybase server: a SQLite connection
** whose driver answers the DBMS name as a Sybase server would and runs
** "select @@version" as a select of the version text given (every other
** call is the real driver's), with a "sysusers" table for the owner query.
** What that covers: the connection check, the id each server name and
** version gives, the query list it chooses, and the six extraction
** scripts with the scope written as literals.  Not covered: whether a real
** Sybase server accepts each catalogue statement, nor a live reverse (the
** statements are Transact-SQL, which SQLite does not read).
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/modeller/targethost/base_directe.h"
#include "tests/targets/syb/syb_essai.h"

#include "modeller/targethost/cible_connexion.h"
#include "modeller/targethost/cible_reverse.h"
#include "platform/base/fic.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/vec.h"
#include "repository/api/rev.h"
#include "repository/sql/dc_int.h"

#include <algorithm>

namespace {

using namespace syb_essai;

/* ---- a driver that answers as a Sybase server ---- */

std::string nom_sgbd = "Adaptive Server Enterprise", version_sgbd = "Adaptive Server Enterprise/12.5.4/EBF 15432/P";
// When false, the version query fails with SQL_ERROR, which stands for a server whose version
// cannot be read.
bool version_lisible = true;
// The driver's own table, saved by connecter() and put back by deconnecter(). The replaced calls
// below forward through it, so it must be set before the copy is installed.
const sql_pilote_table* vraie = nullptr;
// The name is read from nom_sgbd at each call, so a test can change servers between two connects
// while keeping one SQLite connection open.
sql_retour info(sql_connexion* c, uint16_t type, void* t, int16_t max, int16_t* l)
{
    if (type == 17) return sql_info_chaine(c, type, t, max, l, nom_sgbd.c_str());
    return vraie->get_info(c, type, t, max, l);
}
// Only this exact text is intercepted; any other statement reaches SQLite unchanged. The version
// goes between single quotes as it stands, so version_sgbd must contain none.
sql_retour executer(sql_stmt* s, const char* texte, int32_t longueur)
{
    if (std::string(texte) != "select @@version") return vraie->exec_direct(s, texte, longueur);
    if (!version_lisible) return SQL_ERROR;
    std::string select = "SELECT '" + version_sgbd + "'";
    return vraie->exec_direct(s, select.c_str(), SQL_NTS);
}

// Global because the connection and its statements keep a pointer to it; it has to outlive them.
sql_pilote_table copie;
// A statement carries its own table pointer, so changing the connection's table is not enough:
// without this redirection "select @@version" would go to the real driver. Success codes are 0 or
// more, and a failed allocation is passed back untouched.
sql_retour allouer(sql_connexion* c, sql_stmt** s)
{
    sql_retour r = vraie->alloc_stmt(c, s);
    if (r >= 0 && *s) (*s)->table = &copie;
    return r;
}

// Order matters here: the sysusers table is filled first, then the driver's table is saved and
// copied, and the copy is installed last. Copying it whole leaves every entry but the three
// replaced ones as the driver set it.
void connecter()
{
    // A database left by an earlier run would make the CREATE TABLE below fail.
    essai::fs::remove("catalogue.db");
    std::string base = directe::source_sqlite("catalogue.db");
    std::string chaine = "DRIVER=" + directe::pilote_odbc("libsqlite3odbc.so") + ";DATABASE=" + base;
    ASSERT_EQ(cible_odbc_connecter_chaine(chaine.c_str(), SQL_DRIVER_NOPROMPT), 1);
    // The "public" row has uid equal to gid, which the owner query excludes; the two others differ
    // and are kept.
    directe::executer({"CREATE TABLE sysusers (uid INTEGER, gid INTEGER, name TEXT)",
                       "INSERT INTO sysusers VALUES (1, 0, 'dbo'), (3, 0, 'ventes'), (16384, 16384, 'public')"});
    sql_connexion* c = cible_connexion_get();
    vraie = c->table;
    copie = *c->table;
    copie.get_info = info;
    copie.exec_direct = executer;
    copie.alloc_stmt = allouer;
    c->table = &copie;
}
void deconnecter()
{
    // The real table goes back before disconnecting, so the driver closes its connection through
    // its own entries. The connection is null if connecter() failed.
    if (sql_connexion* c = cible_connexion_get()) c->table = vraie;
    cible_deconnecter();
    unsetenv("ODBCINI");
}

// Alerts logged since the last gui_journal_effacer(), in order; callers clear the journal just
// before the call they check.
std::vector<std::string> alertes()
{
    std::vector<std::string> r;
    for (const gui_trace& g : gui_journal())
        if (g.genre == "alerte") r.push_back(g.texte);
    return r;
}

/* The records a query list reads, in order. */
std::vector<std::string> enregistrements(const cible_descripteur* d)
{
    std::vector<std::string> r;
    auto enregs = static_cast<const cible_enreg_rev*>(d->rev.enregistrements);
    // The list ends at a null pointer and may itself be null, which gives an empty result. Each
    // query holds an index into the descriptor's record table, where the name is found.
    for (auto q = static_cast<const rev_requete* const*>(d->rev.requetes); q && *q; ++q) r.push_back(enregs[(*q)->enreg].nom);
    return r;
}

TEST(SybConnexion, TheServerNameAndVersionChooseTheIdAndTheList)
{
    // One server and what connect() must make of it: its return value, the resulting dbms_id, the
    // number of queries and the single alert expected, or null for none. The count is not checked
    // when the connection is refused.
    struct cas {
        const char* nom;
        const char* version;
        int32_t resultat, id;
        size_t requetes;
        const char* alerte;
    };
    // An unsupported version still connects: 9.2 gives the same id, 93, and the same 40 queries as
    // 15.0.3, plus a warning. The lower-case "sql server" row shows that case does not matter in
    // the name. A refused server leaves the id the descriptor was loaded with.
    const cas CAS[] = {
        {"SQL Server", "SQL Server/11.9.2/P/Sun_svr4/OS 5.5.1/1090/32bit/OPT", 1, 62, 40, nullptr},
        {"Adaptive Server Enterprise", "Adaptive Server Enterprise/12.5.4/EBF 15432 ESD#8/P", 1, 73, 40, nullptr},
        {"SQL Server", "SQL Server/4.9.2/EBF 1234/P", 1, 30, 28, nullptr},
        {"sql server", "SQL Server/10.0.2/P", 1, 29, 39, nullptr},
        {"SQL Server", "SQL Server/11.0.3/P", 1, 45, 39, nullptr},
        {"SQL Server", "SQL Server/11.5.1/P", 1, 53, 40, nullptr},
        {"Adaptive Server Enterprise", "Adaptive Server Enterprise/15.0.3/EBF/P", 1, 93, 40, nullptr},
        {"Adaptive Server Enterprise", "Adaptive Server Enterprise/11.5/P", 1, 53, 40, nullptr},
        {"SQL Server", "SQL Server/9.2/P", 1, 93, 40, "Warning! This version of Sybase DBMS is not supported.  "},
        /* Versions are looked for between the first two "/" only: "15" further on is not one. */
        {"SQL Server", "SQL Server/8.0/EBF 15/P", 1, 93, 40, "Warning! This version of Sybase DBMS is not supported.  "},
        {"PostgreSQL", "PostgreSQL 15", 0, ID_125, 0, "You are not connected to Sybase DBMS.  Operation cancelled."},
    };
    qor_run r = qor_lancer({}, [&] {
        dossier_sybase();
        essai::modele m = essai::modele_creer(ID_125);
        connecter();
        for (const cas& c : CAS) {
            SCOPED_TRACE(std::string(c.nom) + " " + c.version);
            // A fresh descriptor for each case, so that an id or query list chosen by the previous
            // one cannot make this one pass.
            cible_descripteur* d = rev_lib_charger(ID_125);
            ASSERT_NE(d, nullptr);
            nom_sgbd = c.nom;
            version_sgbd = c.version;
            d->connection = cible_connexion_get();
            gui_journal_effacer();
            EXPECT_EQ(d->connect(d), c.resultat);
            EXPECT_EQ(d->dbms_id, c.id);
            if (c.resultat) {
                std::vector<std::string> l = enregistrements(d);
                EXPECT_EQ(l.size(), c.requetes);
                bool parts = std::find(l.begin(), l.end(), "table_part") != l.end();
                // The counts separate the generations: 28 for 4.9.2, 39 for 10.0 and 11.0, 40 from
                // 11.5. Only the last list reads table_part.
                EXPECT_EQ(parts, c.requetes == 40) << "partitions from 11.5 on";
                EXPECT_STREQ(d->owner_list_sql, "SELECT usr.uid, usr.name FROM sysusers usr WHERE usr.uid <> usr.gid ORDER BY usr.name");
                ASSERT_NE(d->object_list_sql, nullptr);
                EXPECT_NE(std::string(d->object_list_sql[1]).find("type = 'V'"), std::string::npos);
            }
            std::vector<std::string> a = alertes();
            // The whole list is compared, so a second alert fails too. In the other branch a[0] is
            // evaluated only when the check fails, hence when the list is not empty.
            if (c.alerte) EXPECT_EQ(a, std::vector<std::string>{c.alerte});
            else EXPECT_TRUE(a.empty()) << a[0];
            // The connection is shared by all the cases and belongs to none of their descriptors,
            // so it is detached before each one is closed.
            d->connection = nullptr;
            cible_pilote_fermer(d);
        }
        /* A version that cannot be read keeps the target system's id. */
        version_lisible = false;
        nom_sgbd = "Adaptive Server Enterprise";
        // Loaded with ID_11 rather than ID_125, so the 39 queries below show that the list follows
        // the id that was kept.
        cible_descripteur* d = rev_lib_charger(ID_11);
        d->connection = cible_connexion_get();
        EXPECT_EQ(d->connect(d), 1);
        EXPECT_EQ(d->dbms_id, ID_11);
        EXPECT_EQ(enregistrements(d).size(), 39u);
        /* A synchronisation compares instead: another server is refused. */
        version_lisible = true;
        version_sgbd = "Adaptive Server Enterprise/15.0/P";
        // Without this option 15.0 would change the id to 93; with it connect() returns 2 and
        // leaves ID_11 in place.
        d->options |= CIBLE_OPT_SYNCHRO;
        gui_journal_effacer();
        EXPECT_EQ(d->connect(d), 2);
        EXPECT_EQ(d->dbms_id, ID_11);
        EXPECT_EQ(alertes(), std::vector<std::string>{"The target system of the QOR schema is not compatible with the active connection."});
        d->connection = nullptr;
        cible_pilote_fermer(d);
        deconnecter();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SybCatalogue, TheSixExtractionScriptsCarryTheirGenerationsQueriesAndTheScope)
{
    std::map<std::string, std::string> scripts;
    qor_run r = qor_lancer({}, [&] {
        dossier_sybase();
        cible_mode_lot(1);
        connecter();
        // Set after connecter() but before connect(), which is when the version is read.
        version_sgbd = "Adaptive Server Enterprise/12.5.4/P";
        cible_descripteur* d = rev_lib_charger(ID_125);
        ASSERT_NE(d, nullptr);
        d->connection = cible_connexion_get();
        ASSERT_EQ(d->connect(d), 1);
        portee_proprietaires_lire(d);
        // A missing scope counts as no owners, so the comparison below reports it instead of the
        // loop reading a null vector.
        uint32_t n = d->owner_scope ? vec_get_nb(qor_ctx(), d->owner_scope) : 0;
        std::vector<std::string> lus;
        for (uint32_t i = 0; i < n; ++i) {
            auto p = static_cast<portee_proprietaire*>(vec_get_ptr(qor_ctx(), d->owner_scope, i));
            lus.push_back(p->nom_affiche);
            // Only "ventes", uid 3, stays in the scope; the scripts are checked for that number
            // further down.
            p->selectionne = std::string(p->nom_affiche) == "ventes";
        }
        EXPECT_EQ(lus, (std::vector<std::string>{"dbo", "ventes"}));
        d->rev.expanseur = reinterpret_cast<void*>(&extraction_portee_where);
        essai::fs::create_directories("scripts");
        // Queues the answer to the file dialog that gen_extract_script() opens. Only its folder
        // counts here: the six scripts are written beside it under their own names.
        fic_script_ajouter((essai::fs::current_path() / "scripts" / "choisi.sql").string().c_str());
        d->gen_extract_script(d);
        EXPECT_EQ(fic_script_derniere_demande().titre, "Extract scripts folder");
        portee_liberer(d);
        cible_pilote_fermer(d);
        for (const char* f : {"Xtr10a.sql", "Xtr10s.sql", "Xtr11a.sql", "Xtr11s.sql", "Xtr115a.sql", "Xtr115s.sql"})
            scripts[f] = essai::lire_fichier(std::string("scripts/") + f);
        deconnecter();
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    for (const auto& [nom, s] : scripts) {
        SCOPED_TRACE(nom);
        ASSERT_FALSE(s.empty());
        EXPECT_NE(s.find("SELECT 'vq_rem  --Interface: ' + 'QOR-Sybase interface'"), std::string::npos) << s;
        bool v115 = nom.find("115") != std::string::npos;
        // The id follows the script's generation, not the connected 12.5.4 server: 53 for "115",
        // 29 for "10" and 45 for the remaining "11" files.
        EXPECT_NE(s.find(v115 ? "SELECT 'vq_rem  --DBMSID:   ' + '53'" : nom.find("10") != std::string::npos
                                ? "SELECT 'vq_rem  --DBMSID:   ' + '29'" : "SELECT 'vq_rem  --DBMSID:   ' + '45'"),
                  std::string::npos);
        EXPECT_EQ(s.find("'vq_occurrence table_part'") != std::string::npos, v115);
        EXPECT_NE(s.find("'_vq_e_o_t_,'"), std::string::npos) << "the end-of-item marker with its comma";
        EXPECT_EQ(s.find("$scope"), std::string::npos);
        EXPECT_NE(s.find("AND (obj.uid = 3) ORDER BY obj.name"), std::string::npos) << "the scope by the owner's number";
        // The closing bracket limits the match to owner 1, "dbo"; a number that merely starts with
        // 1 would not match.
        EXPECT_EQ(s.find("uid = 1)"), std::string::npos) << "an owner left out";
    }
}

}  // namespace
