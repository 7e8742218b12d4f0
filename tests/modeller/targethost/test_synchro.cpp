/*
** Synchronisation end to end over a live database: a schema reversed from
** SQLite (and from the private PostgreSQL when it runs), then changed in
** the model (a column added, a column's type changed, a table dropped),
** is synchronised towards the database: the report's sections and lines,
** the script in its order, the script run on the database, and a second
** synchronisation that finds nothing left to do.  The other direction
** updates the model from the database.  The wizard is answered by a
** script: its scope page follows only the connection, and a schema of
** another open model can stand for the database; its first page is shown
** on Qt (offscreen) and checked in its pixels.
*/
#include "../shell/qor_test.h"
#include "tests/modeller/targethost/base_directe.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/targethost/cible_connexion.h"
#include "modeller/targethost/cible_reverse.h"
#include "modeller/targethost/cible_synchro.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/vec.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"
#include "../../platform/base/gui/png_lu.h"

#include <regex>
#include <sstream>

namespace {

/* The plain SQL of the live targets; PostgreSQL alters a column's type, SQLite cannot. */
const char* const GABARIT_COMMUN =
    "nom_code        ATTR nom_code;\n"
    "type            USERFN type;\n"
    "col_def         TEMPL \"$nom_code; $type;\";\n"
    "colonnes_def    CONN colonnes CHILD=col_def SEP=\", \";\n"
    "table_nom       CONN table CHILD=nom_code;\n"
    "ddl_header      TEMPL \"-- header$n;\";\n"
    "creer_table     TEMPL \"CREATE TABLE $nom_code; ($colonnes_def;);$n;\";\n"
    "detruire_table  TEMPL \"DROP TABLE $nom_code;;$n;\";\n"
    "ajouter_colonne TEMPL \"ALTER TABLE $table_nom; ADD COLUMN $col_def;;$n;\";\n"
    "detruire_colonne TEMPL \"ALTER TABLE $table_nom; DROP COLUMN $nom_code;;$n;\";\n"
    "renommer_colonne TEMPL \"ALTER TABLE $table_nom; RENAME COLUMN $nom_code; TO $0;;$n;\";\n";
// PostgreSQL gets the common entries plus modifier_colonne, the one that lets a changed type reach
// the script. With GABARIT_COMMUN alone the same change ends as the message Column "client" not
// modified/renamed; with this text it becomes ALTER TABLE commande ALTER COLUMN client TYPE text.
const std::string GABARIT_PG =
    std::string(GABARIT_COMMUN) + "modifier_colonne TEMPL \"ALTER TABLE $table_nom; ALTER COLUMN $nom_code; TYPE $type;;$n;\";\n";

// Builds the text of a .typ file. The id must be the number later given to reverser or
// essai::modele_creer, and gabarit must name a file put in the same folder: typ(520, "EssaiLite",
// "lite.tpl", ...) begins with FILE = { TARGET ID = 520, NAME = EssaiLite and goes with the
// lite.tpl written beside it. The types are inserted as given, so their spelling must be the one
// the database uses.
std::string typ(int id, const char* nom, const char* gabarit, const char* types)
{
    return "FILE = { TARGET ID = " + std::to_string(id) + ", NAME = " + nom +
           ", DLL E = qor_essai_cible, TEMPLATE = " + gabarit + " }\n"
           "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\nCONCEPTS INTERNAL NUMBER = { }\n"
           "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, " + types + " }\nUSER FIELD LIST = { }\n";
}

/* The live database reversed into a new schema of the work database. */
struct modele_lu {
    // Stays null when the target could not be loaded; the tests assert on it before they touch the
    // schema.
    bd_base* b = nullptr;
    ii schema{};
};
/* Only the objects of `proprietaire` (when given) are read. */
void portee_poser(cible_descripteur* d, const char* proprietaire)
{
    // Without an owner the scope is left as the descriptor has it, which is what the SQLite tests
    // use; the PostgreSQL test names its own schema.
    if (!proprietaire) return;
    portee_proprietaires_lire(d);
    // The owners must have been read just before, since the loop marks the entries of that vector.
    // A descriptor still without one counts as zero owners and nothing is marked.
    for (uint32_t i = 0, n = d->owner_scope ? vec_get_nb(qor_ctx(), d->owner_scope) : 0; i < n; i++) {
        auto p = static_cast<portee_proprietaire*>(vec_get_ptr(qor_ctx(), d->owner_scope, i));
        // Each entry is set one way or the other, so an owner selected beforehand is also switched
        // off when its name differs. The std::string makes this a comparison of contents, not of
        // pointers.
        p->selectionne = std::string(p->nom) == proprietaire;
    }
}

// Needs the connection already open and the target folder in place. The steps depend on each
// other: the live option is set before the extraction dialog step, the owners are narrowed after
// it, and the reverse then reads what is left in scope.
modele_lu reverser(int32_t id, const char* proprietaire = nullptr)
{
    modele_lu r;
    cible_descripteur* d = rev_lib_charger(id);
    EXPECT_NE(d, nullptr);
    // EXPECT_NE records the failure but does not stop, and ASSERT cannot be used in a function
    // that returns a value; hence this explicit exit with an empty result.
    if (!d) return r;
    d->options |= CIBLE_OPT_LIVE;
    EXPECT_EQ(extraction_script_dlg(d, 0), 1);
    portee_poser(d, proprietaire);
    EXPECT_EQ(cible_reverse_executer(d), 1);
    // The work database and its schema are taken out of the descriptor before it is closed. They
    // outlive it: the callers go on changing and comparing this model.
    r.b = d->phys_db;
    r.schema = d->phys_schema_ii;
    cible_pilote_fermer(d);
    return r;
}

// Walks one collection of an owner and compares names. The child class is deduced from the
// owner's: repres_velq gives table, and whatever else gives colonne, so it serves for the tables
// of a schema and the columns of a table. Without a match the result is a zeroed ii.
ii trouver(bd_base* b, const ii& proprio, const char* c, const char* coll, const std::string& nom)
{
    ii_enum e;
    ii x{}, r{};
    ii_enum_debut(b, &e, 0, &proprio, essai::attr(c, coll), &x);
    // The enumeration writes each member into x, whose address it was given at the start, so a
    // match has to be copied into r. The walk goes on to its end, and with two equal names the
    // last one wins.
    while (ii_enum_suivant(&e))
        if (essai::lire(b, x, c == std::string("repres_velq") ? "table" : "colonne", "nom") == nom) r = x;
    ii_enum_fin(&e);
    return r;
}

/* The three changes of the model: a column added, a column's type, a table dropped. */
void modele_changer(const modele_lu& m, const char* type_texte)
{
    bd_base* b = m.b;
    // The lookups are done before the transaction opens. Two objects are called "client": the
    // table, sought in the schema, and the column of commande, sought among that table's columns.
    ii client = trouver(b, m.schema, "repres_velq", "les_table", "client");
    ii commande = trouver(b, m.schema, "repres_velq", "les_table", "commande");
    ii vieille = trouver(b, m.schema, "repres_velq", "les_table", "vieille");
    ii cle_client = trouver(b, commande, "table", "les_colonne", "client");
    ii texte_dom{};
    ii nom = trouver(b, client, "table", "les_colonne", "nom");
    // The domain of client.nom is borrowed for the new column and for the changed one, so no
    // domain has to be created. The next check makes sure it is the text type expected, "TEXT" on
    // SQLite and "text" on PostgreSQL; otherwise the expected scripts would not hold.
    ASSERT_TRUE(bdut_join(b, &nom, essai::attr("colonne", "le_domaine"), &texte_dom));
    ASSERT_EQ(essai::lire(b, texte_dom, "domaine", "nom"), type_texte);
    // All the edits stand between this call and bd_log_fin2, as one named transaction.
    bd_log_debut_nommer(b, "changes");
    ii ville{};
    // The new column is created under the schema, then linked both to the schema and to its table.
    // The link to client is what makes it appear in les_colonne of that table, the collection that
    // contenu reads.
    bdut_add_hier(b, &ville, essai::comp("colonne"), &m.schema);
    essai::lien(b, ville, "colonne", "le_repres_velq", m.schema);
    essai::lien(b, ville, "colonne", "le_table", client);
    essai::texte(b, ville, "colonne", "nom", "ville");
    essai::texte(b, ville, "colonne", "nom_code", "ville");
    essai::entier(b, ville, "colonne", "sequence", 30);
    essai::lien(b, ville, "colonne", "le_domaine", texte_dom);
    // A column's type is changed by pointing it to another domain. The report shows this as a
    // difference of the "domain" descriptor, INTEGER against TEXT.
    essai::lien(b, cle_client, "colonne", "le_domaine", texte_dom);
    // The table is destroyed last here, yet the expected scripts begin with its DROP: the order of
    // the script does not follow the order of the edits.
    bdut_detruire(b, &vieille);
    bd_log_fin2(b, 0);
}

struct resultat {
    // Holds what cible_synchro_comparer returned, or 0 when the target could not be opened.
    int ok = 0;
    // True when the file name queued for the script was used up, which means that the run asked
    // where to save one.
    bool script_demande = false;
    std::string rapport, script;
};

/* Synchronisation of the model's schema with the database, every decision dialog accepted. */
resultat synchroniser(const modele_lu& m, uint32_t options, const char* script = "synchro.sql",
                      const char* proprietaire = nullptr)
{
    resultat r;
    // Both files are removed first because a run may write no script. The text read back at the
    // end would otherwise be that of an earlier run.
    std::filesystem::remove("synchro.txt");
    std::filesystem::remove(script);
    // Unlike reverser, which loads a target by its number, this opens the one of an existing model
    // on its own schema.
    cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 1);
    EXPECT_NE(d, nullptr);
    if (!d) return r;
    // The direction comes from the caller: with SYNCHRO_OPT_VERS_BASE the database is to follow
    // the model, and with 0 the model is updated from the database.
    d->options |= CIBLE_OPT_LIVE | options;
    EXPECT_EQ(extraction_script_dlg(d, 0), 1);
    portee_poser(d, proprietaire);
    // The wizard is bypassed here, so the report file it would have asked for has to be opened by
    // hand before the comparison writes to it.
    EXPECT_EQ(es_ouvrir2(qor_ctx(), nullptr, &d->synchro_report, ES_FICHIER, 0, "synchro.txt", nullptr), 0);
    fic_script_ajouter(script);
    // The answers are queued before the call because the comparison returns only once its dialogs
    // are done. Sixty is a margin, not a count to be matched: those left over are erased below, so
    // that they cannot answer the dialogs of a later run.
    for (int i = 0; i < 60; ++i) gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 1); });
    r.ok = cible_synchro_comparer(d);
    // Must be read before fic_script_vider, which empties the queue and would make it look as if a
    // script had been asked for.
    r.script_demande = fic_script_restant() == 0;
    gui_repondeurs_effacer();
    fic_script_vider();
    // The report may already have been closed by the run, so it is released only if still open.
    // The texts are read after this and after the descriptor's closing.
    if (es_est_ouvert(&d->synchro_report)) es_abandonner(qor_ctx(), &d->synchro_report);
    cible_pilote_fermer(d);
    r.rapport = essai::lire_fichier("synchro.txt");
    r.script = essai::lire_fichier(script);
    return r;
}

