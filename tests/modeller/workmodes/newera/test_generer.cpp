/*
** SuperViews written into a SQLite NewEra dictionary and read back: the rows
** of a generation, the number and the authorisation kept by a second one, a
** DBMS refusal that leaves the earlier rows in place, the deletion, and a
** SuperView rebuilt under the DB schema from its rows (or refused as
** corrupted).
*/
#include "newera_test.h"

using namespace essai;

namespace {

/* Connects the record to the test's source; the choice's dialog may or may not show. */
void connecter(newera_connexion& c, bd_base* b)
{
    // The record must know the model before the connection is used to read or write SuperViews.
    c.base = b;
    gui_repondre_dialogue(&source_choisir);
    // A failed ASSERT leaves this helper but not the test that called it, which goes on with an
    // unconnected record.
    ASSERT_EQ(newera_connecter(&c), 1);
    gui_repondeurs_effacer();
}

// Generates the scene's SuperView and ignores the outcome: the callers judge it by the alerts in
// the journal and by the rows in the file. The answer to the data-source choice is set for this
// call and withdrawn after it.
void generer(scene_newera& s)
{
    gui_repondre_dialogue(&source_choisir);
    superview_generer(s.b, &s.m.schema);
    gui_repondeurs_effacer();
}

}  // namespace

