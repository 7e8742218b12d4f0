/*
** The deduction report: the body after a run with primary keys only,
** after a run with foreign keys where nothing was refused, an associative
** parent's comments, and no body after a cancelled run or a refused end.  The command end to end: the dialog opens
** with nothing chosen and Deduce disabled, the report file is named by the
** user and holds header and body, one undo takes the run back, and Cancel
** changes nothing and writes no file.
*/
#include "deduction_test.h"

#include "modeller/diagram/diagramme.h"

#include "platform/base/fic.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/menu.h"

#include <filesystem>

using namespace essai;

namespace {

// The body is compared whole in the first test, so this text has to match to the last line break.
// It both opens and closes the body.
const std::string SEPARATEUR =
    "\n\n================================================================================\n\n";
const std::string STATISTIQUES =
    "\n========================= Statistics on keys deduced. ==========================\n\n";

// Neither table has a primary key, only an index on its identifying column. A primary key must be
// deduced from XC before ORDER.CUST_ID has a parent key to match, so foreign keys here depend on
// the primary keys found in the same run.
void schema_commandes(schema_deduction& s)
{
    bd_log_garde g(s.b, "schema");
    s.table("ORDER", {"ORDER_ID:INT", "CUST_ID:INT"});
    s.index("ORDER", "XO", {"ORDER_ID"});
    s.table("CUSTOMER", {"CUST_ID:INT", "NAME:CHAR"});
    s.index("CUSTOMER", "XC", {"CUST_ID"});
    g.fin();
}

}  // namespace

