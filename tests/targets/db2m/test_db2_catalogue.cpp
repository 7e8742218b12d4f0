/*
** qor_db2m's catalogue access without a DB2 server.  A stand-in driver of
** the SQL layer says it is DB2 of some version (SQLGetInfo 17 and 18) and
** runs every statement on a SYSIBM catalogue kept in SQLite (an attached
** database of that name, so that "SYSIBM.SYSTABLES" reads as written;
** DB2's column names that SQLite reserves are quoted on the way).  What that
** covers: the connection's version check and database choice, a live
** reverse of the catalogue through the library's queries, the extraction
** script written offline and its statements run as SPUFI would, whose
** output is reversed again, and no completion said for a script the
** disk refuses; not covered: whether a real DB2 accepts each
** query.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/targets/db2m/db2_essai.h"

#include "modeller/targethost/cible_reverse.h"
#include "platform/base/fic.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"
#include "platform/base/vec.h"
#include "repository/sql/dc_int.h"
#include "targets/db2m/db2_int.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

namespace {

/* ---- the catalogue ---- */

const char* const CATALOGUE = R"SQL(
CREATE TABLE SYSIBM.SYSSTOGROUP (NAME, VCATNAME, VPASSWORD, CREATEDTS, ALTEREDTS);
CREATE TABLE SYSIBM.SYSVOLUMES (VOLID, SGNAME);
CREATE TABLE SYSIBM.SYSDATABASE (NAME, CREATOR, STGROUP, BPOOL, ROSHARE, TYPE, GROUP_MEMBER, ENCODING_SCHEME, CREATEDTS, ALTEREDTS);
CREATE TABLE SYSIBM.SYSTABLESPACE (NAME, DBNAME, PARTITIONS, ERASERULE, CLOSERULE, SEGSIZE, LOCKRULE, BPOOL, DSETPASS, LOCKMAX,
  LOCKPART, TYPE, ENCODING_SCHEME, MAXROWS, CREATEDTS, ALTEREDTS);
CREATE TABLE SYSIBM.SYSTABLEPART (TSNAME, DBNAME, "PARTITION", STORNAME, VCATNAME, PQTY, SQTY, FREEPAGE, PCTFREE, LIMITKEY, COMPRESS, GBPCACHE);
CREATE TABLE SYSIBM.SYSTABLES (NAME, CREATOR, DBNAME, TSNAME, OBID, AUDITING, EDPROC, VALPROC, DATACAPTURE, CLUSTERTYPE,
  ENCODING_SCHEME, CREATEDTS, ALTEREDTS, LABEL, REMARKS, TYPE);
CREATE TABLE SYSIBM.SYSVIEWS (NAME, "CHECK", TEXT, SEQNO);
CREATE TABLE SYSIBM.SYSINDEXES (NAME, CREATOR, TBNAME, TBCREATOR, DBNAME, UNIQUERULE, CLUSTERING, BPOOL, PGSIZE, DSETPASS,
  CLOSERULE, ERASERULE, INDEXTYPE, PIECESIZE, CREATEDTS, ALTEREDTS);
CREATE TABLE SYSIBM.SYSINDEXPART (IXNAME, IXCREATOR, "PARTITION", STORNAME, VCATNAME, PQTY, SQTY, FREEPAGE, PCTFREE, GBPCACHE);
CREATE TABLE SYSIBM.SYSCOLUMNS (TBNAME, TBCREATOR, NAME, LENGTH, SCALE, COLTYPE, NULLS, COLNO, KEYSEQ, FOREIGNKEY, LABEL, REMARKS,
  "DEFAULT", DEFAULTVALUE);
CREATE TABLE SYSIBM.SYSFIELDS (TBNAME, TBCREATOR, NAME, PARMLIST, FLDPROC);
CREATE TABLE SYSIBM.SYSRELS (TBNAME, CREATOR, RELNAME, REFTBNAME, REFTBCREATOR, DELETERULE);
CREATE TABLE SYSIBM.SYSKEYS (IXNAME, IXCREATOR, COLNAME, COLSEQ, ORDERING);
CREATE TABLE SYSIBM.SYSFOREIGNKEYS (TBNAME, CREATOR, RELNAME, COLNAME, COLSEQ);
CREATE TABLE SYSIBM.SYSCHECKS (TBNAME, TBOWNER, CHECKNAME, CHECKCONDITION);
CREATE TABLE SYSIBM.SYSCHECKDEP (TBNAME, TBOWNER, CHECKNAME, COLNAME);
CREATE TABLE SYSIBM.SYSSYNONYMS (TBNAME, TBCREATOR, NAME);
INSERT INTO SYSIBM.SYSSTOGROUP VALUES ('SGVENTE', 'CATV', NULL, NULL, NULL);
INSERT INTO SYSIBM.SYSVOLUMES VALUES ('VOL001', 'SGVENTE');
INSERT INTO SYSIBM.SYSDATABASE VALUES ('DBVENTE', 'VENTE', 'SGVENTE', 'BP1', 'O', 'W', NULL, 'E', NULL, NULL);
INSERT INTO SYSIBM.SYSDATABASE VALUES ('DBAUTRE', 'AUTRE', 'SGVENTE', 'BP0', 'O', ' ', NULL, 'E', NULL, NULL);
INSERT INTO SYSIBM.SYSTABLESPACE VALUES ('TSCLI', 'DBVENTE', 0, 'N', 'Y', 4, 'A', 'BP1', NULL, 0, 'N', ' ', 'E', 255, NULL, NULL);
INSERT INTO SYSIBM.SYSTABLEPART VALUES ('TSCLI', 'DBVENTE', 0, 'SGVENTE', 'CATV', 180, 36, 0, 5, '', 'N', 'A');
INSERT INTO SYSIBM.SYSTABLES VALUES ('CLIENT', 'VENTE', 'DBVENTE', 'TSCLI', 12, 'A', '', '', '', 'N', 'E', NULL, NULL, 'Clients',
  'Clients of the shop', 'T');
