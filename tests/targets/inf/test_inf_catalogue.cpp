/*
** The Informix catalogue access over ODBC, without an Informix server: the
** system tables are tables of SQLite files attached as "informix" and
** "sysmaster" to a SQLite connection whose driver answers the name and
** version questions as an Informix server would, and whose statements
** pass through a translation of the three forms SQLite does not read:
** "sysmaster:'informix'.t" (another database's table), "x[a,b]" (a
** substring) and the keywords "default" and "primary" as column names.
** An "outer" table is read as an inner one: the catalogue holds a row for
** every row it joins (a default row of every column, the extended type 0),
** so both give the same rows.  What that covers: the connection check, SE
** told from OnLine, the version's id and list, every catalogue query run
** for real with the scope written as literals, the live reverse, and the
** six extraction scripts, whose version 9 statements run on the same
** catalogue and whose rows, printed one value a line after their title,
** make a file the reverse reads back.  Not covered: whether a real
** Informix server accepts each statement.  The page hooks are driven on
** their dialog.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/modeller/targethost/base_directe.h"
#include "tests/targets/inf/inf_essai.h"

#include "modeller/targethost/cible_connexion.h"
#include "modeller/targethost/cible_reverse.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/vec.h"
#include "repository/api/rev.h"
#include "repository/sql/dc_int.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace {

using namespace inf_essai;

/* ---- a driver that answers as an Informix server ---- */

std::string nom_sgbd = "Informix", version_sgbd = "9.50.FC1";
// Tells exec_direct which kind of server to imitate when the query of a table's path arrives.
bool serveur_se = false;
// The statements as the library sent them, before translation, so that a test can look for the
// Informix forms.
std::vector<std::string> requetes_lues;
// The driver's own function table, set by connecter; the replacements below pass their calls on to
// it.
const sql_pilote_table* vraie = nullptr;

// In ODBC, 17 asks for the name of the DBMS and 18 for its version; these two are answered from
// the variables above, which a test changes to play another server. Other questions go to the
// driver, or fail while there is no connection.
sql_retour info(sql_connexion* c, uint16_t type, void* t, int16_t max, int16_t* l)
{
    if (type == 17) return sql_info_chaine(c, type, t, max, l, nom_sgbd.c_str());
    if (type == 18) return sql_info_chaine(c, type, t, max, l, version_sgbd.c_str());
    return vraie ? vraie->get_info(c, type, t, max, l) : sql_retour(SQL_ERROR);
}

/* The statement as SQLite reads it; OnLine refuses the query of a table's path. */
std::string traduire(const char* texte, int32_t n)
{
    // ODBC gives a text either ended by a zero, with SQL_NTS as its length, or with a count of
    // characters.
    std::string s = n == SQL_NTS ? std::string(texte) : std::string(texte, size_t(n));
    requetes_lues.push_back(s);
    // What is left names an attached database: sysmaster:'informix'.sysdbspaces becomes
    // sysmaster.sysdbspaces. The form 'informix'.systables needs no change, as SQLite takes a
    // quoted string for a name where a name is expected.
    s = std::regex_replace(s, std::regex("sysmaster:'informix'\\."), "sysmaster.");
    s = std::regex_replace(s, std::regex("\\bouter\\s+"), "");
    // The length is left for SQLite to work out: body.data[193,256] becomes
    // substr(body.data,193,256-193+1), which is 64 characters.
    s = std::regex_replace(s, std::regex("([A-Za-z_][A-Za-z_0-9.]*)\\[(\\d+),(\\d+)\\]"), "substr($1,$2,$3-$2+1)");
    // The dot in the pattern limits this to column names; the same words used as keywords are left
    // as they are.
    s = std::regex_replace(s, std::regex("\\.(default|primary)\\b"), ".\"$1\"");
    return s;
}
// Runs the translated text. It is passed with SQL_NTS because translation changes its length. The
// path query is recognised only at the start of a statement, so a list that merely reads
// tab.dirpath goes through untouched; the refusal comes from naming a table that does not exist.
sql_retour exec_direct(sql_stmt* s, const char* texte, int32_t n)
{
    std::string t = traduire(texte, n);
    /* SE answers the query of a table's path, OnLine refuses it. */
    if (t.find("SELECT dirpath FROM") == 0) t = serveur_se ? "SELECT 1" : "SELECT dirpath FROM nulle_part";
    return vraie->exec_direct(s, t.c_str(), SQL_NTS);
}
// Prepared statements get the same translation and are recorded the same way, but the path query
// has no special answer here.
sql_retour preparer(sql_stmt* s, const char* texte, int32_t n)
{
    std::string t = traduire(texte, n);
    return vraie->prepare(s, t.c_str(), SQL_NTS);
}

/* The driver gives its statements its own table: they are given ours. */
sql_pilote_table copie;
// Without this, a statement would keep the driver's table and its calls would go round the
// translation. A statement is changed only when the driver has really given one.
sql_retour allouer(sql_connexion* c, sql_stmt** s)
{
    sql_retour r = vraie->alloc_stmt(c, s);
    if (r >= 0 && *s) (*s)->table = &copie;
    return r;
}

