/*
** The Teradata catalogue access over ODBC, without a Teradata server: the
** DBC views are tables of a SQLite file attached as "DBC" to a SQLite
** connection whose driver answers the name and version questions as a
** Teradata server would (every other call is the real driver's).  What
** that covers: the connection check and the list it chooses, the owner
** query, every catalogue query run for real with the scope written as
** literals, the live reverse, and the extraction script, whose statements
** run on the same catalogue and whose rows, printed one value a line
** after its title, make a file the reverse reads back.  Not covered:
** whether a real Teradata server accepts each statement (the SQL is kept
** to what both accept).  The page hooks that choose the optional fields
** are driven on their dialog.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/modeller/targethost/base_directe.h"
#include "tests/targets/ter/ter_essai.h"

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
#include <sstream>

namespace {

using namespace ter_essai;

/* ---- a driver that answers as a Teradata server ---- */

std::string nom_sgbd = "Teradata", version_sgbd = "13.10.00.00";
// The real driver's function table, null until connecter() saves it. While it is null, info()
// answers SQL_ERROR to whatever is not the name or the version.
const sql_pilote_table* vraie = nullptr;
// Stands in for the driver's get_info: type 17 gets the server name and type 18 its version, both
// from the globals above, so a test changes server by assigning two strings. Other types go to the
// real driver.
sql_retour info(sql_connexion* c, uint16_t type, void* t, int16_t max, int16_t* l)
{
    if (type == 17) return sql_info_chaine(c, type, t, max, l, nom_sgbd.c_str());
    if (type == 18) return sql_info_chaine(c, type, t, max, l, version_sgbd.c_str());
    return vraie ? vraie->get_info(c, type, t, max, l) : sql_retour(SQL_ERROR);
}

// The texts of the alerts in the interface journal, in journal order. The journal accumulates, so
// a caller clears it before the step it wants to observe.
std::vector<std::string> alertes()
{
    std::vector<std::string> r;
    for (const gui_trace& g : gui_journal())
        if (g.genre == "alerte") r.push_back(g.texte);
    return r;
}

