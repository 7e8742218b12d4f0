/*
** Input beyond buttons: the tool control and pixmap and page grids of
** palettes, the in-place text field of a window, pointer tracking, and
** type-ahead in lists.
*/
#include "platform/base/edc.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"
#include "platform/base/gui/port.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One context serves all the tests, so a test that changes a setting in it, such as the Edit ids
// or the tooltip switch, puts it back at its end.
contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

// The first five words of each event the palette got, in order of arrival.
std::vector<std::vector<intptr_t>> recus;
// What palette_proc answers to a popup request: 1 means the popup was taken, 0 leaves the press to
// the tool.
int reponse_48 = 0;

// Records the event before answering, so refused events are seen too. Tool and item events are
// reported as handled, the rest as not.
int palette_proc(fenetre, fen_evt* e)
{
    recus.push_back({e->w[0], e->w[1], e->w[2], e->w[3], e->w[4]});
    if (e->w[0] == EV_POPUP_DEMANDE) return reponse_48;
    return e->w[0] == EV_OUTIL || e->w[0] == EV_ITEM ? 1 : 0;
}

// y is fixed at 0: the controls of the test palette stand in one row and only x places them.
dlg_controle_modele perso(int32_t id, const char* classe, const char* texte, int32_t x, int32_t cx, int32_t cy)
{
    dlg_controle_modele c;
    c.id = id;
    c.genre = CTL_PERSO;
    c.classe = classe;
    c.texte = texte;
    c.x = x;
    c.y = 0;
    c.cx = cx;
    c.cy = cy;
    return c;
}

class Saisie : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui_init(ctx(), "headless");
        recus.clear();
        reponse_48 = 0;
        dlg_modele m;
        m.id = 9110;
        m.titre = "QOR Tools";
        m.cx = 200;
        m.cy = 100;
        // The controls span 0 to 32, 40 to 100 and 110 to 190, so none overlaps another within the
        // width of 200.
        m.controles = {perso(1, "PALETTE", "2000 4 2 2", 0, 32, 32), perso(2, "CASIER", "1 1 3", 40, 60, 16),
                       perso(4, "SURFACE", "", 110, 80, 80)};
        dlg_creer_modele(ctx(), &d, 0, m, DLG_PALETTE, palette_proc, 0, nullptr);
        // Cleared a second time to drop whatever creation sent; the tests count only the events
        // they cause.
        recus.clear();
    }
    void TearDown() override { gui_fin(); }
    fenetre d = 0;
};

TEST_F(Saisie, ToolControlSendsToolEventsAndKeepsOneMarkPerButton)
{
    EXPECT_EQ(fen_get_type(d), FEN_PALETTE);
    EXPECT_EQ(dlg_get_item_type(d, 1), CTL_PERSO);
    EXPECT_EQ(dlg_get_item_type(d, 2), CTL_CASIER);
    simul_outil(d, 1, 2001);
    ASSERT_EQ(recus.size(), 1u);
    // The words are the event, the control, the button (0 here, 1 for the right press below), a
    // zero, then the tool number.
    EXPECT_EQ(recus[0], (std::vector<intptr_t>{EV_OUTIL, 1, 0, 0, 2001}));

    /* A right press asks for a popup first; when nobody takes it, the tool event follows. */
    recus.clear();
    simul_outil(d, 1, 2003, 1, 0);
    ASSERT_EQ(recus.size(), 2u);
    EXPECT_EQ(recus[0][0], EV_POPUP_DEMANDE);
    EXPECT_EQ(recus[1], (std::vector<intptr_t>{EV_OUTIL, 1, 1, 0, 2003}));
    reponse_48 = 1;
    recus.clear();
    // The same press with reponse_48 at 1 stops after the popup request, so only one event is
    // recorded instead of two.
    simul_outil(d, 1, 2003, 1, 1);
    EXPECT_EQ(recus.size(), 1u) << "a popup taken ends the press";

    dlg_enable_curseur(d, 1, 2002, 0);
    recus.clear();
    simul_outil(d, 1, 2002);
    EXPECT_TRUE(recus.empty()) << "a disabled tool sends nothing";
    EXPECT_EQ(dlg_is_enable_curseur(d, 1, 2002), 0);

    // Marks are kept by button: giving button 2 its tool must leave button 1 on 2001.
    dlg_set_curseur(d, 1, 1, 2001);
    dlg_set_curseur(d, 1, 2, 2003);
    EXPECT_EQ(dlg_get_curseur(d, 1, 1), 2001);
    EXPECT_EQ(dlg_get_curseur(d, 1, 2), 2003);
    rect r;
    dlg_get_item_rect(d, 1, &r);
    // x2 and y2 lie just outside the rectangle, so one less on each gives its last point. Two
    // tools to a row puts 2000 and 2001 above, 2002 and 2003 below.
    point bas_droite{r.x2 - 1, r.y2 - 1};
    EXPECT_EQ(dlg_get_no_curseur(d, 1, &bas_droite), 2003) << "tools fill the grid row by row";
}

