/*
** The Integrity Verification dialog on the Qt backend, grabbed offscreen: its
** warning text, both levels and its buttons are drawn, the maximum level
** selected; Cancel leaves the schema as it was.
*/
#include "integrite_test.h"

#include "platform/base/gui/dlg.h"

#include "../../diagram/qt_prise.h"

#include <cstdlib>

using namespace essai;

namespace {

using essai_qt::prise;

}  // namespace

TEST(QtDialogue, VerificationDialogDrawsItsTextLevelsAndButtons)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend, titre;
    prise grab;
    rect texte_r{}, maxi{}, mini{}, verifier{};
    int coche_max = -1, reponse = -1;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        schema_essai s;
        gui_repondre_dialogue([&](fenetre dlg) {
            dlg_get_item_rect(dlg, 3, &texte_r);
            dlg_get_item_rect(dlg, 7, &maxi);
            dlg_get_item_rect(dlg, 8, &mini);
            dlg_get_item_rect(dlg, 1, &verifier);
            coche_max = dlg_get_porte(dlg, 7);
            titre = dlg_libelle(dlg, 1);
            EXPECT_EQ(gui_capturer(dlg, "integrite.png"), 1);
            EXPECT_TRUE(png_lire("integrite.png", grab.im));
            simul_presser(dlg, 2);
        });
        reponse = integrite_verifier_dlg(0, s.b, &s.m.schema);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(grab.im.l, 0);
    EXPECT_EQ(reponse, 0);
    EXPECT_EQ(coche_max, 1);
    EXPECT_EQ(titre, "Verify");
    for (const rect& x : {texte_r, maxi, mini, verifier}) EXPECT_GT(essai_qt::sombres_dans(grab, x), 10u);
}
