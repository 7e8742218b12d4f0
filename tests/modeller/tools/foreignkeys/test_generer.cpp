/*
** Foreign Keys > Generate as the user runs it: the dialog opens on the mode
** remembered for the kind of schema and keeps the new choices; Cancel does
** nothing; Generate writes the report by kind ("None" under an empty kind)
** and keeps the changes; a rerun lists no changed combination; Evaluate
** Impact shows the same report and keeps them only when the viewer accepts.
*/
#include "cles_test.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/shell/addin_interface.h"
#include "modeller/shell/addins_int.h"
#include "modeller/tools/derivation/derivation.h"

using namespace essai;

// Two runs of the same dialog: the first is cancelled after its mode was changed, the second is
// generated with the orphan mode and box chosen. The options are put back to their defaults at
// both ends, so the remembered mode is known here and does not leak into another test.
TEST(FkGenerer, TheDialogOffersTheRememberedModeAndCancelDoesNothing)
{
    qor_run run = lancer([&] {
        scene_cles s;
        const std::string avant = s.etat();
        *fk_options_get() = fk_options{};
        // The answer is registered before fk_generer is called, because the dialog opens and
        // closes inside that call.
        gui_repondre_dialogue([&](fenetre dlg) {
            EXPECT_EQ(dlg_get_choix(dlg, 4, 6), 5) << "a schema without super-schema: Partial";
            EXPECT_EQ(dlg_get_porte(dlg, 7), 1);
            EXPECT_EQ(dlg_est_actif_item(dlg, 8), 0) << "the orphan box only for mode 2";
            dlg_set_choix(dlg, 4, 6, 4);
            // The press follows dlg_set_choix so that the dialog has reacted to the new mode
            // before the state of item 7 is read.
            simul_presser(dlg, 4);
            EXPECT_EQ(dlg_est_actif_item(dlg, 7), 0) << "Complete keeps the default order";
            simul_presser(dlg, 2);
        });
        fk_generer(s.f);
        EXPECT_EQ(s.etat(), avant);
        // Mode 4 had been picked before Cancel, so a dialog that wrote its choices back too early
        // would fail here.
        EXPECT_EQ(fk_options_get()->mode_schema, FK_PARTIEL);

        rapports_vus vus;
        gui_repondre_dialogue([&](fenetre dlg) {
            dlg_set_choix(dlg, 4, 6, 6);
            // Item 8 is disabled in the mode the dialog opens on; pressing mode 6 comes first so
            // that the box is set as a user could set it.
            simul_presser(dlg, 6);
            dlg_set_porte(dlg, 8, 1);
            simul_presser(dlg, 1);
        });
        fk_generer(s.f);
        EXPECT_EQ(fk_options_get()->mode_schema, FK_PARTIEL_ORPHELINES);
        EXPECT_EQ(fk_options_get()->orphelines_base, 1);
        EXPECT_EQ(fk_options_get()->mode_sous_schema, FK_PARTIEL_ORPHELINES);
        ASSERT_EQ(vus.textes.size(), 1u);
        const std::string& r = vus.textes[0];
        EXPECT_NE(r.find("\nDeleted columns:\n\nNone\n"), std::string::npos) << r;
        // C receives PID from P and the two-column key of Q, while D receives only PID.
        EXPECT_NE(r.find("\nAdded columns:\n\nC.PID\nC.QA\nC.QB\nD.PID\n"), std::string::npos) << r;
        // PID enters D's primary key ahead of DA and DB, so that key is listed; C's primary key
        // stays on CID alone and is not.
        EXPECT_NE(r.find("\nCombinations whose column list has changed:\n\nD.Primary: \"DA, DB\" changed to \"PID, DA, DB\"\n"),
                  std::string::npos) << r;
        EXPECT_NE(r.find(" --------- GENERATION COMPLETED --------- "), std::string::npos) << r;
        // One foreign key toward P and one toward Q.
        EXPECT_EQ(s.cles(s.tc, 1).size(), 2u);
        *fk_options_get() = fk_options{};
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(FkGenerer, EvaluateImpactKeepsTheChangesOnlyWhenAccepted)
{
    qor_run run = lancer([&] {
        scene_cles s;
        const std::string avant = s.etat();
        // The refusal goes first: it must leave the schema untouched, so the accepted pass starts
        // from the same state.
        for (int accepter : {0, 1}) {
            SCOPED_TRACE(accepter);
            rapports_vus vus;
            vus.accepter = accepter;
            gui_repondre_dialogue([&](fenetre dlg) { simul_presser(dlg, 11); });
            testing::internal::CaptureStderr();
            fk_generer(s.f);
            std::string dit = testing::internal::GetCapturedStderr();
            // Checked on both passes, since the transaction has to be closed whether the changes
            // are kept or taken back.
            EXPECT_EQ(s.b->trans_etat, uint32_t(BD_ETAT_AUCUNE));
            ASSERT_FALSE(vus.textes.empty()) << "the verification's report may come first";
            EXPECT_NE(vus.textes.back().find(" --------- EVALUATION COMPLETED --------- "), std::string::npos);
            EXPECT_EQ(s.cles(s.tc, 1).size(), accepter ? 2u : 0u);
            // The completion message goes to stderr, and must appear only on the pass where the
            // viewer accepts.
            EXPECT_EQ(dit.find("Generation completed.") != std::string::npos, accepter == 1) << dit;
            if (!accepter) {
                EXPECT_EQ(s.etat(), avant);
            }
        }
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(FkGenerer, AddInsReachTheCommandThroughSlot21)
{
    qor_run run = lancer([&] {
        void* const* services = addin_services();
        EXPECT_EQ(services[ADDIN_FK_GENERER], reinterpret_cast<void*>(&fk_generer));
        fk_generer(nullptr);    /* nothing for no window */
    });
    EXPECT_EQ(run.statut, 0);
}

namespace {

// Filled by bd_trap_add with the procedure that was installed before, and handed to bd_trap_del to
// take the trap away again.
bd_trap_proc g_validation_avant = nullptr;

/* A validation that always finds an error: the end of any transaction fails. */
void validation_refuser(bd_base* b)
{
    bd_log_add_err_warn(b, 0, 9999, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
    // The earlier validation still runs after the error is logged; the pointer is null when there
    // was none.
    if (auto p = reinterpret_cast<void (*)(bd_base*)>(g_validation_avant)) p(b);
}

}  // namespace

// Calls fk_generer_executer directly with a report already open, so no dialog is involved, and
// makes the end of its transaction fail through the validation trap.
TEST(FkGenerer, ARefusedEndIsReportedAndLeavesTheSchemaAsItWas)
{
    qor_run run = lancer([&] {
        scene_cles s;
        const std::string avant = s.etat();
        rapports_vus vus;
        es_flux rapport{};
        ASSERT_EQ(es_ouvrir2(qor_ctx(), nullptr, &rapport, ES_RAPPORT, 0, nullptr, "t"), 0);
        bd_trap_add(qor_ctx(), BD_TRAP_LOG_VALIDER, bd_trap_fn(&validation_refuser), &g_validation_avant);
        testing::internal::CaptureStderr();
        int leve = 0;
        // An exception is caught here rather than left to escape, so that the stderr capture is
        // ended and the trap removed before anything is checked.
        try {
            fk_generer_executer(s.f, &rapport, FK_PARTIEL, 1, 0, FK_GENERER);
        } catch (const erreur_qor& e) {
            leve = e.code;
        }
        testing::internal::GetCapturedStderr();
        bd_trap_del(qor_ctx(), BD_TRAP_LOG_VALIDER, &g_validation_avant);
        EXPECT_EQ(leve, 0) << "reported, not raised";
        // The stream was opened by the test, but the run has to close it even when it fails.
        EXPECT_FALSE(es_est_ouvert(&rapport));
        // Other reports may have been shown, so their number is not fixed; only the completion
        // line is ruled out.
        for (const std::string& t : vus.textes)
            EXPECT_EQ(t.find("COMPLETED"), std::string::npos) << "no report of a run that did not stay: " << t;
        EXPECT_EQ(s.b->trans_etat, uint32_t(BD_ETAT_AUCUNE));
        EXPECT_EQ(s.etat(), avant);
        EXPECT_EQ(copie_en_cours, 0u);
    });
    EXPECT_EQ(run.statut, 0);
    // The failing path must also release the memory it allocated.
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(FkGenerer, ARerunListsNoChangedCombination)
{
    qor_run run = lancer([&] {
        scene_cles s;
        // This first generation already puts PID into D's key, so the run below finds "PID, DA,
        // DB" on both sides and has nothing to list.
        s.generer();
        rapports_vus vus;
        es_flux rapport{};
        ASSERT_EQ(es_ouvrir2(qor_ctx(), nullptr, &rapport, ES_RAPPORT, 0, nullptr, "t"), 0);
        fk_generer_executer(s.f, &rapport, FK_PARTIEL, 1, 0, FK_GENERER);
        ASSERT_EQ(vus.textes.size(), 1u);
        const std::string& r = vus.textes[0];
        EXPECT_NE(r.find("\nCombinations whose column list has changed:\n\nNone\n"), std::string::npos) << r;
        EXPECT_NE(r.find("\nAdded columns:\n\nNone\n"), std::string::npos) << r;
        // The match runs on into the completion line, which also proves that this section is the
        // last one of the report.
        EXPECT_NE(r.find("\nColumns set as base columns:\n\nNone\n\n --------- GENERATION COMPLETED --------- "),
                  std::string::npos) << r;
    });
    EXPECT_EQ(run.statut, 0);
}
