/*
** The Concepts page on the Qt backend, grabbed offscreen: the rules' rows
** are drawn inside the list, the status choice shows its title while the
** selected rules differ, and the page below its last row of items is blank.
*/
#include "noms_test.h"

#include "platform/base/gui/dlg.h"

#include "../../diagram/qt_prise.h"
#include "platform/base/gui/liste.h"

#include <cstdlib>

using namespace essai;

namespace {

using essai_qt::prise;
using essai_qt::sombre;

template <class F>
size_t compter(const prise& p, const rect& r, F f)
{
    size_t n = 0;
    for (int y = std::max(0, r.y1); y < std::min(p.im.h, r.y2); ++y)
        for (int x = std::max(0, r.x1); x < std::min(p.im.l, r.x2); ++x)
            if (f(p.im.px(x, y))) ++n;
    return n;
}

/* The highlight of selected rows: clearly more blue than red. */
bool surligne(const uint8_t* p) { return p[2] > p[0] + 60; }

}  // namespace

TEST(QtDialogue, ConceptsPageDrawsTheRulesRowsAndTheStatusTitle)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    prise grab;
    rect liste{}, statut{}, bas{};
    int32_t nb_lignes = 0;
    std::string titre_statut;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        modele_noms n = modele_noms_creer();
        prefs_ecrire(PREF_TEXTE, PREF_NC_GABARIT, QOR_CNG_TPL, 1);
        prefs_ecrire(PREF_TEXTE, 10203, "20400;2;_;18;3;1", 1);
        gui_repondre_dialogue([&](fenetre feuille) {
            fenetre page = noms_codes_page_fenetre(0);
            ASSERT_NE(page, 0u);
            nb_lignes = liste_get_nb(page, 5);
            titre_statut = dlg_libelle(page, 9);
            dlg_get_item_rect(page, 5, &liste);
            dlg_get_item_rect(page, 9, &statut);
            rect defaut{};
            dlg_get_item_rect(page, 4, &defaut);
            bas = rect{liste.x1, defaut.y2 + 4, liste.x2, defaut.y2 + 12};
            prise p;
            EXPECT_EQ(gui_capturer(page, "concepts.png"), 1);
            EXPECT_TRUE(png_lire("concepts.png", p.im));
            grab = p;
            simul_presser(feuille, 2);
        });
        noms_codes_generer(n.m.base, &n.m.schema, &n.m.projet, 1, noms_codes_crochets_appli());
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(grab.im.l, 0);
    EXPECT_GT(nb_lignes, 10);
    /* Column rules Complete, the others Disabled: the status choice shows its title. */
    EXPECT_EQ(titre_statut, "Status");
    /* Every rule is selected: the rows under the list's header are highlighted, and
    ** their texts (light on the highlight) break it; the status choice's title is drawn. */
    const rect lignes{liste.x1 + 4, liste.y1 + 24, liste.x2 - 24, liste.y2 - 24};
    const size_t aire = size_t(lignes.x2 - lignes.x1) * size_t(lignes.y2 - lignes.y1);
    const size_t bleus = compter(grab, lignes, surligne);
    EXPECT_GT(bleus, aire / 2);
    EXPECT_LT(bleus, aire);
    EXPECT_GT(compter(grab, statut, sombre), 10u);
    /* Below the bottom row of items the page is blank. */
    if (bas.y2 < grab.im.h) {
        for (int x = bas.x1; x < bas.x2; x += 7) EXPECT_TRUE(!sombre(grab.im.px(x, bas.y1))) << x;
    }
}