TEST(NeweraGenerer, ASecondGenerationKeepsTheNumberAndTheAuthorisation)
{
    source_sqlite source("deux_fois");
    dico_creer(source.fichier);
    qor_run r = lancer([&] {
        scene_newera s;
        rapports rs;
        // Cleared first so that the alerts checked below come from this generation alone.
        gui_journal_effacer();
        generer(s);
        EXPECT_TRUE(alertes_newera().empty()) << ::testing::PrintToString(alertes_newera()) << rs.tout();
        // The first SuperView of an empty dictionary gets number 1. sqlite_lire separates columns
        // with a bar and rows with a line break, and a null shows as nothing.
        EXPECT_EQ(sqlite_lire(source.fichier, "SELECT svwid, svwname FROM syssuperviews"), "1|ORDERS_SV");
        // ORDERS comes first as the master, with no master alias and cardinality M; LINES hangs
        // from alias Ord with cardinality N.
        EXPECT_EQ(sqlite_lire(source.fichier, "SELECT tableseq, owner, tabname, masteralias, cardinality, usetype, tabalias, "
                                              "levelname FROM syssvwtables ORDER BY tableseq"),
                  "1||orders||M|L|Ord|Ord\n2||lines|Ord|N|L|Line|Line");
        // The join is written with column aliases, not column names: O_ordno of the master equals
        // L_lnord of the detail, and the second detail column stays empty.
        EXPECT_EQ(sqlite_lire(source.fichier, "SELECT tabalias, jcolseq, mastercol, detailcol1, detailcol2, joinoperator "
                                              "FROM syssvwjoins"),
                  "Line|1|O_ordno|L_lnord||=");
        // Numbers run on through both tables, 1 and 2 in Ord, then 3 and 4 in Line. The column
        // lnord, which the join row names as detail, has 0. The flag is 1 for ordno alone.
        EXPECT_EQ(sqlite_lire(source.fichier, "SELECT tabalias, colseq, colname, colalias, flag FROM syssvwaliases "
                                              "ORDER BY colalias"),
                  "Line|3|lnno|L_lnno|0\nLine|0|lnord|L_lnord|0\nLine|4|qty|L_qty|0\nOrd|2|odate|O_odate|0\nOrd|1|ordno|O_ordno|1");
        EXPECT_EQ(sqlite_lire(source.fichier, "SELECT svwid, svwauth FROM syssvwauth"), "1|su-id--r");

        // Generating again must replace the rows, not add to them: the number is still 1, the
        // tables still count 2 and the authorisation is still a single row.
        generer(s);
        EXPECT_EQ(sqlite_lire(source.fichier, "SELECT svwid FROM syssuperviews"), "1");
        EXPECT_EQ(sqlite_lire(source.fichier, "SELECT count(*) FROM syssvwtables"), "2");
        EXPECT_EQ(sqlite_lire(source.fichier, "SELECT count(*) FROM syssvwauth"), "1");

        newera_connexion c;
        connecter(c, s.b);
        // Deletes by number, the one the two generations shared.
        superview_supprimer(&c, 1);
        newera_deconnecter(&c);
        // Relies on the SuperView tables standing next to each other in the enumeration, from
        // T_SUPERVIEWS to T_SVWAUTH; a table placed between them is checked as well.
        for (uint32_t t = T_SUPERVIEWS; t <= T_SVWAUTH; ++t)
            EXPECT_EQ(sqlite_lire(source.fichier, std::string("SELECT count(*) FROM ") + dico_table_get(t).nom), "0")
                << dico_table_get(t).nom;
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(NeweraGenerer, ADbmsRefusalKeepsTheEarlierRows)
{
    source_sqlite source("refus");
    dico_creer(source.fichier);
    qor_run r = lancer([&] {
        scene_newera s;
        generer(s);
        // Without these rows from a first, successful generation, the comparison after the refusal
        // would prove nothing.
        ASSERT_EQ(sqlite_lire(source.fichier, "SELECT count(*) FROM syssvwtables"), "2");
        // With one dictionary table gone, the second generation meets a statement the DBMS
        // refuses, and its message names the missing table.
        sqlite_lire(source.fichier, "DROP TABLE syssvwjoins");
        gui_journal_effacer();
        generer(s);
        ASSERT_FALSE(gui_journal().empty());
        EXPECT_EQ(gui_journal().back().titre, "DBMS error:");
        EXPECT_NE(gui_journal().back().texte.find("syssvwjoins"), std::string::npos) << gui_journal().back().texte;
        // Same two rows and same name as before: whatever the second generation had already
        // deleted or inserted was undone with it.
        EXPECT_EQ(sqlite_lire(source.fichier, "SELECT count(*) FROM syssvwtables"), "2");
        EXPECT_EQ(sqlite_lire(source.fichier, "SELECT svwname FROM syssuperviews"), "ORDERS_SV");
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(NeweraGenerer, ASuperViewReadsBackUnderTheDbSchema)
{
    source_sqlite source("relire");
    dico_creer(source.fichier);
    qor_run r = lancer([&] {
        scene_newera s;
        {
            bd_log_garde tr(s.b, "hidden");
            // This is the column qty of LINES. Values that differ from a plain column's are set
            // before generating, so that finding them again at the end shows they travelled
            // through the dictionary.
            entier_poser(s.b, s.extension(s.l[1]), "svw_colext", "is_hidden", 1);
            texte_poser(s.b, s.extension(s.l[1]), "svw_colext", "label", "Quantity");
            tr.fin();
        }
        generer(s);
        /* The model's schema now stands for the DB schema the SuperView is read under. */
        {
            bd_log_garde tr(s.b, "db");
            entier_poser(s.b, s.m.schema, "repres_velq", "s_categorie", NEWERA_SCHEMA_DB);
            tr.fin();
        }
        newera_connexion c;
        connecter(c, s.b);
        // Must be set before superview_lire, which attaches the new SuperView and its tables to
        // this schema.
        c.schema_db = s.m.schema;
        gui_journal_effacer();
        EXPECT_EQ(superview_lire(&c, 1, "ORDERS_SV"), 1) << ::testing::PrintToString(alertes_newera());
        newera_deconnecter(&c);
        // The record keeps the schema made by the reading after the connection is closed;
        // disconnecting affects the database side.
        const ii sv = c.schema;
        EXPECT_EQ(texte(s.b, sv, "repres_velq", "s_nom_local"), "ORDERS_SV");
        EXPECT_EQ(entier(s.b, sv, "repres_velq", "s_categorie"), NEWERA_SUPERVIEW);
        // The SuperView points back to the DB schema it was read under.
        EXPECT_EQ(suivre(s.b, sv, "repres_velq", "le_repres_velq_su").objet, s.m.schema.objet);
        // Both start null and stay so when no table matches, which the assertions below catch
        // before anything is followed from them.
        ii orders{}, lines{};
        for (const ii& t : voisins(s.b, sv, "repres_velq", "les_table")) {
            if (texte(s.b, t, "table", "nom_code") == "orders") orders = t;
            if (texte(s.b, t, "table", "nom_code") == "lines") lines = t;
        }
        ASSERT_FALSE(ii_est_nul(&orders));
        ASSERT_FALSE(ii_est_nul(&lines));
        EXPECT_EQ(texte(s.b, orders, "table", "nom"), "ORDERS") << "named after the DB table";
        EXPECT_EQ(entier(s.b, orders, "table", "est_maitresse"), 1u);
        // The table that was read is a new one, linked to the DB schema's LINES, not LINES itself.
        EXPECT_TRUE(ne::meme(suivre(s.b, lines, "table", "le_table_su"), s.lines));
        ii qty{};
        for (const ii& x : voisins(s.b, lines, "table", "les_colonne"))
            if (texte(s.b, x, "colonne", "nom_code") == "qty") qty = x;
        ASSERT_FALSE(ii_est_nul(&qty));
        const ii ext = suivre(s.b, qty, "colonne", "le_svw_colext");
        EXPECT_EQ(entier(s.b, ext, "svw_colext", "is_hidden"), 1u);
        EXPECT_EQ(texte(s.b, ext, "svw_colext", "label"), "Quantity");
        /* The join matched the DB schema's keys: a foreign key, not relation columns. */
        ii d{};
        // Keeps the last direction met; LINES is expected to have just the one that ties it to
        // ORDERS.
        for (const ii& x : voisins(s.b, lines, "table", "les_direction")) d = x;
        ASSERT_FALSE(ii_est_nul(&d));
        EXPECT_EQ(entier(s.b, d, "direction", "est_non_cle"), 0u);
        ii fk{};
        // The count and est_non_cle at 0 show a join made by key, and the connector then holds no
        // column pairs. The lookup test below covers the other case.
        EXPECT_EQ(cle_get_par_genre(&d, CLE_ETRANGERE, &fk), 1u);
        const ii k = suivre(s.b, d, "direction", "le_connecteur");
        EXPECT_TRUE(voisins(s.b, k, "connecteur", "les_rel_coln").empty());
    });
    EXPECT_TRUE(r.corps_execute);
}

/* A lookup table's key column is in the SuperView only to join it: its join row names it. */
TEST(NeweraGenerer, ASuperViewWithALookupTableReadsBack)
{
    source_sqlite source("relire_client");
    dico_creer(source.fichier);
    // The scene gets a customer table in the model, and this gives the data source a table of the
    // same name to match.
    sqlite_lire(source.fichier, "CREATE TABLE customer (custno INT, cname INT);");
    qor_run r = lancer([&] {
        scene_newera s;
        client_ajouter(s);
        rapports rs;
        gui_journal_effacer();
        generer(s);
        ASSERT_TRUE(alertes_newera().empty()) << ::testing::PrintToString(alertes_newera()) << rs.tout();
        /* The generated foreign-key column of ORDERS took the key's alias first. */
        ASSERT_EQ(sqlite_lire(source.fichier, "SELECT mastercol, detailcol1 FROM syssvwjoins WHERE tabalias = 'Cust'"),
                  "C_custno|C_custno_1");
        // Column number 0 is also what lnord gets in the first test: the column has an alias so
        // that a join can name it.
        ASSERT_EQ(sqlite_lire(source.fichier, "SELECT colseq, colname FROM syssvwaliases WHERE colalias = 'C_custno_1'"),
                  "0|custno");
        {
            bd_log_garde tr(s.b, "db");
            entier_poser(s.b, s.m.schema, "repres_velq", "s_categorie", NEWERA_SCHEMA_DB);
            tr.fin();
        }
        newera_connexion c;
        connecter(c, s.b);
        c.schema_db = s.m.schema;
        gui_journal_effacer();
        EXPECT_EQ(superview_lire(&c, 1, "ORDERS_SV"), 1) << ::testing::PrintToString(alertes_newera());
        newera_deconnecter(&c);
        // Success alone is not enough: a column numbered 0 that the join row names must not raise
        // an alert either.
        EXPECT_TRUE(alertes_newera().empty()) << ::testing::PrintToString(alertes_newera());
        ii orders{}, cust{};
        for (const ii& t : voisins(s.b, c.schema, "repres_velq", "les_table")) {
            if (texte(s.b, t, "table", "nom_code") == "orders") orders = t;
            if (texte(s.b, t, "table", "nom_code") == "customer") cust = t;
        }
        ASSERT_FALSE(ii_est_nul(&orders));
        ASSERT_FALSE(ii_est_nul(&cust));
        // The SuperView's own CUSTNO, looked up under the table just read; the join must point to
        // this very object and not to the DB schema's column.
        ii custno{};
        for (const ii& x : voisins(s.b, cust, "table", "les_colonne"))
            if (texte(s.b, x, "colonne", "nom_code") == "custno") custno = x;
        ASSERT_FALSE(ii_est_nul(&custno));
        /* The lookup hangs from ORDERS by a relation joining a column of ORDERS to CUSTNO. */
        bool jointure = false;
        // From CUSTOMER the path goes through each direction to its connector and then to the
        // column pairs. One pair whose first column belongs to ORDERS and whose second is CUSTNO
        // is enough.
        for (const ii& d : voisins(s.b, cust, "table", "les_direction")) {
            const ii k = suivre(s.b, d, "direction", "le_connecteur");
            for (const ii& rc : voisins(s.b, k, "connecteur", "les_rel_coln"))
                jointure = jointure ||
                           (ne::meme(suivre(s.b, suivre(s.b, rc, "rel_coln", "le_colonne1"), "colonne", "le_table"), orders) &&
                            ne::meme(suivre(s.b, rc, "rel_coln", "le_colonne2"), custno));
        }
        EXPECT_TRUE(jointure);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(NeweraGenerer, ContradictoryRowsAreACorruptedSuperView)
{
    source_sqlite source("corrompue");
    dico_creer(source.fichier);
    // The values are given by position, so each row must follow the column order of its CREATE
    // statement. The second table row has an X where the generated rows of the first test carry M
    // or N, and neither table has any column or join rows.
    sqlite_lire(source.fichier,
                "INSERT INTO syssuperviews VALUES (9, 'u', 'BAD', NULL);"
                "INSERT INTO syssvwtables VALUES (9, 1, NULL, 'ghost', NULL, 'M', 'L', 'G', 'G', NULL);"
                "INSERT INTO syssvwtables VALUES (9, 2, NULL, 'other', 'G', 'X', 'L', 'H', NULL, NULL);");
    qor_run r = lancer([&] {
        scene_newera s;
        newera_connexion c;
        connecter(c, s.b);
        c.schema_db = s.m.schema;
        gui_journal_effacer();
        // Corrupted rows are reported by a 0 and an alert, not by an exception leaving the call.
        EXPECT_EQ(superview_lire(&c, 9, "BAD"), 0);
        newera_deconnecter(&c);
        // The whole list is compared, so a second alert would fail the test as well.
        EXPECT_EQ(alertes_newera(), (std::vector<std::string>{"SuperView \"BAD\" is corrupted.\nReverse cancelled."}));
        /* The new schema stays; what the readers made is undone. */
        EXPECT_TRUE(voisins(s.b, c.schema, "repres_velq", "les_table").empty());
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(NeweraGenerer, SchemaLevelAttributesGoToTheDictionaryAndBack)
{
    source_sqlite source("schema");
    dico_creer(source.fichier);
    qor_run r = lancer([&] {
        scene_newera s;
        ii ext{};
        {
            bd_log_garde tr(s.b, "db attributes");
            entier_poser(s.b, s.m.schema, "repres_velq", "s_categorie", NEWERA_SCHEMA_DB);
            ext = s.extension(s.o[1]);
            texte_poser(s.b, ext, "svw_colext", "label", "Order date");
            entier_poser(s.b, ext, "svw_colext", "required", 1);
            // 1 is the default that saisie_reinitialiser gives, so this value must not reach the
            // dictionary, while required must.
            entier_poser(s.b, ext, "svw_colext", "updateok", 1);
            // The format without a condition is deliberately the middle one: its place in the
            // model is second, yet it has to come out last.
            for (const char* condition : {"x > 1", "", "x < 0"}) {
                ii f = s.ajouter("svw_format");
                lier(s.b, f, "svw_format", "le_colonne", s.o[1]);
                // The format is already linked when the column's formats are counted, so the first
                // gets 10, the second 20 and the third 30.
                entier_poser(s.b, f, "svw_format", "sequence", uint32_t(voisins(s.b, s.o[1], "colonne", "les_svw_format").size()) * 10);
                entier_poser(s.b, f, "svw_format", "align", 3);
                // For the empty condition checktext is never written, so the attribute stays unset
                // instead of holding an empty text.
                if (*condition) texte_poser(s.b, f, "svw_format", "checktext", condition);
            }
            ii v = s.ajouter("valeur_col");
            lier(s.b, v, "valeur_col", "le_colonne", s.o[1]);
            entier_poser(s.b, v, "valeur_col", "sequence", 10);
            texte_poser(s.b, v, "valeur_col", "valeur", "2024");
            tr.fin();
        }
        newera_connexion c;
        c.base = s.b;
        gui_repondre_dialogue(&source_choisir);
        ASSERT_EQ(newera_connecter(&c), 1);
        gui_repondeurs_effacer();
        // Tells both the writing and the later reading which schema's tables and columns the rows
        // belong to.
        c.schema_db = s.m.schema;
        EXPECT_EQ(schema_extensions_ecrire(&c), 1) << ::testing::PrintToString(alertes_newera());
        // One row for each of the two tables, although only a column of ORDERS was given
        // attributes: the table aliases are stored too.
        EXPECT_EQ(sqlite_lire(source.fichier, "SELECT tabname, tabalias FROM systableext ORDER BY tabname"),
                  "lines|Line\norders|Ord");
        EXPECT_EQ(sqlite_lire(source.fichier, "SELECT colalias, collabel FROM syscolumnext WHERE colname = 'odate'"),
                  "O_odate|Order date");
        /* Conditional formats first, the default one last; the dictionary's "case" column is quoted
        ** for a DBMS that takes the word as a keyword. */
        EXPECT_EQ(sqlite_lire(source.fichier, "SELECT priority, ruletype, checktext, align FROM syscolformats ORDER BY priority"),
                  "1|C|x > 1|R\n2|C|x < 0|R\n3|D|Default|R");
        // A single row: attributes that were not set and those at their default leave no trace.
        EXPECT_EQ(sqlite_lire(source.fichier, "SELECT attrname, attrval FROM syscolinput"), "required|y")
            << "updateok at its default is not written";
        // The value is stored both as text and as a number, since "2024" reads as one; n marks a
        // single value, not a range.
        EXPECT_EQ(sqlite_lire(source.fichier, "SELECT extvalue, intvalue, range FROM syscolinclude"), "2024|2024|n");

        /* Read back into a model that lost them. */
        {
            bd_log_garde tr(s.b, "forget");
            // The alias is made wrong on purpose, so a reading that did nothing would leave
            // "Other" and fail.
            texte_poser(s.b, s.orders, "table", "svw_alias", "Other");
            tr.fin();
        }
        EXPECT_EQ(schema_extensions_lire(&c), 1);
        newera_deconnecter(&c);
        EXPECT_EQ(texte(s.b, s.orders, "table", "svw_alias"), "Ord");
        const std::vector<ii> formats = voisins(s.b, s.o[1], "colonne", "les_svw_format");
        // Still three and not six: the formats read back replace those the model already had.
        ASSERT_EQ(formats.size(), 3u);
        size_t conditions = 0;
        for (const ii& f : formats) {
            EXPECT_EQ(entier(s.b, f, "svw_format", "align"), 3u);
            const std::string t = texte(s.b, f, "svw_format", "checktext");
            // The helper texte gives "<null>" for a null attribute, so both null and empty count
            // as no condition. Two of the three formats must have one.
            if (t != "<null>" && !t.empty()) ++conditions;
            EXPECT_NE(t, "Default") << "a default format keeps no condition";
        }
        EXPECT_EQ(conditions, 2u);
        const ii ext2 = suivre(s.b, s.o[1], "colonne", "le_svw_colext");
        EXPECT_EQ(entier(s.b, ext2, "svw_colext", "required"), 1u);
        // As with the formats, the value already in the model is not doubled by the reading.
        EXPECT_EQ(voisins(s.b, s.o[1], "colonne", "les_valeur_col").size(), 1u);
    });
    EXPECT_TRUE(r.corps_execute);
}
