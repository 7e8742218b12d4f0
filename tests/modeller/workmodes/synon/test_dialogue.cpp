/*
** The Export Specifications dialog: its status follows the schema's
** validity bit, Export is offered only for valid specifications, and a
** Validate refreshes both without reopening; Cancel writes nothing.
*/
#include "synon_test.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"

using namespace essai;

TEST(SdfExportDialogue, StatutEtBoutonSuiventLaValidite)
{
    qor_run r = lancer([] {
        cible_synon_poser();
        scene_boites s;
        std::string avant, apres;
        int actif_avant = -1, actif_apres = -1;
        gui_repondre_dialogue([&](fenetre dlg) {
            avant = dlg_libelle(dlg, 5);
            actif_avant = dlg_est_actif_item(dlg, 1);
            /* The validation is Validate Specifications' own; here the bit is set as it would. */
            {
                bd_log_garde t(s.b, "valider");
                entier_poser(s.b, s.m.schema, "repres_velq", "s_est_valide_ga", 2);
                t.fin();
            }
            simul_presser(dlg, 4);
            apres = dlg_libelle(dlg, 5);
            actif_apres = dlg_est_actif_item(dlg, 1);
            simul_presser(dlg, 2);
        });
        fic_script_ajouter("annule.sdf");
        sdf_export_dlg(s.f);
        fic_script_vider();
        EXPECT_EQ(avant, "The specifications should be validated.");
        EXPECT_EQ(actif_avant, 0);
        EXPECT_EQ(apres, "The specifications are valid. ");
        EXPECT_EQ(actif_apres, 1);
        EXPECT_FALSE(std::filesystem::exists("annule.sdf"));
    });
    EXPECT_EQ(r.statut, 0);
}