TEST(DeductionRapport, TheBodyHoldsTheStatisticsAndOnlyTheSectionsThatReceivedText)
{
    qor_run run = lancer([&] {
        schema_deduction s;
        schema_commandes(s);
        auto [r, rapport] = deduire(s, options(true, false, false));
        EXPECT_EQ(r, 1);
        // With foreign keys not asked for, their count and the numbered connector lines are left
        // out altogether rather than shown as 0.
        EXPECT_EQ(rapport, SEPARATEUR + STATISTIQUES + "Primary keys deduced: 2\n" + SEPARATEUR);
        // Takes the two primary keys back, so that the second run has them to find again and
        // reports 2 once more.
        bd_log_undo(s.b);

        std::tie(r, rapport) = deduire(s, options(true, true, false));
        EXPECT_EQ(r, 1);
        EXPECT_EQ(s.etrangeres("ORDER"), std::vector<std::string>{"CUST_ID>CUSTOMER"});
        EXPECT_EQ(rapport, SEPARATEUR + STATISTIQUES + "Primary keys deduced: 2\nForeign keys deduced: 1\n\n"
                               "1.1- Connectors not created because of non-matching mandatory attributes: 0\n"
                               "1.2- Connectors not created because of dependencies between tables: 0\n"
                               "1.3- Groups of tables with identical columns in their primary key: 0\n"
                               "2.1- Connectors created where the parent is a many-to-many associative table: 0\n\n"
                           + SEPARATEUR);
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(DeductionRapport, AnAssociativeParentIsCommentedUnderItsSection)
{
    qor_run run = lancer([&] {
        schema_deduction s;
        {
            bd_log_garde g(s.b, "schema");
            s.table("A", {"A_ID:INT"});
            s.cle("A", 0, 0, {"A_ID"});
            s.table("B", {"B_ID:INT"});
            s.cle("B", 0, 0, {"B_ID"});
            // AB's key is made of the keys of A and B and of nothing else, which makes it a
            // many-to-many table. NOTE holds both columns, so AB becomes a parent in its turn.
            s.table("AB", {"A_ID:INT", "B_ID:INT"});
            s.cle("AB", 0, 0, {"A_ID", "B_ID"});
            s.table("NOTE", {"N_ID:INT", "A_ID:INT", "B_ID:INT"});
            s.cle("NOTE", 0, 0, {"N_ID"});
            g.fin();
        }
        auto [r, rapport] = deduire(s, options(false, true, false));
        EXPECT_EQ(r, 1);
        EXPECT_TRUE(contient(rapport, "2.1- Connectors created where the parent is a many-to-many associative table: 1\n"))
            << rapport;
        /* NOTE holds both keys of AB: A and B are dependencies of AB there. */
        EXPECT_TRUE(contient(rapport, "=================== Comments on the deduction of connectors. ===================\n"
                                      "\n\n1-\tThese tables were not linked, for the reasons listed below:\n\n\n1.2-"))
            << rapport;
        // The entry for B is the last one under 1.2, so this part runs straight on into section 2
        // and to the closing separator. It checks the order of the sections and the blank lines
        // between them as well as the words.
        EXPECT_TRUE(contient(rapport, "\t- parent table \"B\" and child table \"NOTE\" using columns:\n\t\t- B_ID\n"
                                      "\n\n2-\tThese tables were linked, but for the reasons listed below the link\n"
                                      "\tneeds to be verified:\n\n\n2.1-These tables are many-to-many associative "
                                      "tables which are also parent:\n\n\t\t- AB\n" + SEPARATEUR))
            << rapport;
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(DeductionRapport, ACancelledRunIsRolledBackAndLeavesNoBody)
{
    qor_run run = lancer([&] {
        schema_deduction s;
        schema_commandes(s);
        // The progress display is opened here, ahead of the run, so that there is something to
        // cancel. The request is thus already pending when the deduction starts.
        progress_cmd(qor_ctx(), PROGRESS_OUVRIR, 1, 1);
        simul_progression_annuler(qor_ctx());
        auto [r, rapport] = deduire(s, options(true, true, true));
        // Closes the progress display opened above; the cancelled run is not relied on to do it.
        progress_cmd(qor_ctx(), PROGRESS_ABANDON);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(rapport, "");
        EXPECT_EQ(s.primaire("ORDER"), "");
        // The state is below that of a named transaction: the cancelled run has left none open on
        // the base.
        EXPECT_LT(s.b->trans_etat, uint32_t(BD_ETAT_NOMMEE));
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(DeductionCommande, TheDialogTheReportFileAndOneUndo)
{
    qor_run run = lancer([&] {
        schema_deduction s;
        schema_commandes(s);
        fen_repres fen{};
        fen.base = s.b;
        fen.repres = s.m.schema;

        /* Cancel: nothing changes, no file is asked for. */
        bool deduire_actif = true;
        std::string perimetre;
        // The answer is set up before the command that opens the dialog. The flag starts at true,
        // so the check after the command also fails if this function is never called.
        gui_repondre_dialogue([&](fenetre dlg) {
            deduire_actif = dlg_est_actif_item(dlg, 1);
            perimetre = dlg_libelle(dlg, 7);
            // A box is ticked before Cancel is pressed, so there is a choice to throw away. Item 1
            // is Deduce, 2 is Cancel, 4 asks for primary keys, 5 for foreign keys, and 7 is the
            // scope.
            simul_cocher(dlg, 4, 1);
            simul_presser(dlg, 2);
        });
        deduire_connecteurs(&fen);
        EXPECT_FALSE(deduire_actif);
        EXPECT_EQ(perimetre, "All tables");
        EXPECT_EQ(s.primaire("ORDER"), "");

        /* Deduce, the scope chosen from the popup, the report named. */
        fic_script_ajouter("deduce.txt");
        // Deduce follows the boxes: enabled with both ticked, disabled again once both are
        // cleared. They are ticked a second time at the end because the button is pressed for good
        // below.
        gui_repondre_dialogue([&](fenetre dlg) {
            simul_cocher(dlg, 4, 1);
            simul_cocher(dlg, 5, 1);
            EXPECT_TRUE(dlg_est_actif_item(dlg, 1));
            simul_cocher(dlg, 5, 0);
            simul_cocher(dlg, 4, 0);
            EXPECT_FALSE(dlg_est_actif_item(dlg, 1));
            simul_cocher(dlg, 4, 1);
            simul_cocher(dlg, 5, 1);
            // The popup isn't opened: the event it would send is built by hand, with the item in
            // w[1] and the chosen entry in w[2]. Entry 22501 is the whole schema and 22502, used
            // further down, the graphic window.
            fen_evt e{};
            e.w[0] = EV_POPUP_COMMANDE;
            e.w[1] = 7;
            e.w[2] = 22501;
            fm_send(dlg, &e);
            EXPECT_EQ(dlg_libelle(dlg, 7), "All tables");
            simul_presser(dlg, 1);
        });
        deduire_connecteurs(&fen);
        EXPECT_EQ(s.primaire("ORDER"), "ORDER_ID");
        EXPECT_EQ(s.primaire("CUSTOMER"), "CUST_ID");
        EXPECT_EQ(s.etrangeres("ORDER"), std::vector<std::string>{"CUST_ID>CUSTOMER"});
        std::string f = lire_fichier("deduce.txt");
        // Only the start of the header is checked, up to the opening quote of the schema's name.
        EXPECT_EQ(f.rfind("Deduction on schema \"", 0), 0u) << f;
        EXPECT_TRUE(contient(f, "Primary keys deduced: 2\nForeign keys deduced: 1\n")) << f;
        EXPECT_LT(s.b->trans_etat, uint32_t(BD_ETAT_NOMMEE));
        // Primary keys, foreign key and connector all go with one undo, although they were made in
        // successive stages.
        bd_log_undo(s.b);
        EXPECT_EQ(s.primaire("ORDER"), "");
        EXPECT_TRUE(s.etrangeres("ORDER").empty());
        EXPECT_TRUE(s.connecteurs().empty());

        /* The scope of the graphic window with nothing selected: no table is deduced. */
        fic_script_ajouter("deduce2.txt");
        // The undo has put the schema back, so both primary keys could be found again under the
        // scope of all tables. The 0 in this report therefore comes from the scope alone.
        gui_repondre_dialogue([&](fenetre dlg) {
            simul_cocher(dlg, 4, 1);
            fen_evt e{};
            e.w[0] = EV_POPUP_COMMANDE;
            e.w[1] = 7;
            e.w[2] = 22502;
            fm_send(dlg, &e);
            EXPECT_EQ(dlg_libelle(dlg, 7), "From graphic window");
            simul_presser(dlg, 1);
        });
        deduire_connecteurs(&fen);
        EXPECT_EQ(s.primaire("ORDER"), "");
        EXPECT_TRUE(contient(lire_fichier("deduce2.txt"), "Primary keys deduced: 0\n"));
    });
    EXPECT_TRUE(run.corps_execute);
}

namespace {

// Filled by bd_trap_add with the handler that was in place, called by the function below, and
// handed back to bd_trap_del when the trap is removed.
bd_trap_proc g_validation_avant = nullptr;

/* A validation that always finds an error: the end of any transaction fails. */
void validation_refuser(bd_base* b)
{
    bd_log_add_err_warn(b, 0, 9999, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
    // The handler that was there before still runs, if there was one, so the usual validation
    // takes place in addition to the forced error.
    if (auto p = reinterpret_cast<void (*)(bd_base*)>(g_validation_avant)) p(b);
}

}  // namespace

TEST(DeductionRapport, ARefusedEndIsRolledBackAndLeavesNoBody)
{
    qor_run run = lancer([&] {
        schema_deduction s;
        // The schema is built before the trap is set, as the end of its own transaction would be
        // refused too.
        schema_commandes(s);
        bd_trap_add(qor_ctx(), BD_TRAP_LOG_VALIDER, bd_trap_fn(&validation_refuser), &g_validation_avant);
        // Neither of the values deduire returns in these tests, so the 0 expected below can't be a
        // leftover.
        int r = -1;
        std::string rapport;
        // A refused end must come back as a result and not as an exception. Catching it here also
        // lets the test go on to remove the trap, which would otherwise refuse later transactions.
        try {
            std::tie(r, rapport) = deduire(s, options(true, true, false));
        } catch (const erreur_qor& e) {
            ADD_FAILURE() << "raised " << e.code;
        }
        bd_trap_del(qor_ctx(), BD_TRAP_LOG_VALIDER, &g_validation_avant);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(rapport, "");
        EXPECT_EQ(s.primaire("ORDER"), "");
        EXPECT_TRUE(s.connecteurs().empty());
        EXPECT_LT(s.b->trans_etat, uint32_t(BD_ETAT_NOMMEE));
    });
    EXPECT_TRUE(run.corps_execute);
}
