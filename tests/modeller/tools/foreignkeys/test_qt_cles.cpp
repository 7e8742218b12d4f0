/*
** The Foreign Keys Generation dialog on the Qt backend, grabbed offscreen:
** the three modes, the two options and the three buttons are drawn.
*/
#include "cles_test.h"

#include "../qt_dialogue.h"

using namespace essai;

TEST(QtCles, TheGenerationDialogDrawsItsModesOptionsAndButtons)
{
    essai_qt::dialogue_saisir("cles.png", {4, 5, 6, 7, 8, 1, 11, 2}, [] {
        fk_dialogue d;
        d.mode = FK_PARTIEL_ORPHELINES;    /* every option enabled, so drawn dark */
        EXPECT_EQ(fk_dlg(0, &d), FK_ANNULER);
    });
}
