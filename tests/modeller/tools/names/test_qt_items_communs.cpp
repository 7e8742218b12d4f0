/*
** The Common Items Generation dialog on the Qt backend, grabbed offscreen:
** for columns the "Attributes" box is not drawn while the other sources
** are, and the run buttons show their texts.
*/
#include "noms_test.h"

#include "modeller/tools/names/items_communs.h"

#include "platform/base/gui/dlg.h"

#include "../../diagram/qt_prise.h"

#include <cstdlib>

using namespace essai;

namespace {

using essai_qt::prise;

}  // namespace

TEST(QtItemsCommuns, ColumnsDialogHidesAttributesAndDrawsTheOtherSources)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    prise grab;
    rect attributs{}, colonnes{}, elements{}, generer{};
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        modele m = modele_creer(1, 1);
        gui_repondre_dialogue([&](fenetre dlg) {
            dlg_get_item_rect(dlg, 14, &attributs);
            dlg_get_item_rect(dlg, 15, &colonnes);
            dlg_get_item_rect(dlg, 16, &elements);
            dlg_get_item_rect(dlg, 1, &generer);
            EXPECT_EQ(gui_capturer(dlg, "items_communs.png"), 1);
            EXPECT_TRUE(png_lire("items_communs.png", grab.im));
            simul_presser(dlg, 2);
        });
        items_communs_generer(m.base, &m.schema, &m.projet, IC_GENRE_COLONNES);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(grab.im.l, 0);
    EXPECT_EQ(essai_qt::sombres_dans(grab, attributs), 0u);
    EXPECT_GT(essai_qt::sombres_dans(grab, colonnes), 10u);
    EXPECT_GT(essai_qt::sombres_dans(grab, elements), 10u);
    EXPECT_GT(essai_qt::sombres_dans(grab, generer), 10u);
}
