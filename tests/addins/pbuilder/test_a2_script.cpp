/*
** The generation queries, lists and the Watcom SQL database script on a
** small model: two tables, a named foreign key and two indexes, a
** temporary column left out.  The lists are checked row by row in the
** order the passes fill them, and the script byte for byte.  The foreign-
** key statements are then checked on lists of the test's own.
*/
#include "tests/addins/pbuilder/a2_essai.h"
#include "tests/addins/msa/modele_access.h"

#include "platform/base/fic.h"

#include <cstdio>

#include <filesystem>

namespace {

using pb_essai::lignes;

/* customer(id PK, name), orders(id PK, customer FK -> customer, scratch temporary), an index on each key. */
struct ventes {
    // Handles of the orders table and its primary key, handed back so that a test can hang a
    // further foreign key on them.
    ii commande, cle_commande;
};

// The direction name is a parameter because it decides whether the foreign key is listed:
// "cust_ord" gives one row carrying that name, "Foreign-1" gives none.
ventes ventes_creer(pb_essai::modele& m, const char* direction = "cust_ord")
{
    ii client = m.table("customer", "customer");
    ii commande = m.table("orders", "orders");
    // The last two arguments are the length and whether null is allowed: -1 leaves the length
    // unset, and false ends up as NOT NULL in the script.
    ii id = m.colonne(client, "id", "Number", -1, false);
    m.colonne(client, "name", "Text", 40, true);
    ii oid = m.colonne(commande, "id", "Number", -1, false);
    ii ocl = m.colonne(commande, "customer", "Number", -1, false);
    ii temp = m.colonne(commande, "scratch", "Number");
    m.transaction("temporary", [&] { essai::entier(m.b, temp, "colonne", "est_temporaire", 1); });
    ii cle_client = m.cle(client, "PK_CUSTOMER", 0, 0, {id});
    // Only this index and IX_ORDERS_CUSTOMER belong to the model, and the third argument makes
    // this one UNIQUE. The customer_PRI and orders_PRI statements come from the table pass itself,
    // which is why PK_ORDERS needs no index here.
    m.index(cle_client, "PK_CUSTOMER", true);
    ii cle_commande = m.cle(commande, "PK_ORDERS", 0, 0, {oid});
    ii fk = msa_essai::fk(m, commande, client, cle_client, "FK_ORDERS_CUSTOMER", {ocl});
    m.index(fk, "IX_ORDERS_CUSTOMER");
    // The name is stored on the direction record reached from the key's combinaison, not on the
    // key, so the join has to come first.
    m.transaction("direction", [&] {
        ii d{};
        bdut_join(m.b, &fk, essai::attr("combinaison", "le_direction"), &d);
        essai::texte(m.b, d, "direction", "nom_code", direction);
    });
    return {commande, cle_commande};
}

/* One run's capture and table pass, as the driver sequences them (the
** session holds the generation tables); the script's text. */
std::string passe(pb_essai::modele& m, int32_t schema)
{
    // A file left by an earlier pass would otherwise be read as this one's output, and would also
    // defeat the check that nothing is written when the schema option is 0.
    std::filesystem::remove("ventes.SQL");
    *PB(gen_opt_schema) = schema;
    *PB(gen_no_instruction_cle) = 1;
    // The name goes in as ventes.TXT and the script comes out in ventes.SQL. The call takes a
    // writable buffer, not a literal.
    char nom[260] = "ventes.TXT";
    fic_script_ajouter("ventes.TXT");
    EXPECT_NE(PB(sortie_nommer)(nom, 5), 0);
    // The lists and the compiled programs are still held on return, so that the caller can inspect
    // the rows. Each call therefore has to be paired with fin_de_passe before the next one.
    PB(listes_generation_creer)();
    PB(programmes_generation_compiler)();
    PB(cles_primaires_lister)(m.schema);
    PB(cles_etrangeres_nommees_lire)(m.schema);
    PB(schema_tables_passe)(m.schema);
    return essai::lire_fichier("ventes.SQL");
}

// Releases what passe created, in the reverse order. Read the lists before calling it.
void fin_de_passe()
{
    PB(programmes_generation_liberer)();
    PB(listes_generation_liberer)();
}

// The order matters as much as the text: DROP, CREATE and primary index table by table, then the
// model's indexes, then the foreign keys, then COMMIT. The blanks count too: a type without a
// length keeps two blanks before NOT NULL, and a nullable column keeps one before its comma.
// FK_cus1 is made of the first three letters of customer and the counter, which passe starts at 1.
const char* const SCRIPT =
    "DROP TABLE customer;\n\n"
    "CREATE TABLE customer\n(\nid INTEGER  NOT NULL,\nname CHAR (40) ,\nPRIMARY KEY (id)\n);\n\n"
    "CREATE UNIQUE INDEX customer_PRI ON customer (id ASC);\n\n"
    "DROP TABLE orders;\n\n"
    "CREATE TABLE orders\n(\nid INTEGER  NOT NULL,\ncustomer INTEGER  NOT NULL,\nPRIMARY KEY (id)\n);\n\n"
    "CREATE UNIQUE INDEX orders_PRI ON orders (id ASC);\n\n"
    "CREATE UNIQUE INDEX PK_CUSTOMER ON customer (id);\n\n"
    "CREATE INDEX IX_ORDERS_CUSTOMER ON orders (customer);\n\n"
    "ALTER TABLE orders ADD FOREIGN KEY FK_cus1 (customer) REFERENCES customer(id);\n\n"
    "COMMIT;\n\n";

TEST(A2Script, ASmallModelGivesItsListsAndScript)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        ventes_creer(m);
        a2_essai::session s(m);
        EXPECT_EQ(passe(m, 1), SCRIPT);

