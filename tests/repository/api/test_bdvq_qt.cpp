/*
** The connection dialog shown for real on the Qt backend (offscreen):
** grabbed as it opens, the user name and server read from the connection
** string are drawn inside the dialog, in fields that lie within it.
*/
#include "depot_test.h"
#include "repository/api/bdvq_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"
#include "png_lu.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct BdvqQt : DepotTest {
    void SetUp() override
    {
        /* Before anything shows progress, which would start the default backend. */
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

TEST_F(BdvqQt, TheConnectionDialogDrawsTheUserAndServerItRead)
{
    ASSERT_STREQ(gui_backend(), "qt");
    std::snprintf(base->source, sizeof base->source, "%s", "DSN=x;UID=WWWWW;DBQ=WWWWW");
    bdvq_connexion_active_poser(ctx(), base);
    namespace fs = std::filesystem;
    fs::path dossier = fs::temp_directory_path() / ("qor_bdvq_qt_" + std::to_string(getpid()));
    fs::create_directories(dossier);
    std::string chemin = (dossier / "connexion.png").string();
    rect user{}, serveur{};
    int capture = 0;
    gui_repondre_dialogue([&](fenetre f) {
        dlg_get_item_rect(f, 5, &user);
        dlg_get_item_rect(f, 7, &serveur);
        capture = gui_capturer(f, chemin.c_str());
        simul_presser(f, 2);
    });
    EXPECT_EQ(bdvq_connexion_ouvrir(ctx(), 0), 0);
    ASSERT_EQ(capture, 1);
    png_lu im;
    ASSERT_TRUE(png_lire(chemin.c_str(), im));
    for (const rect* r : {&user, &serveur}) {
        EXPECT_LE(r->x2, im.l) << "the field lies inside the dialog";
        EXPECT_LE(r->y2, im.h);
        EXPECT_GT(sombres(im, *r), 0) << "its text is drawn";
    }
    fs::remove_all(dossier);
}

} // namespace
