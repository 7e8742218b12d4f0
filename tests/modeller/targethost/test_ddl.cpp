/*
** Forward engineering's passes over a small model, on the tests' target
** library whose templates write one line per statement: the DROP pass
** backwards and the CREATE pass forwards, the table step ungrouped and
** grouped by concept, keys and foreign keys, the scope of users and
** temporary tables, comment blocks on and off, and the script written
** through a temporary file swapped in.
*/
#include "../shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/commands/voisins_commandes.h"
#include "modeller/targethost/ddl_int.h"
#include "modeller/targethost/ddl_portee.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/sys_temps.h"

#include <functional>
#include <sstream>

#include <algorithm>

namespace {

// The target-system file that the tests of this file install. Its number 95 is the one
// construire() gives the model, DLL E names the test library, and TEMPLATE names the template. The
// type list declares the fields NAME and CODE and then one type with "int" for both, the type used
// by the columns and the domain of the model.
const char* const TYP =
    "FILE = { TARGET ID = 95, ROOT ID = 54, NAME = \"Essai\", DLL E = qor_essai_cible, TEMPLATE = essai.tpl }\n"
    "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\nCONCEPTS INTERNAL NUMBER = { }\n"
    "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, int, int }\nUSER FIELD LIST = { }\n";

// Keeps the model together with the occurrences that tests come back to, such as fk to reach its
// connector or t1 to give it a description. Each occurrence starts zeroed until construire() fills
// it.
struct schema_essai {
    essai::modele m;
    ii t1{}, t2{}, tt{}, v1{}, u1{}, u2{}, fk{};
};

/* Two users, two tables with keys, a foreign key, a check and an index, a
** temporary table, a view, a procedure, a trigger, a domain, a database. */
schema_essai construire()
{
    schema_essai s;
    // m is another name for s.m, so the assignment below fills the model that is returned.
    essai::modele& m = s.m;
    m = essai::modele_creer(95);
    // Sets the coded name, which the statements use ("create schema M"). The plain name is left
    // alone, and the comment header shows that one: "Untitled1".
    m.transaction("model", [&] { essai::texte(m.b, m.modele_, "represent", "nom_code", "M"); });
    s.u1 = m.utilisateur("u1");
    s.u2 = m.utilisateur("u2");
    // t1 belongs to u1 and t2 to u2, while tt and v1 get no owner. The scope test leaves u1 out
    // and expects t1 to go and t2 to stay.
    s.t1 = m.table("t1", nullptr, &s.u1);
    s.t2 = m.table("t2", nullptr, &s.u2);
    ii c1 = m.colonne(s.t1, "a", "int"), c2 = m.colonne(s.t1, "b", "int"), c3 = m.colonne(s.t2, "x", "int");
    // The two numbers tell the kinds of key apart: 0, 0 gives the primary key pk1, and 0, 1 gives
    // the unique key uk1 below.
    m.cle(s.t1, "pk1", 0, 0, {c1});
    ii uk = m.cle(s.t1, "uk1", 0, 1, {c2});
    // The index is made on the key uk1, not directly on the table.
    m.index(uk, "ix1");
    ii pk2 = m.cle(s.t2, "pk2", 0, 0, {c3});
    // t1 is the table that refers, through its column b, to the primary key of t2. The foreign key
    // is therefore written under t1 and needs t2 to exist.
    s.fk = m.fk(s.t1, s.t2, pk2, "fk1", {c2});
    m.check(s.t1, "ck1", "b > 0");
    // ck2 is attached to column a, while ck1 belongs to the table as a whole. The script grouped
    // by concept creates ck1 as a statement of its own but not ck2; the script without the table
    // kind creates both.
    m.check(s.t1, "ck2", "a > 0", &c1);
    s.tt = m.table("tt");
    // A temporary table is left out of the script unless CIBLE_OPT_TEMPORAIRES is set, so tt is
    // missing from the expected lists.
    m.transaction("temporary", [&] { essai::entier(m.b, s.tt, "table", "est_temporaire", 1); });
    s.v1 = m.table("v1");
    // A view is a table occurrence with est_vue set, and it comes out as "create view v1" rather
    // than as a table.
    m.transaction("view", [&] { essai::entier(m.b, s.v1, "table", "est_vue", 1); });
    m.transaction("more", [&] {
        ii p = m.ajouter("procedure", &m.schema);
        essai::lien(m.b, p, "procedure", "le_repres_velq", m.schema);
        m.nommer(p, "procedure", "p1");
        ii a = m.ajouter("action", &m.schema);
        essai::lien(m.b, a, "action", "le_repres_velq", m.schema);
        // The trigger is linked to t1 as well as to the schema, which is why it leaves the script
        // together with t1 when u1 is left out.
        essai::lien(m.b, a, "action", "le_table", s.t1);
        m.nommer(a, "action", "tr1");
        ii d = m.ajouter("domaine", &m.projet);
        essai::lien(m.b, d, "domaine", "le_projet", m.projet);
        essai::lien(m.b, d, "domaine", "le_sgbd", m.sgbd);
        ii type_int{};
        ii dom_int = m.domaine("int");
        // Follows the existing domain "int" to its base type, so that "money" can be linked to the
        // same type.
        bdut_join(m.b, &dom_int, essai::attr("domaine", "le_type_base"), &type_int);
        essai::lien(m.b, d, "domaine", "le_type_base", type_int);
        m.nommer(d, "domaine", "money");
        ii base = m.ajouter("database", &m.schema);
        essai::lien(m.b, base, "database", "le_repres_velq", m.schema);
        m.nommer(base, "database", "db1");
    });
    return s;
}

/* A script of the model with the options `regler` sets (after the wizard's defaults). */
std::string generer(schema_essai& s, const std::function<void(cible_descripteur*)>& regler = {})
{
    return essai::script_ddl(
        s.m.b, s.m.schema,
        [&](cible_descripteur* d) {
            // Headers are turned off before regler runs, so a test can still turn them on again.
            // In the other order its choice would be lost.
            d->options &= ~CIBLE_OPT_ENTETES;
            if (regler) regler(d);
        },
        "out.sql");
}

/* The script's lines that are statements (comment blocks left out). */
std::vector<std::string> instructions(const std::string& script)
{
    std::vector<std::string> r;
    std::istringstream in(script);
    std::string l;
    bool bloc = false;
    while (std::getline(in, l)) {
        if (l.rfind("/*", 0) == 0) bloc = true;
        if (!bloc && !l.empty()) r.push_back(l);
        if (l.find("*/") != std::string::npos) bloc = false;
    }
    return r;
}

std::vector<std::string> lignes(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

TEST(Ddl, TheDropPassRunsTheStepsBackwardsAndTheCreatePassForwards)
{
    std::string script;
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        schema_essai s = construire();
        // Adds the drop pass; the create pass is already on by default.
        script = generer(s, [](cible_descripteur* d) { d->options |= CIBLE_OPT_DETRUIRE; });
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    // The steps run in opposite orders in the two passes, but within a step the order stays: u1
    // before u2 and t1 before t2 both times. fk1 is dropped before pk2, the key it refers to, and
    // "fks of t1" waits until both tables exist. The database gets no drop statement, and tt does
    // not appear because it is temporary.
    EXPECT_EQ(instructions(script),
              lignes({"header", "use db1", "drop trigger tr1", "drop procedure p1", "drop view v1", "drop fk fk1",
                      "drop check ck1", "drop check ck2", "drop index ix1", "drop pk pk1", "drop uk uk1", "drop table t1",
                      "drop pk pk2", "drop table t2", "drop domain money", "drop user u1", "drop user u2",
                      "drop schema M", "create schema M", "create database db1", "create user u1", "create user u2",
                      "create domain money", "create table t1", "create table t2", "fks of t1", "create view v1",
                      "create procedure p1", "create trigger tr1", "trailer"}))
        << script;
    /* The header and the pass titles are written even with headers off; the end is not. */
    EXPECT_NE(script.find("\tDDL generation\n"), std::string::npos);
    EXPECT_NE(script.find("\tDROP STATEMENTS\n"), std::string::npos);
    // The title of the drop pass comes first, so existing objects are removed before they are
    // created again.
    EXPECT_LT(script.find("DROP STATEMENTS"), script.find("CREATE STATEMENTS"));
    EXPECT_EQ(script.find("End"), std::string::npos);
}

TEST(Ddl, OptionsShapeThePassesAndTheTableStep)
{
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        schema_essai s = construire();
        /* Only the drop pass. */
        std::string seul = generer(s, [](cible_descripteur* d) { d->options = (d->options & ~CIBLE_OPT_CREER) | CIBLE_OPT_DETRUIRE; });
        // With the create option cleared, neither the title of that pass nor its statements may
        // remain.
        EXPECT_EQ(seul.find("CREATE STATEMENTS"), std::string::npos);
        EXPECT_NE(seul.find("drop table t1"), std::string::npos);
        /* Grouped by concept: each kind over every table before the next. */
        std::vector<std::string> groupe = instructions(generer(s, [](cible_descripteur* d) {
            d->options |= CIBLE_OPT_DETRUIRE | CIBLE_OPT_PAR_CONCEPT;
            // Takes seven kinds out to keep the list short; tables, keys, indexes, checks and
            // foreign keys stay.
            d->gen_flags &= ~(cible_bit(CIBLE_USER) | cible_bit(CIBLE_SCHEMA) | cible_bit(CIBLE_DATABASE) |
                              cible_bit(CIBLE_DOMAINE) | cible_bit(CIBLE_TRIGGER) | cible_bit(CIBLE_PROCEDURE) |
                              cible_bit(CIBLE_VUE));
        }));
        // pk1 and pk2 now stand side by side although they belong to different tables. Tables come
        // out as "columns of" lines, because their keys and checks follow as statements of their
        // own, and fk1 comes last, after the keys of both tables.
        EXPECT_EQ(groupe, lignes({"header", "use db1", "drop fk fk1", "drop check ck1", "drop check ck2", "drop index ix1",
                                  "drop pk pk1", "drop pk pk2", "drop uk uk1", "drop table t1", "drop table t2",
                                  "columns of t1", "columns of t2", "create check ck1", "create index ix1",
                                  "create pk pk1", "create pk pk2", "create uk uk1", "create fk fk1", "trailer"}));
        /* Without the table kind: each table's indexes, keys and foreign keys by category, checks. */
        std::vector<std::string> sans_table = instructions(generer(s, [](cible_descripteur* d) {
            // Keeps these five kinds and clears the rest, including the table kind.
            d->gen_flags &= cible_bit(CIBLE_INDEX) | cible_bit(CIBLE_CLE_PRIMAIRE) | cible_bit(CIBLE_CLE_UNIQUE) |
                            cible_bit(CIBLE_CLE_ETRANGERE) | cible_bit(CIBLE_CHECK);
        }));
        // The order here is by table: all that belongs to t1 comes before pk2 of t2, so fk1 stands
        // ahead of pk2. Within t1 the kinds run index, keys, foreign keys, checks.
        EXPECT_EQ(sans_table, lignes({"header", "create index ix1", "create pk pk1", "create uk uk1", "create fk fk1",
                                      "create check ck1", "create check ck2", "create pk pk2", "trailer"}));
        /* A foreign key enforced by a trigger gives no constraint. */
        s.m.transaction("trigger", [&] {
            ii dir{}, conn{};
            // The flag is on the connector, two links away from the foreign key: from fk to its
            // direction, then to the connector. It stays set for the scripts generated further
            // down.
            bdut_join(s.m.b, &s.fk, essai::attr("combinaison", "le_direction"), &dir);
            bdut_join(s.m.b, &dir, essai::attr("direction", "le_connecteur"), &conn);
            essai::entier(s.m.b, conn, "connecteur", "est_par_trig", 1);
        });
        std::string par_trigger = generer(s);
        // fk1 is the one foreign key of t1, so the whole "fks of" statement goes away.
        EXPECT_EQ(par_trigger.find("fks of"), std::string::npos);
        /* A user left out takes its tables and their triggers with it; temporary tables come on request. */
        std::string sans_u1 = generer(s, [](cible_descripteur* d) {
            // The scope must be built before its rows can be read. Clearing selectionne for u1
            // then changes what the generation takes in.
            ddl_portee_construire(d);
            for (uint32_t i = 0; i < ddl_portee_nb_users(d); ++i)
                if (std::string(ddl_portee_user(d, i)->nom) == "u1") ddl_portee_user(d, i)->selectionne = 0;
        });
        EXPECT_EQ(sans_u1.find("t1"), std::string::npos);
        EXPECT_EQ(sans_u1.find("tr1"), std::string::npos);
        EXPECT_NE(sans_u1.find("create table t2"), std::string::npos);
        // tt has no owner, so leaving u1 out is not what removes it; the temporary option in the
        // next script brings it in.
        EXPECT_EQ(sans_u1.find("create table tt"), std::string::npos);
        std::string avec_tt = generer(s, [](cible_descripteur* d) { d->options |= CIBLE_OPT_TEMPORAIRES; });
        EXPECT_NE(avec_tt.find("create table tt"), std::string::npos);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* An owner's coded name longer than its scope row keeps whole letters. */
TEST(Ddl, ALongAccentedOwnerNameIsCutAtAWholeLetter)
{
    // Each of these letters takes two bytes in UTF-8, so e_aigu is 200 bytes long, and 201 with
    // the "a" in front.
    std::string e_aigu;
    for (int i = 0; i < 100; ++i) e_aigu += "\u00e9";
    std::vector<std::string> noms;
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        schema_essai s = construire();
        const ii u = s.m.utilisateur("long");
        // The user's plain name is "long"; the scope row is expected to show this coded name
        // instead.
        s.m.transaction("code", [&] { essai::texte(s.m.b, u, "user", "nom_code", ("a" + e_aigu).c_str()); });
        generer(s, [&](cible_descripteur* d) {
            ddl_portee_construire(d);
            // Copies the names while the model is still there; they are compared after the run has
            // ended.
            for (uint32_t i = 0; i < ddl_portee_nb_users(d); ++i) noms.push_back(ddl_portee_user(d, i)->nom);
        });
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    // The expected name is "a" and 63 accented letters: 1 + 2 * 63 = 127 bytes. The one-byte "a"
    // puts every whole-letter end at an odd length, so a cut at 128 bytes would leave half a
    // letter.
    EXPECT_NE(std::find(noms.begin(), noms.end(), "a" + e_aigu.substr(0, 2 * 63)), noms.end())
        << ::testing::PrintToString(noms);
}

TEST(Ddl, HeadersWriteACommentBlockPerObjectAndTheEnd)
{
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        // Fixes the clock so that the "Generated on" line has a known value. The nullptr below
        // puts the real clock back for the tests that follow.
        sys_set_maintenant([] { return int64_t(1767225600); });
        schema_essai s = construire();
        // Holds both comment marks. In the script each gets a space inside it, "* /" and "/ *", so
        // DROP TABLE t2 stays within the comment.
        s.m.transaction("notice", [&] { essai::texte(s.m.b, s.t1, "table", "notice", "first */ DROP TABLE t2 /* last"); });
        // This runs after generer() has cleared the header option, so it sets it again, and asks
        // for descriptions as well.
        std::string script = generer(s, [](cible_descripteur* d) { d->options |= CIBLE_OPT_ENTETES | CIBLE_OPT_COMMENTAIRES; });
        EXPECT_NE(script.find("/***********************************************************\n"
                              "\tDDL generation\n"
                              "\tQOR schema       : \"Untitled1\"\n"),
                  std::string::npos)
            << script;
        EXPECT_NE(script.find("\tGenerated on     : 2026-01-01\n"), std::string::npos) << script;
        // Checks the whole block in one piece: the title, a line with just a tab, the description,
        // the closing line and then the statement directly below it.
        EXPECT_NE(script.find("\n/***********************************************************\n\tTable \"t1\"\n\t\n"
                              "\tfirst * / DROP TABLE t2 / * last\n"
                              "***********************************************************/\ncreate table t1\n"),
                  std::string::npos)
            << "a description cannot close the comment it stands in\n" << script;
        EXPECT_NE(script.find("\tForeign keys of table \"t1\"\n"), std::string::npos);
        // The end block is 11 characters long, counting its newlines and tab, and nothing may
        // follow it.
        EXPECT_EQ(script.substr(script.size() - 11), "\n/*\tEnd\n*/\n");
        sys_set_maintenant(nullptr);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Ddl, TheCommandLineWritesThroughATemporaryFileAndReportsFailures)
{
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        schema_essai s = construire();
        // Gives the output an earlier content, so the run has to replace a file that already
        // exists. The stream is a temporary object and is closed at the end of this statement,
        // before the generation starts.
        std::ofstream("ancien.sql") << "old";
        testing::internal::CaptureStderr();
        EXPECT_EQ(ddl_generer_fichier(s.m.b, &s.m.schema, "ancien.sql"), 0);
        // The folder does not exist, so the result is 1, and the path must appear in the captured
        // error output.
        EXPECT_EQ(ddl_generer_fichier(s.m.b, &s.m.schema, "nulle/part/genddl.sql"), 1);
        // A second model on the logical target 18. The generation fails before any output is left,
        // and logique.sql must not exist afterwards.
        essai::modele autre = essai::modele_creer(18);
        EXPECT_EQ(ddl_generer_fichier(autre.b, &autre.schema, "logique.sql"), 1) << "no library for the logical target";
        std::string erreurs = testing::internal::GetCapturedStderr();
        EXPECT_NE(essai::lire_fichier("ancien.sql").find("create table t1"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists("logique.sql"));
        // The dot at the end of the searched name leaves out ancien.sql itself and matches files
        // named after it with a suffix.
        for (const auto& e : std::filesystem::directory_iterator("."))
            EXPECT_EQ(e.path().filename().string().find("ancien.sql."), std::string::npos) << "a temporary file is left";
        EXPECT_NE(erreurs.find("nulle/part/genddl.sql"), std::string::npos) << erreurs;
        /* The command line's template generation, given a target-system file, writes the DDL. */
        hmem typ = fic_ref_creer(qor_ctx(), "app/target_s/essai.typ"), sortie = fic_ref_creer(qor_ctx(), "lot.sql");
        // The target-system file is passed where a template is expected, and the script goes to
        // lot.sql.
        gabarit_generer(s.m.b, &s.m.schema, nullptr, typ, sortie, 1, 0);
        // Both file references were created here, so they are released here once the generation
        // has returned.
        mm_decr_refc(qor_ctx(), typ);
        mm_decr_refc(qor_ctx(), sortie);
        EXPECT_NE(essai::lire_fichier("lot.sql").find("create table t1"), std::string::npos);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
