/*
** The SuperView display form on the Qt backend, grabbed offscreen: its
** groups, the label radio buttons and the prefix boxes are drawn.
*/
#include "newera_test.h"

#include "../../tools/qt_dialogue.h"

using namespace essai;

TEST(QtNeweraAffichage, TheSuperViewFormIsDrawn)
{
    essai_qt::dialogue_saisir("superview_affichage.png", {5, 24, 28, 35, 4}, [] {
        scene_boites s;
        superview_affichage_dlg(s.f);
    });
}