        auto pk = lignes<gen_cle_primaire_ligne>(PB(gen_cle_primaire));
        ASSERT_EQ(pk.size(), 2u);
        EXPECT_STREQ(pk[0].table, "customer");
        EXPECT_STREQ(pk[0].colonne, "id");
        EXPECT_STREQ(pk[1].table, "orders");
        // Here 0, since orders.id is in no foreign key; KeysOfEdgeTablesAndColumns has the case
        // that gives 1.
        EXPECT_EQ(pk[1].referencant, 0);
        auto fk = lignes<gen_cle_etrangere_ligne>(PB(gen_cle_etrangere));
        ASSERT_EQ(fk.size(), 1u);
        EXPECT_STREQ(fk[0].table_referencee, "customer");
        EXPECT_STREQ(fk[0].table_referencant, "orders");
        EXPECT_STREQ(fk[0].colonne_referencee, "id");
        EXPECT_STREQ(fk[0].colonne_referencant, "customer");
        // The name is that of the direction, not the FK_ORDERS_CUSTOMER given to the key.
        EXPECT_STREQ(fk[0].nom, "cust_ord");
        auto tables = lignes<gen_table_sql_ligne>(PB(gen_table_sql));
        ASSERT_EQ(tables.size(), 2u);
        EXPECT_STREQ(tables[1].nom_code, "orders");
        EXPECT_EQ(tables[1].nb_colonnes, 2) << "the temporary column is left out";
        auto colonnes = lignes<gen_colonne_sql_ligne>(PB(gen_colonne_sql));
        ASSERT_EQ(colonnes.size(), 4u);
        // In the cle field 1 marks a primary-key column, 2 a foreign-key column and 0 a column in
        // no key. Rows follow the tables, then the columns in the order they were created, with
        // scratch absent.
        const struct { const char* table; const char* colonne; const char* type; int32_t cle, nul; } attendu[] = {
            {"customer", "id", "INTEGER", 1, 0}, {"customer", "name", "CHAR", 0, 1},
            {"orders", "id", "INTEGER", 1, 0}, {"orders", "customer", "INTEGER", 2, 0}};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_STREQ(colonnes[i].table, attendu[i].table) << i;
            EXPECT_STREQ(colonnes[i].colonne, attendu[i].colonne) << i;
            EXPECT_STREQ(colonnes[i].type, attendu[i].type) << i;
            EXPECT_EQ(colonnes[i].classe_cle, attendu[i].cle) << i;
            EXPECT_EQ(colonnes[i].nullable, attendu[i].nul) << i;
        }
        EXPECT_EQ(colonnes[1].longueur, 40);
        auto refs = lignes<gen_reference_ligne>(PB(gen_reference));
        ASSERT_EQ(refs.size(), 1u);
        EXPECT_STREQ(refs[0].table, "orders");
        EXPECT_STREQ(refs[0].table_referencee, "customer");
        fin_de_passe();

        /* Without "Generate Database Schema" nothing is written, the lists are filled all the same. */
        EXPECT_EQ(passe(m, 0), "");
        EXPECT_FALSE(std::filesystem::exists("ventes.SQL"));
        // Four again and not eight: the lists were released and created anew between the two
        // passes.
        EXPECT_EQ(lignes<gen_colonne_sql_ligne>(PB(gen_colonne_sql)).size(), 4u);
        fin_de_passe();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(A2Script, AGeneratedDirectionNameGivesNoForeignKey)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        ventes_creer(m, "Foreign-1");
        a2_essai::session s(m);
        std::string script = passe(m, 1);
        EXPECT_EQ(script.find("ALTER TABLE"), std::string::npos) << script;
        // The key is already missing from the list, so it is dropped when the keys are read and
        // not when the statements are written.
        EXPECT_TRUE(lignes<gen_cle_etrangere_ligne>(PB(gen_cle_etrangere)).empty());
        fin_de_passe();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The script's parts are cut by the length of the statements' formats, not
