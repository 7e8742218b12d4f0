/*
** What the SuperView screens show and no attribute stores: inherited length,
** alias and label of a column, "name <alias>" texts, the input and display
** flags, a column value's range, and the list texts.
*/
#include "svw_test.h"

using namespace essai;

// The length is looked for on the column, then its domain, then the domain's data type. The test
// goes through it backwards: 20 from the type, 30 once the type changes, and 7 when the column
// gets its own.
TEST(SvwCalculs, TheLengthComesFromTheDomainThenItsTypeAndFollowsTheType)
{
    qor_run r = lancer([] {
        scene_svw s;
        ii dom{}, type{};
        {
            bd_log_garde tr(s.b, "domain");
            /* A target system of our own, the schema in it (a domain of another
            ** system would be swapped for a copy in the schema's), a data type
            ** and a domain over it. */
            ii sgbd{};
            bdut_add(s.b, &sgbd, mf::comp("sgbd"));
            lier(s.b, sgbd, "sgbd", "le_projet", s.m.projet);
            texte_poser(s.b, sgbd, "sgbd", "nom", "SYS");
            lier(s.b, s.m.schema, "repres_velq", "le_sgbd", sgbd);
            bdut_add(s.b, &type, mf::comp("type_base"));
            lier(s.b, type, "type_base", "le_projet", s.m.projet);
            lier(s.b, type, "type_base", "le_sgbd", sgbd);
            texte_poser(s.b, type, "type_base", "nom", "CHAR");
            entier_poser(s.b, type, "type_base", "longueur", 20);
            dom = s.ajouter("domaine");
            texte_poser(s.b, dom, "domaine", "nom", "D_CODE");
            lier(s.b, dom, "domaine", "le_projet", s.m.projet);
            lier(s.b, dom, "domaine", "le_sgbd", sgbd);
            lier(s.b, dom, "domaine", "le_type_base", type);
            lier(s.b, s.c_db, "colonne", "le_domaine", dom);
            tr.fin();
        }
        // The triggers have to be in place before the type changes; they carry that change to the
        // column as a notification.
        calc_installer("colonne", "fsvw_longueur");
        {
            /* Whatever the behaviour put there, the column and its domain hold no length of their own. */
            bd_log_garde tr(s.b, "no own length");
            nul_poser(s.b, s.c_db, "colonne", "longueur");
            nul_poser(s.b, dom, "domaine", "longueur");
            tr.fin();
        }
        // With column and domain both null, the 20 can come from the type alone.
        EXPECT_EQ(calcule(s.b, s.c_db, "colonne", "fsvw_longueur"), "20");
        // Listening starts here, on an emptied list, so the clearing of the lengths above is not
        // counted.
        ecoute e;
        {
            bd_log_garde tr(s.b, "type length");
            entier_poser(s.b, type, "type_base", "longueur", 30);
            tr.fin();
        }
        EXPECT_EQ(calcule(s.b, s.c_db, "colonne", "fsvw_longueur"), "30");
        // The type was modified, yet the notification is for the column that shows the length, and
        // there is exactly one.
        EXPECT_EQ(avis_de(s.c_db), std::vector<std::string>{"30"});
        {
            bd_log_garde tr(s.b, "own length");
            entier_poser(s.b, s.c_db, "colonne", "longueur", 7);
            tr.fin();
        }
        // The type still holds 30; the column's own 7 comes first.
        EXPECT_EQ(calcule(s.b, s.c_db, "colonne", "fsvw_longueur"), "7");
    });
    EXPECT_TRUE(r.corps_execute);
}

