/*
** The "Show" dialog on the Qt backend, grabbed offscreen: with two hidden
** table boxes, the list draws its two rows (dark text in its top part, the
** rest of it blank) and the column titles stand above it.
*/
#include "../relational/connectors/connecteurs_test.h"
#include "qt_prise.h"

#include "modeller/commands/voisins_commandes.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"

#include <cstdlib>
#include <string>

using namespace essai;

namespace {

int sombres(const png_lu& im, const rect& r) { return png_compter(im, r, png_sombre); }

}  // namespace

TEST(QtMontrer, TheHiddenObjectsAreDrawnAsRowsOfTheList)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    png_lu im;
    rect liste{}, titre{};
    int32_t nb = -1;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        scene_conn s(2);
        {
            bd_log_garde t(s.b, "hide");
            for (const ii& g : s.boites) entier_poser(s.b, g, "rep_graphique", "est_cache", 1);
            t.fin();
        }
        gui_repondre_dialogue([&](fenetre dlg) {
            nb = liste_get_nb(dlg, 4);
            dlg_get_item_rect(dlg, 4, &liste);
            dlg_get_item_rect(dlg, 6, &titre);
            EXPECT_EQ(gui_capturer(dlg, "montrer.png"), 1);
            EXPECT_TRUE(png_lire("montrer.png", im));
            simul_presser(dlg, 2);
        });
        montrer_dlg(s.f->fenetre, s.b, &s.f->repres);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(backend, "qt");
    EXPECT_EQ(nb, 2);
    ASSERT_GT(im.l, 0);
    ASSERT_GT(liste.y2, liste.y1 + 80);
    EXPECT_GT(sombres(im, titre), 10) << "the \"Name\" title is drawn";
    const rect haut{liste.x1 + 4, liste.y1 + 2, liste.x2 - 4, liste.y1 + 60};
    const rect bas{liste.x1 + 4, liste.y2 - 30, liste.x2 - 4, liste.y2 - 4};
    EXPECT_GT(sombres(im, haut), 40) << "the two rows' texts";
    EXPECT_LT(sombres(im, bas), 5) << "no third row";
}