TEST_F(Saisie, PixmapGridCellsAndPageGridCounts)
{
    simul_casier(d, 2, 2);
    ASSERT_EQ(recus.size(), 1u);
    // Choosing a cell sends the control's number, then the cell's.
    EXPECT_EQ(recus[0], (std::vector<intptr_t>{EV_ITEM, 2, 2, 0, 0}));
    // The division comes first and truncates: 26 * 30 = 780 units. The check on the cells allows
    // 27, about one pixel.
    point cellule{2540 / 96 * 30, 2540 / 96 * 30};
    dlg_init_casier(d, 2, 1, 4, &cellule, 1);
    rect c0, c1;
    dlg_get_casier_rect(d, 2, 0, &c0);
    dlg_get_casier_rect(d, 2, 1, &c1);
    EXPECT_NEAR(c1.x1 - c0.x1, cellule.x, 27) << "cells are laid side by side at the size given";

    point page{21590, 27940}, moins{2, 1}, choix{2, 2}, plus{4, 4};
    dlg_init_surface(d, 4, &page, &moins, &choix, &plus);
    recus.clear();
    // One column is below the least of 2 and is raised to it; three rows lie between 1 and 4 and
    // are kept.
    simul_surface(d, 4, 1, 3);
    point lu;
    dlg_get_surface(d, 4, &lu);
    EXPECT_EQ(lu.x, 2) << "never fewer columns than the least";
    EXPECT_EQ(lu.y, 3);
    ASSERT_EQ(recus.size(), 1u);
    EXPECT_EQ(recus[0][0], EV_ITEM);
}

/* ---- a window's in-place field and pointer tracking ---- */

std::vector<int> fins;

// Only the number of entries in fins matters: one for each end-of-edit event.
int fenetre_proc(fenetre, fen_evt* e)
{
    if (e->w[0] == EV_FIN_TEXTE) fins.push_back(1);
    return 0;
}

// The point is copied at each call, because the one pointed to belongs to the tracking and changes
// as it goes on.
std::vector<std::pair<int, point>> suivis;
int suivre(void*, int code, point* pt)
{
    suivis.push_back({code, *pt});
    return 0;
}

TEST_F(Saisie, InPlaceFieldKeepsWhatIsTypedUntilClosed)
{
    fenetre bureau = 0, f = 0;
    fen_creer_desktop(ctx(), &bureau, nullptr);
    fen_creer(ctx(), &f, bureau, fenetre_proc, 0, nullptr);
    fonte police;
    fonte_set(&police, "Sans", 9, FONTE_GRAS);
    rect zone{1000, -2000, 6000, -1600};
    EXPECT_EQ(fen_texte_actif(f), 0);
    fen_set_texte(f, "CUSTOMER", &police, &zone, nullptr, 17);
    EXPECT_EQ(fen_texte_actif(f), 1);
    /* The Edit commands act on the field of the active window. */
    char t[32];
    EXPECT_EQ(dlg_edit_possible(ctx(), 3), 1) << "the whole text is selected when the field opens";
    EXPECT_EQ(dlg_edit(ctx(), 1), 1);
    // fen_get_texte returns the length: 0 for an empty field, 6 for "CLIENT" below, and -1 once
    // there is no field.
    EXPECT_EQ(fen_get_texte(f, t, sizeof t), 0) << "cut";
    EXPECT_EQ(dlg_edit(ctx(), 2), 1);
    fen_get_texte(f, t, sizeof t);
    EXPECT_STREQ(t, "CUSTOMER") << "pasted back";
    EXPECT_EQ(dlg_edit_possible(ctx(), 3), 0) << "nothing selected after a paste";
    // Typing replaces the whole text rather than adding to "CUSTOMER".
    simul_texte_saisir(f, "CLIENT");
    fonte lue;
    rect r;
    EXPECT_EQ(fen_get_texte(f, t, sizeof t, &lue, &r), 6);
    EXPECT_STREQ(t, "CLIENT");
    EXPECT_EQ(lue.style, uint32_t(FONTE_GRAS));
    EXPECT_EQ(r, zone);
    fins.clear();
    // Leaving the field only tells the window, through EV_FIN_TEXTE; the test then closes the
    // field itself with fen_exit_texte.
    simul_texte_quitter(f);
    EXPECT_EQ(fins.size(), 1u) << "losing the focus ends the edit";
    fen_exit_texte(f);
    EXPECT_EQ(fen_texte_actif(f), 0);
    EXPECT_EQ(fen_get_texte(f, t, sizeof t), -1);
    simul_texte_quitter(f);
    EXPECT_EQ(fins.size(), 1u) << "no field, no end event";
}

