/*
** The 21 symbol shapes on the Qt backend, grabbed offscreen: fill, frame,
** shadow and selection marks in the pixels, and the marks gone to the pixel
** after they are drawn a second time.
*/
#include "formes_essai.h"
#include "../qt_prise.h"

#include "platform/base/gui/gui_script.h"

#include <cstdlib>

using namespace essai;
using namespace essai_formes;

TEST(QtFormes, TwentyOneShapesAndTheirMarks)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        verifier_formes("qt");
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    EXPECT_TRUE(r.corps_execute);
}
