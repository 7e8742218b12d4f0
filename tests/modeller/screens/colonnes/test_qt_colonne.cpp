/*
** The Column Description page of a view's column on the Qt backend
** offscreen, read back in pixels: the column's name in its shortened field,
** and the set "View" box beside it; the hierarchy page's list with its columns.
*/
#include "colonnes_test.h"

#include "../../../platform/base/gui/png_lu.h"
#include "tests/modeller/diagram/qt_prise.h"
#include "platform/base/gui/gui.h"

#include <cstdlib>

using namespace pd;
using namespace ct;

namespace {

using essai_qt::qt_actif;
using bureau_fermer = essai_qt::bureau_fermer_a_la_fin;

/* Pixels of ink (darker than `seuil` on average) inside a rectangle. */
int encre(const png_lu& im, const rect& r, int seuil)
{
    int n = 0;
    for (int y = std::max(0, r.y1 + 2); y < std::min(im.h, r.y2 - 2); ++y)
        for (int x = std::max(0, r.x1 + 2); x < std::min(im.l, r.x2 - 2); ++x) {
            const uint8_t* p = im.px(x, y);
            n += p[0] + p[1] + p[2] < 3 * seuil;
        }
    return n;
}

/* The square of a check box, without its text. */
rect case_de(fenetre f, int32_t item)
{
    rect r = item_rect(f, item);
    r.x2 = std::min(r.x2, r.x1 + (r.y2 - r.y1));
    return r;
}

}  // namespace

TEST(ColonneQt, AViewsColumnShowsItsNameAndTheSetViewBox)
{
    qt_actif qt;
    qor_run r = qor_lancer({}, [] {
        bureau_fermer fin;
        ASSERT_STREQ(gui_backend(), "qt");
        et::modele m = et::nouveau();
        ii v = table_de(m, "STAFF_V", true);
        ii c = et::colonne(m, v, "WWWWWWWW");
        page_test p;
        ouvrir(p, c, "colonne", 11021);
        ASSERT_TRUE(dlg_est_montre_item(p.f, 40));
        ASSERT_EQ(gui_capturer(p.f, "colonne_vue.png"), 1);
        png_lu im;
        ASSERT_TRUE(png_lire("colonne_vue.png", im));
        const rect nom = item_rect(p.f, 43), vue = item_rect(p.f, 40), libelle = item_rect(p.f, 41);
        ASSERT_FALSE(dlg_est_actif_item(p.f, 19)) << "Identity, the unset box to compare with";
        ASSERT_LE(vue.x2, im.l);
        EXPECT_LT(nom.x2, vue.x1 - 150) << "the name field made room";
        /* The name may be drawn selected, light on dark: anything but the field's white is ink. */
        EXPECT_GT(encre(im, nom, 200), 20) << "no name in its field";
        EXPECT_GT(encre(im, libelle, 110), 5) << "no View label";
        /* Both boxes are disabled; only the View one is set. */
        EXPECT_GT(encre(im, case_de(p.f, 40), 200), encre(im, case_de(p.f, 19), 200) + 3) << "the View box is not drawn set";

        /* A shown page asks its lists' columns while it is being made. */
        ii sous = et::colonne(m, v, "PART");
        bd_log_debut_nommer(et::base(), "hierarchy");
        et::lier(sous, et::attr("colonne", "le_colonne_su"), c);
        bd_log_fin2(et::base(), 0);
        page_test h;
        ouvrir(h, c, "colonne", 11172);
        EXPECT_EQ(liste_nb_colonnes(h.f, 12), 2) << "the sub-columns list its name and table";
        EXPECT_EQ(rangee(h.f, 12, 0, 2), "PART|STAFF_V");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
