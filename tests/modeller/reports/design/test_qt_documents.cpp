/*
** The Design Documents dialog on the Qt backend, grabbed offscreen: its
** file field, its section list and its buttons are drawn with their texts.
*/
#include "tests/modeller/modelfile/modelfile_test.h"

#include "modeller/reports/design/documents.h"
#include "platform/base/gui/dlg.h"

#include "../../diagram/qt_prise.h"

#include <cstdlib>

using namespace essai;

TEST(QtDocuments, TheDialogDrawsItsSectionsAndButtons)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    essai_qt::prise grab;
    const int32_t ids[6] = {5, 9, 6, 7, 8, 1};
    rect items[6] = {};
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        modele m = modele_creer(1, 1);
        fenetre f = docs_conception_ouvrir(m.base, &m.schema, 0, LISTE_DOC_ADM);
        ASSERT_NE(f, 0u);
        for (int i = 0; i < 6; ++i) dlg_get_item_rect(f, ids[i], &items[i]);
        EXPECT_EQ(gui_capturer(f, "documents.png"), 1);
        EXPECT_TRUE(png_lire("documents.png", grab.im));
        simul_fermer(f);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(grab.im.l, 0);
    for (int i = 0; i < 6; ++i) EXPECT_GT(essai_qt::sombres_dans(grab, items[i]), 10u) << "item " << ids[i];
}