// Follows the link from the SuperView column or table to its database one. A value of its own
// hides the inherited one, and also stops changes of the database value from being notified.
TEST(SvwCalculs, ASuperViewColumnInheritsItsAliasAndLabelUntilItHasItsOwn)
{
    qor_run r = lancer([] {
        scene_svw s;
        {
            bd_log_garde tr(s.b, "database names");
            texte_poser(s.b, s.c_db, "colonne", "svw_alias", "O_ordno");
            // extension() adds the missing extension, so it is called inside the transaction.
            texte_poser(s.b, s.extension(s.c_db), "svw_colext", "label", "Order no.");
            texte_poser(s.b, s.t_db, "table", "svw_alias", "Ord");
            tr.fin();
        }
        EXPECT_EQ(calcule(s.b, s.c_sv, "colonne", "fsvw_alias"), "O_ordno");
        EXPECT_EQ(calcule(s.b, s.c_sv, "colonne", "fsvw_label"), "Order no.");
        // No title was set on either column, so there is nothing to inherit and the result is
        // null, not an empty text.
        EXPECT_EQ(calcule(s.b, s.c_sv, "colonne", "fsvw_title"), "<null>");
        EXPECT_EQ(calcule(s.b, s.t_sv, "table", "fsvw_alias"), "Ord");
        calc_installer("colonne", "fsvw_alias");
        ecoute e;
        {
            bd_log_garde tr(s.b, "database alias");
            texte_poser(s.b, s.c_db, "colonne", "svw_alias", "O_no");
            tr.fin();
        }
        // The alias was changed on the database column, but the one notified here is the SuperView
        // column that inherits it.
        EXPECT_EQ(avis_de(s.c_sv), std::vector<std::string>{"O_no"});
        {
            bd_log_garde tr(s.b, "own alias");
            texte_poser(s.b, s.c_sv, "colonne", "svw_alias", "Mine");
            texte_poser(s.b, s.extension(s.c_sv), "svw_colext", "label", "My label");
            tr.fin();
        }
        EXPECT_EQ(calcule(s.b, s.c_sv, "colonne", "fsvw_alias"), "Mine");
        EXPECT_EQ(calcule(s.b, s.c_sv, "colonne", "fsvw_label"), "My label");
        // Setting the column's own alias may itself have been notified; clearing the list leaves
        // just what the next transaction causes.
        avis_entendus().clear();
        {
            bd_log_garde tr(s.b, "database alias again");
            // The SuperView column keeps showing "Mine", so this change must stay silent for it.
            texte_poser(s.b, s.c_db, "colonne", "svw_alias", "O_x");
            tr.fin();
        }
        EXPECT_TRUE(avis_de(s.c_sv).empty()) << "a column with its own alias inherits nothing";
    });
    EXPECT_TRUE(r.corps_execute);
}

// The text is the coded name followed by the alias in angle brackets. The connector's two fields
// give the same text for the tables at its parent and child ends.
TEST(SvwCalculs, NameTextsJoinCodedNameAndAliasAlsoForTheConnectorsTables)
{
    qor_run r = lancer([] {
        scene_svw s;
        ii lignes{}, vers{};
        {
            bd_log_garde tr(s.b, "names");
            texte_poser(s.b, s.t_db, "table", "nom_code", "orders");
            texte_poser(s.b, s.t_db, "table", "svw_alias", "Ord");
            texte_poser(s.b, s.c_db, "colonne", "nom_code", "ordno");
            lignes = s.table("LINES", {"LNNO"});
            texte_poser(s.b, lignes, "table", "nom_code", "lines");
            texte_poser(s.b, lignes, "table", "svw_alias", "Line");
            vers = s.relier(lignes, s.t_db, 1);
            // Marks the direction that leaves LINES as the child one, which makes ORDERS the
            // parent.
            entier_poser(s.b, vers, "direction", "est_enfant", 1);
            tr.fin();
        }
        EXPECT_EQ(calcule(s.b, s.t_db, "table", "fsvw_nom"), "orders <Ord>");
        // The column has a coded name but no alias: the brackets stay, with nothing between them.
        EXPECT_EQ(calcule(s.b, s.c_db, "colonne", "fsvw_nom"), "ordno <>");
        const ii k = suivre(s.b, vers, "direction", "le_connecteur");
        /* Whichever direction comes first, the parent is ORDERS. */
        EXPECT_EQ(calcule(s.b, k, "connecteur", "fnom_table_parent"), "orders <Ord>");
        EXPECT_EQ(calcule(s.b, k, "connecteur", "fnom_table_enfant"), "lines <Line>");
        EXPECT_EQ(calc_get_info(qor_ctx(), ne::calc("connecteur", "fnom_table_parent")), 3u);
        calc_installer("connecteur", "fnom_table_parent");
        // Both fields are being watched, so the single notification expected below also proves
        // that the child's text was not sent again when the parent's alias changed.
        calc_installer("connecteur", "fnom_table_enfant");
        ecoute e;
        {
            bd_log_garde tr(s.b, "alias");
            texte_poser(s.b, s.t_db, "table", "svw_alias", "O");
            tr.fin();
        }
        EXPECT_EQ(avis_de(k), std::vector<std::string>{"orders <O>"}) << "the parent's field only";
    });
    EXPECT_TRUE(r.corps_execute);
}

