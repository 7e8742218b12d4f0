/*
** Supervisor Preferences on the Qt backend, grabbed offscreen: its title,
** the operations written in the list, a controlled operation's check cell
** drawn unlike an unchecked one, and the buttons labelled.
*/
#include "../engine/integ_test.h"
/* After the dialogs' header, which it takes for granted. */
#include "../../diagram/qt_prise.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/integration/schemas/superviseur.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"

#include <cstdlib>

using namespace essai_integ;

namespace {

int sombres(const png_lu& im, const rect& r, int marge = 0) { return png_compter(im, r, png_sombre_moyen, marge); }

}  // namespace

TEST(SuperviseurQt, OperationsAndTheirControlCellsAreDrawn)
{
    setenv("QOR_GUI", "qt", 1);
    bool vu = false;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        ASSERT_STREQ(gui_backend(), "qt");
        modele m = modele_creer(0, 0);
        fen_repres f{};
        f.base = m.base;
        f.repres = m.schema;
        superviseur_etat_creer(&f);
        gui_repondre_dialogue([&](fenetre dlg) {
            vu = true;
            char titre[128] = "";
            fen_get_titre(dlg, titre, sizeof titre);
            EXPECT_STREQ(titre, "Supervisor Preferences");
            ASSERT_EQ(gui_capturer(dlg, "superviseur.png"), 1);
            png_lu im;
            ASSERT_TRUE(png_lire("superviseur.png", im));
            /* Row 0 is controlled, row 1 is not (control cells from 300 to 356 pixels). */
            rect l0{}, l1{};
            ASSERT_TRUE(liste_get_rect(dlg, 8, 0, &l0));
            ASSERT_TRUE(liste_get_rect(dlg, 8, 1, &l1));
            ASSERT_LE(l0.x1 + 356, im.l);
            EXPECT_GT(sombres(im, rect{l1.x1, l1.y1, l1.x1 + 280, l1.y2}, 1), 10) << "the operation is written";
            EXPECT_NE(sombres(im, rect{l0.x1 + 300, l0.y1, l0.x1 + 356, l0.y2}),
                      sombres(im, rect{l1.x1 + 300, l1.y1, l1.x1 + 356, l1.y2}))
                << "a checked control cell looks like an unchecked one";
            rect ok{};
            dlg_get_item_rect(dlg, 1, &ok);
            EXPECT_GT(sombres(im, ok, 3), 3) << "OK shows no label";
            simul_presser(dlg, 2);
        });
        superviseur_dlg(&f);
        superviseur_etat_liberer(&f);
        gui_repondre_alerte(REP_NON);
    });
    unsetenv("QOR_GUI");
    EXPECT_TRUE(vu);
    EXPECT_TRUE(r.corps_execute);
}