// Drives the descriptor's connect on a connection with no server behind it, then looks at the id,
// the query list and the alerts it leaves.
TEST(TerConnexion, TheServerVersionChoosesTheIdAndTheList)
{
    struct cas {
        const char* nom;
        const char* version;
        int32_t resultat, id;
        // True where the list must read CompressValue, false where it must read CompressValueList.
        bool liste_a;
        const char* alerte;
    };
    // The ids are character codes: 'O' is 79, the same value as ID_13. The PostgreSQL row
    // therefore expects the id the descriptor was opened with, left as it was by the refusal. The
    // upper-case TERADATA row shows that the name's case does not matter.
    const cas CAS[] = {
        {"Teradata", "12.00.03.01", 1, 'N', false, nullptr},
        {"Teradata", "13.10.00.00", 1, 'O', false, nullptr},
        {"TERADATA", "04.01.00.00", 1, 'J', true, nullptr},
        {"Teradata", "05.00.00.00", 1, 'L', false, nullptr},
        {"Teradata", "14.10.00.02", 1, 'M', false, nullptr},
        {"PostgreSQL", "15.4", 0, 79, false, "You are not connected to a supported version of Teradata DBMS."},
    };
    qor_run r = qor_lancer({}, [&] {
        dossier_teradata();
        essai::modele m = essai::modele_creer(ID_13);
        // The table is zeroed but for get_info, so the connection check has to manage with that
        // one driver function.
        sql_pilote_table pilote{};
        pilote.get_info = info;
        sql_connexion connexion{};
        connexion.table = &pilote;
        for (const cas& c : CAS) {
            SCOPED_TRACE(std::string(c.nom) + " " + c.version);
            // A new descriptor for each case, so the id and the list chosen for one version cannot
            // carry over to the next.
            cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
            ASSERT_NE(d, nullptr);
            nom_sgbd = c.nom;
            version_sgbd = c.version;
            d->connection = &connexion;
            gui_journal_effacer();
            EXPECT_EQ(d->connect(d), c.resultat);
            EXPECT_EQ(d->dbms_id, c.id);
            if (c.resultat) {
                ASSERT_NE(d->rev.requetes, nullptr);
                auto q = static_cast<const rev_requete* const*>(d->rev.requetes);
                size_t n = 0;
                std::string colonnes;
                // The list is an array of pointers ended by a null one. Each expression is
                // followed by a space, which lets the searches below tell "col.CompressValue "
                // from "col.CompressValueList ".
                for (; q[n]; ++n)
                    for (int32_t i = 0; i < q[n]->nb_colonnes; ++i) colonnes += std::string(q[n]->colonnes[i].expression) + " ";
                EXPECT_EQ(n, 12u);
                EXPECT_EQ(colonnes.find("col.CompressValue ") != std::string::npos, c.liste_a);
                EXPECT_EQ(colonnes.find("col.CompressValueList ") != std::string::npos, !c.liste_a);
                EXPECT_STREQ(d->owner_list_sql, "SELECT DISTINCT DatabaseName, Databasename FROM DBC.Databases");
            }
            std::vector<std::string> a = alertes();
            if (c.alerte) EXPECT_EQ(a, std::vector<std::string>{c.alerte});
            else EXPECT_TRUE(a.empty());
            // The connection is a local of this test, so it is detached before the descriptor is
            // closed.
            d->connection = nullptr;
            fermer(d);
        }
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* ---- the catalogue: the DBC views as tables of an attached SQLite file ---- */

const std::vector<std::string> DBC = {
    "CREATE TABLE DBC.Databases (DatabaseName TEXT)",
    "CREATE TABLE DBC.Tables (DatabaseName TEXT, TableName TEXT, TableKind TEXT, CommentString TEXT, RequestText TEXT)",
    "CREATE TABLE DBC.Columns (DatabaseName TEXT, TableName TEXT, ColumnName TEXT, ColumnId INTEGER, ColumnType TEXT, "
    "ColumnLength INTEGER, DecimalTotalDigits INTEGER, DecimalFractionalDigits INTEGER, Nullable TEXT, UpperCaseFlag TEXT, "
    "CharType INTEGER, Compressible TEXT, CompressValue TEXT, CompressValueList TEXT, DefaultValue TEXT, CommentString TEXT)",
    "CREATE TABLE DBC.Indices (DatabaseName TEXT, TableName TEXT, IndexName TEXT, IndexType TEXT, UniqueFlag TEXT, "
    "ColumnName TEXT, ColumnPosition INTEGER)",
    "CREATE TABLE DBC.RI_Distinct_Children (ChildDB TEXT, ChildTable TEXT, IndexName TEXT, ParentDB TEXT, ParentTable TEXT)",
    "CREATE TABLE DBC.All_RI_Children (ChildDB TEXT, ChildTable TEXT, ChildKeyColumn TEXT, IndexName TEXT, ParentDB TEXT, "
    "ParentTable TEXT, ParentKeyColumn TEXT)",
    "CREATE TABLE DBC.Table_LevelConstraints (DatabaseName TEXT, TableName TEXT, ConstraintName TEXT, ConstraintText TEXT, "
    "CreatorName TEXT)",
    "INSERT INTO DBC.Databases VALUES ('SALES'), ('AUTRE')",
    "INSERT INTO DBC.Tables VALUES ('SALES', 'CLIENT', 'T', 'Clients of the shop', NULL), "
    "('SALES', 'COMMANDE', 'T', NULL, NULL), "
    "('SALES', 'V_CLIENT', 'V', NULL, 'REPLACE VIEW SALES.V_CLIENT AS SELECT ID FROM SALES.CLIENT;'), "
    "('AUTRE', 'CACHEE', 'T', NULL, NULL)",
    "INSERT INTO DBC.Columns VALUES "
    "('SALES', 'CLIENT', 'ID', 1025, 'I ', 4, NULL, NULL, 'N', 'N', 0, 'N', NULL, NULL, NULL, NULL), "
    "('SALES', 'CLIENT', 'NOM', 1026, 'CV', 200, NULL, NULL, 'N', 'C', 2, 'N', NULL, NULL, NULL, 'Name, as written'), "
    "('SALES', 'COMMANDE', 'ID', 1025, 'I ', 4, NULL, NULL, 'N', 'N', 0, 'N', NULL, NULL, NULL, NULL), "
    "('SALES', 'COMMANDE', 'CLIENT_ID', 1026, 'I ', 4, NULL, NULL, 'N', 'N', 0, 'N', NULL, NULL, NULL, NULL), "
    "('SALES', 'COMMANDE', 'PRIX', 1027, 'D ', 5, 10, 2, 'Y', 'N', 0, 'C', NULL, '(0.00)', '0', NULL), "
    "('SALES', 'V_CLIENT', 'ID', 1025, 'I ', 4, NULL, NULL, 'Y', 'N', 0, 'N', NULL, NULL, NULL, NULL), "
    "('AUTRE', 'CACHEE', 'X', 1025, 'I ', 4, NULL, NULL, 'Y', 'N', 0, 'N', NULL, NULL, NULL, NULL)",
    "INSERT INTO DBC.Indices VALUES ('SALES', 'CLIENT', 'PK_CLIENT', 'K', 'Y', 'ID', 1), "
    "('SALES', 'COMMANDE', 'PK_COMMANDE', 'K', 'Y', 'ID', 1), ('SALES', 'COMMANDE', 'IX_PRIX', 'S', 'N', 'PRIX', 1), "
    "('SALES', 'COMMANDE', 'UK_CLIENT', 'U', 'Y', 'CLIENT_ID', 1), "
    "('AUTRE', 'CACHEE', 'IX_X', 'S', 'N', 'X', 1)",
    "INSERT INTO DBC.RI_Distinct_Children VALUES ('SALES', 'COMMANDE', 'FK_CLIENT', 'SALES', 'CLIENT')",
    "INSERT INTO DBC.All_RI_Children VALUES ('SALES', 'COMMANDE', 'CLIENT_ID', 'FK_CLIENT', 'SALES', 'CLIENT', 'ID')",
    "INSERT INTO DBC.Table_LevelConstraints VALUES ('SALES', 'COMMANDE', 'CK_PRIX', 'CONSTRAINT CK_PRIX CHECK (PRIX >= 0)', 'DBC')",
};

/* A SQLite connection with the catalogue attached, answering as Teradata 13.10. */
void connecter()
{
    // Files left by an earlier run would already hold the tables and make the CREATE TABLE
    // statements fail.
    for (const char* f : {"ventes.db", "dbc.db"}) essai::fs::remove(f);
    std::string base = directe::source_sqlite("ventes.db");
    std::string chaine = "DRIVER=" + directe::pilote_odbc("libsqlite3odbc.so") + ";DATABASE=" + base;
    ASSERT_EQ(cible_odbc_connecter_chaine(chaine.c_str(), SQL_DRIVER_NOPROMPT), 1);
    std::string dbc = (essai::fs::current_path() / "dbc.db").string();
    // Attaching the second file under the name DBC is what makes names such as DBC.Tables resolve
    // in SQLite. It has to come before the statements that create those tables.
    directe::executer({"ATTACH DATABASE '" + dbc + "' AS DBC"});
    directe::executer(DBC);
    sql_connexion* c = cible_connexion_get();
    // Static because the connection keeps pointing to this copy after the function returns.
    static sql_pilote_table copie;
    // The real table is saved before the copy is put in place; taken afterwards, `vraie` would be
    // the copy and info() would call itself without end.
    vraie = c->table;
    copie = *c->table;
    copie.get_info = info;
    c->table = &copie;
    // Set again here because the connection test leaves the globals at its last case.
    nom_sgbd = "Teradata";
    version_sgbd = "13.10.00.00";
}
void deconnecter()
{
    // The driver gets its own table back before the connection is closed. Without an open
    // connection there is nothing to restore.
    if (sql_connexion* c = cible_connexion_get()) c->table = vraie;
    cible_deconnecter();
    unsetenv("ODBCINI");
}

// The names of the occurrences reached through a link, sorted so that the comparisons do not
// depend on the order in which the reverse created them.
std::vector<std::string> noms(bd_base* b, const ii& o, const char* c, const char* lien, const char* ce)
{
    std::vector<std::string> r;
    for (const ii& x : voisins(b, o, c, lien)) r.push_back(essai::lire(b, x, ce, "nom"));
    std::sort(r.begin(), r.end());
    return r;
}
// The linked occurrence of that name. When there is none, the failure is recorded without stopping
// the test and a null occurrence is returned.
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

/* What every reverse of the catalogue gives, live or through the script; `uniques`: the unique-key
** kind was kept in the reverse. */
void verifier(bd_base* b, const ii& schema, bool uniques = true)
{
    EXPECT_EQ(noms(b, schema, "repres_velq", "les_table", "table"), (std::vector<std::string>{"CLIENT", "COMMANDE", "V_CLIENT"}))
        << "AUTRE was left out of the scope";
    ii client = trouver(b, schema, "repres_velq", "les_table", "table", "CLIENT");
    ii commande = trouver(b, schema, "repres_velq", "les_table", "table", "COMMANDE");
    ii nom = trouver(b, client, "table", "les_colonne", "colonne", "NOM");
    // The catalogue row has type CV, character type 2 and length 200. Unicode takes two bytes a
    // character, so the length read is 200 / 2 = 100.
    EXPECT_EQ(lie(b, nom, "colonne", "le_domaine", "domaine"), "VARCHAR-UNICODE");
    EXPECT_EQ(essai::lire(b, nom, "colonne", "longueur"), "100");
    ii prix = trouver(b, commande, "table", "les_colonne", "colonne", "PRIX");
    // The compressible flag 'C' on the decimal column is what leads to the compressed variant of
    // the domain.
    EXPECT_EQ(lie(b, prix, "colonne", "le_domaine", "domaine"), "DECIMAL-COMPRESS");
    EXPECT_EQ(essai::lire(b, prix, "colonne", "nb_decimale"), "2");
    // CompressValue is null in this row and CompressValueList holds (0.00), so the value can only
    // come from the list used for version 13.
    EXPECT_EQ(essai::lire(b, prix, "colonne", "regle_deriv"), "(0.00)") << "the compressed values of a version 13";
    // noms() sorts its result, so this list must be in order too; UK_CLIENT comes after the three
    // others and can simply be appended.
    std::vector<std::string> cles = {"FK_CLIENT", "IX_PRIX", "PK_COMMANDE"};
    if (uniques) cles.push_back("UK_CLIENT");
    EXPECT_EQ(noms(b, commande, "table", "les_combinaison", "combinaison"), cles) << "a unique key is read only with its kind";
    ii fk = trouver(b, commande, "table", "les_combinaison", "combinaison", "FK_CLIENT");
    EXPECT_EQ(essai::lire(b, fk, "combinaison", "categorie"), "1");
    // Of all the keys and indexes in DBC.Indices, the schema lists as an index just the secondary
    // one of SALES: IX_X belongs to the owner left out, and the primary and unique keys stay with
    // their table.
    EXPECT_EQ(noms(b, schema, "repres_velq", "les_index", "index"), std::vector<std::string>{"IX_PRIX"});
    ii ck = trouver(b, commande, "table", "les_contrainte", "contrainte", "CK_PRIX");
    // The catalogue holds "CONSTRAINT CK_PRIX CHECK (PRIX >= 0)"; the reverse must keep the
    // condition alone, without its name, keyword and outer parentheses.
    EXPECT_EQ(essai::lire(b, ck, "contrainte", "definition"), "PRIX >= 0");
}

/* The owner scope: every owner the catalogue lists, only SALES kept. */
void portee_sales(cible_descripteur* d)
{
    // Runs the library's owner query, so the connection must already be open.
    portee_proprietaires_lire(d);
    // With no scope at all the count is 0, and the comparison at the end fails instead of a null
    // vector being read.
    uint32_t n = d->owner_scope ? vec_get_nb(qor_ctx(), d->owner_scope) : 0;
    std::vector<std::string> lus;
    for (uint32_t i = 0; i < n; ++i) {
        auto p = static_cast<portee_proprietaire*>(vec_get_ptr(qor_ctx(), d->owner_scope, i));
        lus.push_back(p->nom);
        // The flag is written for each owner, so AUTRE is deselected explicitly, whatever its
        // state after the query.
        p->selectionne = std::string(p->nom) == "SALES";
    }
    std::sort(lus.begin(), lus.end());
    EXPECT_EQ(lus, (std::vector<std::string>{"AUTRE", "SALES"})) << "the owner query of the library";
}

// Connects, takes the page's settings, chooses the scope and reverses straight from the catalogue,
// once with comments and unique keys and once without.
TEST(TerCatalogue, ALiveReverseRunsEveryQueryOnTheCatalogue)
{
    struct cas {
        const char* nom;
        bool commentaires;
    } CAS[] = {{"the page's defaults", true}, {"Add comments unchecked", false}};
    for (const cas& c : CAS) {
        SCOPED_TRACE(c.nom);
        qor_run r = qor_lancer({}, [&] {
            dossier_teradata();
            cible_mode_lot(1);
            connecter();
            cible_descripteur* d = rev_lib_charger(ID_13);
            ASSERT_NE(d, nullptr);
            d->options |= CIBLE_OPT_LIVE;
            // The creation event is sent with no window: the hook sets its default options in the
            // descriptor even though no page is shown.
            fen_evt e{};
            e.w[0] = EV_CREER;
            d->reverse_proc(d, 0, &e);
            /* The second run also leaves the unique keys out. */
            if (!c.commentaires) d->rev.conditions &= ~0x4u;
            if (!c.commentaires) d->rev.genres &= ~cible_bit(CIBLE_CLE_UNIQUE);
            // This step comes first because the owner query and the reverse both use the
            // connection it checks.
            ASSERT_EQ(extraction_script_dlg(d, 0), 1);
            EXPECT_EQ(d->dbms_id, 'O');
            portee_sales(d);
            EXPECT_EQ(cible_reverse_executer(d), 1);
            // The result is in the descriptor's own physical base, so it is examined before the
            // descriptor is closed.
            bd_base* b = d->phys_db;
            verifier(b, d->phys_schema_ii, c.commentaires);
            ii client = trouver(b, d->phys_schema_ii, "repres_velq", "les_table", "table", "CLIENT");
            ii nom = trouver(b, client, "table", "les_colonne", "colonne", "NOM");
            // With comments off, the notice must be null, not an empty string.
            EXPECT_EQ(essai::lire(b, client, "table", "notice"), c.commentaires ? "Clients of the shop" : "<null>");
            EXPECT_EQ(essai::lire(b, nom, "colonne", "notice"), c.commentaires ? "Name, as written" : "<null>");
            ii commande = trouver(b, d->phys_schema_ii, "repres_velq", "les_table", "table", "COMMANDE");
            ii prix = trouver(b, commande, "table", "les_colonne", "colonne", "PRIX");
            EXPECT_EQ(essai::lire(b, prix, "colonne", "val_defaut"), "0") << "defaults are read with the page's default";
            cible_pilote_fermer(d);
            deconnecter();
            cible_mode_lot(0);
            cibles_oublier();
        });
        EXPECT_EQ(r.statut, 0);
    }
}

/* ---- the extraction script, run on the catalogue ---- */

/* Runs one statement; its rows as a tool would print them one value a line after the value's title
** (the record's name after "occurrence", the header rows bare). */
std::string executer(const std::string& instruction)
{
    sql_stmt* s = nullptr;
    EXPECT_EQ(sql_alloc_stmt(cible_connexion_get(), &s), SQL_SUCCESS);
    if (!s) return {};
    std::string sortie;
    // ODBC return codes are negative on error, so r >= 0 lets through both plain success and
    // success with information.
    sql_retour r = sql_exec_direct(s, instruction.c_str(), SQL_NTS);
    EXPECT_GE(r, 0) << instruction;
    int16_t nb = 0;
    sql_num_result_cols(s, &nb);
    // The column titles come from the aliases in the script's own SELECT. ODBC numbers columns
    // from 1, hence titres[c - 1] further down.
    std::vector<std::string> titres;
    for (uint16_t c = 1; c <= uint16_t(nb); ++c) {
        char t[129] = "";
        int16_t l = 0, type = 0, echelle = 0, nul = 0;
        sql_ulen precision = 0;
        sql_describe_col(s, c, t, sizeof t, &l, &type, &precision, &echelle, &nul);
        titres.push_back(t);
    }
    // A statement that failed is not fetched from: its output is empty and the expectation above
    // has already recorded the error.
    while (r >= 0 && sql_fetch(s) == SQL_SUCCESS) {
        for (uint16_t c = 1; c <= uint16_t(nb); ++c) {
            char v[8192] = "";
            sql_len ind = 0;
            sql_get_data(s, c, SQL_C_CHAR, v, sizeof v, &ind);
            // A null value becomes an empty one, so that its line is reduced to the title once the
            // trailing spaces are removed.
            std::string valeur = ind == SQL_NULL_DATA ? "" : v;
            const std::string& t = titres[c - 1];
            if (t == "vq_header") sortie += valeur + "\n";
            else if (t == "occurrence") sortie += "occurrence " + valeur + "\n";
            else {
                std::string titre = t;
                // The title is padded to 12 characters, or to one more than its length if it is
                // longer: a title of 4 gets 8 spaces, one of 15 gets a single space. There is
                // always at least one space before the value.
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

// Follows the offline path from end to end: the generated script is cut into statements, these are
// run, their output is written to a file, and that file must pass the same checks as the live
// reverse.
TEST(TerCatalogue, TheExtractionScriptRunsOnTheCatalogueAndItsOutputReversesBack)
{
    // Declared outside the run so that the checks on the script's text can be made after it.
    std::string script, extraction;
    qor_run r = qor_lancer({}, [&] {
        dossier_teradata();
        cible_mode_lot(1);
        connecter();
        cible_descripteur* d = rev_lib_charger(ID_13);
        ASSERT_NE(d, nullptr);
        /* The scope as the live reverse's wizard would leave it, the expander as the reverse
        ** preparation puts it in the descriptor. */
        d->connection = cible_connexion_get();
        // Called directly, where the live test goes through the dialog; it must succeed before the
        // owners are read.
        ASSERT_EQ(d->connect(d), 1);
        portee_sales(d);
        d->rev.expanseur = reinterpret_cast<void*>(&extraction_portee_where);
        essai::fs::create_directories("scripts");
        // The answer to the folder request is queued before the generation that asks for it. The
        // name choisi.sql serves to designate its folder: the script is then found beside it under
        // the library's own file name.
        fic_script_ajouter((essai::fs::current_path() / "scripts" / "choisi.sql").string().c_str());
        d->gen_extract_script(d);
        EXPECT_EQ(fic_script_derniere_demande().titre, "Extract scripts folder");
        portee_liberer(d);
        // Closing the descriptor leaves the connection open, and executer() still needs it for the
        // statements below.
        cible_pilote_fermer(d);
        script = essai::lire_fichier("scripts/Xtr_te80.sql");
        ASSERT_FALSE(script.empty()) << "the version 13 file in the folder chosen";
        /* The statements, each ended by ";" at a line's end, comment lines aside. */
        std::istringstream in(script);
        std::string l, instruction;
        while (std::getline(in, l)) {
            // Blank and comment lines are skipped between statements only; once a statement has
            // begun, its lines are kept as they are.
            if (instruction.empty() && (l.empty() || l.rfind("--", 0) == 0)) continue;
            instruction += l + "\n";
            // A semicolon ends the statement when it is the last character of the line; one inside
            // a line does not cut it.
            if (!l.empty() && l.back() == ';') {
                extraction += executer(instruction);
                instruction.clear();
            }
        }
        // Text left over here would mean that the script's last statement has no closing
        // semicolon.
        EXPECT_TRUE(instruction.empty()) << instruction;
        // The stream is a temporary, destroyed at the end of this line, so the file is flushed and
        // closed before the reverse opens it.
        std::ofstream("extraction.txt", std::ios::binary) << extraction;
        ii schema{};
        ASSERT_EQ(cible_reverse_fichier("extraction.txt", 0, nullptr, &schema), 1) << extraction;
        verifier(base_courante(), schema);
        deconnecter();
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_NE(script.find("\nSELECT DISTINCT 'user"), std::string::npos) << "the DISTINCT opens the select list\n" << script;
    EXPECT_NE(script.find("viu.RequestText \"select\""), std::string::npos) << "a reserved word as a title is quoted";
    EXPECT_NE(script.find("(tab.DatabaseName = 'SALES')"), std::string::npos) << "the scope as literals";
    EXPECT_EQ(script.find("$scope"), std::string::npos);
    // A result of 0 from rfind with start position 0 means that the output begins with this
    // header, not merely that it contains it.
    EXPECT_EQ(extraction.rfind("--***** DO NOT MODIFY HEADER *****\n--Interface: QOR-Teradata interface\n--Version:  2.9.2.0\n", 0), 0u)
        << extraction;
}

/* The reverse page's boxes choose the comment and default fields; a synchronisation reads defaults only. */
TEST(TerPages, TheReversePageChoosesCommentsAndDefaults)
{
    qor_run r = qor_lancer({}, [] {
        dossier_teradata();
        essai::modele m = essai::modele_creer(ID_13);
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
        ASSERT_NE(d, nullptr);
        fenetre f = 0;
        // The page is created from the library's own resources, non-modal so that the call
        // returns, and with a procedure that does nothing: the test itself passes the events to
        // the hook.
        dlg_creer2(qor_ctx(), &f, 0, d->lib_handle, 21683, DLG_NON_MODAL, [](fenetre, fen_evt*) { return 0; }, 0, nullptr);
        ASSERT_NE(f, 0u);
        fen_evt e{};
        e.w[0] = EV_CREER;
        d->reverse_proc(d, f, &e);
        EXPECT_EQ(d->rev.conditions, 0x6u);
        EXPECT_EQ(dlg_get_porte(f, 15), 1);
        EXPECT_EQ(dlg_get_porte(f, 16), 1);
        e.w[0] = EV_ITEM;
        for (int32_t item : {15, 16}) {
            // The box is changed before the event is sent, since the hook takes the new state from
            // the dialog. Unchecking both takes the conditions from 0x6 to 0.
            dlg_set_porte(f, item, 0);
            e.w[1] = uint32_t(item);
            d->reverse_proc(d, f, &e);
        }
        EXPECT_EQ(d->rev.conditions, 0u);
        // Checking box 16 alone gives 0x2, which ties that box to the defaults and leaves 0x4, the
        // comments, to box 15.
        dlg_set_porte(f, 16, 1);
        e.w[1] = 16;
        d->reverse_proc(d, f, &e);
        EXPECT_EQ(d->rev.conditions, 0x2u);
        // Item 14 brings back the page's starting state, both in the conditions and in the boxes.
        e.w[1] = 14;
        d->reverse_proc(d, f, &e);
        EXPECT_EQ(d->rev.conditions, 0x6u) << "Default";
        EXPECT_EQ(dlg_get_porte(f, 15), 1);
        fen_detruire(f);
        // Cleared so that the value checked next comes from the synchronisation hook alone. That
        // hook is called without a window, the page having been destroyed.
        d->rev.conditions = 0;
        e.w[0] = EV_CREER;
        EXPECT_EQ(d->synchro_option_proc(d, 0, &e), 0);
        EXPECT_EQ(d->rev.conditions, 0x3u) << "defaults, no comments";
        fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
