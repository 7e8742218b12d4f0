/*
** The frame of a PowerBuilder prototype: its objects in order with their
** paths and comments, the register's rows, the reviewed text of the whole
** frame of a small application (tests/fixtures/addins/d_cadre.txt), and
** what the version, the target system and the title property change.
*/
#include "tests/addins/pbuilder/d_essai.h"

namespace {

using namespace d_essai;

/* Two modules, one window on the menu each, and a lookup window that stays off it. */
void petite_application(tables& t, const ii& schema)
{
    int32_t orders = t.table("orders");
    t.colonne(orders, "id", "INTEGER", 4, 1, true);
    // The number that ends each action below decides whether it reaches the menu: 1 does, 5 marks
    // the lookup.
    int32_t cust = t.module("cust", schema), ord = t.module("ord", schema);
    t.action(cust, "w1", "Customers", 1);
    t.action(ord, "w2", "Orders", 1);
    t.action(ord, "lup", "Lookup", 5);
    // The objects take their names from the database name without its extension: w_sales,
    // w_sales_menu and sales. These connection settings are shared state and must be set before
    // the frame is generated.
    std::strcpy(PB(cnx_base)[0], "sales.db");
    std::strcpy(PB(cnx_utilisateur)[0], "dba");
    std::strcpy(PB(cnx_mot_passe)[0], "sql");
}

TEST(DCadre, ObjectsInOrderWithTheirRegisterRows)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        tables t(m.b);
        petite_application(t, m.schema);
        reglages(6);
        // Must exist before the generation starts, since its rows are read back afterwards.
        registre reg;
        const std::string s = lf(sortie([] { PB(cadre_application_generer)(1); }));
        // Several names occur twice because the frame writes two objects under one name, so the
        // order of the list is part of the check. It has 17 entries against 16 register rows: the
        // settings file is written without a row.
        EXPECT_EQ(objets(s), (std::vector<std::string>{"vq_retrieve_dw_sql", "vq_modify_dw_sql_condition",
                                                       "str_to_datetime", "valid_str", "valid_num_date",
                                                       "compute_expression", "column_validation", "m_template",
                                                       "w_sales", "m_main", "w_sales_menu", "w_sqlca", "m_main",
                                                       "w_sales_menu", "w_sales", "sales", "sales"}));
        // The second word tells apart objects that share a name: w_sales is registered as w_dc_m
        // and again as w_sales. The order also differs from the text in one place, with the menu
        // window registered before m_main.
        EXPECT_EQ(reg.lignes(),
                  (std::vector<std::string>{"50 get_sql vq_retrieve_dw_sql", "50 set_sql vq_modify_dw_sql_condition",
                                            "50 str_dt str_to_datetime", "50 valid_st valid_str",
                                            "50 valid_nu valid_num_date", "50 comp_exp compute_expression",
                                            "50 col_val column_validation", "31 m_qor_t m_template",
                                            "23 w_dc_m w_sales", "33 m_dc_m m_main", "23 w_dc_s w_sales_menu",
                                            "25 w_sqlca w_sqlca", "28 w_menu w_sales_menu", "34 m_main m_main",
                                            "24 w_sales w_sales", "1 sales sales"}));
        essai::comparer_fixture(s, "addins/d_cadre.txt");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(DCadre, WithoutAChosenModuleOnlyTheMenusAndTheSettings)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        tables t(m.b);
        petite_application(t, m.schema);
        reglages(6);
        registre reg;
        // Passing 0 leaves out the shared functions, the template and the connection window; the
        // settings file appears in the text but, again, not in the register.
        const std::string s = lf(sortie([] { PB(cadre_application_generer)(0); }));
        EXPECT_EQ(objets(s), (std::vector<std::string>{"m_main", "w_sales_menu", "sales"}));
        EXPECT_EQ(reg.lignes(), (std::vector<std::string>{"28 w_menu w_sales_menu", "34 m_main m_main"}));
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(DCadre, TheSettingsFileNamesTheDbms)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        tables t(m.b);
        *PB(gen_opt_menu) = 1;
        const struct {
            const char* systeme;
            const char* dbms;
        } cas[] = {{"WATCOM", "ODBC"}, {"ODBC", "ODBC"}, {"W", "ODBC"}, {"", "ODBC"}, {"SYBASE", "SYBASE"}};
        // The system name is set anew before each run. W becomes WATCOM and then ODBC, an empty
        // name also gives ODBC, and SYBASE passes through unchanged.
        for (const auto& c : cas) {
            std::strcpy(PB(cnx_systeme)[0], c.systeme);
            /* The whole run: it is the one that makes a system of one character WATCOM. */
            const std::string s = lf(sortie([] { PB(application_generer)(""); }));
            // The line feed closing the pattern makes the whole value count, so a longer name
            // beginning with ODBC would not match.
            EXPECT_NE(objet(s, "sales").find(std::string("\t' \n[sqlca]\ndbms=") + c.dbms + "\n"), std::string::npos)
                << c.systeme;
        }
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(DCadre, VersionFontsToolbarLinesAndTitle)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        tables t(m.b);
        petite_application(t, m.schema);
        // The two patterns differ in the line after the face name: a font family for the plain
        // versions, a character set for the double-byte ones. Both run on to FontPitch, so an
        // extra line between them would break the match.
        const char* const swiss = "string FaceName=\"Arial\"\nFontFamily FontFamily=Swiss!\nFontPitch";
        const char* const jis = "string FaceName=\"Arial\"\nFontCharSet FontCharSet=ShiftJIS!\nFontPitch";
        // Versions 30 to 60 expect the double-byte fonts, 5 and 6 the plain ones. The toolbar
        // lines are missing for 30 alone.
        const struct {
            int32_t version;
            bool double_octet, barre;
        } cas[] = {{30, true, false}, {40, true, true}, {50, true, true}, {60, true, true}, {5, false, true},
                   {6, false, true}};
        for (const auto& c : cas) {
            // A new register for each version, so that rows do not pile up from one pass to the
            // next.
            registre reg;
            reglages(c.version);
            const std::string s = lf(sortie([] { PB(cadre_application_generer)(1); }));
            const std::string w = objet(s, "w_sqlca");
            const std::string fonte = c.double_octet ? jis : swiss;
            size_t n = 0;
            for (size_t p = 0; (p = w.find(fonte, p)) != std::string::npos; ++p) ++n;
            EXPECT_EQ(n, 14u) << c.version << ": seven static texts and seven edits";
            // The count above shows that 14 controls use the right form; this shows that none uses
            // the other.
            EXPECT_EQ(w.find(c.double_octet ? swiss : jis), std::string::npos) << c.version;
            EXPECT_EQ(objet(s, "w_sales", true).find("toolbaritemvisible") != std::string::npos, c.barre) << c.version;
        }
        /* Static texts one below the other; only the password edit hides what is typed. */
        reglages(6);
        {
            registre reg;
            const std::string w = objet(lf(sortie([] { PB(cadre_application_generer)(1); })), "w_sqlca");
            // The labels are 128 units apart: 141 + 6 x 128 = 909 for the seventh.
            for (int y : {141, 269, 397, 525, 653, 781, 909})
                EXPECT_NE(w.find("int X=37\nint Y=" + std::to_string(y) + "\n"), std::string::npos) << y;
            size_t p = w.find("boolean PassWord=true");
            EXPECT_NE(p, std::string::npos);
            EXPECT_EQ(w.find("boolean PassWord=true", p + 1), std::string::npos);
            // The one PassWord line must lie after the start of sle_dbpass and before sle_logid,
            // which places it in the password edit. Reordering the edits in the generated window
            // would break these two checks.
            EXPECT_LT(w.rfind("type sle_dbpass", p), p);
            EXPECT_GT(w.find("type sle_logid", p), p);
        }
        // Property 32 at level 6 is the application's title, with -1 because it has no owner row.
        // The title is written between double quotes, so those inside it become single ones. It
        // applies to the main window and the menu window alike.
        t.propriete(PB(gen_propriete), 6, -1, 32, "Sales \"Pro\"");
        registre reg;
        const std::string s = lf(sortie([] { PB(cadre_application_generer)(1); }));
        EXPECT_NE(objet(s, "w_sales", true).find("\nstring Title=\"Sales 'Pro'\"\n"), std::string::npos);
        EXPECT_NE(objet(s, "w_sales_menu", true).find("\nstring Title=\"Sales 'Pro'\"\n"), std::string::npos);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
