/*
** The Direction Rules Generation dialog on the Qt backend, grabbed
** offscreen: its three choices and its buttons are drawn with their texts.
*/
#include "regles_test.h"

#include "modeller/diagram/diagramme.h"

#include "platform/base/gui/dlg.h"

#include "../../diagram/qt_prise.h"

#include <algorithm>
#include <cstdlib>

using namespace essai;

TEST(QtRegles, TheDialogDrawsItsChoicesAndButtons)
{
    // Set before lancer because the body reads the backend back through gui_backend(), and unset
    // after it so that later tests in the process do not inherit Qt.
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    essai_qt::prise grab;
    rect choix[3] = {}, generer{};
    int ouvert = 0;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        schema_regles s(modele_creer(0, 0));
        fen_repres fen{};
        fen.base = s.b;
        fen.repres = s.m.schema;
        // The answer has to be in place before regles_generer_dlg opens the dialog; it stores the
        // rectangles and the image in variables outside the run, as the pixels are counted after
        // it ends.
        gui_repondre_dialogue([&](fenetre dlg) {
            // Relies on the three choices having consecutive identifiers from REGLES_COMPLET.
            for (int i = 0; i < 3; ++i) dlg_get_item_rect(dlg, REGLES_COMPLET + i, &choix[i]);
            dlg_get_item_rect(dlg, 1, &generer);
            ouvert = dlg_get_choix(dlg, REGLES_COMPLET, REGLES_CORRIGER);
            EXPECT_EQ(gui_capturer(dlg, "regles.png"), 1);
            EXPECT_TRUE(png_lire("regles.png", grab.im));
            simul_presser(dlg, 2);
        });
        regles_generer_dlg(&fen);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    // Without a loaded image the pixel counts below would mean nothing, so the test stops here.
    ASSERT_GT(grab.im.l, 0);
    EXPECT_EQ(ouvert, REGLES_PARTIEL);
    for (const rect& c : choix) EXPECT_GT(essai_qt::sombres_dans(grab, c), 10u);
    EXPECT_GT(essai_qt::sombres_dans(grab, generer), 10u);
}
