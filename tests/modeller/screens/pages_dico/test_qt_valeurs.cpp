/*
** The User Defined Fields Values page on the Qt backend offscreen, read
** back in pixels: its list shows a definition's name and value in their
** columns, and Modify its label.
*/
#include "pages_dico_test.h"

#include "../../../platform/base/gui/png_lu.h"
#include "tests/modeller/diagram/qt_prise.h"
#include "platform/base/gui/gui.h"

#include <cstdlib>

using namespace pd;

namespace {

using essai_qt::qt_actif;
using bureau_fermer = essai_qt::bureau_fermer_a_la_fin;

// Counts the dark pixels of a rectangle, leaving out two pixels on each side for the border and
// clamping to the image. A pixel counts when its three channels sum to less than 330: (109, 110,
// 110) does, (110, 110, 110) does not.
int sombres(const png_lu& im, const rect& r)
{
    int n = 0;
    for (int y = std::max(0, r.y1 + 2); y < std::min(im.h, r.y2 - 2); ++y)
        for (int x = std::max(0, r.x1 + 2); x < std::min(im.l, r.x2 - 2); ++x) {
            const uint8_t* p = im.px(x, y);
            n += p[0] + p[1] + p[2] < 3 * 110;
        }
    return n;
}

rect item_rect(fenetre f, int32_t id)
{
    // Starts at zero: if it were left unfilled, the rectangle would be empty once inset and the
    // count 0, failing the checks.
    rect r{};
    dlg_get_item_rect(f, id, &r);
    return r;
}

}  // namespace

TEST(ValeursCcQt, TheListShowsTheFieldsAndTheirValues)
{
    qt_actif qt;
    qor_run r = qor_lancer({}, [] {
        bureau_fermer fin;
        ASSERT_STREQ(gui_backend(), "qt");
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "definitions");
        ii d = creer(m, "caracter_cplt");
        et::ecrire_texte(d, et::attr("caracter_cplt", "nom"), "OWNER");
        // The definitions apply to projects because they carry the project component's number.
        // Sequences 10 and 20 place OWNER in row 0.
        entier_poser(d, et::attr("caracter_cplt", "no_composante"), et::comp("projet")->numero);
        entier_poser(d, et::attr("caracter_cplt", "sequence"), 10);
        ii d2 = creer(m, "caracter_cplt");
        et::ecrire_texte(d2, et::attr("caracter_cplt", "nom"), "BUDGET");
        entier_poser(d2, et::attr("caracter_cplt", "no_composante"), et::comp("projet")->numero);
        entier_poser(d2, et::attr("caracter_cplt", "sequence"), 20);
        bd_log_fin2(et::base(), 0);
        page_test p;
        ouvrir(p, m.projet, "projet", 4010);
        // Only OWNER receives a value; BUDGET stays without one.
        simul_saisir(p.f, 3, "MARKETING");
        simul_presser(p.f, 4);
        ASSERT_EQ(rangee(p.f, 7, 0, 2), "OWNER|MARKETING");
        ASSERT_EQ(gui_capturer(p.f, "cc_valeurs.png"), 1);
        png_lu im;
        ASSERT_TRUE(png_lire("cc_valeurs.png", im));
        rect liste = item_rect(p.f, 7);
        // The list must lie wholly inside the capture, otherwise the clamping would silently
        // shorten the area counted.
        ASSERT_LE(liste.x2, im.l);
        ASSERT_LE(liste.y2, im.h);
        /* Modify moved the selection to BUDGET: the first row is drawn as plain text in both cells. */
        rect gauche = liste, droite = liste;
        // The list is cut at the left edge of item 11, names on the left and values on the right.
        // Both halves keep the list's full height.
        gauche.x2 = droite.x1 = item_rect(p.f, 11).x1;
        EXPECT_GT(sombres(im, gauche), 20) << "no name in the list";
        EXPECT_GT(sombres(im, droite), 20) << "no value in the list";
        EXPECT_GT(sombres(im, item_rect(p.f, 4)), 10) << "Modify has no label";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
