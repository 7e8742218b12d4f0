/*
** A resizable dialog's items follow its size from the template's places and
** its owner's size record remembers it; a list finds the row under a click;
** a window tells its character measures.
*/
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <map>

namespace {

// Checks sizes and places by comparing rectangles measured in the same run, so no pixel position
// is written down. The resizing tests own a fen_taille whose address travels as creation data to
// visionneuse_proc, which passes it to the size functions at creation, at each resize and at
// destruction. The record therefore has to outlive the dialog, and it carries the size from one
// dialog to the next. The list test uses a template and no procedure, and derives its click points
// from the row rectangles.
contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

/* The text viewer's shape: a label, a text filling the window, OK and Cancel under it at the right. */
dlg_modele modele_visionneuse()
{
    dlg_modele m;
    m.id = 3025;
    m.titre = "report.txt";
    m.cx = 200;
    m.cy = 120;
    auto c = [&](int32_t id, int genre, int32_t x, int32_t y, int32_t cx, int32_t cy) {
        dlg_controle_modele d;
        d.id = id;
        d.genre = genre;
        d.x = x;
        d.y = y;
        d.cx = cx;
        d.cy = cy;
        m.controles.push_back(d);
    };
    // In a 200 x 120 template, item 3 covers 4 to 196 across and 16 to 96 down, and is expected to
    // stretch. Item 1 ends at 144, further from the right edge than item 2 at 196, yet both are
    // expected to move with the corner.
    c(7, CTL_TEXTE, 4, 4, 60, 10);
    c(3, CTL_EDIT, 4, 16, 192, 80);
    c(1, CTL_BOUTON, 96, 102, 48, 14);
    c(2, CTL_BOUTON, 148, 102, 48, 14);
    c(6, CTL_LISTE, 4, 102, 40, 14);   /* a small item at the bottom left: follows the bottom only */
    return m;
}

int visionneuse_proc(fenetre d, fen_evt* e)
{
    // The three events work on one record kept by the caller, reached through the address in slot
    // 0.
    auto* t = reinterpret_cast<fen_taille*>(fen_get_data(d, 0));
    switch (e->w[0]) {
    case EV_CREER: fen_init_taille(d, t); return 1;
    case EV_TAILLE: fen_set_taille(d, t); return 1;
    case EV_DETRUIRE: fen_exit_taille(d, t); return 1;
    default: return 0;
    }
}

struct Taille : ::testing::Test {
    void SetUp() override
    {
        gui_init(ctx(), "headless");
        dlg_modele_enregistrer(nullptr, modele_visionneuse());
    }
    void TearDown() override { gui_fin(); }