/* The report without its header's date and interface lines. */
std::string sans_entete(const std::string& t)
{
    std::string r;
    std::istringstream in(t);
    for (std::string l; std::getline(in, l);) {
        // rfind with position 0 tests whether the line starts with the text, without searching the
        // rest. The two kinds of line left out vary from run to run; the others are compared
        // exactly.
        if (l.rfind("Generated on", 0) == 0 || l.rfind("By ", 0) == 0) continue;
        // getline removes the line end, so it is put back. A last line without one gains it: "By
        // x\nNone" gives "None\n".
        r += l + "\n";
    }
    return r;
}

/* A script after its header's comment block (which holds the date). */
std::string corps(const std::string& script)
{
    size_t p = script.find("*/\n");
    // The 3 is the length of the marker itself, two signs and a line end. The search stops at the
    // first end of comment, so later comments stay in the text, and a script without a header is
    // returned whole.
    return p == std::string::npos ? script : script.substr(p + 3);
}

/* The report's common frame: the header, the model's section (`qor`), the physical section, the
** messages when a script was written (null: none was). */
std::string rapport_attendu(const std::string& qor, const std::string& physique, const char* messages,
                            const char* fichier_qor = "(2.1) Untitled1", const char* fichier_phys = "(3.1) Untitled1")
{
    const std::string etoiles = "**********************************************************\n";
    // Each title stands between two rows of stars with an empty line before and after, so the
    // exact spacing of the report is part of what the tests check.
    auto section = [&](const std::string& t) { return "\n" + etoiles + t + "\n" + etoiles + "\n"; };
    // The numbers in the file names follow the order in which the models were opened. When the
    // model is reversed first and the physical side is read during the run, the model is (2.1) and
    // the other (3.1); a test that creates the database's side first passes them the other way
    // round.
    std::string r = section(std::string("Synchronization\nQOR schema       : \"Untitled1\"\nQOR file         : \"") + fichier_qor +
                            "\"\nPhysical schema  : \"Untitled1\"\nPhysical file    : \"" + fichier_phys + "\"");
    r += section("Modifications to the QOR schema") + qor;
    r += section("Modifications to the physical schema") + physique;
    // Null and the empty string differ: null leaves the section out, as when nothing was
    // generated, while "" expects its title with nothing under it, as in the Oracle case.
    if (messages) r += section("DDL generation messages") + messages;
    return r + section("End");
}

/* The statements of a script: comments left out, one per ';'. */
std::vector<std::string> instructions(const std::string& script)
{
    // [\s\S] is used because a dot does not match a line end in these expressions, and the lazy *?
    // stops at the first end of comment instead of swallowing the statements up to the last one.
    std::string t = std::regex_replace(script, std::regex(R"(/\*[\s\S]*?\*/)"), "");
    t = std::regex_replace(t, std::regex(R"(--[^\n]*)"), "");
    std::vector<std::string> v;
    std::istringstream in(t);
    // The text is cut at each semicolon, so it must hold none inside a literal. "-- header\nDROP
    // TABLE vieille;\nALTER TABLE client ADD COLUMN ville TEXT;\n" gives two statements; the line
    // end left after the last semicolon is trimmed to nothing and dropped.
    for (std::string s; std::getline(in, s, ';');) {
        s = std::regex_replace(s, std::regex(R"(^\s+|\s+$)"), "");
        if (!s.empty()) v.push_back(s);
    }
    return v;
}

/* The table -> "column:type" lines of a schema. */
std::map<std::string, std::vector<std::string>> contenu(bd_base* b, const ii& schema)
{
    // The map sorts the tables by name, so the order in which they are enumerated does not matter
    // to a comparison. The columns stay in a vector in their enumeration order, and there the
    // order counts.
    std::map<std::string, std::vector<std::string>> r;
    ii_enum e;
    ii t{};
    ii_enum_debut(b, &e, 0, &schema, essai::attr("repres_velq", "les_table"), &t);
    while (ii_enum_suivant(&e)) {
        // Indexing creates the entry at once, so a table without columns still appears, with an
        // empty list, and is counted by size().
        auto& cols = r[essai::lire(b, t, "table", "nom")];
        ii_enum ec;
        ii c{};
        ii_enum_debut(b, &ec, 0, &t, essai::attr("table", "les_colonne"), &c);
        while (ii_enum_suivant(&ec)) {
            ii dom{};
            // A column without a domain is written with "-", as "x:-", rather than left out or
            // given the type of the column before it.
            std::string dn = bdut_join(b, &c, essai::attr("colonne", "le_domaine"), &dom) ? essai::lire(b, dom, "domaine", "nom") : "-";
            cols.push_back(essai::lire(b, c, "colonne", "nom") + ":" + dn);
        }
        ii_enum_fin(&ec);
    }
    ii_enum_fin(&e);
    return r;
}

