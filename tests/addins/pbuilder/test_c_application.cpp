/*
** The application run and the procedures that tie the forms together: the
** forms of chosen modules only, registered in generation order and called
** by Create_Form; the menu form's buttons from the menu entries; the
** business-rule form; and Create_Data's testing rows: parents first, values
** by type and precision, long statements continued, CR LF throughout.
*/
#include "tests/addins/pbuilder/c_essai.h"

namespace {

using namespace c_essai;

/* Every LF of the file comes after a CR, and no CR stands alone. */
bool crlf_partout(const std::string& s)
{
    // Checks both directions, so "\r\r\n" fails at its first CR and a leading LF fails too. The
    // tests on i come first because they guard the reads of the neighbouring characters. An empty
    // text passes.
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) return false;
        if (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n')) return false;
    }
    return true;
}

// Returns the text from "Sub nom()" up to the next line that starts with "Sub ", including the
// line end before it, or up to the end for the last procedure. "End Sub" does not stop the search.
// An absent procedure gives an empty string, so a later find fails instead of throwing. Expects
// text already passed through lf.
std::string procedure(const std::string& s, const char* nom)
{
    size_t p = s.find(std::string("Sub ") + nom + "()");
    if (p == std::string::npos) return {};
    size_t f = s.find("\nSub ", p + 1);
    return s.substr(p, f == std::string::npos ? std::string::npos : f + 1 - p);
}

