/*
** Foreign-key deletion: the complete pass takes away every generated key
** and column and keeps the user's own columns; the partial pass keeps valid
** keys and destroys a key whose connector changed together with the columns
** no other key holds, or keeps them as base columns in the orphan mode.
** The Delete command's dialog remembers its choice; one Undo per run.
*/
#include "cles_test.h"

using namespace essai;

TEST(FkSupprimer, CompleteTakesAllAwayPartialKeepsWhatIsValid)
{
    qor_run run = lancer([&] {
        scene_cles s;
        const std::string avant = s.etat();
        s.generer();
        const std::string genere = s.etat();

        /* Partial on a valid schema changes nothing. */
        data_base_switch(s.b);
        fk_transaction_debut();
        fk_supprimer_partiel(nullptr, &s.m.schema, 0, 0);
        EXPECT_EQ(fk_transaction_fin(), 0);
        EXPECT_EQ(s.etat(), genere);

        /* Complete: back to the schema as drawn. */
        fk_transaction_debut();
        fk_supprimer_tout(nullptr, &s.m.schema);
        EXPECT_EQ(fk_transaction_fin(), 0);
        EXPECT_EQ(s.etat(), avant);
        bd_log_undo(s.b);
        EXPECT_EQ(s.etat(), genere) << "one undo";
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(FkSupprimer, AKeyWhoseConnectorIsNoLongerOneIsDestroyedOrItsColumnsKeptAsBase)
{
    qor_run run = lancer([&] {
        scene_cles s;
        s.generer();
        {
            bd_log_garde t(s.b, "many");
            texte_poser(s.b, s.c_q, "direction", "conn_max", "N");
            t.fin();
        }
        const std::string change = s.etat();
        for (int orphelines : {0, 1}) {
            SCOPED_TRACE(orphelines);
            data_base_switch(s.b);
            fk_rapport r;
            fk_transaction_debut();
            fk_supprimer_partiel(&r, &s.m.schema, orphelines, orphelines);
            EXPECT_EQ(fk_transaction_fin(), 0);
            EXPECT_EQ(s.cles(s.tc, 1).size(), 1u) << "the key toward Q is gone";
            if (orphelines) {
                EXPECT_EQ(s.noms(s.tc), (std::vector<std::string>{"CID", "PID", "QA", "QB"}));
                EXPECT_EQ(entier(s.b, s.colonne(s.tc, "QA"), "colonne", "categorie"), 0u) << "a base column now";
                EXPECT_EQ(r.entrees[s.colonne(s.tc, "QB").objet].genre, FK_R_COLONNE_BASE);
            } else {
                EXPECT_EQ(s.noms(s.tc), (std::vector<std::string>{"CID", "PID"}));
            }
            bd_log_undo(s.b);
            EXPECT_EQ(s.etat(), change);
        }
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(FkSupprimer, TheDeleteCommandRunsTheChosenPassAndRemembersIt)
{
    qor_run run = lancer([&] {
        scene_cles s;
        const std::string avant = s.etat();
        s.generer();
        const std::string genere = s.etat();
        *fk_supprimer_mode_get() = 1;
        gui_repondre_dialogue([&](fenetre dlg) {
            EXPECT_EQ(dlg_get_choix(dlg, 4, 5), 5);
            simul_presser(dlg, 2);
        });
        fk_supprimer_dlg(s.f);
        EXPECT_EQ(s.etat(), genere) << "Cancel";
        gui_repondre_dialogue([&](fenetre dlg) {
            dlg_set_choix(dlg, 4, 5, 4);
            simul_presser(dlg, 1);
        });
        fk_supprimer_dlg(s.f);
        EXPECT_EQ(s.etat(), avant);
        EXPECT_EQ(*fk_supprimer_mode_get(), 0);
        *fk_supprimer_mode_get() = 1;
    });
    EXPECT_EQ(run.statut, 0);
}
