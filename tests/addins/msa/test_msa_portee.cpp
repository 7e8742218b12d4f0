/*
** The scope dialogs, reached by enabling "Scope..." (the add-in leaves it
** disabled): Cancel leaves the scope as it was; a table unmarked in the
** tables' dialog is left out of the module with the relations that lead to it.
*/
#include "tests/addins/msa/modele_access.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"

namespace {

TEST(MsaPortee, TheScopeDialogsMarkWhatIsGenerated)
{
    qor_run r = qor_lancer({}, [] {
        essai::modele m = msa_essai::modele();
        ii client = m.table("customer", "C_CUSTOMER"), commande = m.table("order", "B_ORDER");
        ii id = m.colonne(client, "id", "LONG", -1, false);
        ii cc = m.colonne(commande, "customer", "LONG");
        ii pk = m.cle(client, "PK_CUSTOMER", 0, 0, {id});
        msa_essai::fk(m, commande, client, pk, "FK_ORDER_CUSTOMER", {cc});
        /* Schema unmarked, then Cancel: everything is generated. */
        std::string tout = msa_essai::generer(m, [](fenetre dlg) {
            EXPECT_EQ(dlg_est_actif_item(dlg, 5), 0);
            dlg_enable_item(dlg, 5, 1);
            gui_repondre_dialogue([](fenetre s) {
                EXPECT_EQ(liste_get_nb(s, 7), 1);
                simul_liste_choisir(s, 7, 0);
                EXPECT_EQ(dlg_est_actif_item(s, 4), 1) << "the schema has tables";
                EXPECT_EQ(dlg_est_actif_item(s, 9), 0) << "and no view";
                simul_cocher(s, 5, 0);
                simul_presser(s, 2);
            });
            simul_presser(dlg, 5);
        });
        EXPECT_NE(tout.find("CreateTableDef(\"B_ORDER\")"), std::string::npos) << tout;
        /* The order table unmarked in the tables' dialog, found by typing, then OK twice. */
        std::string sans = msa_essai::generer(m, [](fenetre dlg) {
            dlg_enable_item(dlg, 5, 1);
            gui_repondre_dialogue([](fenetre s) {
                gui_repondre_dialogue([](fenetre o) {
                    EXPECT_EQ(dlg_libelle(o, 7), "Tables");
                    EXPECT_EQ(liste_get_nb(o, 6), 2);
                    simul_liste_frapper(o, 6, "O");
                    EXPECT_EQ(liste_get_nb_select(o, 6), 1);
                    EXPECT_EQ(liste_est_select(o, 6, 1), 1) << "rows in name order: customer, order";
                    simul_cocher(o, 4, 0);
                    simul_presser(o, 1);
                });
                simul_liste_choisir(s, 7, 0);
                simul_presser(s, 4);
                simul_presser(s, 1);
            });
            simul_presser(dlg, 5);
        });
        EXPECT_EQ(sans.find("B_ORDER"), std::string::npos) << sans;
        EXPECT_NE(sans.find("CreateTableDef(\"C_CUSTOMER\")"), std::string::npos);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
