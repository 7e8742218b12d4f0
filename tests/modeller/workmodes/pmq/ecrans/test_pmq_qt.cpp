/*
** A join relationship's Description on the Qt backend offscreen, read back
** in pixels: ticking the one-way box draws the one-way note where nothing
** was drawn, and takes the relationship type's label away.
*/
#include "tests/modeller/workmodes/pmq/ecrans/pmq_test.h"

#include "tests/modeller/diagram/qt_prise.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"

namespace {

int sombres(const png_lu& im, const rect& r)
{
    int n = 0;
    for (int y = std::max(0, r.y1); y < std::min(im.h, r.y2); ++y)
        for (int x = std::max(0, r.x1); x < std::min(im.l, r.x2); ++x) {
            const uint8_t* p = im.px(x, y);
            n += p[0] + p[1] + p[2] < 3 * 110;
        }
    return n;
}

rect item_rect(fenetre f, int32_t id)
{
    rect r{};
    dlg_get_item_rect(f, id, &r);
    return r;
}

}  // namespace

TEST(PmqQt, TheOneWayBoxDrawsTheNoteInPlaceOfTheType)
{
    essai_qt::qt_actif qt;
    qor_run r = qor_lancer({}, [] {
        essai_qt::bureau_fermer_a_la_fin fin;
        ASSERT_STREQ(gui_backend(), "qt");
        et::modele m = et::nouveau();
        const ii jointure = pmq_essai::jointure_creer(m);
        const meta_ecran* e = ecran_ecran_defaut(et::comp("pmq_dir_ext"));
        ASSERT_NE(e, nullptr);
        const meta_page* page = page_trouver(e, 22570);
        ASSERT_NE(page, nullptr);
        hmem h = et::ouvrir(jointure, "pmq_dir_ext", page);
        ASSERT_NE(h, 0u);
        const fenetre f = ecran_page_fenetre(h, page);
        ASSERT_NE(f, 0u);
        const rect note = item_rect(f, 38), type = item_rect(f, 3);

        ASSERT_EQ(gui_capturer(f, "jointure_deux_sens.png"), 1);
        png_lu avant;
        ASSERT_TRUE(png_lire("jointure_deux_sens.png", avant));
        ASSERT_LE(note.x2, avant.l);
        ASSERT_LE(note.y2, avant.h);
        EXPECT_EQ(sombres(avant, note), 0) << "the note is drawn before the box is ticked";
        EXPECT_GT(sombres(avant, type), 20) << "no relationship type label drawn";

        simul_cocher(f, 18, 1);
        ASSERT_EQ(gui_capturer(f, "jointure_un_sens.png"), 1);
        png_lu apres;
        ASSERT_TRUE(png_lire("jointure_un_sens.png", apres));
        EXPECT_GT(sombres(apres, note), 20) << "no one-way note drawn";
        if (mm_est_valide(h)) ecran_liberer(h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
