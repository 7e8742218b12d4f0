/*
** The Indexes Generation dialog on the Qt backend, grabbed offscreen: the
** two modes, the four kinds of keys and the buttons are drawn with their texts.
*/
#include "index_test.h"

#include "platform/base/gui/dlg.h"

#include "../../diagram/qt_prise.h"

#include <algorithm>
#include <cstdlib>

using namespace essai;

namespace {

size_t compter_sombres(const essai_qt::prise& p, const rect& r)
{
    size_t n = 0;
    for (int y = std::max(0, r.y1); y < std::min(p.im.h, r.y2); ++y)
        for (int x = std::max(0, r.x1); x < std::min(p.im.l, r.x2); ++x)
            if (essai_qt::sombre(p.im.px(x, y))) ++n;
    return n;
}

}  // namespace

TEST(QtIndex, TheDialogDrawsItsModesKindsAndButtons)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    essai_qt::prise grab;
    std::vector<rect> items;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        index_options o;
        gui_repondre_dialogue([&](fenetre dlg) {
            for (int32_t i : {4, 5, 7, 8, 9, 10, 1, 2}) {
                rect x{};
                dlg_get_item_rect(dlg, i, &x);
                items.push_back(x);
            }
            EXPECT_EQ(gui_capturer(dlg, "index.png"), 1);
            EXPECT_TRUE(png_lire("index.png", grab.im));
            simul_presser(dlg, 2);
        });
        EXPECT_EQ(index_dlg(0, &o), 0);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(grab.im.l, 0);
    ASSERT_EQ(items.size(), 8u);
    for (const rect& x : items) EXPECT_GT(compter_sombres(grab, x), 10u);
}
