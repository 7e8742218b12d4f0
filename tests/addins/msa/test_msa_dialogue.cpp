/*
** The add-in's dialog, driven headless through the program's Add-Ins
** command: the rules that enable and tick its items as statements are
** chosen, Enforce and its cascades, "Use Default"; then the dialog grabbed
** on the Qt backend.
*/
#include "tests/addins/msa/modele_access.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"

#include "tests/modeller/diagram/qt_prise.h"

#include <cstdlib>

namespace {

struct etat {
    int actif, coche;
};
etat lire(fenetre dlg, int32_t item) { return {dlg_est_actif_item(dlg, item), dlg_get_porte(dlg, item)}; }

TEST(MsaDialogue, StatementsEnableTheirBoxesWhichKeepTheirOptions)
{
    qor_run r = qor_lancer({}, [] {
        essai::modele m = msa_essai::modele();
        bool vu = false;
        msa_essai::lancer(m, [&](fenetre dlg) {
            vu = true;
            EXPECT_EQ(dlg_libelle(dlg, 9), "SALES.V2");
            EXPECT_EQ(liste_get_nb(dlg, 8), 3);
            EXPECT_EQ(dlg_est_actif_item(dlg, 5), 0) << "Scope... stays disabled";
            EXPECT_EQ(dlg_est_actif_item(dlg, 1), 1);
            EXPECT_EQ(dlg_get_choix(dlg, 10, 12), 10);
            for (int32_t i : {15, 16, 17, 18, 21, 22, 23, 24, 25, 26, 29, 30, 33, 34, 35}) EXPECT_EQ(lire(dlg, i).coche, 1) << i;
            EXPECT_EQ(lire(dlg, 38).coche, 0);
            /* "create index" alone: the table's boxes go grey and unticked, the index boxes stay. */
            simul_liste_choisir(dlg, 8, 1);
            for (int32_t i : {21, 22, 23, 24, 25, 26, 29, 30}) EXPECT_EQ(lire(dlg, i).actif + lire(dlg, i).coche, 0) << i;
            for (int32_t i : {10, 11, 12, 33, 34, 35}) EXPECT_EQ(dlg_est_actif_item(dlg, i), 0) << i;
            for (int32_t i : {15, 16, 17, 18}) EXPECT_EQ(lire(dlg, i).coche, 1) << i;
            EXPECT_EQ(dlg_est_actif_item(dlg, 38), 1) << "temporary tables still govern the indexes";
            /* All three again: each box as its option word left it. */
            simul_presser(dlg, 17);
            simul_liste_choisir(dlg, 8, 0);
            simul_liste_choisir(dlg, 8, 1, 1);
            simul_liste_choisir(dlg, 8, 2, 1);
            for (int32_t i : {21, 22, 23, 24, 25, 26, 29, 30, 33}) EXPECT_EQ(lire(dlg, i).coche, 1) << i;
            EXPECT_EQ(lire(dlg, 17).coche, 0);
            /* Enforce off: the cascades unticked and grey; on: back as they were. */
            simul_presser(dlg, 35);
            simul_presser(dlg, 33);
            EXPECT_EQ(lire(dlg, 34).actif + lire(dlg, 34).coche + lire(dlg, 35).actif + lire(dlg, 35).coche, 0);
            simul_presser(dlg, 33);
            EXPECT_EQ(lire(dlg, 34).coche, 1);
            EXPECT_EQ(lire(dlg, 35).coche, 0);
            EXPECT_EQ(lire(dlg, 35).actif, 1);
            /* No statement: nothing to generate. */
            for (int32_t l = 0; l < 3; ++l) liste_select(dlg, 8, l, 0);
            fen_evt e;
            e.w[0] = EV_LISTE_SELECTION;
            e.w[1] = 8;
            fm_send(dlg, &e);
            EXPECT_EQ(dlg_est_actif_item(dlg, 1), 0);
            EXPECT_EQ(dlg_est_actif_item(dlg, 38), 0);
            simul_presser(dlg, 4);
            EXPECT_EQ(dlg_est_actif_item(dlg, 1), 1) << "Use Default selects every statement";
            EXPECT_EQ(lire(dlg, 17).coche, 1);
            EXPECT_EQ(lire(dlg, 35).coche, 1);
            simul_presser(dlg, 2);
        });
        EXPECT_TRUE(vu);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(MsaDialogue, TheDialogIsDrawnOnQt)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    png_lu im;
    qor_run r = qor_lancer({}, [&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        essai::modele m = msa_essai::modele();
        msa_essai::lancer(m, [&](fenetre dlg) {
            EXPECT_EQ(gui_capturer(dlg, "msa.png"), 1);
            simul_presser(dlg, 2);
        });
        cibles_oublier();
    }, "fen_boucle");
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    EXPECT_EQ(r.statut, 0);
    ASSERT_TRUE(png_lire("msa.png", im));
    size_t sombres = 0;
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.l; ++x)
            if (essai_qt::sombre(im.px(x, y))) ++sombres;
    EXPECT_GT(im.l, 300);
    EXPECT_GT(sombres, 2000u) << "the labels, boxes and buttons are drawn";
}

}  // namespace
