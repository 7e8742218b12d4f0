/*
** The component's description page on the Qt backend, grabbed offscreen and
** read back in pixels: a substructure's page draws its data-structure field
** as an editable text field holding the referenced structure's name, and leaves the
** common-item field of the other kind and its label undrawn.
*/
#include "structures_test.h"

#include "../../diagram/qt_prise.h"

#include "modeller/screens/ecran.h"

#include <cstdlib>

using namespace essai;

namespace {

rect item_rect(fenetre f, int32_t id)
{
    rect r{};
    dlg_get_item_rect(f, id, &r);
    return r;
}

/* Pixels inside a rectangle, `marge` in from its edges, that pass `p`. */
template <class P>
int compter(const png_lu& im, const rect& r, int marge, P p)
{
    int n = 0;
    for (int y = std::max(0, r.y1 + marge); y < std::min(im.h, r.y2 - marge); ++y)
        for (int x = std::max(0, r.x1 + marge); x < std::min(im.l, r.x2 - marge); ++x) n += p(im.px(x, y));
    return n;
}

}  // namespace

TEST(QtComponentScreen, TheStructureFieldIsDrawnEditableWithTheReferencedName)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    png_lu im;
    rect champ{}, cache{};
    uint8_t fond[3] = {};
    std::string lu;
    qor_run run = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii home{};
        {
            bd_log_garde g(b, "structures");
            ii order = structure(b, m, "ORDER");
            ii adresse = structure(b, m, "ADDRESS");
            home = composant(b, m, racine(b, order), "HOME", SS_SOUS_STRUCTURE);
            sous_struct_lier_structure(b, &home, &adresse, 0);
            g.fin();
        }
        const meta_ecran* e = ecran_ecran_defaut(mf::comp("sous_struct"));
        ASSERT_NE(e, nullptr);
        hmem h = 0;
        ecran_ouvrir(&h, appli()->bureau, e, nullptr, {{ecran_table_primaire(e), 1, &home}});
        ecran_vue v{};
        ASSERT_TRUE(h && ecran_donnees_lire(h, &v));
        ASSERT_EQ(page_no_ress_get(v.fenetre_page), 8361);
        lu = dlg_libelle(v.fenetre_page, 7);
        champ = item_rect(v.fenetre_page, 7);
        cache = item_rect(v.fenetre_page, 6);
        rect libelle = item_rect(v.fenetre_page, 33);
        cache.x1 = std::min(cache.x1, libelle.x1);
        EXPECT_EQ(gui_capturer(v.fenetre_page, "sous_struct.png"), 1);
        EXPECT_TRUE(png_lire("sous_struct.png", im));
        const uint8_t* p = im.px(im.l - 2, im.h / 2);
        std::copy(p, p + 3, fond);
        ecran_liberer(h);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(run.corps_execute);
    EXPECT_EQ(lu, "ADDRESS");
    ASSERT_LE(champ.x2, im.l);
    ASSERT_LE(champ.y2, im.h);
    /* An editable field: a white inside (a disabled one takes the page's colour) with the text on it. */
    int interieur = (champ.x2 - champ.x1 - 6) * (champ.y2 - champ.y1 - 6);
    ASSERT_GT(interieur, 0);
    EXPECT_GT(compter(im, champ, 3, [](const uint8_t* x) { return x[0] > 250 && x[1] > 250 && x[2] > 250; }), interieur / 2);
    EXPECT_GT(compter(im, champ, 3, [](const uint8_t* x) { return x[0] + x[1] + x[2] < 3 * 110; }), 20) << "no name drawn";
    /* The common-item field and its label are the other kind's: nothing of them is drawn. */
    EXPECT_EQ(compter(im, cache, 0, [&](const uint8_t* x) {
                  return std::abs(x[0] - fond[0]) + std::abs(x[1] - fond[1]) + std::abs(x[2] - fond[2]) > 24;
              }),
              0);
}
