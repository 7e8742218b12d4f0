/*
** The two dialogs of Import Specifications, driven headless: the target
** choice and what it enables, and the replacement character that keeps one
** printable character only.
*/
#include "synon_test.h"

#include "modeller/modelfile/schema_op.h"
#include "modeller/workmodes/synon/sdf_import_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"

using namespace essai;

TEST(SdfImportDialogue, CibleEtDispositionSelonLeChoix)
{
    qor_run r = lancer([] {
        scene_boites s;
        struct etat {
            int importer, choisir, graphiques, coche, etoile;
        };
        etat depart{}, cible{}, choisie{};
        auto lire = [](fenetre dlg) {
            return etat{dlg_est_actif_item(dlg, 1), dlg_est_actif_item(dlg, 9), dlg_est_actif_item(dlg, 10),
                        dlg_get_porte(dlg, 10), dlg_est_actif_item(dlg, 13)};
        };
        std::string titre;
        int cible_offerte = -1;
        gui_repondre_dialogue([&](fenetre dlg) {
            depart = lire(dlg);
            cible_offerte = dlg_est_actif_item(dlg, 6);
            simul_presser(dlg, 6);
            cible = lire(dlg);
            /* "..." opens the schema chooser on the current schema: OK takes it. */
            gui_repondre_dialogue([](fenetre choix) { simul_presser(choix, 1); });
            simul_presser(dlg, 9);
            choisie = lire(dlg);
            titre = dlg_libelle(dlg, 7);
            simul_presser(dlg, 1);
        });
        sdf_import_params p;
        sdf_import_params_dlg(s.f->fenetre, &p);
        EXPECT_EQ(cible_offerte, 1);
        /* None: Import offered, graphics checked, the layouts follow it, "..." greyed. */
        EXPECT_EQ(depart.importer, 1);
        EXPECT_EQ(depart.choisir, 0);
        EXPECT_EQ(depart.graphiques, 1);
        EXPECT_EQ(depart.coche, 1);
        EXPECT_EQ(depart.etoile, 1);
        /* A target: graphics unchecked and greyed, no layout, Import only once a schema is chosen. */
        EXPECT_EQ(cible.importer, 0);
        EXPECT_EQ(cible.choisir, 1);
        EXPECT_EQ(cible.graphiques, 0);
        EXPECT_EQ(cible.coche, 0);
        EXPECT_EQ(cible.etoile, 0);
        EXPECT_EQ(choisie.importer, 1);
        char attendu[512] = "";
        schema_titre_get(attendu, sizeof attendu, s.b, &s.m.schema);
        EXPECT_EQ(titre, attendu);
        EXPECT_EQ(p.annule, 0);
        EXPECT_EQ(p.schema_cible.objet, s.m.schema.objet);
        EXPECT_EQ(p.graphiques, 0);

        /* Cancel answers cancelled; None leaves no target and keeps the layout chosen. */
        gui_repondre_dialogue([](fenetre dlg) {
            simul_presser(dlg, 13);
            simul_presser(dlg, 1);
        });
        sdf_import_params q;
        sdf_import_params_dlg(s.f->fenetre, &q);
        EXPECT_EQ(q.annule, 0);
        EXPECT_TRUE(ii_est_nul(&q.schema_cible));
        EXPECT_EQ(q.arrangement, SDF_ARRANGE_ETOILE);
        EXPECT_EQ(q.graphiques, 1);
        gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 2); });
        sdf_import_params_dlg(s.f->fenetre, &q);
        EXPECT_EQ(q.annule, 1);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SdfImportDialogue, CaractereDeRemplacement)
{
    qor_run r = lancer([] {
        struct cas {
            const char* frappe;
            const char* attendu;
            int bips;
        };
        const cas table[] = {
            {"_", "_", 0},          /* one character */
            {"#-", "#", 0},         /* only the first character stays */
            {"a ", "", 1},          /* a blank beeps and empties the field */
            {"\xE9", "", 1},        /* so does a byte of 128 or above */
        };
        for (const cas& c : table) {
            gui_repondre_dialogue([&](fenetre dlg) {
                simul_saisir(dlg, 3, c.frappe);
                simul_presser(dlg, 1);
            });
            const int bips = gui_nb_bips();
            std::string r;
            EXPECT_EQ(sdf_remplacement_dlg(0, "", &r), 1) << c.frappe;
            EXPECT_EQ(r, c.attendu) << c.frappe;
            EXPECT_EQ(gui_nb_bips() - bips, c.bips) << c.frappe;
        }
        /* The proposed character is shown; Cancel answers 0 and leaves the output alone. */
        std::string montre;
        gui_repondre_dialogue([&](fenetre dlg) {
            montre = dlg_libelle(dlg, 3);
            simul_presser(dlg, 2);
        });
        std::string r = "inchangé";
        EXPECT_EQ(sdf_remplacement_dlg(0, "*", &r), 0);
        EXPECT_EQ(montre, "*");
        EXPECT_EQ(r, "inchangé");
    });
    EXPECT_EQ(r.statut, 0);
}
