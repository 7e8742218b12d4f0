/*
** Validate, run from the main dialog on small models: the report's exact
** lines for faults of names, columns, derivations, windows and navigation,
** in the report's order; the groups a missing coded name hides; the
** program's integrity verification first; a root schema with nothing to
** generate; a sound schema that passes (the success message, its data types
** given coded names, the schema marked valid); the identifier rule.
*/
#include "tests/addins/pbuilder/pb_lancer.h"
#include "tests/addins/pbuilder/pb_modele.h"

#include "addins/pbuilder/e_int.h"
#include "modeller/tools/integrity/integrite.h"

#include <cstddef>

namespace {

// Collects the objects that o reaches through the link c.a, in the order of the enumeration.
// Callers that take front() on the result must know that there is at least one.
std::vector<ii> voisins(essai::modele& m, const ii& o, const char* c, const char* a)
{
    std::vector<ii> v;
    ii_enum e;
    ii x{};
    // The enumeration is given the address of x here, and each successful step leaves the next
    // object in it. The loop therefore stores a copy of x before it asks for the following one.
    ii_enum_debut(m.b, &e, 0, &o, essai::attr(c, a), &x);
    while (ii_enum_suivant(&e)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

/* The add-in reads the program's verification context through its own declaration. */
static_assert(offsetof(e_verif_contexte, schema) == offsetof(integrite_ctx, schema));
// Both members must lie at the same offsets in the two declarations, and the add-in's type must be
// at least as large and as strictly aligned as the program's. Otherwise, code built with one
// declaration would misread or overrun an object made with the other.
static_assert(offsetof(e_verif_contexte, rapport) == offsetof(integrite_ctx, rapport));
static_assert(sizeof(e_verif_contexte) >= sizeof(integrite_ctx));
static_assert(alignof(e_verif_contexte) >= alignof(integrite_ctx));

/* The fixture's model with coded names on the project and the root schema. */
pb_essai::modele modele()
{
    // Coded names are set on the project and on the root, so that a test sees only the faults it
    // adds itself. The plain names "Shop" and "Root" are the ones the report prints in front of
    // its components, as in "Shop; Root; Orders; sel".
    pb_essai::modele m = pb_essai::modele_creer();
    m.poser(m.projet, "projet", "nom_code", "SALESPROJ");
    m.poser(m.modele_, "represent", "nom_code", "SALES");
    m.poser(m.projet, "projet", "nom", "Shop");
    m.poser(m.schema, "repres_velq", "nom", "Root");
    /* The fixture's file gives the system's name unquoted, hence without its blanks;
    ** named in full, its domains are those the validation checks. */
    m.poser(m.sgbd, "sgbd", "nom", "MS Access Win 97");
    return m;
}

/* A table of a sub-schema shown in one box of its diagram. */
ii table_boite(pb_essai::modele& m, const ii& s, const char* nom, const char* code, const ii* su, bool evidence)
{
    // A null su makes a table without supertable. The flag evidence highlights the table in the
    // diagram; a sub-schema with windows needs one on a highlighted table, or the report asks for
    // an entry window.
    ii t = m.table_de(s, nom, code, su);
    m.evidence(s, t, evidence);
    return t;
}

/* Validate from the root schema's diagram: the report's text. */
std::string valider(essai::modele& m)
{
    // Some tests validate twice, and a sound schema yields an empty text. Removing the file first
    // keeps the report of an earlier run from being read as that of the present one.
    std::filesystem::remove("rapport.txt");
    pb_lancer::lancer(m, [](fenetre dlg) {
        // The report's file name is supplied before button 4 is pressed, and button 2 comes last.
        // The text is read back only once lancer has returned.
        fic_script_ajouter("rapport.txt");
        simul_presser(dlg, 4);
        simul_presser(dlg, 2);
    });
    return essai::lire_fichier("rapport.txt");
}

// Reads the schema's validity word, whose bit 0 tells whether the schema is valid. A null reads as
// 0xFFFF, with bit 0 set, so a test that expects this bit cleared cannot be met by a word that was
// never written.
uint32_t valide_ga(essai::modele& m)
{
    std::string t = essai::lire(m.b, m.schema, "repres_velq", "s_est_valide_ga");
    return t == "<null>" ? 0xFFFFu : uint32_t(std::stoul(t));
}

/* A root table with two coded columns, and a sub-schema deriving it. */
struct base_saine {
    // A default member initializer, run before the constructor's body, which already adds tables
    // to the model.
    pb_essai::modele m = modele();
    ii orders, id, total, ventes, order, order_id;
    base_saine()
    {
        // Root columns come first, since the derived columns below take their addresses as
        // supercolumns. The sub-schema then gets all it needs to pass: a highlighted table with a
        // supertable, a supercolumn for each column, and one window. Tests start from this state
        // and add the faults they look for.
        orders = m.table("Orders", "orders");
        id = m.colonne(orders, "id", "Number");
        total = m.colonne(orders, "total", "Number");
        ventes = m.sous_schema("Sales", "Sales", "/sales");
        m.poser(ventes, "repres_velq", "nom", "Sales");
        order = table_boite(m, ventes, "Order", "order_sv", &orders, true);
        order_id = m.colonne_de(ventes, order, "id", "id", "Number", -1, true, &id);
        m.colonne_de(ventes, order, "total", "total", "Number", -1, true, &total);
        m.action(ventes, order, "QUERY", "WINDOW w_order");
    }
};

TEST(PbValider, ASoundSchemaPassesCodesItsDataTypesAndIsMarkedValid)
{
    qor_run r = qor_lancer({}, [] {
        base_saine b;
        pb_essai::modele& m = b.m;
        // Stays null unless a type named Money is found; the assertion after the loop then stops
        // the test before anything is written to a null object.
        ii sans_code{};
        for (const ii& t : voisins(m, m.projet, "projet", "les_type_base"))
            if (essai::lire(m.b, t, "type_base", "nom") == "Money") sans_code = t;
        ASSERT_FALSE(ii_est_nul(&sans_code));
        // A data type without coded name is no fault: the validation gives it its own name, here
        // "Money", as the check further down shows.
        m.poser(sans_code, "type_base", "nom_code", static_cast<const char*>(nullptr));
        // Clears what was logged while the model was built, so that the list of alerts holds only
        // those of the validation.
        gui_journal_effacer();
        EXPECT_EQ(valider(m), "");
        EXPECT_EQ(essai::lire(m.b, sans_code, "type_base", "nom_code"), "Money");
        EXPECT_EQ(valide_ga(m) & 1u, 1u);
        EXPECT_EQ(pb_lancer::alertes(), std::vector<std::string>{"Validation completed. Schema is correct."});
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PbValider, TheReportListsEachFaultUnderItsHeaderInTheFixedOrder)
{
    qor_run r = qor_lancer({}, [] {
        base_saine b;
        pb_essai::modele& m = b.m;
        /* Names: a reserved coded name, a table name with a space. */
        ii sel = m.colonne(b.orders, "sel", "Number");
        // "Select" has the right form for an identifier but is a reserved word. It is thus listed
        // as not valid, not as missing.
        m.poser(sel, "colonne", "nom_code", "Select");
        /* Columns: a temporary root column without domain. */
        ii temp = m.colonne(b.orders, "temp", nullptr);
        // One column with two faults, no domain and temporary in a root schema: the report lists
        // it under both headers.
        m.poser(temp, "colonne", "est_temporaire", 1u);
        /* Derivations: a column without supercolumn, a table without supertable. */
        m.colonne_de(b.ventes, b.order, "extra", "extra", "Number");
        // Reported twice as well: it has no supertable, and its name contains a space, which a
        // datablock name may not.
        table_boite(m, b.ventes, "Loose Table", "loose", nullptr, false);
        /* Windows and navigation. */
        m.action(b.ventes, b.order, "QUERY", "WINDOW w_lines(order).{ghost}");
        // The name has 31 characters, one more than the limit of 30. The rest of the structure is
        // sound, so the action appears under the header on length alone.
        m.action(b.ventes, b.order, "QUERY", "WINDOW w_window_name_of_thirty_one_chr");
        m.action(b.ventes, b.order, "NAVIGATION", "GOTO w_nowhere");
        // This one is correct: a module Sales exists, so the line must be absent from the report.
        // The GOTO before it names a window that does not exist, and the text after it is neither
        // a window nor a navigation.
        m.action(b.ventes, b.order, "NAVIGATION", "GOTOMODULE Sales");
        m.action(b.ventes, b.order, "NAVIGATION", "open the next one");
        // No coded name is given and no table is called "nowhere", so the action is listed both
        // for its owner and for its missing coded name.
        m.action(b.ventes, b.order, "COMPUTATION", "total_by_nowhere");
        ii lookup = m.action(b.ventes, b.order, "DISPLAY", "show");
        // Places the column id on the DISPLAY action together with a lookup window that no module
        // has. The report names the column, not the window.
        m.symbole(b.ventes, lookup, b.order_id, "@lup_skip lup_country", nullptr);

        // The text is compared whole: the order of the groups, the blank lines and the absence of
        // any further group are all part of the check.
        EXPECT_EQ(valider(m),
                  "The following components do not have a valid coded name:\n\n"
                  "\tColumn: Orders; sel\n\n"
                  "The following columns must be linked to a domain:\n\n"
                  "\tOrders; temp\n\n"
                  "These are temporary columns. Root schemas cannot contain temporary columns:\n\n"
                  "\tOrders; temp\n\n"
                  "The following columns must be linked to a supercolumn:\n\n"
                  "\tSales; Order; extra\n\n"
                  "Warning: No supertable linked to the following subschema table(s):\n\n"
                  "\tSales; Loose Table\n\n"
                  "The following subschema tables have an invalid window or navigation interface structure:\n\n"
                  "\tSales; Order; open the next one\n\n"
                  "Incorrect window structure or illegal datablock name found in the following subschema tables: \n"
                  " -- undefined datablock --\n\n"
                  "\tSales; Order; WINDOW w_lines(order).{ghost}\n\n"
                  "Incorrect navigation ( undefined target window or module ):\n\n"
                  "\tSales; Order; GOTO w_nowhere\n\n"
                  "The following window name exceeds the maximum length (30):\n\n"
                  "\tSales; Order; WINDOW w_window_name_of_thirty_one_chr\n\n"
                  "Incorrect action owner found in the following computation actions:\n\n"
                  "\tSales; Order; total_by_nowhere\n\n"
                  "Undefined lookup window used for the following datablock columns:\n\n"
                  "\tSales; Order; id\n\n"
                  "Coded name missing for the following computation actions:\n\n"
                  "\tSales; Order; total_by_nowhere\n\n"
                  "Incorrect datablock name found in the following subschema tables:\n"
                  "- A datablock name cannot contain any spaces-\n\n"
                  "\tSales; Loose Table\n\n");
        // Bit 0 is cleared when faults are found, whereas the sound schema of the test before has
        // it set.
        EXPECT_EQ(valide_ga(m) & 1u, 0u);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PbValider, AColumnWithoutCodedNameHidesTheGroupsThatDependOnCodedNames)
{
    qor_run r = qor_lancer({}, [] {
        base_saine b;
        pb_essai::modele& m = b.m;
        ii c = m.colonne(b.orders, "nameless", "Number");
        // The null overwrites the coded name that the helper gave the column. This one fault must
        // hide the navigation fault added next, because the later groups rely on coded names.
        m.poser(c, "colonne", "nom_code", static_cast<const char*>(nullptr));
        m.action(b.ventes, b.order, "NAVIGATION", "GOTO w_nowhere");
        EXPECT_EQ(valider(m),
                  "The following components do not have a coded name:\n\n"
                  "\tColumn: Orders; nameless\n\n");
        EXPECT_EQ(valide_ga(m) & 1u, 0u);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PbValider, AnIntegrityErrorStopsTheChecksAndMarksTheSchemaNotValid)
{
    qor_run r = qor_lancer({}, [] {
        base_saine b;
        pb_essai::modele& m = b.m;
        // Marks a root column as derived by copy without giving it a source. It is the program's
        // integrity verification that objects to this, before the add-in's own checks begin.
        m.poser(b.total, "colonne", "est_deriv_cpy", 1u);
        // The first data type loses its coded name. It is still null after the validation, which
        // shows that the step that gives types their coded names is not reached when integrity
        // fails.
        ii type = voisins(m, m.projet, "projet", "les_type_base").front();
        m.poser(type, "type_base", "nom_code", static_cast<const char*>(nullptr));
        m.action(b.ventes, b.order, "NAVIGATION", "GOTO w_nowhere");
        gui_journal_effacer();
        std::string rapport = valider(m);
        // Only the one sentence is searched for, so the rest of the integrity report may change
        // without breaking this test. The search for "Incorrect navigation" then proves that the
        // add-in's checks did not run.
        EXPECT_NE(rapport.find("The \"Derived by copy\" column Orders,total does not have source column."),
                  std::string::npos) << rapport;
        EXPECT_EQ(rapport.find("Incorrect navigation"), std::string::npos) << rapport;
        EXPECT_EQ(essai::lire(m.b, type, "type_base", "nom_code"), "<null>");
        EXPECT_EQ(valide_ga(m) & 1u, 0u);
        EXPECT_TRUE(pb_lancer::alertes().empty()) << ::testing::PrintToString(pb_lancer::alertes()) << rapport;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PbValider, ARootSchemaWithoutCodedColumnsHasNothingToGenerate)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = modele();
        ii t = m.table("Orders", "orders");
        ii c = m.colonne(t, "id", "Number");
        m.poser(c, "colonne", "nom_code", static_cast<const char*>(nullptr));
        // The value 6 has bits 1 and 2 set and bit 0 clear. After a failed validation it must
        // still be 6: only bit 0 belongs to this check.
        m.poser(m.schema, "repres_velq", "s_est_valide_ga", 6u);
        /* The missing coded name is a fault of its own: the schema is not empty then. */
        EXPECT_EQ(valider(m), "The following components do not have a coded name:\n\n\tColumn: Orders; id\n\n");
        // With its only column gone, the table alone does not count as something to generate. The
        // second validation therefore gives the message on empty schemas in place of the one on
        // coded names.
        m.transaction("delete", [&] { bd_global(m.b->ctx, 1, &c); });
        EXPECT_EQ(valider(m), "The following schemas don't contain any tables or columns :\n\n"
                              "\tSchema: Shop; Root\n\n");
        EXPECT_EQ(valide_ga(m), 6u) << "the other bits of the word are kept";
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PbValider, CodedNamesOfRulesAliasesAndLengths)
{
    qor_run r = qor_lancer({}, [] {
        base_saine b;
        pb_essai::modele& m = b.m;
        // The coded name has 19 characters against a limit of 18. The report's line shows the
        // project under its plain name, "Shop", though the length was measured on the coded one.
        m.poser(m.projet, "projet", "nom_code", "PROJECT_NAME_OF_19X");
        /* The root schema's constraints and computation actions share one list of coded names. */
        ii dup = m.check(b.orders, "dup", nullptr);
        // "DUP" meets the "dup" of the constraint above: case does not make two coded names
        // different. Only the action is reported, not the constraint it collides with.
        ii calc = m.action(m.schema, b.orders, "COMPUTATION", "calc", "DUP");
        ii sel = m.check(b.orders, "sel", nullptr);
        m.poser(sel, "contrainte", "nom_code", "Select");
        /* Sub-schemas: an alias too long; the same rule name in two of them is no duplicate. */
        ii achats = m.sous_schema("Purchases", "Purchases", "/purchases");
        // The alias "/purchases" is beyond the limit of 8, while "/sales" is within it. The report
        // lists the sub-schema by its name.
        m.poser(achats, "repres_velq", "nom", "Purchases");
        ii t2 = table_boite(m, achats, "Purchase", "purchase", &b.orders, true);
        m.colonne_de(achats, t2, "id", "id", "Number", -1, true, &b.id);
        m.action(achats, t2, "QUERY", "WINDOW w_purchase");
        m.regle(b.ventes, b.order, "same");
        m.regle(achats, t2, "same");
        // The name has 41 characters, one over the limit of 40. Its supertable and the derived
        // column that follows keep it out of the other groups.
        ii long_nom = table_boite(m, b.ventes, "A_table_name_of_forty_one_characters_long", "lng", &b.orders, false);
        m.colonne_de(b.ventes, long_nom, "id", "id", "Number", -1, true, &b.id);
        /* A domain of the generated target system without coded name and data type. */
        ii memo = m.domaine("Memo");
        // The domain gets two faults, reported in two groups: here the coded name is taken away,
        // and below the link to its data type is set to null.
        m.poser(memo, "domaine", "nom_code", static_cast<const char*>(nullptr));
        m.transaction("no type", [&] {
            bd_valeur v = bd_valeur_lien(essai::attr("domaine", "le_type_base"), nullptr);
            bdut_modifier(m.b, &memo, essai::attr("domaine", "le_type_base"), &v);
        });
        (void)dup;
        (void)calc;
        EXPECT_EQ(valider(m),
                  "The following components do not have a coded name:\n\n"
                  "\tDomain: Memo\n\n"
                  "The following components do not have a valid coded name:\n\n"
                  "\tConstraint: Shop; Root; Orders; sel\n\n"
                  "The following domains must be linked to a data type:\n\n"
                  "\tMemo\n\n"
                  "The coded names of the following components exceed the maximum length:\n\n"
                  "\tShop\t(must be <= 18)\n\n"
                  "The following component names exceed the maximum length:\n\n"
                  "\tSales; A_table_name_of_forty_one_characters_long\t(must be <= 40)\n\n"
                  "The following subschema aliases are either missing, invalid or they exceed the maximum length (8):\n\n"
                  "\tPurchases\n\n"
                  "The following computation action coded names already exist:\n\n"
                  "\tRoot; Orders; calc\n\n");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* Master/detail pairs are judged by the key correspondences of their root tables. */
TEST(PbValider, WindowStructuresMasterDetailDuplicatesEntryWindowsAndTriggers)
{
    qor_run r = qor_lancer({}, [] {
        base_saine b;
        pb_essai::modele& m = b.m;
        ii a = m.table("Heads", "a"), bt = m.table("Lines", "b");
        ii a_id = m.colonne(a, "a_id", "Number"), b_id = m.colonne(bt, "b_id", "Number");
        ii a_ref = m.colonne(bt, "a_ref", "Number");
        // Heads gets the primary key, Lines a foreign key that refers to it. Each key has a single
        // column, which is why front() below is enough to reach the member wanted.
        ii pk = m.cle(a, "PK_A", 0, 0, {a_id});
        m.cle(bt, "PK_B", 0, 0, {b_id});
        ii fk = m.fk(bt, a, pk, "FK_B", {a_ref});
        // Ties the foreign key's member to the primary key's member, the correspondence by which
        // Heads is accepted as master of Lines. Then it sets the two directions of the connection:
        // 1 to 1 from the foreign key's side, 0 to N the other way, that is, one head for many
        // lines.
        m.transaction("correspondence", [&] {
            ii membre_pk = voisins(m, pk, "combinaison", "les_comb_coln").front();
            ii membre_fk = voisins(m, fk, "combinaison", "les_comb_coln").front();
            essai::lien(m.b, membre_fk, "comb_coln", "le_comb_coln_cv", membre_pk);
            ii d{};
            bdut_join(m.b, &fk, essai::attr("combinaison", "le_direction"), &d);
            essai::texte(m.b, d, "direction", "nom_code", "a_to_b");
            essai::texte(m.b, d, "direction", "conn_min", "1");
            essai::texte(m.b, d, "direction", "conn_max", "1");
            ii o{};
            // Steps to the opposite direction, which is given its bounds but no coded name; this
            // is the first fault in the report.
            bdut_join(m.b, &d, essai::attr("direction", "le_direction_src"), &o);
            essai::texte(m.b, o, "direction", "conn_min", "0");
            essai::texte(m.b, o, "direction", "conn_max", "N");
        });
        // Adds a table that is not highlighted, with one derived column and, if fenetre is not
        // null, a window. The name also serves as coded name, with its capital: "Heads" is still
        // found by the block name heads, so case does not count there.
        auto table = [&](const char* nom, const ii& su, const ii& su_id, const char* fenetre) {
            ii t = table_boite(m, b.ventes, nom, nom, &su, false);
            ii id = m.colonne_de(b.ventes, t, "id", "id", "Number", -1, true, &su_id);
            if (fenetre) m.action(b.ventes, t, "QUERY", fenetre);
            return std::pair{t, id};
        };
        auto [heads, heads_id] = table("Heads", a, a_id, "WINDOW w_heads(heads).{lines}");
        table("Lines", bt, b_id, "WINDOW w_lines(lines)");
        // Two faults in one window: the root tables of Others and Lines have no key
        // correspondence, and the block lines is already used by w_heads. The second shows in the
        // group on blocks used in different windows, next to w_lines.
        table("Others", b.orders, b.id, "WINDOW w_others(others).{lines}");
        // The block is listed twice as a detail and is also the master. The report gives it once,
        // as a duplicate, and not as a bad master/detail pair.
        table("Dups", a, a_id, "WINDOW w_dups(dups).{dups, dups}");
        // A window name follows the rule for identifiers and may not begin with a digit.
        table("Bad", a, a_id, "WINDOW 9lives");
        m.symbole(b.ventes, m.action(b.ventes, heads, "DISPLAY", "fields"), heads_id, "lup_x", nullptr);
        // The part of the name before _trig_ must be a column of the table: id is one, so this
        // action passes, whereas the next one asks for a column amount that Heads does not have.
        m.action(b.ventes, heads, "COMPUTATION", "id_trig_heads", "id_trig_heads");
        m.action(b.ventes, heads, "COMPUTATION", "amount_trig_heads", "amount_trig_heads");
        /* A module whose only window is on a table that is not highlighted. */
        ii achats = m.sous_schema("Purchases", "Purchases", "/buy");
        m.poser(achats, "repres_velq", "nom", "Purchases");
        ii t2 = table_boite(m, achats, "Purchase", "purchase", &b.orders, false);
        m.colonne_de(achats, t2, "id", "id", "Number", -1, true, &b.id);
        // The module has a window, yet it is still asked for an entry window: what counts is that
        // the window's table is highlighted. Sales passes thanks to Order, highlighted in
        // base_saine.
        m.action(achats, t2, "QUERY", "WINDOW w_purchase");

        /* The parent's direction has no coded name (its line has no tab); the
        ** master of w_lines was already a detail of w_heads. */
        EXPECT_EQ(valider(m),
                  "The following components do not have a coded name:\n\n"
                  "Direction: Root; Heads; FK_B-\n\n"
                  "Incorrect window structure ( invalid master/detail relationship ):\n\n"
                  "\tSales; Others; WINDOW w_others(others).{lines}\n\n"
                  "Incorrect window structure ( duplicate datablock ):\n\n"
                  "\tSales; Dups; WINDOW w_dups(dups).{dups, dups}\n\n"
                  "The following subschema(s) need an entry window (highlighted datablock):\n\n"
                  "\tPurchases\n\n"
                  "Incorrect window structure ( one datablock used in different windows ):\n\n"
                  "\tSales; Lines; WINDOW w_lines(lines)\n"
                  "\tSales; Others; WINDOW w_others(others).{lines}\n\n"
                  "Incorrect window name found in the following window structures:\n\n"
                  "\tSales; Bad; WINDOW 9lives\n\n"
                  "Undefined lookup window used for the following datablock columns:\n\n"
                  "\tSales; Heads; id\n\n"
                  "The following trigger actions don't have a valid action column:\n\n"
                  "\tSales; Heads; amount_trig_heads\n\n");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PbValider, DerivationsOfSubSchemaColumns)
{
    qor_run r = qor_lancer({}, [] {
        base_saine b;
        pb_essai::modele& m = b.m;
        ii calcul = m.colonne(b.orders, "calc", "Number");
        // A temporary column in the root is reported on its own account; it is needed here as the
        // supercolumn of "above".
        m.poser(calcul, "colonne", "est_temporaire", 1u);
        // Adds a column to Order. The two flags make it temporary or derived by copy, and a null
        // su leaves it without supercolumn; whether that is a fault depends on the flags and on
        // the type.
        auto colonne = [&](const char* nom, const char* type, uint32_t temporaire, uint32_t copie, const ii* su) {
            ii c = m.colonne_de(b.ventes, b.order, nom, nom, type, -1, true, su);
            if (temporaire) m.poser(c, "colonne", "est_temporaire", 1u);
            if (copie) m.poser(c, "colonne", "est_deriv_cpy", 1u);
            return c;
        };
        colonne("sum", "Number", 1, 0, nullptr);            /* computed, numeric: passes */
        colonne("label", "Text", 1, 0, nullptr);            /* computed, not numeric */
        // Listed in two groups: without a supercolumn there is also no source whose coded name
        // could agree with its own.
        colonne("copied", "Number", 0, 1, nullptr);         /* copied from nowhere */
        colonne("above", "Number", 0, 0, &calcul);          /* its supercolumn is temporary */
        /* Tables without supertable hang on their temporary connections. */
        auto temporaire = [&](const ii& de, const ii& vers) {
            // Creates a temporary connection from the table de to the table vers inside the
            // sub-schema. The object and its links are made in one transaction.
            m.transaction("temporary connection", [&] {
                ii d = m.ajouter("direction", &b.ventes);
                essai::lien(m.b, d, "direction", "le_repres_velq", b.ventes);
                essai::lien(m.b, d, "direction", "le_table", de);
                essai::lien(m.b, d, "direction", "le_table_etran", vers);
                essai::entier(m.b, d, "direction", "est_temporaire", 1);
            });
        };
        // Free has no supertable and no connection of its own, only the one that arrives from
        // Chained. It therefore gets the warning on missing supertables, and Chained does not.
        ii libre = m.table_de(b.ventes, "Free", "free", nullptr);
        ii chaine = m.table_de(b.ventes, "Chained", "chained", nullptr);
        // Chained hangs on Free, which itself has no supertable. That is the case reported as a
        // connection between two derived tables.
        temporaire(chaine, libre);
        ii autre = table_boite(m, b.ventes, "Other", "other", &b.orders, false);
        ii lie = table_boite(m, b.ventes, "Linked", "linked", nullptr, false);
        // The correct case: one connection, to a table that has a supertable. Linked must not
        // appear in the report, even with a window of its own.
        temporaire(lie, b.order);
        m.action(b.ventes, lie, "QUERY", "WINDOW w_linked");
        ii deux = m.table_de(b.ventes, "Twice", "twice", nullptr);
        // Each of the two connections would be right alone, since Order and Other both have a
        // supertable; it is their number that is reported.
        temporaire(deux, b.order);
        temporaire(deux, autre);
        std::string rapport = valider(m);
        /* The root's temporary column is a fault of its own. */
        EXPECT_EQ(rapport,
                  "These are temporary columns. Root schemas cannot contain temporary columns:\n\n"
                  "\tOrders; calc\n\n"
                  "The following columns must be linked to a supercolumn:\n\n"
                  "\tSales; Order; copied\n"
                  "\tSales; Order; above\n\n"
                  "The following derived by copy columns are invalid:\n\n"
                  "Cause: The derived by copy columns do not have the same coded names as the source columns\n\n"
                  "\tSales; Order; copied\n\n"
                  "Warning: No supertable linked to the following subschema table(s):\n\n"
                  "\tSales; Free\n\n"
                  "Incorrect temporary connection found in the following subschema tables:\n"
                  "- A temporary connection cannot link two derived tables -\n\n"
                  "\tSales; Chained\n\n"
                  "Incorrect temporary connection found in the following subschema tables:\n"
                  "- Only one temporary connection can be linked to a derived table -\n\n"
                  "\tSales; Twice\n\n"
                  "The following temporary columns are not computable:\n\n"
                  "\tSales; Order; label\n\n");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PbValider, IdentifiersOfTheGeneratedLanguages)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = modele();
        // The functions are called directly here, without the dialog, so the test opens the
        // session itself and keeps it until the end of the run.
        pb_essai::session s(m.b);
        // The empty text passes: a missing name is the business of other checks. The characters [
        // and ` come right after Z and right before a in ASCII, so they would show a range of
        // letters taken one step too far.
        const struct {
            const char* texte;
            int valide;
        } cas[] = {{"", 1}, {"col2", 1}, {"_x", 1}, {"Order_Line", 1}, {"2cols", 0}, {"a-b", 0},
                   {"a b", 0}, {"caf\xc3\xa9", 0}, {"a[b", 0}, {"a`b", 0}};
        for (const auto& c : cas) EXPECT_EQ(PB(identificateur_valide)(c.texte), c.valide) << c.texte;
        /* A window name ends at a blank: what follows it is kept. */
        std::string t = "WINDOW " + std::string(70, 'w') + " tail";
        // The name alone is cut, from 70 to 60 characters, and the string is changed in place. The
        // keyword before it and the text after the blank stay as they were.
        PB(e_fenetre_nom_couper)(t);
        EXPECT_EQ(t, "WINDOW " + std::string(60, 'w') + " tail");
        std::string court = "FENETRE w_x(p)";
        // A short name is left as it is, with the other form of the keyword and with its
        // parenthesis.
        PB(e_fenetre_nom_couper)(court);
        EXPECT_EQ(court, "FENETRE w_x(p)");
        // Hyphens and blanks both become underscores, one for one, so the length does not change.
        EXPECT_EQ(PB(e_espaces_souligner)("Order-Lines x"), "Order_Lines_x");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