INSERT INTO SYSIBM.SYSTABLES VALUES ('COMMANDE', 'VENTE', 'DBVENTE', 'TSCLI', 13, ' ', '', '', '', 'N', 'E', NULL, NULL, '', '', 'T');
INSERT INTO SYSIBM.SYSTABLES VALUES ('AILLEURS', 'AUTRE', 'DBAUTRE', 'TSX', 14, ' ', '', '', '', 'N', 'E', NULL, NULL, '', '', 'T');
INSERT INTO SYSIBM.SYSTABLES VALUES ('VCLIENT', 'VENTE', 'DBVENTE', '', 0, ' ', '', '', '', 'N', 'E', NULL, NULL, '', '', 'V');
INSERT INTO SYSIBM.SYSVIEWS VALUES ('VCLIENT', 'N', 'CREATE VIEW VCLIENT AS SELECT ID FROM CLIENT', 1);
INSERT INTO SYSIBM.SYSINDEXES VALUES ('XPKCLI', 'VENTE', 'CLIENT', 'VENTE', 'DBVENTE', 'P', 'Y', 'BP2', 4096, NULL, 'N', 'N', '2', 2048,
  NULL, NULL);
INSERT INTO SYSIBM.SYSINDEXES VALUES ('XPKCMD', 'VENTE', 'COMMANDE', 'VENTE', 'DBVENTE', 'P', 'N', 'BP2', 4096, NULL, 'N', 'N', '2',
  2048, NULL, NULL);
INSERT INTO SYSIBM.SYSINDEXPART VALUES ('XPKCLI', 'VENTE', 0, 'SGVENTE', 'CATV', 48, 12, 0, 10, 'A');
INSERT INTO SYSIBM.SYSCOLUMNS VALUES ('CLIENT', 'VENTE', 'ID', 4, 0, 'INTEGER', 'N', 1, 1, ' ', '', '', 'N', NULL);
INSERT INTO SYSIBM.SYSCOLUMNS VALUES ('CLIENT', 'VENTE', 'NOM', 40, 0, 'VARCHAR', 'N', 2, 0, 'B', 'Name', '', 'B', NULL);
INSERT INTO SYSIBM.SYSCOLUMNS VALUES ('CLIENT', 'VENTE', 'VILLE', 20, 0, 'CHAR', 'Y', 3, 0, ' ', '', '', '1', 'Paris');
INSERT INTO SYSIBM.SYSCOLUMNS VALUES ('COMMANDE', 'VENTE', 'ID', 4, 0, 'INTEGER', 'N', 1, 1, ' ', '', '', 'N', NULL);
INSERT INTO SYSIBM.SYSCOLUMNS VALUES ('COMMANDE', 'VENTE', 'CLIENT_ID', 4, 0, 'INTEGER', 'N', 2, 0, ' ', '', '', 'N', NULL);
INSERT INTO SYSIBM.SYSCOLUMNS VALUES ('COMMANDE', 'VENTE', 'MONTANT', 9, 2, 'DECIMAL', 'Y', 3, 0, ' ', '', '', 'N', NULL);
INSERT INTO SYSIBM.SYSCOLUMNS VALUES ('VCLIENT', 'VENTE', 'ID', 4, 0, 'INTEGER', 'N', 1, 0, ' ', '', '', 'N', NULL);
INSERT INTO SYSIBM.SYSRELS VALUES ('COMMANDE', 'VENTE', 'R1', 'CLIENT', 'VENTE', 'C');
INSERT INTO SYSIBM.SYSKEYS VALUES ('XPKCLI', 'VENTE', 'ID', 1, 'A');
INSERT INTO SYSIBM.SYSKEYS VALUES ('XPKCMD', 'VENTE', 'ID', 1, 'A');
INSERT INTO SYSIBM.SYSFOREIGNKEYS VALUES ('COMMANDE', 'VENTE', 'R1', 'CLIENT_ID', 1);
INSERT INTO SYSIBM.SYSCHECKS VALUES ('COMMANDE', 'VENTE', 'CKMONT', 'MONTANT > 0');
INSERT INTO SYSIBM.SYSCHECKDEP VALUES ('COMMANDE', 'VENTE', 'CKMONT', 'MONTANT');
INSERT INTO SYSIBM.SYSSYNONYMS VALUES ('CLIENT', 'VENTE', 'CLI');
)SQL";