// Claims each command without acting on it, which must keep the library from editing the field.
int prend_les_commandes(fenetre, fen_evt* e) { return e->w[0] == EV_COMMANDE ? 1 : 0; }

/* The Edit menu named once serves every text field: its items follow the
** focused field, and a command that no window takes edits that field. */
TEST_F(Saisie, EditMenuCommandsServeTheFocusedField)
{
    // The ids are told apart by position. Those the test relies on are 769 for undo, 772 for cut
    // and 774 for paste.
    es_handle_edit_menu(ctx(), 769, 770, 772, 773, 774, 775);
    fenetre bureau = 0, f = 0;
    fen_creer_desktop(ctx(), &bureau, nullptr);
    menu_h barre = 0, edition = 0;
    menu_creer_avec_texte(ctx(), &barre, "", 0);
    menu_creer_avec_texte(ctx(), &edition, "Edit", 0);
    for (int32_t id : {769, 770, 772, 773, 774, 775}) menu_ajouter(edition, -1, id, MENU_ITEM, 0, "x");
    // The Edit menu hangs under the bar, so the later checks find its items through barre.
    menu_ajouter(barre, -1, 768, MENU_ITEM, 0, "Edit", edition);
    fen_set_menu(bureau, barre);
    fen_creer(ctx(), &f, bureau, fenetre_proc, 0, nullptr);

    /* No field: the items stay as they are and the command does nothing. */
    simul_menu(bureau, 772);
    EXPECT_EQ(menu_est_actif(barre, 772), 1);

    fonte police;
    fonte_set(&police, "Sans", 9, 0);
    rect zone{1000, -2000, 6000, -1600};
    fen_set_texte(f, "CUSTOMER", &police, &zone, nullptr, 17);
    char t[32];
    EXPECT_EQ(simul_menu(bureau, 772), 1) << "Cut is enabled: the whole text is selected";
    EXPECT_EQ(fen_get_texte(f, t, sizeof t), 0) << "cut by the library: the window left the command";
    simul_menu(bureau, 773);   /* refused: nothing selected any more */
    EXPECT_EQ(menu_est_actif(barre, 772), 0);
    EXPECT_EQ(menu_est_actif(barre, 773), 0);
    EXPECT_EQ(menu_est_actif(barre, 769), 0) << "a field keeps no undo";
    // Paste stays possible because the cut above left "CUSTOMER" to be pasted.
    EXPECT_EQ(menu_est_actif(barre, 774), 1);
    EXPECT_EQ(simul_menu(bureau, 774), 1);
    fen_get_texte(f, t, sizeof t);
    EXPECT_STREQ(t, "CUSTOMER") << "pasted";

    /* A window that takes its Edit commands keeps them. */
    fenetre g = 0;
    fen_creer(ctx(), &g, bureau, prend_les_commandes, 0, nullptr);
    fen_set_texte(g, "ORDERS", &police, &zone, nullptr, 17);
    // g is made active so that the command goes to it and not to f, which still has a field open.
    fen_set_active(bureau, g);
    simul_menu(bureau, 775);
    fen_get_texte(g, t, sizeof t);
    EXPECT_STREQ(t, "ORDERS");
    // Zero ids undo the naming, as the context outlives this test.
    es_handle_edit_menu(ctx(), 0, 0, 0, 0, 0, 0);
}

TEST_F(Saisie, TooltipsAreWindowsTheCallerRemovesAndCanBeTurnedOff)
{
    fenetre bureau = 0, f = 0;
    fen_creer_desktop(ctx(), &bureau, nullptr);
    fen_creer(ctx(), &f, bureau, fenetre_proc, 0, nullptr);
    rect boite{2540, -5080, 7620, -2540};
    fenetre bulle = fen_set_tooltip(f, "CUSTOMER", nullptr, &boite);
    ASSERT_TRUE(fen_existe(bulle));
    EXPECT_EQ(fen_get_type(bulle), FEN_TEXTE);
    // The tooltip's text is its item 3.
    EXPECT_EQ(dlg_libelle(bulle, 3), "CUSTOMER");
    rect pos;
    fen_get_pos(bulle, &pos);
    rect fenetre_pos;
    fen_get_pos(f, &fenetre_pos);
    // The rectangle's lower edge is 5080 units down, and 5080 * 96 / 2540 = 192 pixels; the
    // tooltip leaves a gap of 2 more.
    EXPECT_EQ(pos.y1, fenetre_pos.y1 + 192 + 2) << "just below the rectangle";
    fen_detruire(bulle);
    tooltip_enable(ctx(), 0);
    // While tooltips are off the call returns 0 and there is no window to remove.
    EXPECT_EQ(fen_set_tooltip(f, "X", nullptr, &boite), 0u);
    tooltip_enable(ctx(), 1);
}

