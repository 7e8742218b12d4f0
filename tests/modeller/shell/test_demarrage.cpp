/* The program's run: its steps in their one order, every exit in reverse, a
** failure at start-up shown once with a nonzero status and everything taken
** given back, model arguments that do not open, errors raised in the message
** loop, the Qt backend offscreen, and the program binary itself. */
#include "qor_test.h"

#include "../../platform/base/gui/png_lu.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace {

// The search resumes one character after each hit, so overlapping matches count too: "aa" in "aaa"
// gives 2. The tests rely on the exact number, since a message shown twice is as wrong as one not
// shown.
size_t compter(const std::string& texte, const std::string& motif)
{
    size_t n = 0;
    for (size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
    return n;
}

// The whole journal of a successful run, compared with == by the headless and the Qt tests: an
// added, missing or moved step fails both. A step added to the program's start or end has to be
// entered here at its exact place.
const std::vector<std::string> ORDRE = {
    "edc_init", "dc_init", "bd_init",
    "module 0 init", "module 1 init", "module 2 init", "module 3 init", "module 4 init", "modules_init",
    "fen_creer_desktop",
    "meta_trap_add", "tool_filter", "ecran_apres_charger", "meta_load", "prefs_descripteur",
    "marques_noms_charger", "trig_demarrage_installer", "schema_curseurs_init", "appli_init",
    "trig_chunks_installer", "sous_menus_attacher", "connecteur_constantes_init", "zones_requetes_init",
    "struct_constantes_init", "ecrans_modeleur_init", "propagation_triggers_installer", "trig_derivation_init",
    "superviseur_init", "synon_trig_init", "es_handle_edit_menu", "ecran_hooks_erreurs", "bdut_trap_add",
    "trig_newera_init",
    "evenement_demarrage", "fen_boucle",
    "superviseur_pending_liberer", "appli_fin", "meta_decharger", "env_liberer",
    "fen_detruire_desktop",
    "module 4 exit", "module 3 exit", "module 2 exit", "module 1 exit", "module 0 exit", "modules_exit",
    "bd_exit", "dc_exit", "gui_fin", "edc_exit",
};

TEST(Demarrage, AHeadlessRunTakesItsStepsInOrderAndGivesEverythingBack)
{
    // The capture surrounds the whole run, so the count of "headless" below also covers what is
    // printed while starting and ending.
    testing::internal::CaptureStdout();
    // These checks run inside the body because they read live state: the meta-model is loaded by
    // then, and the journal shows it unloaded before the run returns.
    qor_run r = qor_lancer({}, [] {
        EXPECT_NE(modeleur_meta(), nullptr);
        EXPECT_FALSE(meta_composantes.empty());
        EXPECT_NE(appli()->menu_bureau, 0u) << "the desktop menu is loaded";
        EXPECT_NE(liens_su()[18], nullptr) << "the 19 links to a parent are bound";
        EXPECT_STREQ(marques_noms(0), "FK");
    });
    std::string sortie = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.statut, 0);
    // Without this check, a run that did not reach the loop would skip the body's expectations
    // without a word.
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.journal, ORDRE);
    // The difference is unsigned, so a run that freed more blocks than it took would wrap to a
    // huge number and fail here as well.
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_EQ(compter(sortie, "headless"), 1u) << sortie;
}

/* A module init that fails: the rows before it end, in reverse; the rows after never start. */
void init_en_echec() { raise_erreur_avec_msg(qor_ctx(), 4242, "row 2"); }

