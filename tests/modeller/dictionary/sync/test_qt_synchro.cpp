/*
** The synchronisation dialog on the Qt backend, grabbed offscreen: the
** sides' titles are drawn beside their labels and the OK button says Update.
*/
#include "synchro_test.h"

#include "../../diagram/qt_prise.h"

#include <cstdlib>

using namespace essai;

// The dialog's labels, rectangles and picture are collected by the answer that runs while it is
// open, then checked once the run is over, from variables the lambdas capture by reference.
TEST(QtSynchro, TheSynchronisationDialogDrawsItsSides)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend, source, cible, ok;
    essai_qt::prise prise;
    rect items[2] = {};
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        modele m = modele_creer(1, 1);
        diagramme_montrer(m);
        changer(m.base, [&] { texte_poser(m.base, m.projet, "projet", "nom", "Comptabilite generale"); });
        dico_utiliser_cmd(0);
        // A failed ASSERT leaves this lambda only, so the unsetenv after the run is still reached.
        ASSERT_NE(dico_fenetre(), 0u);
        // Registered before the command is sent, since the dialog opens during fm_send.
        gui_repondre_dialogue([&](fenetre dlg) {
            source = libelle(dlg, 13);
            cible = libelle(dlg, 14);
            ok = libelle(dlg, 1);
            dlg_get_item_rect(dlg, 13, &items[0]);
            dlg_get_item_rect(dlg, 14, &items[1]);
            EXPECT_EQ(gui_capturer(dlg, "synchro.png"), 1);
            EXPECT_TRUE(png_lire("synchro.png", prise.im));
            // Cancel, so no synchronisation runs and no report file has to be chosen.
            simul_presser(dlg, 2);
        });
        fen_evt e{};
        e.w[0] = EV_COMMANDE;
        e.w[1] = 2315;
        fm_send(dico_fenetre(), &e);
        gui_repondre_alerte(REP_NON);
        dico_fen_fermer();
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    EXPECT_EQ(source, "Untitled1 - Untitled1, 1.0");
    EXPECT_EQ(cible, "Comptabilite generale");
    EXPECT_EQ(ok, "Update");
    ASSERT_GT(prise.im.l, 0);
    // The label text alone would not show that anything was painted, so the picture is checked
    // inside each rectangle: items[0] is item 13, items[1] item 14.
    for (int i = 0; i < 2; ++i) EXPECT_GT(essai_qt::sombres_dans(prise, items[i]), 10u) << "item " << 13 + i;
}
