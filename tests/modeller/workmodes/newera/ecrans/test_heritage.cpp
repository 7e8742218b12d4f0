/*
** "As in the DB schema": the flags that compare a SuperView alias, extension
** attribute or format attribute with its database side, the notifications
** that keep open screens current, the sort comparators, and the set-up of
** the screens' fields.
*/
#include "svw_test.h"

#include <algorithm>

using namespace essai;

// Checks, inside a run started by lancer, how SuperView objects are compared with the database
// objects they derive from. Each test builds its own scene_svw, changes it in bd_log_garde
// transactions closed by fin(), then recomputes flags with calcule, reads the notices kept for an
// object, or calls the comparators and set-up directly. The notification tests install the flag
// and start an ecoute before the change they measure, and empty the shared avis_entendus list
// between two changes. The expectations sit in the lambda given to lancer, so each test ends by
// checking corps_execute: a body that did not run would otherwise fail nothing.
TEST(SvwHeritage, TheAliasFlagComparesWithTheDatabaseSideAndIsFalseWithoutOne)
{
    qor_run r = lancer([] {
        scene_svw s;
        struct cas {
            const char* db;
            const char* sv;
            const char* attendu;
        };
        // Two nulls count as equal, while a null against a text differs whichever side holds it.
        for (const cas& c : {cas{nullptr, nullptr, "1"}, cas{"A", nullptr, "0"}, cas{"A", "A", "1"}, cas{"A", "B", "0"},
                             cas{nullptr, "B", "0"}}) {
            bd_log_garde tr(s.b, "alias");
            for (auto [o, t] : {std::pair{s.c_db, c.db}, std::pair{s.c_sv, c.sv}}) {
                // Both sides are written for each case, nulls included, because one scene serves
                // all five: without nul_poser the "A" of the fourth case would stay on the
                // database side and the fifth would no longer test a null.
                if (t) texte_poser(s.b, o, "colonne", "alias", t);
                else nul_poser(s.b, o, "colonne", "alias");
            }
            for (auto [o, t] : {std::pair{s.t_db, c.db}, std::pair{s.t_sv, c.sv}}) {
                if (t) texte_poser(s.b, o, "table", "alias", t);
                else nul_poser(s.b, o, "table", "alias");
            }
            tr.fin();
            const std::string quoi = std::string(c.db ? c.db : "null") + "/" + (c.sv ? c.sv : "null");
            EXPECT_EQ(calcule(s.b, s.c_sv, "colonne", "falias_asdb"), c.attendu) << quoi;
            EXPECT_EQ(calcule(s.b, s.t_sv, "table", "falias_asdb"), c.attendu) << quoi;
        }
        /* A database table or column has no database side of its own. */
        EXPECT_EQ(calcule(s.b, s.c_db, "colonne", "falias_asdb"), "0");
        // The last case left the database aliases null, yet the answer is 0: a missing database
        // side is not taken for a null one, which would have compared equal.
        EXPECT_EQ(calcule(s.b, s.t_db, "table", "falias_asdb"), "0");
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(SvwHeritage, ExtensionAndFormatFlagsCompareWithTheDatabaseColumnsExtensionAndDefaultFormat)
{
    qor_run r = lancer([] {
        scene_svw s;
        ii x_db{}, x_sv{}, f_db{}, f_sv{}, cond{};
        {
            bd_log_garde tr(s.b, "extensions");
            x_sv = s.extension(s.c_sv);
            texte_poser(s.b, x_sv, "svw_colext", "label", "Order");
            f_sv = s.format(s.c_sv);
            entier_poser(s.b, f_sv, "svw_format", "fontsize", 12);
            tr.fin();
        }
        /* The database column has no label and no default format yet: false. */
        EXPECT_EQ(calcule(s.b, x_sv, "svw_colext", "flabel_asdb"), "0");
        EXPECT_EQ(calcule(s.b, f_sv, "svw_format", "ffontsize_asdb"), "0");
        {
            bd_log_garde tr(s.b, "database side");
            x_db = s.extension(s.c_db);
            texte_poser(s.b, x_db, "svw_colext", "label", "Order");
            /* A conditional format first: the default format is the first without a condition. */
            cond = s.format(s.c_db, "x > 0");
            // Twelve is also the size on f_sv, so mistaking this conditional format for the
            // default would turn both font size flags to 1. The 0 expected below can only come
            // from the 10 stored on f_db.
            entier_poser(s.b, cond, "svw_format", "fontsize", 12);
            f_db = s.format(s.c_db);
            entier_poser(s.b, f_db, "svw_format", "fontsize", 10);
            tr.fin();
        }
        EXPECT_EQ(calcule(s.b, x_sv, "svw_colext", "flabel_asdb"), "1");
        EXPECT_EQ(calcule(s.b, x_sv, "svw_colext", "ftitle_asdb"), "1") << "two nulls are equal";
        EXPECT_EQ(calcule(s.b, f_sv, "svw_format", "ffontsize_asdb"), "0");
        EXPECT_EQ(calcule(s.b, f_sv, "svw_format", "ffontsize_asdef"), "0");
        ii defaut{};
        // Asks for the default format directly, so a wrong choice of format can be told from a
        // wrong comparison.
        EXPECT_TRUE(format_defaut_get(s.b, &s.c_db, &defaut));
        EXPECT_EQ(defaut.objet, f_db.objet);
        {
            bd_log_garde tr(s.b, "same size");
            entier_poser(s.b, f_db, "svw_format", "fontsize", 12);
            tr.fin();
        }
        EXPECT_EQ(calcule(s.b, f_sv, "svw_format", "ffontsize_asdb"), "1");
        EXPECT_EQ(calcule(s.b, f_sv, "svw_format", "ffontsize_asdef"), "1");
        EXPECT_EQ(calc_get_info(qor_ctx(), ne::calc("svw_format", "ffontsize_asdb")), 1u) << "read-only";
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(SvwHeritage, ChangingTheDatabaseAliasNotifiesEveryDerivedColumn)
{
    qor_run r = lancer([] {
        scene_svw s;
        ii autre{};
        {
            bd_log_garde tr(s.b, "second derived column");
            std::vector<ii> c;
            s.table("OTHER_SV", {"ORDNO"}, &c);
            autre = c[0];
            lier(s.b, autre, "colonne", "le_colonne_su", s.c_db);
            // Stored before listening starts. When the database alias becomes A, this column is
            // equal to it (1) while s.c_sv, not given that alias, differs (0): one change, two
            // different answers.
            texte_poser(s.b, autre, "colonne", "alias", "A");
            tr.fin();
        }
        calc_installer("colonne", "falias_asdb");
        ecoute e;
        {
            bd_log_garde tr(s.b, "alias");
            texte_poser(s.b, s.c_db, "colonne", "alias", "A");
            tr.fin();
        }
        // Comparing the whole vector fixes the number of notices as well as their value: exactly
        // one for each derived column.
        EXPECT_EQ(avis_de(s.c_sv), std::vector<std::string>{"0"});
        EXPECT_EQ(avis_de(autre), std::vector<std::string>{"1"});
        /* The derived column's own change is compared with the database column. */
        avis_entendus().clear();
        {
            bd_log_garde tr(s.b, "alias");
            texte_poser(s.b, s.c_sv, "colonne", "alias", "A");
            tr.fin();
        }
        EXPECT_EQ(avis_de(s.c_sv), std::vector<std::string>{"1"});
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(SvwHeritage, AnExtensionAddedOrDeletedIsComparedAttributeByAttribute)
{
    qor_run r = lancer([] {
        scene_svw s;
        ii x_db{}, x_sv{};
        {
            /* The SuperView column starts without an extension. */
            bd_log_garde tr(s.b, "database extension");
            x_db = s.extension(s.c_db);
            texte_poser(s.b, x_db, "svw_colext", "label", "L");
            const ii avant = suivre(s.b, s.c_sv, "colonne", "le_svw_colext");
            // suivre can answer a null ii, hence the test before deleting. The column must be bare
            // so that the insertion below is what sets off the comparison.
            if (!ii_est_nul(&avant)) bdut_detruire(s.b, &avant);
            tr.fin();
        }
        calc_installer("svw_colext", "flabel_asdb");
        ecoute e;
        {
            bd_log_garde tr(s.b, "superview extension");
            x_sv = s.ajouter("svw_colext");
            lier(s.b, x_sv, "svw_colext", "le_colonne", s.c_sv);
            texte_poser(s.b, x_sv, "svw_colext", "label", "X");
            tr.fin();
        }
        std::vector<std::string> v = avis_de(x_sv);
        // All the compared attributes are announced, although only the label was written and only
        // flabel_asdb was named to calc_installer.
        EXPECT_EQ(v.size(), 14u) << "one flag a compared attribute";
        // The notices carry a value without the attribute's name, so the zeros are counted instead
        // of looking for the label at a given position.
        EXPECT_GE(std::count(v.begin(), v.end(), "0"), 1) << "the label differs";
        avis_entendus().clear();
        {
            bd_log_garde tr(s.b, "delete");
            bdut_detruire(s.b, &x_sv);
            tr.fin();
        }
        // With x_sv gone, the notices are addressed to the extension left on the database side,
        // again one for each compared attribute.
        v = avis_de(x_db);
        EXPECT_EQ(v.size(), 14u);
        EXPECT_GE(std::count(v.begin(), v.end(), "0"), 1) << "the database label against nothing";
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(SvwHeritage, FormatNotificationsFollowDefaultFormatsOnly)
{
    qor_run r = lancer([] {
        scene_svw s;
        ii f_db{}, f_sv{};
        {
            bd_log_garde tr(s.b, "formats");
            f_db = s.format(s.c_db);
            f_sv = s.format(s.c_sv);
            entier_poser(s.b, f_sv, "svw_format", "fontsize", 9);
            tr.fin();
        }
        calc_installer("svw_format", "ffontsize_asdb");
        ecoute e;
        {
            bd_log_garde tr(s.b, "size");
            entier_poser(s.b, f_db, "svw_format", "fontsize", 9);
            tr.fin();
        }
        EXPECT_EQ(avis_de(f_sv), std::vector<std::string>{"1"});
        /* A format added with a sequence other than -1 tells nobody. */
        avis_entendus().clear();
        {
            bd_log_garde tr(s.b, "new format");
            ii x = s.format(s.c_sv, "y = 1");
            entier_poser(s.b, x, "svw_format", "sequence", 3);
            tr.fin();
        }
        // The whole list is examined, not just the notices for x, so one sent to f_sv or to any
        // other object would fail too.
        EXPECT_TRUE(avis_entendus().empty());
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(SvwHeritage, ComparatorsOrderByCodedNameThenAliasAndColumnsBySequence)
{
    qor_run r = lancer([] {
        scene_svw s;
        ii a{}, b{};
        std::vector<ii> ca, cb;
        {
            bd_log_garde tr(s.b, "names");
            a = s.table("A", {"X", "Y"}, &ca);
            b = s.table("B", {"Z"}, &cb);
            texte_poser(s.b, a, "table", "nom_code", "same");
            texte_poser(s.b, b, "table", "nom_code", "same");
            // The aliases run against the table names: A gets B_alias and B gets A_alias. A
            // comparator falling back on the name instead of the alias would answer with the
            // opposite sign.
            texte_poser(s.b, a, "table", "svw_alias", "B_alias");
            texte_poser(s.b, b, "table", "svw_alias", "A_alias");
            tr.fin();
        }
        EXPECT_GT(svw_table_comparer_noms(s.b, a.objet, b.objet), 0) << "equal coded names: the alias decides";
        EXPECT_LT(svw_table_comparer_noms(s.b, b.objet, a.objet), 0);
        EXPECT_EQ(svw_table_comparer_noms(s.b, a.objet, a.objet), 0);
        EXPECT_LT(svw_colonne_comparer_noms(s.b, ca[0].objet, ca[1].objet), 0);
        // Compares Z of table B with Y of table A. By column name Z would come last; it comes
        // first because A_alias puts its table ahead.
        EXPECT_LT(svw_colonne_comparer_noms(s.b, cb[0].objet, ca[1].objet), 0) << "the table first";
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(SvwHeritage, TheSetUpGivesTheExtensionsBooleansTheirDefaultsAndCanRunTwice)
{
    qor_run r = lancer([] {
        scene_svw s;
        ecrans_svw_init();
        // The fields are read only after both calls, so anything the second call spoiled shows in
        // the checks below.
        ecrans_svw_init();
        // Guards the loop that follows: over an empty element list it would pass without checking
        // anything.
        EXPECT_GT(mf::attr("svw_colext", "formats_from_svw_only")->ppmelement.nb(), 0u) << "the screens show it";
        for (const char* a : {"formats_from_svw_only", "values_from_svw_only"})
            for (const meta_element* e : mf::attr("svw_colext", a)->ppmelement) {
                EXPECT_TRUE(e->flags & 0x40) << a;
                ASSERT_NE(e->val_def, nullptr) << a;
                EXPECT_STREQ(e->val_def, "0") << a;
            }
        /* By the screen table: a SuperView column's own default format may stay empty (inherited), a
        ** conditional format defaults to "default", any other table to the first alignment. */
        for (const meta_element* e : mf::attr("svw_format", "align")->ppmelement) {
            // A std::string cannot be built from a null pointer, so an element without a table or
            // table name becomes "" and is held to the "0" default.
            const std::string t = e->pmtable && e->pmtable->nom ? e->pmtable->nom : "";
            EXPECT_TRUE(e->flags & 0x40) << t;
            if (t == "t93svw_format_def") {
                EXPECT_TRUE(e->flags & 0x20);
                EXPECT_EQ(e->val_def, nullptr);
                // Skips the assertion below, which demands a default value and would fail for this
                // table.
                continue;
            }
            ASSERT_NE(e->val_def, nullptr) << t;
            EXPECT_STREQ(e->val_def, t == "t93svw_format_cond" || t == "t94svw_format_cond" ? "-1" : "0") << t;
        }
        /* The case of a column's own input attributes is inherited when null, never "mixed". */
        uint32_t sur_colonne = 0;
        // Only elements whose table belongs to colonne are examined; the count then proves that
        // the loop met one and did not pass for lack of candidates.
        for (const meta_element* e : mf::attr("svw_colext", "charcase")->ppmelement)
            if (e->pmtable && e->pmtable->pmcomp == mf::comp("colonne")) {
                ++sur_colonne;
                EXPECT_TRUE(e->flags & 0x20);
                EXPECT_EQ(e->val_def, nullptr);
            }
        EXPECT_EQ(sur_colonne, 1u) << "the column's Input Attributes page shows it";
    });
    EXPECT_TRUE(r.corps_execute);
}