// The starting point shared by the SQLite tests. Its types are spelled as in their .typ text, and
// vieille is the table that one side or the other loses.
const std::vector<std::string> BASE_SQLITE = {
    "CREATE TABLE client (id INTEGER NOT NULL, nom TEXT)", "CREATE TABLE commande (no INTEGER, client INTEGER)",
    "CREATE TABLE vieille (x INTEGER)"};

// Two runs with the script executed in between. The column type is the interesting part: the
// template has no statement for it, so it must be reported, be left out of the script, and be
// found again by the second run.
TEST(Synchro, SqliteChangesOfTheModelBecomeTheScriptThatBringsTheDatabaseInLine)
{
    resultat premier, second;
    std::string apres_script;
    std::map<std::string, std::vector<std::string>> relu;
    // The work is done inside the launched program and its results are carried out in captured
    // variables. An ASSERT that fails in the lambda leaves only the lambda, and the checks after
    // it still run.
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"lite.typ", typ(520, "EssaiLite", "lite.tpl", "INTEGER, INTEGER, TEXT, TEXT")}, {"lite.tpl", GABARIT_COMMUN}}, false);
        // A database left by an earlier execution would already hold these tables, and the CREATE
        // TABLE statements would fail.
        std::filesystem::remove("synchro_lite.db");
        std::string base = directe::source_sqlite("synchro_lite.db");
        ASSERT_EQ(cible_odbc_connecter_chaine(("DRIVER=" + directe::pilote_odbc("libsqlite3odbc.so") + ";DATABASE=" + base).c_str(),
                                              SQL_DRIVER_NOPROMPT), 1);
        directe::executer(BASE_SQLITE);
        modele_lu m = reverser(520);
        ASSERT_TRUE(m.b);
        // Counted before the runs because a synchronisation with the connection reverses it into a
        // schema of its own; the count must be the same again once the run is over.
        uint32_t projets = bd_get_nb_projet(m.b);
        modele_changer(m, "TEXT");
        premier = synchroniser(m, SYNCHRO_OPT_VERS_BASE);
        EXPECT_EQ(bd_get_nb_projet(m.b), projets) << "the physical schema reversed for the run is gone";
        // The script goes through the same connection, cut into single statements. The next run
        // therefore compares the model with the database as the script left it.
        directe::executer(instructions(premier.script));
        second = synchroniser(m, SYNCHRO_OPT_VERS_BASE, "second.sql");
        // A fresh reverse, so that the final check looks at the database itself and not at the
        // model it was compared with.
        modele_lu l = reverser(520);
        relu = contenu(l.b, l.schema);
        cible_deconnecter();
        cibles_oublier();
    });
    // The environment belongs to the whole process; the variable is cleared so that it does not
    // reach the tests that follow.
    unsetenv("ODBCINI");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_EQ(premier.ok, 1);
    // Expected in both reports, word for word: SQLite keeps INTEGER for commande.client, so the
    // second run meets the same difference as the first.
    const std::string type_garde = "Table \"commande\" \n- Column \"client\" modified\n\tdomain\tINTEGER\tTEXT\n";
    EXPECT_EQ(sans_entete(premier.rapport),
              rapport_attendu("None\n",
                              "\tDescriptor\tNew Value\tOld Value\n\n"
                              "Table \"vieille\" deleted\nTable \"client\" \n- Column \"ville\" added\n" + type_garde,
                              "Column \"client\" not modified/renamed.\n"));
    EXPECT_EQ(corps(premier.script), "-- header\nDROP TABLE vieille;\nALTER TABLE client ADD COLUMN ville TEXT;\n")
        << "the drop first; SQLite has no statement for a column's type";
    // vieille is gone and ville has arrived, but commande.client is still INTEGER: this is the
    // database after the script, not the model.
    std::map<std::string, std::vector<std::string>> attendu = {
        {"client", {"id:INTEGER", "nom:TEXT", "ville:TEXT"}}, {"commande", {"no:INTEGER", "client:INTEGER"}}};
    EXPECT_EQ(relu, attendu);
    EXPECT_EQ(second.ok, 1);
    EXPECT_EQ(sans_entete(second.rapport),
              rapport_attendu("None\n", "\tDescriptor\tNew Value\tOld Value\n\n" + type_garde,
                              "Column \"client\" not modified/renamed.\n"))
        << "only what the database could not take is left";
}

// Here the database moves and the model follows. Three runs on the same pair: an evaluation, the
// real update, then the opposite direction to prove that the two sides agree.
TEST(Synchro, TheOtherDirectionUpdatesTheModelAndWritesNoScript)
{
    resultat vers_modele, evaluation, apres;
    std::map<std::string, std::vector<std::string>> modele_avant, modele_apres;
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"lite.typ", typ(520, "EssaiLite", "lite.tpl", "INTEGER, INTEGER, TEXT, TEXT")}, {"lite.tpl", GABARIT_COMMUN}}, false);
        std::filesystem::remove("autre_sens.db");
        std::string base = directe::source_sqlite("autre_sens.db");
        ASSERT_EQ(cible_odbc_connecter_chaine(("DRIVER=" + directe::pilote_odbc("libsqlite3odbc.so") + ";DATABASE=" + base).c_str(),
                                              SQL_DRIVER_NOPROMPT), 1);
        directe::executer(BASE_SQLITE);
        modele_lu m = reverser(520);
        ASSERT_TRUE(m.b);
        // These statements come after the reverse, so the model still has vieille and knows
        // nothing of nouvelle.
        directe::executer({"CREATE TABLE nouvelle (a INTEGER)", "DROP TABLE vieille"});
        modele_avant = contenu(m.b, m.schema);
        /* Evaluate Impact: the report says what would change, the model stays. */
        evaluation = synchroniser(m, SYNCHRO_OPT_EVALUER);
        EXPECT_EQ(contenu(m.b, m.schema), modele_avant);
        // This has to follow the evaluation: once the model is updated there is no difference left
        // for an evaluation to report, and the two reports could not be compared.
        vers_modele = synchroniser(m, 0);
        modele_apres = contenu(m.b, m.schema);
        // Run towards the database on purpose: if the update had missed something, it would appear
        // here as a change and ask for a script.
        apres = synchroniser(m, SYNCHRO_OPT_VERS_BASE);
        cible_deconnecter();
        cibles_oublier();
    });
    unsetenv("ODBCINI");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_EQ(vers_modele.ok, 1);
    EXPECT_FALSE(vers_modele.script_demande) << "no difference left on the physical side: no script asked for";
    EXPECT_EQ(vers_modele.script, "");
    EXPECT_EQ(sans_entete(vers_modele.rapport), rapport_attendu("\tDescriptor\tNew Value\tOld Value\n\nTable \"vieille\" deleted\nTable \"nouvelle\" added\n",
                                                          "None\n", nullptr)) << vers_modele.rapport;
    // The evaluation announces exactly what the update then does; outside the header lines that
    // sans_entete removes, nothing in the report tells the two apart.
    EXPECT_EQ(sans_entete(evaluation.rapport), sans_entete(vers_modele.rapport));
    std::map<std::string, std::vector<std::string>> attendu = {
        {"client", {"id:INTEGER", "nom:TEXT"}}, {"commande", {"no:INTEGER", "client:INTEGER"}}, {"nouvelle", {"a:INTEGER"}}};
    EXPECT_EQ(modele_apres, attendu);
    EXPECT_EQ(sans_entete(apres.rapport), rapport_attendu("None\n", "None\n", nullptr)) << "nothing left to do";
    EXPECT_EQ(apres.script, "");
}

// Pages are numbered from 0, so page(2) is the third one. It gives 0 when no wizard is running, so
// it makes sense only inside the answer given to the wizard; the callers assert on it before using
// the window.
fenetre page(int32_t i)
{
    onglet_descripteur* o = synchro_assistant_en_cours();
    return o ? onglet_page_fenetre(o, i) : 0;
}

