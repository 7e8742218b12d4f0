/*
** The Export Specifications dialog grabbed on Qt offscreen: its status,
** its label, Validate and Cancel are drawn (Export is greyed until the
** specifications are valid).
*/
#include "synon_test.h"

#include "../../tools/qt_dialogue.h"

using namespace essai;

TEST(QtSdfExport, DialogueDessine)
{
    essai_qt::dialogue_saisir("export_sdf.png", {2, 4, 5, 7}, [] {
        scene_boites s;
        sdf_export_dlg(s.f);
    });
}
