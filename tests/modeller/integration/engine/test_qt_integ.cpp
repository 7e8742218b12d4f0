/*
** The decision dialog on the Qt backend, grabbed offscreen: its column
** titles, its three lists with their lines and its buttons are drawn.
*/
#include "integ_test.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"

#include "../../diagram/qt_prise.h"

#include <algorithm>
#include <cstdlib>

using namespace essai_integ;

// The answer to the dialog is queued before integrer(q) opens it: the callback measures the items,
// grabs the picture while the window exists, then presses item 1 to end it. Rectangles and image
// live outside the run, so the pixels are examined once it is over.
TEST(QtIntegration, TheDecisionDialogDrawsItsListsAndButtons)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    essai_qt::prise grab;
    const int32_t ids[] = {5, 4, 10, 13, 11, 14, 1, 2};
    rect items[std::size(ids)] = {};
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        deux_schemas s;
        s.table('S', "T1", {"C1"});
        s.table('S', "OLD", {"Z1"});
        s.table('U', "T1", {"C1"}, true);
        s.table('U', "NEW", {"X1"});
        integ_requete q = s.requete(INTEG_O_EVALUER);
        gui_repondre_dialogue([&](fenetre dlg) {
            for (size_t i = 0; i < std::size(ids); ++i) dlg_get_item_rect(dlg, ids[i], &items[i]);
            EXPECT_EQ(gui_capturer(dlg, "integration.png"), 1);
            EXPECT_TRUE(png_lire("integration.png", grab.im));
            simul_presser(dlg, 1);
        });
        integrer(q);
    });
    // Taken away again before the checks, so that a failed assertion can't leave the Qt choice to
    // the tests that follow.
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    // Stops here when no picture was read, since the counts below need its pixels.
    ASSERT_GT(grab.im.l, 0);
    for (size_t i = 0; i < std::size(ids); ++i) EXPECT_GT(essai_qt::sombres_dans(grab, items[i]), 10u) << "item " << ids[i];
}
