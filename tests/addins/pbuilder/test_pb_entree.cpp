/*
** The add-in's entries and its main dialog: loaded by the program's loader,
** the interface version it accepts, the buttons a command from the desktop
** and from a diagram enables, Close; then the dialog grabbed on Qt.
*/
#include "tests/addins/pbuilder/pb_lancer.h"

#include "platform/base/es.h"
#include "platform/base/mm.h"
#include "platform/base/gui/dlg.h"

#include "tests/modeller/diagram/qt_prise.h"

#include <cstring>
#include <dlfcn.h>

namespace {

TEST(PbEntree, OnlyInterfaceVersionTwoIsAccepted)
{
    // RTLD_NOW resolves the library's undefined functions while it loads, so a missing one fails
    // the assertion below instead of a later call; RTLD_LOCAL keeps its symbols out of the global
    // scope.
    void* lib = dlopen(pb_essai::chemin_addin().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    // dlsym returns an untyped pointer, so nothing checks this cast: it has to follow the
    // signature of addins_alloc by hand.
    auto alloc = reinterpret_cast<int (*)(contexte_module*, addin_bloc*, int32_t)>(dlsym(lib, "addins_alloc"));
    ASSERT_NE(alloc, nullptr);
    EXPECT_NE(dlsym(lib, "addins_main"), nullptr);
    EXPECT_NE(dlsym(lib, "addins_dealloc"), nullptr);
    // The neighbours on both sides of 2 are tried: 1 and 3 must give 0, 2 must give 1. Context and
    // block are null because the version's answer alone is examined.
    for (auto [version, attendu] : {std::pair{1, 0}, std::pair{2, 1}, std::pair{3, 0}}) {
        EXPECT_EQ(alloc(nullptr, nullptr, version), attendu) << version;
    }
    dlclose(lib);
}

// The fields keep the 0 or 1 given by dlg_est_actif_item as int, so that a test can add them up.
struct etat {
    int generer, valider, environnement, fermer;
};
etat lire(fenetre dlg)
{
    // The initialisers follow the order of the fields, not of the item numbers: 1, 4, 5, then 2
    // for Close.
    return {dlg_est_actif_item(dlg, 1), dlg_est_actif_item(dlg, 4), dlg_est_actif_item(dlg, 5),
            dlg_est_actif_item(dlg, 2)};
}

TEST(PbEntree, FromTheDesktopOnlySetupAndCloseAreOffered)
{
    qor_run r = qor_lancer({}, [] {
        // The expectations sit in a callback; without this flag the test would pass if no dialog
        // came up.
        bool vu = false;
        pb_lancer::lancer_bureau([&](fenetre dlg) {
            vu = true;
            char titre[64] = "";
            fen_get_titre(dlg, titre, sizeof titre);
            EXPECT_STREQ(titre, "Prototype Builder");
            etat e = lire(dlg);
            EXPECT_EQ(e.generer, 0);
            EXPECT_EQ(e.valider, 0);
            EXPECT_EQ(e.environnement, 1);
            EXPECT_EQ(e.fermer, 1);
            simul_presser(dlg, 2);
        });
        EXPECT_TRUE(vu);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PbEntree, FromADiagramEveryButtonIsOfferedTwice)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        int vus = 0;
        for (int fois = 0; fois < 2; ++fois) {
            pb_lancer::lancer(m, [&](fenetre dlg) {
                ++vus;
                etat e = lire(dlg);
                // Each state is 0 or 1, so a sum of 4 means that all four buttons are enabled. The
                // second pass uses the same model, to show that the first left nothing behind that
                // disables one.
                EXPECT_EQ(e.generer + e.valider + e.environnement + e.fermer, 4);
                simul_presser(dlg, 2);
            });
        }
        EXPECT_EQ(vus, 2);
        // Called inside the run, because blocs_restants is compared with zero once the run is
        // over.
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PbEntree, ValidateWithItsPromptCancelledSaysNothing)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        gui_journal_effacer();
        pb_lancer::lancer(m, [&](fenetre dlg) {
            // A null path stands for a cancelled file prompt. It must be queued before Validate is
            // pressed, since the prompt takes its answer during the press.
            fic_script_ajouter(nullptr);
            simul_presser(dlg, 4);
            simul_presser(dlg, 2);
        });
        EXPECT_TRUE(pb_lancer::alertes().empty());
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PbEntree, ASectionTitleComesOnceBeforeItsFirstLine)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        pb_essai::session s(m.b);
        validation_ctx v{};
        // The report is opened in memory, so its text can be read back below without a file.
        ASSERT_EQ(es_ouvrir2(qor_ctx(), nullptr, &v.rapport, ES_MEMOIRE, 0, nullptr, nullptr), 0);
        auto ecrire = PB(validation_rapport_ecrire_v);
        /* "%ch0" is the text held by a memory handle. */
        auto ligne = [&](const char* nom) {
            hmem h = mm_alloc(qor_ctx(), tag4("TEXT"), std::strlen(nom) + 1, 1);
            std::memcpy(mm_lock(qor_ctx(), h), nom, std::strlen(nom));
            mm_unlock(qor_ctx(), h);
            // The array holds the address of the handle, not of the characters: the writer goes
            // through the handle to reach the text.
            const void* valeurs[] = {&h};
            ecrire(&v, 24000, 4, valeurs, 1);
            mm_decr_refc(qor_ctx(), h);
        };
        // entete_no picks the section title. entete_ecrit is still 0 from the initialisation of v,
        // so A brings the title out and B, written after it, does not.
        v.entete_no = 2;
        ligne("A");
        ligne("B");
        // Clearing the flag makes a title due again. Without it, C would follow B directly, with
        // no title for section 3.
        v.entete_ecrit = 0;
        v.entete_no = 3;
        ligne("C");
        EXPECT_EQ(es_get_texte(&v.rapport), std::string("The following components do not have a coded name:\n\n"
                                                        "\tColumn: A\n\tColumn: B\n"
                                                        "The following components do not have a valid coded name:\n\n"
                                                        "\tColumn: C\n"));
        es_fermer2(qor_ctx(), &v.rapport);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PbEntree, TheDialogIsDrawnOnQt)
{
    // Set before the run, so that the program finds it when it picks its backend, and removed
    // after it so that later tests don't inherit it.
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    png_lu im;
    qor_run r = qor_lancer({}, [&] {
        // Declared first, hence destroyed last: the model created below is gone before this
        // destructor runs.
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        pb_essai::modele m = pb_essai::modele_creer();
        pb_lancer::lancer(m, [&](fenetre dlg) {
            // The picture is taken before Close is pressed, while the dialog still exists.
            EXPECT_EQ(gui_capturer(dlg, "pb.png"), 1);
            simul_presser(dlg, 2);
        });
        cibles_oublier();
    }, "fen_boucle");
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    EXPECT_EQ(r.statut, 0);
    ASSERT_TRUE(png_lire("pb.png", im));
    // A blank window would give a file of the right size, so dark pixels are counted too. Both
    // limits below are minimums, which leaves room for differences in fonts and layout.
    size_t sombres = 0;
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.l; ++x)
            if (essai_qt::sombre(im.px(x, y))) ++sombres;
    EXPECT_GT(im.l, 250);
    EXPECT_GT(sombres, 300u) << "the four buttons and their labels are drawn";
}

}  // namespace
