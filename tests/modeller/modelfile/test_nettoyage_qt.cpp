/*
** The Cleanup dialog on the Qt backend, grabbed offscreen: the rule texts
** are drawn in the list and the caption above it.
*/
#include "../relational/boite_test.h"
#include "../diagram/qt_prise.h"

#include "modeller/modelfile/nettoyage.h"

#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"

#include <cstdlib>

using namespace essai;

// Answers the modal Cleanup dialog from a callback that captures it to a PNG, then counts dark
// pixels inside the rectangles of items 1 and 8. The figures leave the run through captured locals
// that start at zero, so a dialog that never opens fails the checks at the end.
TEST(QtNettoyage, TheCleanupDialogDrawsItsRules)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    size_t encre_liste = 0, encre_titre = 0;
    int32_t nb = 0;
    qor_run r = lancer([&] {
        // Declared before the scene, so it is destroyed after it.
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        scene_boites s(0);
        // The answer is registered first because nettoyage_dlg below is what brings the dialog up.
        gui_repondre_dialogue([&](fenetre dlg) {
            nb = liste_get_nb(dlg, 1);
            essai_qt::prise p;
            EXPECT_EQ(gui_capturer(dlg, "nettoyage.png"), 1);
            EXPECT_TRUE(png_lire("nettoyage.png", p.im));
            rect liste{}, titre{};
            dlg_get_item_rect(dlg, 1, &liste);
            dlg_get_item_rect(dlg, 8, &titre);
            encre_liste = essai_qt::sombres_dans(p, liste);
            encre_titre = essai_qt::sombres_dans(p, titre);
            simul_presser(dlg, 4);
        });
        nettoyage_dlg(0, s.b, &s.m.schema, &s.m.projet);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    EXPECT_TRUE(r.corps_execute);
    EXPECT_GT(nb, 10);
    EXPECT_GT(encre_liste, 100u) << "the rules are drawn";
    EXPECT_GT(encre_titre, 10u) << "the caption is drawn";
}
