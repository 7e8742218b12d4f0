/*
** The Transfer Parameters window on the Qt backend, grabbed offscreen: its
** separator buttons, units, ratios, file choices and Transfer Contents are
** drawn with their texts; the Special Characters dialog over it draws its
** token list.
*/
#include "transfert_test.h"

#include "platform/base/gui/dlg.h"

#include "../../diagram/qt_prise.h"

#include <algorithm>
#include <cstdlib>

using namespace essai;

TEST(QtTransfert, TheParametersWindowAndTheSpecialCharactersDialogDrawTheirItems)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    essai_qt::prise fenetre_prise, speciaux_prise;
    const int32_t ids[] = {1, 4, 5, 9, 12, 14, 16};
    rect items[7] = {};
    rect liste{};
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        transfert_parametres_cmd(0, nullptr);
        const fenetre f = transfert_fenetre();
        for (int i = 0; i < 7; ++i) dlg_get_item_rect(f, ids[i], &items[i]);
        EXPECT_EQ(gui_capturer(f, "parametres.png"), 1);
        EXPECT_TRUE(png_lire("parametres.png", fenetre_prise.im));
        gui_repondre_dialogue([&](fenetre d) {
            dlg_get_item_rect(d, 6, &liste);
            EXPECT_EQ(gui_capturer(d, "speciaux.png"), 1);
            EXPECT_TRUE(png_lire("speciaux.png", speciaux_prise.im));
            simul_presser(d, 2);
        });
        simul_presser(f, 4);
        simul_fermer(f);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(fenetre_prise.im.l, 0);
    for (int i = 0; i < 7; ++i) EXPECT_GT(essai_qt::sombres_dans(fenetre_prise, items[i]), 10u) << "item " << ids[i];
    ASSERT_GT(speciaux_prise.im.l, 0);
    EXPECT_GT(essai_qt::sombres_dans(speciaux_prise, liste), 50u);
}
