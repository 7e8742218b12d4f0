/*
** tests/dictexpert/test_assistant.cpp  --  the wizard driven as a user would, without a display
*/
#include "tests/dictexpert/essai_import.h"

#include "dictexpert/assistant.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"
#include "platform/winsvc/processus.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const std::vector<std::string> MODELE = {
    "START TABLE LIST", "T1\tCUSTOMER", "T2\tORDERS", "END TABLE LIST", "START COLUMN LIST",
    "T1\tC1\tNAME\t40\t\tY\tD1\t\t", "T2\tC2\tNO\t\t\t\tD1\t\t", "END COLUMN LIST",
    "START DOMAIN LIST", "D1\tB1\t\t10\t", "END DOMAIN LIST", "START BASE TYPE LIST", "B1\tALPHA",
    "END BASE TYPE LIST",
};

struct Assistant : ::testing::Test {
    std::filesystem::path avant;
    void SetUp() override
    {
        avant = std::filesystem::current_path();
        auto ici = avant / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(ici);
        std::filesystem::current_path(ici);
        essai::moteur();
        gui_init(essai::ctx(), "headless");
    }
    void TearDown() override
    {
        gui_repondeurs_effacer();
        gui_fin();
        std::filesystem::current_path(avant);
    }
    static bool montre(fenetre d, int32_t item) { return dlg_est_montre_item(d, item) != 0; }
    static bool actif(fenetre d, int32_t item) { return dlg_est_actif_item(d, item) != 0; }
};

TEST_F(Assistant, FromTheFileToTheReportTheWizardImportsAndTheButtonEndsIt)
{
    essai::ecrire("model.txt", essai::fichier(MODELE));
    essai::ecrire("notes.doc", "not an import file");
    TMainForm forme(essai::ctx());
    bool parcouru = false;
    gui_repondre_dialogue([&](fenetre d) {
        EXPECT_TRUE(montre(d, 20));
        EXPECT_FALSE(montre(d, IT_FILELIST));
        EXPECT_FALSE(actif(d, IT_PREV));
        EXPECT_EQ(forme.etat.AliasName, "LOCAL");
        EXPECT_EQ(forme.etat.DictionaryName, "DICT");
        EXPECT_EQ(dlg_libelle(d, IT_DRDEFAULT), "DICT");

        /* Page 1: no file chosen, no way on; choosing one opens it. */
        simul_presser(d, IT_NEXT);
        EXPECT_EQ(forme.page, 1);
        EXPECT_TRUE(montre(d, IT_FILELIST));
        EXPECT_FALSE(montre(d, 20));
        EXPECT_FALSE(actif(d, IT_NEXT));
        EXPECT_TRUE(actif(d, IT_PREV));
        ASSERT_EQ(forme.fichiers, std::vector<std::string>{"model.txt"});
        simul_liste_choisir(d, IT_FILELIST, 0);
        EXPECT_TRUE(actif(d, IT_NEXT));
        EXPECT_EQ(dlg_libelle(d, IT_TABLENAME), "model.txt");

        /* A double click moves on as Next does. */
        simul_liste_double_clic(d, IT_FILELIST, 0);
        EXPECT_EQ(forme.page, 2);

        /* A server alias offers only the fourth mode. */
        simul_choisir(d, IT_ALIASLIST, 2);
        EXPECT_EQ(forme.etat.AliasName, "SRV");
        simul_presser(d, IT_NEXT);
        EXPECT_EQ(forme.page, 3);
        for (int32_t r = IT_RADIO1; r < IT_RADIO4; ++r) EXPECT_FALSE(actif(d, r)) << r;
        EXPECT_EQ(dlg_get_choix(d, IT_RADIO1, IT_RADIO4), IT_RADIO4);
        EXPECT_EQ(dlg_libelle(d, IT_NEXT), "&Import");
        EXPECT_EQ(forme.hint_suivant, "Begin the import");

        /* Back, a local alias: all four again, the fourth still chosen. */
        simul_presser(d, IT_PREV);
        EXPECT_EQ(dlg_libelle(d, IT_NEXT), "&Next");
        EXPECT_EQ(forme.hint_suivant, "Go to the next page");
        simul_choisir(d, IT_ALIASLIST, 0);
        simul_presser(d, IT_NEXT);
        for (int32_t r = IT_RADIO1; r <= IT_RADIO4; ++r) EXPECT_TRUE(actif(d, r)) << r;
        EXPECT_EQ(dlg_get_choix(d, IT_RADIO1, IT_RADIO4), IT_RADIO4);
        simul_presser(d, IT_RADIO1 + 2);

        simul_presser(d, IT_NEXT);
        ASSERT_TRUE(forme.meter);
        TFrmMeter& m = *forme.meter;
        EXPECT_EQ(forme.etat.ImportMode, 2);
        EXPECT_FALSE(actif(d, IT_NEXT));
        char titre[64] = {};
        fen_get_titre(m.dlg, titre, sizeof titre);
        EXPECT_STREQ(titre, "Repository Import Done");
        EXPECT_EQ(dlg_libelle(m.dlg, IT_ACTION), "Import Complete!");
        EXPECT_EQ(m.maximum, 4);
        EXPECT_EQ(m.position, 4);
        EXPECT_TRUE(m.animation_arretee);
        EXPECT_TRUE(actif(m.dlg, IT_OK));
        parcouru = true;
        simul_presser(m.dlg, IT_OK);
    });
    forme.executer();
    EXPECT_TRUE(parcouru);
    EXPECT_TRUE(std::filesystem::exists("local/CUSTOMER.DB"));
    EXPECT_TRUE(std::filesystem::exists("local/ORDERS.DB"));
}

