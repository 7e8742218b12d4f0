/*
** Generate > Views over a sub-schema whose master table copies one super
** table's column through two connectors: the view is added with the
** sub-table's columns and a rule that lists the twice-reached table under
** an alias; a second run replaces it; Validate reports the same and
** changes nothing; a table of the view's name that is not a view, or that
** another owner holds, blocks it; information the model lacks is reported
** once and "????" stands in; one Undo takes a run back.  The dialog lists
** the master tables of the view sub-schemas and gives its choices back.
*/
#include "vues_test.h"

#include "platform/base/gui/liste.h"

using namespace essai;

namespace {

// The full rule expected without owners. HOME and WORK both copy CNAME of CITY but through
// different connectors, so CITY is listed twice: the first time bare, the second as CITY_2. Each
// column and each join condition must use the name of its own reach, or WORK would show the home
// city.
const char* const REGLE =
    "(E_ID, HOME, WORK)\n"
    "AS SELECT\n"
    "  EMP.EMP_ID, CITY.CNAME, CITY_2.CNAME\n"
    "FROM\n"
    "  EMP, CITY, CITY CITY_2\n"
    "WHERE\n"
    "  CITY.CITY_ID = EMP.HOME_ID AND CITY_2.CITY_ID = EMP.WORK_ID";

// Options for a run that writes to the model; with generer at 0 the same call validates.
vues_options generer(int avec_proprietaire = 0)
{
    vues_options o;
    o.generer = 1;
    o.avec_proprietaire = avec_proprietaire;
    return o;
}

}  // namespace

TEST(VuesGenerer, AMasterTableBecomesAViewWithItsColumnsAndItsRule)
{
    qor_run run = lancer([&] {
        schema_vues s;
        rapports_vues r;
        auto candidats = vues_candidats(s.b, &s.m.schema);
        ASSERT_EQ(candidats.size(), 1u);
        EXPECT_EQ(candidats[0].nom, "EMPV");
        EXPECT_EQ(candidats[0].sous_schema, "VS");
        // The candidates go in as vues_candidats returned them, so this also shows that they start
        // out chosen.
        EXPECT_EQ(vues_generer_exec(s.b, &s.m.schema, candidats, generer(), 0), 1);
        EXPECT_EQ(r.dernier(), "Generate views|View \"EMPV\" added.\n");
        // tables() reads the super-schema, so the sub-table EMPV of "VS" is not counted and the
        // one found here is the new view.
        auto vues = s.tables("EMPV");
        ASSERT_EQ(vues.size(), 1u);
        EXPECT_EQ(cpt::lire_entier(s.b, &vues[0], attr("table", "est_vue")), 1u);
        EXPECT_EQ(texte(s.b, vues[0], "table", "nom_code"), "EMPV");
        EXPECT_EQ(s.colonnes(vues[0]), "E_ID:E_ID HOME:HOME WORK:WORK");
        EXPECT_EQ(texte(s.b, vues[0], "table", "regle_select"), REGLE);

        /* A second run replaces the view and rebuilds its columns. */
        EXPECT_EQ(vues_generer_exec(s.b, &s.m.schema, candidats, generer(), 0), 1);
        EXPECT_EQ(r.dernier(), "Generate views|View \"EMPV\" replaced.\n");
        ASSERT_EQ(s.tables("EMPV").size(), 1u);
        EXPECT_EQ(s.colonnes(s.tables("EMPV")[0]), "E_ID:E_ID HOME:HOME WORK:WORK");

        // Two runs were made, so the first undo goes back to the view of the first run and the
        // second removes it. A run spread over several transactions would leave something behind
        // here.
        bd_log_undo(s.b);
        bd_log_undo(s.b);
        EXPECT_TRUE(s.tables("EMPV").empty()) << "one undo per run";
    });
    // Expectations in a body that never ran cannot fail, and a failed ASSERT leaves just the
    // lambda, so the test checks separately that the body was entered.
    EXPECT_TRUE(run.corps_execute);
}