// updateok at 1 counts as a default, giving flag 0, in a database schema and when the scene is
// made with category 0; in a SuperView it counts as a setting and gives 1. required at 1 raises
// the flag in all three cases.
TEST(SvwCalculs, TheInputFlagCountsUpdateokOneAsDefaultOnlyInADatabaseSchema)
{
    qor_run r = lancer([] {
        for (auto [categorie, attendu] : {std::pair<uint32_t, const char*>{NEWERA_SCHEMA_DB, "0"}, std::pair<uint32_t, const char*>{0u, "0"}, std::pair<uint32_t, const char*>{NEWERA_SUPERVIEW, "1"}}) {
            // A category of 0 is not written by the scene, so that case runs with whatever
            // category the model was created with.
            scene_svw s(categorie);
            EXPECT_EQ(calcule(s.b, s.c_db, "colonne", "fsvw_att_input"), "0") << "no extension";
            {
                bd_log_garde tr(s.b, "extension");
                entier_poser(s.b, s.extension(s.c_db), "svw_colext", "updateok", 1);
                tr.fin();
            }
            EXPECT_EQ(calcule(s.b, s.c_db, "colonne", "fsvw_att_input"), attendu) << categorie;
            {
                bd_log_garde tr(s.b, "required");
                // extension() returns the extension made in the transaction before, so required is
                // added beside updateok and not on a second one.
                entier_poser(s.b, s.extension(s.c_db), "svw_colext", "required", 1);
                tr.fin();
            }
            EXPECT_EQ(calcule(s.b, s.c_db, "colonne", "fsvw_att_input"), "1") << categorie;
        }
    });
    EXPECT_TRUE(r.corps_execute);
}

// The flag goes up for a format value that differs from its default or for a format with a
// condition. The steps take it from 0 to 1 with a font size, back to 0, then to 1 again with a
// condition.
TEST(SvwCalculs, TheDisplayFlagSeesConditionsAndValuesOtherThanDefaults)
{
    qor_run r = lancer([] {
        scene_svw s(NEWERA_SCHEMA_DB);
        ii f{};
        {
            bd_log_garde tr(s.b, "format");
            f = s.format(s.c_db);
            // An align of 0 and a mask of "*" count as defaults: they are stored, yet the flag
            // stays at 0.
            entier_poser(s.b, f, "svw_format", "align", 0);
            texte_poser(s.b, f, "svw_format", "formatmask", "*");
            tr.fin();
        }
        EXPECT_EQ(calcule(s.b, s.c_db, "colonne", "fsvw_att_display"), "0");
        {
            bd_log_garde tr(s.b, "size");
            entier_poser(s.b, f, "svw_format", "fontsize", 10);
            tr.fin();
        }
        EXPECT_EQ(calcule(s.b, s.c_db, "colonne", "fsvw_att_display"), "1");
        {
            bd_log_garde tr(s.b, "back to default, then a condition");
            // The size goes back to null, and the flag must drop again although the format still
            // exists.
            nul_poser(s.b, f, "svw_format", "fontsize");
            tr.fin();
        }
        EXPECT_EQ(calcule(s.b, s.c_db, "colonne", "fsvw_att_display"), "0");
        // Triggers and listener come in after the size changes, so what is heard belongs to the
        // conditional format.
        calc_installer("colonne", "fsvw_att_display");
        ecoute e;
        {
            bd_log_garde tr(s.b, "condition");
            // A second format on the same column. The first still holds only defaults, so the
            // condition by itself must raise the flag.
            s.format(s.c_db, "x > 1");
            tr.fin();
        }
        EXPECT_EQ(calcule(s.b, s.c_db, "colonne", "fsvw_att_display"), "1");
        // Several notifications may arrive while the format is built, so just the last is
        // compared. The ASSERT keeps back() from being called on an empty vector.
        ASSERT_FALSE(avis_de(s.c_db).empty());
        EXPECT_EQ(avis_de(s.c_db).back(), "1");
    });
    EXPECT_TRUE(r.corps_execute);
}