// Picks the alert texts out of the interface's journal, in the order they were shown. A caller
// clears the journal first if it wants the alerts of one action.
std::vector<std::string> alertes()
{
    std::vector<std::string> r;
    for (const gui_trace& g : gui_journal())
        if (g.genre == "alerte") r.push_back(g.texte);
    return r;
}

/* ---- the catalogue ---- */

std::string parties(std::initializer_list<int> p)
{
    // Gives the values of the sixteen part columns of sysindexes, each with its leading comma.
    // {-3, 5} becomes ", -3, 5" followed by fourteen ", 0".
    std::string r;
    size_t i = 0;
    for (int x : p) r += ", " + std::to_string(x), ++i;
    for (; i < 16; ++i) r += ", 0";
    return r;
}

// The statements that build the catalogue, tables before rows. The numbers tie the rows together:
// 100 is client, 101 commande, 102 the view, 103 a table of owner autre that the scope must leave
// out. Since outer joins are read as inner ones, every column needs its sysdefaults row, and the
// extended type 0 needs one too.
std::vector<std::string> catalogue()
{
    // The view's text is stored in two rows, cut after 64 characters, so the reverse has to join
    // the pieces in seqno order to find the text that verifier expects.
    std::string vue = "create view \"sales\".v_client (id) as select x0.id from \"sales\".client x0;";
    std::string parts = "part1";
    for (int i = 2; i <= 16; ++i) parts += ", part" + std::to_string(i);
    // Several values are packed as Informix packs them. Type 269 is 13 plus 256, the flag of a
    // column that refuses nulls, and length 2660 is 10 * 256 + 100, a VARCHAR of at most 100.
    // Length 2050 is 8 * 256 + 2, a decimal with 2 places. Length 2052 is 8 * 256 + 4, whose low
    // byte gives the range YEAR TO DAY. A negative index part, such as -3, is column 3 in
    // descending order.
    return {
        "CREATE TABLE sysmaster.sysdbspaces (dbsnum INTEGER, name TEXT)",
        "CREATE TABLE sysmaster.systabnames (partnum INTEGER, dbsname TEXT)",
        "CREATE TABLE sysmaster.sysdatabases (name TEXT, flags INTEGER)",
        "INSERT INTO sysmaster.sysdbspaces VALUES (1, 'rootdbs'), (2, 'dbs2')",
        "INSERT INTO sysmaster.systabnames VALUES (1048577, 'ventes')",
        "INSERT INTO sysmaster.sysdatabases VALUES ('ventes', 1)",
        "CREATE TABLE informix.systables (tabid INTEGER, tabname TEXT, owner TEXT, tabtype TEXT, partnum INTEGER, locklevel TEXT, "
        "fextsize INTEGER, nextsize INTEGER)",
        "CREATE TABLE informix.syscolumns (tabid INTEGER, colno INTEGER, colname TEXT, coltype INTEGER, collength INTEGER, "
        "extended_id INTEGER)",
        "CREATE TABLE informix.sysdefaults (tabid INTEGER, colno INTEGER, type TEXT, \"default\" TEXT, class TEXT)",
        "CREATE TABLE informix.sysxtdtypes (extended_id INTEGER, name TEXT)",
        "CREATE TABLE informix.sysviews (tabid INTEGER, seqno INTEGER, viewtext TEXT)",
        "CREATE TABLE informix.sysconstraints (constrid INTEGER, constrname TEXT, owner TEXT, tabid INTEGER, constrtype TEXT, idxname TEXT)",
        "CREATE TABLE informix.sysreferences (constrid INTEGER, \"primary\" INTEGER, ptabid INTEGER, delrule TEXT)",
        "CREATE TABLE informix.sysindexes (idxname TEXT, owner TEXT, tabid INTEGER, idxtype TEXT, clustered TEXT, " + parts + ")",
        "CREATE TABLE informix.sysfragments (fragtype TEXT, tabid INTEGER, indexname TEXT, strategy TEXT, exprtext TEXT, dbspace TEXT)",
        "CREATE TABLE informix.sysusers (username TEXT)",
        "CREATE TABLE informix.sysprocedures (procname TEXT, owner TEXT, procid INTEGER, mode TEXT, isproc TEXT)",
        "CREATE TABLE informix.sysprocbody (procid INTEGER, datakey TEXT, seqno INTEGER, data TEXT)",
        "CREATE TABLE informix.systriggers (trigid INTEGER, trigname TEXT, owner TEXT, tabid INTEGER, event TEXT, old TEXT, new TEXT)",
        "CREATE TABLE informix.systrigbody (trigid INTEGER, datakey TEXT, seqno INTEGER, data TEXT)",
        "CREATE TABLE informix.syschecks (constrid INTEGER, type TEXT, seqno INTEGER, checktext TEXT)",
        "CREATE TABLE informix.syscoldepend (constrid INTEGER, tabid INTEGER, colno INTEGER)",
        "INSERT INTO informix.systables VALUES (1, 'systables', 'informix', 'T', 1048577, 'P', 16, 16), "
        "(100, 'client', 'sales', 'T', 1048600, 'R', 16, 32), (101, 'commande', 'sales', 'T', 2097200, 'P', 8, 8), "
        "(102, 'v_client', 'sales', 'V', 0, NULL, NULL, NULL), (103, 'cachee', 'autre', 'T', 1048601, 'P', 8, 8)",
        "INSERT INTO informix.syscolumns VALUES (100, 1, 'id', 262, 4, 0), (100, 2, 'nom', 269, 2660, 0), (100, 3, 'cree', 10, 2052, 0), "
        "(101, 1, 'id', 258, 4, 0), (101, 2, 'client_id', 258, 4, 0), (101, 3, 'prix', 5, 2050, 0), (101, 4, 'lieu', 41, 12, 5), "
        "(101, 5, 'qte', 2, 4, 0), (102, 1, 'id', 2, 4, 0), (103, 1, 'x', 2, 4, 0)",
        "INSERT INTO informix.sysdefaults VALUES (100, 1, 'N', NULL, 'T'), (100, 2, 'L', 'inconnu', 'T'), (100, 3, 'C', NULL, 'T'), "
        "(101, 1, 'N', NULL, 'T'), (101, 2, 'N', NULL, 'T'), (101, 3, 'L', '0.00 0.00', 'T'), (101, 4, 'N', NULL, 'T'), "
        "(101, 5, 'N', NULL, 'T'), (102, 1, 'N', NULL, 'T'), (103, 1, 'N', NULL, 'T')",
        "INSERT INTO informix.sysxtdtypes VALUES (0, NULL), (5, 'point')",
        "INSERT INTO informix.sysviews VALUES (102, 0, '" + vue.substr(0, 64) + "'), (102, 1, '" + vue.substr(64) + "')",
        "INSERT INTO informix.sysconstraints VALUES (1, 'pk_client', 'sales', 100, 'P', 'ix_pk_client'), "
        "(2, 'pk_commande', 'sales', 101, 'P', 'ix_pk_commande'), (3, 'fk_client', 'sales', 101, 'R', 'ix_client'), "
        "(4, 'ck_qte', 'sales', 101, 'C', NULL), (5, 'uk_prix', 'sales', 101, 'U', 'ix_prix')",
        "INSERT INTO informix.sysreferences VALUES (3, 1, 100, 'C')",
        "INSERT INTO informix.sysindexes VALUES ('ix_pk_client', 'sales', 100, 'U', '-'" + parties({1}) + "), "
        "('ix_pk_commande', 'sales', 101, 'U', '-'" + parties({1}) + "), ('ix_client', 'sales', 101, 'D', 'C'" + parties({2}) + "), "
        "('ix_prix', 'sales', 101, 'U', '-'" + parties({-3, 5}) + ")",
        "INSERT INTO informix.sysfragments VALUES ('T', 101, NULL, 'E', 'prix > 0', 'dbs2'), "
        "('I', 101, 'ix_client', 'E', 'client_id < 100', 'dbs2')",
        "INSERT INTO informix.sysusers VALUES ('sales'), ('autre'), ('informix')",
        "INSERT INTO informix.sysprocedures VALUES ('total', 'sales', 12, 'O', 'f'), ('total', 'sales', 13, 'D', 't'), "
        "('interne', 'autre', 14, 'O', 't')",
        "INSERT INTO informix.sysprocbody VALUES (12, 'T', 0, 'create function total() returning int; return 1; end function;'), "
        "(12, 'D', 0, 'total'), (13, 'T', 0, 'create procedure total(a int) let a = a + 1; end procedure;'), "
        "(14, 'T', 0, 'create procedure interne() end procedure;')",
        "INSERT INTO informix.systriggers VALUES (1, 'tr_prix', 'sales', 101, 'U', 'ancien', 'nouveau')",
        "INSERT INTO informix.systrigbody VALUES (1, 'A', 0, 'for each row (insert into journal values (nouveau.prix));'), "
        "(1, 'D', 0, 'create trigger \"sales\".tr_prix update of prix, qte on \"sales\".commande referencing old as ancien')",
        "INSERT INTO informix.syschecks VALUES (4, 'T', 0, '(qte > 0 )'), (4, 'B', 0, 'binary')",
        "INSERT INTO informix.syscoldepend VALUES (4, 101, 5)",
    };
}

