/*
** The column screen's pages: the "View" indicator and the fields a view's
** column does not own, on opening and after a refresh; the sub-columns of
** the hierarchy page; the nested-table fields following their boxes; the
** derivation rule's paste button following the derived flags while the page
** is open; the copy sources listed, or reported missing; the source pages'
** titles; symbol names pasted into a column's and a column-action link's
** specification.
*/
#include "colonnes_test.h"

#include "platform/base/gui/fen.h"
#include "modeller/shell/textes_meta.h"

using namespace pd;
using namespace ct;

namespace {

// Items of the description page, dialog 11021. D_NOM is the field whose right edge moves to make
// room for the View box, and the right edge of D_NOM_CODE marks where it ends when there is no
// box. PAGES must stay enabled in both cases.
enum : int32_t { D_VUE = 40, D_VUE_LIBELLE = 41, D_NOM = 43, D_NOM_CODE = 3, PAGES = 90 };
// Items enabled for a table's column and disabled for a view's column. The loop in
// description_attendue checks them both ways.
constexpr int32_t D_PROPRES[] = {6, 7, 16, 17, 18, 19, 20, 21, 22};
// Space kept between the right edge of the shortened name field and the left edge of the View box,
// in the units of item_rect.
constexpr int32_t ECART_VUE = 200;

// Sends the open page the event whose first word is 1002. The description test calls it after each
// committed change of est_vue, before it looks at the items again.
void rafraichir(fenetre f)
{
    fen_evt e{};
    e.w[0] = 1002;
    fm_send(f, &e);
}

/* The indicator and the fields of the description page, as a view's column or another shows them. */
void description_attendue(fenetre f, bool vue, const std::string& quand)
{
    // The calls answer an integer, so the comparison with zero makes a bool that can be set
    // against vue. The same check then covers both the shown and the hidden case.
    EXPECT_EQ(dlg_est_montre_item(f, D_VUE) != 0, vue) << quand;
    EXPECT_EQ(dlg_est_montre_item(f, D_VUE_LIBELLE) != 0, vue) << quand;
    if (vue) {
        EXPECT_EQ(dlg_get_porte(f, D_VUE), 1) << quand;
        EXPECT_EQ(dlg_est_actif_item(f, D_VUE), 0) << quand;
        // The expected edge is computed from the box's actual position, so the check holds
        // wherever the box is laid out.
        EXPECT_EQ(item_rect(f, D_NOM).x2, item_rect(f, D_VUE).x1 - ECART_VUE) << quand;
    } else {
        // With the box hidden no space may stay reserved: the name field has to end level with the
        // code field.
        EXPECT_EQ(item_rect(f, D_NOM).x2, item_rect(f, D_NOM_CODE).x2) << quand;
    }
    // Comparing with !vue catches a field left enabled for a view as well as one left disabled
    // after the table stops being a view.
    for (int32_t i : D_PROPRES) EXPECT_EQ(dlg_est_actif_item(f, i) != 0, !vue) << quand << ", item " << i;
    EXPECT_NE(dlg_est_actif_item(f, PAGES), 0) << quand << ": the list of pages stays usable";
}

}  // namespace

