/*
** The add-in's wizard, driven headless through the program's Add-Ins
** command: the first page without a schema, the warning page of a schema
** on another target system, the forward page's options kept across a
** cancelled save dialog, Back to the first page; then the first and the
** forward pages grabbed on the Qt backend.
*/
#include "tests/addins/uniface/modele_uniface.h"

#include "addins/uniface/uni_int.h"
#include "platform/base/gui/dlg.h"
#include "targets/common/cible.h"

#include "tests/modeller/diagram/qt_prise.h"

#include <cstddef>
#include <cstdlib>
#include <filesystem>

namespace {

/* The add-in reads the catalogue entry the program hands it through its own copy of the layout. */
static_assert(sizeof(uni_catalogue_entree) == sizeof(cible_catalogue_entree));
// Equal sizes would not reveal two fields that changed places, so the offsets of these fields are
// compared too.
static_assert(offsetof(uni_catalogue_entree, id_racine) == offsetof(cible_catalogue_entree, id_racine));
static_assert(offsetof(uni_catalogue_entree, fichier) == offsetof(cible_catalogue_entree, fichier));

// The command is sent with no diagram, hence no schema: the forward choice (4) is disabled and the
// reverse one (5) is already selected.
TEST(UniDialogue, WithoutASchemaOnlyReverseCanBeChosen)
{
    qor_run r = qor_lancer({}, [] {
        bool vu = false;
        uni_essai::lancer(nullptr, [&](fenetre w) {
            vu = true;
            fenetre p = uni_essai::page(w, 0);
            ASSERT_NE(p, 0u);
            EXPECT_EQ(dlg_get_choix(p, 4, 5), 5);
            EXPECT_EQ(dlg_est_actif_item(p, 4), 0);
            simul_presser(w, BOUTON_SUIVANT);
            // Page 0 is the first, 1 the warning, 2 the forward and 3 the reverse page; Next goes
            // from 0 straight to 3.
            EXPECT_EQ(uni_essai::page_courante(w), 3) << "Next leads to the reverse page";
            EXPECT_EQ(dlg_est_actif_item(w, 1), 0) << "no file is chosen yet";
            simul_presser(w, BOUTON_PRECEDENT);
            EXPECT_EQ(uni_essai::page_courante(w), 0) << "Back skips the warning page";
            simul_presser(w, 2);
        });
        EXPECT_TRUE(vu);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Target 602 is declared with root 54 where Uniface's is 31. The forward choice is still offered,
// since there is a schema, and the mismatch only shows after Next.
TEST(UniDialogue, AnotherTargetSystemLeadsToTheWarning)
{
    qor_run r = qor_lancer({}, [] {
        essai::modele m = uni_essai::modele(602);
        uni_essai::lancer(&m, [&](fenetre w) {
            fenetre p = uni_essai::page(w, 0);
            EXPECT_EQ(dlg_get_choix(p, 4, 5), 4);
            EXPECT_EQ(dlg_est_actif_item(p, 4), 1);
            simul_presser(w, BOUTON_SUIVANT);
            ASSERT_EQ(uni_essai::page_courante(w), 1);
            EXPECT_EQ(dlg_libelle(uni_essai::page(w, 1), 5).rfind("This QOR schema is not associated", 0), 0u);
            EXPECT_EQ(dlg_est_actif_item(w, BOUTON_PRECEDENT), 1);
            // Button 2 is disabled here as well, so Back is the one way out; the wizard can be
            // ended only after returning to the first page.
            for (int32_t i : {int32_t(BOUTON_SUIVANT), 1, 2}) EXPECT_EQ(dlg_est_actif_item(w, i), 0) << i;
            simul_presser(w, BOUTON_PRECEDENT);
            EXPECT_EQ(uni_essai::page_courante(w), 0);
            /* Reverse chosen: Next passes over both forward pages. */
            simul_presser(p, 5);
            simul_presser(w, BOUTON_SUIVANT);
            EXPECT_EQ(uni_essai::page_courante(w), 3);
            simul_presser(w, 2);
        });
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// The callback runs twice: the first showing changes options and presses Generate, the second
// checks that they were kept.
TEST(UniDialogue, ACancelledSaveDialogBringsTheForwardPageBack)
{
    qor_run r = qor_lancer({}, [] {
        essai::modele m = uni_essai::modele();
        // An output left from before would make the last check fail although nothing was written
        // by this run.
        std::filesystem::remove("out.cif");
        int fois = 0;
        // Declared before it is assigned because the lambda refers to it by reference in order to
        // register itself again.
        dlg_repondeur repondre;
        repondre = [&](fenetre w) {
            ++fois;
            if (fois == 1) {
                simul_presser(w, BOUTON_SUIVANT);
                fenetre p = uni_essai::page(w, 2);
                ASSERT_EQ(uni_essai::page_courante(w), 2);
                EXPECT_EQ(dlg_libelle(p, 20), "SALES");
                EXPECT_EQ(dlg_libelle(w, 1), "Generate...");
                // These are the defaults: 6 among 6 to 9, 15 of the last pair, and the four boxes
                // ticked.
                EXPECT_EQ(dlg_get_choix(p, 6, 9), 6);
                EXPECT_EQ(dlg_get_choix(p, 14, 15), 15);
                for (int32_t i : {10, 11, 12, 13}) EXPECT_EQ(dlg_get_porte(p, i), 1) << i;
                // Each of the three differs from its default, so a page that had been reset would
                // be noticed.
                simul_presser(p, 8);
                simul_presser(p, 14);
                simul_presser(p, 13);
                // The cancelled file choice and the answer for the next showing must both be in
                // place before Generate is pressed, since that one press leads to both.
                fic_script_ajouter(nullptr);
                gui_repondre_dialogue(repondre);
                simul_presser(w, 1);
                return;
            }
            /* Shown again on the forward page, with the options as they were left. */
            ASSERT_EQ(uni_essai::page_courante(w), 2);
            fenetre p = uni_essai::page(w, 2);
            EXPECT_EQ(dlg_get_choix(p, 6, 9), 8);
            EXPECT_EQ(dlg_get_choix(p, 14, 15), 14);
            EXPECT_EQ(dlg_get_porte(p, 13), 0);
            // Button 4 puts the defaults back: the choice returns from 8 to 6 and box 13 is ticked
            // again.
            simul_presser(p, 4);
            EXPECT_EQ(dlg_get_choix(p, 6, 9), 6) << "Use Default Options";
            EXPECT_EQ(dlg_get_porte(p, 13), 1);
            simul_presser(w, BOUTON_PRECEDENT);
            EXPECT_EQ(uni_essai::page_courante(w), 0) << "Back skips the warning page";
            simul_presser(w, 2);
        };
        uni_essai::lancer(&m, repondre);
        EXPECT_EQ(fois, 2);
        EXPECT_FALSE(std::filesystem::exists("out.cif"));
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(UniDialogue, TheWizardIsDrawnOnQt)
{
    // Set before the run starts and removed after it, so that later tests do not inherit the Qt
    // backend.
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    png_lu accueil, directe;
    qor_run r = qor_lancer({}, [&] {
        // Declared first, so it is destroyed last, after the model.
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        essai::modele m = uni_essai::modele();
        uni_essai::lancer(&m, [&](fenetre w) {
            // The pictures are taken inside the callback while the pages exist; they are read and
            // measured from disk once the run is over.
            EXPECT_EQ(gui_capturer(uni_essai::page(w, 0), "accueil.png"), 1);
            simul_presser(w, BOUTON_SUIVANT);
            EXPECT_EQ(gui_capturer(uni_essai::page(w, 2), "directe.png"), 1);
            simul_presser(w, 2);
        });
        cibles_oublier();
    }, "fen_boucle");
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    EXPECT_EQ(r.statut, 0);
    for (auto [nom, im] : {std::pair{"accueil.png", &accueil}, std::pair{"directe.png", &directe}}) {
        ASSERT_TRUE(png_lire(nom, *im)) << nom;
        // An empty or uniformly light picture would still be a valid file, so dark pixels are
        // counted: more than 500 are needed, on a picture wider than 300.
        size_t sombres = 0;
        for (int y = 0; y < im->h; ++y)
            for (int x = 0; x < im->l; ++x)
                if (essai_qt::sombre(im->px(x, y))) ++sombres;
        EXPECT_GT(im->l, 300) << nom;
        EXPECT_GT(sombres, 500u) << nom << ": the labels, buttons and boxes are drawn";
    }
}

}  // namespace