// One text holds both ends of a range. Writing it splits it into valeur and valeur_sup, and
// reading it back gives the list form, such as "A to Z".
TEST(SvwCalculs, AValueRangeIsWrittenAndShownAsOneText)
{
    qor_run r = lancer([] {
        scene_svw s;
        ii v{};
        {
            bd_log_garde tr(s.b, "value");
            v = s.ajouter("valeur_col");
            lier(s.b, v, "valeur_col", "le_colonne", s.c_db);
            tr.fin();
        }
        const meta_attr_calc* a = ne::calc("valeur_col", "fval_val_sup");
        struct cas {
            std::string ecrit, valeur, sup, liste;
        };
        // The cases reuse one occurrence, so each must also clear what the last one left: "Z" has
        // to become null in the second and "A" in the third. An end that is empty or blank is
        // stored as null, and without a lower end the list shows " to Z".
        for (const cas& c : {cas{svw_intervalle_joindre("A", "Z"), "A", "Z", "A to Z"},
                             cas{svw_intervalle_joindre("A", ""), "A", "<null>", "A"},
                             cas{svw_intervalle_joindre("   ", "Z"), "<null>", "Z", " to Z"}}) {
            bd_log_garde tr(s.b, "range");
            bd_valeur x{};
            // The type is set first because from_str needs it to know how to store the text.
            x.type = a->pmtype;
            from_str(qor_ctx(), bd_val(&x), x.type, c.ecrit.c_str());
            calc_modifier(s.b, &v, a, &x);
            // The value read from text is given back once calc_modifier has used it.
            bd_mem_incr_decr(qor_ctx(), &x, 0);
            tr.fin();
            EXPECT_EQ(texte(s.b, v, "valeur_col", "valeur"), c.valeur) << c.liste;
            EXPECT_EQ(texte(s.b, v, "valeur_col", "valeur_sup"), c.sup) << c.liste;
            bd_valeur lu{};
            calc_consulter(s.b, &v, a, &lu);
            char t[STR_TAILLE_VALEUR + 16] = "";
            valeur_col_valeurs_to_str(t, &v, nullptr, &lu);
            bd_mem_incr_decr(qor_ctx(), &lu, 0);
            EXPECT_STREQ(t, c.liste.c_str());
        }
        {
            bd_log_garde tr(s.b, "null");
            bd_valeur x{};
            x.type = a->pmtype;
            x.flags = BD_VAL_NUL;
            // A null written to the range must read back as null, although the last case left "Z"
            // as the upper end.
            calc_modifier(s.b, &v, a, &x);
            tr.fin();
        }
        EXPECT_EQ(calcule(s.b, v, "valeur_col", "fval_val_sup"), "<null>");
        // Starting with "x" shows that the function really writes an empty text for a null value
        // and does not just leave the buffer alone.
        char t[STR_TAILLE_VALEUR + 16] = "x";
        bd_valeur nul{};
        nul.flags = BD_VAL_NUL;
        valeur_col_valeurs_to_str(t, &v, nullptr, &nul);
        EXPECT_STREQ(t, "");
    });
    EXPECT_TRUE(r.corps_execute);
}

// The sequence text depends on the category of the schema: "DB", "SV", or nothing for another
// category such as 3.
TEST(SvwCalculs, ListTextsTellTheSchemaKindAndANullValue)
{
    qor_run r = lancer([] {
        for (auto [categorie, attendu] : {std::pair<uint32_t, const char*>{NEWERA_SCHEMA_DB, "DB"}, std::pair<uint32_t, const char*>{NEWERA_SUPERVIEW, "SV"}, std::pair<uint32_t, const char*>{3u, ""}}) {
            scene_svw s(categorie);
            ii f{};
            {
                bd_log_garde tr(s.b, "format");
                f = s.format(s.c_db);
                tr.fin();
            }
            char t[STR_TAILLE_VALEUR + 16] = "x";
            // The value passed is null, so the text has to come from the format occurrence.
            svw_format_sequence_to_str(t, &f, nullptr, nullptr);
            EXPECT_STREQ(t, attendu);
        }
        char t[STR_TAILLE_VALEUR + 16] = "";
        bd_valeur v{};
        v.flags = BD_VAL_NUL;
        // Here the occurrence is null instead: the null flag of the value is enough to get
        // "<null>".
        null_to_str(t, nullptr, nullptr, &v);
        EXPECT_STREQ(t, "<null>");
    });
    EXPECT_TRUE(r.corps_execute);
}
