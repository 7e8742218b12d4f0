/*
** Reverse engineering over the live connection, end to end: the test
** library's catalogue queries run on a SQLite file and on the private
** PostgreSQL, the owners and objects are read for the scope, and the run
** reads only the owner and the tables kept: their columns with a domain
** per type, the views marked as views.  A name with a quote in it stays a
** name; an owner's "_" is no wildcard when its objects are listed through
** the ODBC catalogue.
*/
#include "../shell/qor_test.h"
#include "tests/modeller/targethost/base_directe.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/targethost/cible_connexion.h"
#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/cible_reverse.h"
#include "modeller/targethost/hote_int.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/vec.h"
#include "repository/api/rev.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

// Target id 520 is the number the SQLite tests pass to rev_lib_charger. The base type names
// INTEGER and TEXT come back as domain names, so their spelling and case must match the expected
// columns, as in "id:INTEGER:0".
const char* const TYP_SQLITE =
    "FILE = { TARGET ID = 520, NAME = EssaiLite, DLL E = qor_essai_cible }\n"
    "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\nCONCEPTS INTERNAL NUMBER = { }\n"
    "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, INTEGER, TEXT }\nUSER FIELD LIST = { }\n";
// Same shape for PostgreSQL under id 521. The type names are in lower case here, hence
// "id:integer:0" in the expected columns.
const char* const TYP_PG =
    "FILE = { TARGET ID = 521, NAME = EssaiPg, DLL E = qor_essai_cible }\n"
    "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\nCONCEPTS INTERNAL NUMBER = { }\n"
    "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, integer, text }\nUSER FIELD LIST = { }\n";

// Flattens the scope into a vector in the scope's own order, so a position in the result can be
// passed to portee_objets_lire as the owner's index. The pointers belong to the scope: a reverse
// run or portee_liberer takes them away, so the tests call this again after a new reading. A zero
// handle gives an empty vector.
std::vector<portee_proprietaire*> proprietaires(cible_descripteur* d)
{
    std::vector<portee_proprietaire*> v;
    uint32_t n = d->owner_scope ? vec_get_nb(qor_ctx(), d->owner_scope) : 0;
    for (uint32_t i = 0; i < n; i++) v.push_back(static_cast<portee_proprietaire*>(vec_get_ptr(qor_ctx(), d->owner_scope, i)));
    return v;
}

/* Keeps the objects named in `garder` of a list; the names it held, in order. */
std::vector<std::string> garder(hmem liste, const std::set<std::string>& gardes)
{
    std::vector<std::string> noms;
    // A zero handle is taken as an empty list, so a failed reading shows up as a wrong list of
    // names in the caller's check.
    uint32_t n = liste ? vec_get_nb(qor_ctx(), liste) : 0;
    for (uint32_t i = 0; i < n; i++) {
        auto o = static_cast<portee_objet*>(vec_get_ptr(qor_ctx(), liste, i));
        noms.push_back(o->nom);
        // The flag is written both ways, whatever the list held before: an empty set deselects the
        // whole list, and a kept name that is not in the list is ignored.
        o->selectionne = gardes.count(o->nom) ? 1 : 0;
    }
    return noms;
}

/* The SQLite test target, connected to a fresh database of the run's folder. */
void lite_connecter(const char* fichier = "essai.db")
{
    // The definition file is put in the target folder first, since the tests load the target by
    // its id right after this helper returns.
    essai::dossier_cibles({{"lite.typ", TYP_SQLITE}}, false);
    std::string base = directe::source_sqlite(fichier);
    std::string chaine = "DRIVER=" + directe::pilote_odbc("libsqlite3odbc.so") + ";DATABASE=" + base;
    // gtest's ASSERT macros need a function that returns void, which is why this helper gives
    // nothing back and the caller works on the current connection.
    ASSERT_EQ(cible_odbc_connecter_chaine(chaine.c_str(), SQL_DRIVER_NOPROMPT), 1);
}

/* The reversed schema: table name -> its columns "name:domain:null" in order; "+view" marks views. */
std::map<std::string, std::vector<std::string>> schema_lu(bd_base* b, const ii& schema)
{
    // The map sorts the tables by name, so a comparison does not depend on the order the schema
    // lists them in. The columns stay in the order of the enumeration, which the expected lists do
    // rely on.
    std::map<std::string, std::vector<std::string>> r;
    ii_enum e;
    ii t{};
    ii_enum_debut(b, &e, 0, &schema, essai::attr("repres_velq", "les_table"), &t);
    while (ii_enum_suivant(&e)) {
        std::string nom = essai::lire(b, t, "table", "nom");
        // The suffix is added before the name is used as the key, so a view and a table can't pass
        // for each other in a comparison.
        if (essai::lire(b, t, "table", "est_vue") == "1") nom += "+view";
        // Taking the reference creates the entry at once, so a table or view without columns still
        // appears, with an empty list: this is how "grands+view" gets into the result.
        auto& cols = r[nom];
        ii_enum ec;
        ii c{};
        ii_enum_debut(b, &ec, 0, &t, essai::attr("table", "les_colonne"), &c);
        while (ii_enum_suivant(&ec)) {
            ii dom{};
            // The type is read through the column's link to its domain, and "-" stands for a
            // column with no domain. For "id INTEGER NOT NULL" the line becomes "id:INTEGER:0";
            // for a nullable "nom TEXT" it is "nom:TEXT:1".
            std::string d = bdut_join(b, &c, essai::attr("colonne", "le_domaine"), &dom) ? essai::lire(b, dom, "domaine", "nom") : "-";
            cols.push_back(essai::lire(b, c, "colonne", "nom") + ":" + d + ":" + essai::lire(b, c, "colonne", "null_poss"));
        }
        // The inner enumeration is closed before the outer one moves to the next table; the tests
        // also check that no block remains after the run.
        ii_enum_fin(&ec);
    }
    ii_enum_fin(&e);
    return r;
}

