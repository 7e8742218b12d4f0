/*
** The Options sheet driven as a user drives it (display-less backend): the
** Display page's Default and its dependent items, the Labels and
** Connectivities dialog; the Notation page naming the notation its values
** make ("Unknown" for an edited one and for the old-models-only ones), the
** Symbols dialog; the Sheet page's grid typed in the unit and its
** page-number position, a grid typed after Load; Save on every page carried to a new diagram through
** the preference callbacks, and Load of preferences never saved.
*/
#include "../diagram/graphics/graphiques_test.h"

#include "modeller/options/options.h"
#include "modeller/relational/connectors/connecteurs.h"
#include "modeller/shell/prefs.h"

#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/port.h"

#include <filesystem>
#include <functional>

#include <unistd.h>

using namespace essai;

namespace {

// x starts at 0, so a read that writes nothing gives 0, and the mask keeps the low 16 bits. The
// values compared in these tests fit, font numbers such as 10151 included.
uint32_t lire(bd_base* b, const ii& occ, const char* comp, const char* a)
{
    uint32_t x = 0;
    dg::lire_entier(b, &occ, attr(comp, a), &x);
    return x & 0xFFFF;
}

uint32_t ld(bd_base* b, const ii& d, const char* a) { return lire(b, d, "diagramme", a); }

/* Opens the sheet on `dialogue`; `faire` acts on the page, then OK unless `valider` is false
** (`faire` then ends the sheet itself). */
int feuille(fen_repres* f, int32_t dialogue, std::function<void(fenetre sheet, fenetre page)> faire, bool valider = true)
{
    // The answer is registered first because options_dlg runs it while the sheet is open and
    // returns once it has ended. faire is captured by reference, which holds since options_dlg
    // returns before this function's parameters go away. The ASSERT leaves only the lambda: with
    // no page, neither faire nor OK is run.
    gui_repondre_dialogue([&, valider](fenetre w) {
        fenetre page = options_page_fenetre(dialogue);
        ASSERT_NE(page, 0u);
        faire(w, page);
        if (valider) simul_presser(w, 1);
    });
    return options_dlg(f, dialogue);
}

/* The Prefixes list's row of a category. */
int32_t ligne_categorie(fenetre page, const char* categorie)
{
    // Column 1 of the list holds the category, compared whole. Callers look rows up by this text
    // instead of assuming a position; -1 means no row matched.
    for (int32_t i = 0; i < liste_get_nb(page, 4); ++i) {
        char t[128] = {};
        liste_get_texte(page, 4, i, 1, t, sizeof t);
        if (std::string(t) == categorie) return i;
    }
    return -1;
}

/* The diagram's font entry of a display element. */
ii entree(bd_base* b, const ii& d, uint32_t numero)
{
    // r stays zeroed when no entry has this number. The loop runs to its end even after a match,
    // so the enumeration is closed on one path and a second entry with the same number would
    // replace the first.
    ii x{}, r{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &d, attr("diagramme", "les_fonte"), &x);
    while (ii_enum_suivant(&e))
        if (lire(b, x, "fonte", "numero") == numero) r = x;
    ii_enum_fin(&e);
    return r;
}

int32_t combo_indice(fenetre page, int32_t item, const char* texte)
{
    // The text of an entry is read by selecting it, so the search moves the selection: it stays on
    // the match, or on the last entry when -1 is returned. Callers follow with simul_choisir to
    // make the choice as a user would.
    for (int32_t i = 0; i < dlg_combo_get_nb(page, item); ++i) {
        dlg_combo_set_sel(page, item, i);
        if (dlg_libelle(page, item) == texte) return i;
    }
    return -1;
}

}  // namespace