TEST_F(Assistant, AFailedImportShowsErrorAndCancelAndAnEmptyBar)
{
    essai::ecrire("model.txt", essai::fichier({"START COLUMN LIST", "END COLUMN LIST"}));
    TMainForm forme(essai::ctx());
    gui_repondre_dialogue([&](fenetre d) {
        simul_presser(d, IT_NEXT);
        simul_liste_choisir(d, IT_FILELIST, 0);
        simul_presser(d, IT_NEXT);
        simul_presser(d, IT_NEXT);
        gui_repondre_alerte(REP_OK);
        simul_presser(d, IT_NEXT);
        TFrmMeter& m = *forme.meter;
        char titre[64] = {};
        fen_get_titre(m.dlg, titre, sizeof titre);
        EXPECT_STREQ(titre, "ERROR");
        EXPECT_EQ(dlg_libelle(m.dlg, IT_NAME), "Invalid File Format");
        EXPECT_EQ(dlg_libelle(m.dlg, IT_ACTION), "");
        EXPECT_EQ(dlg_libelle(m.dlg, IT_OK), "Cancel");
        EXPECT_EQ(m.position, 0);
        simul_presser(m.dlg, IT_OK);
    });
    forme.executer();
}

/* The clip plays from the window's creation, through the table and attribute steps, until the
** import ends either way; a second stop and the window's destruction then find nothing to do. */
TEST_F(Assistant, TheProgressClipPlaysUntilTheImportEnds)
{
    for (int fin : {4, 5}) {
        int32_t compte = 0, tables = 1;
        auto m = std::make_unique<TFrmMeter>(essai::ctx(), 0, &compte, &tables);
        int32_t nb = 0;
        int joue = 0;
        EXPECT_EQ(dlg_animation_image(m->dlg, IT_ANIMATION, &nb, nullptr, &joue), 0) << fin;
        EXPECT_EQ(nb, 8);
        EXPECT_EQ(joue, 1);
        EXPECT_TRUE(montre(m->dlg, IT_ANIMATION));
        m->ShowProgress(1, "");
        m->ShowProgress(3, "A1");
        m->ShowProgress(2, "T1");
        dlg_animation_avancer(m->dlg, IT_ANIMATION);
        EXPECT_GE(dlg_animation_image(m->dlg, IT_ANIMATION, nullptr, nullptr, &joue), 0);
        EXPECT_EQ(joue, 1) << "the steps of the import keep it playing";
        EXPECT_FALSE(m->animation_arretee);

        m->ShowProgress(fin, "Invalid File Format");
        EXPECT_TRUE(m->animation_arretee);
        EXPECT_EQ(dlg_animation_image(m->dlg, IT_ANIMATION), -1) << "stopped and closed at step " << fin;
        EXPECT_FALSE(montre(m->dlg, IT_ANIMATION));
        m->SetAnimationStopped(true);
        EXPECT_EQ(dlg_animation_image(m->dlg, IT_ANIMATION), -1);
        m.reset();
    }
}

/* Help opens the help file beside the working folder at the context of the page shown. */
TEST_F(Assistant, HelpOpensTheContextOfThePageShown)
{
    essai::ecrire("model.txt", essai::fichier(MODELE));
    /* The opener makes a file of the name it is given. */
    shell_set_programme("touch");
    TMainForm forme(essai::ctx());
    gui_repondre_dialogue([&](fenetre d) {
        simul_presser(d, IT_HELP);
        simul_presser(d, IT_NEXT);
        simul_liste_choisir(d, IT_FILELIST, 0);
        simul_presser(d, IT_NEXT);
        ASSERT_EQ(forme.page, 2);
        simul_presser(d, IT_HELP);
        gui_repondre_alerte(REP_OUI);
        simul_presser(d, IT_CANCEL);
    });
    forme.executer();
    shell_set_programme(nullptr);
    EXPECT_TRUE(std::filesystem::exists("qor.hlp#795"));
    EXPECT_TRUE(std::filesystem::exists("qor.hlp#798"));
    EXPECT_FALSE(std::filesystem::exists("qor.hlp#797"));
}

TEST_F(Assistant, CancelAsksFirstAndFoldersEndInOneSlash)
{
    TMainForm forme(essai::ctx());
    int tours = 0;
    gui_repondre_dialogue([&](fenetre d) {
        gui_repondre_alerte(REP_NON);
        simul_presser(d, IT_CANCEL);
        EXPECT_TRUE(fen_existe(d));
        /* The close box asks the same question. */
        gui_repondre_alerte(REP_ANNULER);
        simul_fermer(d);
        EXPECT_TRUE(fen_existe(d));
        ++tours;
        gui_repondre_alerte(REP_OUI);
        simul_presser(d, IT_CANCEL);
    });
    forme.executer();
    EXPECT_EQ(tours, 1);
    EXPECT_EQ(AddBackslash("/"), "/");
    EXPECT_EQ(AddBackslash("/data"), "/data/");
}

} // namespace
