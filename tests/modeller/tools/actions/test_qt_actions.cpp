/*
** The Actions Generation dialog on the Qt backend, grabbed offscreen: its
** texts, the box, the list of categories and the buttons.
*/
#include "../qt_dialogue.h"

#include "modeller/tools/actions/actions.h"

TEST(QtActions, TheDialogDrawsItsCategoriesAndButtons)
{
    essai_qt::dialogue_saisir("actions.png", {4, 5, 6, 7, 2}, [] {
        essai::modele m = essai::modele_creer(0, 0);
        std::vector<ii> categories;
        int selectionnees = 0;
        EXPECT_EQ(actions_dlg(m.base, &m.schema, 0, &categories, &selectionnees), 0);
    });
}
