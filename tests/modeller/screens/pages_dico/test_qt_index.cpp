/*
** Index Description on the Qt backend offscreen, read back in pixels: the
** name field shows the index's name and the "Bitmap" box is drawn.  A
** program of its own: the Qt backend stays with the process once started.
*/
#include "pages_dico_test.h"

#include "../../../platform/base/gui/png_lu.h"
#include "tests/modeller/diagram/qt_prise.h"
#include "modeller/targethost/cible_hote.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace pd;
namespace fs = std::filesystem;

namespace {

using essai_qt::qt_actif;
using bureau_fermer = essai_qt::bureau_fermer_a_la_fin;

enum : int32_t { I_NOM = 3, I_BITMAP = 28 };

void catalogue_poser()
{
    fs::remove_all("app");
    fs::create_directories("app/target_s");
    std::ofstream("app/target_s/t23.typ") << "FILE = { TARGET ID = 23, NAME = T23 }\n";
    std::ofstream("app/target_s/t86.typ") << "FILE = { TARGET ID = 86, NAME = T86, ROOT ID = 23 }\n";
    cibles_dossier_poser("app");
}

ii index_creer(const et::modele& m)
{
    bd_log_debut_nommer(et::base(), "index");
    ii sgbd = creer(m, "sgbd");
    entier_poser(sgbd, et::attr("sgbd", "id"), 86);
    et::lier(m.schema, et::attr("repres_velq", "le_sgbd"), sgbd);
    ii index{};
    bdut_add(et::base(), &index, et::comp("index"));
    et::lier(index, et::attr("index", "le_repres_velq"), m.schema);
    et::ecrire_texte(index, et::attr("index", "nom"), "IX_ORDERS");
    entier_poser(index, et::attr("index", "bitmap"), 1);
    bd_log_fin2(et::base(), 0);
    return index;
}

/* Pixels inside an item's rectangle, its border left out, darker than a field's white: text,
** or the highlight of a selected text. */
int sombres(const png_lu& im, fenetre f, int32_t item)
{
    rect r{};
    dlg_get_item_rect(f, item, &r);
    int n = 0;
    for (int y = std::max(0, r.y1 + 2); y < std::min(im.h, r.y2 - 2); ++y)
        for (int x = std::max(0, r.x1 + 2); x < std::min(im.l, r.x2 - 2); ++x) {
            const uint8_t* p = im.px(x, y);
            n += p[0] + p[1] + p[2] < 3 * 200;
        }
    return n;
}

}  // namespace

TEST(PageIndexQt, TheNameFieldAndTheBitmapBoxAreDrawn)
{
    qt_actif qt;
    qor_run r = qor_lancer({}, [] {
        bureau_fermer fin;
        ASSERT_STREQ(gui_backend(), "qt");
        catalogue_poser();
        et::modele m = et::nouveau();
        /* The schema's new target reads the catalogue's bare definition, which is reported. */
        for (int k = 0; k < 4; ++k) gui_repondre_alerte(REP_OK);
        ii index = index_creer(m);
        gui_repondeurs_effacer();
        page_test p;
        ouvrir(p, index, "index", 11112);
        ASSERT_EQ(dlg_libelle(p.f, I_NOM), "IX_ORDERS");
        ASSERT_EQ(gui_capturer(p.f, "index.png"), 1);
        png_lu im;
        ASSERT_TRUE(png_lire("index.png", im));
        EXPECT_GT(sombres(im, p.f, I_NOM), 20) << "the name field shows no text";
        EXPECT_GT(sombres(im, p.f, I_BITMAP), 10) << "the Bitmap box is not drawn";
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
