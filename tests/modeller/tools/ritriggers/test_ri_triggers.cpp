/*
** Generate > Referential Integrity Triggers over a parent P and a child C
** joined by a connector maintained by triggers (insert RESTRICT on the
** child end, update and delete CASCADE on the parent end), with the
** target's template file of a test target system: one trigger per table
** and operation that has parts, its update columns, the error procedure
** made once, new unique names on a second run, one Undo per run.  A
** connector not maintained by triggers is not listed; a rule without
** template contributes nothing; a part that writes nothing leaves no
** action; without a template file the user is told and nothing changes.
*/
#include "../../modelfile/modelfile_test.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/targethost/cible_hote.h"
#include "modeller/tools/ritriggers/ri_triggers.h"

#include "platform/base/es.h"
#include "platform/base/gui/liste.h"
#include "repository/api/ii_membres.h"

#include <filesystem>
#include <fstream>
#include <map>

using namespace essai;
namespace fs = std::filesystem;

namespace {

// The template language as these tests use it: $n; ends a line, and a name between "$" and ";" is
// replaced by the ATTR or USERFN entry of that name. Part entries are named by end (c or p),
// operation and rule, so a CASCADE on update at the parent end uses ri_p_upd_cas. No entry covers
// an insert at the parent end, and ri_c_upd_res writes only an alias, which is empty for this
// schema.
const char* const RI_TPL =
    "ri_ins_header TEMPL \"CREATE TRIGGER INS ON $nom_code;$n;\";\n"
    "ri_upd_header TEMPL \"CREATE TRIGGER UPD ON $nom_code;$n;\";\n"
    "ri_del_header TEMPL \"CREATE TRIGGER DEL ON $nom_code;$n;\";\n"
    "ri_sep        TEMPL \"--$n;\";\n"
    "ri_part_cmt   TEMPL \"/* $0; $1; $2; $3; */$n;\";\n"
    "ri_part_cmtz  TEMPL \"/* $0; */$n;\";\n"
    "ri_end        TEMPL \"END\";\n"
    "ri_c_ins_res  TEMPL \"IF NOT EXISTS $table_reference; RAISE $no;, '$msg;'$n;\";\n"
    "ri_c_upd_res  TEMPL \"$alias;\";\n"
    "ri_p_upd_cas  TEMPL \"UPDATE $table;$n;\";\n"
    "ri_p_del_cas  TEMPL \"DELETE FROM $table;$n;\";\n"
    "ri_proc_msg_err TEMPL \"raise_ri_error(no INT, msg TEXT)\";\n"
    "msg           USERFN gri_get_ri_msg PARM=\"0\";\n"
    "no            USERFN gri_get_ri_msg_no PARM=\"1\";\n"
    "nom_code      ATTR nom_code;\n"
    "alias         ATTR alias;\n"
    "table         ATTR table;\n"
    "table_reference ATTR table_reference;\n";

// The temporary stream closes at the end of the statement, so the text is on disk before anything
// reads it; a file already there is replaced.
void ecrire(const fs::path& nom, const std::string& texte) { std::ofstream(nom) << texte; }

// The schema shared by the tests, with its target's files on disk. The helpers table, colonne, cle
// and connecteur add rows to the base, so they are called while a bd_log_garde is open, as the
// constructor and the third test do.
struct schema_ri {
    // Declared before b, because members are initialised in this order and b is taken from m.
    modele m;
    bd_base* b = nullptr;
    ii p{}, c{}, p_id{}, c_id{}, c_p{}, pk{}, fk{}, fille{}, mere{}, conn{}, autre{};

