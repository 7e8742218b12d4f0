/*
** The windows of query and display actions: what one window statement
** adds to the windows and actions of a module (kinds, sub-windows, titles),
** what a later statement does to a window another one listed, and the
** kinds that brackets give.  Then navigation texts resolved against the
** actions and modules of a run, and the lookups that the windows of actions
** register before the forms are generated.
*/
#include "tests/addins/pbuilder/b2_essai.h"

namespace {

using namespace b2_essai;

// The function under test is fetched by its mangled name, so the cast must spell the same
// parameters the name encodes: four strings, an int, a string. The compiler cannot check one
// against the other; a change of signature has to be made in both places.
void fenetre_action_ajouter(const char* nom, const char* nom_code, const char* description, const char* racine,
                            int32_t mode, const char* instruction)
{
    symbole<void(const char*, const char*, const char*, const char*, int32_t, const char*)>(
        "_Z22fenetre_action_ajouterPKcS0_S0_S0_iS0_")(nom, nom_code, description, racine, mode, instruction);
}
int32_t appel_genre_lire(const char* texte) { return symbole<int32_t(const char*)>("_Z16appel_genre_lirePKc")(texte); }

/* The keyword tables as the shipped template lines fill them. */
void mots_cles()
{
    // Rows are 10, 8 and 16 bytes wide and strcpy does not check them. The longest words are
    // FENETRE (8 with its zero), ALLER (6) and ALLERMODULE (12), so a longer keyword would need a
    // wider row here and in the tables themselves.
    char(*fenetre)[10] = symbole<char[10]>("mots_cles_fenetre");
    char(*aller)[8] = symbole<char[8]>("mots_cles_aller");
    char(*module)[16] = symbole<char[16]>("mots_cles_aller_module");
    const char* f[] = {"WINDOW", "FENETRE", "****"};
    const char* a[] = {"GOTO", "ALLER", "***"};
    const char* m[] = {"GOTOMODULE", "ALLERMODULE", "****"};
    for (int i = 0; i < 3; ++i) {
        std::strcpy(fenetre[i], f[i]);
        std::strcpy(aller[i], a[i]);
        std::strcpy(module[i], m[i]);
    }
}

// Runs one test body with tables of its own and the keywords already loaded, so that row numbers
// and counts start afresh for each call. An ASSERT that fails inside the body leaves only that
// lambda; the checks on the run below are still made.
template <class F>
void dans_un_run(F corps)
{
    qor_run r = qor_lancer({}, [&] {
        // Built inside the run's body and destroyed when that body returns, before the count of
        // remaining blocks is checked.
        tables_run t;
        mots_cles();
        corps();
    });
    // Without this check, a run that stopped before its body would pass with none of the body's
    // expectations evaluated.
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(B2Fenetres, AListedStatementGivesAMasterWindowAndItsDetails)
{
    dans_un_run([] {
        int32_t t = table_gen("orders_root");
        module_gen("Sales");
        courant("gen_module_courant") = 0;
        // The statement yields the names Orders, id, Lines and notes. Row 0 is the window itself,
        // rows 1 and 2 are the two listed ones; id gives no window. One action serves all three.
        fenetre_action_ajouter("orders", "ord", "", "orders_root", 1, "WINDOW Orders(id).{Lines, notes}");
        ASSERT_EQ(nb("gen_fenetre"), 3);
        ASSERT_EQ(nb("gen_action"), 1);
        gen_fenetre_ligne f = lire<gen_fenetre_ligne>("gen_fenetre", 0);
        EXPECT_STREQ(f.nom, "orders");
        EXPECT_STREQ(f.table_nom_code, "ord");
        EXPECT_EQ(f.table, t);
        EXPECT_EQ(f.genre, 2);
        EXPECT_EQ(f.nb_sous_fenetres, 2);
        EXPECT_EQ(f.action, 0);
        EXPECT_EQ(f.mode, 1);
        gen_action_ligne a = lire<gen_action_ligne>("gen_action", 0);
        EXPECT_STREQ(a.nom, "orders");
        // With an empty description the title is the target as typed, while the action's name is
        // its lower-case form.
        EXPECT_STREQ(a.titre, "Orders");
        EXPECT_EQ(a.genre, 2);
        EXPECT_EQ(a.mode, 1);
        EXPECT_EQ(courant("gen_action_courante"), 0);
        // Listed names are stored in lower case too (Lines becomes lines), in the order of the
        // list. They have no table yet: -1 stays until a statement for that window brings its root
        // table.
        const char* details[] = {"lines", "notes"};
        for (int i = 0; i < 2; ++i) {
            gen_fenetre_ligne d = lire<gen_fenetre_ligne>("gen_fenetre", 1 + i);
            EXPECT_STREQ(d.nom, details[i]);
            EXPECT_EQ(d.genre, 3);
            EXPECT_EQ(d.table, -1);
            EXPECT_EQ(d.action, 0);
            EXPECT_EQ(d.module, 0);
        }

        /* The listed window's own statement, later in the module, gives it its table and description. */
        courant("gen_action_courante") = -1;
        // The window is found by the first argument, lines, so row 1 is completed and no fourth
        // row appears. Its kind stays 3, although a plain statement such as this one would give a
        // new window kind 1.
        fenetre_action_ajouter("lines", "lin", "Order lines", "orders_root", 0, "WINDOW w_lines");
        EXPECT_EQ(nb("gen_fenetre"), 3);
        gen_fenetre_ligne d = lire<gen_fenetre_ligne>("gen_fenetre", 1);
        EXPECT_EQ(d.genre, 3);
        EXPECT_STREQ(d.table_nom_code, "lin");
        EXPECT_STREQ(d.description, "Order lines");
        EXPECT_EQ(d.table, t);
        // The current action was set to -1 before the call, so this 0 comes from the call: the
        // action of the window that was found becomes current, and w_lines gets none of its own.
        EXPECT_EQ(courant("gen_action_courante"), 0);

        /* A window that exists with another kind is left alone. */
        fenetre_action_ajouter("orders", "x", "", "orders_root", 0, "WINDOW w_other");
        EXPECT_EQ(nb("gen_fenetre"), 3);
        EXPECT_EQ(nb("gen_action"), 1);
        EXPECT_STREQ(lire<gen_fenetre_ligne>("gen_fenetre", 0).table_nom_code, "ord");
    });
}

TEST(B2Fenetres, TheDescriptionTitlesAListedWindowsAction)
{
    dans_un_run([] {
        module_gen("Sales");
        courant("gen_module_courant") = 0;
        // Same shape as the English statement with a braced list, but each listed name has its own
        // braces inside round brackets. It must give kind 2 as well.
        fenetre_action_ajouter("orders", "ord", "All orders", "none", 0, "FENETRE Orders(id).({a},{b})");
        gen_action_ligne a = lire<gen_action_ligne>("gen_action", 0);
        EXPECT_STREQ(a.titre, "All orders");
        EXPECT_EQ(a.genre, 2);
        /* The root table is not in the run. */
        EXPECT_EQ(lire<gen_fenetre_ligne>("gen_fenetre", 0).table, -1);
        EXPECT_EQ(courant("gen_table_courante"), -1);
    });
}

TEST(B2Fenetres, KindsOfSingleStatements)
{
    struct cas {
        const char* instruction;
        int32_t genre;
        const char* action;
    };
    // The name's prefix weighs more than the brackets: lup_city(x) is 5, not the 1 that round
    // brackets give Show(id). Braces give 4, and no brackets at all give 1. The action's name is
    // the target in lower case, not the window's name t.
    const cas cas_[] = {
        {"FENETRE Clients", 1, "clients"},
        {"WINDOW LUP_Country", 5, "lup_country"},
        {"window lup_city(x)", 5, "lup_city"},
        {"WINDOW Pick{Country}", 4, "pick"},
        {"WINDOW Show(id)", 1, "show"},
    };
    // Each case has its own run: the window is named t every time, so in a shared run the second
    // case would find the first one's window instead of adding a row.
    for (const cas& c : cas_) {
        dans_un_run([&] {
            module_gen("Sales");
            courant("gen_module_courant") = 0;
            fenetre_action_ajouter("t", "t", "", "", 0, c.instruction);
            ASSERT_EQ(nb("gen_fenetre"), 1) << c.instruction;
            EXPECT_EQ(lire<gen_fenetre_ligne>("gen_fenetre", 0).genre, c.genre) << c.instruction;
            ASSERT_EQ(nb("gen_action"), 1) << c.instruction;
            gen_action_ligne a = lire<gen_action_ligne>("gen_action", 0);
            EXPECT_STREQ(a.nom, c.action) << c.instruction;
            EXPECT_EQ(a.genre, c.genre) << c.instruction;
        });
    }
}

TEST(B2Fenetres, StatementsNamingOneTargetShareItsAction)
{
    dans_un_run([] {
        module_gen("Sales");
        module_gen("Stock");
        courant("gen_module_courant") = 0;
        fenetre_action_ajouter("a", "a", "", "", 0, "WINDOW Orders");
        fenetre_action_ajouter("b", "b", "", "", 1, "WINDOW orders(x)");
        fenetre_action_ajouter("c", "c", "Open orders", "", 0, "WINDOW ORDERS");
        // Orders, orders(x) and ORDERS differ in case and brackets only, so three windows share
        // one action. The second statement passes mode 1 and the third mode 0; the third alone has
        // a description.
        ASSERT_EQ(nb("gen_action"), 1);
        gen_action_ligne a = lire<gen_action_ligne>("gen_action", 0);
        /* Once set by a highlighted table, the mode stays; a later description retitles. */
        EXPECT_EQ(a.mode, 1);
        EXPECT_STREQ(a.titre, "Open orders");
        for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(lire<gen_fenetre_ligne>("gen_fenetre", i).action, 0);
        /* Another module has actions of its own. */
        courant("gen_module_courant") = 1;
        // Same window name and same target as the first statement, yet both are added again:
        // windows and actions are matched within the current module, so the counts go from 3 to 4
        // and from 1 to 2.
        fenetre_action_ajouter("a", "a", "", "", 0, "WINDOW Orders");
        EXPECT_EQ(nb("gen_action"), 2);
        EXPECT_EQ(nb("gen_fenetre"), 4);
    });
}

TEST(B2Fenetres, StatementsThatAddNoAction)
{
    dans_un_run([] {
        module_gen("Sales");
        courant("gen_module_courant") = 0;
        /* Refused by the parser, or empty: nothing at all. */
        for (const char* refuse : {"WINDOW Pick(Country}", "WINDOW a b", "", "   "}) {
            // Both tables of the run are still empty here, so a window added before the statement
            // was refused would show up in the count.
            fenetre_action_ajouter("t", "t", "", "", 0, refuse);
            EXPECT_EQ(nb("gen_fenetre"), 0) << refuse;
        }
        /* A keyword starting after the 24th character is not found: the window takes the
        ** action met last, here none yet, and the kind of the whole statement. */
        fenetre_action_ajouter("t1", "t1", "", "", 0, "GOTO abcdefghijklmnopqrstuvWINDOW");
        // Worked out: "GOTO " takes 5 characters and a to v 22, so WINDOW starts at the 28th. The
        // parser itself accepts the text as a GOTO, which is why a window is added at all.
        ASSERT_EQ(nb("gen_fenetre"), 1);
        EXPECT_EQ(nb("gen_action"), 0);
        gen_fenetre_ligne f = lire<gen_fenetre_ligne>("gen_fenetre", 0);
        EXPECT_EQ(f.action, -1);
        EXPECT_EQ(f.genre, 1);

        // Adds row 1 and action 0, a lookup, which then is the last action met. The next statement
        // is row 2: it takes over that action's number but must not take over its kind 5.
        fenetre_action_ajouter("t2", "t2", "", "", 0, "WINDOW LUP_zone");
        fenetre_action_ajouter("t3", "t3", "", "", 0, "GOTO abcdefghijklmnopqrstuvWINDOW");
        f = lire<gen_fenetre_ligne>("gen_fenetre", 2);
        EXPECT_EQ(f.action, 0);
        /* The earlier statement's lookup target does not make this one a lookup. */
        EXPECT_EQ(f.genre, 1);
    });
}

TEST(B2Fenetres, TheKindThatBracketsGive)
{
    dans_un_run([] {
        module_gen("Sales");
        courant("gen_module_courant") = 0;
        // Run first for what it leaves behind: the kind depends on the names of the last statement
        // parsed as well as on the text passed in. Pick is no lookup name, so the cases below show
        // the brackets alone.
        fenetre_action_ajouter("t", "t", "", "", 0, "WINDOW Pick(x)");
        // A closing bracket of the wrong sort, or one on its own, gives 0. A bracket that is
        // opened and not closed still gives 1, as does a text without brackets.
        const std::pair<const char*, int32_t> cas_[] = {
            {"(x)", 1}, {"{x}", 4}, {"(x}", 0}, {"{x)", 0}, {")", 0}, {"", 1}, {"  (x", 1},
            {"x) (y)", 1}, {"(é)", 1},
        };
        for (auto [texte, genre] : cas_) EXPECT_EQ(appel_genre_lire(texte), genre) << texte;
        fenetre_action_ajouter("u", "u", "", "", 0, "WINDOW lup_x");
        // The same "(x)" gave 1 in the table above; only the statement parsed in between has
        // changed, and its lup_ name now decides.
        EXPECT_EQ(appel_genre_lire("(x)"), 5);
    });
}

/* ---- navigation ---------------------------------------------------------- */

void navigation_ajouter(const char* texte) { symbole<void(const char*)>("_Z18navigation_ajouterPKc")(texte); }

TEST(B2Navigation, TextsResolveToActionsAndModules)
{
    dans_un_run([] {
        // The blanks around the name are deliberate: "allermodule Sales" must still find this
        // module.
        module_gen(" Sales  ");
        module_gen("Stock");
        // In each module the second action is the one made with the extra arguments 1, 1, and it
        // is the one a module target resolves to. In Stock that means w_stock, although w_item
        // comes first.
        int32_t commande = action_gen(0, "w_order");
        int32_t client = action_gen(0, "w_client", 1, 1);
        action_gen(1, "w_item");
        int32_t stock = action_gen(1, "w_stock", 1, 1);
        // With this single row in the table, the navigations below are expected to carry action 1,
        // not the row's zero-based index 0.
        gen_action_fenetre_ligne af{};
        ajouter("gen_action_fenetre", af);
        courant("gen_module_courant") = 0;
        courant("gen_action_courante") = commande;
        courant("gen_fenetre_courante") = 7;
        struct cas {
            const char* texte;
            int32_t module_cible, action_cible;
        };
        // A GOTO text keeps the current module, 0, even when no action is found; a GOTOMODULE text
        // that names no known module gets -1 for both targets. The keyword may stand inside the
        // text, in any case, and the name ends at the next blank.
        const cas cas_[] = {
            {"GOTOMODULE stock", 1, stock},
            {"Go: allermodule Sales", 0, client},
            {"goto w_client", 0, client},
            {"ALLER W_Client then more", 0, client},
            {"GOTO w_order", 0, -1},          /* the action's own window */
            {"GOTO w_item", 0, -1},           /* an action of another module */
            {"GOTO", 0, -1},
            {"GOTO  w_client", 0, -1},        /* the first blank is the word */
            {"GOTOMODULE nowhere", -1, -1},
            {"GOTOMODULE", -1, -1},
            {"open w_client", 0, -1},
        };
        // All texts are recorded first, with the module, action and window current at that moment,
        // and resolved in one pass afterwards. The rows keep the order of the cases, which the
        // loop below relies on.
        for (const cas& c : cas_) navigation_ajouter(c.texte);
        symbole<void()>("_Z19navigation_resoudrev")();
        ASSERT_EQ(nb("gen_navigation"), int32_t(std::size(cas_)));
        for (int32_t i = 0; i < nb("gen_navigation"); ++i) {
            gen_navigation_ligne n = lire<gen_navigation_ligne>("gen_navigation", i);
            EXPECT_STREQ(n.texte, cas_[i].texte);
            EXPECT_EQ(n.action, 1);
            EXPECT_EQ(n.module, 0);
            EXPECT_EQ(n.action_source, commande);
            EXPECT_EQ(n.fenetre, 7);
            EXPECT_EQ(n.module_cible, cas_[i].module_cible) << cas_[i].texte;
            EXPECT_EQ(n.action_cible, cas_[i].action_cible) << cas_[i].texte;
        }
    });
}

TEST(B2Navigation, ALongTextIsCutToItsField)
{
    dans_un_run([] {
        module_gen("m");
        courant("gen_module_courant") = 0;
        // 105 characters in all. The 83 that are kept are "GOTO " and 78 times the letter a,
        // followed by the terminating zero that the comparison below needs.
        std::string long_ = "GOTO " + std::string(100, 'a');
        navigation_ajouter(long_.c_str());
        symbole<void()>("_Z19navigation_resoudrev")();
        gen_navigation_ligne n = lire<gen_navigation_ligne>("gen_navigation", 0);
        EXPECT_EQ(std::string(n.texte), long_.substr(0, 83));
        EXPECT_EQ(n.action_cible, -1);
    });
}

/* ---- lookups of the windows of actions ------------------------------------ */

void fenetre_action_generer(int32_t m, int32_t a, int32_t g)
{
    symbole<void(int32_t, int32_t, int32_t)>("_Z22fenetre_action_genereriii")(m, a, g);
}
void fenetre_appel_generer(int32_t mode, int32_t r, int32_t m, int32_t a)
{
    symbole<void(int32_t, int32_t, int32_t, int32_t)>("_Z21fenetre_appel_genereriiii")(mode, r, m, a);
}

void regle(int32_t champ, int32_t code, const char* texte)
{
    gen_regle_champ_ligne r{};
    r.champ = champ;
    r.code = code;
    copier(r.texte, texte);
    ajouter("gen_regle_champ", r);
}
// Makes a field marked as a lookup, with a rule of code 3 naming the target action. A null target
// leaves the mark without a rule, so that a test can attach another one.
int32_t champ_recherche(int32_t fenetre, int32_t colonne, const char* cible, int32_t cache = 0)
{
    int32_t c = champ_gen(fenetre, "f", colonne);
    gen_champ_ligne l = lire<gen_champ_ligne>("gen_champ", c);
    l.regle_lookup = 1;
    l.cache = cache;
    // The row was read back and is written whole, so the values champ_gen gave the other columns
    // are kept.
    vec_trf(qor_ctx(), table("gen_champ"), uint32_t(c), &l, VEC_ECRIRE);
    if (cible) regle(c, 3, cible);
    return c;
}
void categorie(int32_t fenetre, const char* c)
{
    gen_action_fenetre_ligne a{};
    a.fenetre = fenetre;
    copier(a.categorie, c);
    ajouter("gen_action_fenetre", a);
}

TEST(B2Recherches, DetailWindowsOfferTheirActionsAndLookupsAreRegistered)
{
    dans_un_run([] {
        int32_t commandes = table_gen("orders");
        int32_t lignes = table_gen("lines");
        int32_t clients = table_gen("customers");
        int32_t c_client = colonne_gen(commandes, "customer_id", 1, 4, 0, 2);
        int32_t l_client = colonne_gen(lignes, "customer_id", 1, 4, 0, 2);
        int32_t id = colonne_gen(clients, "id", 1, 4);
        // These two keys tie customer_id in orders and in lines to customers.id; the links
        // expected below take their target table and column from that pair.
        cle_etrangere_gen("customers", "orders", "id", "customer_id");
        cle_etrangere_gen("customers", "lines", "id", "customer_id");
        module_gen("Sales");
        int32_t a_commandes = action_gen(0, "orders", 2);
        int32_t a_clients = action_gen(0, "Customers", 5);
        int32_t maitre = fenetre_gen(0, a_commandes, "orders", commandes, 2, "orders");
        int32_t offre = fenetre_gen(0, a_commandes, "lines", lignes, 3, "lines");
        int32_t rien = fenetre_gen(0, a_commandes, "notes", lignes, 3, "notes");
        int32_t sans_code = fenetre_gen(0, a_commandes, "other", lignes, 3, "");
        int32_t recherche = fenetre_gen(0, a_clients, "customers", clients, 5, "customers");
        gen_fenetre_ligne r = lire<gen_fenetre_ligne>("gen_fenetre", rien);
        // A value no category here would give, so that a window left untouched can be told from
        // one reset to 0.
        r.actions = 99;
        vec_trf(qor_ctx(), table("gen_fenetre"), uint32_t(rien), &r, VEC_ECRIRE);
        // ADD, DET and a second add in lower case must end as 17, that is 16 + 1: the repeated
        // category is not counted twice.
        categorie(offre, "ADD");
        categorie(offre, "DET");
        categorie(offre, "add");
        categorie(rien, "QUE");
        categorie(sans_code, "ADD");

        // The trailing blanks must not prevent the match with the action Customers. Of the seven
        // lookup fields made here, only this one and f_offre are to give a link.
        int32_t f_maitre = champ_recherche(maitre, c_client, "Customers  ");
        champ_recherche(maitre, c_client, "Customers", 1);        /* hidden */
        int32_t autre_regle = champ_recherche(maitre, c_client, nullptr);
        regle(autre_regle, 9, "Customers");                      /* not a lookup rule */
        champ_recherche(maitre, c_client, "Nobody");
        int32_t f_offre = champ_recherche(offre, l_client, "Customers");
        champ_recherche(rien, l_client, "Customers");
        champ_recherche(sans_code, l_client, "Customers");
        // The lookup window's field on customers.id. Both links must point to it as their target
        // field, whichever window they start from.
        int32_t cible = champ_gen(recherche, "id", id, 1, 4);

        fenetre_action_generer(0, a_commandes, 1);                /* no window of that kind */
        EXPECT_EQ(nb("gen_lien"), 0);
        fenetre_action_generer(0, a_commandes, 2);
        EXPECT_EQ(lire<gen_fenetre_ligne>("gen_fenetre", offre).actions, 17);
        EXPECT_EQ(lire<gen_fenetre_ligne>("gen_fenetre", rien).actions, 99);
        EXPECT_EQ(lire<gen_fenetre_ligne>("gen_fenetre", sans_code).actions, 0);
        ASSERT_EQ(nb("gen_lien"), 2);
        gen_lien_ligne l = lire<gen_lien_ligne>("gen_lien", 0);
        EXPECT_EQ(l.champ, f_maitre);
        EXPECT_EQ(l.fenetre, maitre);
        EXPECT_EQ(l.action_fenetre, a_commandes);
        EXPECT_EQ(l.action_recherche, a_clients);
        EXPECT_EQ(l.fenetre_recherche, recherche);
        EXPECT_EQ(l.table_cible, clients);
        EXPECT_EQ(l.colonne_cible, id);
        EXPECT_EQ(l.champ_cible, cible);
        l = lire<gen_lien_ligne>("gen_lien", 1);
        EXPECT_EQ(l.champ, f_offre);
        EXPECT_EQ(l.fenetre, offre);
        EXPECT_EQ(l.champ_cible, cible);
    });
}

TEST(B2Recherches, WindowsOfCallsInBracesAndOfLookupActions)
{
    dans_un_run([] {
        int32_t commandes = table_gen("orders");
        int32_t clients = table_gen("customers");
        int32_t c_client = colonne_gen(commandes, "customer_id", 1, 4, 0, 2);
        colonne_gen(clients, "id", 1, 4);
        cle_etrangere_gen("customers", "orders", "id", "customer_id");
        module_gen("Sales");
        int32_t a_appel = action_gen(0, "pick", 4);
        int32_t a_clients = action_gen(0, "customers", 5);
        int32_t appel = fenetre_gen(0, a_appel, "orders", commandes, 4, "orders");
        int32_t recherche = fenetre_gen(0, a_clients, "customers", clients, 5, "customers");
        // The rule names the action in lower case as it is stored; this is the one field of the
        // test that has both a lookup rule and a column under the foreign key of its window's
        // table.
        int32_t f = champ_recherche(appel, c_client, "customers");
        champ_recherche(recherche, c_client, "customers");

        // The action pick has only a window of kind 4, so the call with 1 as second argument finds
        // nothing; the next call differs in that argument alone and registers the link.
        fenetre_appel_generer(1, 1, 0, a_appel);                  /* no lookup window for that action */
        EXPECT_EQ(nb("gen_lien"), 0);
        fenetre_appel_generer(1, 0, 0, a_appel);
        ASSERT_EQ(nb("gen_lien"), 1);
        EXPECT_EQ(lire<gen_lien_ligne>("gen_lien", 0).champ, f);
        /* The lookup window's own field is not on the key: no link. */
        fenetre_appel_generer(0, 1, 0, a_clients);
        // The count runs on from the previous call, so 1 means that nothing was added.
        EXPECT_EQ(nb("gen_lien"), 1);
    });
}

}  // namespace