/* DB2's column names that SQLite reads as keywords, quoted. */
std::string pour_sqlite(std::string t)
{
    // Only whole words in capitals are quoted: the word boundaries leave CHECKNAME, SYSCHECKS or
    // DEFAULTVALUE alone, and the lookahead leaves "CHECK (" a keyword. So "A.CHECK" becomes
    // "A.\"CHECK\"". A name already between quotes would be quoted a second time, which is why the
    // catalogue's own script, with its quotes in place, is run without passing here.
    static const std::regex MOTS(R"(\b(CHECK|DEFAULT|PARTITION)\b(?![ ]*\())");
    return std::regex_replace(t, MOTS, "\"$1\"");
}

struct serveur {
    std::string nom = "DB2", version = "05.01.0000";
    sqlite3* base = nullptr;
    std::vector<std::string> textes;
} le_serveur;

// The attachment comes first because the script creates its tables under the SYSIBM prefix. A
// failed ASSERT leaves this function only, not the test that called it.
void ouvrir_catalogue()
{
    sqlite3_open(":memory:", &le_serveur.base);
    sqlite3_exec(le_serveur.base, "ATTACH DATABASE ':memory:' AS SYSIBM", nullptr, nullptr, nullptr);
    char* erreur = nullptr;
    ASSERT_EQ(sqlite3_exec(le_serveur.base, CATALOGUE, nullptr, nullptr, &erreur), SQLITE_OK) << (erreur ? erreur : "");
}
void fermer_catalogue()
{
    // SQLite refuses to close a connection that still has prepared statements, so the tests keep
    // their `connexion_essai` in an inner block that ends before this call.
    sqlite3_close(le_serveur.base);
    le_serveur.base = nullptr;
}

/* ---- the stand-in driver ---- */

struct liaison {
    // A column's destination as the library bound it: the buffer, its size in bytes with the
    // terminator included, and the place for the length or the null mark, which may be absent.
    char* tampon;
    sql_len taille;
    sql_len* indicateur;
};
// The driver's side of one statement: the SQLite statement being read, null until a text is run,
// and the bound columns under their ODBC numbers, which start at 1.
struct etat {
    sqlite3_stmt* s = nullptr;
    std::map<uint16_t, liaison> liaisons;
};
// Gives a reference to the slot inside the statement, not a copy of the pointer, so that p_alloc
// and p_free can assign through it.
etat*& E(sql_stmt* s) { return reinterpret_cast<etat*&>(s->donnees[0]); }