    // t is already a pointer, so sizeof t and &t pass the address of the record and not its
    // contents. The caller ends the dialog with dlg_terminer.
    fenetre ouvrir(fen_taille* t)
    {
        fenetre d = 0;
        dlg_creer2(ctx(), &d, 0, nullptr, 3025, DLG_NON_MODAL, visionneuse_proc, sizeof t, &t);
        return d;
    }
    static rect place(fenetre d, int32_t item)
    {
        rect r;
        dlg_get_item_rect(d, item, &r);
        return r;
    }
    // Keeps the top-left corner and moves the opposite one by dl, dh, counted from the current
    // size.
    static void redimensionner(fenetre d, int32_t dl, int32_t dh)
    {
        rect p;
        fen_get_pos(d, &p);
        rect r{p.x1, p.y1, p.x2 + dl, p.y2 + dh};
        fen_set_pos(d, &r, FEN_POS_TAILLE);
    }
};

TEST_F(Taille, ItemsThatReachAnEdgeFollowItFromTheirTemplatePlaces)
{
    fen_taille t;
    fenetre d = ouvrir(&t);
    const int items[] = {7, 3, 1, 2, 6};
    // Measured before the first resize; every case is compared with these places, so drift from
    // one size to the next would show.
    std::map<int, rect> modele;
    for (int i : items) modele[i] = place(d, i);
    struct cas {
        const char* nom;
        int32_t dl, dh;   /* the dialog's size change from the template */
    } cas_[] = {{"bigger", 100, 60}, {"wider only", 50, 0}, {"smaller than the template", -40, -30}, {"back", 0, 0}};
    rect p0;
    fen_get_pos(d, &p0);
    int32_t l0 = p0.x2 - p0.x1, h0 = p0.y2 - p0.y1;
    for (const cas& c : cas_) {
        SCOPED_TRACE(c.nom);
        // Sizes are counted from the first one, not from the previous case, so "back" must restore
        // the places exactly.
        rect r{p0.x1, p0.y1, p0.x1 + l0 + c.dl, p0.y1 + h0 + c.dh};
        fen_set_pos(d, &r, FEN_POS_TAILLE);
        // Below the template's size the items stop following: for -40, -30 the expected shift is
        // 0, 0.
        int32_t dx = std::max(0, c.dl), dy = std::max(0, c.dh);
        auto decale = [](rect r, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
            return rect{r.x1 + x1, r.y1 + y1, r.x2 + x2, r.y2 + y2};
        };
        EXPECT_EQ(place(d, 7), modele[7]) << "the label at the top left stays";
        EXPECT_EQ(place(d, 3), decale(modele[3], 0, 0, dx, dy)) << "the text grows both ways";
        EXPECT_EQ(place(d, 1), decale(modele[1], dx, dy, dx, dy)) << "OK moves with the corner";
        EXPECT_EQ(place(d, 2), decale(modele[2], dx, dy, dx, dy)) << "Cancel too";
        EXPECT_EQ(place(d, 6), decale(modele[6], 0, dy, 0, dy)) << "the bottom-left item moves down only";
        // The record is not held at the template's size as the places are: in the smaller case it
        // keeps l0 - 40 and h0 - 30.
        EXPECT_EQ(t.largeur, l0 + c.dl) << "the record follows the size";
        EXPECT_EQ(t.hauteur, h0 + c.dh);
    }
    dlg_terminer(d);
}

TEST_F(Taille, TheRecordReopensTheDialogAtTheSizeItRemembers)
{
    fen_taille t;
    fenetre d = ouvrir(&t);
    rect ok0 = place(d, 1);
    redimensionner(d, 80, 40);
    // The first dialog is over before the second opens, so the size can only come through t.
    dlg_terminer(d);
    rect p;
    d = ouvrir(&t);
    fen_get_pos(d, &p);
    EXPECT_EQ(p.x2 - p.x1, t.largeur);
    EXPECT_EQ(place(d, 1), (rect{ok0.x1 + 80, ok0.y1 + 40, ok0.x2 + 80, ok0.y2 + 40})) << "laid out at once";
    dlg_terminer(d);
    EXPECT_GT(t.largeur, 0);
}

TEST_F(Taille, AClickFindsTheRowUnderItAndAWindowTellsItsCharacterMeasures)
{
    dlg_modele m;
    m.id = 9200;
    m.cx = 200;
    m.cy = 200;
    dlg_controle_modele l;
    l.id = 4;
    l.genre = CTL_LISTE;
    l.x = 10;
    l.y = 10;
    l.cx = 150;
    l.cy = 150;
    m.controles.push_back(l);
    dlg_modele_enregistrer(nullptr, m);
    fenetre b = 0;
    dlg_creer2(ctx(), &b, 0, nullptr, 9200, DLG_NON_MODAL, nullptr, 0, nullptr);
    liste_set(b, 4, 30);
    rect r0, r2;
    ASSERT_TRUE(liste_get_rect(b, 4, 0, &r0));
    ASSERT_TRUE(liste_get_rect(b, 4, 2, &r2));
    rect lr = place(b, 4);
    // A rectangle includes x1, y1 and excludes x2, y2: the point r0.x2 - 1, r0.y2 - 1 still
    // belongs to row 0, while y = lr.y2 is already outside the list.
    struct cas {
        const char* nom;
        point pt;
        int32_t ligne;
    } cas_[] = {
        {"first row", {r0.x1 + 5, r0.y1}, 0},
        {"last pixel of the first row", {r0.x2 - 1, r0.y2 - 1}, 0},
        {"third row", {r2.x1 + 20, r2.y1 + 3}, 2},
        {"the header", {r0.x1 + 5, r0.y1 - 1}, -1},
        {"left of the list", {lr.x1 - 1, r2.y1}, -1},
        {"under the list", {lr.x1 + 5, lr.y2}, -1},
    };
    for (const cas& c : cas_) EXPECT_EQ(liste_get_elem(b, 4, &c.pt), c.ligne) << c.nom;
    liste_set_top(b, 4, 10);
    // With row 10 at the top, row 12 is the third one shown; its rectangle is read again because
    // the old r2 was for row 2.
    ASSERT_TRUE(liste_get_rect(b, 4, 12, &r2));
    point pt{r2.x1 + 1, r2.y1 + 1};
    EXPECT_EQ(liste_get_elem(b, 4, &pt), 12) << "scrolled: rows count from the top shown";
    liste_set(b, 4, 1);
    // r0 was measured with row 0 at the top, so the scroll is undone before r0 is used again.
    // Three row heights further down would be row 3, but only one row is left.
    liste_set_top(b, 4, 0);
    pt = {r0.x1 + 1, r0.y1 + 3 * (r0.y2 - r0.y1)};
    EXPECT_EQ(liste_get_elem(b, 4, &pt), -1) << "past the last row";

    EXPECT_GT(fen_get_caracteristique(b, FEN_CAR_LARGEUR), 0);
    EXPECT_GT(fen_get_caracteristique(b, FEN_CAR_HAUTEUR), fen_get_caracteristique(b, FEN_CAR_LARGEUR));
    EXPECT_EQ(fen_get_caracteristique(b, FEN_CAR_LIGNE_LISTE), r0.y2 - r0.y1);
    EXPECT_THROW(fen_get_caracteristique(b, 99), erreur_qor);
    dlg_terminer(b);
}

}  // namespace