TEST(PagesColonne, ADescriptionShowsTheViewIndicatorOnlyForAViewsColumn)
{
    // The body runs inside qor_lancer, and the two checks after it ask for a zero status and no
    // remaining blocks. Each page opened in the body therefore has to be freed before the body
    // ends, which the destructor of page_test does.
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = table_de(m, "EMP");
        ii v = table_de(m, "EMP_V", true);
        ii c = et::colonne(m, t, "SALARY");
        ii cv = et::colonne(m, v, "SALARY_V");
        {
            // Scoped so that the view's screen is freed before the table's column is opened below.
            page_test p;
            ouvrir(p, cv, "colonne", 11021);
            EXPECT_EQ(dlg_libelle(p.f, D_NOM), "SALARY_V") << "the name is the column's own field";
            description_attendue(p.f, true, "a view's column");
        }
        page_test p;
        ouvrir(p, c, "colonne", 11021);
        EXPECT_EQ(dlg_libelle(p.f, D_NOM), "SALARY");
        // Kept from the first display, as the reference for the round trip from table to view and
        // back.
        const rect plein = item_rect(p.f, D_NOM);
        description_attendue(p.f, false, "a table's column");

        // The flag is changed on the table and not on the column shown, so the page has to look
        // through the column's table to notice it. poser commits its own transaction, so the new
        // value is stored before the refresh is sent.
        poser(t, "table", "est_vue", 1);
        rafraichir(p.f);
        description_attendue(p.f, true, "the table became a view");
        poser(t, "table", "est_vue", 0);
        rafraichir(p.f);
        description_attendue(p.f, false, "the view became a table again");
        // Both edges must return exactly to where they were. A page that shortened the field
        // relative to its current width, without restoring it, would end up short here.
        EXPECT_EQ(item_rect(p.f, D_NOM).x1, plein.x1);
        EXPECT_EQ(item_rect(p.f, D_NOM).x2, plein.x2);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PagesColonne, HierarchyListsTheSubColumnsByName)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = table_de(m, "ORDERS");
        ii v = table_de(m, "ORDERS_V", true);
        ii super = et::colonne(m, t, "AMOUNT");
        // NET is created before GROSS, while the expected rows put GROSS first, so the list cannot
        // pass by keeping creation order. GROSS also belongs to the view, which shows that a
        // sub-column may sit in another table than its super-column.
        ii b = et::colonne(m, t, "NET");
        ii a = et::colonne(m, v, "GROSS");
        bd_log_debut_nommer(et::base(), "hierarchy");
        // The link is written on each sub-column and points up to AMOUNT, so the page of AMOUNT
        // lists the columns that refer to it.
        for (const ii& x : {b, a}) et::lier(x, et::attr("colonne", "le_colonne_su"), super);
        bd_log_fin2(et::base(), 0);
        {
            page_test p;
            ouvrir(p, super, "colonne", 11172);
            EXPECT_EQ(rangees(p.f, 12, 2), (std::vector<std::string>{"GROSS|ORDERS_V", "NET|ORDERS"}));
            EXPECT_FALSE(dlg_est_montre_item(p.f, 21));
        }
        page_test p;
        // The same page seen from the other end: GROSS has a super-column and no sub-column, so
        // the name is filled and the list is empty.
        ouvrir(p, a, "colonne", 11172);
        EXPECT_EQ(dlg_libelle(p.f, 10), "AMOUNT") << "the super-column";
        EXPECT_EQ(liste_get_nb(p.f, 12), 0);
        EXPECT_TRUE(dlg_est_montre_item(p.f, 21)) << "a view's column";
        EXPECT_TRUE(dlg_est_montre_item(p.f, 22));
        // The same gap as ECART_VUE on the description page, here between items 23 and 21.
        EXPECT_EQ(item_rect(p.f, 23).x2, item_rect(p.f, 21).x1 - 200);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PagesColonne, NestedTableNamesAreEnabledByTheirBoxes)
{
    // IMBRIQUEE, REFERENCE and PORTEE are the boxes the test clicks. STOCKAGE, ROWID and OBJET
    // only follow them, while PORTEE is both a box and an item that REFERENCE enables.
    enum : int32_t { STOCKAGE = 4, IMBRIQUEE = 6, ROWID = 7, OBJET = 8, PORTEE = 10, REFERENCE = 12 };
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = table_de(m, "DEPT");
        ii c = et::colonne(m, t, "MANAGER");
        ii s = et::colonne(m, t, "STAFF");
        bd_log_debut_nommer(et::base(), "reference");
        // entier_poser is used rather than poser because poser opens a transaction of its own, and
        // both writes belong to the one opened above. No scope flag is written: the box must be
        // found checked from the scope text alone.
        entier_poser(s, et::attr("colonne", "reference"), 1);
        et::ecrire_texte(s, et::attr("colonne", "scope"), "EMP_TAB");
        bd_log_fin2(et::base(), 0);
        {
            page_test p;
            ouvrir(p, s, "colonne", 11711);
            EXPECT_EQ(dlg_get_porte(p.f, PORTEE), 1) << "a scope table named checks Scope";
            EXPECT_TRUE(dlg_est_actif_item(p.f, OBJET));
        }
        page_test p;
        ouvrir(p, c, "colonne", 11711);
        struct cas {
            int32_t coche;
            int etat;
            bool stockage, rowid, portee, objet;
        };
        // The rows are cumulative, each starting from the state the previous one left. Checking
        // IMBRIQUEE enables the storage name, REFERENCE then adds the rowid and the scope box, and
        // PORTEE adds the object name. Unchecking IMBRIQUEE takes away only the storage name.
        // Unchecking REFERENCE disables the other three, the object name included, although PORTEE
        // was checked two rows before.
        const cas cases[] = {
            {0, 0, false, false, false, false},       {IMBRIQUEE, 1, true, false, false, false},
            {REFERENCE, 1, true, true, true, false},  {PORTEE, 1, true, true, true, true},
            {IMBRIQUEE, 0, false, true, true, true},  {REFERENCE, 0, false, false, false, false},
        };
        for (const cas& x : cases) {
            // Item 0 stands for no click, so the first row checks the page as it opened on a
            // column with nothing set.
            if (x.coche) simul_cocher(p.f, x.coche, x.etat);
            const std::string quand = "after item " + std::to_string(x.coche) + " set to " + std::to_string(x.etat);
            EXPECT_EQ(dlg_est_actif_item(p.f, STOCKAGE) != 0, x.stockage) << quand;
            EXPECT_EQ(dlg_est_actif_item(p.f, ROWID) != 0, x.rowid) << quand;
            EXPECT_EQ(dlg_est_actif_item(p.f, PORTEE) != 0, x.portee) << quand;
            EXPECT_EQ(dlg_est_actif_item(p.f, OBJET) != 0, x.objet) << quand;
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PagesColonne, DerivationRulePasteFollowsTheDerivedFlagsWhileOpen)
{
    enum : int32_t { COLLER = 4 };
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = table_de(m, "PAY");
        ii c = et::colonne(m, t, "TOTAL");
        ii autre = et::colonne(m, t, "BASE");
        page_test p;
        // The page is opened once and no refresh is sent afterwards: each poser commits a change,
        // and the button must already have followed it when the next line reads it.
        ouvrir(p, c, "colonne", 11022);
        EXPECT_FALSE(dlg_est_actif_item(p.f, COLLER)) << "a column that is not derived";
        // Same attribute and same table but another occurrence, so a page reacting to the flag of
        // just any column would fail here.
        poser(autre, "colonne", "est_deriv_fn", 1);
        EXPECT_FALSE(dlg_est_actif_item(p.f, COLLER)) << "another column's flag";
        poser(c, "colonne", "est_deriv_fn", 1);
        EXPECT_TRUE(dlg_est_actif_item(p.f, COLLER)) << "derived by function";
        poser(c, "colonne", "est_deriv_fn", 0);
        EXPECT_FALSE(dlg_est_actif_item(p.f, COLLER));
        // The function flag is back to 0 at this point, so the copy flag alone has to enable the
        // button.
        poser(c, "colonne", "est_deriv_cpy", 1);
        EXPECT_TRUE(dlg_est_actif_item(p.f, COLLER)) << "derived by copy";
    });
    /* The trigger went with the page: nothing of it is left. */
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PagesColonne, CopySourcesAreListedAndAMissingOneReported)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii s = table_de(m, "SRC");
        ii t = table_de(m, "DST");
        ii sc = et::colonne(m, s, "CODE");
        ii tc = et::colonne(m, t, "CODE_COPY");
        ii orpheline = et::colonne(m, t, "LOST_COPY");
        // Both columns are flagged as derived by copy, but only CODE_COPY receives a source link
        // below. LOST_COPY is the case to report.
        poser(tc, "colonne", "est_deriv_cpy", 1);
        poser(orpheline, "colonne", "est_deriv_cpy", 1);
        std::vector<ii> source, cible;
        // The key number -1 leaves no_cle unwritten. The last argument collects the member rows,
        // which are needed to tie the two combinations together.
        combinaison(m, s, 6, -1, {sc}, &source);
        combinaison(m, t, 7, -1, {tc}, &cible);
        bd_log_debut_nommer(et::base(), "copy");
        // The copy is recorded between member rows, from the target's to the source's, and not
        // between the columns. CODE_COPY thus leads to its own member, then to the source member,
        // then to CODE in SRC.
        et::lier(cible[0], et::attr("comb_coln", "le_comb_coln_cv"), source[0]);
        bd_log_fin2(et::base(), 0);

        // Emptied here so that an alert found below can only come from the pages this test opens.
        gui_journal_effacer();
        {
            page_test p;
            ouvrir(p, tc, "colonne", 11026);
            EXPECT_EQ(rangees(p.f, 10, 2), (std::vector<std::string>{"SRC|CODE"}));
        }
        for (const gui_trace& x : gui_journal()) EXPECT_NE(x.genre, "alerte") << x.texte;

        // The answer has to be ready before the page opens, since the alert is raised while ouvrir
        // runs.
        gui_repondre_alerte(REP_OK);
        page_test p;
        ouvrir(p, orpheline, "colonne", 11026);
        EXPECT_EQ(liste_get_nb(p.f, 10), 0);
        // The journal was not emptied again, but the loop above found no alert in it, so each one
        // counted here comes from LOST_COPY. The count makes sure that the report is not repeated.
        int alertes = 0;
        for (const gui_trace& x : gui_journal())
            if (x.genre == "alerte") {
                ++alertes;
                EXPECT_EQ(x.texte, shell::liste(21700, 7));
            }
        EXPECT_EQ(alertes, 1);
        gui_repondeurs_effacer();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The two source pages are named by their kind of derivation, as the menus of pages show them. */
