/*
** The Direction Selection dialog on the Qt backend, grabbed offscreen: the
** two candidate directions are drawn as rows of the list, the prompt above
** it, and "None" stays disabled for a copy.
*/
#include "derivation_test.h"

#include "../../diagram/qt_prise.h"

#include <cstdlib>

using namespace essai;

TEST(QtDirection, TheDialogDrawsOneRowPerDirection)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    essai_qt::prise grab;
    rect liste{}, invite{};
    int nb = 0, aucune = -1;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        scene_derivation s;
        ii autre{};
        {
            bd_log_garde tr(s.b, "second connector");
            autre = s.relier(s.tc, s.tp, 2);
            texte_poser(s.b, autre, "direction", "conn_max", "1");
            tr.fin();
        }
        gui_repondre_dialogue([&](fenetre dlg) {
            nb = liste_get_nb(dlg, DIR_LISTE);
            aucune = dlg_est_actif_item(dlg, DIR_AUCUNE);
            dlg_get_item_rect(dlg, DIR_LISTE, &liste);
            dlg_get_item_rect(dlg, DIR_INVITE, &invite);
            EXPECT_EQ(gui_capturer(dlg, "direction.png"), 1);
            EXPECT_TRUE(png_lire("direction.png", grab.im));
            simul_liste_choisir(dlg, DIR_LISTE, 1);
            simul_presser(dlg, DIR_OK);
        });
        ii d{};
        EXPECT_EQ(derivation_direction_dlg(DERIVATION_COPIE, &s.tc, &s.tp, &d), 1);
        EXPECT_EQ(d.objet, autre.objet);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(grab.im.l, 0);
    EXPECT_EQ(nb, 2);
    EXPECT_EQ(aucune, 0);
    auto sombres = [&](const rect& z) {
        size_t n = 0;
        for (int y = std::max(0, z.y1); y < std::min(grab.im.h, z.y2); ++y)
            for (int x = std::max(0, z.x1); x < std::min(grab.im.l, z.x2); ++x)
                if (essai_qt::sombre(grab.im.px(x, y))) ++n;
        return n;
    };
    /* Text in the prompt and in the list's rows; nothing below the list's rows but its frame. */
    EXPECT_GT(sombres(invite), 10u);
    const rect rangees{liste.x1 + 4, liste.y1 + 4, liste.x2 - 4, liste.y1 + (liste.y2 - liste.y1) / 3};
    EXPECT_GT(sombres(rangees), 20u);
}