TEST(Options, DisplayDefaultDependentItemsAndLabels)
{
    // The checks run inside the lambda, so r.corps_execute is tested after it: if the body were
    // not run, none of them could fail.
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        fen_repres_garde g(fen_repres_get(&d));
        // Counts the openings of the labels dialog: its checks sit in an answer that would go
        // unnoticed if the dialog did not open.
        int nb_libelles = 0;
        EXPECT_EQ(feuille(g.get(), DLG_OPT_AFFICHAGE, [&](fenetre w, fenetre page) {
                      EXPECT_EQ(dlg_est_actif_item(w, ONGLET_ITEM_APPLIQUER), 0) << "Apply waits for a change";
                      simul_presser(page, 26);
                      EXPECT_EQ(dlg_est_actif_item(w, ONGLET_ITEM_APPLIQUER), 1);
                      for (int32_t i : {6, 7, 9, 12, 13, 15, 17, 19, 20}) EXPECT_EQ(dlg_get_porte(page, i), 1) << i;
                      for (int32_t i : {8, 10, 11, 14, 16, 18, 21, 22, 23, 24, 25}) EXPECT_EQ(dlg_get_porte(page, i), 0) << i;
                      EXPECT_EQ(dlg_libelle(page, 39), "n/a");
                      EXPECT_EQ(dlg_libelle(page, 41), "n/a");
                      /* Category and Uniqueness follow Indexes. */
                      EXPECT_EQ(dlg_est_actif_item(page, 12), 0);
                      // The Indexes box goes on, then off: items 12 and 13 must follow in both
                      // directions. Their sum is 0 only when both are disabled.
                      simul_cocher(page, 11, 1);
                      EXPECT_EQ(dlg_est_actif_item(page, 12), 1);
                      EXPECT_EQ(dlg_est_actif_item(page, 13), 1);
                      simul_cocher(page, 11, 0);
                      EXPECT_EQ(dlg_est_actif_item(page, 12) + dlg_est_actif_item(page, 13), 0);
                      /* No kind of column shown: no column detail. */
                      for (int32_t i : {6, 7, 8, 9}) simul_cocher(page, i, 0);
                      // Items 18 to 25 are the column details. Checking one kind of column again,
                      // item 8, is enough to bring item 19 back.
                      for (int32_t i = 18; i <= 25; ++i) EXPECT_EQ(dlg_est_actif_item(page, i), 0) << i;
                      simul_cocher(page, 8, 1);
                      EXPECT_EQ(dlg_est_actif_item(page, 19), 1);
                      /* The nine label and connectivity boxes took their defaults too. */
                      gui_repondre_dialogue([&](fenetre l) {
                          ++nb_libelles;
                          for (int32_t i = 4; i <= 8; ++i) EXPECT_EQ(dlg_get_porte(l, i), 0) << i;
                          for (int32_t i = 9; i <= 12; ++i) EXPECT_EQ(dlg_get_porte(l, i), 1) << i;
                          // The one box moved from its default in the nested dialog; it has to
                          // reach the diagram through two OKs, this dialog's and then the sheet's.
                          simul_cocher(l, 8, 1);
                          simul_presser(l, 1);
                      });
                      simul_presser(page, 5);
                  }),
                  1);
        EXPECT_EQ(nb_libelles, 1);
        // The diagram gets the boxes as they stood at OK, not Default's: 6, 7 and 9 were cleared
        // and 8 checked again, so s_ident_montre is 0 and s_cle_etran_montre 1.
        EXPECT_EQ(ld(b, d, "s_ident_montre"), 0u);
        EXPECT_EQ(ld(b, d, "s_cle_etran_montre"), 1u);
        EXPECT_EQ(ld(b, d, "s_ndx_cat_montre"), 1u);
        EXPECT_EQ(ld(b, d, "s_type_montre"), 1u);
        EXPECT_EQ(ld(b, d, "s_lconn_montre"), 1u) << "the Set... dialog's OK";
        EXPECT_EQ(ld(b, d, "s_cspec_montre"), 1u);

        /* Only the displayed descriptor changed: the column descriptor follows it; else it stays. */
        const uint32_t avant = ld(b, d, "s_colonne_caract");
        // This round presses Default without choosing a descriptor, the next one chooses one: the
        // value read before must survive the first, and read 1 after the second.
        feuille(g.get(), DLG_OPT_AFFICHAGE, [](fenetre, fenetre page) { simul_presser(page, 26); });
        EXPECT_EQ(ld(b, d, "s_colonne_caract"), avant);
        feuille(g.get(), DLG_OPT_AFFICHAGE, [](fenetre, fenetre page) { simul_choisir(page, 4, 1); });
        EXPECT_EQ(ld(b, d, "s_caract_montre"), 1u);
        EXPECT_EQ(ld(b, d, "s_colonne_caract"), 1u);

        /* Cancel writes nothing. */
        gui_repondre_dialogue([](fenetre w) {
            simul_cocher(options_page_fenetre(DLG_OPT_AFFICHAGE), 10, 1);
            simul_presser(w, 2);
        });
        EXPECT_EQ(options_dlg(g.get(), DLG_OPT_AFFICHAGE), 0);
        EXPECT_EQ(ld(b, d, "s_action_montre"), 0u);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Options, NotationNamedByItsValuesAndSymbolsChosen)
{
    /* The values of "~Fenmark 2.1" name no notation offered. */
    const int32_t fenmark21[15] = {1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    qor_run r = lancer([&] {
        notation_charger();
        EXPECT_EQ(options_notation_courante(fenmark21), -1);
        // These fifteen values give the index of a notation, where those above give -1, the result
        // the page shows as "Unknown".
        const int32_t ie[15] = {0, 0, 1, 1, 1, 1, 0, 1, 7, 6, 6, 6, 3, 0, 0};
        EXPECT_EQ(options_notation_courante(ie), 1);

        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        fen_repres_garde g(fen_repres_get(&d));
        feuille(g.get(), DLG_OPT_NOTATION, [](fenetre, fenetre page) {
            // The walk selects every entry to read its name, which leaves the combo on the last
            // one; Fenmark is then chosen explicitly.
            std::vector<std::string> offertes;
            for (int32_t i = 0; i < dlg_combo_get_nb(page, 17); ++i) {
                dlg_combo_set_sel(page, 17, i);
                offertes.push_back(dlg_libelle(page, 17));
            }
            for (const std::string& n : offertes) EXPECT_NE(n[0], '~') << n;
            const int32_t fenmark = combo_indice(page, 17, "Fenmark");
            ASSERT_GE(fenmark, 0);
            simul_choisir(page, 17, fenmark);
            EXPECT_EQ(dlg_libelle(page, 17), "Fenmark");
            EXPECT_EQ(dlg_get_porte(page, 4), 1);
            EXPECT_EQ(dlg_get_porte(page, 5), 1);
            EXPECT_EQ(dlg_get_porte(page, 8), 0);
            /* One change: no notation has those values. */
            simul_cocher(page, 8, 1);
            EXPECT_EQ(dlg_libelle(page, 17), "Unknown");
            /* Those of "~Fenmark 2.1": still unknown. */
            simul_cocher(page, 9, 1);
            EXPECT_EQ(dlg_libelle(page, 17), "Unknown");
            /* Back to Fenmark's values. */
            simul_cocher(page, 8, 0);
            simul_cocher(page, 9, 0);
            EXPECT_EQ(dlg_libelle(page, 17), "Fenmark");
            /* Symbols: the mark chosen in the grid goes to the item left of "<<". */
            gui_repondre_dialogue([](fenetre s) {
                simul_presser(s, 5);          /* nothing chosen: nothing changes */
                // Two marks go to two items: 7 through button 5 and 13 through button 17. They are
                // stored as s_bout_min_0 = 7 and s_bout_dependant = 13, while s_bout_min_1 stays
                // 0.
                simul_casier(s, 18, 7);
                simul_presser(s, 5);
                simul_casier(s, 18, 13);
                simul_presser(s, 17);
                simul_presser(s, 1);
            });
            simul_presser(page, 16);
            EXPECT_EQ(dlg_libelle(page, 17), "Unknown");
            simul_presser(page, 12);          /* Sym. position: Far away */
        });
        EXPECT_EQ(ld(b, d, "s_bout_min_0"), 7u);
        EXPECT_EQ(ld(b, d, "s_bout_dependant"), 13u);
        EXPECT_EQ(ld(b, d, "s_bout_min_1"), 0u);
        EXPECT_EQ(ld(b, d, "s_min_montre_t"), 1u);
        EXPECT_EQ(ld(b, d, "s_pos_conn_g"), 1u);
        /* The page opens again on the stored values. */
        feuille(g.get(), DLG_OPT_NOTATION, [](fenetre, fenetre page) {
            EXPECT_EQ(dlg_get_choix(page, 11, 13), 12);
            EXPECT_EQ(dlg_libelle(page, 17), "Unknown");
        });
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Options, SheetPageGridAndPosition)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        fen_repres_garde g(fen_repres_get(&d));
        feuille(g.get(), DLG_OPT_FEUILLE, [](fenetre w, fenetre page) {
            simul_choisir(page, 21, 0);
            const int bips = gui_nb_bips();
            // The minus is dropped with one beep, leaving 100, which is above the bound: the field
            // shows 60 and 60000 units are stored. The beeps are compared with a count taken just
            // before, as the counter is not reset here.
            simul_saisir(page, 15, "-100");
            EXPECT_EQ(gui_nb_bips(), bips + 1) << "a minus sign is refused";
            EXPECT_EQ(dlg_libelle(page, 15), "60") << "capped at 60 cm";
            simul_saisir(page, 17, "2");
            simul_choisir(page, 6, 5);
            /* The preview shows Bottom Center's picture copied in the picture pen mode.  An idle
            ** round paints one window, and the diagram window shown with the model may come
            ** first: a few rounds let every waiting window paint. */
            for (int tour = 0; tour < 8 && fen_boucle_sec(nullptr); ++tour) {
            }
            // Both windows are searched, since the picture may be recorded on either. The count
            // must be at least 1, or the mode check in the loop would pass without having looked
            // at anything.
            int images = 0;
            for (fenetre x : {page, w})
                for (const primitive& p : gui_enregistrement(x))
                    if (p.genre == PRIM_IMAGE) {
                        ++images;
                        EXPECT_EQ(p.mode, 1);
                    }
            EXPECT_GE(images, 1);
        });
        point grille{};
        dg::lire_point(b, &d, attr("diagramme", "grille"), &grille);
        EXPECT_EQ(grille.x, 60000);
        EXPECT_EQ(grille.y, 2000);
        EXPECT_EQ(ld(b, d, "no_page_pos"), 258u);
        feuille(g.get(), DLG_OPT_FEUILLE, [](fenetre, fenetre page) {
            EXPECT_EQ(dlg_combo_get_sel(page, 6), 5);
            simul_saisir(page, 17, "0");       /* a 0 leaves the pair as it was */
            // 0.2 cm alone would be raised to 500 units. With Y at 0 the pair is refused as a
            // whole, so X is still 60000 after OK.
            simul_saisir(page, 15, "0.2");
        });
        dg::lire_point(b, &d, attr("diagramme", "grille"), &grille);
        EXPECT_EQ(grille.x, 60000);
        feuille(g.get(), DLG_OPT_FEUILLE, [](fenetre, fenetre page) {
            // Typed while the unit is centimetres, 0.2 gives 200 units, raised to 500; typed after
            // the switch to inches it would give 508. The switch then shows Y, still 2000 units,
            // as 2000 / 2540 = 0.787402.
            simul_saisir(page, 15, "0.2");
            /* Inches show the same grid; the units kept do not change. */
            simul_choisir(page, 21, 1);
            EXPECT_EQ(dlg_libelle(page, 17), "0.787402");
        });
        dg::lire_point(b, &d, attr("diagramme", "grille"), &grille);
        EXPECT_EQ(grille.x, 500);
        EXPECT_EQ(grille.y, 2000);
        EXPECT_EQ(lire(b, g.get()->repres, "repres_velq", "unite_mesure"), uint32_t(UNITE_POUCE));
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Options, SavedOnEveryPageThenANewDiagramTakesThem)
{
    qor_run r = lancer([] {
        char dossier_avant[4096] = {};
        ASSERT_NE(getcwd(dossier_avant, sizeof dossier_avant), nullptr);
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        fen_repres_garde g(fen_repres_get(&d));
        /* Loading preferences never saved changes nothing. */
        feuille(g.get(), DLG_OPT_AFFICHAGE, [](fenetre w, fenetre page) {
            // The boxes are recorded before Load, since what a new diagram starts with is not
            // assumed here; items 6 to 25 go to index 0 to 19.
            std::vector<int> avant;
            for (int32_t i = 6; i <= 25; ++i) avant.push_back(dlg_get_porte(page, i));
            simul_presser(w, ONGLET_ITEM_CHARGER);
            for (int32_t i = 6; i <= 25; ++i) EXPECT_EQ(dlg_get_porte(page, i), avant[size_t(i - 6)]) << i;
            simul_presser(w, 2);
        }, false);

        std::filesystem::create_directory("modeles");
        const std::string dossier = std::filesystem::absolute("modeles").string();
        // One scripted answer for each of the two Browse... presses on the last page, in the order
        // they are made.
        fic_script_ajouter(dossier.c_str());
        fic_script_ajouter(dossier.c_str());
        // From here six pages are changed and saved in turn, then the sheet is cancelled. Diagram
        // d therefore gets nothing from an OK, and what the new diagram shows later has come
        // through the preferences.
        feuille(g.get(), DLG_OPT_AFFICHAGE, [&dossier](fenetre w, fenetre page) {
            simul_presser(page, 26);
            simul_cocher(page, 7, 0);
            simul_cocher(page, 8, 1);
            simul_presser(w, ONGLET_ITEM_SAUVER);
            simul_choisir(w, ONGLET_ITEM_TABS, 1);
            fenetre feuille_p = options_page_fenetre(DLG_OPT_FEUILLE);
            simul_choisir(feuille_p, 6, 5);
            simul_saisir(feuille_p, 15, "3");
            simul_saisir(feuille_p, 17, "2");
            simul_presser(w, ONGLET_ITEM_SAUVER);
            simul_choisir(w, ONGLET_ITEM_TABS, 2);
            fenetre fontes = options_page_fenetre(DLG_OPT_FONTES);
            // Change Font... is enabled by a selected row, and the font answer has to be ready
            // before the button opens the chooser. Row 0 is Table: Name, entry 10080 below.
            simul_liste_choisir(fontes, 6, 0);
            gui_repondre_fonte(1, "Courier", 12, 0);
            simul_presser(fontes, 10);
            simul_presser(w, ONGLET_ITEM_SAUVER);
            simul_choisir(w, ONGLET_ITEM_TABS, 3);
            fenetre prefixes = options_page_fenetre(DLG_OPT_PREFIXES);
            simul_liste_choisir(prefixes, 4, ligne_categorie(prefixes, "permanent/derived by copy"));
            // Typed with "#", stored with "0": the new diagram's entry 10151 is expected to hold
            // "<%0>".
            simul_saisir(prefixes, 8, "<%#>");
            // Checked so that the 0 expected of s_prefix_col_alig in the new diagram means the
            // setting stayed behind, not that it was never set.
            simul_cocher(prefixes, 11, 1);
            simul_presser(w, ONGLET_ITEM_SAUVER);
            simul_choisir(w, ONGLET_ITEM_TABS, 4);
            fenetre notation = options_page_fenetre(DLG_OPT_NOTATION);
            simul_choisir(notation, 17, combo_indice(notation, 17, "Information Engineering"));
            simul_presser(w, ONGLET_ITEM_SAUVER);
            simul_choisir(w, ONGLET_ITEM_TABS, 5);
            fenetre divers = options_page_fenetre(DLG_OPT_DIVERS);
            simul_cocher(divers, 4, 1);
            EXPECT_EQ(dlg_est_actif_item(divers, 16), 0) << "no folder: no Browse...";
            simul_cocher(divers, 14, 1);
            simul_presser(divers, 16);
            EXPECT_EQ(dlg_get_porte(divers, 14), 1);
            /* Unchecking Use Working Directory clears the folder. */
            simul_cocher(divers, 14, 0);
            EXPECT_EQ(dlg_libelle(divers, 15), "");
            EXPECT_EQ(dlg_est_actif_item(divers, 16), 0);
            // The clearing above emptied the field, so the box and Browse... are used again; this
            // takes the second scripted answer and gives Save a folder to write.
            simul_cocher(divers, 14, 1);
            simul_presser(divers, 16);
            EXPECT_EQ(dlg_libelle(divers, 15), dossier);
            simul_presser(w, ONGLET_ITEM_SAUVER);
            simul_presser(w, 2);
        }, false);
        char t[4096] = {};
        ASSERT_EQ(prefs_lire(PREF_TEXTE, PREF_DOSSIER_DEFAUT, t, sizeof t), PREFS_OK);
        EXPECT_EQ(std::string(t), dossier);
        char dossier_apres[4096] = {};
        ASSERT_NE(getcwd(dossier_apres, sizeof dossier_apres), nullptr);
        EXPECT_STREQ(dossier_apres, dossier_avant) << "the process's directory never changes";
        /* The file choosers start in the folder, now and in a window made after a restart. */
        EXPECT_EQ(fic_get_working_dir(nullptr), dossier);
        fic_dlg_sauver2(nullptr, nullptr, nullptr, "Save As", "genddl.sql", nullptr, nullptr);
        EXPECT_EQ(fic_script_derniere_demande().depart, dossier + "/genddl.sql");
        // The folder is cleared in memory, so finding it again once g2 is made proves that it was
        // read from the preferences.
        fic_set_working_dir(nullptr, nullptr);

        /* A new model's diagram takes the saved values through the callbacks. */
        modele m2 = modele_creer(1, 1);
        bd_base* b2 = m2.base;
        ii d2{};
        // A new model may already hold a diagram: that one is used, and one is added only when the
        // join finds none. The preferences are applied after this, so that the diagram is there to
        // take them.
        if (!bdut_join(b2, &m2.schema, attr("repres_velq", "les_diagramme"), &d2)) d2 = diagramme_ajouter(b2, m2, 1);
        prefs_appliquer(&m2.schema);
        fen_repres_garde g2(fen_repres_get(&d2));
        EXPECT_EQ(fic_get_working_dir(nullptr), dossier) << "a new window reads the saved folder";
        EXPECT_EQ(ld(b2, d2, "s_colonne_montre"), 0u);
        EXPECT_EQ(ld(b2, d2, "s_cle_etran_montre"), 1u);
        EXPECT_EQ(ld(b2, d2, "s_ident_montre"), 1u);
        EXPECT_EQ(ld(b2, d2, "no_page_pos"), 258u);
        point grille{};
        dg::lire_point(b2, &d2, attr("diagramme", "grille"), &grille);
        EXPECT_EQ(grille.x, 3000);
        EXPECT_EQ(ld(b2, d2, "s_ajouter_rg"), 1u);
        EXPECT_EQ(ld(b2, d2, "s_pos_conn_t"), 1u) << "Information Engineering";
        EXPECT_EQ(ld(b2, d2, "s_bout_min_0"), 7u);
        EXPECT_EQ(ld(b2, d2, "s_pos_enfant_g"), 1u);
        EXPECT_EQ(texte(b2, entree(b2, d2, 10151), "fonte", "prefix"), "<%0>");
        fonte nom_table{};
        const ii e_table = entree(b2, d2, 10080);
        ASSERT_TRUE(fonte_attr_lire(b2, &e_table, attr("fonte", "fonte"), &nom_table));
        EXPECT_STREQ(nom_table.nom, "Courier") << "the Fonts page's Save";
        EXPECT_EQ(nom_table.taille, 12);
        EXPECT_EQ(ld(b2, d2, "s_prefix_col_alig"), 0u) << "Align Column Prefixes is not carried";
        /* A message for anything else than a representation is refused. */
        prefs_message autre{3, 10031, 0, &d2, 0};
        EXPECT_EQ(option_preference_appliquer(10031, &autre), 0);
        // Clears the folder again so that it does not carry over to tests run later in the same
        // process.
        fic_set_working_dir(nullptr, nullptr);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Options, PrefixesTypedStoredAndShownAndFontsInOrder)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        fen_repres_garde g(fen_repres_get(&d));
        feuille(g.get(), DLG_OPT_FONTES, [](fenetre, fenetre page) {
            const char* premiers[] = {"Table: Name", "Column: Name", "Column: Query Specification", "Column: Insert Specification"};
            for (int32_t i = 0; i < 4; ++i) {
                char t[128] = {};
                liste_get_texte(page, 6, i, 0, t, sizeof t);
                EXPECT_STREQ(t, premiers[i]) << "by order code";
            }
            EXPECT_EQ(dlg_est_actif_item(page, 10), 0) << "Change Font... waits for a row";
        });
        feuille(g.get(), DLG_OPT_PREFIXES, [](fenetre, fenetre page) {
            const int32_t copie = ligne_categorie(page, "permanent/derived by copy");
            const int32_t base = ligne_categorie(page, "permanent/base");
            ASSERT_GE(copie, 0);
            ASSERT_GE(base, 0);
            simul_liste_choisir(page, 4, copie);
            // The text typed on one row has to survive the move to another: nothing is pressed
            // between, and it is checked in the database after OK.
            simul_saisir(page, 8, "(=%#)");
            simul_liste_choisir(page, 4, base);
            const int bips = gui_nb_bips();
            // "#" is refused with a beep on this row, so "%" remains and is what the diagram
            // stores.
            simul_saisir(page, 8, "%#");
            EXPECT_EQ(gui_nb_bips(), bips + 1) << "a \"*\" category numbers nothing";
            EXPECT_EQ(dlg_libelle(page, 8), "%");
            /* Bold on two rows; with two selected the boxes show unchecked. */
            simul_liste_choisir(page, 4, copie, 1);
            simul_cocher(page, 5, 1);
            simul_liste_choisir(page, 4, copie);
            EXPECT_EQ(dlg_get_porte(page, 5), 1);
            simul_liste_choisir(page, 4, base, 1);
            EXPECT_EQ(dlg_get_porte(page, 5), 0);
        });
        EXPECT_EQ(texte(b, entree(b, d, 10151), "fonte", "prefix"), "(=%0)");
        EXPECT_EQ(texte(b, entree(b, d, 10150), "fonte", "prefix"), "%");
        EXPECT_EQ(lire(b, entree(b, d, 10151), "fonte", "style_add") & 0x2, 0x2u);
        EXPECT_EQ(lire(b, entree(b, d, 10150), "fonte", "style_add") & 0x2, 0x2u);
        feuille(g.get(), DLG_OPT_PREFIXES, [](fenetre, fenetre page) {
            simul_liste_choisir(page, 4, ligne_categorie(page, "permanent/derived by copy"));
            EXPECT_EQ(dlg_libelle(page, 8), "(=%#)") << "shown as typed";
        });
        /* A "$" cuts what follows it, in the field too, even when the row already holds the cut text. */
        feuille(g.get(), DLG_OPT_PREFIXES, [](fenetre w, fenetre page) {
            simul_liste_choisir(page, 4, ligne_categorie(page, "permanent/derived by copy"));
            // The first text puts "a$" in the row; the second is cut to the same "a$". The row
            // does not change then, yet the field must still be rewritten and the beep sounded.
            simul_saisir(page, 8, "a$");
            const int bips = gui_nb_bips();
            simul_saisir(page, 8, "a$b");
            EXPECT_EQ(gui_nb_bips(), bips + 1);
            EXPECT_EQ(dlg_libelle(page, 8), "a$");
            simul_presser(w, 2);
        }, false);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Options, ChangeFontOnTheSelectedRowsAndOnFreeTexts)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        fen_repres_garde g(fen_repres_get(&d));
        fonte table_avant{}, colonne_avant{};
        // Read before the sheet opens: the chooser must start from 10080's font, and 10081's must
        // be unchanged after a cancelled choice.
        const ii e_table = entree(b, d, 10080), e_colonne = entree(b, d, 10081);
        fonte_attr_lire(b, &e_table, attr("fonte", "fonte"), &table_avant);
        fonte_attr_lire(b, &e_colonne, attr("fonte", "fonte"), &colonne_avant);
        auto cellule = [](fenetre page, int32_t ligne, int colonne) {
            char t[128] = {};
            liste_get_texte(page, 6, ligne, colonne, t, sizeof t);
            return std::string(t);
        };
        feuille(g.get(), DLG_OPT_FONTES, [&](fenetre w, fenetre page) {
            /* Rows 0 and 1 are Table: Name and Column: Name. */
            simul_liste_choisir(page, 6, 0);
            simul_liste_choisir(page, 6, 1, 1);
            EXPECT_EQ(dlg_est_actif_item(page, 10), 1);
            /* Cancelled: nothing changes. */
            gui_repondre_fonte(0);
            simul_presser(page, 10);
            EXPECT_EQ(cellule(page, 1, 1), colonne_avant.nom);
            EXPECT_EQ(dlg_est_actif_item(w, ONGLET_ITEM_APPLIQUER), 0);
            /* The chooser starts from the first selected row's font; every selected row takes the choice. */
            gui_journal_effacer();
            gui_repondre_fonte(1, "Courier", 14, FONTE_GRAS);
            simul_presser(page, 10);
            ASSERT_FALSE(gui_journal().empty());
            EXPECT_EQ(gui_journal().back().genre, "fonte");
            EXPECT_EQ(gui_journal().back().titre, std::string(table_avant.nom) + " " + std::to_string(table_avant.taille));
            for (int32_t l : {0, 1}) {
                EXPECT_EQ(cellule(page, l, 1), "Courier") << l;
                EXPECT_EQ(cellule(page, l, 2), "14") << l;
            }
            EXPECT_NE(cellule(page, 2, 1), "Courier") << "an unselected row keeps its font";
            EXPECT_EQ(dlg_est_actif_item(w, ONGLET_ITEM_APPLIQUER), 1);
            /* A double click changes that row alone. */
            gui_repondre_fonte(1, "Helvetica", 8, 0);
            // Rows 0 and 1 were the selected ones before the double click, so row 0 keeping
            // Courier shows that the choice did not go to them.
            simul_liste_double_clic(page, 6, 2);
            EXPECT_EQ(cellule(page, 2, 1), "Helvetica");
            EXPECT_EQ(cellule(page, 0, 1), "Courier");
            /* Free texts have their own chooser and show the font chosen. */
            gui_repondre_fonte(1, "Times", 9, FONTE_ITALIQUE);
            simul_presser(page, 14);
            EXPECT_EQ(dlg_libelle(page, 12), "Font: Times");
            EXPECT_EQ(dlg_libelle(page, 13), "Size: 9");
            /* Saved, changed, loaded back. */
            simul_presser(w, ONGLET_ITEM_SAUVER);
            // Row 0 and the free texts get a different font after the save, so Load has something
            // to undo. An answer is registered before each of the two presses.
            simul_liste_choisir(page, 6, 0);
            gui_repondre_fonte(1, "Helvetica", 20, 0);
            simul_presser(page, 10);
            gui_repondre_fonte(1, "Helvetica", 20, 0);
            simul_presser(page, 14);
            simul_presser(w, ONGLET_ITEM_CHARGER);
            EXPECT_EQ(cellule(page, 0, 1), "Courier");
            EXPECT_EQ(cellule(page, 0, 2), "14");
            EXPECT_EQ(dlg_libelle(page, 12), "Font: Times");
        });
        // OK came after Load, so what is stored is the font saved for both rows, Courier 14. The
        // mask looks at the bold bit alone and leaves other style bits free.
        for (uint32_t n : {10080u, 10081u}) {
            fonte x{};
            const ii e = entree(b, d, n);
            ASSERT_TRUE(fonte_attr_lire(b, &e, attr("fonte", "fonte"), &x)) << n;
            EXPECT_STREQ(x.nom, "Courier") << n;
            EXPECT_EQ(x.taille, 14) << n;
            EXPECT_EQ(x.style & FONTE_GRAS, uint32_t(FONTE_GRAS)) << n;
        }
        // The free texts' font is not among the diagram's entries: it is in fonte_not of the
        // represent linked to the representation.
        ii represent{};
        dg::lire_lien(b, &g.get()->repres, attr("repres_velq", "le_represent"), &represent);
        fonte libre{};
        ASSERT_TRUE(fonte_attr_lire(b, &represent, attr("represent", "fonte_not"), &libre));
        EXPECT_STREQ(libre.nom, "Times");
        EXPECT_EQ(libre.taille, 9);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Options, SheetPageGridTypedAfterLoadIsTaken)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        fen_repres_garde g(fen_repres_get(&d));
        {
            // Written directly so that the page opens on a known pair, 1000 by 1000, the same that
            // the typing will give back.
            bd_log_garde t(b, "grid");
            dg::ecrire_point(b, &d, attr("diagramme", "grille"), point{1000, 1000});
            t.fin();
        }
        // Preferences outlast a test's model, so the whole range, taken as consecutive numbers, is
        // removed first. Then a unit and X alone are saved: Y has no saved value.
        for (uint32_t n = PREF_PAGES_MONTRE; n <= PREF_GRILLE_MONTRE; ++n) prefs_supprimer(n);
        const uint32_t cm = UNITE_CM;
        prefs_ecrire(PREF_UDINT, PREF_UNITE, &cm, 1);
        prefs_ecrire(PREF_TEXTE, PREF_GRILLE_TEXTE_X, "2", 1);
        /* Load gives X 2 cm; typing 1 cm back must be taken, though the pair is the one the page opened with. */
        feuille(g.get(), DLG_OPT_FEUILLE, [](fenetre w, fenetre page) {
            simul_presser(w, ONGLET_ITEM_CHARGER);
            EXPECT_EQ(dlg_libelle(page, 15), "2");
            simul_saisir(page, 15, "1");
        });
        point grille{};
        dg::lire_point(b, &d, attr("diagramme", "grille"), &grille);
        // 2000 here would mean that the typed 1 was taken for no change and the loaded value kept.
        // Y was not saved, so the load left it at 1000.
        EXPECT_EQ(grille.x, 1000);
        EXPECT_EQ(grille.y, 1000);
        // Removed again so that the tests that follow do not load this unit and X.
        for (uint32_t n = PREF_PAGES_MONTRE; n <= PREF_GRILLE_MONTRE; ++n) prefs_supprimer(n);
    });
    EXPECT_TRUE(r.corps_execute);
}