sql_retour p_info(sql_connexion* c, uint16_t type, void* tampon, int16_t max, int16_t* l)
{
    // A type other than 17 and 18 is answered with the name too, so no information request fails
    // here.
    const std::string& t = type == 17 ? le_serveur.nom : type == 18 ? le_serveur.version : le_serveur.nom;
    return sql_info_chaine(c, type, tampon, max, l, t.c_str());
}
sql_retour p_alloc(sql_connexion*, sql_stmt** s)
{
    // Released by p_free when the statement is dropped, and by no other option.
    E(*s) = new etat;
    return SQL_SUCCESS;
}
sql_retour p_free(sql_stmt* s, uint16_t option)
{
    etat* e = E(s);
    // A dropped statement has a null state, so freeing it again does nothing.
    if (!e) return SQL_SUCCESS;
    // Closing keeps the bindings: a statement can be closed, run again and fetched into the same
    // buffers. Unbinding does the reverse and leaves the rows being read open.
    if (option == SQL_UNBIND || option == SQL_DROP) e->liaisons.clear();
    if (option == SQL_CLOSE || option == SQL_DROP) {
        // Finalizing a null statement is harmless in SQLite, so closing one that was never run
        // needs no test of its own.
        sqlite3_finalize(e->s);
        e->s = nullptr;
    }
    if (option == SQL_DROP) {
        delete e;
        E(s) = nullptr;
    }
    return SQL_SUCCESS;
}
sql_retour p_bind(sql_stmt* s, uint16_t col, int16_t, void* tampon, sql_len taille, sql_len* ind)
{
    // The requested C type is ignored, since p_fetch delivers text whatever the column. Binding a
    // column again replaces its earlier buffer.
    E(s)->liaisons[col] = {static_cast<char*>(tampon), taille, ind};
    return SQL_SUCCESS;
}
sql_retour p_exec(sql_stmt* s, const char* texte, int32_t n)
{
    // A negative length, as SQL_NTS is, means the text ends with a null character; otherwise
    // exactly n bytes are taken.
    std::string t = n < 0 ? std::string(texte) : std::string(texte, size_t(n));
    // Kept as the library wrote it, before the quoting for SQLite, and kept even when the
    // preparation below fails. The live reverse test counts and searches these texts.
    le_serveur.textes.push_back(t);
    // A statement may be run again without being closed first; the previous SQLite statement would
    // otherwise stay open and block the closing of the database.
    sqlite3_finalize(E(s)->s);
    E(s)->s = nullptr;
    // Only the preparation happens here, which is enough to catch an unknown table or column; the
    // rows are produced one at a time by p_fetch.
    if (sqlite3_prepare_v2(le_serveur.base, pour_sqlite(t).c_str(), -1, &E(s)->s, nullptr) != SQLITE_OK) {
        // The test fails at once with the text at fault, and the library also receives an ordinary
        // SQL error, so that it follows its own error path.
        ADD_FAILURE() << sqlite3_errmsg(le_serveur.base) << "\n" << pour_sqlite(t);
        return sql_erreur_poster(&s->erreurs, "42000", 0, sqlite3_errmsg(le_serveur.base), SQL_NTS);
    }
    return SQL_SUCCESS;
}
sql_retour p_fetch(sql_stmt* s)
{
    etat* e = E(s);
    // Whatever SQLite returns other than a row ends the data, as does a statement with nothing
    // prepared.
    if (!e->s || sqlite3_step(e->s) != SQLITE_ROW) return SQL_NO_DATA_FOUND;
    for (auto& [col, l] : e->liaisons) {
        // ODBC numbers columns from 1 and SQLite from 0. SQLite converts numbers to text on the
        // way, so a LENGTH of 40 arrives as "40".
        const unsigned char* v = sqlite3_column_text(e->s, col - 1);
        if (!v) {
            // For a null value only the indicator is written; the buffer keeps what the previous
            // row left in it, so the reader has to look at the indicator.
            if (l.indicateur) *l.indicateur = SQL_NULL_DATA;
            continue;
        }
        size_t n = std::strlen(reinterpret_cast<const char*>(v));
        // One byte is kept for the terminator. With a buffer of 5, 'COMMANDE' is cut to "COMM"
        // while the indicator receives 8, the full length, from which the caller can tell that the
        // value was cut.
        size_t copie = std::min<size_t>(n, size_t(l.taille > 0 ? l.taille - 1 : 0));
        std::memcpy(l.tampon, v, copie);
        l.tampon[copie] = 0;
        if (l.indicateur) *l.indicateur = sql_len(n);
    }
    return SQL_SUCCESS;
}
// Whichever function the caller asks about is reported as missing.
sql_retour p_fonctions(sql_connexion*, uint16_t, uint16_t* existe)
{
    *existe = 0;
    return SQL_SUCCESS;
}
// Options are accepted and have no effect on the way rows are read.
sql_retour p_option(sql_stmt*, uint16_t, sql_ulen) { return SQL_SUCCESS; }

struct connexion_essai {
    sql_pilote_table pilote{};
    sql_env* env = nullptr;
    sql_connexion c{};
    connexion_essai()
    {
        pilote.get_info = p_info;
        pilote.alloc_stmt = p_alloc;
        pilote.free_stmt = p_free;
        pilote.bind_col = p_bind;
        pilote.exec_direct = p_exec;
        pilote.fetch = p_fetch;
        pilote.get_functions = p_fonctions;
        pilote.set_stmt_option = p_option;
        sql_alloc_env(qor_ctx(), &env);
        c.table = &pilote;
        c.env = env;
        c.connecte = 1;
        c.signature[0] = 'O';
        c.signature[1] = 'D';
        sql_erreurs_init(qor_ctx(), &c.erreurs);
    }
    // Statements still open are dropped first, while the driver table, the error list and the
    // environment exist. The loop counts on each drop taking the statement off the head of the
    // connection's list.
    ~connexion_essai()
    {
        while (c.stmts) sql_free_stmt(c.stmts, SQL_DROP);
        sql_erreurs_vider_tout(&c.erreurs);
        sql_free_env(env);
    }
};

// The alerts shown since the journal was last cleared, oldest first; a test clears the journal
// just before the step it watches.
std::vector<std::string> alertes()
{
    std::vector<std::string> r;
    for (const gui_trace& t : gui_journal())
        if (t.genre == "alerte") r.push_back(t.texte);
    return r;
}

/* The owner VENTE, all of its objects. */
hmem portee()
{
    // A list of one selected owner. The entry starts zeroed, so every field not set here is 0, and
    // vec_inserer is given the address of a local.
    hmem l = vec_allouer(qor_ctx(), nullptr, 0, sizeof(portee_proprietaire), 4, 4);
    portee_proprietaire p{};
    p.selectionne = 1;
    std::snprintf(p.nom, sizeof p.nom, "VENTE");
    std::snprintf(p.nom_affiche, sizeof p.nom_affiche, "VENTE");
    vec_inserer(qor_ctx(), l, -1, &p);
    return l;
}