TEST(CApplication, ChosenModulesGetFormsCalledInOrderAndAMenuOfTheirEntries)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        tables t(m.b);
        int32_t orders = t.table("orders"), customer = t.table("customer");
        int32_t o_id = t.colonne(orders, "id", "INTEGER", 4, 1, true);
        int32_t c_id = t.colonne(customer, "id", "INTEGER", 4, 1, true);
        // The leading slash marks cli as not chosen; its window w3 is complete otherwise, so
        // nothing but the slash can keep its form out.
        int32_t ord = t.module("ord", m.schema), cli = t.module("/cli", m.schema), ven = t.module("ven", m.schema);
        int32_t a1 = t.action(ord, "orders", "Orders to deliver", 1);
        int32_t a2 = t.action(ord, "customers", "A caption of forty characters, not fewer", 1);
        int32_t a3 = t.action(cli, "clients", "Clients", 1);
        // Kind 5 is a lookup: its form gets the suffix "_Lup" and is still created, but the menu
        // has no button for it.
        int32_t a4 = t.action(ven, "lookup", "Lookup", 5);
        int32_t w1 = t.fenetre(ord, a1, orders, 1, "orders");
        // The final 0 leaves this window without the highlight, which is why the "customers" entry
        // is expected to open ord_orders and not ord_customer.
        int32_t w2 = t.fenetre(ord, a2, customer, 1, "customer", 0);
        int32_t w3 = t.fenetre(cli, a3, customer, 1, "customer");
        int32_t w4 = t.fenetre(ven, a4, customer, 5, "customer", 0);
        for (auto [w, c] : {std::pair{w1, o_id}, std::pair{w2, c_id}, std::pair{w3, c_id}, std::pair{w4, c_id}})
            t.champ(w, c, "Id", 4, 1);
        // Written into the run's own buffer with a capital on purpose: the run lower-cases it in
        // place, and the menu title shows the result.
        std::strcpy(PB(nom_application)[0], "Sales");
        *PB(gen_opt_regles) = 1;
        std::string brut = sortie([] { PB(application_generer)("ignored.txt"); });
        // Has to look at the raw output, since the comparisons below use the copy whose line ends
        // lf has reduced to LF.
        EXPECT_TRUE(crlf_partout(brut));
        const std::string s = lf(brut);
        EXPECT_STREQ(PB(nom_application)[0], "sales") << "lower-cased by the run";
        EXPECT_STREQ(PB(cnx_systeme)[0], "WATCOM");
        EXPECT_EQ(*PB(objets_generes), 0u) << "the register lives for the run";
        EXPECT_EQ(s.find("Sub cli_customer()"), std::string::npos) << "a module not chosen gets no form";
        // Calls follow the order in which the windows were added, with the module name as prefix.
        EXPECT_EQ(procedure(s, "Create_Form"),
                  "Sub Create_Form()\n\t' \n\tord_orders\n\tord_customer\n\tven_customer_Lup\n"
                  "\tMsgBox (\"Execution completed\")\n\n\nEnd Sub\n\n");
        const std::string menu = procedure(s, "Create_Menu");
        /* The two entries of ord open its first highlighted window; the lookup action has none. */
        EXPECT_NE(menu.find("Set frm = CreateForm(, \"Menu\")\n\tWith frm\n\t\t.Caption = \"Menu Selection\"\n"
                            "\t\t.RecordSelectors = False\n\t\t.NavigationButtons = False\n\tEnd With\n"),
                  std::string::npos) << menu;
        EXPECT_NE(menu.find("\"\", 440, 200, 6620, 540)\n\tWith ctlEtiquette\n\t\t.Name = \"Menu_lbl\"\n"
                            "\t\t.Caption = \"sales\"\n\t\t.TextAlign = 2\n\t\t.FontSize = 18\n\t\t.FontWeight=400\n"),
                  std::string::npos) << menu;
        // Buttons start at 1000. A 17-character caption gives a height of 540, and the next button
        // comes 600 lower.
        EXPECT_NE(menu.find("1440, 1000, 4620, 540)\n\tWith ctlText\n\t\t.Caption = \"Orders to deliver\"\n"
                            "\t\t.Name = \"ord_orders_bt\""),
                  std::string::npos) << menu;
        // The caption has exactly 40 characters and already gets the taller button, 825 instead of
        // 540. The name is the same as the first button's because both entries lead to the same
        // window.
        EXPECT_NE(menu.find("1440, 1600, 4620, 825)\n\tWith ctlText\n\t\t.Caption = \"A caption of forty characters, "
                            "not fewer\"\n\t\t.Name = \"ord_orders_bt\""),
                  std::string::npos) << menu;
        // The generated Basic holds this line inside a string literal, where a quote is written
        // twice.
        EXPECT_NE(menu.find("\"\tDoCmd.OpenForm \"\"ord_orders\"\"\" & vbCrLf & _"), std::string::npos);
        EXPECT_NE(menu.find("1440, 3170,400, 315)\n\tWith ctlText\n\t\t.Name = \"Displ_BR\""), std::string::npos)
            << "the business-rule box 685 below the next button's place (1600 + 885)";
        EXPECT_NE(menu.find("DoCmd.Rename \"Menu\", acForm, nomForm\n\nEnd Sub\n"), std::string::npos);
        const std::string regles = procedure(s, "Create_BR_Display");
        EXPECT_NE(regles.find("\n\t' Business_rule Data window\n"), std::string::npos);
        EXPECT_NE(regles.find("CONSTRAINT PRIM_BR PRIMARY KEY (Object_name, Action));\"\nEnd Sub"), std::string::npos);
        // Nine characters are the CR, the LF and the seven of "End Sub".
        EXPECT_EQ(brut.substr(brut.size() - 9), "\r\nEnd Sub") << "the last block ends without a line end";
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(CApplication, NoChosenModuleStillGivesTheTwoProcedures)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        tables t(m.b);
        int32_t orders = t.table("orders");
        int32_t o_id = t.colonne(orders, "id", "INTEGER", 4, 1, true);
        // The sole module is not chosen, although it has an action, a window and a field that
        // would otherwise give a form.
        int32_t cli = t.module("/cli", m.schema);
        int32_t a = t.action(cli, "orders", "Orders", 1);
        t.champ(t.fenetre(cli, a, orders, 1, "orders"), o_id, "Id", 4, 1);
        const std::string s = lf(sortie([] { PB(application_generer)(""); }));
        // The first "Sub " before Create_Form must be that of Create_Menu, so no form procedure
        // comes ahead of it.
        EXPECT_EQ(s.substr(0, s.find("Sub Create_Form()")).find("Sub "), s.find("Sub Create_Menu()"));
        EXPECT_EQ(s.find("_bt"), std::string::npos) << "a menu form without entries";
        // Same frame as with forms, with nothing between the comment line and the message.
        EXPECT_EQ(procedure(s, "Create_Form"),
                  "Sub Create_Form()\n\t' \n\tMsgBox (\"Execution completed\")\n\n\nEnd Sub\n\n");
        // gen_opt_regles is not set in this test, unlike the previous one, so the business-rule
        // form is left out.
        EXPECT_EQ(s.find("Create_BR_Display"), std::string::npos);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(CApplication, TestingDataFillParentsFirstWithValuesByType)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        tables t(m.b);
        /* C references B, and is listed first. */
        int32_t c = t.table("c"), b = t.table("b");
        // Without a precision the values count from 0, so the ten rows run from 0 to 9.
        t.colonne(c, "id", "INTEGER", 0, 1, true);
        t.colonne(c, "code", "char", 5, 2);
        // Longer than the 20 characters a test value takes, so the expected text stops at 20,
        // while code fills its 5.
        t.colonne(c, "big", "CHAR", 40, 2);
        t.colonne(c, "memo", "text", 0, 2);
        // Precision 5 less 2 decimals leaves three digits before the point, so the first value is
        // 101.00, in line with the 101 of b's three-digit id.
        t.colonne(c, "price", "NUMERIC", 5, 1, false, 2);
        t.colonne(c, "two", "INTEGER", 2, 1);
        t.colonne(c, "day", "DATE", 0, 5);
        // Precision 8 still starts at 1001: the number does not grow to eight digits.
        t.colonne(c, "cost", "CURRENCY", 8, 1);
        int32_t parent = t.colonne(c, "parent", "INTEGER", 4, 1);
        t.colonne(b, "id", "INTEGER", 3, 1, true);
        /* parent: a nullable member of the table's key to itself. */
        const uint32_t no = uint32_t(t.lire<gen_colonne_ligne>(PB(gen_colonne), parent).no_colonne);
        gen_colonne_sql_ligne p = t.lire<gen_colonne_sql_ligne>(PB(gen_colonne_sql), int32_t(no));
        p.classe_cle = 2;
        vec_trf(ctx(), *PB(gen_colonne_sql), no, &p, VEC_ECRIRE);
        t.cle_etrangere("b", "c", "id", "code");
        // A key from c to itself must not hold c back in the ordering, and its nullable member is
        // filled with NULL, so no row depends on another of the same table.
        t.cle_etrangere("c", "c", "id", "parent");
        /* A wide table: its statements continue past 200 characters. */
        int32_t w = t.table("wide");
        for (int i = 0; i < 12; ++i) t.colonne(w, ("t" + std::to_string(i)).c_str(), "CHAR", 20, 2);
        std::string brut = sortie([] { PB(donnees_test_generer)(); });
        EXPECT_TRUE(crlf_partout(brut));
        const std::string s = lf(brut);
        // Deletes run in the reverse of the insert order, children before parents, so that no row
        // is removed while another still refers to it. The comparison covers the first two of b's
        // rows.
        const std::string debut = "\nSub Create_Data()\n\n"
                                  "CurrentDB.Execute \"DELETE FROM [wide];\"\n\n"
                                  "CurrentDB.Execute \"DELETE FROM [c];\"\n\n"
                                  "CurrentDB.Execute \"DELETE FROM [b];\"\n\n"
                                  "CurrentDB.Execute \"INSERT INTO [b] VALUES (101);\"\n"
                                  "CurrentDB.Execute \"INSERT INTO [b] VALUES (102);\"\n";
        EXPECT_EQ(s.substr(0, debut.size()), debut);
        EXPECT_NE(s.find("CurrentDB.Execute \"INSERT INTO [c] VALUES (0,'AAAAA','AAAAAAAAAAAAAAAAAAAA','A',101.00,11,"
                         "'1995-01-01',1001,NULL);\"\n"),
                  std::string::npos) << s;
        // The tenth and last row: the letter has moved from A to J and the numbers and the day by
        // nine. The empty line after it closes the table's block.
        EXPECT_NE(s.find("VALUES (9,'JJJJJ','JJJJJJJJJJJJJJJJJJJJ','J',110.00,20,'1995-01-10',1010,NULL);\"\n\n"),
                  std::string::npos);
        // A value takes 23 characters with its quotes and comma. Eight make 184 and nine make 207,
        // so the break past 200 falls after the ninth and leaves three for the next line.
        const std::string ligne = std::string("'") + std::string(20, 'A') + "',";
        std::string attendu = "CurrentDB.Execute \"INSERT INTO [wide] VALUES (";
        for (int i = 0; i < 9; ++i) attendu += ligne;
        attendu += " _ \n\t& \"";
        for (int i = 0; i < 3; ++i) attendu += ligne;
        // Drops the comma after the twelfth value, where the closing bracket goes. The comma
        // before the break stays.
        attendu.pop_back();
        attendu += ");\"\n";
        EXPECT_NE(s.find(attendu), std::string::npos) << s;
        const std::string fin = "JJJJ');\"\n\n\tMsgBox (\"Execution completed\")\n\n\nEnd Sub";
        // Must stop the test here if the text is shorter: the subtraction below is unsigned and
        // would wrap to a huge position.
        ASSERT_GE(s.size(), fin.size());
        EXPECT_EQ(s.substr(s.size() - fin.size()), fin);
        // The tables were added as c, b, wide, so finding b first shows that the generator
        // reordered gen_table_sql itself and not a private copy.
        std::vector<std::string> ordre;
        for (int32_t i = 0; i < 3; ++i) ordre.push_back(t.lire<gen_table_sql_ligne>(PB(gen_table_sql), i).nom_code);
        EXPECT_EQ(ordre, (std::vector<std::string>{"b", "c", "wide"})) << "the order stays for the run";
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