/* A SQLite connection with the catalogue attached, answering as Informix 9.50 OnLine. */
void connecter()
{
    // Files left by an earlier test would make the CREATE TABLE statements fail.
    for (const char* f : {"ventes.db", "informix.db", "sysmaster.db"}) essai::fs::remove(f);
    std::string base = directe::source_sqlite("ventes.db");
    std::string chaine = "DRIVER=" + directe::pilote_odbc("libsqlite3odbc.so") + ";DATABASE=" + base;
    ASSERT_EQ(cible_odbc_connecter_chaine(chaine.c_str(), SQL_DRIVER_NOPROMPT), 1);
    // The names given here are those the translated statements use as prefixes.
    directe::executer({"ATTACH DATABASE '" + (essai::fs::current_path() / "informix.db").string() + "' AS informix",
                       "ATTACH DATABASE '" + (essai::fs::current_path() / "sysmaster.db").string() + "' AS sysmaster"});
    // The catalogue is filled while the driver's own table is still in place, so these statements
    // are neither translated nor recorded.
    directe::executer(catalogue());
    sql_connexion* c = cible_connexion_get();
    vraie = c->table;
    // The whole table is copied first and four entries are then replaced, so the other functions
    // remain the driver's.
    copie = *c->table;
    copie.get_info = info;
    copie.exec_direct = exec_direct;
    copie.prepare = preparer;
    copie.alloc_stmt = allouer;
    c->table = &copie;
    // These variables are shared by the tests of the file; each connection starts again from
    // Informix 9.50 OnLine with no statement recorded.
    nom_sgbd = "Informix";
    version_sgbd = "9.50.FC1";
    serveur_se = false;
    requetes_lues.clear();
}
// The connection gets the driver's table back before it is closed, and ODBCINI is taken out of the
// environment so that it does not outlast the test.
void deconnecter()
{
    if (sql_connexion* c = cible_connexion_get()) c->table = vraie;
    cible_deconnecter();
    unsetenv("ODBCINI");
}

