/*
** The base rows of the generation tables: tables and columns of the root
** schema with their type classes, modules and their prefixes, table
** windows, dates and field counts, constraints; the key flags of a column
** and the supertable reached through a temporary connection; and the
** tables of two runs, which share nothing.
*/
#include "tests/addins/pbuilder/pb_lancer.h"

#include "platform/base/gui/gui_script.h"

#include <cstring>

namespace {

// colonne_ajouter is given no table: a column goes to the one gen_table_courante designates, so
// the order of the calls decides which table owns each row.
TEST(PbModele, TablesColumnsAndTheirTypeClasses)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        pb_essai::session s(m.b);
        // Only the module index starts at -1. The other three start at 0 although their tables are
        // still empty, so a 0 there does not prove that a row exists.
        EXPECT_EQ(*PB(gen_module_courant), -1);
        EXPECT_EQ(*PB(gen_table_courante), 0);
        EXPECT_EQ(*PB(gen_fenetre_courante), 0);
        EXPECT_EQ(*PB(gen_action_courante), 0);
        PB(table_ajouter)("orders", "ord", 4);
        PB(table_ajouter)("lines", "a_much_too_long_alias", 5);
        PB(table_ajouter)("orders", "other", 6);
        // After orders (0) and lines (1) the repeated "orders" adds no row, in spite of its other
        // alias and number, and the index does not go back to 0. The columns added below therefore
        // belong to lines.
        EXPECT_EQ(*PB(gen_table_courante), 1) << "a table added twice leaves the current one as it was";
        auto t = pb_essai::lignes<gen_table_ligne>(PB(gen_table));
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].no_table, 4);
        EXPECT_STREQ(t[0].alias, "ord");
        EXPECT_STREQ(t[1].alias, "a_much_to") << "bounded to its 10 bytes";

        // The last number of a case is the class expected. The case of the type name does not
        // matter, and for texts the length decides: CHAR of 255 gives 2, CHAR of 256 gives 4, and
        // LONGTEXT of 10 is still a 2.
        struct cas {
            const char* type;
            int32_t longueur, classe;
        } types[] = {
            {"DateTime", 0, 3}, {"TIMESTAMP", 0, 3}, {"DATE", 0, 5}, {"time", 0, 6}, {"INTEGER", 0, 1},
            {"LONG", 0, 1},     {"BOOLEAN", 0, 1},   {"DOUBLE", 0, 1}, {"AUTOINCREMENT", 0, 1},
            {"LONGTEXT", 10, 2}, {"LONGTEXT", 300, 4}, {"CHAR", 255, 2}, {"CHAR", 256, 4},
        };
        int no = 0;
        for (const cas& c : types) {
            // The names run from c0 to c12 because a name repeated within a table would add no row
            // and shift the comparison by position below.
            std::string nom = "c" + std::to_string(no);
            PB(colonne_ajouter)(nom.c_str(), "dom", 0, 0, 1, c.type, c.longueur, 0, no++);
        }
        auto colonnes = pb_essai::lignes<gen_colonne_ligne>(PB(gen_colonne));
        ASSERT_EQ(colonnes.size(), std::size(types));
        for (size_t i = 0; i < colonnes.size(); ++i) {
            EXPECT_EQ(colonnes[i].classe_type, types[i].classe) << types[i].type << " " << types[i].longueur;
            EXPECT_EQ(colonnes[i].table, 1);
        }
        /* The same name twice in one table is one row; in another table it is another row. */
        PB(colonne_ajouter)("c0", "dom", 1, 2, 0, "CHAR", 10, 0, 99);
        // The repeated c0 is ignored as a whole: its key flags, type and position differ from the
        // first, yet no row is added.
        EXPECT_EQ(pb_essai::lignes<gen_colonne_ligne>(PB(gen_colonne)).size(), std::size(types));
        PB(table_ajouter)("items", "", 7);
        PB(colonne_ajouter)("c0", "dom", 1, 2, 0, "CHAR", 10, 0, 99);
        colonnes = pb_essai::lignes<gen_colonne_ligne>(PB(gen_colonne));
        ASSERT_EQ(colonnes.size(), std::size(types) + 1);
        // items is the third table, index 2. The same call that was ignored for lines now gives a
        // row, so the name is compared within the current table only.
        EXPECT_EQ(colonnes.back().table, 2);
        // The third and fourth arguments, 1 and 2, come back here as the primary and the foreign
        // key flag.
        EXPECT_EQ(colonnes.back().est_cle_primaire, 1);
        EXPECT_EQ(colonnes.back().est_cle_etrangere, 2);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Windows and constraints take their module from gen_module_courant, just as columns take their
