/*
** What the Qt offscreen checks of the tools' dialogs share: the dialog
** opened by `ouvrir` on the Qt backend is grabbed once it shows, then
** cancelled; each item named must hold some dark pixels (its text or its
** frame is drawn).
*/
#pragma once

#include "../modelfile/modelfile_test.h"
#include "../diagram/qt_prise.h"

#include "platform/base/gui/dlg.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace essai_qt {

/* Runs `ouvrir` inside a Qt run; `avant` sets up what the dialog needs. */
inline void dialogue_saisir(const char* fichier, std::vector<int32_t> items, std::function<void()> ouvrir)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    prise grab;
    std::vector<rect> rects;
    qor_run r = essai::lancer([&] {
        bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        gui_repondre_dialogue([&](fenetre dlg) {
            for (int32_t i : items) {
                rect x{};
                dlg_get_item_rect(dlg, i, &x);
                rects.push_back(x);
            }
            EXPECT_EQ(gui_capturer(dlg, fichier), 1);
            EXPECT_TRUE(png_lire(fichier, grab.im));
            simul_presser(dlg, 2);
        });
        ouvrir();
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(grab.im.l, 0);
    ASSERT_EQ(rects.size(), items.size());
    for (size_t k = 0; k < rects.size(); ++k) EXPECT_GT(sombres_dans(grab, rects[k]), 10u) << "item " << items[k];
}

}  // namespace essai_qt