TEST(ReverseDirect, SqliteTablesKeptInTheScopeAreReadWithTheirColumns)
{
    // The results are declared outside the lambda and filled through its captures as copies,
    // because the descriptor, its scope and the connection are gone when they are compared.
    std::map<std::string, std::vector<std::string>> lu;
    std::vector<std::string> tables_vues;
    std::string proprietaire;
    qor_run r = qor_lancer({}, [&] {
        lite_connecter();
        directe::executer({"CREATE TABLE client (id INTEGER NOT NULL, nom TEXT)",
                           "CREATE TABLE commande (no INTEGER, client INTEGER)",
                           "CREATE TABLE \"l'autre\" (x INTEGER)",
                           "CREATE VIEW grands AS SELECT * FROM client"});
        cible_descripteur* d = rev_lib_charger(520);
        ASSERT_NE(d, nullptr);
        // The live option is set on the descriptor before the dialog is run and before the owners
        // are read, so that both work on the open connection.
        d->options |= CIBLE_OPT_LIVE;
        ASSERT_EQ(extraction_script_dlg(d, 0), 1);
        portee_proprietaires_lire(d);
        ASSERT_EQ(proprietaires(d).size(), 1u);
        proprietaire = proprietaires(d)[0]->nom;
        // The list holds the three tables, and "commande" is the one deselected. The view is not
        // in this list, so nothing here turns it off, and it is expected in the model.
        tables_vues = garder(portee_objets_lire(d, 0, 0), {"client", "l'autre"});
        EXPECT_EQ(cible_reverse_executer(d), 1);
        EXPECT_EQ(d->owner_scope, 0u) << "the scope goes with the run";
        // The model is read here because the run below uses the same descriptor again.
        lu = schema_lu(d->phys_db, d->phys_schema_ii);
        /* Cancel pressed in the wait display while the run reads: nothing stays, no message. */
        bd_base* b = d->phys_db;
        // Counted after the first run, so the project that run created is part of the number the
        // cancelled run has to come back to.
        uint32_t projets = bd_get_nb_projet(b);
        // The hook presses Cancel from inside the run. The lambda captures nothing and reaches the
        // display through qor_ctx().
        d->before_rev = [](cible_descripteur*) { simul_progression_annuler(qor_ctx()); };
        // Emptied so that the check below sees the traces of the cancelled run alone.
        gui_journal_effacer();
        EXPECT_EQ(cible_reverse_executer(d), 0);
        EXPECT_EQ(bd_get_nb_projet(b), projets) << "the new project is removed";
        for (const gui_trace& t : gui_journal()) EXPECT_NE(t.genre, "alerte") << t.texte;
        // The library is closed first, then the connection, then the loaded targets are forgotten.
        // The other tests end in the same order, and the check on remaining blocks comes after it.
        cible_pilote_fermer(d);
        cible_deconnecter();
        cibles_oublier();
    });
    // The environment outlives the run, so the variable is cleared here to keep it from reaching
    // the tests that follow in the same process.
    unsetenv("ODBCINI");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_EQ(proprietaire, "<Unspecified>") << "SQLite has no owners";
    EXPECT_EQ(tables_vues, (std::vector<std::string>{"client", "commande", "l'autre"}));
    // "commande" is absent because it was deselected. The view is expected with an empty column
    // list, which is not the same as being left out.
    std::map<std::string, std::vector<std::string>> attendu = {
        {"client", {"id:INTEGER:0", "nom:TEXT:1"}},
        {"l'autre", {"x:INTEGER:1"}},
        {"grands+view", {}},
    };
    EXPECT_EQ(lu, attendu);
}