// Looks for a trace whose whole text is equal, not one that contains it. The callers clear the
// journal before the run, so a message of an earlier run cannot count.
bool journal_contient(const std::string& texte)
{
    for (const gui_trace& t : gui_journal())
        if (t.texte == texte) return true;
    return false;
}

TEST(Synchro, TheWizardChoosesTheDirectionAndAsksForTheReportThenTheScript)
{
    std::string rapport, script, titre_rapport, propose_rapport;
    int32_t concepts = 0, proprietaires = 0;
    bool suivant_actif = false, termine = false;
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"lite.typ", typ(520, "EssaiLite", "lite.tpl", "INTEGER, INTEGER, TEXT, TEXT")}, {"lite.tpl", GABARIT_COMMUN}}, false);
        std::filesystem::remove("assistant.db");
        std::string base = directe::source_sqlite("assistant.db");
        ASSERT_EQ(cible_odbc_connecter_chaine(("DRIVER=" + directe::pilote_odbc("libsqlite3odbc.so") + ";DATABASE=" + base).c_str(),
                                              SQL_DRIVER_NOPROMPT), 1);
        directe::executer(BASE_SQLITE);
        modele_lu m = reverser(520);
        ASSERT_TRUE(m.b);
        // Dropped in the database after the reverse. Towards the database, the table that the
        // model still has must be created again, which is the script expected at the end.
        directe::executer({"DROP TABLE vieille"});
        /* Cancelled on its first page: nothing is asked, nothing written. */
        std::filesystem::remove("synchro.txt");
        // Button 2 cancels and button 1 accepts, here as in the other wizard tests.
        gui_repondre_dialogue([](fenetre w) { simul_presser(w, 2); });
        cible_synchro_schema(m.b, &m.schema, 0);
        EXPECT_FALSE(std::filesystem::exists("synchro.txt"));
        // This answer runs while cible_synchro_schema is waiting in its wizard. It walks the four
        // pages in order, because the state of a page's items and of the Next button depends on
        // the choices made before it.
        gui_repondre_dialogue([&](fenetre w) {
            fenetre p1 = page(0);
            ASSERT_NE(p1, 0u);
            EXPECT_EQ(dlg_libelle(p1, 11), "Connected");
            suivant_actif = dlg_est_actif_item(w, BOUTON_SUIVANT) != 0;
            simul_presser(w, BOUTON_SUIVANT);
            fenetre p2 = page(1);
            ASSERT_NE(p2, 0u);
            // Item 7 of the options page is the radio that updates the database. Without it the
            // model would lose vieille and no script would be asked for. Item numbers belong to a
            // page: 7 is something else on the first and on the fourth.
            simul_presser(p2, 7);
            simul_presser(w, BOUTON_SUIVANT);
            fenetre p3 = page(2);
            ASSERT_NE(p3, 0u);
            concepts = liste_get_nb(p3, 11);
            EXPECT_EQ(dlg_libelle(p3, 31), "Evaluate Impact");
            EXPECT_EQ(dlg_est_montre_item(p3, 31), 0) << "the connection has a page after this one";
            EXPECT_EQ(dlg_est_actif_item(w, BOUTON_SUIVANT), 1);
            simul_presser(w, BOUTON_SUIVANT);
            fenetre p4 = page(3);
            ASSERT_NE(p4, 0u);
            EXPECT_EQ(dlg_est_montre_item(p4, 5), 0) << "no object scope: every object, no lists";
            EXPECT_EQ(dlg_est_montre_item(p4, 31), 1);
            // The check box is tried both ways: checked, it shows the lists and lets the owners be
            // counted; unchecked again below, it hides them and leaves the run with every object.
            simul_cocher(p4, 7, 1);
            EXPECT_EQ(dlg_est_montre_item(p4, 5), 1);
            proprietaires = liste_get_nb(p4, 5);
            simul_cocher(p4, 7, 0);
            EXPECT_EQ(dlg_est_montre_item(p4, 11), 0);
            simul_presser(w, 1);
        });
        // Queued after the wizard's own answer, since answers are taken in the order given: the
        // first dialog is the wizard, the next ones are those of the run.
        for (int i = 0; i < 20; ++i) gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 1); });
        // The names are handed out in the order of the requests, so the report's must come before
        // the script's.
        fic_script_ajouter("rapport.txt");
        fic_script_ajouter("script.sql");
        gui_journal_effacer();
        cible_synchro_schema(m.b, &m.schema, 0);
        // The last request is the one kept, so despite their names these two variables receive the
        // title and the proposed name of the script's dialog.
        titre_rapport = fic_script_derniere_demande().titre;
        propose_rapport = fic_script_derniere_demande().nom_propose;
        termine = journal_contient("Synchronization completed.");
        gui_repondeurs_effacer();
        fic_script_vider();
        rapport = essai::lire_fichier("rapport.txt");
        script = essai::lire_fichier("script.sql");
        cible_deconnecter();
        cibles_oublier();
    });
    unsetenv("ODBCINI");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_TRUE(suivant_actif) << "connected: the source is valid";
    EXPECT_EQ(concepts, 16);
    EXPECT_GT(proprietaires, 0) << "the owners are read from the connection";
    EXPECT_TRUE(termine);
    EXPECT_EQ(titre_rapport, "Save SQL Script As") << "the last file asked for is the script";
    EXPECT_EQ(propose_rapport, "synchro.sql");
    EXPECT_NE(rapport.find("Table \"vieille\" added"), std::string::npos) << rapport;
    EXPECT_EQ(corps(script), "-- header\nCREATE TABLE vieille (x INTEGER);\n");
}

// The physical side is another open model, so no connection is made in this test. The wizard then
// ends on its third page, where the Evaluate Impact button takes the place of Next.
TEST(Synchro, ASchemaOfAnOpenModelIsThePhysicalSideWithoutTheScopePage)
{
    std::vector<std::string> lignes;
    std::string titre_base, rapport;
    // Each of these starts at the opposite of what is expected, as does the count of 99 tables
    // below, so an answer that never ran cannot pass for a success.
    bool suivant_sans_choix = true, suivant_choisi = false, dernier_suivant = true, evaluer_montre = false;
    bool termine = false;
    size_t tables_modele = 99;
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"lite.typ", typ(520, "EssaiLite", "lite.tpl", "INTEGER, INTEGER, TEXT, TEXT")}, {"lite.tpl", GABARIT_COMMUN}}, false);
        // The database's side holds one table and the model none, so the single difference is
        // "seule". If the evaluation changed the model, its table count would no longer be 0.
        essai::modele physique = essai::modele_creer(520);
        physique.table("seule");
        essai::modele m = essai::modele_creer(520);
        gui_repondre_dialogue([&](fenetre w) {
            fenetre p1 = page(0);
            ASSERT_NE(p1, 0u);
            simul_cocher(p1, 7, 1);
            suivant_sans_choix = dlg_est_actif_item(w, BOUTON_SUIVANT) != 0;
            // The answer for the list of schemas is queued just before the button that opens it.
            // The general answers are added later in this same callback; placed earlier, one of
            // them would accept the list before a row is chosen.
            gui_repondre_dialogue([&](fenetre choix) {
                for (int32_t i = 0; i < liste_get_nb(choix, 4); ++i) {
                    char t[256] = "";
                    liste_get_texte(choix, 4, i, 0, t, sizeof t);
                    lignes.push_back(t);
                }
                simul_liste_choisir(choix, 4, 0);
                simul_presser(choix, 1);
            });
            simul_presser(p1, 14);
            titre_base = dlg_libelle(p1, 12);
            suivant_choisi = dlg_est_actif_item(w, BOUTON_SUIVANT) != 0;
            // Two steps lead from the first page to the third; the options page between them is
            // left at its defaults.
            simul_presser(w, BOUTON_SUIVANT);
            simul_presser(w, BOUTON_SUIVANT);
            fenetre p3 = page(2);
            ASSERT_NE(p3, 0u);
            dernier_suivant = dlg_est_actif_item(w, BOUTON_SUIVANT) != 0;
            evaluer_montre = dlg_est_montre_item(p3, 31) != 0;
            /* Whatever the run asks once the wizard is done. */
            for (int i = 0; i < 20; ++i) gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 1); });
            // The evaluation is started from the page's own button, not from the wizard's button
            // 1, and this also closes the wizard.
            simul_presser(p3, 31);
        });
        fic_script_ajouter("rapport_schema.txt");
        gui_journal_effacer();
        cible_synchro_schema(m.b, &m.schema, 0);
        termine = journal_contient("Synchronization completed.");
        gui_repondeurs_effacer();
        fic_script_vider();
        rapport = essai::lire_fichier("rapport_schema.txt");
        tables_modele = contenu(m.b, m.schema).size();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_FALSE(suivant_sans_choix) << "no schema chosen yet";
    EXPECT_EQ(lignes.size(), 1u) << "the other model's root only, not the QOR schema's own: "
                                 << ::testing::PrintToString(lignes);
    EXPECT_FALSE(titre_base.empty());
    EXPECT_TRUE(suivant_choisi);
    EXPECT_FALSE(dernier_suivant) << "no scope page without the connection";
    EXPECT_TRUE(evaluer_montre);
    EXPECT_TRUE(termine);
    EXPECT_NE(rapport.find("Table \"seule\""), std::string::npos) << rapport;
    EXPECT_EQ(tables_modele, 0u) << "evaluated only: the model is unchanged";
}

