/*
** The project and model browser shown for real on the Qt backend
** (offscreen): grabbed as it opens on one project, the project's row is
** drawn inside the dialog, and the title names the family.
*/
#include "depot_test.h"
#include "repository/api/bdvq_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"
#include "png_lu.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Opens the project browser through bdvq_action_proj_mod on a real Qt backend and judges it from a
// saved picture. The fixture starts the backend before the base setup and ends it after the base
// teardown. Inside the test, the prepared answer does all the work on the open dialog and leaves
// its findings in local variables, which are checked once the call has returned.
struct NavigateurQt : DepotTest {
    void SetUp() override
    {
        gui_init(ctx(), "qt");
        DepotTest::SetUp();
    }
    void TearDown() override
    {
        gui_repondeurs_effacer();
        DepotTest::TearDown();
        gui_fin();
    }
};

int sombres(const png_lu& im, const rect& r) { return png_compter(im, r, png_noir); }

TEST_F(NavigateurQt, TheBrowserDrawsTheProjectsRow)
{
    ASSERT_STREQ(gui_backend(), "qt");
    donnees();  /* project p */
    bdvq_connexion_active_poser(ctx(), base);
    namespace fs = std::filesystem;
    fs::path dossier = fs::temp_directory_path() / ("qor_bdvq_nav_qt_" + std::to_string(getpid()));
    fs::create_directories(dossier);
    std::string chemin = (dossier / "navigateur.png").string();
    rect projet{};
    int capture = 0;
    std::string titre;
    // Must be registered before the browser is opened: it runs while bdvq_action_proj_mod is still
    // waiting, and its last step presses item 2 so that the call can return.
    gui_repondre_dialogue([&](fenetre f) {
        char t[256] = {};
        fen_get_titre(f, t, sizeof t);
        titre = t;
        liste_get_rect(f, 4, 0, &projet);
        capture = gui_capturer(f, chemin.c_str());
        simul_presser(f, 2);
    });
    apm_requete r{};
    r.niveaux = APM_PROJETS_OUVRABLES;
    r.genre = APM_OUVRIR;
    bdvq_action_proj_mod(ctx(), &r);
    EXPECT_EQ(titre, "VELQUOR Repository");
    // Checked before the file is read, since without a capture there is no picture to measure.
    ASSERT_EQ(capture, 1);
    png_lu im;
    ASSERT_TRUE(png_lire(chemin.c_str(), im));
    EXPECT_LE(projet.x2, im.l) << "the row lies inside the dialog";
    EXPECT_LE(projet.y2, im.h);
    EXPECT_GT(sombres(im, projet), 0) << "the project's name is drawn";
    fs::remove_all(dossier);
}

} // namespace