/* An object name is cut to the driver's length in characters, then to what its scope row
** holds in bytes, and never inside a letter. */
TEST(ReverseDirect, ScopeNamesAreCutAtWholeLetters)
{
    // One hundred letters of two bytes each in UTF-8, 200 bytes in all. The "2 *" in the substr
    // calls below turns a number of letters into a number of bytes.
    std::string e_aigu;
    for (int i = 0; i < 100; ++i) e_aigu += "\u00e9";
    struct cas {
        const char* nom;
        std::string table;
        int32_t longueur;       /* the driver's longest name, in characters */
        std::string attendu;
    };
    // First case: "t" and 9 accented letters make 10 characters; a limit of 5 leaves "t" and 4
    // letters, 9 bytes. Second case: 101 characters pass the limit of 128, but they take 201
    // bytes. "a" and 63 letters make 127 bytes, and a 64th would end at 129. The one-byte first
    // letter shifts the others to odd offsets, so a plain cut at 128 bytes would fall inside a
    // letter.
    const cas cas_[] = {
        {"cut in characters", "t" + e_aigu.substr(0, 2 * 9), 5, "t" + e_aigu.substr(0, 2 * 4)},
        {"cut to the row's bytes", "a" + e_aigu, 128, "a" + e_aigu.substr(0, 2 * 63)},
    };
    std::vector<std::vector<std::string>> lus;
    qor_run r = qor_lancer({}, [&] {
        lite_connecter("noms.db");
        cible_descripteur* d = rev_lib_charger(520);
        ASSERT_NE(d, nullptr);
        d->options |= CIBLE_OPT_LIVE;
        ASSERT_EQ(extraction_script_dlg(d, 0), 1);
        portee_proprietaires_lire(d);
        ASSERT_EQ(proprietaires(d).size(), 1u);
        for (const cas& c : cas_) {
            // Each case has its table alone in the database, created here and dropped at the end
            // of the turn, so the list read must hold exactly one name.
            directe::executer({"CREATE TABLE \"" + c.table + "\" (x INTEGER)"});
            // Set before the list is read, in place of the length the driver gave, so that one
            // connection serves both limits.
            d->max_name_len = c.longueur;
            // A reference to the slot itself, so that the zero written below reaches the scope.
            // Without that, the second case would find the list read for the first.
            hmem& liste = proprietaires(d)[0]->selections[0];
            // Values up to PORTEE_AUCUN are not vectors to free; the ones above it are handles,
            // and the vector is released before the slot is reset.
            if (liste > PORTEE_AUCUN) vec_liberer(qor_ctx(), liste);
            liste = 0;
            // Nothing is kept, as no run follows: the names returned are all this test needs.
            lus.push_back(garder(portee_objets_lire(d, 0, 0), {}));
            directe::executer({"DROP TABLE \"" + c.table + "\""});
        }
        // The scope normally goes with the run. Tests that read the owners and start no run free
        // it themselves, before the library is closed.
        portee_liberer(d);
        cible_pilote_fermer(d);
        cible_deconnecter();
        cibles_oublier();
    });
    unsetenv("ODBCINI");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    // A failed assertion inside the run stops it early and leaves fewer lists, so the size is
    // checked before lus is indexed.
    ASSERT_EQ(lus.size(), std::size(cas_));
    for (size_t i = 0; i < std::size(cas_); ++i)
        EXPECT_EQ(lus[i], std::vector<std::string>{cas_[i].attendu}) << cas_[i].nom;
}

/* What the wait display reads while a record is applied (its phase-1 callback), and after the records. */
std::vector<std::string> textes_vus;
std::string texte_attente()
{
    fenetre f = fen_get_top(qor_ctx(), FEN_DIALOGUE);
    return f ? dlg_libelle(f, 3) : "<none>";
}
// Works as a record's callback, a plain function that can capture nothing, so it writes to
// textes_vus at namespace level. It notes phase 1 alone, once per record applied, and returns 1 in
// all phases so that the run goes on.
int32_t noter_attente(bd_base*, ii*, int32_t phase, uint32_t, void*)
{
    if (phase == 1) textes_vus.push_back(texte_attente());
    return 1;
}

TEST(ReverseDirect, TheWaitDisplayNamesTheConceptOfEachRecordRead)
{
    qor_run r = qor_lancer({}, [&] {
        lite_connecter("progression.db");
        directe::executer({"CREATE TABLE client (id INTEGER NOT NULL, nom TEXT)", "CREATE TABLE commande (no INTEGER)"});
        cible_descripteur* d = rev_lib_charger(520);
        ASSERT_NE(d, nullptr);
        d->options |= CIBLE_OPT_LIVE;
        ASSERT_EQ(extraction_script_dlg(d, 0), 1);
        /* The library's records, each noting the display when its fields are stored. */
        auto premier = static_cast<const cible_enreg_rev*>(d->rev.enregistrements);
        // The library's records are const, so the callbacks are set on a copy. The descriptor
        // points into this vector from here on: it must not grow or go out of scope before the run
        // is over.
        std::vector<cible_enreg_rev> enregs(premier, premier + d->rev.nb_enregistrements);
        // Records that already have a callback keep it, since replacing it would change what the
        // library does. The field is an untyped pointer, so the compiler does not check that
        // noter_attente has the signature the run calls.
        for (cible_enreg_rev& e : enregs)
            if (!e.rappel) e.rappel = reinterpret_cast<const void*>(&noter_attente);
        d->rev.enregistrements = enregs.data();
        // Adds one last entry after the records, to show that their text has been replaced by
        // then.
        d->after_rev = [](cible_descripteur*) { textes_vus.push_back("after: " + texte_attente()); };
        // The vector is shared at namespace level, so it is emptied just before the run that is
        // checked.
        textes_vus.clear();
        EXPECT_EQ(cible_reverse_executer(d), 1);
        cible_pilote_fermer(d);
        cible_deconnecter();
        cibles_oublier();
    });
    unsetenv("ODBCINI");
    EXPECT_EQ(r.statut, 0);
    // Two tables give two "Reversing table" entries, and the three columns id, nom and no give
    // three "Reversing column" entries, the tables before the columns.
    EXPECT_EQ(textes_vus, (std::vector<std::string>{"Reversing table", "Reversing table", "Reversing column",
                                                    "Reversing column", "Reversing column", "after: Reverse"}))
        << "the records' concept while they are read, the run's own text for the passes";
}

