/*
** The explorer shown for real on the Qt backend (offscreen) and grabbed:
** the tree on the left and the content on the right both draw their rows,
** side by side inside the window.
*/
#include "../store/modele_test.h"

#include "repository/api/db_hidcom.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"
#include "png_lu.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace {

// Opens the explorer on a one-slot object under the Qt backend, measures its two lists, and
// compares those rectangles with a picture of the window. The backend is started before the model
// is built and ended after it is torn down. Unlike a modal dialog, db_explore hands back an open
// window, so the test works on it directly and closes it itself.
struct ExplorerQt : ModeleTest {
    void SetUp() override
    {
        gui_init(ctx_test(), "qt");
        ModeleTest::SetUp();
    }
    void TearDown() override
    {
        ModeleTest::TearDown();
        gui_fin();
    }
};

int sombres(const png_lu& im, const rect& r) { return png_compter(im, r, png_noir); }

TEST_F(ExplorerQt, TheTreeAndTheContentAreDrawnSideBySide)
{
    ASSERT_STREQ(gui_backend(), "qt");
    db_objet commande = nouvelle_classe("commande");
    db_objet numero = slot(commande, "numero", DBC_UDINT);
    db_objet c = db_new(bd, commande);
    // Gives the content list a slot with a value to show.
    put32(numero, c, 7);
    fenetre f = fenetre(db_explore(bd, c));
    ASSERT_NE(f, 0u);
    namespace fs = std::filesystem;
    fs::path dossier = fs::temp_directory_path() / ("qor_explore_qt_" + std::to_string(getpid()));
    fs::create_directories(dossier);
    std::string chemin = (dossier / "explorateur.png").string();
    rect gauche{}, droite{};
    dlg_get_item_rect(f, 1, &gauche);
    dlg_get_item_rect(f, 2, &droite);
    // The window has to be still open here, and the rectangles above are taken from that same
    // layout.
    ASSERT_EQ(gui_capturer(f, chemin.c_str()), 1);
    png_lu im;
    ASSERT_TRUE(png_lire(chemin, im));
    EXPECT_LE(gauche.x2, droite.x1) << "the content starts right of the tree";
    EXPECT_LT(gauche.x2 - gauche.x1, droite.x2 - droite.x1) << "the tree takes the smaller part";
    for (const rect* r : {&gauche, &droite}) {
        EXPECT_LE(r->x2, im.l);
        EXPECT_LE(r->y2, im.h);
        EXPECT_GT(sombres(im, *r), 0) << "its rows are drawn";
    }
    // Closed while the database it displays still exists, before the base teardown.
    simul_fermer(f);
    fs::remove_all(dossier);
}

} // namespace
