/*
** The Generate Referential Integrity Triggers dialog on the Qt backend,
** grabbed offscreen: its texts, the connector list's titles and the buttons.
*/
#include "../qt_dialogue.h"

#include "modeller/tools/ritriggers/ri_triggers.h"

TEST(QtRi, TheDialogDrawsItsListNumberAndButtons)
{
    essai_qt::dialogue_saisir("ri.png", {8, 9, 11, 2}, [] {
        essai::modele m = essai::modele_creer(0, 0);
        ri_generation g;
        g.base = m.base;
        g.schema = m.schema;
        EXPECT_EQ(ri_dlg(0, &g), 0);
    });
}
