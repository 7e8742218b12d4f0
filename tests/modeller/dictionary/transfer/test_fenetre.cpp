/*
** The transfer's windows, driven as a user would: File > Import-Export opens
** one window and brings it back; the Special Characters dialog inserts a
** token at the caret and leaves the text alone on Cancel; Save asks for a
** name once, proposing "Exp_para", then writes silently; closing with
** changes asks first, also after a save the disk refused; Transfer
** Contents changes the record at once, its Cancel included, and a dragged
** concept leads the order; Descriptor Values sets a value's transferred
** text.
*/
#include "transfert_test.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"

#include <filesystem>

using namespace essai;

namespace {

std::string libelle(fenetre dlg, int32_t item)
{
    char t[256] = "";
    dlg_get_libelle(dlg, item, t, sizeof t);
    return t;
}

transfert_params* record() { return reinterpret_cast<transfert_params*>(fen_get_data(transfert_fenetre(), 0)); }

}  // namespace

TEST(TransfertFenetre, OneWindowHoldsTheParametersAndItsSeparatorsAreEditedWithTokens)
{
    qor_run run = lancer([] {
        EXPECT_EQ(transfert_actif(), 0);
        transfert_parametres_cmd(0, nullptr);
        ASSERT_EQ(transfert_actif(), 1);
        const fenetre f = transfert_fenetre();
        transfert_params* p = record();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(libelle(f, 12), "30");
        EXPECT_EQ(dlg_get_porte(f, 14), 1);
        transfert_parametres_cmd(0, nullptr);
        EXPECT_EQ(transfert_fenetre(), f);
        EXPECT_EQ(record(), p);

        /* Field...: "<Tab>" between the two letters of "ab", the caret after it. */
        p->textes[TT_SEP_CHAMP] = "ab";
        int32_t caret = -1;
        std::string titre;
        gui_repondre_dialogue([&](fenetre d) {
            char t[64] = "";
            fen_get_titre(d, t, sizeof t);
            titre = t;
            dlg_set_sel_boite(d, 5, 1, 1);
            simul_liste_choisir(d, 6, 8);
            simul_presser(d, 3);
            int32_t fin = -1;
            dlg_get_sel_boite(d, 5, &caret, &fin);
            simul_presser(d, 1);
        });
        simul_presser(f, 6);
        EXPECT_EQ(titre, "Field Separator");
        EXPECT_EQ(p->textes[TT_SEP_CHAMP], "a<Tab>b");
        EXPECT_EQ(caret, 6);
        EXPECT_EQ(p->modifie, 1u);

        /* A selection is replaced; Cancel keeps the text as it was. */
        p->textes[TT_SEP_ENREG] = "xyz";
        gui_repondre_dialogue([&](fenetre d) {
            dlg_set_sel_boite(d, 5, 0, 2);
            simul_liste_choisir(d, 6, 26);
            simul_presser(d, 3);
            EXPECT_EQ(libelle(d, 5), "<Escape>z");
            simul_presser(d, 2);
        });
        simul_presser(f, 5);
        EXPECT_EQ(p->textes[TT_SEP_ENREG], "xyz");

        /* A letter typed into a ratio is refused. */
        simul_saisir(f, 13, "2x5");
        EXPECT_EQ(libelle(f, 13), "25");
        EXPECT_EQ(p->ratio_v, 25.0);
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertFenetre, SaveAsksForANameOnceAndClosingWithChangesAsksFirst)
{
    qor_run run = lancer([] {
        transfert_parametres_cmd(0, nullptr);
        const fenetre f = transfert_fenetre();
        const std::string nom = (std::filesystem::current_path() / "mes_params.rtp").string();
        fic_script_ajouter(nom.c_str());
        EXPECT_EQ(transfert_params_sauver(f, 0), 1);
        EXPECT_EQ(fic_script_derniere_demande().nom_propose, "Exp_para");
        EXPECT_TRUE(std::filesystem::exists(nom));
        EXPECT_EQ(record()->modifie, 0u);
        record()->ratio_h = 12;
        dlg_set_libelle(f, 12, "12");
        record()->modifie = 1;
        EXPECT_EQ(transfert_params_sauver(f, 0), 1);
        EXPECT_EQ(fic_script_restant(), 0u);
        EXPECT_NE(lire_fichier(nom).find("\n12\n"), std::string::npos);

        /* Opening what was saved gives the same parameters, named after the file. */
        fic_script_ajouter(nom.c_str());
        transfert_params_ouvrir(f);
        EXPECT_EQ(record()->ratio_h, 12.0);
        EXPECT_EQ(record()->nom_fichier, nom);

        record()->modifie = 1;
        gui_journal_effacer();
        gui_repondre_alerte(REP_ANNULER);
        simul_fermer(f);
        EXPECT_EQ(transfert_actif(), 1);
        EXPECT_EQ(alertes(), std::vector<std::string>{"Do you wish to save Import/Export parameters?"});
        gui_repondre_alerte(REP_NON);
        simul_fermer(f);
        EXPECT_EQ(transfert_actif(), 0);
    });
    EXPECT_TRUE(run.corps_execute);
}

/* A save the disk refuses keeps the older file, and the changes it did not
** save are still asked about when the window closes. */
TEST(TransfertFenetre, AFailedSaveKeepsTheChangesToBeAskedAbout)
{
    qor_run run = lancer([] {
        transfert_parametres_cmd(0, nullptr);
        const fenetre f = transfert_fenetre();
        const std::string nom = (std::filesystem::current_path() / "refus.rtp").string();
        fic_script_ajouter(nom.c_str());
        ASSERT_EQ(transfert_params_sauver(f, 0), 1);
        const std::string avant = lire_fichier(nom);
        record()->ratio_h = 12;
        dlg_set_libelle(f, 12, "12");
        record()->modifie = 1;
        gui_journal_effacer();
        testing::internal::CaptureStderr();
        fic_set_injecteur([](fic_op op, size_t*) { return op == FIC_OP_ECRIRE ? ENOSPC : 0; });
        EXPECT_EQ(transfert_params_sauver(f, 0), 0);
        fic_set_injecteur({});
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(lire_fichier(nom), avant);
        EXPECT_EQ(record()->modifie, 1u);

        gui_journal_effacer();
        gui_repondre_alerte(REP_NON);
        simul_fermer(f);
        EXPECT_EQ(alertes(), std::vector<std::string>{"Do you wish to save Import/Export parameters?"});
        EXPECT_EQ(transfert_actif(), 0);
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertFenetre, TransferContentsChangesTheRecordAtOnce)
{
    qor_run run = lancer([] {
        transfert_parametres_cmd(0, nullptr);
        const fenetre f = transfert_fenetre();
        transfert_params* p = record();
        p->modifie = 0;
        const size_t i_colonne = size_t(entree(*p, "colonne") - p->concepts.data());
        const transfert_concept* premier = &p->concepts[0];
        const meta_comp* premier_comp = premier->comp;
        bool extension_active = true;
        gui_repondre_dialogue([&](fenetre d) {
            /* Two concepts selected: no extension, Modify sets both flags. */
            simul_liste_choisir(d, 1, 0);
            simul_liste_choisir(d, 1, 1, 1);
            extension_active = dlg_est_actif_item(d, 5) != 0;
            simul_cocher(d, 6, 0);
            simul_presser(d, 12);
            /* One concept: its descriptors; the Tr. column of a descriptor flips it. */
            simul_liste_choisir(d, 1, int32_t(i_colonne));
            EXPECT_EQ(liste_get_nb(d, 21), int32_t(p->concepts[i_colonne].descripteurs.size()));
            simul_liste_clic(d, 21, 0, 2);
            simul_presser(d, 2);
        });
        simul_presser(f, 1);
        EXPECT_FALSE(extension_active);
        EXPECT_EQ(p->concepts[0].transfere, 0);
        EXPECT_EQ(p->concepts[1].transfere, 0);
        EXPECT_EQ(p->concepts[i_colonne].descripteurs[0].transfere, 0);
        EXPECT_EQ(p->modifie, 1u);
        EXPECT_EQ(p->concepts[0].comp, premier_comp);

        /* Descriptor Values: the text of one value. */
        transfert_descripteur* d = nullptr;
        size_t ic = 0, id = 0;
        for (size_t i = 0; i < p->concepts.size() && !d; ++i)
            for (size_t k = 0; k < p->concepts[i].descripteurs.size() && !d; ++k)
                if (p->concepts[i].descripteurs[k].valeurs.size() > 1) d = &p->concepts[i].descripteurs[k], ic = i, id = k;
        ASSERT_NE(d, nullptr);
        gui_repondre_dialogue([&](fenetre c) {
            simul_liste_choisir(c, 1, int32_t(ic));
            simul_liste_choisir(c, 21, int32_t(id));
            gui_repondre_dialogue([&](fenetre v) {
                simul_liste_choisir(v, 1, 0);
                dlg_set_libelle(v, 11, "");
                simul_saisir(v, 11, "FIRST");
                simul_presser(v, 4);
                simul_presser(v, 5);
            });
            simul_presser(c, 9);
            simul_presser(c, 13);
        });
        simul_presser(f, 1);
        EXPECT_EQ(d->valeurs[0].texte, "FIRST");

        /* The third concept dragged above the first leads the next export's blocks. */
        const meta_comp* troisieme = p->concepts[2].comp;
        int32_t choisie = -1;
        gui_repondre_dialogue([&](fenetre c) {
            fen_evt e;
            e.w[0] = EV_LISTE_DEPLACEE;
            e.w[1] = 1;
            e.w[2] = 2;
            e.w[3] = 1;
            e.w[4] = 0;
            fm_send(c, &e);
            choisie = liste_get_suivant(c, 1, -1);
            simul_presser(c, 13);
        });
        simul_presser(f, 1);
        EXPECT_EQ(p->concepts[0].comp, troisieme);
        EXPECT_EQ(choisie, 0);
        p->modifie = 0;
        simul_fermer(f);
    });
    EXPECT_TRUE(run.corps_execute);
}