// The query list is an array of pointers ended by a null one; a descriptor without a list counts
// 0.
size_t nb_requetes(const cible_descripteur* d)
{
    auto q = static_cast<const rev_requete* const*>(d->rev.requetes);
    size_t n = 0;
    while (q && q[n]) ++n;
    return n;
}
// Writes the list as text, one line a query: its column expressions, each followed by a blank,
// then the rest of the statement. A test can then recognise a list by a fragment that no other one
// has.
std::string suites(const cible_descripteur* d)
{
    auto q = static_cast<const rev_requete* const*>(d->rev.requetes);
    std::string r;
    for (size_t n = 0; q && q[n]; ++n) {
        for (int32_t i = 0; i < q[n]->nb_colonnes; ++i) r += std::string(q[n]->colonnes[i].expression) + " ";
        r += std::string(q[n]->suite ? q[n]->suite : "") + "\n";
    }
    return r;
}

TEST(InfConnexion, TheServerItsKindAndItsVersionChooseTheIdAndTheList)
{
    // One row is one server: what it answers, and the result, the id, the number of queries and
    // the alert expected from connect. A null alert means that none may be shown; a refused server
    // has no list to check.
    struct cas {
        const char* nom;
        const char* version;
        bool se;
        int32_t resultat, id;
        size_t requetes;
        const char* marque;   /* a text only that list has */
        const char* alerte;
    };
    // The ids written as characters are the numbers of inf_essai.h: 'D' is 68, '3' is 51 and 'b'
    // is 98. The first two rows differ in the kind of server and not in the major version, which
    // is enough to go from 32 with 13 queries to 33 with 17. Version 9.40 is accepted with the id
    // of 9.5, but with a warning.
    const cas CAS[] = {
        {"Informix", "7.31.UD1", true, 1, 32, 13, "tab.dirpath", nullptr},
        {"Informix", "7.31.UC5", false, 1, 33, 17, "FROM sysmaster:'informix'.sysdbspaces", nullptr},
        {"INFORMIX", "5.01.UC1", true, 1, 32, 11, "ind.part8 ", nullptr},
        {"Informix", "6.00.UE2", false, 1, 33, 13, "trig.event", nullptr},
        {"Informix", "5.00", false, 1, 33, 11, "tab.nextsize", nullptr},
        {"Informix", "9.21.UC4", false, 1, 'D', 17, "typ.name", nullptr},
        {"Informix", "9.10.UC2", false, 1, '3', 17, "proc.procname||'.'||proc.procid", nullptr},
        {"Informix", "9.40.FC1", false, 1, 'b', 17, "typ.name", "Warning! This version of  Informix DBMS is not supported.  "},
        {"PostgreSQL", "15.4", false, 0, 0, 0, nullptr, "You are not connected to a supported version of Informix DBMS."},
    };
    qor_run r = qor_lancer({}, [&] {
        dossier_informix();
        connecter();
        essai::modele m = essai::modele_creer(ID_95);
        for (const cas& c : CAS) {
            SCOPED_TRACE(std::string(c.nom) + " " + c.version);
            cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
            ASSERT_NE(d, nullptr);
            nom_sgbd = c.nom;
            version_sgbd = c.version;
            serveur_se = c.se;
            // With no id set beforehand, connect chooses one from the server's answers; a refused
            // server leaves it at 0.
            d->dbms_id = 0;
            d->connection = cible_connexion_get();
            gui_journal_effacer();
            EXPECT_EQ(d->connect(d), c.resultat);
            EXPECT_EQ(d->dbms_id, c.id);
            if (c.resultat) {
                EXPECT_EQ(nb_requetes(d), c.requetes);
                EXPECT_NE(suites(d).find(c.marque), std::string::npos) << suites(d);
                EXPECT_STREQ(d->owner_list_sql, "SELECT username id, username name FROM 'informix'.sysusers ORDER BY name");
                // Entry 2 is the list of procedures; its owner is a parameter, unlike the scope of
                // the reverse queries.
                EXPECT_STREQ(d->object_list_sql[2], "SELECT procname FROM 'informix'.sysprocedures WHERE owner = ? AND mode <> 'P' ORDER BY procname");
            }
            std::vector<std::string> a = alertes();
            if (c.alerte) EXPECT_EQ(a, std::vector<std::string>{c.alerte});
            else EXPECT_TRUE(a.empty());
            // The connection is shared by all the cases, so it is taken out of the descriptor
            // before the descriptor is closed.
            d->connection = nullptr;
            fermer(d);
        }
        /* A synchronisation keeps the schema's id: another Informix refuses the connection. */
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
        ASSERT_NE(d, nullptr);
        nom_sgbd = "Informix";
        version_sgbd = "9.21.UC4";
        d->connection = cible_connexion_get();
        d->options |= CIBLE_OPT_SYNCHRO;
        d->dbms_id = ID_95;
        gui_journal_effacer();
        // 9.21 would give 68 where the schema has 98, so connect answers 2, shows the alert and
        // leaves the id alone. Once the server says 9.50 the same descriptor connects.
        EXPECT_EQ(d->connect(d), 2);
        EXPECT_EQ(d->dbms_id, ID_95);
        EXPECT_EQ(alertes(), std::vector<std::string>{"The target system of the QOR schema is not compatible with the active connection."});
        version_sgbd = "9.50.FC1";
        EXPECT_EQ(d->connect(d), 1);
        d->connection = nullptr;
        fermer(d);
        deconnecter();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

// The names are sorted, so the comparisons do not depend on the order in which the base returns
// the linked objects.
std::vector<std::string> noms(bd_base* b, const ii& o, const char* c, const char* lien, const char* ce)
{
    std::vector<std::string> r;
    for (const ii& x : voisins(b, o, c, lien)) r.push_back(essai::lire(b, x, ce, "nom"));
    std::sort(r.begin(), r.end());
    return r;
}
ii trouver(bd_base* b, const ii& o, const char* c, const char* lien, const char* ce, const std::string& nom)
{
    for (const ii& x : voisins(b, o, c, lien))
        if (essai::lire(b, x, ce, "nom") == nom) return x;
    ADD_FAILURE() << "no " << ce << " " << nom;
    return ii{};
}
std::string lie(bd_base* b, const ii& o, const char* c, const char* lien, const char* ce)
{
    ii x{};
    if (ii_est_nul(&o) || !bdut_join(b, &o, essai::attr(c, lien), &x) || ii_est_nul(&x)) return "<none>";
    return essai::lire(b, x, ce, "nom");
}

/* What every reverse of the catalogue gives, live or through the script. */
void verifier(bd_base* b, const ii& schema)
{
    // cachee belongs to autre, the owner that portee_sales does not select.
    EXPECT_EQ(noms(b, schema, "repres_velq", "les_table", "table"), (std::vector<std::string>{"client", "commande", "v_client"}))
        << "autre was left out of the scope";
    ii client = trouver(b, schema, "repres_velq", "les_table", "table", "client");
    ii commande = trouver(b, schema, "repres_velq", "les_table", "table", "commande");
    ii vue = trouver(b, schema, "repres_velq", "les_table", "table", "v_client");
    // The two stored pieces are joined, and both the text up to the view's name and the final
    // semicolon are removed.
    EXPECT_EQ(essai::lire(b, vue, "table", "regle_select"), "(id) as select x0.id from \"sales\".client x0");
    EXPECT_EQ(essai::lire(b, client, "table", "lock_mode"), "2");
    ii nom = trouver(b, client, "table", "les_colonne", "colonne", "nom");
    EXPECT_EQ(lie(b, nom, "colonne", "le_domaine", "domaine"), "VARCHAR");
    // The low byte of 2660 is the length kept; the 10 in the high byte must not show in it.
    EXPECT_EQ(essai::lire(b, nom, "colonne", "longueur"), "100");
    EXPECT_EQ(essai::lire(b, nom, "colonne", "val_defaut"), "inconnu");
    ii cree = trouver(b, client, "table", "les_colonne", "colonne", "cree");
    EXPECT_EQ(lie(b, cree, "colonne", "le_domaine", "domaine"), "DATETIME YEAR TO DAY");
    // The catalogue row has type C and no text, so CURRENT comes from the type alone.
    EXPECT_EQ(essai::lire(b, cree, "colonne", "val_defaut"), "CURRENT");
    ii prix = trouver(b, commande, "table", "les_colonne", "colonne", "prix");
    EXPECT_EQ(essai::lire(b, prix, "colonne", "nb_decimale"), "2");
    // The catalogue holds '0.00 0.00', of which one value is kept.
    EXPECT_EQ(essai::lire(b, prix, "colonne", "val_defaut"), "0.00");
    EXPECT_EQ(lie(b, trouver(b, commande, "table", "les_colonne", "colonne", "lieu"), "colonne", "le_domaine", "domaine"), "point");
    // Primary, unique and foreign keys are all found here; the check ck_qte is not among them and
    // is looked up as a constraint further down.
    EXPECT_EQ(noms(b, commande, "table", "les_combinaison", "combinaison"), (std::vector<std::string>{"fk_client", "pk_commande", "uk_prix"}));
    EXPECT_EQ(noms(b, schema, "repres_velq", "les_index", "index"), (std::vector<std::string>{"ix_client", "ix_pk_client", "ix_pk_commande", "ix_prix"}));
    // Two procedures are called total. One keeps the bare name and the other takes its number, 13,
    // so that both can exist in the schema.
    EXPECT_EQ(noms(b, schema, "repres_velq", "les_procedure", "procedure"), (std::vector<std::string>{"total", "total.13"}));
    ii total = trouver(b, schema, "repres_velq", "les_procedure", "procedure", "total");
    EXPECT_EQ(essai::lire(b, total, "procedure", "definition"), "() returning int; return 1; end function");
    ii tr = trouver(b, commande, "table", "les_action", "action", "tr_prix");
    // The trigger's text says "update of prix, qte", hence two columns.
    EXPECT_EQ(voisins(b, tr, "action", "les_action_col").size(), 2u);
    ii ck = trouver(b, commande, "table", "les_contrainte", "contrainte", "ck_qte");
    // The row of type B holds the word binary and must not be mixed into the text. The column
    // checked next comes from syscoldepend, where constraint 4 depends on column 5, qte.
    EXPECT_EQ(essai::lire(b, ck, "contrainte", "definition"), "(qte > 0 )");
    EXPECT_EQ(lie(b, ck, "contrainte", "le_colonne", "colonne"), "qte");
}

/* The owner scope: every owner the catalogue lists, only sales kept. */
void portee_sales(cible_descripteur* d)
{
    portee_proprietaires_lire(d);
    // A scope that was never filled counts as empty, and the comparison at the end then reports
    // it.
    uint32_t n = d->owner_scope ? vec_get_nb(qor_ctx(), d->owner_scope) : 0;
    std::vector<std::string> lus;
    for (uint32_t i = 0; i < n; ++i) {
        auto p = static_cast<portee_proprietaire*>(vec_get_ptr(qor_ctx(), d->owner_scope, i));
        lus.push_back(p->nom);
        // The selection is written straight into the scope's own element, where the reverse will
        // read it.
        p->selectionne = std::string(p->nom) == "sales";
    }
    std::sort(lus.begin(), lus.end());
    EXPECT_EQ(lus, (std::vector<std::string>{"autre", "informix", "sales"})) << "the owner query of the library";
}

TEST(InfCatalogue, ALiveReverseRunsEveryQueryOnTheCatalogue)
{
    qor_run r = qor_lancer({}, [&] {
        dossier_informix();
        // Batch mode is switched on for the run and off again at its end, so that it does not
        // carry over to other tests.
        cible_mode_lot(1);
        connecter();
        cible_descripteur* d = rev_lib_charger(ID_95);
        ASSERT_NE(d, nullptr);
        d->options |= CIBLE_OPT_LIVE;
        fen_evt e{};
        // The creation event makes the page set its default choices. It is sent without a window,
        // and must come before the reverse, which reads those choices.
        e.w[0] = EV_CREER;
        d->reverse_proc(d, 0, &e);
        ASSERT_EQ(extraction_script_dlg(d, 0), 1);
        EXPECT_EQ(d->dbms_id, 'b');
        // The owners are read with a query that depends on the server, so the scope comes after
        // the step that has set the id to 'b'.
        portee_sales(d);
        EXPECT_EQ(cible_reverse_executer(d), 1);
        verifier(d->phys_db, d->phys_schema_ii);
        cible_pilote_fermer(d);
        // The recorded texts are those from before translation, so the Informix form of the
        // table's name is the one to look for.
        size_t dbspaces = 0;
        for (const std::string& q : requetes_lues) dbspaces += q.find("sysmaster:'informix'.sysdbspaces") != std::string::npos;
        EXPECT_GE(dbspaces, 1u) << "the version 9 list reads the dbspaces";
        deconnecter();
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* ---- the extraction scripts, run on the catalogue ---- */

/* Runs one statement; its rows as a tool would print them one value a line after the value's title
** (the record's name after "occurrence", the header rows bare). */
std::string executer(const std::string& instruction)
{
    sql_stmt* s = nullptr;
    EXPECT_EQ(sql_alloc_stmt(cible_connexion_get(), &s), SQL_SUCCESS);
    if (!s) return {};
    std::string sortie;
    // A refused statement marks the test as failed and yields no rows; the handle is still freed
    // at the end.
    sql_retour r = sql_exec_direct(s, instruction.c_str(), SQL_NTS);
    EXPECT_GE(r, 0) << instruction;
    int16_t nb = 0;
    sql_num_result_cols(s, &nb);
    std::vector<std::string> titres;
    // The titles are read once, before the rows. ODBC numbers columns from 1, so column c has its
    // title at c - 1.
    for (uint16_t c = 1; c <= uint16_t(nb); ++c) {
        char t[129] = "";
        int16_t l = 0, type = 0, echelle = 0, nul = 0;
        sql_ulen precision = 0;
        sql_describe_col(s, c, t, sizeof t, &l, &type, &precision, &echelle, &nul);
        titres.push_back(t);
    }
    while (r >= 0 && sql_fetch(s) == SQL_SUCCESS) {
        for (uint16_t c = 1; c <= uint16_t(nb); ++c) {
            char v[8192] = "";
            sql_len ind = 0;
            sql_get_data(s, c, SQL_C_CHAR, v, sizeof v, &ind);
            // A null value becomes an empty text, and its line is then left with the title alone.
            std::string valeur = ind == SQL_NULL_DATA ? "" : v;
            const std::string& t = titres[c - 1];
            if (t == "vq_header") sortie += valeur + "\n";
            else if (t == "occurrence") sortie += "occurrence " + valeur + "\n";
            else {
                std::string titre = t;
                // The title is padded to 12 characters, or to one more than its length when that
                // is greater, so a blank always separates it from the value. "path" gets eight
                // blanks; a title of 12 characters gets one.
                titre.resize(std::max<size_t>(titre.size() + 1, 12), ' ');
                std::string ligne = titre + valeur;
                while (!ligne.empty() && ligne.back() == ' ') ligne.pop_back();
                sortie += ligne + "\n";
            }
        }
    }
    sql_free_stmt(s, SQL_DROP);
    return sortie;
}

TEST(InfCatalogue, TheExtractionScriptsRunOnTheCatalogueAndTheirOutputReversesBack)
{
    std::string script, extraction;
    std::map<std::string, std::string> scripts;
    qor_run r = qor_lancer({}, [&] {
        dossier_informix();
        cible_mode_lot(1);
        connecter();
        cible_descripteur* d = rev_lib_charger(ID_95);
        ASSERT_NE(d, nullptr);
        /* The scope as the live reverse's wizard would leave it, the expander as the reverse
        ** preparation puts it in the descriptor. */
        d->connection = cible_connexion_get();
        ASSERT_EQ(d->connect(d), 1);
        // Writing the six scripts needs the lists of other versions too, so the list chosen by
        // connect is remembered and compared afterwards.
        const void* choisie = d->rev.requetes;
        portee_sales(d);
        d->rev.expanseur = reinterpret_cast<void*>(&extraction_portee_where);
        essai::fs::create_directories("scripts");
        // Prepares the answer to the file dialog that gen_extract_script opens. The answer names a
        // file, but it is the folder that counts: the scripts are then read from there under their
        // own names.
        fic_script_ajouter((essai::fs::current_path() / "scripts" / "choisi.sql").string().c_str());
        d->gen_extract_script(d);
        EXPECT_EQ(fic_script_derniere_demande().titre, "Extract scripts folder");
        EXPECT_EQ(d->rev.requetes, choisie) << "the connection's list is kept";
        // The scope was filled by hand here, so it is freed before the descriptor that holds it.
        portee_liberer(d);
        cible_pilote_fermer(d);
        for (const char* f : {"Xtr_ol5.sql", "Xtr_ol6.sql", "Xtr_ol7.sql", "Xtr_se5.sql", "Xtr_se7.sql", "Xtr_us.sql"})
            scripts[f] = essai::lire_fichier(std::string("scripts/") + f);
        script = scripts["Xtr_us.sql"];
        ASSERT_FALSE(script.empty()) << "the version 9 file in the folder chosen";
        /* The statements, each ended by ";" at a line's end, comment lines aside. */
        std::istringstream in(script);
        std::string l, instruction;
        while (std::getline(in, l)) {
            // Blank and comment lines are skipped only between statements; once one has begun, its
            // lines are kept as they are. A semicolon inside a line does not end it, only one that
            // is the line's last character.
            if (instruction.empty() && (l.empty() || l.rfind("--", 0) == 0)) continue;
            instruction += l + "\n";
            if (!l.empty() && l.back() == ';') {
                extraction += executer(instruction);
                instruction.clear();
            }
        }
        // Anything left over would be a statement without its closing semicolon, which would never
        // have been run.
        EXPECT_TRUE(instruction.empty()) << instruction;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // when it is opened for reading just below.
        std::ofstream("extraction.txt", std::ios::binary) << extraction;
        /* The file reverse with the page's defaults, as the wizard runs it. */
        cible_descripteur* rev = rev_lib_charger(ID_95);
        ASSERT_NE(rev, nullptr);
        es_flux flux{};
        ASSERT_EQ(es_ouvrir2(qor_ctx(), nullptr, &flux, ES_FICHIER, ES_F_LIRE, "extraction.txt", nullptr), 0);
        extraction_entete e{};
        // The header is read first and must be recognised; the same stream is then given to the
        // reverse as its input.
        ASSERT_EQ(extraction_entete_lire(&e, &flux), 1) << extraction;
        rev->rev.entree = &flux;
        fen_evt ev{};
        ev.w[0] = EV_CREER;
        rev->reverse_proc(rev, 0, &ev);
        EXPECT_EQ(cible_reverse_executer(rev), 1) << extraction;
        // The checks are those of the live reverse, so both ways must lead to the same schema.
        verifier(rev->phys_db, rev->phys_schema_ii);
        // The descriptor refers to this local stream during the reverse, so the stream is given up
        // only once the reverse and the checks are over.
        es_abandonner(qor_ctx(), &flux);
        cible_pilote_fermer(rev);
        deconnecter();
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    for (auto& [f, s] : scripts) EXPECT_NE(s.find("--DBMS:     Informix"), std::string::npos) << f;
    EXPECT_NE(scripts["Xtr_se7.sql"].find("--DBMSID:   32"), std::string::npos);
    EXPECT_NE(scripts["Xtr_se7.sql"].find("tab.dirpath path"), std::string::npos);
    EXPECT_EQ(scripts["Xtr_ol5.sql"].find("systriggers"), std::string::npos) << "no triggers before OnLine 6";
    EXPECT_NE(scripts["Xtr_ol6.sql"].find("systriggers"), std::string::npos);
    // Characters 193 to 256 are the fourth piece of 64, after 1 to 64, 65 to 128 and 129 to 192.
    EXPECT_NE(script.find("body.data[193,256] text"), std::string::npos) << "a long text in pieces\n" << script;
    EXPECT_NE(script.find("viu.viewtext \"select\""), std::string::npos) << "a reserved word as a title is quoted";
    EXPECT_NE(script.find("(tab.owner = 'sales')"), std::string::npos) << "the scope as literals";
    // The marker must have been replaced in each query by the condition on the owners.
    EXPECT_EQ(script.find("$scope"), std::string::npos);
    // A search from position 0 that must answer 0 tests the beginning of the text: the header has
    // to come before any row.
    EXPECT_EQ(extraction.rfind("--***** DO NOT MODIFY HEADER *****\n--Interface: QOR-Informix interface\n--Version:  2.9.2.0\n", 0), 0u)
        << extraction;
}

/* The reverse page's boxes choose the physical and default fields; a synchronisation reads both. */
TEST(InfPages, TheReversePageChoosesPhysicalSpecificationsAndDefaults)
{
    qor_run r = qor_lancer({}, [] {
        dossier_informix();
        essai::modele m = essai::modele_creer(ID_95);
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
        ASSERT_NE(d, nullptr);
        fenetre f = 0;
        // The window's own procedure does nothing, so the page reacts only to the events that the
        // test passes to reverse_proc.
        dlg_creer2(qor_ctx(), &f, 0, d->lib_handle, 21683, DLG_NON_MODAL, [](fenetre, fen_evt*) { return 0; }, 0, nullptr);
        ASSERT_NE(f, 0u);
        fen_evt e{};
        e.w[0] = EV_CREER;
        EXPECT_EQ(d->reverse_proc(d, f, &e), 0);
        // Box 15 goes with bit 0x1 and box 16 with bit 0x2; creation ticks both.
        EXPECT_EQ(d->rev.conditions, 0x3u);
        EXPECT_EQ(dlg_get_porte(f, 15), 1);
        EXPECT_EQ(dlg_get_porte(f, 16), 1);
        e.w[0] = EV_ITEM;
        // A click is imitated in two steps: the box is changed, then the page is told which item
        // it was, so that it brings the conditions into line.
        for (int32_t item : {15, 16}) {
            dlg_set_porte(f, item, 0);
            e.w[1] = uint32_t(item);
            d->reverse_proc(d, f, &e);
        }
        EXPECT_EQ(d->rev.conditions, 0u);
        dlg_set_porte(f, 16, 1);
        e.w[1] = 16;
        d->reverse_proc(d, f, &e);
        EXPECT_EQ(d->rev.conditions, 0x2u) << "defaults only";
        // Item 14 is a button: no box is changed beforehand, and the page itself must tick box 15
        // again and restore both bits.
        e.w[1] = 14;
        d->reverse_proc(d, f, &e);
        EXPECT_EQ(d->rev.conditions, 0x3u) << "Default";
        EXPECT_EQ(dlg_get_porte(f, 15), 1);
        fen_detruire(f);
        // The bits are cleared first, so the value found afterwards can only come from
        // synchro_option_proc. It has no window to read and must still ask for both.
        d->rev.conditions = 0;
        e.w[0] = EV_CREER;
        EXPECT_EQ(d->synchro_option_proc(d, 0, &e), 0);
        EXPECT_EQ(d->rev.conditions, 0x3u);
        fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