TEST(Demarrage, AFailureAtStartUpIsShownOnceAndReleasesWhatWasTaken)
{
    // Steps are looked up by presence alone, not by order. The later the failure, the more must be
    // undone: appli_fin is absent when marques_noms_charger fails, but present when
    // trig_chunks_installer does.
    struct cas {
        const char* etape;              /* where the failure is raised; null: module row 2 */
        std::vector<std::string> present, absent;
    } cas_[] = {
        {nullptr, {"module 1 exit", "module 0 exit", "bd_exit", "dc_exit", "edc_exit"},
         {"module 2 exit", "module 4 init", "fen_creer_desktop"}},
        {"marques_noms_charger", {"meta_decharger", "trig_shell_liberer", "fen_detruire_desktop", "module 4 exit", "bd_exit"},
         {"appli_fin", "fen_boucle"}},
        {"trig_chunks_installer", {"appli_fin", "meta_decharger", "bd_exit", "edc_exit"}, {"fen_boucle"}},
    };
    for (const cas& c : cas_) {
        SCOPED_TRACE(c.etape ? c.etape : "module row 2");
        // The module table is global and outlives the run, so the real function is kept and put
        // back before the next case, which needs row 2 to start normally.
        auto init = module_init_table[2].init;
        if (!c.etape) module_init_table[2].init = &init_en_echec;
        testing::internal::CaptureStderr();
        // For the null case, "never" matches no step of the journal, so the body stays idle and
        // the error comes from the module row. Both sources raise 4242, which lets one count serve
        // all cases. The final true tells qor_lancer that the error is intended.
        qor_run r = qor_lancer({}, [] { raise_erreur_avec_msg(qor_ctx(), 4242, "modeller"); },
                               c.etape ? c.etape : "never", true);
        std::string erreurs = testing::internal::GetCapturedStderr();
        module_init_table[2].init = init;
        EXPECT_EQ(r.statut, 1);
        EXPECT_EQ(compter(erreurs, "4242"), 1u) << erreurs;
        // The count is 0 when module row 2 fails, before the meta-model is reached, and 1 in the
        // two later cases.
        EXPECT_LE(std::count(r.journal.begin(), r.journal.end(), "meta_load"), 1) << "no second start";
        for (const std::string& e : c.present) EXPECT_NE(std::find(r.journal.begin(), r.journal.end(), e), r.journal.end()) << e;
        for (const std::string& e : c.absent) EXPECT_EQ(std::find(r.journal.begin(), r.journal.end(), e), r.journal.end()) << e;
        EXPECT_EQ(r.blocs_restants, 0u);
    }
}

TEST(Demarrage, AModelArgumentThatDoesNotOpenEndsTheRunWithAFailure)
{
    { std::ofstream("pas_un_modele.qor") << "not a model"; }
    // A null message marks the case where the test checks just that no "does not belong" refusal
    // is printed. The failing status is required in both cases.
    struct cas {
        const char* fichier;
        const char* message;
    } cas_[] = {
        {"absent.qor", "The model \"absent.qor\" cannot be opened: No such file or directory."},
        /* Not a file of ours: shown as text, so no refusal is said, yet no model opened. */
        {"pas_un_modele.qor", nullptr},
    };
    for (const cas& c : cas_) {
        testing::internal::CaptureStderr();
        qor_run r = qor_lancer({c.fichier});
        std::string erreurs = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.statut, 1) << c.fichier;
        if (c.message) EXPECT_EQ(compter(erreurs, c.message), 1u) << erreurs;
        else EXPECT_EQ(compter(erreurs, "does not belong"), 0u) << erreurs;
        EXPECT_EQ(r.blocs_restants, 0u);
    }
}

int proc_en_echec(fenetre f, fen_evt* e)
{
    // Other events go to the default procedure, so creating and destroying the window still work
    // and the command is the sole source of the error.
    if (e->w[0] == EV_COMMANDE) raise_erreur_avec_msg(fen_get_contexte(f), 4343, "command");
    return fen_defaut(f, e);
}

/* A command that runs out of memory in the standard library, or meets any
** other failure of it, fails as a code would. */
int proc_sans_memoire(fenetre f, fen_evt* e)
{
    // Not an erreur_qor, so this takes another path than a raised code. It carries no number to
    // look for, hence the "out of memory" text expected by the test.
    if (e->w[0] == EV_COMMANDE) throw std::bad_alloc();
    return fen_defaut(f, e);
}

int proc_longueur(fenetre f, fen_evt* e)
{
    // The number inside the text lets the test check that the exception's own message reaches the
    // user.
    if (e->w[0] == EV_COMMANDE) throw std::length_error("vector too long 4344");
    return fen_defaut(f, e);
}

