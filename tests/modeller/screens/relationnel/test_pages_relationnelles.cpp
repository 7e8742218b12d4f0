/*
** The pages of the table, action, combination, direction, constraint, DB2
** storage and user screens: the "View" box, the fields a view disables and
** those that depend on the schema's category and target; the key kind radio
** buttons over the category and key number; the digits Lockmax and Maxrows
** accept; the Workfile box and the member name; the constraint's fields by
** target family; directions renumbered after a drag; the rule selection;
** the column copy button; the user's tables; the display conversions.
*/
#include "relationnel_test.h"

#include "modeller/relational/edition.h"
#include "repository/api/ii_membres.h"
#include "platform/base/gui/fen.h"
#include "platform/base/sys_temps.h"

using namespace rel;

namespace {

// Packs the event code into word 0 and up to four arguments into the words after it; arguments
// left out go as zero. The result is what fm_send returns, which the tests compare with 0 or 1 to
// see how the page answered.
int envoyer(fenetre f, int code, intptr_t w1, intptr_t w2 = 0, intptr_t w3 = 0, intptr_t w4 = 0)
{
    fen_evt e{};
    e.w[0] = code;
    e.w[1] = w1;
    e.w[2] = w2;
    e.w[3] = w3;
    e.w[4] = w4;
    return fm_send(f, &e);
}

// Sends code 1002 with no argument. Its caller has already ended the transaction that changed the
// table, so the page has the new state to read.
void rafraichir(fenetre f) { envoyer(f, 1002, 0); }

// The comparison with 0 gives a real bool, so that tests can match it against conditions such as
// c.vue with EXPECT_EQ.
bool montre(fenetre f, int32_t i) { return dlg_est_montre_item(f, i) != 0; }

/* The category a hidden combo box of the combinations pages holds; -1 for none. */
int64_t categorie_montree(fenetre f, int32_t i)
{
    // A negative index means that no entry is selected, so no data is asked for. The entry's data
    // is read as a pointer to its domain value; a null pointer gives -1 as well, which no expected
    // category uses.
    const int32_t k = dlg_combo_get_sel(f, i);
    const auto* d = k >= 0 ? reinterpret_cast<const meta_domaine*>(dlg_combo_get_data(f, i, k)) : nullptr;
    return d ? int64_t(d->valeur) : -1;
}

/* Row r of a list field: its first n columns' texts joined by "|". */
std::string rangee(fenetre f, int32_t item, int32_t r, int n)
{
    std::string t;
    for (int k = 0; k < n; ++k) {
        // The buffer starts empty for each column, so a cell that writes nothing gives an empty
        // part and not the text of the column before. A row with AMOUNT and S1 reads "AMOUNT|S1"
        // for n = 2.
        char x[256] = "";
        liste_get_texte(f, item, r, k, x, sizeof x);
        t += (k ? "|" : "") + std::string(x);
    }
    return t;
}
bool actif(fenetre f, int32_t i) { return dlg_est_actif_item(f, i) != 0; }

/* A direction from `table` to a new table of that name, named "D<numero>" and numbered, in the
** caller's transaction. */
ii direction(const et::modele& m, const ii& table, const char* autre, uint32_t numero)
{
    // The target table has to exist before direction_creer, which takes both ends. The name and
    // number are written afterwards, so the tests know them whatever the creation gave: numero 2
    // reads "D2".
    ii cible = creer(m, "table", autre);
    ii d{};
    direction_creer(&d, &m.schema, &table, &cible, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr);
    et::ecrire_texte(d, et::attr("direction", "nom"), ("D" + std::to_string(numero)).c_str());
    entier_poser(d, "direction", "numero", numero);
    return d;
}

}  // namespace