TEST(Synchro, OnQtTheFirstPageShowsItsPictureAndTheConnection)
{
    // Set before the launch, because the program picks its interface as it starts. The backend's
    // name is read back inside, so that a run on another interface cannot satisfy the test.
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    qor_run r = qor_lancer({}, [&] {
        backend = gui_backend();
        essai::dossier_cibles({{"lite.typ", typ(520, "EssaiLite", "lite.tpl", "INTEGER, INTEGER, TEXT, TEXT")}, {"lite.tpl", GABARIT_COMMUN}}, false);
        essai::modele m = essai::modele_creer(520);
        gui_repondre_dialogue([&](fenetre w) {
            // The picture is taken while the page is on screen and examined after the program has
            // ended. The wizard is then cancelled, so no synchronisation takes place.
            EXPECT_EQ(gui_capturer(page(0), "synchro.png"), 1);
            simul_presser(w, 2);
        });
        cible_synchro_schema(m.b, &m.schema, 0);
        cibles_oublier();
        /* A model shown in a diagram window asks whether to save it as the desktop closes. */
        gui_repondre_alerte(REP_NON);
        // The close event is posted once the answer to the save question is queued, so the desktop
        // can close without waiting for anyone.
        fen_evt fermer;
        fermer.w[0] = EV_FERMER;
        fm_poster(appli()->bureau, fermer);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    EXPECT_EQ(r.statut, 0);
    png_lu im;
    ASSERT_TRUE(png_lire("synchro.png", im));
    ASSERT_GT(im.l, 200);
    ASSERT_GT(im.h, 150);
    int bleus = 0, sombres = 0;
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.l / 4; ++x) {
            const uint8_t* p = im.px(x, y);
            // A pixel counts as blue when its third component is above 100 and exceeds the first
            // by more than 60. (30, 60, 140) counts, since 140 is above 90; white does not, since
            // 255 is not above 315, and neither does a grey.
            bleus += p[2] > 100 && p[2] > p[0] + 60;
        }
    /* The source group's labels, right of the picture. */
    for (int y = 0; y < im.h / 2; ++y)
        for (int x = im.l / 3; x < im.l * 2 / 3; ++x) sombres += im.noir(x, y);
    EXPECT_GT(bleus, 500) << "no side picture";
    EXPECT_GT(sombres, 30) << "no text on the page";
}

TEST(Synchro, OnQtTheScopePageListsTheConnectionsOwners)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    bool vu = false;
    qor_run r = qor_lancer({}, [&] {
        backend = gui_backend();
        essai::dossier_cibles({{"lite.typ", typ(520, "EssaiLite", "lite.tpl", "INTEGER, INTEGER, TEXT, TEXT")}, {"lite.tpl", GABARIT_COMMUN}}, false);
        std::filesystem::remove("portee.db");
        std::string base = directe::source_sqlite("portee.db");
        ASSERT_EQ(cible_odbc_connecter_chaine(("DRIVER=" + directe::pilote_odbc("libsqlite3odbc.so") + ";DATABASE=" + base).c_str(),
                                              SQL_DRIVER_NOPROMPT), 1);
        essai::modele m = essai::modele_creer(520);
        gui_repondre_dialogue([&](fenetre w) {
            // Three steps from the first page reach the fourth, which exists because the source is
            // left on the connection.
            for (int i = 0; i < 3; ++i) simul_presser(w, BOUTON_SUIVANT);
            fenetre p4 = page(3);
            ASSERT_NE(p4, 0u);
            // The owners' list is shown only while this box is checked, so it has to be checked
            // before the capture.
            simul_cocher(p4, 7, 1);
            ASSERT_GT(liste_get_nb(p4, 5), 0);
            EXPECT_EQ(gui_capturer(p4, "synchro_portee.png"), 1);
            png_lu im;
            ASSERT_TRUE(png_lire("synchro_portee.png", im));
            rect l{};
            dlg_get_item_rect(p4, 5, &l);
            int sombres = 0;
            // The list's rectangle is clipped to the picture, so that a part lying outside the
            // captured window is not read out of bounds.
            for (int y = std::max(0, l.y1); y < std::min(im.h, l.y2); ++y)
                for (int x = std::max(0, l.x1); x < std::min(im.l, l.x2); ++x) sombres += im.noir(x, y);
            EXPECT_GT(sombres, 10) << "the owners are written in their list";
            // Set after the last check of the callback. A failed ASSERT leaves the callback early,
            // so this flag proves that the picture was really examined.
            vu = true;
            simul_presser(w, 2);
        });
        cible_synchro_schema(m.b, &m.schema, 0);
        cible_deconnecter();
        cibles_oublier();
        /* A model shown in a diagram window asks whether to save it as the desktop closes. */
        gui_repondre_alerte(REP_NON);
        fen_evt fermer;
        fermer.w[0] = EV_FERMER;
        fm_poster(appli()->bureau, fermer);
    });
    unsetenv("QOR_GUI");
    unsetenv("ODBCINI");
    EXPECT_EQ(backend, "qt");
    EXPECT_EQ(r.statut, 0);
    EXPECT_TRUE(vu);
}

