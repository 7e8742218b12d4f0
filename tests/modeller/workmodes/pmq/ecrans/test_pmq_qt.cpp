/*
** Master-file pages on the Qt backend offscreen, read back in pixels: a join
** relationship's Description, where ticking the one-way box draws the one-way
** note where nothing was drawn and takes the relationship type's label away;
** a field's Accept Values, where choosing a method greys the other methods'
** labels and draws its own in full.
*/
#include "tests/modeller/workmodes/pmq/ecrans/pmq_test.h"

#include "tests/modeller/diagram/qt_prise.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"

namespace {

// Opens a page in a Qt run, captures its window to a PNG, acts on one control and captures again,
// then counts dark pixels in the same item rectangles of both images. The rectangles are read
// once, before the first capture, so both counts cover the same area. The order matters: the
// window must exist before its items are measured, and each capture must be on disk before
// png_lire reads it.
int sombres(const png_lu& im, const rect& r)
{
    int n = 0;
    // The rectangle is half-open and cut to the image, so a part lying outside adds nothing
    // instead of reading past the pixels.
    for (int y = std::max(0, r.y1); y < std::min(im.h, r.y2); ++y)
        for (int x = std::max(0, r.x1); x < std::min(im.l, r.x2); ++x) {
            const uint8_t* p = im.px(x, y);
            // Dark means a channel sum under 330, a mean under 110: a mid grey of 128 sums to 384
            // and is not counted, black is.
            n += p[0] + p[1] + p[2] < 3 * 110;
        }
    return n;
}

rect item_rect(fenetre f, int32_t id)
{
    // Starts empty: were the call to leave it alone, sombres would count 0 in it and only the
    // checks for more than 20 would notice.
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
        // A failed ASSERT leaves the lambda only, so the checks on r after the run are still made.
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
        // sombres cuts to the image, so a note outside the capture would count 0 and pass the
        // check below without being looked at.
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

TEST(PmqQt, ChoosingAnAcceptMethodGreysTheOtherMethodsLabels)
{
    essai_qt::qt_actif qt;
    qor_run r = qor_lancer({}, [] {
        essai_qt::bureau_fermer_a_la_fin fin;
        ASSERT_STREQ(gui_backend(), "qt");
        et::modele m = et::nouveau();
        const ii col = et::colonne(m, et::table(m, "T"), "AMOUNT");
        ii champ{};
        et::transaction([&] {
            // Only links are written, no accept method, so the first capture shows the page's own
            // initial choice, FIND.
            bdut_add(et::base(), &champ, et::comp("pmq_col_ext"));
            et::lier(champ, et::attr("pmq_col_ext", "le_repres_velq"), m.schema);
            et::lier(champ, et::attr("pmq_col_ext", "le_colonne"), col);
        });
        const meta_ecran* e = ecran_ecran_defaut(et::comp("pmq_col_ext"));
        ASSERT_NE(e, nullptr);
        const meta_page* page = page_trouver(e, 22574);
        ASSERT_NE(page, nullptr);
        hmem h = et::ouvrir(champ, "pmq_col_ext", page);
        ASSERT_NE(h, 0u);
        const fenetre f = ecran_page_fenetre(h, page);
        ASSERT_NE(f, 0u);
        /* The label of FIND's column and RANGE's label. */
        const rect trouver = item_rect(f, 22), intervalle = item_rect(f, 23);

        ASSERT_EQ(gui_capturer(f, "accept_find.png"), 1);
        png_lu avant;
        ASSERT_TRUE(png_lire("accept_find.png", avant));
        ASSERT_LE(intervalle.y2, avant.h);
        EXPECT_GT(sombres(avant, trouver), 20) << "FIND's label greyed while FIND is chosen";
        EXPECT_EQ(sombres(avant, intervalle), 0) << "RANGE's label drawn in full while FIND is chosen";

        simul_presser(f, 4);
        ASSERT_EQ(gui_capturer(f, "accept_range.png"), 1);
        png_lu apres;
        ASSERT_TRUE(png_lire("accept_range.png", apres));
        // The count above 20 in the first capture shows that this rectangle does hold the label,
        // so 0 here means the label is drawn differently.
        EXPECT_EQ(sombres(apres, trouver), 0) << "FIND's label still drawn in full";
        EXPECT_GT(sombres(apres, intervalle), 20) << "RANGE's label still greyed";
        if (mm_est_valide(h)) ecran_liberer(h);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