TEST(PageTableDescription, TheViewBoxAndTheFieldsFollowTheViewTheSchemaCategoryAndTheTarget)
{
    // The model and the pages live inside the lambda, because the checks after it want a zero
    // status and no block left. Anything the body keeps alive past its end would show up there.
    qor_run r = qor_lancer({}, [] {
        struct cas {
            uint32_t categorie;     /* 0: none */
            bool vue;
            uint32_t cible;         /* 0: none */
        };
        // The cases vary the three inputs apart from each other: category 3 comes with a table and
        // with a view, and a view comes with target 2, with none and with 18. A field that
        // followed the wrong input would fail in at least one of them.
        for (cas c : {cas{0, false, 0}, cas{3, false, 0}, cas{3, true, 2}, cas{1, true, 0}, cas{0, true, 18}}) {
            SCOPED_TRACE(std::to_string(c.categorie) + (c.vue ? " view " : " table ") + std::to_string(c.cible));
            et::modele m = et::nouveau();
            bd_log_debut_nommer(et::base(), "table");
            // A zero category or target is not written at all, so those cases test an attribute
            // left unset and not a stored zero. Everything is set before the transaction ends and
            // the page opens.
            if (c.categorie) entier_poser(m.schema, "repres_velq", "s_categorie", c.categorie);
            if (c.cible) cible_poser(m, c.cible);
            ii t = creer(m, "table", "CUSTOMER");
            if (c.vue) entier_poser(t, "table", "est_vue", 1);
            bd_log_fin2(et::base(), 0);
            page_test p;
            ouvrir(p, t, "table", 11011);
            EXPECT_EQ(dlg_libelle(p.f, 3), "CUSTOMER");
            EXPECT_EQ(montre(p.f, 4), c.vue);
            EXPECT_EQ(montre(p.f, 5), c.vue);
            if (c.vue) {
                EXPECT_TRUE(dlg_get_porte(p.f, 4));
                EXPECT_FALSE(actif(p.f, 4));
                // Item 6 serves as the ruler: the name field ends level with it for a table, and
                // short of it when the box takes up the room.
                EXPECT_LT(item_droite(p.f, 3), item_droite(p.f, 6)) << "the name field makes room for the box";
            } else {
                EXPECT_EQ(item_droite(p.f, 3), item_droite(p.f, 6));
            }
            EXPECT_EQ(montre(p.f, 21), c.categorie == 3) << "View Master Table in a schema of views only";
            // Item 21 is shown for category 3, so its enabled state is checked just there. For {3,
            // true, 2} items 10 to 21 must all be disabled; for {0, false, 0} items 10 to 20 must
            // all be enabled.
            for (int32_t i = 10; i <= (c.categorie == 3 ? 21 : 20); ++i) EXPECT_EQ(actif(p.f, i), !c.vue) << i;
            // Both conditions are needed: the view with target 18 and the one with no target must
            // hide items 45 and 46, and so must a plain table.
            EXPECT_EQ(montre(p.f, 45), c.vue && c.cible == 2) << "the check option for the targets that have one";
            EXPECT_EQ(montre(p.f, 46), c.vue && c.cible == 2);
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PageTableDescription, ARefreshFollowsATableThatBecomesAViewAndBack)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "table");
        ii t = creer(m, "table", "ORDERS");
        bd_log_fin2(et::base(), 0);
        page_test p;
        ouvrir(p, t, "table", 11011);
        // Measured while the occurrence is still a table, as the reference for both passes of the
        // loop.
        const int large = item_droite(p.f, 3);
        // The order matters: 1 turns the table into a view, and 0 then has to undo what the first
        // refresh did to the same open page.
        for (uint32_t vue : {1u, 0u}) {
            bd_log_debut_nommer(et::base(), "view");
            entier_poser(t, "table", "est_vue", vue);
            bd_log_fin2(et::base(), 0);
            // The change was made in the base, not through the page, so the page is told to
            // refresh once the transaction has ended.
            rafraichir(p.f);
            EXPECT_EQ(montre(p.f, 4), vue == 1);
            EXPECT_EQ(actif(p.f, 11), vue == 0);
            EXPECT_EQ(item_droite(p.f, 3) < large, vue == 1);
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PagesVue, ThePagesOfAViewAndOfItsActionsShowTheBoxSetAndDisabled)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "view");
        ii vue = creer(m, "table", "V_CUSTOMER");
        entier_poser(vue, "table", "est_vue", 1);
        // The action is given no view flag of its own. Its pages have to find out through the
        // table it was created under, which is why a second action under a plain table is made for
        // comparison.
        ii action = creer(m, "action", "LIST", &vue);
        ii table = creer(m, "table", "CUSTOMER");
        ii action_table = creer(m, "action", "SHOW", &table);
        bd_log_fin2(et::base(), 0);
        struct cas {
            const char* genre;
            int32_t dialogue, coche, libelle;
        };
        // The box and its label have different item numbers in each dialogue, so every case
        // carries its own pair.
        for (cas c : {cas{"table", 11012, 21, 30}, cas{"table", 11009, 10, 11}, cas{"table", 11171, 22, 23},
                      cas{"table", 11016, 29, 30}, cas{"action", 11091, 30, 31}, cas{"action", 11174, 23, 24}}) {
            SCOPED_TRACE(c.dialogue);
            const bool est_table = std::string(c.genre) == "table";
            for (bool de_vue : {true, false}) {
                page_test p;
                // Each dialogue is opened twice, on the view's side and on the table's side, so
                // that a box shown all the time fails too.
                ouvrir(p, est_table ? (de_vue ? vue : table) : (de_vue ? action : action_table), c.genre, c.dialogue);
                EXPECT_EQ(montre(p.f, c.coche), de_vue);
                EXPECT_EQ(montre(p.f, c.libelle), de_vue);
                if (de_vue) {
                    EXPECT_TRUE(dlg_get_porte(p.f, c.coche));
                    EXPECT_FALSE(actif(p.f, c.coche));
                }
            }
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PageCombinaisons, TheRadioButtonsShowAndWriteTheCategoryAndKeyNumber)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "combinations");
        ii t = creer(m, "table", "CUSTOMER");
        struct cas {
            bool nulle;
            uint32_t categorie, numero;
            int32_t allume;     /* 0: none */
        };
        // Category 0 is split by the key number: 0 lights button 20, and a number such as 2 lights
        // 21. Category 1 or 3 lights 22 whatever the number, as {1, 4} shows. The last case has
        // neither value.
        const cas liste[] = {{false, 0, 0, 20}, {false, 0, 2, 21}, {false, 3, 0, 22}, {false, 1, 4, 22},
                             {true, 0, 0, 0}};
        std::vector<ii> combinaisons;
        for (const cas& c : liste) {
            /* A table each: keys of one kind on a table are numbered together. */
            const std::string nom = "K" + std::to_string(combinaisons.size());
            ii propre = creer(m, "table", ("T" + nom).c_str());
            ii x = creer(m, "combinaison", nom.c_str(), &propre);
            // The null case skips both writes, so the page meets unset attributes, and no button
            // may be lit. Unset must not be taken for category 0, number 0, which is button 20.
            if (!c.nulle) {
                entier_poser(x, "combinaison", "categorie", c.categorie);
                entier_poser(x, "combinaison", "no_cle", c.numero);
            }
            combinaisons.push_back(x);
        }
        /* A key whose kind changes, beside its table's primary key. */
        ii tc = creer(m, "table", "TC");
        ii pk = creer(m, "combinaison", "PK", &tc);
        entier_poser(pk, "combinaison", "categorie", 0);
        entier_poser(pk, "combinaison", "no_cle", 0);
        ii x = creer(m, "combinaison", "X", &tc);
        entier_poser(x, "combinaison", "categorie", 3);
        entier_poser(x, "combinaison", "no_cle", 1);
        bd_log_fin2(et::base(), 0);
        for (size_t k = 0; k < combinaisons.size(); ++k) {
            SCOPED_TRACE(k);
            page_test p;
            ouvrir(p, combinaisons[k], "combinaison", 11060);
            // All three buttons are compared, so the test also fails when a second one is lit.
            // With allume at 0 none of them matches and all must be off.
            for (int32_t i : {20, 21, 22}) EXPECT_EQ(dlg_get_porte(p.f, i) != 0, i == liste[k].allume) << i;
        }

        /* Choosing a kind writes both hidden fields, and OK stores them (an alternate key then gets
        ** the next number of its table). */
        struct choix {
            int32_t radio;
            uint32_t categorie;
            bool numerotee;
        };
        // The order makes each choice a change: x starts with category 3, goes to a numbered 0,
        // back to 3, and then to 0 without a number. Each round starts from what the one before
        // stored.
        for (choix c : {choix{21, 0, true}, choix{22, 3, true}, choix{20, 0, false}}) {
            SCOPED_TRACE(c.radio);
            page_test p;
            ouvrir(p, x, "combinaison", 11060);
            simul_presser(p.f, c.radio);
            // 65535 stands in the field until OK. The stored number may differ from it, so the
            // check after OK asks just whether it is zero or not.
            EXPECT_EQ(dlg_libelle(p.f, 6), c.numerotee ? "65535" : "0");
            for (int32_t i : {20, 21, 22}) EXPECT_EQ(dlg_get_porte(p.f, i) != 0, i == c.radio) << i;
            simul_presser(p.f, 1);
            EXPECT_EQ(entier_lu(x, "combinaison", "categorie"), c.categorie);
            EXPECT_EQ(entier_lu(x, "combinaison", "no_cle") != 0, c.numerotee);
            // A second page on the same occurrence has to work out its button from the stored
            // values, not from what was pressed on the first.
            page_test q;
            ouvrir(q, x, "combinaison", 11060);
            EXPECT_TRUE(dlg_get_porte(q.f, c.radio)) << "the stored kind shows again";
        }

        /* The table's page has the same buttons over its own pair of fields. */
        page_test p;
        ouvrir(p, t, "table", 11013);
        // Here the buttons are 24 to 26 and the fields 3 and 4. OK is not pressed, so this checks
        // what the buttons write into the fields, not what is stored.
        simul_presser(p.f, 26);
        EXPECT_EQ(categorie_montree(p.f, 3), 3);
        EXPECT_EQ(dlg_libelle(p.f, 4), "65535");
        simul_presser(p.f, 24);
        EXPECT_EQ(categorie_montree(p.f, 3), 0);
        EXPECT_EQ(dlg_libelle(p.f, 4), "0");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PageCombinaisons, AddMakesACombinationOfTheTableOfTheKindShownAndARowShowsItsKind)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "table");
        ii t = creer(m, "table", "CUSTOMER");
        ii pk = creer(m, "combinaison", "PK", &t);
        entier_poser(pk, "combinaison", "categorie", 0);
        entier_poser(pk, "combinaison", "no_cle", 0);
        bd_log_fin2(et::base(), 0);
        // Reads the schema's members again at each call, so the count taken before the page opens
        // can be compared with the one after Add.
        const auto tables = [&] { return ii_membres(et::base(), &m.schema, et::attr("repres_velq", "les_table")).size(); };
        const size_t nb_tables = tables();
        page_test p;
        ouvrir(p, t, "table", 11013);
        ASSERT_EQ(liste_get_nb(p.f, 10), 1);
        // Button 25 asks for category 0 with a number and 26 for category 3. The primary kind,
        // button 24, is left out because the table already has its PK.
        for (int32_t radio : {25, 26}) {
            simul_presser(p.f, radio);
            EXPECT_TRUE(actif(p.f, 6)) << "Add is offered";
            // Emptied just before Add, so that a message found afterwards can come from Add alone.
            gui_journal_effacer();
            simul_presser(p.f, 6);
            EXPECT_TRUE(gui_journal().empty()) << gui_journal()[0].texte;
        }
        EXPECT_EQ(tables(), nb_tables) << "Add makes no table";
        std::vector<ii> ks = ii_membres(et::base(), &t, et::attr("table", "les_combinaison"));
        ASSERT_EQ(ks.size(), 3u) << "one combination of the table per Add";
        std::vector<std::pair<uint32_t, bool>> genres;
        // The existing primary key is skipped by its object identity. The number is reduced to
        // zero or not, since its exact value is not the point here, and the pairs are sorted so
        // that the order of the members does not matter.
        for (const ii& k : ks)
            if (k.objet != pk.objet)
                genres.push_back({entier_lu(k, "combinaison", "categorie"), entier_lu(k, "combinaison", "no_cle") != 0});
        std::sort(genres.begin(), genres.end());
        EXPECT_EQ(genres, (std::vector<std::pair<uint32_t, bool>>{{0, true}, {3, true}})) << "an alternate key and another";
        EXPECT_EQ(entier_lu(pk, "combinaison", "no_cle"), 0u) << "the primary key stays";
        // The open page's list must have grown with the two new keys; the page is not opened
        // again.
        ASSERT_EQ(liste_get_nb(p.f, 10), 3);

        /* Choosing a row shows its kind on the buttons. */
        for (int32_t ligne : {0, 1, 2}) {
            simul_liste_choisir(p.f, 10, ligne);
            ii k{};
            // The occurrence is taken from the row itself, so the test does not depend on the
            // order in which the list shows the keys.
            item_vec_get(p.f, 10, uint32_t(ligne), &k);
            // The category is tested first, since a key of category 3 may have a number too: {3,
            // 1} must give 26, not 25. With category 0 a number gives 25, and none gives 24.
            const int32_t attendu = entier_lu(k, "combinaison", "categorie")  ? 26
                                    : entier_lu(k, "combinaison", "no_cle") ? 25
                                                                             : 24;
            for (int32_t i : {24, 25, 26}) EXPECT_EQ(dlg_get_porte(p.f, i) != 0, i == attendu) << ligne << ": " << i;
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PageActionColonnes, TheActionsColumnsShowTheirNamesAndModifyStoresTheSelectedRowsSpecification)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "action");
        ii t = creer(m, "table", "ORDERS");
        ii c = creer(m, "colonne", "AMOUNT", &t);
        ii a = creer(m, "action", "CHECK", &t);
        // The link occurrence has no name; it is tied to the action and to the column by its two
        // links. The first list column must therefore come from the column's name.
        ii ac = creer(m, "action_col", nullptr);
        et::lier(ac, et::attr("action_col", "le_action"), a);
        et::lier(ac, et::attr("action_col", "le_colonne"), c);
        et::ecrire_texte(ac, et::attr("action_col", "symbole"), "S1");
        bd_log_fin2(et::base(), 0);
        page_test p;
        ouvrir(p, a, "action", 11093);
        ASSERT_EQ(liste_get_nb(p.f, 10), 1);
        EXPECT_EQ(rangee(p.f, 10, 0, 2), "AMOUNT|S1") << "the column's name, read through the link";
        EXPECT_FALSE(actif(p.f, 7)) << "Modify waits for a row";
        simul_liste_choisir(p.f, 10, 0);
        // A selected row is not enough: Modify needs both a row and an edited field, and the next
        // step supplies the edit.
        EXPECT_FALSE(actif(p.f, 7)) << "and for a change";
        simul_saisir(p.f, 5, "AMOUNT > 0");
        EXPECT_TRUE(actif(p.f, 7));
        simul_presser(p.f, 7);
        // Modify writes to the base at once, without OK on the page. The symbol is checked as
        // well, because storing the specification must leave the row's other values alone.
        EXPECT_EQ(et::lire_texte(ac, et::attr("action_col", "specification")), "AMOUNT > 0");
        EXPECT_EQ(et::lire_texte(ac, et::attr("action_col", "symbole")), "S1");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PageTablespace, LockmaxAndMaxrowsTakeOnlyTheDigitsThatKeepThemInRange)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "tablespace");
        cible_poser(m, 2);
        ii ts = creer(m, "tablespace", "TS1");
        bd_log_fin2(et::base(), 0);
        page_test p;
        ouvrir(p, ts, "tablespace", 11822);
        struct cas {
            int32_t item;
            const char* avant;
            int32_t sel_debut, sel_fin;
            char c;
            bool accepte;
        };
        // The text judged is the one left after the character replaces the selection. Item 53
        // takes 255 but not 256, nor a lone 0. Item 50 stops at 2147483647, the largest signed
        // 32-bit value. Eleven nines are refused another 9 at the end, yet take one that replaces
        // them all, as this leaves just 9.
        const cas liste[] = {
            {53, "", 0, 0, '3', true},             {53, "", 0, 0, '0', false},
            {53, "25", 2, 2, '5', true},           {53, "25", 2, 2, '6', false},
            {53, "2", 1, 1, 'a', false},           {53, "25", 0, 2, '0', false},
            {53, "25", 0, 2, '3', true},           {50, "214748364", 9, 9, '7', true},
            {50, "214748364", 9, 9, '8', false},   {50, "99999999999", 0, 11, '9', true},
            {50, "99999999999", 11, 11, '9', false}, {50, "", 0, 0, '-', false},
        };
        for (const cas& c : liste) {
            SCOPED_TRACE(std::to_string(c.item) + " '" + c.avant + "' + " + c.c);
            dlg_set_libelle(p.f, c.item, c.avant);
            // An equal start and end place a caret, where the character is inserted; 0 to 2 over
            // "25" selects the whole text, which the character replaces.
            dlg_set_sel_boite(p.f, c.item, c.sel_debut, c.sel_fin);
            // The beep counter runs on over the whole test, so each case compares the difference
            // and not the total.
            const uint32_t bips = sys_beep_compte();
            // An answer of 0 lets the character through and 1 stops it. The event is sent
            // directly, so the field keeps its text and the next case sets its own.
            EXPECT_EQ(envoyer(p.f, EV_CARACTERE_ITEM, c.item, c.c), c.accepte ? 0 : 1);
            EXPECT_EQ(sys_beep_compte() - bips, c.accepte ? 0u : 1u) << "a refused character beeps";
        }
        /* Other items are left alone. */
        const uint32_t bips = sys_beep_compte();
        // A hyphen is refused in item 50, so its acceptance here shows that the digit filter is
        // tied to the item.
        simul_saisir(p.f, 3, "TS-2");
        EXPECT_EQ(dlg_libelle(p.f, 3), "TS-2");
        EXPECT_EQ(sys_beep_compte(), bips);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PageDatabase, WorkfileEnablesTheMemberAndIsKeptAsTheDatabasesType)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "database");
        cible_poser(m, 2);
        ii db = creer(m, "database", "DB1");
        bd_log_fin2(et::base(), 0);
        {
            page_test p;
            ouvrir(p, db, "database", 11806);
            EXPECT_FALSE(dlg_get_porte(p.f, 14));
            EXPECT_FALSE(actif(p.f, 9));
            // The box has to be set before typing, because the member field is disabled until
            // then.
            simul_presser(p.f, 14);
            EXPECT_TRUE(actif(p.f, 9));
            simul_saisir(p.f, 9, "M1");
            simul_presser(p.f, 1);
        }
        EXPECT_EQ(entier_lu(db, "database", "type"), 1u);
        EXPECT_EQ(et::lire_texte(db, et::attr("database", "member")), "M1");
        page_test p;
        ouvrir(p, db, "database", 11806);
        EXPECT_TRUE(dlg_get_porte(p.f, 14));
        EXPECT_TRUE(actif(p.f, 9));
        simul_presser(p.f, 14);
        EXPECT_FALSE(actif(p.f, 9));
        // Item 15 follows the box at once, without OK, and goes back to "0" when it is cleared;
        // the set box was stored as type 1.
        EXPECT_EQ(dlg_libelle(p.f, 15), "0");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PageContrainte, TheErrorMessageFieldsExistOnlyForTheirTargetFamilies)
{
    qor_run r = qor_lancer({}, [] {
        // Zero leaves the target unset. Targets 10 and 11 must show the fields, while 2 is a
        // target that must not, so having a target is not enough.
        for (uint32_t cible : {0u, 10u, 11u, 2u}) {
            SCOPED_TRACE(cible);
            et::modele m = et::nouveau();
            bd_log_debut_nommer(et::base(), "constraint");
            if (cible) cible_poser(m, cible);
            ii t = creer(m, "table", "CUSTOMER");
            ii k = creer(m, "contrainte", "CK1", &t);
            bd_log_fin2(et::base(), 0);
            page_test p;
            ouvrir(p, k, "contrainte", 11101);
            const bool montres = cible == 10 || cible == 11;
            for (int32_t i : {24, 11, 12}) EXPECT_EQ(montre(p.f, i), montres) << i;
            // Item 9 gives the reference edge: item 10 is shorter when the message fields are
            // shown and ends level with it when they are hidden.
            if (montres) EXPECT_LT(item_droite(p.f, 10), item_droite(p.f, 9));
            else EXPECT_EQ(item_droite(p.f, 10), item_droite(p.f, 9));
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PageDirections, ADraggedDirectionRenumbersThemFromOne)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "directions");
        ii t = creer(m, "table", "CUSTOMER");
        std::vector<ii> d;
        for (uint32_t k = 1; k <= 3; ++k) d.push_back(direction(m, t, ("T" + std::to_string(k)).c_str(), k));
        bd_log_fin2(et::base(), 0);
        page_test p;
        ouvrir(p, t, "table", 11014);
        ASSERT_EQ(liste_get_nb(p.f, 14), 3);
        std::vector<std::string> avant;
        for (int32_t k = 0; k < 3; ++k) {
            char x[64] = "";
            liste_get_texte(p.f, 14, k, 0, x, sizeof x);
            avant.push_back(x);
        }
        // The starting order is asserted first, because the row numbers sent below mean D1, D2 and
        // D3 only if the list shows them so.
        ASSERT_EQ(avant, (std::vector<std::string>{"D1", "D2", "D3"}));
        EXPECT_EQ(envoyer(p.f, EV_LISTE_PEUT_DEPLACER, 14), 1);
        // Row 2, which is D3, goes to the front. The list then reads D3, D1, D2, and numbering
        // from one gives D3 1, D1 2 and D2 3. The numbers are read from the base right after, with
        // no OK.
        EXPECT_EQ(envoyer(p.f, EV_LISTE_DEPLACEE, 14, 2, 1, 0), 1);
        EXPECT_EQ(entier_lu(d[2], "direction", "numero"), 1u);
        EXPECT_EQ(entier_lu(d[0], "direction", "numero"), 2u);
        EXPECT_EQ(entier_lu(d[1], "direction", "numero"), 3u);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PageRegles, TheRuleSelectionOffersTheCodesAndWritesTheOneChosen)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "direction");
        ii t = creer(m, "table", "CUSTOMER");
        ii d = direction(m, t, "ORDERS", 1);
        // One code is in the list and the other is not, so that both ways of opening the selection
        // can be tested on one direction.
        et::ecrire_texte(d, et::attr("direction", "regle_modif"), "CASCADE");
        et::ecrire_texte(d, et::attr("direction", "regle_ajout"), "WHATEVER");
        bd_log_fin2(et::base(), 0);
        page_test p;
        ouvrir(p, d, "direction", 11032);

        // The starting values are ones the checks reject: selection -2 is neither a row nor the -1
        // of no selection, and ok_actif starts true where false is expected. A dialogue that never
        // ran cannot pass by default.
        struct vu {
            std::string titre, choisi;
            int32_t nb = 0, selection = -2;
            bool ok_actif = true, ok_apres = false;
        } v;
        // Sets up the answer to the next dialogue, so it has to be called before the button that
        // opens one. The responder runs after this lambda has returned, hence the row is captured
        // by value, while v outlives it and is captured by reference.
        auto repondre = [&v](int32_t ligne) {
            gui_repondre_dialogue([&v, ligne](fenetre dlg) {
                char titre[128] = "";
                fen_get_titre(dlg, titre, sizeof titre);
                v.titre = titre;
                v.nb = liste_get_nb(dlg, 4);
                v.selection = liste_get_suivant(dlg, 4, -1);
                v.ok_actif = dlg_est_actif_item(dlg, 1) != 0;
                // A negative row means Cancel. It returns before v.choisi is touched, so the code
                // from the last real choice is still there to compare the field with.
                if (ligne < 0) {
                    simul_presser(dlg, 2);
                    return;
                }
                simul_liste_choisir(dlg, 4, ligne);
                // Read between the choice and OK, while the dialogue is still open.
                v.ok_apres = dlg_est_actif_item(dlg, 1) != 0;
                char code[64] = "";
                liste_get_texte(dlg, 4, ligne, 0, code, sizeof code);
                v.choisi = code;
                simul_presser(dlg, 1);
            });
        };

        repondre(2);
        simul_presser(p.f, 36);
        EXPECT_EQ(v.titre, "Update Rule Selection");
        EXPECT_EQ(v.nb, 9);
        EXPECT_FALSE(v.ok_actif) << "OK waits for a choice";
        EXPECT_TRUE(v.ok_apres);
        EXPECT_EQ(dlg_libelle(p.f, 8), v.choisi);
        // The chosen code must differ from the one the direction already had, or the field and the
        // stored value would prove nothing.
        EXPECT_NE(v.choisi, "CASCADE");

        /* The current code is selected when the list opens; a code not in the list selects nothing. */
        repondre(-1);
        simul_presser(p.f, 36);
        EXPECT_GE(v.selection, 0);
        EXPECT_EQ(dlg_libelle(p.f, 8), v.choisi) << "Cancel leaves the field";
        repondre(-1);
        simul_presser(p.f, 35);
        EXPECT_EQ(v.titre, "Insert Rule Selection");
        EXPECT_EQ(v.selection, -1);
        // A code the list does not know stays in the field when the dialogue is cancelled.
        EXPECT_EQ(dlg_libelle(p.f, 7), "WHATEVER");

        const std::string choisi = v.choisi;
        // OK on the page itself is what stores the rule; the selection dialogue has so far been
        // checked against the page's field.
        simul_presser(p.f, 1);
        EXPECT_EQ(et::lire_texte(d, et::attr("direction", "regle_modif")), choisi);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PageColonnes, ColumnsOpensTheCopyDialogOfTheTable)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "CUSTOMER");
        page_test p;
        ouvrir(p, t, "table", 11012);
        int vus = 0;
        // The responder counts the dialogue and then presses item 2 to leave it. A count of
        // exactly 1 shows that the button opened one dialogue and not two.
        gui_repondre_dialogue([&vus](fenetre dlg) {
            ++vus;
            simul_presser(dlg, 2);
        });
        simul_presser(p.f, 28);
        EXPECT_EQ(vus, 1);
        // The responder holds a reference to the local vus, so it must not stay registered once
        // this body ends.
        gui_repondeurs_effacer();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PagesUser, TheUsersPagesListWhatTheUserOwns)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "user");
        ii u{};
        // The user is added by hand and tied to the project, not to the schema. The table is then
        // linked to it, and that link is what the page's list has to follow.
        bdut_add(et::base(), &u, et::comp("user"));
        et::lier(u, et::attr("user", "le_projet"), m.projet);
        et::ecrire_texte(u, et::attr("user", "nom"), "SALES");
        ii t = creer(m, "table", "ORDERS");
        et::lier(t, et::attr("table", "le_user"), u);
        bd_log_fin2(et::base(), 0);
        page_test p;
        ouvrir(p, u, "user", 11474);
        ASSERT_EQ(liste_get_nb(p.f, 10), 1);
        char x[64] = "";
        liste_get_texte(p.f, 10, 0, 0, x, sizeof x);
        EXPECT_STREQ(x, "ORDERS");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Conversions, CategoriesAndFlagsReadAsTheirTexts)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "keys");
        ii t = creer(m, "table", "CUSTOMER");
        // No category or number is written for this key, whereas the next one gets number 2.
        // Category 0 alone does not tell them apart, so the conversion has to look at the
        // occurrence to choose "primary" or "alternate".
        ii primaire = creer(m, "combinaison", "PK", &t);
        ii alternative = creer(m, "combinaison", "AK", &t);
        entier_poser(alternative, "combinaison", "no_cle", 2);
        ii index = creer(m, "index", "IX", &t);
        // The index has no key number of its own here; the conversion has to reach it through this
        // link, which leads to the alternate key.
        et::lier(index, et::attr("index", "le_combinaison"), alternative);
        bd_log_fin2(et::base(), 0);

        using conversion = void (*)(char*, const ii*, const void*, const bd_valeur*);
        struct cas {
            conversion f;
            const char* attribut;   /* "concept.attribute" of the value's type */
            const ii* occ;
            int64_t valeur;         /* -1: null */
            const char* texte;
        };
        // Beside the ordinary values, the table holds a null (-1) and a category without a text
        // (4), which both read as empty. The occurrence is given for combinations, where category
        // 0 depends on it, and is null elsewhere.
        const cas liste[] = {
            {colonne_cat_to_str, "colonne.categorie", nullptr, 1, "FK"},
            {colonne_cat_to_str, "colonne.categorie", nullptr, 2, "\xC2\xA9"},
            {colonne_cat_to_str, "colonne.categorie", nullptr, 3, "@"},
            {colonne_cat_to_str, "colonne.categorie", nullptr, 4, ""},
            {colonne_cat_to_str, "colonne.categorie", nullptr, -1, ""},
            {categorie_to_str, "combinaison.categorie", &primaire, 0, "primary"},
            {categorie_to_str, "combinaison.categorie", &alternative, 0, "alternate"},
            {categorie_to_str, "combinaison.categorie", &index, 0, "alternate"},
            {categorie_to_str, "combinaison.categorie", &alternative, 1, "foreign"},
            {categorie_to_str, "combinaison.categorie", &primaire, 3, "other"},
            {categorie_to_str, "combinaison.categorie", &primaire, -1, ""},
            {tri_ascendant_to_str, "comb_coln.tri_ascendant", nullptr, 0, "Z-A"},
            {tri_ascendant_to_str, "comb_coln.tri_ascendant", nullptr, 1, "A-Z"},
            {est_enfant_to_str, "direction.est_enfant", nullptr, 1, "True"},
            {est_enfant_to_str, "direction.est_enfant", nullptr, -1, ""},
            {categ_action_to_str, "categ_action.categorie", nullptr, 0, "Query"},
            {categ_action_to_str, "categ_action.categorie", nullptr, 10, "Insert or Update or Delete"},
        };
        for (const cas& c : liste) {
            SCOPED_TRACE(std::string(c.attribut) + " " + std::to_string(c.valeur));
            const std::string a = c.attribut;
            // Splits at the dot, so "colonne.categorie" looks up attribute "categorie" of concept
            // "colonne". The attribute supplies the type that the value must carry.
            const meta_attr* x = et::attr(a.substr(0, a.find('.')).c_str(), a.substr(a.find('.') + 1).c_str());
            ASSERT_NE(x, nullptr);
            bd_valeur v{};
            v.type = x->pmtype;
            if (c.valeur < 0) v.flags = BD_VAL_NUL;
            // The -1 that marks a null is raised to 0 before the unsigned conversion; the null
            // flag alone then tells this value from a real 0.
            const uint32_t n = uint32_t(std::max<int64_t>(c.valeur, 0));
            // Copies no more than the type's length, so a type shorter than four bytes is not
            // overrun. This counts on the low byte coming first in memory: a one-byte type then
            // receives the 10 of the last case whole.
            std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
            // The buffer starts as "x", so the cases that expect an empty text fail if the
            // conversion writes nothing.
            char texte[256] = "x";
            c.f(texte, c.occ, nullptr, &v);
            EXPECT_STREQ(texte, c.texte);
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