TEST(Synchro, PostgreSqlTakesTheWholeScriptTheTypeChangeIncluded)
{
    // The test needs a running server and is skipped, not failed, when the variable that announces
    // it is absent.
    if (!std::getenv("QOR_PG_SOCKET")) GTEST_SKIP() << "no private PostgreSQL (scripts/pg start)";
    resultat premier, second;
    bool pg = false;
    qor_run r = qor_lancer({}, [&] {
        std::string chaine = directe::chaine_pg();
        // An empty connection string ends the launched part early with pg still false, and the
        // checks on the scripts are then passed over as well.
        if (chaine.empty()) return;
        pg = true;
        essai::dossier_cibles({{"pg.typ", typ(521, "EssaiPg", "pg.tpl", "integer, integer, text, text")}, {"pg.tpl", GABARIT_PG}}, false);
        ASSERT_EQ(cible_odbc_connecter_chaine(chaine.c_str(), SQL_DRIVER_NOPROMPT), 1);
        // The schema is dropped first in case an interrupted run left it behind; CASCADE takes its
        // tables with it.
        directe::executer({"DROP SCHEMA IF EXISTS synchro_s CASCADE", "CREATE SCHEMA synchro_s",
                           "CREATE TABLE synchro_s.client (id integer NOT NULL, nom text)",
                           "CREATE TABLE synchro_s.commande (no integer, client integer)",
                           "CREATE TABLE synchro_s.vieille (x integer)"});
        // The reverse is limited to the test's own schema, as both synchronisations are below.
        // Tables of the server's other owners would otherwise enter the comparison.
        modele_lu m = reverser(521, "synchro_s");
        ASSERT_TRUE(m.b);
        modele_changer(m, "text");
        premier = synchroniser(m, SYNCHRO_OPT_VERS_BASE, "synchro.sql", "synchro_s");
        // The script names its tables without their schema, as in DROP TABLE vieille. The search
        // path makes those names resolve in synchro_s, and it is put back to public before the
        // second comparison.
        directe::executer({"SET search_path TO synchro_s"});
        directe::executer(instructions(premier.script));
        directe::executer({"SET search_path TO public"});
        second = synchroniser(m, SYNCHRO_OPT_VERS_BASE, "second.sql", "synchro_s");
        directe::executer({"DROP SCHEMA synchro_s CASCADE"});
        cible_deconnecter();
        cibles_oublier();
    });
    unsetenv("ODBCINI");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    if (!pg) return;
    EXPECT_EQ(premier.ok, 1);
    // The same model changes as on SQLite, but the script ends with the type change and the second
    // run therefore finds both sides equal.
    EXPECT_EQ(corps(premier.script),
              "-- header\nDROP TABLE vieille;\nALTER TABLE client ADD COLUMN ville text;\n"
              "ALTER TABLE commande ALTER COLUMN client TYPE text;\n");
    EXPECT_EQ(second.ok, 1);
    EXPECT_EQ(sans_entete(second.rapport), rapport_attendu("None\n", "None\n", nullptr)) << "the database is the model";
    EXPECT_FALSE(second.script_demande);
}

/* The database's side as a schema of an open model: the target libraries' own templates and delta
** callbacks write the script, for two families. */
struct famille {
    int32_t id;
    // The names of the number and text types in this family, so that one pair of models can be
    // built for each.
    const char *entier, *texte;
    // Files to copy over the usual test folder; an empty list means that the folder prepared by
    // dossier_cibles is enough.
    std::vector<const char*> fichiers;
};

struct deux_modeles {
    // p is the database's side and m the model, here and in the functions that unpack this pair.
    essai::modele p, m;
};

// Builds the same differences as the live tests and a few more, without a database. The side
// created first takes the lower file number, which the expected report depends on.
deux_modeles modeles_famille(const famille& f)
{
    essai::dossier_cibles();
    essai::fs::path bin = essai::fs::path(QOR_BIN_DIR) / "target_s";
    // The copies are made before cibles_dossier_poser points the program at the folder, so the
    // family's files are in place when it is read. overwrite_existing lets them replace a file
    // that the common preparation already wrote.
    for (const char* x : f.fichiers)
        essai::fs::copy_file(bin / x, essai::fs::path("app/target_s") / x, essai::fs::copy_options::overwrite_existing);
    cibles_dossier_poser("app");
    /* The database: CLIENT(ID, NOM), COMMANDE(NO, CLIENT), VIEILLE(X). */
    essai::modele p = essai::modele_creer(f.id);
    ii pc = p.table("CLIENT"), pm = p.table("COMMANDE"), pv = p.table("VIEILLE");
    ii pid = p.colonne(pc, "ID", f.entier, -1, false);
    p.colonne(pc, "NOM", f.texte, 30);
    p.colonne(pm, "NO", f.entier);
    p.colonne(pm, "CLIENT", f.entier);
    p.colonne(pv, "X", f.entier);
    p.cle(pc, "PK_CLIENT", 0, 0, {pid});
    /* The model: VIEILLE gone, CLIENT.VILLE new with a unique key on NOM, COMMANDE.CLIENT now a
    ** text, a new table whose columns come in their order. */
    essai::modele m = essai::modele_creer(f.id);
    // VIEILLE is absent because it is never created here: the two sides are built separately, and
    // are paired by the comparison rather than by any shared object.
    ii mc = m.table("CLIENT"), mm = m.table("COMMANDE"), mn = m.table("NOUVELLE");
    ii id = m.colonne(mc, "ID", f.entier, -1, false);
    ii nom = m.colonne(mc, "NOM", f.texte, 30);
    m.colonne(mc, "VILLE", f.texte, 40);
    m.colonne(mm, "NO", f.entier);
    m.colonne(mm, "CLIENT", f.texte, 30);
    m.colonne(mn, "N1", f.entier);
    m.colonne(mn, "N2", f.entier);
    m.colonne(mn, "N3", f.texte, 5);
    m.cle(mc, "PK_CLIENT", 0, 0, {id});
    m.cle(mc, "UK_NOM", 0, 1, {nom});
    // A change of the table's description alone. It makes COMMANDE itself "modified" in the
    // report, apart from its column, and on SQL Server gives the message that the table was not
    // modified.
    m.transaction("description", [&] { essai::texte(m.b, mm, "table", "notice", "Orders"); });
    return {p, m};
}

// The counterpart of synchroniser for two open models: no live option and no extraction step. The
// rest, from the queued answers to the files read after closing, follows the same order.
resultat synchroniser_schemas(const famille& f, uint32_t options)
{
    auto [p, m] = modeles_famille(f);
    resultat r;
    std::filesystem::remove("synchro.txt");
    std::filesystem::remove("synchro.sql");
    cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 1);
    EXPECT_NE(d, nullptr);
    if (!d) return r;
    // SYNCHRO_OPT_SCHEMA_CHOISI says that the physical side is already chosen. The two fields
    // below must then be filled by hand, as no reverse of a connection does it.
    d->options |= SYNCHRO_OPT_SCHEMA_CHOISI | options;
    d->phys_db = p.b;
    d->phys_schema_ii = p.schema;
    EXPECT_EQ(es_ouvrir2(qor_ctx(), nullptr, &d->synchro_report, ES_FICHIER, 0, "synchro.txt", nullptr), 0);
    fic_script_ajouter("synchro.sql");
    for (int i = 0; i < 60; ++i) gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 1); });
    r.ok = cible_synchro_comparer(d);
    r.script_demande = fic_script_restant() == 0;
    gui_repondeurs_effacer();
    fic_script_vider();
    if (es_est_ouvert(&d->synchro_report)) es_abandonner(qor_ctx(), &d->synchro_report);
    cible_pilote_fermer(d);
    r.rapport = essai::lire_fichier("synchro.txt");
    r.script = essai::lire_fichier("synchro.sql");
    // Done inside the launched program for each family, because the next one is built in a folder
    // with its own targets.
    cibles_oublier();
    return r;
}