TEST(ReverseDirect, PostgreSqlReadsOnlyTheOwnerAndTheTablesKept)
{
    std::map<std::string, std::vector<std::string>> lu;
    std::vector<std::string> noms_proprietaires, tables_s1;
    std::set<std::string> users;
    qor_run r = qor_lancer({}, [&] {
        std::string chaine = directe::chaine_pg();
        // Without a PostgreSQL connection string the run ends here as a success. The general
        // checks after it still hold, and those that need the server are passed over by the
        // QOR_PG_SOCKET test.
        if (chaine.empty()) return;
        essai::dossier_cibles({{"pg.typ", TYP_PG}}, false);
        ASSERT_EQ(cible_odbc_connecter_chaine(chaine.c_str(), SQL_DRIVER_NOPROMPT), 1);
        // The schemas are dropped first in case an interrupted run left them. Both rev_s1 and
        // rev_s2 have a table "a", with different columns, so reading the wrong owner would show
        // up in the column "autre".
        directe::executer({"DROP SCHEMA IF EXISTS rev_s1 CASCADE", "DROP SCHEMA IF EXISTS rev_s2 CASCADE",
                           "DROP SCHEMA IF EXISTS \"rev_o'k\" CASCADE", "CREATE SCHEMA rev_s1", "CREATE SCHEMA rev_s2",
                           "CREATE SCHEMA \"rev_o'k\"",
                           "CREATE TABLE rev_s1.a (id integer NOT NULL, t text)", "CREATE TABLE rev_s1.b (id integer)",
                           "CREATE TABLE rev_s1.c (n integer)", "CREATE TABLE rev_s2.a (autre text)",
                           "CREATE TABLE \"rev_o'k\".q (z integer)"});
        cible_descripteur* d = rev_lib_charger(521);
        ASSERT_NE(d, nullptr);
        d->options |= CIBLE_OPT_LIVE;
        ASSERT_EQ(extraction_script_dlg(d, 0), 1);
        portee_proprietaires_lire(d);
        uint32_t s1 = 0;
        for (portee_proprietaire* p : proprietaires(d)) {
            noms_proprietaires.push_back(p->nom);
            // Written for each owner, so whatever was selected at first is replaced and rev_s1
            // alone remains.
            p->selectionne = std::string(p->nom) == "rev_s1";
            // The name has just been added, so the size less one is this owner's index in the
            // scope: for the third owner the size is 3 and the index 2.
            if (p->selectionne) s1 = uint32_t(noms_proprietaires.size() - 1);
        }
        tables_s1 = garder(portee_objets_lire(d, s1, 0), {"a", "c"});
        EXPECT_EQ(cible_reverse_executer(d), 1);
        lu = schema_lu(d->phys_db, d->phys_schema_ii);
        ii_enum e;
        ii u{};
        // The users hang from the project, not from the schema. They are collected before the
        // second run, which is made with the owner option set.
        ii_enum_debut(d->phys_db, &e, 0, &d->phys_project_ii, essai::attr("projet", "les_user"), &u);
        while (ii_enum_suivant(&e)) users.insert(essai::lire(d->phys_db, u, "user", "nom"));
        ii_enum_fin(&e);

        /* An owner whose name holds a quote is a value in the queries, not SQL. */
        d->options |= uint32_t(CIBLE_OPT_LIVE) | uint32_t(CIBLE_OPT_REV_PROPRIETAIRE);
        // The first run took the scope with it, so the owners are read again before one can be
        // selected.
        portee_proprietaires_lire(d);
        // No object list is read for this owner: selecting it is enough for its table "q" to be
        // reversed.
        for (portee_proprietaire* p : proprietaires(d)) p->selectionne = std::string(p->nom) == "rev_o'k";
        EXPECT_EQ(cible_reverse_executer(d), 1);
        std::map<std::string, std::vector<std::string>> q = schema_lu(d->phys_db, d->phys_schema_ii);
        EXPECT_EQ(q, (std::map<std::string, std::vector<std::string>>{{"q", {"z:integer:1"}}}));
        cible_pilote_fermer(d);
        // Done while the connection is still open, since these statements go through it.
        directe::executer({"DROP SCHEMA rev_s1 CASCADE", "DROP SCHEMA rev_s2 CASCADE", "DROP SCHEMA \"rev_o'k\" CASCADE"});
        cible_deconnecter();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    if (!std::getenv("QOR_PG_SOCKET")) return;
    // The server may hold other schemas, so the test looks for each of its own names and does not
    // compare the whole list.
    for (const char* s : {"public", "rev_s1", "rev_s2", "rev_o'k"})
        EXPECT_NE(std::find(noms_proprietaires.begin(), noms_proprietaires.end(), s), noms_proprietaires.end()) << s;
    EXPECT_EQ(tables_s1, (std::vector<std::string>{"a", "b", "c"}));
    std::map<std::string, std::vector<std::string>> attendu = {
        {"a", {"id:integer:0", "t:text:1"}},
        {"c", {"n:integer:1"}},
    };
    EXPECT_EQ(lu, attendu) << "rev_s1.b left out, rev_s2 not read";
    EXPECT_TRUE(users.empty()) << "owners are not kept without \"Add object owner\"";
}

/* A library without owner and object queries lists them through the ODBC catalogue, whose owner
** argument is a search pattern: an owner whose name holds "_" lists its own objects, not those of
** an owner the wildcard would match too. */
/* A library's owners query that fails leaves no owner list (not an empty one): its message is shown,
** and the next look reads the owners again, trimmed, the empty names left out. */
TEST(ReverseDirect, AFailedOwnersQueryLeavesNoOwnerList)
{
    bool sans_liste = false;
    std::vector<std::string> noms;
    size_t messages = 0;
    qor_run r = qor_lancer({}, [&] {
        lite_connecter();
        cible_descripteur* d = rev_lib_charger(520);
        ASSERT_NE(d, nullptr);
        d->options |= CIBLE_OPT_LIVE;
        ASSERT_EQ(extraction_script_dlg(d, 0), 1);
        // The table does not exist, so the query fails when it is run, which is not the same case
        // as a query that returns no rows.
        d->owner_list_sql = "SELECT nom, nom FROM absente";
        gui_journal_effacer();
        portee_proprietaires_lire(d);
        // A zero handle means that no list was made; an empty list would have a handle of its own.
        sans_liste = d->owner_scope == 0;
        // The comparison adds 1 for an alert and 0 for any other trace, which gives the number of
        // messages shown.
        for (const gui_trace& t : gui_journal()) messages += t.genre == "alerte";
        // The first column is the owner's name, the second the name displayed. " dbo " is trimmed
        // and gives "dbo/Le dbo"; the second row's name is blank, so it is dropped although it has
        // a display name.
        d->owner_list_sql = "SELECT ' dbo ', 'Le dbo' UNION ALL SELECT '  ', 'vide'";
        portee_proprietaires_lire(d);
        for (portee_proprietaire* p : proprietaires(d)) noms.push_back(std::string(p->nom) + "/" + p->nom_affiche);
        portee_liberer(d);
        cible_pilote_fermer(d);
        cible_deconnecter();
        cibles_oublier();
    });
    unsetenv("ODBCINI");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_TRUE(sans_liste);
    EXPECT_EQ(messages, 1u) << "the SQL layer's message";
    EXPECT_EQ(noms, (std::vector<std::string>{"dbo/Le dbo"}));
}

/* A library that chooses among the server's databases at its connection (as DB2's does) keeps its
** choice for what it reads; one that chooses none is given the connection's own database. */
TEST(ReverseDirect, TheDatabaseALibraryChoseAtItsConnectionIsKept)
{
    std::string choisie, courante, donnee;
    qor_run r = qor_lancer({}, [&] {
        lite_connecter();
        cible_descripteur* d = rev_lib_charger(520);
        ASSERT_NE(d, nullptr);
        d->options |= CIBLE_OPT_LIVE;
        // Plays a library that picks its own database while connecting: it fills both name fields
        // and returns 1 for success. The dialog must then leave "SAMPLE" in place.
        d->connect = [](cible_descripteur* c) -> int32_t {
            std::snprintf(c->database_name, sizeof c->database_name, "%s", "SAMPLE");
            std::snprintf(c->database_name_copy, sizeof c->database_name_copy, "%s", "SAMPLE");
            return 1;
        };
        ASSERT_EQ(extraction_script_dlg(d, 0), 1);
        // Copied before the library is closed, as the descriptor is loaded anew just after.
        choisie = d->database_name;
        cible_pilote_fermer(d);
        d = rev_lib_charger(520);
        ASSERT_NE(d, nullptr);
        d->options |= CIBLE_OPT_LIVE;
        // An old name is put in the field without any choice at the connection, so the test shows
        // that the dialog replaces it with the connection's database and doesn't merely fill an
        // empty field.
        std::snprintf(d->database_name, sizeof d->database_name, "%s", "ancienne");
        ASSERT_EQ(extraction_script_dlg(d, 0), 1);
        donnee = d->database_name;
        courante = cible_connexion().base_courante;
        cible_pilote_fermer(d);
        cible_deconnecter();
        cibles_oublier();
    });
    unsetenv("ODBCINI");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_EQ(choisie, "SAMPLE");
    EXPECT_EQ(donnee, courante);
}

/* Informix's owners: "informix" first and once; like every owner, selected at first when it is the
** connected user. */
TEST(ReverseDirect, InformixOwnerComesFirstAndIsSelectedWhenConnectedAsIt)
{
    std::vector<std::string> noms;
    qor_run r = qor_lancer({}, [&] {
        std::string chaine = directe::chaine_pg();
        if (chaine.empty()) return;
        essai::dossier_cibles({{"pg.typ", TYP_PG}}, false);
        ASSERT_EQ(cible_odbc_connecter_chaine(chaine.c_str(), SQL_DRIVER_NOPROMPT), 1);
        std::string mdp = std::getenv("QOR_PG_MOT_DE_PASSE") ? std::getenv("QOR_PG_MOT_DE_PASSE") : "";
        // PostgreSQL has no CREATE ROLE IF NOT EXISTS, hence the look in pg_roles. The password is
        // set by a separate statement, so it is also right when the role was already there.
        directe::executer({"DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'informix') THEN "
                           "CREATE ROLE informix LOGIN; END IF; END $$",
                           "ALTER ROLE informix PASSWORD '" + mdp + "'"});
        // The role had to be created under the first user; the connection is then opened again
        // with the UID part of the string replaced, the rest staying as it was.
        cible_deconnecter();
        std::string uid = "UID=" + std::string(std::getenv("QOR_PG_UTILISATEUR"));
        chaine.replace(chaine.find(uid), uid.size(), "UID=informix");
        ASSERT_EQ(cible_odbc_connecter_chaine(chaine.c_str(), SQL_DRIVER_NOPROMPT), 1);
        cible_descripteur* d = rev_lib_charger(521);
        ASSERT_NE(d, nullptr);
        d->root_id = 6;
        // The query returns "bob" first and "informix" itself, so the expected list shows both the
        // move to the front and that the name is not added a second time.
        d->owner_list_sql = "SELECT 'bob', 'bob' UNION ALL SELECT 'informix', 'informix'";
        portee_proprietaires_lire(d);
        // A "+" marks an owner selected at first: "informix" has it as the connected user, "bob"
        // does not.
        for (portee_proprietaire* p : proprietaires(d)) noms.push_back(std::string(p->nom) + (p->selectionne ? "+" : ""));
        portee_liberer(d);
        cible_pilote_fermer(d);
        cible_deconnecter();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    if (!std::getenv("QOR_PG_SOCKET")) return;
    EXPECT_EQ(noms, (std::vector<std::string>{"informix+", "bob"}));
}

// As a search pattern, rev_a_b also matches rev_axb, the "_" standing for the "x". The two schemas
// hold tables of different names, so t2 in the list would show that the owner had been taken as a
// pattern.
TEST(ReverseDirect, AnOwnerReadThroughTheCatalogueIsNotAPattern)
{
    std::vector<std::string> tables;
    qor_run r = qor_lancer({}, [&] {
        std::string chaine = directe::chaine_pg();
        if (chaine.empty()) return;
        essai::dossier_cibles({{"pg.typ", TYP_PG}}, false);
        ASSERT_EQ(cible_odbc_connecter_chaine(chaine.c_str(), SQL_DRIVER_NOPROMPT), 1);
        directe::executer({"DROP SCHEMA IF EXISTS rev_a_b CASCADE", "DROP SCHEMA IF EXISTS rev_axb CASCADE",
                           "CREATE SCHEMA rev_a_b", "CREATE SCHEMA rev_axb", "CREATE TABLE rev_a_b.t1 (x integer)",
                           "CREATE TABLE rev_axb.t2 (y integer)"});
        cible_descripteur* d = rev_lib_charger(521);
        ASSERT_NE(d, nullptr);
        d->options |= CIBLE_OPT_LIVE;
        ASSERT_EQ(extraction_script_dlg(d, 0), 1);
        // With both queries null, the owners and objects have to come from the ODBC catalogue.
        // They are cleared after the dialog and before the first reading.
        d->owner_list_sql = nullptr;
        d->object_list_sql = nullptr;
        portee_proprietaires_lire(d);
        std::vector<portee_proprietaire*> p = proprietaires(d);
        auto a_b = std::find_if(p.begin(), p.end(), [](portee_proprietaire* o) { return std::string(o->nom) == "rev_a_b"; });
        // Checked before the iterator is turned into an index: the end iterator would give a
        // position past the last owner.
        ASSERT_NE(a_b, p.end());
        tables = garder(portee_objets_lire(d, uint32_t(a_b - p.begin()), 0), {});
        portee_liberer(d);
        cible_pilote_fermer(d);
        directe::executer({"DROP SCHEMA rev_a_b CASCADE", "DROP SCHEMA rev_axb CASCADE"});
        cible_deconnecter();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    if (!std::getenv("QOR_PG_SOCKET")) return;
    EXPECT_EQ(tables, (std::vector<std::string>{"t1"})) << "rev_axb's table is not rev_a_b's";
}

/* The ODBC bridge (the NoSQL library's target system for any ODBC source), connected. */
void pont_connecter(const std::string& chaine)
{
    essai::dossier_cibles({}, false);
    // The bridge is used as built: its library, template and type file are copied from the
    // binaries. copy_file fails when the destination exists, so the folder prepared above must not
    // hold them yet.
    for (const char* f : {"qor_nosql.so", "nosql.tpl", "odbc.typ"})
        std::filesystem::copy_file(std::filesystem::path(QOR_BIN_DIR) / "target_s" / f, std::filesystem::path("app/target_s") / f);
    // The folder is named to the host once the three files are in it.
    cibles_dossier_poser("app");
    ASSERT_EQ(cible_odbc_connecter_chaine(chaine.c_str(), SQL_DRIVER_NOPROMPT), 1);
}

/* Names a user may give PostgreSQL, read through the ODBC bridge (the NoSQL library's catalogue
** reverse) as the host's wizard hands it over: the owner and its tables listed by the host, one left
** out; each table, column, key, foreign key and index comes back under its exact name, and the
** creation script of the reversed model writes each as one identifier, the primary keys' indexes
** left to the tables' keys. */
TEST(ReverseDirect, TheOdbcBridgeKeepsEveryNameWhole)
{
    const std::string proprio = "rév \"q\" 'x'";
    std::map<std::string, std::vector<std::string>> lu;
    std::vector<std::string> listees;
    std::string script;
    qor_run r = qor_lancer({}, [&] {
        std::string chaine = directe::chaine_pg();
        if (chaine.empty()) return;
        pont_connecter(chaine);
        // The same owner as a quoted SQL identifier, its inner double quotes doubled, with the dot
        // that comes before an object's name.
        const std::string s = "\"rév \"\"q\"\" 'x'\".";
        directe::executer({"DROP SCHEMA IF EXISTS \"rév \"\"q\"\" 'x'\" CASCADE", "CREATE SCHEMA \"rév \"\"q\"\" 'x'\"",
                           "CREATE TABLE " + s + "\"Client \"\"VIP\"\"\" (id integer CONSTRAINT \"pk \"\"c\"\" ;--\" PRIMARY KEY,"
                               " \"nom; --x\" varchar(40) NOT NULL, \"prénom\" text, \"select\" integer)",
                           "CREATE TABLE " + s + "\"l'été\" (\"n°\" integer, \"client ref\" integer,"
                               " CONSTRAINT \"pk l'été\" PRIMARY KEY (\"n°\"), CONSTRAINT \"fk \"\"x\"\" /*y*/\" FOREIGN KEY"
                               " (\"client ref\") REFERENCES " + s + "\"Client \"\"VIP\"\"\" (id) ON DELETE SET NULL)",
                           "CREATE INDEX \"ix \"\"q\"\" ;--\" ON " + s + "\"l'été\" (\"client ref\" DESC)",
                           "CREATE TABLE " + s + "ab (y integer)"});
        cible_descripteur* d = rev_lib_charger(128);
        ASSERT_NE(d, nullptr);
        d->options |= CIBLE_OPT_LIVE;
        ASSERT_EQ(extraction_script_dlg(d, 0), 1);
        portee_proprietaires_lire(d);
        uint32_t indice = 0, i = 0;
        bool trouve = false;
        for (portee_proprietaire* p : proprietaires(d)) {
            // The whole name is compared, quotes and accent included, so an owner listed with its
            // name altered is not found and the assertion below stops the test.
            p->selectionne = p->nom == proprio;
            if (p->selectionne) indice = i, trouve = true;
            i++;
        }
        ASSERT_TRUE(trouve) << "the owner is listed under its name";
        listees = garder(portee_objets_lire(d, indice, 0), {"Client \"VIP\"", "l'été"});
        EXPECT_EQ(cible_reverse_executer(d), 1);
        for (const ii& t : hote::voisins(d->phys_db, &d->phys_schema_ii, essai::attr("repres_velq", "les_table"))) {
            auto& v = lu[essai::lire(d->phys_db, t, "table", "nom")];
            for (const ii& c : hote::voisins(d->phys_db, &t, essai::attr("table", "les_colonne")))
                v.push_back("col " + essai::lire(d->phys_db, c, "colonne", "nom"));
            for (const ii& k : hote::voisins(d->phys_db, &t, essai::attr("table", "les_combinaison"))) {
                std::string n = "key " + essai::lire(d->phys_db, k, "combinaison", "nom");
                ii x{};
                // A key linked to an index gets the index's name after its own; the foreign key is
                // expected without one. The plain index on "client ref" is expected as a key too,
                // with its index beside it.
                if (bdut_join(d->phys_db, &k, essai::attr("combinaison", "le_index"), &x))
                    n += " index " + essai::lire(d->phys_db, x, "index", "nom");
                v.push_back(n);
            }
            // Sorted so that the comparison does not depend on reading order; the "col" entries
            // come before the "key" ones.
            std::sort(v.begin(), v.end());
        }
        EXPECT_EQ(ddl_generer_fichier(d->phys_db, &d->phys_schema_ii, "creation.cql"), 0);
        script = essai::lire_fichier("creation.cql");
        cible_pilote_fermer(d);
        directe::executer({"DROP SCHEMA \"rév \"\"q\"\" 'x'\" CASCADE"});
        cible_deconnecter();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    if (!std::getenv("QOR_PG_SOCKET")) return;
    // Sorted here by bytes, which puts capitals before small letters, so the result does not
    // depend on the order the server gives.
    std::sort(listees.begin(), listees.end());
    EXPECT_EQ(listees, (std::vector<std::string>{"Client \"VIP\"", "ab", "l'été"}));
    std::map<std::string, std::vector<std::string>> attendu = {
        {"Client \"VIP\"", {"col id", "col nom; --x", "col prénom", "col select", "key pk \"c\" ;-- index pk \"c\" ;--"}},
        {"l'été", {"col client ref", "col n°", "key fk \"x\" /*y*/", "key ix \"q\" ;-- index ix \"q\" ;--", "key pk l'été index pk l'été"}},
    };
    EXPECT_EQ(lu, attendu);
    // A plain lower-case name such as id is written bare; the others are quoted, with inner quotes
    // doubled: Client "VIP" becomes "Client ""VIP""". Each fragment begins after the owner's name
    // or stops before it, so the owner's own spelling is not checked here.
    for (const char* ligne : {".\"Client \"\"VIP\"\"\" (\n    id int4,\n    \"nom; --x\" VARCHAR,\n    \"prénom\" text,\n",
                              ".\"l'été\" (\n    \"n°\" int4,\n    \"client ref\" int4,\n    PRIMARY KEY (\"n°\")\n);\n",
                              "CREATE INDEX IF NOT EXISTS \"ix \"\"q\"\" ;--\" ON "})
        EXPECT_NE(script.find(ligne), std::string::npos) << ligne << "\n" << script;
    // Both primary keys have names that begin with "pk", so this one search covers their two
    // indexes.
    EXPECT_EQ(script.find("CREATE INDEX IF NOT EXISTS \"pk"), std::string::npos)
        << "a primary key's index is the table's key in CQL, never a secondary index\n" << script;
}

/* Two columns whose names differ only by case are two columns to PostgreSQL, one name to the
** model: the commit refuses the reversed model, and the run ends there as a failed transaction
** does, its model taken back and the refusal told by the repository's handler (it was raised out
** of the run, as an application error). */
TEST(ReverseDirect, AModelTheCommitRefusesEndsTheRunWithTheRepositorysReport)
{
    // Starts at a value that is neither of the run's results, so a run that was not reached can't
    // pass for one that was refused.
    int resultat = -1;
    bool projet_repris = false;
    qor_run r = qor_lancer({}, [&] {
        std::string chaine = directe::chaine_pg();
        if (chaine.empty()) return;
        pont_connecter(chaine);
        directe::executer({"DROP SCHEMA IF EXISTS rev_casse CASCADE", "CREATE SCHEMA rev_casse",
                           "CREATE TABLE rev_casse.t (\"A\" integer, a integer)"});
        cible_descripteur* d = rev_lib_charger(128);
        ASSERT_NE(d, nullptr);
        d->options |= CIBLE_OPT_LIVE;
        ASSERT_EQ(extraction_script_dlg(d, 0), 1);
        portee_proprietaires_lire(d);
        for (portee_proprietaire* p : proprietaires(d)) p->selectionne = std::string(p->nom) == "rev_casse";
        bd_base* b = data_base_courante(qor_ctx());
        // Counted before the run; the same number afterwards shows that the refused model's
        // project was removed.
        uint32_t projets = bd_get_nb_projet(b);
        resultat = cible_reverse_executer(d);
        projet_repris = bd_get_nb_projet(b) == projets;
        cible_pilote_fermer(d);
        // The refusal concerns the model and not the server's connection, which is still used here
        // to drop the schema.
        directe::executer({"DROP SCHEMA rev_casse CASCADE"});
        cible_deconnecter();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0) << "no application error";
    EXPECT_EQ(r.blocs_restants, 0u);
    if (!std::getenv("QOR_PG_SOCKET")) return;
    EXPECT_EQ(resultat, 0);
    EXPECT_TRUE(projet_repris);
}

}  // namespace
