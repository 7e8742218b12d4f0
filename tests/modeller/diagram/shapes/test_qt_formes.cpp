/*
** The 21 symbol shapes on the Qt backend, grabbed offscreen: fill, frame,
** shadow and selection marks in the pixels, and the marks gone to the pixel
** after they are drawn a second time.
*/
#include "formes_essai.h"

#include "platform/base/gui/gui_script.h"

#include <cstdlib>

using namespace essai;
using namespace essai_formes;

TEST(QtFormes, TwentyOneShapesAndTheirMarks)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    qor_run r = lancer([&] {
        /* On Qt the loop runs until the desktop closes: close it however the body ends, saving nothing. */
        struct fermer_a_la_fin {
            ~fermer_a_la_fin()
            {
                gui_repondre_alerte(REP_NON);
                fen_evt fermer;
                fermer.w[0] = EV_FERMER;
                fm_poster(appli()->bureau, fermer);
            }
        } fin;
        backend = gui_backend();
        verifier_formes("qt");
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    EXPECT_TRUE(r.corps_execute);
}
