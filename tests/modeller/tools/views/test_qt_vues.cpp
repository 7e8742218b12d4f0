/*
** The Generate views dialog on the Qt backend, grabbed offscreen: its list
** of candidates with their titles, the owner box and the three buttons.
*/
#include "vues_test.h"

#include "../qt_dialogue.h"

TEST(QtVues, TheDialogDrawsItsListBoxAndButtons)
{
    essai_qt::dialogue_saisir("vues.png", {8, 10, 1, 11, 2}, [] {
        essai::schema_vues s;
        auto candidats = vues_candidats(s.b, &s.m.schema);
        vues_options o;
        EXPECT_EQ(vues_dlg(0, &candidats, &o), 0);
    });
}