TEST(Synchro, TwoFamiliesWriteTheirOwnAlterScripts)
{
    struct cas {
        famille f;
        const char *valeurs, *messages, *script;
    };
    /* Drops first, then the new table with its columns in order, the new column, the changed type
    ** (both redefine the column, SQL Server because its length changed), the new unique key; a
    ** table's new description has no statement on SQL Server (Oracle's alter template writes none
    ** either). */
    const cas cas_[] = {
        {{115, "int", "varchar", {}}, "\tdomain\tint\tvarchar\n\tlength\t\t30\n",
         "Table \"COMMANDE\" not modified/renamed.\n",
         "SET ANSI_NULLS ON\nGO\nSET QUOTED_IDENTIFIER ON\nGO\nIF OBJECT_ID(N'VIEILLE', N'U') IS NOT NULL\n"
         "DROP TABLE VIEILLE\nGO\nCREATE TABLE NOUVELLE (\n    N1 int NULL,\n    N2 int NULL,\n    N3 varchar(5) NULL\n)\nGO\n"
         "ALTER TABLE CLIENT ADD VILLE varchar(40) NULL\nGO\nALTER TABLE COMMANDE ALTER COLUMN CLIENT varchar(30) NULL\nGO\n"
         "ALTER TABLE CLIENT ADD CONSTRAINT UK_NOM UNIQUE (NOM)\nGO\n"},
        {{88, "NUMBER", "VARCHAR2", {"qor_ora.so", "ora.tpl", "ora11g.typ"}}, "\tdomain\tNUMBER\tVARCHAR2\n\tlength\t\t30\n", "",
         "DROP TABLE VIEILLE CASCADE CONSTRAINTS;\nCREATE TABLE NOUVELLE (\n    N1 NUMBER,\n    N2 NUMBER,\n    N3 VARCHAR2(5)\n);\n"
         "ALTER TABLE CLIENT ADD (VILLE VARCHAR2(40));\nALTER TABLE COMMANDE MODIFY (CLIENT VARCHAR2(30));\n"
         "ALTER TABLE CLIENT ADD CONSTRAINT UK_NOM UNIQUE (NOM);\n"},
    };
    for (const cas& c : cas_) {
        resultat x;
        // Each family has a launch of its own, so neither sees the models or libraries of the
        // other. The identifier added to the checks tells which one failed.
        qor_run r = qor_lancer({}, [&] { x = synchroniser_schemas(c.f, SYNCHRO_OPT_VERS_BASE); });
        EXPECT_EQ(r.statut, 0) << c.f.id;
        EXPECT_EQ(r.blocs_restants, 0u) << c.f.id;
        EXPECT_EQ(x.ok, 1) << c.f.id;
        // The report is the same for both families except for the type names and the messages: the
        // comparison is common, and only the writing of the script belongs to the family.
        std::string physique = std::string("\tDescriptor\tNew Value\tOld Value\n\nTable \"NOUVELLE\" added\n") +
                               "Table \"VIEILLE\" deleted\nTable \"CLIENT\" \n- Column \"VILLE\" added\n- Combination \"UK_NOM\" added\n" +
                               "Table \"COMMANDE\" modified\n\tcomment\t\tOrders\n- Column \"CLIENT\" modified\n" + c.valeurs;
        EXPECT_EQ(sans_entete(x.rapport), rapport_attendu("None\n", physique, c.messages, "(3.1) Untitled1", "(2.1) Untitled1"))
            << c.f.id;
        EXPECT_EQ(corps(x.script), c.script) << c.f.id;
    }
}

/* The database holds a unique index where the model has a unique key over it (pairing goes through
** the index, so the two keys differ in category).  With the library's key-index option the key's
** change becomes the creation of an index on the model's key, and no statement drops the physical
** key as a unique key. */
TEST(Synchro, TheKeyIndexOptionTurnsAKeysChangeOfCategoryIntoAnIndexOnItsCounterpart)
{
    std::string rapport;
    int ok = 0;
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"lite.typ", typ(520, "EssaiLite", "lite.tpl", "INTEGER, INTEGER, TEXT, TEXT")}, {"lite.tpl", GABARIT_COMMUN}}, false);
        essai::modele p = essai::modele_creer(520);
        ii pt = p.table("T");
        // The two keys share their name and their column but not their category, 3 here and 0 in
        // the model. Each carries a unique index IX, through which they are paired.
        ii pk = p.cle(pt, "IX", 3, 1, {p.colonne(pt, "A", "INTEGER")});
        p.index(pk, "IX", true);
        essai::modele m = essai::modele_creer(520);
        ii mt = m.table("T");
        ii mk = m.cle(mt, "IX", 0, 1, {m.colonne(mt, "A", "INTEGER")});
        m.index(mk, "IX", true);
        std::filesystem::remove("cle_index.txt");
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 1);
        ASSERT_NE(d, nullptr);
        d->options |= SYNCHRO_OPT_SCHEMA_CHOISI | SYNCHRO_OPT_VERS_BASE;
        d->options2 |= SYNCHRO_OPT2_CLE_INDEX;
        // Both fields go with the chosen-schema option set above; the comparison takes its
        // physical side from them.
        d->phys_db = p.b;
        d->phys_schema_ii = p.schema;
        EXPECT_EQ(es_ouvrir2(qor_ctx(), nullptr, &d->synchro_report, ES_FICHIER, 0, "cle_index.txt", nullptr), 0);
        fic_script_ajouter("cle_index.sql");
        for (int i = 0; i < 60; ++i) gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 1); });
        ok = cible_synchro_comparer(d);
        gui_repondeurs_effacer();
        fic_script_vider();
        if (es_est_ouvert(&d->synchro_report)) es_abandonner(qor_ctx(), &d->synchro_report);
        cible_pilote_fermer(d);
        rapport = essai::lire_fichier("cle_index.txt");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_EQ(ok, 1);
    // When the title is missing, find gives npos, which min brings down to the length: substr then
    // yields an empty text instead of throwing, and the next check fails with the whole report
    // shown.
    std::string messages = rapport.substr(std::min(rapport.size(), rapport.find("DDL generation messages")));
    // The test's template has no entry for creating an index, so the attempt shows up as this
    // message rather than as a statement. The message is the proof that the key's change was
    // turned into an index.
    EXPECT_NE(messages.find("Index \"IX\" not added."), std::string::npos) << "the index goes on the model's key: " << rapport;
    EXPECT_EQ(messages.find("\"\" not"), std::string::npos) << "an entry without its occurrence: " << rapport;
    EXPECT_EQ(messages.find("Unique key \"IX\" not dropped."), std::string::npos)
        << "the key's entry is turned into the index's: " << rapport;
}

/* The texts of a list's rows (column 1: after the check box). */
std::vector<std::string> lignes(fenetre dlg, int32_t item)
{
    std::vector<std::string> v;
    for (int32_t i = 0; i < liste_get_nb(dlg, item); ++i) {
        // The buffer is emptied for each row, so a row without text gives an empty string and not
        // the text of the row before.
        char t[256] = "";
        liste_get_texte(dlg, item, i, 1, t, sizeof t);
        v.push_back(t);
    }
    return v;
}