    ii table(const char* nom)
    {
        ii t{};
        bdut_add(b, &t, mf::comp("table"));
        lier(b, t, "table", "le_repres_velq", m.schema);
        texte_poser(b, t, "table", "nom", nom);
        // The coded name equals the name, so the headers, which write nom_code, show plain P and
        // C.
        texte_poser(b, t, "table", "nom_code", nom);
        return t;
    }
    ii colonne(const ii& t, const char* nom, uint32_t seq)
    {
        ii col{};
        bdut_add(b, &col, mf::comp("colonne"));
        lier(b, col, "colonne", "le_repres_velq", m.schema);
        lier(b, col, "colonne", "le_table", t);
        texte_poser(b, col, "colonne", "nom", nom);
        texte_poser(b, col, "colonne", "nom_code", nom);
        entier_poser(b, col, "colonne", "sequence", seq);
        return col;
    }
    // A key over a single column: the combination itself, then the comb_coln row that ties it to
    // the column. The parent's key is made with genre 0 and number 0, the foreign keys with genre
    // 1 and numbers 1 and 2.
    ii cle(const ii& t, uint32_t genre, uint32_t no, const ii& col)
    {
        ii k{}, mb{};
        bdut_add(b, &k, mf::comp("combinaison"));
        lier(b, k, "combinaison", "le_repres_velq", m.schema);
        lier(b, k, "combinaison", "le_table", t);
        entier_poser(b, k, "combinaison", "categorie", genre);
        entier_poser(b, k, "combinaison", "no_cle", no);
        bdut_add(b, &mb, mf::comp("comb_coln"));
        lier(b, mb, "comb_coln", "le_repres_velq", m.schema);
        lier(b, mb, "comb_coln", "le_combinaison", k);
        lier(b, mb, "comb_coln", "le_colonne", col);
        entier_poser(b, mb, "comb_coln", "sequence", 10);
        return k;
    }
    /* A connector from C to P: its child and parent directions. */
    ii connecteur(bool par_trig, ii* enfant, ii* parent)
    {
        ii cn{};
        bdut_add(b, &cn, mf::comp("connecteur"));
        lier(b, cn, "connecteur", "le_repres_velq", m.schema);
        // Decides whether the dialog lists the connector; its rules play no part in that.
        entier_poser(b, cn, "connecteur", "est_par_trig", par_trig ? 1 : 0);
        bdut_add(b, enfant, mf::comp("direction"));
        bdut_add(b, parent, mf::comp("direction"));
        for (auto [d, de, vers, est_enfant] : {std::tuple{*enfant, c, p, 1u}, std::tuple{*parent, p, c, 0u}}) {
            lier(b, d, "direction", "le_repres_velq", m.schema);
            lier(b, d, "direction", "le_connecteur", cn);
            lier(b, d, "direction", "le_table", de);
            lier(b, d, "direction", "le_table_etran", vers);
            entier_poser(b, d, "direction", "est_enfant", est_enfant);
        }
        // Each direction names the other as its source, so both rows have to exist before either
        // link is made.
        lier(b, *enfant, "direction", "le_direction_src", *parent);
        lier(b, *parent, "direction", "le_direction_src", *enfant);
        return cn;
    }

    schema_ri() : m(modele_creer(0, 0)), b(m.base)
    {
        // Clears what an earlier test may have left, such as the template file that another test
        // rewrites.
        fs::remove_all("app");
        fs::create_directories("app/target_s");
        ecrire("app/target_s/ri.typ", "FILE = {\n    TARGET ID = 150,\n    NAME = \"RI Test\",\n    VERSION = \"1\",\n"
                                      "    TEMPL RI = \"ri.tpl\"\n}\n");
        ecrire("app/target_s/ri.tpl", RI_TPL);
        cibles_dossier_poser("app");
        bd_log_garde t(b, "ri");
        ii sgbd{};
        bdut_add(b, &sgbd, mf::comp("sgbd"));
        lier(b, sgbd, "sgbd", "le_projet", m.projet);
        texte_poser(b, sgbd, "sgbd", "nom", "RI Test");
        // This id matches the TARGET ID of ri.typ, and the schema is linked to this row; that is
        // the path from the schema to ri.tpl.
        entier_poser(b, sgbd, "sgbd", "id", 150);
        lier(b, m.schema, "repres_velq", "le_sgbd", sgbd);
        p = table("P");
        c = table("C");
        p_id = colonne(p, "P_ID", 10);
        c_id = colonne(c, "C_ID", 10);
        c_p = colonne(c, "C_P", 20);
        pk = cle(p, 0, 0, p_id);
        // Needs p and c already set, and comes before the foreign key, which is linked to the
        // child direction made here.
        conn = connecteur(true, &fille, &mere);
        fk = cle(c, 1, 1, c_p);
        lier(b, fk, "combinaison", "le_direction", fille);
        // The foreign key points both to its direction and to the parent key it refers to.
        lier(b, fk, "combinaison", "le_combinaison_cv", pk);
        texte_poser(b, fille, "direction", "regle_ajout", "RESTRICT");
        // Lower case on purpose: the rule must be recognised whatever its case. Its template
        // writes nothing, so no u_C is expected.
        texte_poser(b, fille, "direction", "regle_modif", "restrict");
        texte_poser(b, mere, "direction", "regle_modif", "CASCADE");
        texte_poser(b, mere, "direction", "regle_effacmt", "CASCADE");
        // A rule for which the template has no entry; it must not produce an i_P trigger.
        texte_poser(b, mere, "direction", "regle_ajout", "SET DEFAULT");
        ii f2{}, m2{};
        autre = connecteur(false, &f2, &m2);
        // This rule would give C an insert part if the connector were maintained by triggers, so a
        // wrong listing would show in the actions as well.
        texte_poser(b, f2, "direction", "regle_ajout", "RESTRICT");
        t.fin();
        // Done once the setup is closed, so that an undo in a test deals with the generator's work
        // and not with these rows.
        bd_log_reset(b);
    }
    // The targets folder is a setting that outlives this object, so it is put back for the tests
    // that follow.
    ~schema_ri() { cibles_dossier_poser(nullptr); }