TEST(Demarrage, AnErrorInTheMessageLoopIsShownOnceAndTheLoopGoesOn)
{
    struct cas {
        fen_proc proc;
        const char* texte;
    } cas_[] = {{&proc_en_echec, "4343"}, {&proc_sans_memoire, "out of memory"}, {&proc_longueur, "4344"}};
    for (const cas& c : cas_) {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        // The body runs when the loop is announced. The command is posted, not sent, so its
        // procedure fails inside the loop rather than inside the body. When the loop is announced
        // again after the error, qor_lancer does not run the body a second time, so no second
        // window or command follows.
        qor_run r = qor_lancer({}, [&] {
            fenetre f = 0;
            fen_creer(qor_ctx(), &f, appli()->bureau, c.proc, 0, nullptr);
            fen_evt e;
            e.w[0] = EV_COMMANDE;
            e.w[1] = 9999;
            fm_poster(f, e);
        });
        testing::internal::GetCapturedStdout();
        std::string erreurs = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.statut, 0) << c.texte;
        EXPECT_EQ(compter(erreurs, c.texte), 1u) << erreurs;
        // One entry at the start and one after the error was shown: a count of 1 would mean that
        // the error ended the loop.
        EXPECT_EQ(std::count(r.journal.begin(), r.journal.end(), "fen_boucle"), 2) << c.texte << ": the loop was entered again";
        EXPECT_EQ(r.blocs_restants, 0u) << c.texte;
    }
}

TEST(Demarrage, OnTheQtBackendTheDesktopShowsItsMenuBarAndTheRunEndsCleanly)
{
    // The variable belongs to the test's process, so it is set before the program starts and
    // removed right after the run, or later runs here would inherit it.
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    qor_run r = qor_lancer({}, [&] {
        backend = gui_backend();
        fenetre bureau = appli()->bureau;
        // The picture is taken before the close is posted, while the desktop is still up. It is
        // read back after the run.
        EXPECT_EQ(gui_capturer(bureau, "bureau.png"), 1);
        fen_evt fermer;
        fermer.w[0] = EV_FERMER;
        fm_poster(bureau, fermer);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.journal, ORDRE);
    png_lu im;
    ASSERT_TRUE(png_lire("bureau.png", im));
    ASSERT_GT(im.h, 40);
    /* The menu bar's titles are dark text along the top of the window. */
    int sombres = 0;
    // The height check above makes rows 0 to 23 valid, and the width is capped by the image's own,
    // so at most 24 x 300 = 7200 pixels are read.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < std::min(im.l, 300); ++x) sombres += im.noir(x, y);
    EXPECT_GT(sombres, 10) << "no menu bar text at the top of the desktop";
}

std::string programme()
{
    // Two levels up from the test binary, then bin/qor: /b/tests/t gives /b/bin/qor. The path does
    // not depend on the working directory, but /proc ties it to Linux.
    return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "bin" / "qor").string();
}

TEST(Demarrage, TheProgramEndsNonZeroWhenItsOutputCannotBeWritten)
{
    // The variable is set by the shell for this one command, and the quotes keep a path with
    // spaces in one piece.
    std::string qor = "QOR_GUI=headless '" + programme() + "'";
    EXPECT_EQ(std::system((qor + " > sortie.txt 2>&1").c_str()), 0);
    std::ifstream lu("sortie.txt");
    std::string ligne;
    std::getline(lu, ligne);
    EXPECT_NE(ligne.find("headless"), std::string::npos) << ligne;
    // Writes to /dev/full fail as on a full disk. Where the device is missing or not writable,
    // this half is skipped.
    if (access("/dev/full", W_OK) == 0) {
        // Errors go to a file of their own, since standard output is the stream that fails here.
        int statut = std::system((qor + " > /dev/full 2> erreurs.txt").c_str());
        EXPECT_NE(statut, 0);
        std::ifstream e("erreurs.txt");
        std::string texte((std::istreambuf_iterator<char>(e)), std::istreambuf_iterator<char>());
        EXPECT_EQ(compter(texte, "could not be written"), 1u) << texte;
    }
}

}  // namespace