/* The concepts of the library's comparison scope, each with its descriptors; toggling the
** physical storage takes the other scope.  A concept unchecked there is not synchronised: the new
** unique key UK_NOM is neither reported nor scripted.  SQL Server's options page
** is its own and has neither the direction nor the owners nor Help: the wizard goes past it (it
** raised on the missing items) and the model is updated, as by default. */
TEST(Synchro, TheConceptsPageListsTheScopesDescriptorsAndAnUncheckedOneIsLeftAlone)
{
    struct cas {
        famille f;
        int32_t vers_base;   /* the options page's "Update database" radio, 0 when it has none */
    };
    const cas cas_[] = {
        {{88, "NUMBER", "VARCHAR2", {"qor_ora.so", "ora.tpl", "ora11g.typ"}}, 7},
        {{115, "int", "varchar", {}}, 0},
    };
    for (const cas& c : cas_) {
        std::vector<std::string> concepts, descripteurs, concepts_sans_stockage;
        // Starts as true, the wrong answer, so the check below also fails if the callback stops
        // before reading the box.
        bool coche_apres_decoche = true;
        std::string rapport, script;
        size_t tables_modele = 0;
        qor_run r = qor_lancer({}, [&] {
            auto [p, m] = modeles_famille(c.f);
            gui_repondre_dialogue([&](fenetre w) {
                fenetre p1 = page(0);
                ASSERT_NE(p1, 0u);
                simul_cocher(p1, 7, 1);
                gui_repondre_dialogue([&](fenetre choix) {
                    simul_liste_choisir(choix, 4, 0);
                    simul_presser(choix, 1);
                });
                simul_presser(p1, 14);
                simul_presser(w, BOUTON_SUIVANT);
                fenetre p2 = page(1);
                ASSERT_NE(p2, 0u);
                // A page without this radio is passed as it stands, and the run then updates the
                // model.
                if (c.vers_base) simul_presser(p2, c.vers_base);
                simul_presser(w, BOUTON_SUIVANT);
                fenetre p3 = page(2);
                ASSERT_NE(p3, 0u);
                concepts = lignes(p3, 11);
                EXPECT_EQ(liste_get_nb(p3, 14), 0) << "no concept selected, no descriptors";
                // Gives a row's position by its text, or -1 when it is absent. Rows are found this
                // way because the lists differ from one library to the other; the asserts stop
                // before -1 is used as a row.
                auto rang = [](const std::vector<std::string>& v, const char* t) {
                    auto it = std::find(v.begin(), v.end(), t);
                    return it == v.end() ? -1 : int32_t(it - v.begin());
                };
                const int32_t tables = rang(concepts, "tables");
                ASSERT_GE(tables, 0) << ::testing::PrintToString(concepts);
                // The second list is filled for the concept selected in the first, so the
                // selection has to come before it is read.
                simul_liste_choisir(p3, 11, tables);
                descripteurs = lignes(p3, 14);
                // One press hides the physical storage and the second brings it back. The list is
                // read between the two, and the positions used afterwards are looked up anew.
                simul_presser(p3, 5);
                concepts_sans_stockage = lignes(p3, 11);
                simul_presser(p3, 5);
                const int32_t colonnes = rang(lignes(p3, 11), "columns");
                ASSERT_GE(colonnes, 0);
                simul_liste_choisir(p3, 11, colonnes);
                const int32_t longueur = rang(lignes(p3, 14), "length");
                ASSERT_GE(longueur, 0) << ::testing::PrintToString(lignes(p3, 14));
                // A descriptor is unchecked by selecting it and pressing button 16, and column 0
                // then reads "0". A concept is unchecked further down by a click in its own column
                // 0.
                simul_liste_choisir(p3, 14, longueur);
                simul_presser(p3, 16);
                char coche[4] = "";
                liste_get_texte(p3, 14, longueur, 0, coche, sizeof coche);
                coche_apres_decoche = std::string(coche) != "0";
                /* Unchecking the relationships leaves the new unique key's table alone. */
                const int32_t cles = rang(lignes(p3, 11), "combinations");
                ASSERT_GE(cles, 0);
                simul_liste_clic(p3, 11, cles, 0);
                // Queued only now: placed before the wizard's steps, one of these would have
                // answered the list of schemas in its stead.
                for (int i = 0; i < 20; ++i) gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 1); });
                simul_presser(w, 1);
            });
            fic_script_ajouter("rapport.txt");
            fic_script_ajouter("script.sql");
            cible_synchro_schema(m.b, &m.schema, 0);
            gui_repondeurs_effacer();
            fic_script_vider();
            rapport = essai::lire_fichier("rapport.txt");
            script = essai::lire_fichier("script.sql");
            tables_modele = contenu(m.b, m.schema).size();
            cibles_oublier();
        });
        const int32_t id = c.f.id;
        EXPECT_EQ(r.statut, 0) << id;
        EXPECT_EQ(r.blocs_restants, 0u) << id;
        EXPECT_NE(std::find(concepts.begin(), concepts.end(), "columns"), concepts.end()) << id;
        EXPECT_EQ(std::find(concepts.begin(), concepts.end(), "directions"), concepts.end())
            << id << ": a direction's descriptors stand under the relationship";
        EXPECT_NE(std::find(descripteurs.begin(), descripteurs.end(), "name"), descripteurs.end()) << id;
        EXPECT_EQ(std::find(descripteurs.begin(), descripteurs.end(), "code"), descripteurs.end()) << id;
        EXPECT_NE(std::find(concepts.begin(), concepts.end(), "tablespaces"), concepts.end()) << id;
        EXPECT_EQ(std::find(concepts_sans_stockage.begin(), concepts_sans_stockage.end(), "tablespaces"),
                  concepts_sans_stockage.end()) << id << ": the scope without the physical storage";
        EXPECT_FALSE(coche_apres_decoche) << id;
        EXPECT_EQ(rapport.find("UK_NOM"), std::string::npos) << id << rapport;
        EXPECT_NE(rapport.find("- Column \"CLIENT\" modified\n\tdomain\t"), std::string::npos) << id << rapport;
        // The length of COMMANDE.CLIENT does differ between the two sides, and the change of its
        // domain is still reported. The missing line is thus due to the unchecked descriptor
        // alone.
        EXPECT_EQ(rapport.find("\tlength\t"), std::string::npos) << id << ": the length is unchecked\n" << rapport;
        if (c.vers_base) {
            EXPECT_NE(rapport.find("Table \"NOUVELLE\" added"), std::string::npos) << id << rapport;
            EXPECT_EQ(rapport.find("not modified/renamed"), std::string::npos) << id << rapport;
            EXPECT_NE(script.find("CREATE TABLE NOUVELLE"), std::string::npos) << id << script;
        } else {
            EXPECT_EQ(tables_modele, 3u) << id << ": NOUVELLE gone, VIEILLE back";
        }
    }
}

TEST(Synchro, TheRunsReverseReadsOnlyTheKindsOfTheConceptsLeftCheckedOnTheThirdPage)
{
    std::string sans_tables, tables_rendues;
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"lite.typ", typ(520, "EssaiLite", "lite.tpl", "INTEGER, INTEGER, TEXT, TEXT")}, {"lite.tpl", GABARIT_COMMUN}}, false);
        std::filesystem::remove("genres.db");
        std::string base = directe::source_sqlite("genres.db");
        ASSERT_EQ(cible_odbc_connecter_chaine(("DRIVER=" + directe::pilote_odbc("libsqlite3odbc.so") + ";DATABASE=" + base).c_str(),
                                              SQL_DRIVER_NOPROMPT), 1);
        directe::executer(BASE_SQLITE);
        modele_lu m = reverser(520);
        ASSERT_TRUE(m.b);
        /* Tables unchecked on page 3; with `recocher`, the source is checked again on page 1
        ** under that mask, and tables are checked again before the end. */
        auto lancer = [&](bool recocher) {
            std::filesystem::remove("genres_rev.txt");
            gui_repondre_dialogue([&](fenetre w) {
                simul_presser(w, BOUTON_SUIVANT);
                simul_presser(w, BOUTON_SUIVANT);
                fenetre p3 = page(2);
                ASSERT_NE(p3, 0u);
                std::vector<std::string> v = lignes(p3, 11);
                // When the text is absent, find gives the end, so the position equals the size and
                // the next check stops before the click.
                const int32_t tables = int32_t(std::find(v.begin(), v.end(), "tables") - v.begin());
                ASSERT_LT(size_t(tables), v.size()) << ::testing::PrintToString(v);
                simul_liste_clic(p3, 11, tables, 0);
                if (recocher) {
                    // Back to the first page while tables are unchecked, to press the source again
                    // there, then forward once more. The same click on the same row turns tables
                    // on again, and the run must read them as if they had never been off.
                    simul_presser(w, BOUTON_PRECEDENT);
                    simul_presser(w, BOUTON_PRECEDENT);
                    ASSERT_NE(page(0), 0u);
                    simul_presser(page(0), 5);
                    simul_presser(w, BOUTON_SUIVANT);
                    simul_presser(w, BOUTON_SUIVANT);
                    simul_liste_clic(page(2), 11, tables, 0);
                }
                simul_presser(w, BOUTON_SUIVANT);
                for (int i = 0; i < 20; ++i) gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 1); });
                simul_presser(w, 1);
            });
            fic_script_ajouter("rapport.txt");
            cible_synchro_schema(m.b, &m.schema, 0);
            gui_repondeurs_effacer();
            fic_script_vider();
            return essai::lire_fichier("genres_rev.txt");
        };
        // The run without tables comes first; the second starts a new wizard, where tables must be
        // checked again at the outset for its clicks to mean the same.
        sans_tables = lancer(false);
        tables_rendues = lancer(true);
        cible_deconnecter();
        cibles_oublier();
    });
    unsetenv("ODBCINI");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_EQ(sans_tables, "0") << "tables and views, the library's only kinds, are not read";
    EXPECT_EQ(tables_rendues, "80080") << "checked again, they are read again";
}

}  // namespace
