/*
** The user-defined fields migration dialog on the Qt backend, grabbed
** offscreen: its sentence is drawn on two lines inside its own item, above
** the target system's label, which stays clear of it.
*/
#include "structures_test.h"

#include "../../diagram/qt_prise.h"

#include "modeller/tools/structures/udf.h"
#include "platform/base/gui/dlg.h"

#include <cstdlib>

using namespace essai;

TEST(QtUdf, TheMigrationDialogShowsItsSentenceOnTwoLines)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    essai_qt::prise p;
    rect phrase{}, etiquette{};
    qor_run run = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        modele m = modele_creer(0, 0);
        uint32_t cible = 10;
        gui_repondre_dialogue([&](fenetre dlg) {
            dlg_get_item_rect(dlg, 5, &phrase);
            dlg_get_item_rect(dlg, 3, &etiquette);
            EXPECT_EQ(gui_capturer(dlg, "udf.png"), 1);
            EXPECT_TRUE(png_lire("udf.png", p.im));
            simul_presser(dlg, 2);
        });
        udf_cible_dlg(1, m.base, &m.projet, &cible);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(run.corps_execute);
    ASSERT_GT(p.im.l, 0);
    ASSERT_GT(phrase.y2 - phrase.y1, 4);
    EXPECT_LE(phrase.y2, etiquette.y1);
    const int milieu = (phrase.y1 + phrase.y2) / 2;
    EXPECT_GT(essai_qt::sombres_dans(p, rect{phrase.x1, phrase.y1, phrase.x2, milieu}), 20u) << "first line";
    EXPECT_GT(essai_qt::sombres_dans(p, rect{phrase.x1, milieu, phrase.x2, phrase.y2}), 20u) << "second line";
}
