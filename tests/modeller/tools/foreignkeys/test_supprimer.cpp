/*
** Foreign-key deletion: the complete pass takes away every generated key
** and column and keeps the user's own columns; the partial pass keeps valid
** keys and destroys a key whose connector changed together with the columns
** no other key holds, or keeps them as base columns in the orphan mode;
** a parent key that lost a column takes its migrated columns with it.  The
** complete pass keeps the user's copies and the key columns of "Derive all"
** copies.  The Delete command's dialog remembers its choice; one Undo per run.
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

TEST(FkSupprimer, AParentKeyColumnTakenAwayTakesItsMigratedColumnsOrKeepsThemAsBase)
{
    qor_run run = lancer([&] {
        scene_cles s;
        s.generer();
        {
            /* Q's key loses QB; P's key loses PID, which D's key holds too (an
            ** emptied key goes, so the keys toward P are no longer valid). */
            bd_log_garde t(s.b, "parent keys");
            bdut_detruire(s.b, &static_cast<const ii&>(membre_de(s.b, s.pk_q, s.q[1])));
            bdut_detruire(s.b, &static_cast<const ii&>(membre_de(s.b, s.pk_p, s.p[0])));
            t.fin();
        }
        const std::string change = s.etat();
        for (int32_t mode : {FK_PARTIEL, FK_PARTIEL_ORPHELINES}) {
            SCOPED_TRACE(mode);
            fk_rapport r;
            data_base_switch(s.b);
            fk_transaction_debut();
            fk_supprimer_partiel(&r, &s.m.schema, mode == FK_PARTIEL_ORPHELINES, 1);
            EXPECT_EQ(fk_transaction_fin(), 0);
            if (mode == FK_PARTIEL) {
                EXPECT_EQ(s.etat(), "P: PID PNOM\n"
                                    "Q: QA QB [0 Primary: QA]\n"
                                    "C: CID QA [0 Primary: CID] [1 R2A: QA]\n"
                                    "D: DA DB [0 Primary: DA DB]\n");
                EXPECT_EQ(r.entrees[s.pk_d.objet].genre, FK_R_CLE_CHANGEE);
                EXPECT_EQ(r.entrees[s.pk_d.objet].colonnes, "PID, DA, DB");
            } else {
                EXPECT_EQ(s.etat(), "P: PID PNOM\n"
                                    "Q: QA QB [0 Primary: QA]\n"
                                    "C: CID PID QA QB [0 Primary: CID] [1 R2A: QA]\n"
                                    "D: DA DB PID [0 Primary: PID DA DB]\n");
                EXPECT_EQ(entier(s.b, s.colonne(s.tc, "QB"), "colonne", "categorie"), 0u);
                EXPECT_EQ(r.entrees[s.colonne(s.tc, "QB").objet].genre, FK_R_COLONNE_BASE);
                EXPECT_EQ(r.entrees[s.colonne(s.td, "PID").objet].genre, FK_R_COLONNE_BASE);
            }
            bd_log_undo(s.b);
            EXPECT_EQ(s.etat(), change);
        }
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(FkSupprimer, CompleteKeepsTheUsersCopiesAndTheKeyColumnsOfDeriveAllCopies)
{
    qor_run run = lancer([&] {
        scene_cles s;
        ii u{}, bb{}, pcopie{};
        {
            bd_log_garde t(s.b, "copies");
            /* U: a column the user derived by copy through a connector that does not derive all. */
            std::vector<ii> uc;
            u = s.table("U", {"U1", "PCOPY"}, &uc);
            pcopie = uc[1];
            entier_poser(s.b, pcopie, "colonne", "est_deriv_cpy", 1);
            entier_poser(s.b, pcopie, "colonne", "categorie", 1);
            ii u_p = s.enfant(u, s.tp, 1, "1");
            entier_poser(s.b, u_p, "direction", "est_non_cle", 1);
            s.cle(u, 7, 0, {pcopie}, &u_p);
            s.cle(u, 0, 0, {uc[0], pcopie});
            /* B copies all of P. */
            bb = s.table("B", {"B1"});
            ii b_p = s.enfant(bb, s.tp, 1, "1");
            entier_poser(s.b, b_p, "direction", "est_non_cle", 1);
            entier_poser(s.b, b_p, "direction", "derive_tout", 1);
            t.fin();
        }
        s.generer();
        EXPECT_EQ(s.noms(bb), (std::vector<std::string>{"B1", "PID", "PNOM"}));
        {
            bd_log_garde t(s.b, "B's key");
            s.cle(bb, 0, 0, {s.colonne(bb, "B1"), s.colonne(bb, "PID")});
            t.fin();
        }
        data_base_switch(s.b);
        fk_transaction_debut();
        fk_supprimer_tout(nullptr, &s.m.schema);
        EXPECT_EQ(fk_transaction_fin(), 0);
        EXPECT_EQ(s.noms(u), (std::vector<std::string>{"PCOPY", "U1"})) << "the user's copy stays";
        EXPECT_EQ(entier(s.b, pcopie, "colonne", "categorie"), 0u) << "as a base column";
        EXPECT_EQ(s.ordre(s.cles(u, 0)[0]), (std::vector<std::string>{"U1"})) << "out of the identifying key";
        EXPECT_EQ(s.cles(u, 7).size(), 1u);
        EXPECT_EQ(s.noms(bb), (std::vector<std::string>{"B1", "PID"})) << "the key column of the copy stays";
        EXPECT_TRUE(s.cles(bb, 7).empty());
    });
    EXPECT_EQ(run.statut, 0);
}