    /* Each action of the schema's tables: name -> definition. */
    std::map<std::string, std::string> actions() const
    {
        // Names are the keys, so two actions of the same name would count once; a size of 6
        // therefore means six different names.
        std::map<std::string, std::string> r;
        for (const ii& t : {p, c})
            for (const ii& a : ii_membres(b, &t, attr("table", "les_action")))
                r[texte(b, a, "action", "nom")] = texte(b, a, "action", "definition");
        return r;
    }
    // Goes from the action named to its action_col rows and from each of these to its column, and
    // gives the column names.
    std::vector<std::string> colonnes_action(const char* nom) const
    {
        std::vector<std::string> r;
        for (const ii& t : {p, c})
            for (const ii& a : ii_membres(b, &t, attr("table", "les_action")))
                if (texte(b, a, "action", "nom") == nom)
                    for (const ii& ac : ii_membres(b, &a, attr("action", "les_action_col")))
                        r.push_back(texte(b, suivre(b, ac, "action_col", "le_colonne"), "colonne", "nom"));
        return r;
    }
    size_t procedures() const { return ii_membres(b, &m.schema, attr("repres_velq", "les_procedure")).size(); }
};

// Catches the generator's reports in place of a viewer. The callbacks hold a pointer to this
// object, so it must not be moved, and the destructor removes them before that pointer goes stale.
struct rapports {
    std::vector<std::string> vus;
    rapports()
    {
        es_set_visionneuse({[](contexte_module*, es_flux*, void*, const char*, int32_t) -> void* { return nullptr; },
                            [this](contexte_module*, es_flux*, const std::string& t) { vus.push_back(t); }});
    }
    ~rapports() { es_set_visionneuse({}); }
};

// Traced for i_C: the header writes the first line, ri_part_cmt the opening comment with end,
// operation and rule, ri_c_ins_res the test on P, ri_part_cmtz the closing comment and ri_end the
// last word. At the parent end $table; gives the other table, hence UPDATE C under a trigger on P.
// The number typed is 100 and the message carries 101.
const std::map<std::string, std::string> ATTENDUES = {
    {"i_C", "CREATE TRIGGER INS ON C\n/* CHILD INSERT RESTRICT VELQUOR_TRIGGER */\n"
            "IF NOT EXISTS P RAISE 101, 'C INSERT: P does not exist.'\n/* VELQUOR_TRIGGER_END */\nEND"},
    {"u_P", "CREATE TRIGGER UPD ON P\n/* PARENT UPDATE CASCADE VELQUOR_TRIGGER */\nUPDATE C\n/* VELQUOR_TRIGGER_END */\nEND"},
    {"d_P", "CREATE TRIGGER DEL ON P\n/* PARENT DELETE CASCADE VELQUOR_TRIGGER */\nDELETE FROM C\n/* VELQUOR_TRIGGER_END */\nEND"},
};

/* The dialog answered: the first error number typed, then Generate. */
void generer(schema_ri& s, std::vector<std::string>* lignes = nullptr)
{
    // The answer is registered first, because it runs while ri_triggers_generer has its dialog
    // open.
    gui_repondre_dialogue([&](fenetre dlg) {
        if (lignes)
            for (int32_t l = 0; l < liste_get_nb(dlg, 9); ++l) {
                char t[2][64] = {};
                // List columns are numbered from 1, hence k + 1; the two texts are parent then
                // child, joined as "P,C".
                for (int k = 0; k < 2; ++k) liste_get_texte(dlg, 9, l, k + 1, t[k], sizeof t[k]);
                lignes->push_back(std::string(t[0]) + "," + t[1]);
            }
        // The number has to be in its field before the button is pressed, since pressing it starts
        // the generation.
        simul_saisir(dlg, 12, "100");
        simul_presser(dlg, 1);
    });
    ri_triggers_generer(s.b, &s.m.schema);
}

}  // namespace

