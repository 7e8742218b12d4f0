/*
** The dictionary window on the Qt backend, grabbed offscreen: the project's
** name, organization and owner are drawn beside their labels.
*/
#include "dico_test.h"

#include "../../diagram/qt_prise.h"

#include <cstdlib>

using namespace essai;

TEST(QtDico, TheDictionaryWindowDrawsItsProject)
{
    // Set before lancer so that the run starts with this backend; the check on gui_backend
    // confirms that it was really taken.
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    essai_qt::prise prise;
    rect items[3] = {};
    qor_run r = lancer([&] {
        // Declared first, so it is destroyed last, even when an ASSERT leaves the body early.
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        dico_utiliser_cmd(0);
        dico_fen_rec* d = dico_rec();
        ASSERT_NE(d, nullptr);
        const ii projet = premier_projet(d->base);
        changer(d->base, [&] {
            texte_poser(d->base, projet, "projet", "nom", "Comptabilite generale");
            texte_poser(d->base, projet, "projet", "organisation", "Velquor Services");
            texte_poser(d->base, projet, "projet", "responsable", "Anne Martin");
        });
        // The rectangles of items 1 to 3 are read while the window still exists; the image is
        // examined after the run.
        for (int i = 0; i < 3; ++i) dlg_get_item_rect(d->fenetre, i + 1, &items[i]);
        EXPECT_EQ(gui_capturer(d->fenetre, "dictionnaire.png"), 1);
        EXPECT_TRUE(png_lire("dictionnaire.png", prise.im));
        // The edits above left the dictionary modified, so closing it asks a question, answered
        // here in advance.
        gui_repondre_alerte(REP_NON);
        dico_fen_fermer();
    });
    // Removed again so that later tests in the same process do not inherit the backend.
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(prise.im.l, 0);
    for (int i = 0; i < 3; ++i) EXPECT_GT(essai_qt::sombres_dans(prise, items[i]), 10u) << "item " << i + 1;
}