// table; all of them are added after m4 and so carry module 3.
TEST(PbModele, ModulesWindowsAndConstraints)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        pb_essai::session s(m.b);
        // The aliases are writable arrays because module_ajouter lowers them in place; a string
        // literal must not be passed there.
        char vide[] = "";
        char blancs[] = " My Alias\x01";
        char long12[] = "ABCDEFGHIJKL";
        PB(module_ajouter)("m1", "Module one", "Its notice", vide, m.schema);
        PB(module_ajouter)("m2", "Module two", nullptr, vide, m.schema);
        PB(module_ajouter)("m3", "", nullptr, blancs, m.schema);
        PB(module_ajouter)("m4", "", nullptr, long12, m.schema);
        EXPECT_EQ(*PB(gen_module_courant), 3);
        auto modules = pb_essai::lignes<gen_module_ligne>(PB(gen_module));
        ASSERT_EQ(modules.size(), 4u);
        // Without an alias the prefix is the module's position counted from 1, so index 0 gives
        // "1" and index 1 gives "2".
        EXPECT_STREQ(modules[0].prefixe, "1");
        EXPECT_STREQ(modules[0].notice, "Its notice");
        EXPECT_STREQ(modules[1].prefixe, "2");
        EXPECT_EQ(modules[1].notice, nullptr);
        // The prefix loses the blanks and the control byte as well as the capitals, while the
        // caller's buffer is only lowered and keeps them.
        EXPECT_STREQ(modules[2].prefixe, "myalias");
        EXPECT_STREQ(blancs, " my alias\x01") << "the alias is lowered in place";
        // Twelve letters are cut to the first ten.
        EXPECT_STREQ(modules[3].prefixe, "abcdefghij");

        PB(table_ajouter)("orders", "", 0);
        PB(fenetre_table_ajouter)("Orders", "", "orders");
        PB(fenetre_table_ajouter)("Ghost", "", "nowhere");
        // A table that is not found sets the current index to -1, but the window is still added,
        // with -1 as its table.
        EXPECT_EQ(*PB(gen_table_courante), -1);
        PB(fenetre_table_ajouter)("Orders", "", "orders");
        auto w = pb_essai::lignes<gen_fenetre_ligne>(PB(gen_fenetre));
        ASSERT_EQ(w.size(), 2u) << "one window a name in a module";
        EXPECT_EQ(w[0].table, 0);
        EXPECT_EQ(w[0].module, 3);
        EXPECT_EQ(w[0].action, -1);
        EXPECT_EQ(w[0].genre, -1);
        EXPECT_EQ(w[0].est_table, 1);
        EXPECT_EQ(w[1].table, -1);

        const uint32_t cree[2] = {1, 2}, modif[2] = {3, 4};
        // fenetre_dates_fixer makes the window it names the current one, and fenetre_champs_fixer,
        // which takes only a count, acts on that one. Each pair must stay together: here Ghost
        // gets 0 fields and Orders gets 5.
        PB(fenetre_dates_fixer)("Ghost", cree, modif);
        EXPECT_EQ(*PB(gen_fenetre_courante), 1);
        PB(fenetre_champs_fixer)(0);
        PB(fenetre_dates_fixer)("Orders", cree, modif);
        PB(fenetre_champs_fixer)(5);
        w = pb_essai::lignes<gen_fenetre_ligne>(PB(gen_fenetre));
        EXPECT_EQ(w[0].nb_champs, 5);
        EXPECT_EQ(w[0].date_modif[1], 4u);
        // The row itself stays in the table, so the indices of other windows do not move; readers
        // have to skip a window whose module is -1.
        EXPECT_EQ(w[1].module, -1) << "a window without fields is dropped from its module";
        EXPECT_EQ(w[1].table, -1);

        PB(contrainte_ajouter)("Rule", "x > 0", "", "ORDERS", 1, 0, "R\xe9gle");
        PB(contrainte_ajouter)("Rule", nullptr, "", "ORDERS", 2, 3, "R");
        auto c = pb_essai::lignes<gen_contrainte_ligne>(PB(gen_contrainte));
        ASSERT_EQ(c.size(), 2u) << "no check for duplicates";
        // The table name was passed as "ORDERS": it is stored lowered, which makes it match the
        // code name of the table.
        EXPECT_STREQ(c[0].table_nom_code, "orders");
        EXPECT_STREQ(c[0].texte, "x > 0");
        // A null text stays null and is not turned into an empty string.
        EXPECT_EQ(c[1].texte, nullptr);
        EXPECT_EQ(c[1].module, 3);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// The inner braces end the first session while the model lives on; the second session opens on
