/*
** The MS Access form procedures: the tables a window's query reads and
** their joins (the window's table on the preserved side), the sort order,
** the reviewed procedures of a small module (a master window with a lookup,
** an option group, a memo and a sub-form, its detail window, the lookup
** window with its double-click code), and the head of a procedure by the
** window's name, operations, user and font.
*/
#include "tests/addins/pbuilder/c_essai.h"

namespace {

using namespace c_essai;

/* customer <- orders <- lines, and x <-> y, in the model and in the tables. */
struct ventes {
    // Row numbers returned by the tables builder, which the tests hand to fenetre and champ. They
    // are not the ii handles of the model: those stay local to ventes_creer.
    int32_t customer, orders, lines, x, y;
    // The prefix tells the owning table: c_ for customer, o_ for orders, l_ for lines, x_ and y_
    // for the two tables that reference each other.
    int32_t c_id, c_name, o_id, o_cust, o_date, o_status, o_note, l_no, l_order, l_qty, x_id, x_y, y_id, y_x;
    int32_t module;
};

// Describes the same five tables twice under the same names: in the model with keys and foreign
// keys, and in the tables with full columns. The model gets just the columns that take part in a
// key, so name, date, status, note, line_no and qty exist in the tables alone. A join column
// renamed on one side must be renamed on the other.
ventes ventes_creer(pb_essai::modele& m, tables& t)
{
    ventes v{};
    ii cu = m.table("customer", "customer"), od = m.table("orders", "orders"), li = m.table("lines", "lines");
    ii tx = m.table("x", "x"), ty = m.table("y", "y");
    ii cid = m.colonne(cu, "id", "Number"), oid = m.colonne(od, "id", "Number"), ocu = m.colonne(od, "cust_id", "Number");
    ii lor = m.colonne(li, "order_id", "Number"), xid = m.colonne(tx, "id", "Number"), xy = m.colonne(tx, "y_id", "Number");
    ii yid = m.colonne(ty, "id", "Number"), yx = m.colonne(ty, "x_id", "Number");
    // The four keys are made before any foreign key because fk takes the referenced table's key as
    // an argument. For x and y this order is unavoidable: each one's foreign key needs the other's
    // key.
    ii kc = m.cle(cu, "PK_C", 0, 0, {cid}), ko = m.cle(od, "PK_O", 0, 0, {oid});
    ii kx = m.cle(tx, "PK_X", 0, 0, {xid}), ky = m.cle(ty, "PK_Y", 0, 0, {yid});
    // The referencing table comes first here, then the referenced one and its key: orders.cust_id
    // points to customer.id.
    m.fk(od, cu, kc, "FK_O_C", {ocu});
    m.fk(li, od, ko, "FK_L_O", {lor});
    m.fk(tx, ty, ky, "FK_X_Y", {xy});
    m.fk(ty, tx, kx, "FK_Y_X", {yx});
    v.customer = t.table("customer");
    v.orders = t.table("orders");
    v.lines = t.table("lines");
    v.x = t.table("x");
    v.y = t.table("y");
    // The number after the length is the value class and has to fit the type: 1 for INTEGER and
    // DECIMAL, 2 for CHAR, 5 for DATE, 6 for MEMO. The fields added later repeat this class.
    v.c_id = t.colonne(v.customer, "id", "INTEGER", 4, 1, true);
    v.c_name = t.colonne(v.customer, "name", "CHAR", 30, 2);
    v.o_id = t.colonne(v.orders, "id", "INTEGER", 4, 1, true);
    v.o_cust = t.colonne(v.orders, "cust_id", "INTEGER", 4, 1);
    v.o_date = t.colonne(v.orders, "date", "DATE", 10, 5);
    v.o_status = t.colonne(v.orders, "status", "CHAR", 1, 2);
    v.o_note = t.colonne(v.orders, "note", "MEMO", 0, 6);
    v.l_no = t.colonne(v.lines, "line_no", "INTEGER", 4, 1, true);
    v.l_order = t.colonne(v.lines, "order_id", "INTEGER", 4, 1, true);
    v.l_qty = t.colonne(v.lines, "qty", "DECIMAL", 8, 1, false, 2);
    v.x_id = t.colonne(v.x, "id", "INTEGER", 4, 1, true);
    v.x_y = t.colonne(v.x, "y_id", "INTEGER", 4, 1);
    v.y_id = t.colonne(v.y, "id", "INTEGER", 4, 1, true);
    v.y_x = t.colonne(v.y, "x_id", "INTEGER", 4, 1);
    // The order is the reverse of fk above: the referenced table comes first, then the referencing
    // one, and the columns follow in the same order. Swapping them would turn the join round.
    t.cle_etrangere("customer", "orders", "id", "cust_id");
    t.cle_etrangere("orders", "lines", "id", "order_id");
    // Together with the next line this closes a cycle, so a join search starting from x finds two
    // ways to reach y.
    t.cle_etrangere("y", "x", "id", "y_id");
    t.cle_etrangere("x", "y", "id", "x_id");
    v.module = t.module("ord", m.schema);
    return v;
}

// Returns the join text of one window. The alias list is shared state: it is built for the window,
// read by the writer, then released, so a caller that wants to look at the list must build it
// again.
std::string from(tables& t, int32_t fenetre)
{
    // The writer receives bare pointers without a size, hence the large buffers. The second one is
    // filled with x so that the check below proves the writer emptied it, which a zeroed buffer
    // could not show.
    std::string texte(32000, '\0'), second(32000, 'x');
    PB(jointure_alias_construire)(fenetre);
    PB(access_jointures_ecrire)(fenetre, texte.data(), second.data(), 1);
    PB(jointure_alias_liberer)();
    EXPECT_EQ(second[0], '\0');
    (void)t;
    // Going through c_str cuts the 32000-character string at its first null; returning texte
    // itself would never compare equal to a short literal.
    return texte.c_str();
}

TEST(CFormulaire, TheQueryJoinsItsTablesWithTheWindowsTablePreserved)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        tables t(m.b);
        ventes v = ventes_creer(m, t);
        // Adds a field with length 10 and class 1 whatever the column's type, since the join and
        // sort checks depend on the column and on tri alone. A tri of 0 leaves the field out of
        // the sort order, 1 sorts ascending and 2 descending.
        auto f_ = [&](int32_t w, int32_t col, const char* lib, int32_t tri = 0) {
            return t.champ(w, col, lib, 10, 1, [&](gen_champ_ligne& c) { c.tri = tri; });
        };
        /* Fields of orders and of the customer it references. */
        int32_t w1 = t.fenetre(v.module, -1, v.orders, 1, "orders");
        f_(w1, v.o_id, "Id", 1), f_(w1, v.o_date, "Date", 2), f_(w1, v.c_name, "Name");
        // The window's table holds the foreign key and is written on the left, so LEFT JOIN keeps
        // an order whose customer is absent.
        EXPECT_EQ(from(t, w1), "[orders] LEFT JOIN [customer] ON [customer].id = [orders].cust_id");
        /* A customer window showing an order's field: every customer stays. */
        int32_t w2 = t.fenetre(v.module, -1, v.customer, 1, "customer");
        f_(w2, v.o_date, "Date"), f_(w2, v.c_name, "Name");
        // The referencing table is still written first, but the window's table now stands on the
        // right, so the join becomes RIGHT JOIN. An inner or left join would drop the customers
        // without orders.
        EXPECT_EQ(from(t, w2), "[orders] RIGHT JOIN [customer] ON [customer].id = [orders].cust_id");
        // The call to from released the list, so it is built again before its rows are read.
        PB(jointure_alias_construire)(w2);
        // A reference, not a copy: the checks for the lines window further down read the rebuilt
        // list through it.
        const auto& alias = *PB(alias_liste);
        ASSERT_EQ(alias.size(), 2u);
        EXPECT_STREQ(alias[0].nom, "customer") << "the window's table comes first";
        EXPECT_STREQ(alias[0].lettre, "B") << "and keeps its letter";
        // The window's first field is orders.date, so orders was met first and took A. Moving
        // customer to the front changes the position of the rows, not their letters.
        EXPECT_STREQ(alias[1].lettre, "A");
        PB(jointure_alias_liberer)();
        /* Its own table only: the plain list. */
        int32_t w3 = t.fenetre(v.module, -1, v.orders, 1, "orders2");
        f_(w3, v.o_id, "Id");
        EXPECT_EQ(from(t, w3), "[orders]");
        /* lines -> orders -> customer: orders joins in only when the module shows it. */
        int32_t w4 = t.fenetre(v.module, -1, v.lines, 1, "lines");
        f_(w4, v.l_no, "No"), f_(w4, v.c_name, "Name");
        PB(jointure_alias_construire)(w4);
        std::vector<std::string> noms;
        for (const alias_ligne& a : alias) noms.push_back(std::string(a.nom) + a.lettre);
        // No field of this window belongs to orders. It is added last, with letter C, as the
        // bridge between lines and customer, which have no direct foreign key.
        EXPECT_EQ(noms, (std::vector<std::string>{"linesA", "customerB", "ordersC"}));
        PB(jointure_alias_liberer)();
        // These two are the module's windows on orders. Moving them to module 99 leaves the module
        // with none, which is the condition for the bridge to disappear. The row read is a local
        // copy, so it takes effect once vec_trf has written it back.
        for (int32_t w : {w1, w3}) {
            gen_fenetre_ligne f = t.lire<gen_fenetre_ligne>(PB(gen_fenetre), w);
            f.module = 99;
            vec_trf(ctx(), *PB(gen_fenetre), uint32_t(w), &f, VEC_ECRIRE);
        }
        PB(jointure_alias_construire)(w4);
        EXPECT_EQ(alias.size(), 2u) << "no window of the module on orders";
        PB(jointure_alias_liberer)();
        /* Two tables that reference each other are joined once. */
        int32_t w5 = t.fenetre(v.module, -1, v.x, 1, "x");
        f_(w5, v.x_id, "Id"), f_(w5, v.y_id, "Other");
        // Both x.y_id and y.x_id could link the two tables; the expected join uses the reference
        // held by the window's own table and ignores the one coming back.
        EXPECT_EQ(from(t, w5), "[x] LEFT JOIN [y] ON [y].id = [x].y_id");
        /* The sort order of the first window. */
        std::string tri(32000, '\0');
        PB(order_by_ecrire)(w1, tri.data());
        EXPECT_STREQ(tri.c_str(), "[orders].id ASC, [orders].date DESC");
        // With a connection user set, names change from [orders].id to SALES.orders.id. It is set
        // last because the join texts expected above are written without a user.
        std::strcpy(PB(cnx_utilisateur)[0], "SALES");
        PB(order_by_ecrire)(w1, tri.data());
        EXPECT_STREQ(tri.c_str(), "SALES.orders.id ASC, SALES.orders.date DESC");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The small module of the reviewed procedures. */
struct module_ord {
    int32_t maitre, detail, recherche, clients;
};

// Builds on the tables of ventes_creer and returns the four windows. The master (kind 2) and the
// detail (kind 3) share one action, which is what pairs them; the lookup window (5) and the plain
// customer window (1) each have their own.
module_ord module_ord_creer(tables& t, const ventes& v)
{
    module_ord o{};
    int32_t a = t.action(v.module, "orders", "Orders", 2);
    int32_t a_lup = t.action(v.module, "customers", "Customers", 5);
    int32_t a_cli = t.action(v.module, "clients", "Clients", 1);
    o.maitre = t.fenetre(v.module, a, v.orders, 2, "orders");
    o.detail = t.fenetre(v.module, a, v.lines, 3, "lines");
    o.recherche = t.fenetre(v.module, a_lup, v.customer, 5, "customer");
    o.clients = t.fenetre(v.module, a_cli, v.customer, 1, "customer");
    t.operation(o.maitre, "ADD");
    t.operation(o.maitre, "CHG");
    t.operation(o.detail, "DEL");
    /* The master: a key, a looked-up reference, an option group, a memo, a date with a default. */
    t.champ(o.maitre, v.o_id, "Order", 6, 1, [](gen_champ_ligne& c) { c.tri = 1; });
    // regle_lookup marks the field as looked up; the gen_lien row added further down says which
    // window and which field supply its value, so the two must be kept together.
    int32_t cust = t.champ(o.maitre, v.o_cust, "Customer", 6, 1, [](gen_champ_ligne& c) { c.regle_lookup = 1; });
    gen_domaine_ligne d{};
    std::strcpy(d.nom, "state");
    d.genre_valeur = 2;
    t.ajouter(PB(gen_domaine), d);
    // Three values give three option buttons, numbered from zero: the test expects State0, State1
    // and State2. Adding a value here adds a button and changes the reviewed text.
    for (const char* val : {"S", "O", "C"}) {
        gen_domaine_valeur_ligne dv{};
        std::strcpy(dv.valeur, val);
        std::strcpy(dv.libelle, val);
        t.ajouter(PB(gen_domaine_valeur), dv);
    }
    // Domain 0 is the one just added, the first row of its table. Adding another domain before it
    // would shift the number.
    int32_t status = t.champ(o.maitre, v.o_status, "State", 1, 2, [](gen_champ_ligne& c) { c.no_domaine = 0; });
    // Property 4 is the edit style, set on the field itself; RB turns the field into an option
    // group.
    t.propriete(PB(gen_propriete_colonne), 4, status, 4, "RB");
    t.champ(o.maitre, v.o_note, "Note", 0, 6);
    int32_t date = t.champ(o.maitre, v.o_date, "Order \"date\"", 10, 5, [](gen_champ_ligne& c) { c.condition = 1; });
    // Rule 2 carries the default value, where the word date becomes Now(), and rule 9 the
    // condition that ends up in the WHERE clause of the form's query.
    t.regle(date, 2, "'date'");
    t.regle(date, 9, ">= '1995-01-01'");
    /* The detail: its lines, hung on the order. */
    t.champ(o.detail, v.l_no, "Line", 4, 1);
    // The detail must show this column's table: its foreign key to orders gives the sub-form its
    // link, id on the master's side and order_id on the child's.
    t.champ(o.detail, v.l_order, "Order", 4, 1);
    t.champ(o.detail, v.l_qty, "Quantity", 8, 1);
    /* The lookup window and the customer window. */
    int32_t cible = t.champ(o.recherche, v.c_id, "Id", 4, 1);
    t.champ(o.recherche, v.c_name, "Name", 30, 2, [](gen_champ_ligne& c) { c.arobase = 1; });
    t.champ(o.clients, v.c_id, "Id", 4, 1);
    gen_lien_ligne l{};
    // The link runs from the master's customer field to the id field of the lookup window. The
    // double-click code is derived from it: it copies Me!id into cust_id of the calling form.
    l.champ = cust;
    l.fenetre = o.maitre;
    l.action_fenetre = a;
    l.action_recherche = a_lup;
    l.table_cible = v.customer;
    l.colonne_cible = v.c_id;
    l.fenetre_recherche = o.recherche;
    l.champ_cible = cible;
    t.ajouter(PB(gen_lien), l);
    /* Navigation from the orders to the customers. */
    gen_navigation_ligne n{};
    std::strcpy(n.texte, "GOTO clients");
    n.module = v.module;
    n.action_source = a;
    n.fenetre = o.maitre;
    n.module_cible = v.module;
    // The target is the action of the plain customer window, so the master's navigation list
    // offers ord_customer and not the lookup form.
    n.action_cible = a_cli;
    t.ajouter(PB(gen_navigation), n);
    return o;
}

TEST(CFormulaire, ASmallModuleGivesTheReviewedProcedures)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        tables t(m.b);
        ventes v = ventes_creer(m, t);
        module_ord o = module_ord_creer(t, v);
        std::string texte = sortie([&] {
            // The customer window is not generated; it serves as the target of the navigation.
            for (int32_t w : {o.maitre, o.detail, o.recherche}) PB(acces_formulaire_generer)(v.module, w);
        });
        essai::comparer_fixture(texte, "addins/c_formulaires.txt");
        // An empty line ended by CR LF leaves a CR between two LF, so two adjacent LF can come
        // just from a line closed without its CR. This check and the fixture need the raw text;
        // the searches below work on the copy with plain LF.
        EXPECT_EQ(texte.find("\n\n"), std::string::npos) << "every line ends with CR LF";
        const std::string s = lf(texte);
        EXPECT_NE(s.find("Sub ord_orders()\n\t' orders Data window\n"), std::string::npos) << s;
        EXPECT_NE(s.find("Sub ord_customer_Lup()"), std::string::npos);
        EXPECT_NE(s.find(" FROM [orders]\""), std::string::npos) << "the master shows no other table";
        EXPECT_NE(s.find(" WHERE orders.date >=  1995-01-01\""), std::string::npos) << "a date's literal is not quoted";
        EXPECT_NE(s.find(".DefaultValue = \"Now()\""), std::string::npos);
        EXPECT_NE(s.find(".LinkMasterFields = \"id\"\n\t\t.LinkChildFields = \"order_id\""), std::string::npos);
        for (const char* bouton : {"\"State0\"", "\"State1\"", "\"State2\""})
            EXPECT_NE(s.find(std::string(".Name = ") + bouton), std::string::npos) << bouton;
        // The calling form's name is the seventh argument of OpenForm, OpenArgs, hence the run of
        // empty ones. The quotes are doubled because this code is itself written inside a Basic
        // string.
        EXPECT_NE(s.find("DoCmd.OpenForm \"\"ord_customer_Lup\"\", , , , , , \"\"ord_orders\"\""), std::string::npos);
        EXPECT_NE(s.find(".RowSourceType = \"Liste valeurs\"\n\t\t.RowSource = \"ord_customer\""), std::string::npos);
        EXPECT_NE(s.find("Forms!ord_orders.cust_id = Me!id\" _ \n\t\t& vbCrLf & \"Forms!ord_orders.name = Me!name"),
                  std::string::npos);
        // Generating a form stores the computed height in the window's row, so it can be read back
        // once the procedures have been written.
        EXPECT_EQ(t.lire<gen_fenetre_ligne>(PB(gen_fenetre), o.detail).hauteur, 78) << "tabular: one row's height";
        /* Three rows of (78 + 25), the memo's two lines of 65, and 40. */
        EXPECT_EQ(t.lire<gen_fenetre_ligne>(PB(gen_fenetre), o.maitre).hauteur, 3 * 103 + 2 * 65 + 40);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(CFormulaire, TheHeadFollowsTheWindowsNameOperationsUserAndFont)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        tables t(m.b);
        ventes v = ventes_creer(m, t);
        // The name has 33 characters. With sales_prod and an underscore before it the form's name
        // would have 44, and it is cut to 38, ending in name_3. The procedure and the Rename call
        // must be cut alike.
        int32_t longue = t.table("a_table_with_a_coded_name_33_long");
        int32_t col = t.colonne(longue, "id", "INTEGER", 4, 1, true);
        int32_t prod = t.module("sales_prod", m.schema);
        // The window is called long, yet the procedure's name is built from the module and the
        // table.
        int32_t w_long = t.fenetre(prod, -1, longue, 1, "long");
        t.champ(w_long, col, "Id", 4, 1);
        int32_t w = t.fenetre(v.module, -1, v.orders, 1, "orders");
        t.champ(w, v.o_id, "Id", 4, 1);
        t.champ(w, v.c_name, "Name", 30, 2);
        auto generer = [&](int32_t fenetre, int32_t module) {
            return lf(sortie([&] { PB(acces_formulaire_generer)(module, fenetre); }));
        };
        std::string s = generer(w_long, prod);
        EXPECT_NE(s.find("Sub sales_prod_a_table_with_a_coded_name_3()\n"), std::string::npos) << "38 characters";
        EXPECT_NE(s.find("DoCmd.Rename \"sales_prod_a_table_with_a_coded_name_3\", acForm"), std::string::npos);
        s = generer(w, v.module);
        // The window was given no operation, so adding, deleting and editing are all switched off.
        EXPECT_NE(s.find(".AllowAdditions = False\n\t\t.AllowDeletions = False\n\t\t.AllowEdits = False\n"),
                  std::string::npos) << s;
        EXPECT_NE(s.find("\tselect_string = select_string + \"[orders].id,\"\n"
                         "\tselect_string = select_string + \"[customer].name\"\n"),
                  std::string::npos);
        EXPECT_NE(s.find(".Enabled = False"), std::string::npos) << "neither ADD nor CHG";
        // From here on the user stays set, so the column list changes both its qualifier and its
        // layout: continued lines joined with & instead of repeated additions to select_string.
        std::strcpy(PB(cnx_utilisateur)[0], "SALES");
        s = generer(w, v.module);
        EXPECT_NE(s.find("\t& \"SALES.orders.id,\" _\n\t& \"SALES.customer.name\" _\n"), std::string::npos) << s;
        /* The font sizes the controls: a Mincho face by its double-byte name. */
        auto largeur_id = [&](const char* fonte) {
            t.propriete(PB(gen_propriete), 2, w, 12, fonte);
            std::string texte = generer(w, v.module);
            // The piece returned runs from the control's column name to the end of the next line,
            // where the position and size stand. The search starts 12 characters on to step over
            // the line feed inside the 10-character pattern. A missing control gives an empty
            // string, which fails the checks instead of throwing from substr.
            size_t p = texte.find("\"id\", _\n\t\t");
            return p == std::string::npos ? std::string() : texte.substr(p, texte.find('\n', p + 12) - p);
        };
        // Both calls add a font record to the same window, and the second result must follow the
        // second face. The widths are cut to whole numbers: 4 x 36.8 + 40 = 187.2 gives 187, and 4
        // x 36.0 + 40 gives 184.
        std::string ming = largeur_id("ms ming"), mincho = largeur_id("MS Mincho");
        EXPECT_NE(ming.find(",187, 78)"), std::string::npos) << ming << ": 4 x 36.8 + 40, Courier's 10 points";
        EXPECT_NE(mincho.find(",184, 78)"), std::string::npos) << mincho << ": 4 x 36.0 + 40, System's";
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(CFormulaire, AttachDetachAndNavigationCodeNameTheJoinColumns)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        tables t(m.b);
        ventes v = ventes_creer(m, t);
        int32_t a = t.action(v.module, "customers", "Customers", 2);
        int32_t a_lup = t.action(v.module, "pick", "Pick an order", 5);
        int32_t a_nav = t.action(v.module, "orders", "Orders", 1);
        int32_t maitre = t.fenetre(v.module, a, v.customer, 2, "customer");
        int32_t detail = t.fenetre(v.module, a, v.orders, 3, "orders");
        int32_t choix = t.fenetre(v.module, a_lup, v.orders, 5, "orders");
        int32_t commandes = t.fenetre(v.module, a_nav, v.orders, 1, "orders");
        t.champ(maitre, v.c_id, "Id", 4, 1);
        t.champ(maitre, v.c_name, "Name", 30, 2);
        t.champ(detail, v.o_id, "Order", 4, 1);
        // The field is a foreign key with a lookup, which would normally bring its own button; the
        // ATT operation below replaces that button.
        int32_t appelant = t.champ(detail, v.o_cust, "Customer", 4, 1, [](gen_champ_ligne& c) { c.regle_lookup = 1; });
        int32_t cible = t.champ(choix, v.o_id, "Order", 4, 1);
        t.champ(commandes, v.o_id, "Order", 4, 1);
        t.champ(commandes, v.o_cust, "Customer", 4, 1);
        // ATT and DET on the detail produce its Attach and Detach buttons. ATT on the lookup
        // window as well makes its code run an UPDATE instead of copying values into the caller.
        for (const char* c : {"ATT", "DET"}) t.operation(detail, c);
        t.operation(choix, "ATT");
        gen_lien_ligne l{};
        l.champ = appelant;
        l.fenetre = detail;
        l.action_recherche = a_lup;
        l.fenetre_recherche = choix;
        // The target is the id of the chosen order, not a customer: attaching changes cust_id in
        // the picked row, so the lookup has to identify that row.
        l.champ_cible = cible;
        t.ajouter(PB(gen_lien), l);
        gen_navigation_ligne n{};
        n.module = n.module_cible = v.module;
        n.action_source = a;
        n.fenetre = maitre;
        n.action_cible = a_nav;
        t.ajouter(PB(gen_navigation), n);
        const std::string s = lf(sortie([&] {
            // The order matters to the checks: the text cut at the detail's procedure also
            // contains the lookup's, which follows it.
            for (int32_t w : {maitre, detail, choix}) PB(acces_formulaire_generer)(v.module, w);
        }));
        /* The master opens the customer's orders, filtered on the join column. */
        EXPECT_NE(s.find("\"\t\tstLinkCriteria = \" & Chr(34) & \"cust_id = \" & Chr(34) & \" & Me!id &\"  & Chr(34) & "
                         "\" \" & Chr(34) & vbCrLf"),
                  std::string::npos) << s;
        /* The detail: Attach opens the lookup form of its rows, Detach empties the link. */
        const std::string d = s.substr(s.find("Sub ord_orders()"));
        EXPECT_NE(d.find(".Caption = \"Attach\"\n\t\t.Name = \"Attach_bt\""), std::string::npos) << d;
        EXPECT_NE(d.find("DoCmd.OpenForm \"\"ord_orders_Lup\"\", , , , , , \"\"ord_orders\"\""), std::string::npos);
        // Detaching keeps the order and empties its foreign key, found through the row's own id.
        EXPECT_NE(d.find("\"\tCurrentDb.Execute \"\"UPDATE [orders] SET cust_id = Null WHERE id = \"\" & Me!id\""),
                  std::string::npos);
        EXPECT_NE(d.find("code = \"Sub Form_Activate()\""), std::string::npos);
        // The search stops before the lookup's procedure, so that just the detail's controls are
        // examined.
        EXPECT_EQ(d.substr(0, d.find("Sub ord_orders_Lup")).find("cust_id_bt"), std::string::npos)
            << "no lookup button beside Attach";
        /* The lookup form attaches the chosen order to the master's customer. */
        EXPECT_NE(s.find("\"CurrentDb.Execute \"\"UPDATE [orders] SET cust_id = \"\" & Forms!ord_customer!id & "
                         "\"\" WHERE id = \"\" & Me!id\" & vbCrLf & _\n\t\t\"Forms!ord_customer!ord_orders.Form.Refresh\""),
                  std::string::npos) << s;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
