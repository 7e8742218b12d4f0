/*
** A primary key's composition page on the Qt backend offscreen, read back in
** pixels: the directions that take part in the key are listed under its
** columns, and the "Columns..." and "Directions..." buttons are drawn.  A
** program of its own: the Qt backend stays with the process once started.
*/
#include "../colonnes/colonnes_test.h"

#include "../../../platform/base/gui/png_lu.h"
#include "tests/modeller/diagram/qt_prise.h"
#include "platform/base/gui/gui.h"

using namespace pd;

namespace {

using essai_qt::qt_actif;
using bureau_fermer = essai_qt::bureau_fermer_a_la_fin;

enum : int32_t { I_COLONNES = 10, I_DIRECTIONS = 42, B_COLONNES = 40, B_DIRECTIONS = 41 };

/* Pixels inside an item's rectangle, its border left out, darker than a field's white. */
int sombres(const png_lu& im, fenetre f, int32_t item)
{
    rect r = ct::item_rect(f, item);
    int n = 0;
    for (int y = std::max(0, r.y1 + 2); y < std::min(im.h, r.y2 - 2); ++y)
        for (int x = std::max(0, r.x1 + 2); x < std::min(im.l, r.x2 - 2); ++x) {
            const uint8_t* p = im.px(x, y);
            n += p[0] + p[1] + p[2] < 3 * 200;
        }
    return n;
}

/* The primary key of ORDERS, with its column ID and, when asked, the direction "is placed by". */
ii cle_creer(const et::modele& m, const char* table, bool avec_direction)
{
    ii t = ct::table_de(m, table), client = ct::table_de(m, (std::string(table) + "_CUSTOMER").c_str());
    ii id = et::colonne(m, t, "ID");
    ii cle = ct::combinaison(m, t, 0, 0, {id});
    if (!avec_direction) return cle;
    et::transaction([&] {
        ii c{}, d{}, l{};
        bdut_add(et::base(), &c, et::comp("connecteur"));
        et::lier(c, et::attr("connecteur", "le_repres_velq"), m.schema);
        et::ecrire_texte(c, et::attr("connecteur", "nom"), "is placed by");
        bdut_add(et::base(), &d, et::comp("direction"));
        et::lier(d, et::attr("direction", "le_repres_velq"), m.schema);
        et::lier(d, et::attr("direction", "le_connecteur"), c);
        et::lier(d, et::attr("direction", "le_table"), t);
        et::lier(d, et::attr("direction", "le_table_etran"), client);
        et::ecrire_texte(d, et::attr("direction", "nom"), "is placed by");
        bdut_add(et::base(), &l, et::comp("comb_dir"));
        et::lier(l, et::attr("comb_dir", "le_combinaison"), cle);
        et::lier(l, et::attr("comb_dir", "le_direction"), d);
    });
    return cle;
}

}  // namespace

TEST(CompositionQt, AKeysDirectionsAreListedUnderItsColumnsBesideTheAttachButtons)
{
    qt_actif qt;
    qor_run r = qor_lancer({}, [] {
        bureau_fermer fin;
        ASSERT_STREQ(gui_backend(), "qt");
        et::modele m = et::nouveau();
        int encre[2] = {};
        for (bool avec : {false, true}) {
            page_test p;
            ouvrir(p, cle_creer(m, avec ? "ORDERS" : "ITEMS", avec), "combinaison", 11061);
            ASSERT_EQ(liste_get_nb(p.f, I_DIRECTIONS), avec ? 1 : 0);
            ASSERT_TRUE(dlg_est_montre_item(p.f, B_COLONNES) && dlg_est_montre_item(p.f, B_DIRECTIONS));
            ASSERT_EQ(gui_capturer(p.f, "composition.png"), 1);
            png_lu im;
            ASSERT_TRUE(png_lire("composition.png", im));
            EXPECT_GT(sombres(im, p.f, I_COLONNES), 20) << "the column ID is listed";
            EXPECT_GT(sombres(im, p.f, B_COLONNES), 10) << "the Columns... button is not drawn";
            EXPECT_GT(sombres(im, p.f, B_DIRECTIONS), 10) << "the Directions... button is not drawn";
            encre[avec] = sombres(im, p.f, I_DIRECTIONS);
        }
        EXPECT_GT(encre[1], encre[0] + 20) << "the direction's row is not drawn in its list";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
