/*
** The state of the menus and of the toolbar: the desktop with no model,
** a diagram window as its selection changes, the hidden symbols, the work
** modes' effect, and the submenus attached once.
*/
#include "fenetre_essai.h"

#include "platform/base/gui/gui_script.h"

#include <string>

namespace {

// Sets one flag of a symbol, as 1 or 0, in a log entry of its own, so each call also counts as a
// change to the model. Menus and toolbar are not refreshed here: call etat_menus or etat_barre
// before reading them.
void choisir(const modele_essai& m, const ii& rep, const char* attribut, bool oui)
{
    bd_log_garde t(m.base, "Select");
    shell::ecrire_entier(m.base, &rep, shell::attr("rep_graphique", attribut), oui);
    t.fin();
}

// Asks for the menus' state in two steps, the desktop first and then its active window, if there
// is one. With no diagram open the desktop alone gets the event.
void etat_menus(fenetre bureau)
{
    fen_evt e;
    e.w[0] = EV_MENU_ETAT;
    fm_send(bureau, &e);
    fenetre a = 0;
    if (fen_get_active(bureau, &a) && a) fm_send(a, &e);
}

// Takes the same path as etat_menus with the toolbar's event. The two are separate: refreshing the
// menus does not send the toolbar its event.
void etat_barre(fenetre bureau)
{
    fen_evt e;
    e.w[0] = EV_BARRE_ETAT;
    fm_send(bureau, &e);
    fenetre a = 0;
    if (fen_get_active(bureau, &a) && a) fm_send(a, &e);
}

// Keeps just the active bit of the button's state. It reads the desktop's toolbar even when a
// diagram window is active, and shows the state left by the last etat_barre.
bool bouton(int32_t id) { return toolbar_get_etat(appli()->barre_bureau, id) & TOOLBAR_ACTIF; }

TEST(MenuEtat, TheDesktopWithoutAModelOffersOnlyWhatCanRun)
{
    testing::internal::CaptureStderr();
    qor_run r = qor_lancer({}, [] {
        sans_modele();
        appli_descripteur* d = appli();
        fenetre bureau = d->bureau;
        menu_h m = d->menu_bureau;
        // Checked before the first state event, so the menu must already be gone by then.
        EXPECT_EQ(menu_valid_id(m, 3840), 0) << "no shared repository: its menu is gone";
        etat_menus(bureau);
        // These items must be greyed yet stay in the menu; the removed ones further down are
        // tested with menu_valid_id instead, which asks whether the item exists at all.
        for (int32_t off : {519, 521, 522, 523, 527, 529, 530, 1040, 1559, 769, 770, 772, 773, 774, 775, 12801, 12802})
            EXPECT_EQ(menu_est_actif(m, off), 0) << off;
        for (int32_t on : {517, 518, 525, 533, 1555, 1546, 1544, 12803, 32001}) EXPECT_EQ(menu_est_actif(m, on), 1) << on;
        for (int32_t parti : {513, 514, 515, 526, 5066, 5067, 5068, 5069})
            EXPECT_EQ(menu_valid_id(m, parti), 0) << parti << " is removed";
        EXPECT_EQ(menu_est_marque(m, 4865), 1) << "the standard mode is marked";
        EXPECT_NE(menu_get_style(m, 1544) & MENU_STYLE_POPUP, 0u) << "submenus are attached";
        EXPECT_NE(menu_get_style(m, 527) & MENU_STYLE_POPUP, 0u);

        etat_barre(bureau);
        for (int32_t id : {517, 518}) EXPECT_TRUE(bouton(id)) << id;
        for (int32_t id : {521, 530, 772, 773, 774, 769, 770, 2562, 2563}) EXPECT_FALSE(bouton(id)) << id;
    });
    // Ends the capture so that the next test can open its own; the text is dropped unchecked.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(MenuEtat, ADiagramWindowFollowsItsSelection)
{
    testing::internal::CaptureStderr();
    qor_run r = qor_lancer({}, [] {
        modele_essai m = modele_remplir();
        fenetre_essai f(m);
        menu_h menu = appli()->menu_schema;
        fenetre bureau = appli()->bureau;
        // The same items are read twice, greyed with nothing selected and then live with one table
        // box, so the selection alone accounts for the difference.
        const int32_t selon_table[] = {773, 775, 1033, 777, 1028, 1032, 1035, 3587, 3588};

        etat_menus(bureau);
        for (int32_t id : selon_table) EXPECT_EQ(menu_est_actif(menu, id), 0) << id << " with nothing selected";
        EXPECT_EQ(menu_est_actif(menu, 1031), 0);
        EXPECT_EQ(menu_est_actif(menu, 14082), 0) << "the only hidden symbol is a label";
        EXPECT_EQ(menu_est_actif(menu, 778), 1) << "Select All in the active drawing";
        for (int32_t id : {1537, 1548, 1549, 1550, 1551}) EXPECT_EQ(menu_est_actif(menu, id), 1) << id;

        choisir(m, m.rep_t1, "est_select", true);
        // An exact comparison: one symbol, a table, a table that is shown, and SEL_CACHES because
        // the drawing already holds a hidden label. That last flag is thus set while item 14082 is
        // still greyed.
        EXPECT_EQ(selection_etat(f.get()), uint32_t(SEL_UN | SEL_TABLE | SEL_TABLE_MONTREE | SEL_CACHES));
        etat_menus(bureau);
        for (int32_t id : selon_table) EXPECT_EQ(menu_est_actif(menu, id), 1) << id << " with a table box selected";
        /* A table box's flag shares the bit of free texts and pictures: Fit goes with it. */
        EXPECT_EQ(menu_est_actif(menu, 1031), 1);
        EXPECT_EQ(menu_est_actif(menu, 1036), 1);
        EXPECT_EQ(menu_est_actif(menu, 1027), 0) << "Straighten Connectors waits for a line, connector or choice line";

        // Adds to the selection, since rep_t1 keeps its flag; two selected boxes must raise
        // SEL_PLUSIEURS.
        choisir(m, m.rep_t2, "est_select", true);
        EXPECT_NE(selection_etat(f.get()) & SEL_PLUSIEURS, 0u);
        choisir(m, m.rep_t2, "est_cache", true);
        etat_menus(bureau);
        EXPECT_EQ(menu_est_actif(menu, 14082), 1) << "a hidden table box can be shown again";
        // The drawing now hides two symbols, the label and this table box, but the count leaves
        // the label out, which is why 14082 was greyed before.
        EXPECT_EQ(caches_compter(f.get()), 1u);

        etat_barre(bureau);
        EXPECT_TRUE(bouton(530)) << "Print with a window";
        EXPECT_TRUE(bouton(521)) << "Save: the model changed";
        EXPECT_TRUE(bouton(769)) << "Undo: the log holds a step";
        EXPECT_TRUE(bouton(773)) << "Copy: something is selected";
        EXPECT_FALSE(bouton(772));
        /* Between full size and the fit: room to zoom both ways. */
        f.get()->zoom_normal = f.get()->zoom_ajuste = 0;
        etat_barre(bureau);
        EXPECT_TRUE(bouton(2562) && bouton(2563)) << "room to zoom both ways";
        // Only this flag changes, and zoom_ajuste stays 0: Enlarge must go grey while the other
        // zoom button keeps its state.
        f.get()->zoom_normal = 1;
        etat_barre(bureau);
        EXPECT_FALSE(bouton(2562)) << "Enlarge at the largest zoom";
        EXPECT_TRUE(bouton(2563));
    });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(MenuEtat, NewEraTakesAwayTheStandardToolsButLeavesTheWorkModeAndAddIns)
{
    testing::internal::CaptureStderr();
    qor_run r = qor_lancer({}, [] {
        modele_essai m = modele_remplir();
        fenetre_essai f(m);
        menu_h menu = appli()->menu_schema;
        // The mode is switched through the window, and the menus are refreshed afterwards so that
        // the checks read the state for the new mode.
        EXPECT_EQ(mode_changer(f.get(), 5065), 1);
        etat_menus(appli()->bureau);
        // Greyed is what counts here; 1546 below must stay live, as it is the way back out of this
        // mode.
        for (int32_t id : {517, 525, 1025, 1537, 1539, 1540, 1548, 1549, 1550, 1551, 1555})
            EXPECT_EQ(menu_est_actif(menu, id), 0) << id;
        EXPECT_EQ(menu_est_actif(menu, 1546), 1);
        EXPECT_EQ(menu_est_marque(menu, 5065), 1);
        etat_barre(appli()->bureau);
        EXPECT_FALSE(bouton(517)) << "no New in NewEra";
        // The mode is held in the global mode_travail, not in the window, so it is set back to
        // standard by hand before the run ends.
        mode_changer(f.get(), 4865);
    });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
