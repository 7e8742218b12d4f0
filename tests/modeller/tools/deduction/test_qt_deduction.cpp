/*
** The Deduction dialog on the Qt backend, grabbed offscreen: its three
** check boxes, its scope popup and Cancel are drawn with their texts
** (Deduce opens disabled, greyed).
*/
#include "deduction_test.h"

#include "modeller/diagram/diagramme.h"

#include "../qt_dialogue.h"

using namespace essai;

TEST(QtDeduction, TheDialogDrawsItsChoicesScopeAndButtons)
{
    essai_qt::dialogue_saisir("deduction.png", {4, 5, 6, 7, 2}, [] {
        schema_deduction s;
        fen_repres fen{};
        fen.base = s.b;
        fen.repres = s.m.schema;
        deduire_connecteurs(&fen);
    });
}