** of what fills them: a script already near 30000 format characters passes
** them with the first CREATE TABLE, which opens the second part. */
TEST(A2Script, TheScriptsPartsFollowTheStatementsFormats)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        ventes_creer(m);
        a2_essai::session s(m);
        // Both parts are removed, since a ventes2.SQL from an earlier run could pass for the
        // second part expected here.
        for (const char* f : {"ventes.SQL", "ventes2.SQL"}) std::filesystem::remove(f);
        *PB(gen_opt_schema) = 1;
        *PB(gen_no_instruction_cle) = 1;
        // The steps of passe are repeated here because the filler has to be written after the
        // output is named and before the table pass begins.
        char nom[260] = "ventes.TXT";
        fic_script_ajouter("ventes.TXT");
        EXPECT_NE(PB(sortie_nommer)(nom, 5), 0);
        PB(listes_generation_creer)();
        PB(programmes_generation_compiler)();
        PB(cles_primaires_lister)(m.schema);
        PB(cles_etrangeres_nommees_lire)(m.schema);
        /* 29950 + "DROP TABLE %s%s;\n\n" (18) stays within the part; the CREATE TABLE's 43 pass it. */
        const std::string debut(29950, '-');
        auto script = PB(script_ecrire);
        script(debut.c_str());
        PB(schema_tables_passe)(m.schema);
        const std::string premier = essai::lire_fichier("ventes.SQL");
        // The 22 is the length of "DROP TABLE customer;\n\n" once filled in, whereas the cut
        // counts the 18 of its format: 29950 + 18 = 29968 stays below 30000, and 43 more make
        // 30011.
        EXPECT_EQ(premier.size(), debut.size() + 22);
        // The std::min keeps substr from throwing when the file is shorter than the filler, so
        // that the test reports a difference instead.
        EXPECT_EQ(premier.substr(std::min(premier.size(), debut.size())), "DROP TABLE customer;\n\n");
        const std::string suite = essai::lire_fichier("ventes2.SQL");
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // second part opens with the CREATE TABLE.
        EXPECT_EQ(suite.rfind("CREATE TABLE customer\n", 0), 0u) << suite.substr(0, 80);
        EXPECT_EQ(suite.substr(suite.size() - 9), "COMMIT;\n\n");
        fin_de_passe();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(A2Script, KeysOfEdgeTablesAndColumns)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        ventes v = ventes_creer(m);
        /* A line keyed by its order: a primary-key column that is also a foreign-key column. */
        ii ligne = m.table("line", "line");
        // The same column serves the table's own primary key and the foreign key to orders, which
        // is what the row for line is checked for below.
        ii lo = m.colonne(ligne, "order_ref", "Number", -1, false);
        m.cle(ligne, "PK_LINE", 0, 0, {lo});
        msa_essai::fk(m, ligne, v.commande, v.cle_commande, "FK_LINE", {lo});
        /* A table without a primary key, with an amount of no length anywhere. */
        ii divers = m.table("misc", "misc");
        m.colonne(divers, "amount", "Money", -1, false);
        a2_essai::session s(m);
        std::string script = passe(m, 1);
        // With no length on the column, the amount is written with 8. The missing primary key
        // leaves the parentheses empty in both statements.
        EXPECT_NE(script.find("CREATE TABLE misc\n(\namount DECIMAL (8) NOT NULL,\nPRIMARY KEY ()\n);\n\n"
                              "CREATE UNIQUE INDEX misc_PRI ON misc ();\n\n"),
                  std::string::npos)
            << script;
        auto pk = lignes<gen_cle_primaire_ligne>(PB(gen_cle_primaire));
        // The row is looked up by table name, so the test does not depend on where line falls
        // among the primary keys.
        auto l = std::find_if(pk.begin(), pk.end(), [](const auto& x) { return std::string(x.table) == "line"; });
        ASSERT_NE(l, pk.end());
        // The column in line is order_ref; the row gives id, the column of orders that it refers
        // to.
        EXPECT_STREQ(l->colonne, "id") << "listed under the key column it stands for";
        EXPECT_EQ(l->referencant, 1);
        fin_de_passe();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The domains of the prototype's target: a discrete one whose value has no
