/*
** The Import Specifications dialog grabbed on Qt offscreen: the target
** choices, the graphics box and the three layouts are drawn.
*/
#include "synon_test.h"

#include "modeller/workmodes/synon/sdf_import_int.h"

#include "../../tools/qt_dialogue.h"

using namespace essai;

TEST(QtSdfImport, DialogueDessine)
{
    essai_qt::dialogue_saisir("import_sdf.png", {1, 5, 10, 12, 13, 14}, [] {
        scene_boites s;
        sdf_import_params p;
        sdf_import_params_dlg(s.f->fenetre, &p);
    });
}