TEST(VuesGenerer, OwnersAndTheSubTablesRuleGoIntoTheRule)
{
    qor_run run = lancer([&] {
        schema_vues s;
        rapports_vues r;
        {
            bd_log_garde t(s.b, "a rule of the sub-table");
            // The sub-table's own condition does not replace the joins: it is expected after them,
            // as one more AND.
            texte_poser(s.b, s.empv, "table", "regle_select", "EMP.NAME IS NOT NULL");
            t.fin();
        }
        auto candidats = vues_candidats(s.b, &s.m.schema);
        // With owners, each table in the list carries an alias, even "DBO.EMP EMP", because the
        // columns and conditions go on naming tables without their owner. The last argument of the
        // run changes how the owner is written: 0 gives DBO and 6 gives 'DBO'.
        struct {
            int32_t racine;
            const char* from;
        } cas[] = {
            {0, "  DBO.EMP EMP, DBO.CITY CITY, DBO.CITY CITY_2\n"},
            {6, "  'DBO'.EMP EMP, 'DBO'.CITY CITY, 'DBO'.CITY CITY_2\n"},
        };
        for (const auto& c : cas) {
            SCOPED_TRACE(c.racine);
            EXPECT_EQ(vues_generer_exec(s.b, &s.m.schema, candidats, generer(1), c.racine), 1);
            std::string regle = texte(s.b, s.tables("EMPV")[0], "table", "regle_select");
            EXPECT_NE(regle.find(std::string("FROM\n") + c.from), std::string::npos) << regle;
            // 27 is the length of the expected ending, newline and two spaces included; it has to
            // change together with that text.
            EXPECT_EQ(regle.substr(regle.size() - 27), "\n  AND EMP.NAME IS NOT NULL") << regle;
        }
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(VuesGenerer, ValidateReportsMissingInformationAndChangesNothing)
{
    qor_run run = lancer([&] {
        schema_vues s;
        rapports_vues r;
        {
            bd_log_garde t(s.b, "gaps");
            // Cuts the second sub-connector from its super-connector, so the path from WORK to
            // CITY can no longer be followed.
            bd_valeur v = bd_valeur_lien(attr("direction", "le_direction_su"), nullptr);
            v.flags = BD_VAL_NUL;
            bdut_modifier(s.b, &s.sdir_work, attr("direction", "le_direction_su"), &v);
            bd_valeur n{};
            n.type = attr("colonne", "nom_code")->pmtype;
            n.flags = BD_VAL_NUL;
            bdut_modifier(s.b, &s.e_id, attr("colonne", "nom_code"), &n);
            t.fin();
        }
        auto candidats = vues_candidats(s.b, &s.m.schema);
        vues_options o;
        o.generer = 0;
        // The call returns 1 although information is missing: gaps are reported, they do not fail
        // the run.
        EXPECT_EQ(vues_generer_exec(s.b, &s.m.schema, candidats, o, 0), 1);
        EXPECT_EQ(r.dernier(),
                  "Validate views|View \"EMPV\" will be added.\n"
                  "\nTo build the selection rule of view \"EMPV\", the following information is missing in the model:\n\n"
                  "    In sub-schema, column \"EMPV.E_ID\" has no coded name.\n"
                  "    In sub-schema, direction \"EMPV.CITYV_2\" has no super-direction.\n"
                  "\n");
        EXPECT_TRUE(s.tables("EMPV").empty());

        /* Generate writes the same gaps as "????" into the rule. */
        EXPECT_EQ(vues_generer_exec(s.b, &s.m.schema, candidats, generer(), 0), 1);
        std::string regle = texte(s.b, s.tables("EMPV")[0], "table", "regle_select");
        // The first 45 characters reach just into the second selected column. The missing coded
        // name spoils the view's own column list, while EMP.EMP_ID is still found through the
        // super column.
        EXPECT_EQ(regle.substr(0, 45), "(????, HOME, WORK)\nAS SELECT\n  EMP.EMP_ID, CI") << regle;
        EXPECT_NE(regle.find("CITY.CNAME, ????\nFROM\n  EMP, CITY\nWHERE"), std::string::npos) << regle;
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(VuesGenerer, ATableOfTheSameNameOrCodeKeepsTheViewFromBeingMade)
{
    qor_run run = lancer([&] {
        struct {
            const char* nom;
            const char* code;
            bool autre_proprietaire;
            const char* message;
        } cas[] = {
            {"EMPV", "OTHER", false, "View \"EMPV\" not generated: there is a table with the same name.\n"},
            {"OTHER", "EMPV", false, "View \"EMPV\" not generated: there is a table with the same coded name.\n"},
            /* Names are unique in a schema whatever the owner. */
            {"EMPV", "OTHER", true, "View \"EMPV\" not generated: there is a table with the same name.\n"},
        };
        for (const auto& c : cas) {
            SCOPED_TRACE(std::string(c.message) + (c.autre_proprietaire ? " (another owner)" : ""));
            // A new model for each case, since the table in the way of one case would also block
            // the next.
            schema_vues s;
            rapports_vues r;
            {
                bd_log_garde t(s.b, "a table in the way");
                ii x = s.table(s.m.schema, c.nom, c.code);
                if (c.autre_proprietaire) {
                    ii u2{};
                    bdut_add(s.b, &u2, mf::comp("user"));
                    lier(s.b, u2, "user", "le_projet", s.m.projet);
                    texte_poser(s.b, u2, "user", "nom", "U2");
                    // table() has already linked the fixture's user as owner; this moves the table
                    // to U2.
                    lier(s.b, x, "table", "le_user", u2);
                }
                t.fin();
            }
            // The result is 1 even when the view is refused, so the report is what tells the
            // outcome.
            EXPECT_EQ(vues_generer_exec(s.b, &s.m.schema, vues_candidats(s.b, &s.m.schema), generer(), 0), 1);
            EXPECT_EQ(r.dernier(), std::string("Generate views|") + c.message);
            // The table was made without columns, so an empty list shows that no view columns were
            // added to it.
            EXPECT_EQ(s.colonnes(s.tables(c.nom)[0]), "") << "the table in the way is left alone";
        }
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(VuesGenerer, TheDialogListsTheCandidatesAndGivesTheChoiceBack)
{
    qor_run run = lancer([&] {
        schema_vues s;
        auto candidats = vues_candidats(s.b, &s.m.schema);
        vues_options o;
        // Starting at -1, a value no check below accepts, makes the test fail if the answering
        // function never runs.
        int32_t nb = -1;
        int generer_actif = -1, apres_clic = -1;
        // The answer has to be set before vues_dlg, which returns once a button has closed the
        // dialog. The state is noted inside and checked afterwards.
        gui_repondre_dialogue([&](fenetre dlg) {
            nb = liste_get_nb(dlg, 8);
            generer_actif = dlg_est_actif_item(dlg, 1);
            // The single candidate starts selected, so the first click clears it and must disable
            // button 11; the second click selects it again, and 11 can then be pressed.
            simul_liste_clic(dlg, 8, 0, 0);
            apres_clic = dlg_est_actif_item(dlg, 11);
            simul_liste_clic(dlg, 8, 0, 0);
            simul_cocher(dlg, 10, 1);
            simul_presser(dlg, 11);
        });
        EXPECT_EQ(vues_dlg(0, &candidats, &o), 1);
        EXPECT_EQ(nb, 1);
        EXPECT_EQ(generer_actif, 1);
        EXPECT_EQ(apres_clic, 0) << "nothing selected, nothing to run";
        // Button 11 gives generer 0, a validation, and still returns 1 like a confirmed dialog;
        // button 2 below returns 0.
        EXPECT_EQ(o.generer, 0);
        EXPECT_EQ(o.avec_proprietaire, 1);
        EXPECT_EQ(candidats[0].choisi, 1);

        gui_repondre_dialogue([&](fenetre dlg) { simul_presser(dlg, 2); });
        EXPECT_EQ(vues_dlg(0, &candidats, &o), 0);
    });
    EXPECT_TRUE(run.corps_execute);
}