** description, one with a maximum only, one with a rule ending in blanks. */
TEST(A2Script, DomainsOfThePrototypesTargetAreCaptured)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        m.transaction("domains", [&] {
            /* The name as the target's file gives it, compared without regard to case. */
            essai::texte(m.b, m.sgbd, "sgbd", "nom", "ms access win 97");
            ii texte = m.domaine("Text");
            essai::entier(m.b, texte, "domaine", "est_discret", 1);
            uint32_t sequence = 0;
            // The sequences become 10 and 20, keeping A before B. For B the description is not
            // written at all, which is the case the label check below needs.
            for (auto [v, d] : {std::pair{"A", "Alpha"}, std::pair{"B", ""}}) {
                ii x{};
                bdut_add(m.b, &x, essai::comp("valeur_dom"));
                essai::lien(m.b, x, "valeur_dom", "le_domaine", texte);
                essai::lien(m.b, x, "valeur_dom", "le_projet", m.projet);
                essai::texte(m.b, x, "valeur_dom", "valeur", v);
                essai::entier(m.b, x, "valeur_dom", "sequence", sequence += 10);
                if (*d) essai::texte(m.b, x, "valeur_dom", "description", d);
            }
            essai::texte(m.b, m.domaine("Number"), "domaine", "valeur_max", "99");
            essai::texte(m.b, m.domaine("Money"), "domaine", "regle_valid", "x > 0  \n ");
        });
        a2_essai::session s(m);
        // The capture needs the compiled programs, but its rows do not: they are read after the
        // programs are released.
        PB(programmes_generation_compiler)();
        PB(domaines_capturer)(m.projet);
        PB(programmes_generation_liberer)();
        auto domaines = lignes<gen_domaine_ligne>(PB(gen_domaine));
        // A fatal check cannot be used in a lambda that returns a value. A missing name is
        // reported and an empty row returned, so the checks that follow never dereference end().
        auto trouver = [&](const char* nom) {
            auto x = std::find_if(domaines.begin(), domaines.end(), [&](const auto& d) { return std::string(d.nom) == nom; });
            EXPECT_NE(x, domaines.end()) << nom;
            return x == domaines.end() ? gen_domaine_ligne{} : *x;
        };
        // A discrete domain gives 2; Memo, which this test leaves untouched, gives 0.
        EXPECT_EQ(trouver("Text").genre_valeur, 2);
        auto valeurs = lignes<gen_domaine_valeur_ligne>(PB(gen_domaine_valeur));
        ASSERT_EQ(valeurs.size(), 2u);
        EXPECT_STREQ(valeurs[0].libelle, "Alpha");
        EXPECT_STREQ(valeurs[1].valeur, "B");
        EXPECT_STREQ(valeurs[1].libelle, "B") << "no description: the value stands for it";
        // The tab separates minimum from maximum, so with no minimum the text begins with it.
        EXPECT_STREQ(trouver("Number").intervalle, "\t99");
        // The newline between the trailing blanks goes too, while the blanks inside the rule stay.
        EXPECT_STREQ(trouver("Money").regle_valid, "x > 0");
        EXPECT_EQ(trouver("Memo").genre_valeur, 0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* Rows of gen_cle_etrangere: referenced table, referencing table, columns, name. */
gen_cle_etrangere_ligne cle(const char* ref, const char* table, const char* col_ref, const char* col, const char* nom)
{
    // Zeroing the row first clears the fields not set below. Each snprintf cuts a name too long
    // for its field and still ends it with a null.
    gen_cle_etrangere_ligne l{};
    std::snprintf(l.table_referencee, sizeof l.table_referencee, "%s", ref);
    std::snprintf(l.table_referencant, sizeof l.table_referencant, "%s", table);
    std::snprintf(l.colonne_referencee, sizeof l.colonne_referencee, "%s", col_ref);
    std::snprintf(l.colonne_referencant, sizeof l.colonne_referencant, "%s", col);
    std::snprintf(l.nom, sizeof l.nom, "%s", nom);
    return l;
}

/* The deferred statements of `table` from rows the test gives, numbered from `depart`. */
std::string instructions(const std::vector<gen_cle_etrangere_ligne>& rangs, const char* table, int16_t depart,
                         size_t* nb_references = nullptr)
{
    // Each call starts from new lists, so rows and statements of an earlier call cannot mix with
    // these.
    PB(listes_generation_creer)();
    for (const auto& l : rangs) pb_essai::ajouter(PB(gen_cle_etrangere), l);
    *PB(gen_no_instruction_cle) = depart;
    // Fills gen_table_referencee with the tables that `table` refers to, each once. The loop below
    // then goes by index in that list, and one index may yield several statements when several
    // keys refer to the same table.
    PB(cle_etrangere_tables_lister)(table);
    const int32_t n = int32_t(vec_get_nb(qor_ctx(), *PB(gen_table_referencee)));
    if (nb_references) *nb_references = size_t(n);
    for (int32_t i = 0; i < n; ++i) PB(cle_etrangere_instructions)(table, i);
    std::string texte;
    // The text is copied out here because the lists are released just after.
    for (const auto& l : lignes<gen_instruction_differee_ligne>(PB(gen_instruction_differee))) texte += l.texte;
    PB(listes_generation_liberer)();
    return texte;
}

TEST(A2Script, ForeignKeyStatementsGatherTheirColumnsByName)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        a2_essai::session s(m);
        /* Two keys to one table, their pairs spread over the list; another table between them. */
        std::vector<gen_cle_etrangere_ligne> rangs = {
            cle("orders", "order_line", "order_no", "order_no", "fk_a"), cle("ab", "order_line", "x", "ab_x", "fk_c"),
            cle("orders", "order_line", "order_no", "prev_no", "fk_b"),
            cle("orders", "order_line", "order_year", "order_year", "fk_a"),
            cle("orders", "other", "order_no", "no", "fk_z")};
        size_t n = 0;
        // Statements follow the referenced tables in order of first appearance, then the key
        // names. So fk_a gathers the first and fourth rows as number 4, fk_b becomes 5, and fk_c,
        // though second in the list, comes last as 6. Its prefix is only "ab", as the name has
        // just two letters.
        EXPECT_EQ(instructions(rangs, "order_line", 4, &n),
                  "ALTER TABLE order_line ADD FOREIGN KEY FK_ord4 (order_no, order_year) REFERENCES "
                  "orders(order_no, order_year);\n\n"
                  "ALTER TABLE order_line ADD FOREIGN KEY FK_ord5 (prev_no) REFERENCES orders(order_no);\n\n"
                  "ALTER TABLE order_line ADD FOREIGN KEY FK_ab6 (ab_x) REFERENCES ab(x);\n\n");
        EXPECT_EQ(n, 2u) << "orders, then ab, each once";
        // In these rows orders is referred to but refers to nothing, so there is no table to list
        // and no statement.
        EXPECT_EQ(instructions(rangs, "orders", 1, &n), "");
        EXPECT_EQ(n, 0u);
        /* A key of many long columns is written whole. */
        std::vector<gen_cle_etrangere_ligne> longues;
        std::string cols;
        // Starting at 100 keeps each name at 27 characters, so each column list is 30 * 27 + 29 *
        // 2 = 868 characters long and the statement holds two of them.
        for (int i = 0; i < 30; ++i) {
            std::string c = "column_with_a_long_name_" + std::to_string(100 + i);
            longues.push_back(cle("parent", "child", c.c_str(), c.c_str(), "k"));
            cols += (i ? ", " : "") + c;
        }
        EXPECT_EQ(instructions(longues, "child", 1),
                  "ALTER TABLE child ADD FOREIGN KEY FK_par1 (" + cols + ") REFERENCES parent(" + cols + ");\n\n");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