/* The database dialog's answer: a row, or Disconnect (-1). */
void choisir(int32_t ligne)
{
    // Registers the answer for a dialog yet to open, so it has to be called before `connect`. The
    // row is captured by value because the answer runs after this function has returned.
    gui_repondre_dialogue([ligne](fenetre w) {
        // Control 7 is the list of databases, button 1 accepts and button 2 disconnects. The
        // databases are read in name order, so row 0 is DBAUTRE and row 1 is DBVENTE.
        EXPECT_EQ(liste_get_nb(w, 7), 2) << "the subsystem's databases";
        if (ligne < 0) {
            simul_presser(w, 2);
            return;
        }
        simul_liste_choisir(w, 7, ligne);
        simul_presser(w, 1);
    });
}

// `connect` gives 1 when the server suits and a database is chosen, 0 when the server is refused
// or the user disconnects, and 2 when the server's version is known but the schema's target may
// not follow it. The descriptor's target changes only in the first case.
TEST(Db2Catalogue, TheConnectionChecksTheServerAndChoosesTheDatabaseOnce)
{
    qor_run r = qor_lancer({}, [] {
        db2::dossier();
        essai::modele m = essai::modele_creer(DB2_ID_V4);
        ouvrir_catalogue();
        {
            // Declared in its own block so that its statements are gone before the catalogue is
            // closed.
            connexion_essai cx;
            // One server and one answer, with what must come of them. `fixe` forbids changing the
            // target, `choix` is the row picked or -1 to disconnect, and a null `alerte` means
            // that no alert may appear.
            struct cas {
                const char* nom;
                const char* version;
                bool fixe;
                int32_t choix;
                int32_t resultat, id;
                const char* alerte;
            } CAS[] = {
                {"DB2", "05.01.0000", false, 1, 1, DB2_ID_V5, nullptr},
                {"DB2", "03.01.0000", false, 1, 1, DB2_ID_V3, nullptr},
                {"DB2", "06.01.0000", false, 1, 0, DB2_ID_V4, "This version of DB2/MVS is unsupported."},
                {"DB2", "06.01.0000", true, 1, 0, DB2_ID_V4, "This version of DB2/MVS is unsupported."},
                {"SQLite", "3.40", false, 1, 0, DB2_ID_V4, "This version of DB2/MVS is unsupported."},
                {"DB2", "05.01.0000", true, 1, 2, DB2_ID_V4,
                 "The target system of the QOR schema is not compatible with the active connection."},
                {"DB2", "04.01.0000", false, -1, 0, DB2_ID_V4, nullptr},
            };
            for (const cas& c : CAS) {
                // A new descriptor for each case, since the database chosen is remembered in it
                // and would spare the next case its dialog.
                cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
                ASSERT_NE(d, nullptr);
                le_serveur.nom = c.nom;
                le_serveur.version = c.version;
                d->connection = &cx.c;
                // Each case starts from version 4, so a target taken from the server shows:
                // "05.01.0000" turns it into DB2_ID_V5.
                d->dbms_id = DB2_ID_V4;
                // With the synchronisation option the target is fixed: the same version 5 server
                // that gives 1 without it gives 2 here, and the target stays version 4.
                d->options = c.fixe ? uint32_t(CIBLE_OPT_SYNCHRO) : 0u;
                gui_journal_effacer();
                choisir(c.choix);
                EXPECT_EQ(d->connect(d), c.resultat) << c.version;
                // If the connection ended without opening the dialog, the answer is still waiting;
                // it is removed so that it cannot serve a later one.
                gui_repondeurs_effacer();
                EXPECT_EQ(d->dbms_id, c.id) << c.version;
                std::vector<std::string> a = alertes();
                if (c.alerte) EXPECT_EQ(a, std::vector<std::string>{c.alerte}) << c.version;
                else EXPECT_TRUE(a.empty()) << c.version << ": " << a.front();
                if (c.resultat == 1) {
                    EXPECT_STREQ(d->database_name, "DBVENTE");
                    // The choice also narrows the lists of owners and objects that follow: both
                    // queries now carry the condition on DBNAME, so owners and views of DBAUTRE
                    // are not offered.
                    EXPECT_STREQ(d->owner_list_sql,
                                 "SELECT DISTINCT CREATOR, CREATOR FROM SYSIBM.SYSTABLES WHERE DBNAME = 'DBVENTE'  ORDER BY CREATOR");
                    EXPECT_STREQ(d->object_list_sql[1],
                                 "SELECT NAME FROM SYSIBM.SYSTABLES WHERE CREATOR = ? AND TYPE = 'V' AND DBNAME = 'DBVENTE'  ORDER BY NAME");
                    /* A second reverse keeps the database: no dialog. */
                    gui_repondre_dialogue([](fenetre) { ADD_FAILURE() << "the database dialog again"; });
                    EXPECT_EQ(d->connect(d), 1);
                    gui_repondeurs_effacer();
                } else {
                    // A refused or abandoned connection leaves no database name behind.
                    EXPECT_STREQ(d->database_name, "");
                }
                cible_pilote_fermer(d);
            }
            /* A database picked and then Disconnect: nothing is kept for the next reverse, which asks again. */
            cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
            ASSERT_NE(d, nullptr);
            le_serveur.nom = "DB2";
            le_serveur.version = "05.01.0000";
            d->connection = &cx.c;
            // The row is selected before the button is pressed, which shows that the selection
            // alone is not kept.
            gui_repondre_dialogue([](fenetre w) {
                simul_liste_choisir(w, 7, 1);
                simul_presser(w, 2);
            });
            EXPECT_EQ(d->connect(d), 0);
            EXPECT_STREQ(d->database_name, "");
            // The same descriptor is used again on purpose: the dialog has to open a second time,
            // and its answer now counts.
            choisir(1);
            EXPECT_EQ(d->connect(d), 1);
            gui_repondeurs_effacer();
            EXPECT_STREQ(d->database_name, "DBVENTE");
            EXPECT_STREQ(d->owner_list_sql,
                         "SELECT DISTINCT CREATOR, CREATOR FROM SYSIBM.SYSTABLES WHERE DBNAME = 'DBVENTE'  ORDER BY CREATOR");
            cible_pilote_fermer(d);
        }
        fermer_catalogue();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    // The memory is checked too: descriptors, statements and lists must all have been given back,
    // on the refused connections as well.
    EXPECT_EQ(r.blocs_restants, 0u);
}

// ii_est_nul wants an address, which the value returned by a function does not have; the reference
// here gives it one.
bool nul(const ii& x) { return ii_est_nul(&x) != 0; }

/* Checks shared by the live reverse and the reverse of the script's output. */
void verifier(bd_base* b, const ii& schema)
{
    // The expected values come from the rows of CATALOGUE, so a change to those rows has to be
    // followed here.
    ii client = db2::trouver(b, schema, "repres_velq", "les_table", "table", "CLIENT");
    ii commande = db2::trouver(b, schema, "repres_velq", "les_table", "table", "COMMANDE");
    ASSERT_FALSE(ii_est_nul(&client) || ii_est_nul(&commande));
    EXPECT_TRUE(nul(db2::trouver(b, schema, "repres_velq", "les_table", "table", "AILLEURS"))) << "another database";
    // The notice comes from REMARKS, not from LABEL, which holds 'Clients', and it is kept between
    // quotes as a literal.
    EXPECT_EQ(essai::lire(b, client, "table", "notice"), "'Clients of the shop'");
    // The synonym CLI is given back with its table's creator in front.
    EXPECT_EQ(essai::lire(b, client, "table", "synonym"), "VENTE.CLI");
    ii ville = db2::trouver(b, client, "table", "les_colonne", "colonne", "VILLE");
    // The catalogue holds Paris without quotes; the model must hold it as a literal, ready to be
    // written in a DEFAULT clause.
    EXPECT_EQ(essai::lire(b, ville, "colonne", "val_defaut"), "'Paris'");
    EXPECT_EQ(db2::nom_lie(b, ville, "colonne", "le_domaine", "domaine"), "CHAR");
    // The index of rule 'P' has become the table's primary key, category 0, and the relation R1
    // below a foreign key, category 1.
    ii xpk = db2::trouver(b, client, "table", "les_combinaison", "combinaison", "XPKCLI");
    EXPECT_EQ(essai::lire(b, xpk, "combinaison", "categorie"), "0");
    ii r1 = db2::trouver(b, commande, "table", "les_combinaison", "combinaison", "R1");
    EXPECT_EQ(essai::lire(b, r1, "combinaison", "categorie"), "1");
    ii ck = db2::trouver(b, commande, "table", "les_contrainte", "contrainte", "CKMONT");
    // The condition alone does not tie the check to a column; the link comes from the row of
    // SYSCHECKDEP.
    EXPECT_EQ(db2::nom_lie(b, ck, "contrainte", "le_colonne", "colonne"), "MONTANT");
    ii ts = db2::trouver(b, schema, "repres_velq", "les_tablespace", "tablespace", "TSCLI");
    // TSCLI is not partitioned and its only row in SYSTABLEPART has number 0, yet the model must
    // hold a part, numbered from 1 in its name.
    EXPECT_FALSE(nul(db2::trouver(b, ts, "tablespace", "les_part", "part", "TSCLI.1")));
    EXPECT_FALSE(nul(db2::trouver(b, schema, "repres_velq", "les_table", "table", "VCLIENT")));
}

TEST(Db2Catalogue, ALiveReverseReadsTheChosenDatabase)
{
    qor_run r = qor_lancer({}, [] {
        db2::dossier();
        essai::modele m = essai::modele_creer(DB2_ID_V5);
        ouvrir_catalogue();
        {
            connexion_essai cx;
            // Empties the recorded statements so that the count below starts from zero. The open
            // SQLite handle is carried over, because assigning a fresh object would lose it.
            le_serveur = {"DB2", "05.01.0000", le_serveur.base, {}};
            cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
            ASSERT_NE(d, nullptr);
            d->connection = &cx.c;
            choisir(1);
            // Connecting comes before the reverse: it sets the version and the database name on
            // which the queries depend, and its own query is the first one recorded.
            ASSERT_EQ(d->connect(d), 1);
            gui_repondeurs_effacer();
            d->options = uint32_t(CIBLE_OPT_LIVE) | uint32_t(CIBLE_OPT_REV_PROPRIETAIRE);
            d->rev.connexion = &cx.c;
            d->owner_scope = portee();
            gui_journal_effacer();
            ASSERT_EQ(cible_reverse_executer(d), 1) << (alertes().empty() ? "" : alertes().back());
            EXPECT_EQ(le_serveur.textes.size(), 23u) << "the databases, then 22 queries";
            // Two queries are exempt from the condition on the database: the list of databases
            // itself, and the volumes, whose table has only a volume and a storage group.
            for (const std::string& t : le_serveur.textes) {
                if (t.find("SYSDATABASE ORDER BY NAME") == std::string::npos && t.find("SYSVOLUMES") == std::string::npos) {
                    EXPECT_NE(t.find("'DBVENTE'"), std::string::npos) << t;
                }
            }
            // The result is read in the physical base the reverse filled, not in the model the
            // descriptor was opened on.
            verifier(d->phys_db, d->phys_schema_ii);
            cible_pilote_fermer(d);
        }
        fermer_catalogue();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* What SPUFI prints for a statement: each row's columns joined by a blank, one line a row. */
std::string jouer(const std::string& instruction)
{
    // A failed preparation leaves the statement null: the test is marked as failed and the output
    // is empty, without a step on a null statement.
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(le_serveur.base, pour_sqlite(instruction).c_str(), -1, &s, nullptr), SQLITE_OK)
        << sqlite3_errmsg(le_serveur.base) << "\n" << instruction;
    std::string sortie;
    while (s && sqlite3_step(s) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
            const unsigned char* v = sqlite3_column_text(s, i);
            // The blank goes before each column but the first, and a null value adds nothing. The
            // volume's row gives "VOL001 SGVENTE".
            sortie += (i ? " " : "") + std::string(v ? reinterpret_cast<const char*>(v) : "");
        }
        sortie += "\n";
    }
    sqlite3_finalize(s);
    return sortie;
}

/* The header's lines and the file SPUFI would write from the script. */
std::string extraction(const std::string& script)
{
    std::string sortie;
    size_t p = 0;
    // The leading comment lines are copied unchanged because they carry what the reverse has to
    // know, such as the target's number. The copy stops at the first line that is not a comment.
    while (p < script.size() && script.compare(p, 2, "--") == 0) {
        size_t f = script.find('\n', p);
        sortie += script.substr(p, f - p + 1);
        p = f + 1;
    }
    // A statement ends at a semicolon followed by a line break, so a semicolon inside a line does
    // not cut it. The next search starts 2 characters further, and text after the last terminator
    // is not run.
    for (size_t f; (f = script.find(";\n", p)) != std::string::npos; p = f + 2) sortie += jouer(script.substr(p, f - p));
    return sortie;
}

int32_t refuser_vues(str_dyn sortie, const char* position, cible_descripteur* d)
{
    // The first 11 characters are compared, so every position whose name begins with "$scope_view"
    // is refused. Returning 0 makes the generator leave out the statement that holds it; the other
    // positions go to the library's own function.
    if (std::strncmp(position, "$scope_view", 11) == 0) return 0;
    return extraction_portee_where(sortie, position, d);
}

TEST(Db2Catalogue, TheExtractionScriptRunOnTheCatalogueReversesAgain)
{
    qor_run r = qor_lancer({}, [] {
        db2::dossier();
        essai::modele m = essai::modele_creer(DB2_ID_V5);
        ouvrir_catalogue();
        // Writes the script for one version and gives back its text. No connection is made, so the
        // version, the scope and the database name that `connect` and the dialogs would supply are
        // set by hand.
        auto script = [&](int32_t id, void* expanseur) {
            cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
            d->dbms_id = id;
            d->rev.expanseur = expanseur;
            d->owner_scope = portee();
            std::snprintf(d->database_name, sizeof d->database_name, "DBVENTE");
            gui_journal_effacer();
            // The path has to be supplied before the generation, which writes its script there.
            fic_script_ajouter("extract.sql");
            d->gen_extract_script(d);
            EXPECT_EQ(alertes(), std::vector<std::string>{"Extract script generation completed."});
            // The scope is freed by the test that made it, and the handle is zeroed so that the
            // descriptor does not close with a freed one.
            vec_liberer(qor_ctx(), d->owner_scope);
            d->owner_scope = 0;
            cible_pilote_fermer(d);
            return essai::lire_fichier("extract.sql");
        };
        // Counts the places where the text occurs; applied to ";\n" it gives the number of
        // statements.
        auto nb = [](const std::string& t, const char* motif) {
            size_t n = 0;
            for (size_t p = t.find(motif); p != std::string::npos; p = t.find(motif, p + 1)) ++n;
            return n;
        };
        std::string v3 = script(DB2_ID_V3, reinterpret_cast<void*>(&extraction_portee_where));
        EXPECT_EQ(nb(v3, ";\n"), 20u) << v3;
        EXPECT_EQ(v3.find("SYSCHECKS"), std::string::npos) << "version 3 has no checks";
        EXPECT_NE(v3.find("--DBMSID:    27\n"), std::string::npos) << v3;
        EXPECT_NE(v3.find("\nWHERE DBNAME = 'DBVENTE'"), std::string::npos) << "a line break before each keyword\n" << v3;
        // Version 5 writes 22 statements; refusing the views takes away 2 of them and leaves 20,
        // and the synonyms are looked for to show that the generation went on after the refusals.
        std::string sans_vues = script(DB2_ID_V5, reinterpret_cast<void*>(&refuser_vues));
        EXPECT_EQ(nb(sans_vues, ";\n"), 20u) << "views and their columns left out, the rest written";
        EXPECT_EQ(sans_vues.find("SYSVIEWS"), std::string::npos);
        EXPECT_NE(sans_vues.find("vq_occurrence_type synonyms"), std::string::npos);

        std::string v5 = script(DB2_ID_V5, reinterpret_cast<void*>(&extraction_portee_where));
        EXPECT_EQ(nb(v5, ";\n"), 22u);
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // complete and closed before the reverse opens it.
        std::ofstream("extraction.txt", std::ios::binary) << extraction(v5);
        gui_journal_effacer();
        ii schema{};
        ASSERT_EQ(cible_reverse_fichier("extraction.txt", CIBLE_OPT_REV_PROPRIETAIRE, nullptr, &schema), 1)
            << (alertes().empty() ? "" : alertes().back()) << "\n" << essai::lire_fichier("extraction.txt");
        // The same checks as for the live reverse, so both ways of reading the catalogue must lead
        // to the same model.
        verifier(data_base_courante(qor_ctx()), schema);
        fermer_catalogue();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* A script the disk refuses, at the write or as the file is put in place, leaves the older script
** of that name as it was, no temporary file, and no completion said. */
TEST(Db2Catalogue, AnExtractionScriptThatCannotBeWrittenIsNotCompleted)
{
    qor_run r = qor_lancer({}, [] {
        db2::dossier();
        essai::modele m = essai::modele_creer(DB2_ID_V5);
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
        ASSERT_NE(d, nullptr);
        namespace fs = std::filesystem;
        // The first round fails while the text is being written, the second when the file is
        // synchronised, after the writes have gone through.
        for (fic_op op : {FIC_OP_ECRIRE, FIC_OP_SYNC}) {
            // Each round starts from a folder that holds only the older script, which is what lets
            // the count of files below reveal a temporary left behind.
            fs::remove_all("sortie");
            fs::create_directory("sortie");
            std::ofstream("sortie/extract.sql") << "older script";
            gui_journal_effacer();
            fic_script_ajouter("sortie/extract.sql");
            std::vector<int32_t> montres;
            // The reporter collects the error codes in a vector local to the round, so it has to
            // be removed before the round ends.
            erreur_set_rapporteur([&](contexte_module*, int32_t code, const char*, const char*) { montres.push_back(code); });
            // Only the chosen operation fails; 0 lets the others proceed normally.
            fic_set_injecteur([op](fic_op o, size_t*) { return o == op ? 28 /* ENOSPC */ : 0; });
            d->gen_extract_script(d);
            // Removed before the checks, which read the disk themselves.
            fic_set_injecteur(nullptr);
            erreur_set_rapporteur(nullptr);
            // Exactly one report is expected: a failure repeated for each write, or one passed
            // over in silence, would both break this.
            EXPECT_EQ(montres, std::vector<int32_t>{ERR_FICHIER_ECRIRE}) << "the failure is shown";
            std::vector<std::string> a = alertes();
            EXPECT_EQ(std::count(a.begin(), a.end(), "Extract script generation completed."), 0);
            EXPECT_EQ(essai::lire_fichier("sortie/extract.sql"), "older script");
            EXPECT_EQ(std::distance(fs::directory_iterator("sortie"), fs::directory_iterator()), 1) << "no temporary left";
        }
        cible_pilote_fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace

/* Every DB2 for MVS version belongs to the DB2 family: the physical concepts' menu, their names
** and the family's migration and file rules are keyed on it, not on the first version's number. */
TEST(Db2Catalogue, EveryInstalledVersionIsOfTheDb2Family)
{
    qor_run r = qor_lancer({}, [] {
        db2::dossier();
        for (int32_t id : {26, 27, 49, 60, 123, 124}) {
            // The function takes the number by address, so it is given a copy and `id` still names
            // the version in a failure message.
            int32_t n = id;
            EXPECT_EQ(cible_racine_get(&n), 2) << id;
        }
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}