TEST(RiTriggers, EachTableGetsOneTriggerPerOperationThatHasParts)
{
    qor_run run = lancer([&] {
        schema_ri s;
        rapports r;
        EXPECT_EQ(cible_a_templ_ri(s.b, &s.m.schema), 1);
        std::vector<std::string> lignes;
        generer(s, &lignes);
        EXPECT_EQ(lignes, (std::vector<std::string>{"P,C"})) << "only the connector maintained by triggers";
        EXPECT_EQ(s.actions(), ATTENDUES);
        // The update trigger lists the column of the parent key the connector refers to.
        EXPECT_EQ(s.colonnes_action("u_P"), (std::vector<std::string>{"P_ID"}));
        EXPECT_EQ(s.procedures(), 1u);
        ASSERT_EQ(r.vus.size(), 1u);
        // The report follows the order of the work, P before C and update before delete, whereas
        // the map of actions is sorted by name.
        EXPECT_EQ(r.vus[0], "Trigger \"u_P\" added to table \"P\"\nTrigger \"d_P\" added to table \"P\"\n"
                            "Trigger \"i_C\" added to table \"C\"\n\nGeneration completed");

        /* Again: new names, the procedure kept; one undo takes the run back. */
        generer(s);
        // Three actions from the first run and three new ones; nothing is overwritten.
        EXPECT_EQ(s.actions().size(), 6u);
        EXPECT_EQ(s.actions().count("i_C_1"), 1u);
        EXPECT_EQ(s.procedures(), 1u);
        // A single undo must remove all three new triggers and leave the first run as it was.
        bd_log_undo(s.b);
        EXPECT_EQ(s.actions(), ATTENDUES);
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(RiTriggers, WithoutATemplateFileOrAnythingToGenerateTheUserIsTold)
{
    qor_run run = lancer([&] {
        schema_ri s;
        rapports r;
        // The target's description still names the template file, so the target is known but its
        // file cannot be read.
        fs::remove("app/target_s/ri.tpl");
        // The messages go to stderr, so the capture starts before the run; it has to be collected
        // before the next capture begins.
        testing::internal::CaptureStderr();
        generer(s);
        std::string dit = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(s.actions().empty());
        EXPECT_NE(dit.find("\"QOR-ri.tpl\" is not installed"), std::string::npos) << dit;

        /* A template file whose parts all write nothing: no action, and the alert. */
        ecrire("app/target_s/ri.tpl", "ri_c_ins_res TEMPL \"$alias;\";\nalias ATTR alias;\n"
                                      "ri_ins_header TEMPL \"H\";\nri_part_cmt TEMPL \"\";\nri_part_cmtz TEMPL \"\";\n"
                                      "ri_end TEMPL \"\";\nri_sep TEMPL \"\";\n");
        testing::internal::CaptureStderr();
        generer(s);
        dit = testing::internal::GetCapturedStderr();
        // The header does write "H", but a header alone is no reason to add a trigger: what counts
        // is whether a part wrote something.
        EXPECT_TRUE(s.actions().empty());
        EXPECT_EQ(dit, "qor: No trigger has been added\n");
        // Covers both runs above: a generation that adds nothing shows no report.
        EXPECT_TRUE(r.vus.empty());

        /* Cancel does nothing. */
        gui_repondre_dialogue([&](fenetre dlg) { simul_presser(dlg, 2); });
        ri_triggers_generer(s.b, &s.m.schema);
        EXPECT_TRUE(s.actions().empty());
    });
    EXPECT_TRUE(run.corps_execute);
    // The runs that stop early must give back their memory too, so no block may remain.
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(RiTriggers, TwoConnectorsBetweenTheSameTablesShareOneTriggerWithASeparator)
{
    qor_run run = lancer([&] {
        schema_ri s;
        rapports r;
        {
            bd_log_garde t(s.b, "a second connector");
            ii fille{}, mere{};
            s.connecteur(true, &fille, &mere);
            // A second foreign key on C, over C_ID this time, with number 2 to tell it from the
            // first; it refers to the same parent key.
            ii fk2 = s.cle(s.c, 1, 2, s.c_id);
            lier(s.b, fk2, "combinaison", "le_direction", fille);
            lier(s.b, fk2, "combinaison", "le_combinaison_cv", s.pk);
            // Only an insert rule at the child end, so i_C is the trigger that gains a part. The
            // mixed case must still find the RESTRICT template.
            texte_poser(s.b, fille, "direction", "regle_ajout", "Restrict");
            t.fin();
        }
        generer(s);
        // %0 stands for the rule as it was typed: the template is found without regard to case,
        // but the comment repeats the rule's own spelling. The number 101 and the message are the
        // same in both parts.
        const std::string partie = "/* CHILD INSERT %0 VELQUOR_TRIGGER */\n"
                                   "IF NOT EXISTS P RAISE 101, 'C INSERT: P does not exist.'\n/* VELQUOR_TRIGGER_END */\n";
        std::string p1 = partie, p2 = partie;
        p1.replace(p1.find("%0"), 2, "RESTRICT");
        p2.replace(p2.find("%0"), 2, "Restrict");
        // One header and one END enclose both parts, and the separator goes between them, not
        // after the last. If i_C did not exist, the index would give an empty string and the
        // comparison would fail.
        EXPECT_EQ(s.actions()["i_C"], "CREATE TRIGGER INS ON C\n" + p1 + "--\n" + p2 + "END");
    });
    EXPECT_TRUE(run.corps_execute);
}