TEST_F(Saisie, PointerTrackingFollowsTheScriptedPath)
{
    fenetre bureau = 0, f = 0;
    fen_creer_desktop(ctx(), &bureau, nullptr);
    fen_creer(ctx(), &f, bureau, fenetre_proc, 0, nullptr);
    point pt{100, -100};
    // The path is set before mouse_move, which follows it to the end before returning. Four calls
    // are expected: the press, one for each of the two points, and the release.
    gui_repondre_souris({{200, -200}, {300, -300}});
    suivis.clear();
    EXPECT_EQ(mouse_move(f, &pt, suivre, nullptr), 1);
    ASSERT_EQ(suivis.size(), 4u);
    EXPECT_EQ(suivis[0].first, SOURIS_DEBUT);
    EXPECT_EQ(suivis[2].first, SOURIS_BOUGE);
    EXPECT_EQ(suivis[3].first, SOURIS_RELACHE);
    // The caller's point ends up where the button was released.
    EXPECT_EQ(pt, (point{300, -300}));

    // The last argument ends the path with Escape. suivis is not cleared here, so only its last
    // entry is looked at.
    gui_repondre_souris({{150, -150}}, 1);
    EXPECT_EQ(mouse_move(f, &pt, suivre, nullptr), 0) << "Escape cancels";
    EXPECT_EQ(suivis.back().first, SOURIS_ANNULE);

    /* Nobody moving the mouse: released where it was pressed. */
    suivis.clear();
    point fixe{5, -5};
    EXPECT_EQ(mouse_move(f, &fixe, suivre, nullptr), 1);
    ASSERT_EQ(suivis.size(), 2u);
    EXPECT_EQ(suivis[1].second, (point{5, -5}));
}

/* ---- type-ahead ---- */

const char* const noms[] = {"Customer", "Order", "Orderline", "Product"};

// The list holds no text: it asks for that of row w[2] when it needs it. For typed keys, w[2]
// carries a pointer to the characters instead.
int liste_proc(fenetre d, fen_evt* e)
{
    if (e->w[0] == EV_LISTE_TEXTES) {
        liste_add_text_str(d, 6, noms[e->w[2]]);
        return 1;
    }
    if (e->w[0] == EV_LISTE_FRAPPE) {
        fen_exec_liste_match(d, 6, reinterpret_cast<const char*>(e->w[2]));
        return 1;
    }
    return 0;
}

TEST_F(Saisie, TypeAheadSelectsTheFirstMatchingRowFromTheCurrentOne)
{
    dlg_modele m;
    m.id = 1;
    m.cx = m.cy = 100;
    dlg_controle_modele l;
    l.id = 6;
    l.genre = CTL_LISTE;
    l.cx = 90;
    l.cy = 90;
    m.controles.push_back(l);
    fenetre f = 0;
    dlg_creer_modele(ctx(), &f, 0, m, DLG_NON_MODAL, liste_proc, 0, nullptr);
    // Four rows, one for each entry of noms; a higher count would make liste_proc read past the
    // array.
    liste_set(f, 6, 4);
    // The selection carries over from case to case, so their order matters. "ORDERL" ignores case,
    // "c" wraps from row 3 round to row 0, and "zz" matches nothing and leaves row 0 selected.
    struct cas {
        const char* tape;
        int32_t ligne;
    } cas_[] = {{"ord", 1}, {"ORDERL", 2}, {"p", 3}, {"c", 0}, {"zz", 0}};
    for (const cas& c : cas_) {
        simul_liste_frapper(f, 6, c.tape);
        EXPECT_EQ(liste_get_suivant(f, 6, -1), c.ligne) << c.tape;
        EXPECT_EQ(liste_get_nb_select(f, 6), 1);
    }
    // Called directly, the search reports a failed match as -1.
    EXPECT_EQ(fen_exec_liste_match(f, 6, "zz"), -1);
}

}  // namespace
