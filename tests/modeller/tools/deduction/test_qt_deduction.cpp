/*
** The Deduction dialog on the Qt backend, grabbed offscreen: its three
** check boxes, its scope popup and Cancel are drawn with their texts
** (Deduce opens disabled, greyed).
*/
#include "deduction_test.h"

#include "modeller/diagram/diagramme.h"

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

TEST(QtDeduction, TheDialogDrawsItsChoicesScopeAndButtons)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    essai_qt::prise grab;
    rect items[5] = {};
    const int32_t ids[5] = {4, 5, 6, 7, 2};
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        schema_deduction s;
        fen_repres fen{};
        fen.base = s.b;
        fen.repres = s.m.schema;
        gui_repondre_dialogue([&](fenetre dlg) {
            for (int i = 0; i < 5; ++i) dlg_get_item_rect(dlg, ids[i], &items[i]);
            EXPECT_EQ(gui_capturer(dlg, "deduction.png"), 1);
            EXPECT_TRUE(png_lire("deduction.png", grab.im));
            simul_presser(dlg, 2);
        });
        deduire_connecteurs(&fen);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(grab.im.l, 0);
    for (int i = 0; i < 5; ++i) EXPECT_GT(compter_sombres(grab, items[i]), 10u) << "item " << ids[i];
}