// that same model, so whatever was left over would show.
TEST(PbModele, TwoRunsShareNoRow)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        {
            pb_essai::session s(m.b);
            PB(table_ajouter)("orders", "", 0);
            char vide[] = "";
            PB(module_ajouter)("m1", "", "notice", vide, m.schema);
            // The run ends holding a module with a notice and a text row whose text is null, so
            // its end meets both kinds of pointer, and no block may remain.
            gen_texte_ligne t{};
            t.texte = nullptr;
            pb_essai::ajouter(PB(gen_texte), t);
        }
        EXPECT_EQ(*PB(gen_table), 0u) << "no table between runs";
        pb_essai::session s(m.b);
        EXPECT_EQ(pb_essai::lignes<gen_table_ligne>(PB(gen_table)).size(), 0u);
        // The first run had moved this index to 0 with m1; the new session puts it back to -1.
        EXPECT_EQ(*PB(gen_module_courant), -1);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// The order table's customer column is in both the primary and the foreign key, and the note
// column is only in an alternate key, so each combination of flags has its column.
TEST(PbModele, KeyFlagsAndTheSupertableOfATemporaryConnection)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        ii client = m.table("customer", "CUSTOMER");
        ii commande = m.table("order", "ORDER");
        ii id = m.colonne(client, "id", "Number");
        ii oid = m.colonne(commande, "id", "Number");
        ii ocl = m.colonne(commande, "customer", "Number");
        ii note = m.colonne(commande, "note", "Text");
        ii pk = m.cle(client, "PK_CUSTOMER", 0, 0, {id});
        m.cle(commande, "PK_ORDER", 0, 0, {oid, ocl});
        m.fk(commande, client, pk, "FK_ORDER", {ocl});
        m.cle(commande, "AK_ORDER", 0, 1, {note});
        /* A sub-schema table whose temporary connection leads to a table drawn from `customer`. */
        ii sous = m.sous_schema("sales");
        ii vue = m.table_de(sous, "v", "V", nullptr);
        ii cible = m.table_de(sous, "c", "C", &client);
        // The temporary connection runs from vue, which is drawn from no table, to cible, which is
        // drawn from customer.
        m.transaction("temporary", [&] {
            ii d = m.ajouter("direction", &sous);
            essai::lien(m.b, d, "direction", "le_repres_velq", sous);
            essai::lien(m.b, d, "direction", "le_table", vue);
            essai::lien(m.b, d, "direction", "le_table_etran", cible);
            essai::entier(m.b, d, "direction", "est_temporaire", 1);
        });
        // The expectations sit inside the callback; without this flag the test would pass if the
        // dialog were never shown.
        bool vu = false;
        pb_lancer::lancer(m, [&](fenetre dlg) {
            vu = true;
            EXPECT_EQ(PB(colonne_cles_lire)(id), 1);
            // The flags add up: 1 for the primary key and 2 for the foreign key make 3. The
            // customer id above stays at 1, as being referred to by a foreign key does not count.
            EXPECT_EQ(PB(colonne_cles_lire)(ocl), 3);
            EXPECT_EQ(PB(colonne_cles_lire)(oid), 1);
            EXPECT_EQ(PB(colonne_cles_lire)(note), 0) << "an alternate key is neither";
            // The "x" placed beforehand shows that the name was really written. From vue the
            // connection leads to cible and on to its source, CUSTOMER; cible has no connection of
            // its own going out and gives 0.
            char nom[31] = "x";
            EXPECT_EQ(PB(table_su_nom_lire)(vue, nom), 1);
            EXPECT_STREQ(nom, "CUSTOMER");
            EXPECT_EQ(PB(table_su_nom_lire)(cible, nom), 0);
            PB(gen_programmes_garder_liberer)();
            simul_presser(dlg, 2);
        });
        EXPECT_TRUE(vu);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