TEST(PagesColonne, TheSourcePagesAreNamedByTheirKindOfDerivation)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = table_de(m, "T");
        ii c = et::colonne(m, t, "C");
        // With both flags set, one column serves for both pages.
        poser(c, "colonne", "est_deriv_fn", 1);
        poser(c, "colonne", "est_deriv_cpy", 1);
        const std::pair<int32_t, const char*> pages[] = {{11025, "Source Columns [derived by function]"},
                                                         {11026, "Source Columns [derived by copy]"}};
        for (auto [dialogue, titre] : pages) {
            page_test p;
            ouvrir(p, c, "colonne", dialogue);
            char t[256] = "";
            page_titre_copier(p.f, t, sizeof t);
            EXPECT_STREQ(t, titre);
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PagesColonne, ChosenSymbolsArePastedIntoTheSpecification)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = table_de(m, "ITEM");
        ii c = et::colonne(m, t, "PRICE");
        // The symbol, the action and the link from the action to the column are made in one
        // transaction, ahead of both cases.
        bd_log_debut_nommer(et::base(), "symbols and action");
        ii sym{};
        bdut_add(et::base(), &sym, et::comp("symbole"));
        et::lier(sym, et::attr("symbole", "le_repres_velq"), m.schema);
        et::ecrire_texte(sym, et::attr("symbole", "nom"), "QPRICE");
        entier_poser(sym, et::attr("symbole", "sequence"), 9010);
        ii a{};
        bdut_add(et::base(), &a, et::comp("action"));
        et::lier(a, et::attr("action", "le_repres_velq"), m.schema);
        et::lier(a, et::attr("action", "le_table"), t);
        et::ecrire_texte(a, et::attr("action", "nom"), "PRICE_UPDATE");
        ii lien{};
        bdut_add(et::base(), &lien, et::comp("action_col"));
        et::lier(lien, et::attr("action_col", "le_repres_velq"), m.schema);
        et::lier(lien, et::attr("action_col", "le_action"), a);
        et::lier(lien, et::attr("action_col", "le_colonne"), c);
        bd_log_fin2(et::base(), 0);

        struct cas {
            ii occ;
            const char* nom_concept;
            int32_t dialogue, bouton, texte;
        };
        // In each case the button opens the choice of symbols and the text item receives the
        // chosen name. The first works on the column itself, the second on the row linking it to
        // the action.
        for (const cas& x : {cas{c, "colonne", 11024, 6, 5}, cas{lien, "action_col", 11161, 4, 3}}) {
            page_test p;
            ouvrir(p, x.occ, x.nom_concept, x.dialogue);
            bool vu = false;
            // Registered before the button is pressed, because the dialog is answered while
            // simul_presser runs. Capturing by reference is fine since the responder is dropped
            // before vu goes out of scope.
            gui_repondre_dialogue([&](fenetre dlg) {
                for (int32_t k = 0; k < liste_get_nb(dlg, 4); ++k)
                    if (rangee(dlg, 4, k, 6).find("QPRICE") != std::string::npos) {
                        simul_liste_choisir(dlg, 4, k, 1);
                        vu = true;
                    }
                // Pressed even when QPRICE was not found, so the dialog gets an answer and the
                // failure shows in vu instead.
                simul_presser(dlg, 1);
            });
            simul_presser(p.f, x.bouton);
            gui_repondeurs_effacer();
            EXPECT_TRUE(vu) << x.dialogue << ": the schema's symbol offered";
            EXPECT_EQ(dlg_libelle(p.f, x.texte), "QPRICE") << x.dialogue;
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* ---- the composition pages of a combination -------------------------------- */

TEST(Composition, EachKindOpensAtItsOwnPageWithItsMembers)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = table_de(m, "CUSTOMER");
        ii a = et::colonne(m, t, "ID");
        ii b = et::colonne(m, t, "REGION");
        struct cas {
            uint32_t categorie;
            int32_t no_cle;
            int32_t page;
        };
        // Kind 0 has two pages: with key number 0 it opens at 11061, and with the number left
        // unset at 11059. Kinds 2 and 3 share page 11058.
        const cas cases[] = {{0, 0, 11061}, {0, -1, 11059}, {1, -1, 11068}, {2, -1, 11058}, {3, -1, 11058},
                             {4, -1, 11069}, {5, -1, 11063}, {6, -1, 11064}, {7, -1, 11065}};
        for (const cas& x : cases) {
            // REGION is passed first and gets sequence 10, ID gets 20. ID comes first both by
            // creation and by name, so finding REGION on the first row proves that the sequence
            // decides.
            ii k = combinaison(m, t, x.categorie, x.no_cle, {b, a});
            // No page is given, so the screen itself has to pick the one that suits the kind.
            hmem h = et::ouvrir(k, "combinaison");
            ASSERT_NE(h, 0u);
            ecran_vue vue{};
            ecran_donnees_lire(h, &vue);
            ASSERT_NE(vue.page_courante, nullptr);
            EXPECT_EQ(int32_t(vue.page_courante->no_ressource), x.page) << "kind " << x.categorie;
            fenetre f = vue.fenetre_page;
            // The helper writes no name on the combination, so the expected text is read back from
            // the database.
            EXPECT_EQ(dlg_libelle(f, 3), et::lire_texte(k, et::attr("combinaison", "nom"))) << x.page;
            EXPECT_EQ(dlg_libelle(f, 7), "CUSTOMER") << x.page;
            ASSERT_EQ(liste_get_nb(f, 10), 2) << x.page << ": the members";
            EXPECT_EQ(rangee(f, 10, 0, 3), "REGION|10|" + shell::liste(21011, 1))
                << x.page << ": the column's name, in their order, ascending";
            // The screen is held by a bare handle and not by a page_test, so it is freed by hand
            // on each turn.
            ecran_liberer(h);
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
