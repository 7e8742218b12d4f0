/*
** The Indexes Generation dialog on the Qt backend, grabbed offscreen: the
** two modes, the four kinds of keys and the buttons are drawn with their texts.
*/
#include "index_test.h"

#include "../qt_dialogue.h"

using namespace essai;

TEST(QtIndex, TheDialogDrawsItsModesKindsAndButtons)
{
    essai_qt::dialogue_saisir("index.png", {4, 5, 7, 8, 9, 10, 1, 2}, [] {
        index_options o;
        EXPECT_EQ(index_dlg(0, &o), 0);
    });
}
