/*
** The Cassandra converter: key columns ordered by kind and position, types
** of the validator classes, tables of another keyspace ignored, lines of one
** table apart numbered again, an over-long line refused with its number;
** then, inside a running qor, the command with its choosers and the file it
** saves read back by the reverse: the schema the description gives; a
** file the disk refuses keeps the older one and is no success.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/targets/nosql/nosql_essai.h"
#include "targets/nosql/nosql_conversion.h"

#include "platform/base/fic.h"
#include "platform/base/gui/gui_script.h"

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Runs the whole conversion in memory. The table lines go in before the column lines, finir() ends
// the input, and texte() is read after that. What famille() and colonne() return is dropped, so a
// refused line shows here only as missing output.
std::string convertir(const std::string& keyspace, const std::string& familles, const std::string& colonnes)
{
    nosql_convertisseur c(nullptr, keyspace, "\n");
    std::istringstream f(familles), k(colonnes);
    for (std::string l; std::getline(f, l);) c.famille(l);
    for (std::string l; std::getline(k, l);) c.colonne(l);
    c.finir();
    return c.texte();
}

/* The items of the occurrences of one record, "field=value" joined by " ". */
std::vector<std::string> occurrences(const std::string& texte, const std::string& enreg)
{
    std::vector<std::string> r;
    std::istringstream in(texte);
    std::string l, courant;
    bool dedans = false;
    while (std::getline(in, l)) {
        // A prefix test: rfind from position 0 can match at the start of the line and nowhere
        // else. A record of another kind also ends the one being collected, so its fields never
        // leak into the result.
        if (l.rfind("occurrence ", 0) == 0) {
            if (dedans) r.push_back(courant);
            // The whole line is compared, so asking for "index" does not pick up a record whose
            // kind merely begins with that word.
            dedans = l == "occurrence " + enreg;
            courant.clear();
        } else if (dedans && l.size() > 14 && l[0] != ' ') {
            // Values start at index 14, hence the length test above: a field with an empty value
            // is left out, and so is the ten-character marker "_vq_e_o_t_". For example "seq",
            // eleven blanks and "10" become "seq=10".
            courant += (courant.empty() ? "" : " ") + l.substr(0, l.find(' ')) + "=" + l.substr(14);
        }
    }
    // The last record has no "occurrence" line after it to push it, so it is added here if it was
    // of the wanted kind.
    if (dedans) r.push_back(courant);
    return r;
}

// Keyspace, table and comment, separated by semicolons. The first comment holds a semicolon
// itself, the second line belongs to another keyspace, and the third has an empty comment.
const char* const FAMILLES = "boutique;client;Customers; of the shop\nautre;t;\nboutique;achat;\n";
// Keyspace, table, column, validator class, kind, position and index name. The order is mixed on
// purpose for the sorting: a regular column comes before the keys, and "pays" at position 1 before
// "id" at position 0. The first line names no column and must give none. The last two stop early,
// after the kind and after the type. The "tags" line is spread over two literals.
const char* const COLONNES =
    "boutique;client;;\n"
    "boutique;client;ville;org.apache.cassandra.db.marshal.UTF8Type;regular;0;ix_ville\n"
    "boutique;client;pays;org.apache.cassandra.db.marshal.AsciiType;partition_key;1;ix_ignore\n"
    "boutique;client;id;org.apache.cassandra.db.marshal.TimeUUIDType;partition_key;0;\n"
    "autre;t;x;org.apache.cassandra.db.marshal.Int32Type;partition_key;0;\n"
    "boutique;client;depuis;org.apache.cassandra.db.marshal.TimestampType;clustering_key;0;\n"
    "boutique;client;tags;org.apache.cassandra.db.marshal.MapType(org.apache.cassandra.db.marshal.UTF8Type,"
    "org.apache.cassandra.db.marshal.Int32Type);regular;;\n"
    "boutique;achat;no;org.apache.cassandra.db.marshal.UUIDType;regular\n"
    "boutique;achat;bizarre;com.example.Mystery\n";

TEST(NosqlConversion, KeysFirstInTheirOrderThenColumnsWithTheirTypesAndIndexes)
{
    std::string t = convertir("boutique", FAMILLES, COLONNES);
    // The header runs up to the first blank line and is compared as a whole, so a changed, added
    // or missing header line fails here.
    EXPECT_EQ(t.substr(0, t.find("\n\n")),
              "vq_rem  --***** DO NOT MODIFY HEADER *****\nvq_rem  --Interface: QOR-ODBC Interface\n"
              "vq_rem  --Version: 2.8.9.0\nvq_rem  --Database:\nvq_rem  --DBMSID: 116\nvq_rem  --DBMS: Cassandra\n"
              "vq_rem  --******** END OF HEADER *********");
    EXPECT_NE(t.find("\nname          boutique\n"), std::string::npos) << "values start at the 15th character";
    EXPECT_EQ(occurrences(t, "schema"), (std::vector<std::string>{"name=boutique local_name=boutique"}));
    // "achat" shows no comment item because its comment is empty and occurrences() skips fields
    // without a value.
    EXPECT_EQ(occurrences(t, "table"),
              (std::vector<std::string>{"owner=boutique name=client comment=Customers; of the shop",
                                        "owner=boutique name=achat"}))
        << "another keyspace's table is left out; the comment keeps its semicolons";
    EXPECT_NE(t.find("comment       Customers; of the shop\n_vq_e_o_t_\n"), std::string::npos)
        << "the end-of-item marker closes the comment";
    EXPECT_EQ(occurrences(t, "column"),
              (std::vector<std::string>{
                  "owner=boutique tab_name=client name=id seq=10 type=timeuuid",
                  "owner=boutique tab_name=client name=pays seq=20 type=ascii",
                  "owner=boutique tab_name=client name=depuis seq=30 type=timestamp",
                  "owner=boutique tab_name=client name=ville seq=40 type=varchar",
                  "owner=boutique tab_name=client name=tags seq=50 type=MAP<varchar,int>",
                  "owner=boutique tab_name=achat name=no seq=10 type=uuid",
                  "owner=boutique tab_name=achat name=bizarre seq=20 type=????",
              }));
    EXPECT_EQ(occurrences(t, "comb_pk"),
              (std::vector<std::string>{"owner=boutique tab_name=client comb_name=client_pk type=P"}))
        << "a table without key columns has no key";
    EXPECT_EQ(occurrences(t, "comb_col").size(), 3u);
    // The clustering key carries position 0 in the input, yet its place in the key is 3: the count
    // runs on after the two partition columns, id and pays.
    EXPECT_EQ(occurrences(t, "comb_col")[2], "owner=boutique tab_name=client comb_name=client_pk col_name=depuis col_pos=3");
    // col_pos is the column's place in the table, not in the index: ville has sequence 40, so it
    // is at place 4. "pays" names ix_ignore in the input, but it belongs to the partition key and
    // gives no index record.
    EXPECT_EQ(occurrences(t, "index"), (std::vector<std::string>{"owner=boutique name=ix_ville tab_owner=boutique "
                                                                 "tab_name=client col_name=ville col_pos=4"}))
        << "a key column's index name is ignored";
}

TEST(NosqlConversion, EdgesOfTheInput)
{
    // The package in front of a class name does not matter, outside or inside the parentheses:
    // "x." and the full Cassandra package are both accepted. A collection's element type is
    // converted in the same way as a plain one.
    EXPECT_EQ(nosql_type_cql("x.ListType(org.apache.cassandra.db.marshal.UUIDType)"), "LIST<uuid>");
    EXPECT_EQ(nosql_type_cql("x.SetType(x.TimeUUIDType)"), "SET<timeuuid>");
    EXPECT_EQ(nosql_type_cql(""), "????");
    // The file name is cut at its first dot, not its last, and the directory is kept. So
    // "shop.east.ccf" and "shop.ccf" would share "shop.ccl", and the commands below can pair
    // boutique.v1.ccf with boutique.ccl.
    EXPECT_EQ(nosql_colonnes_fichier("/d/shop.east.ccf"), "/d/shop.ccl");
    EXPECT_EQ(nosql_colonnes_fichier("a.b.ccf"), "a.ccl");

    /* Lines of one table apart: its numbering and its key start again. */
    std::string t = convertir("k", "k;t;\nk;u;\n",
                              "k;t;a;Int32Type;partition_key;0;\nk;u;b;Int32Type;;0;\nk;t;c;Int32Type;partition_key;0;\n");
    // Both keys belong to table "t", whose lines are parted by the one of "u". Column "b" has no
    // kind, so "u" adds no key.
    EXPECT_EQ(occurrences(t, "comb_pk").size(), 2u);
    // "c" is the second column of "t" in the file but gets 10 rather than 20, because the line of
    // "u" in between ended the first group.
    EXPECT_NE(t.find("name          c\nseq           10"), std::string::npos);

    /* No line of the keyspace: no table; a line too long is refused with its number. */
    nosql_convertisseur c(nullptr, "rien", "\n");
    // A line of another keyspace is skipped and still returns true; false is kept for a line that
    // is refused. The count of tables therefore has to be looked at to know whether the keyspace
    // was found, and it stays at 0 here.
    EXPECT_TRUE(c.famille("k;t;"));
    EXPECT_EQ(c.tables(), 0u);
    nosql_convertisseur d(nullptr, "k", "\n");
    EXPECT_TRUE(d.famille("k;t;"));
    EXPECT_TRUE(d.colonne("k;t;a;Int32Type"));
    // One character above the limit is enough for the refusal.
    EXPECT_FALSE(d.colonne(std::string(NOSQL_LIGNE_MAX + 1, 'k')));
    // The refused line was the second one given to colonne(), and ligne() gives that number for
    // the message.
    EXPECT_EQ(d.ligne(), 2u);
    /* Names are cut to 59 characters, so a long name never overflows the extraction file's fields. */
    std::string longue = convertir("k", "k;" + std::string(300, 't') + ";\n", "");
    // The line break right after the 59 characters is what proves the cut; without it a longer
    // name would match as well.
    EXPECT_NE(longue.find("name          " + std::string(59, 't') + "\n"), std::string::npos);
}

TEST(NosqlConversion, TheCommandsFileReadBackByTheReverseBuildsTheSchema)
{
    // The body runs inside a started qor. A failing ASSERT in the lambda leaves the lambda alone,
    // so the status is still checked at the end of the test.
    qor_run r = qor_lancer({}, [&] {
        nosql_essai::dossier_cibles(QOR_BIN_DIR);
        cible_mode_lot(1);
        // The table file has two dots in its name. The columns file is looked for under the part
        // before the first one, which is why the next line writes boutique.ccl and not
        // boutique.v1.ccl.
        std::ofstream("boutique.v1.ccf", std::ios::binary) << FAMILLES;
        std::ofstream("boutique.ccl", std::ios::binary) << COLONNES;
        cible_descripteur* d = nosql_essai::descripteur(116, "boutique");
        ASSERT_NE(d, nullptr);
        // The file choosers are answered from this script in the order of the additions: first the
        // table file to open, then the file to save. It is emptied first so that no earlier answer
        // is taken instead.
        fic_script_vider();
        fic_script_ajouter((fs::current_path() / "boutique.v1.ccf").c_str());
        fic_script_ajouter((fs::current_path() / "converti.txt").c_str());
        d->gen_extract_script(d);
        cible_pilote_fermer(d);
        ASSERT_TRUE(fs::exists("converti.txt"));

        /* The host's own command reads it (its header, the library of its DBMS id)... */
        ii par_hote{};
        ASSERT_EQ(cible_reverse_fichier("converti.txt", 0, nullptr, &par_hote), 1);
        // Two tables, client and achat: the line of keyspace "autre" did not reach the converted
        // file.
        EXPECT_EQ(nosql_essai::voisins(base_courante(), par_hote, "repres_velq", "les_table").size(), 2u);
        /* ... and with the domains of new types made (the host's service 13, stood in for here). */
        ii schema{};
        ASSERT_EQ(nosql_essai::reverse_fichier(116, "converti.txt", &schema), 1);
        bd_base* b = base_courante();
        auto m = nosql_essai::schema_decrire(b, schema);
        EXPECT_EQ(m.size(), 2u);
        // Columns come first, in sequence order, then the combinations as two numbers, a name and
        // the member columns: 0/0 is the primary key, 3/1 the combination that carries the index.
        // The key columns come back as not null, the others as null.
        EXPECT_EQ(m["client"], (std::vector<std::string>{"id timeuuid not null", "pays ascii not null", "depuis timestamp not null",
                                                         "ville varchar null", "tags MAP<varchar,int> null",
                                                         "0/0 client_pk(id,pays,depuis)", "3/1 ix_ville(ville) index ix_ville"}));
        EXPECT_EQ(m["achat"], (std::vector<std::string>{"no uuid null", "bizarre ???? null"}))
            << "a validator naming no class gives a domain of that name";
        EXPECT_EQ(nosql_essai::texte(b, schema, "repres_velq", "s_nom_local"), "boutique") << "the keyspace names the schema";
        // The model is reached from the schema through the le_represent link, so this checks the
        // name on the model's own record and not the schema's local name a second time.
        ii modele = nosql_essai::joindre(b, schema, "repres_velq", "le_represent");
        EXPECT_EQ(nosql_essai::texte(b, modele, "represent", "nom_code"), "boutique") << "and codes its model";
        // The table is searched by name, so the check does not depend on the order in which the
        // links are returned.
        for (const ii& t : nosql_essai::voisins(b, schema, "repres_velq", "les_table")) {
            if (nosql_essai::texte(b, t, "table", "nom") == "client") {
                EXPECT_EQ(nosql_essai::texte(b, t, "table", "notice"), "Customers; of the shop");
            }
        }
    });
    EXPECT_EQ(r.statut, 0);
}

/* The records' edges, from an extraction file of the ODBC bridge: lengths by type and capped, an
** unnamed foreign key named after its table and distinguished, rules the model has no word for,
** an index member found by its column's place, descending. */
TEST(NosqlConversion, RecordEdgesFromAnExtractionFile)
{
    // Writes a record in the layout that occurrences() reads: a blank line, the kind, then one
    // line per field.
    auto occ = [](const char* enreg, std::initializer_list<std::pair<const char*, const char*>> items) {
        std::string t = std::string("\noccurrence ") + enreg + "\n";
        for (auto [champ, valeur] : items) {
            std::string l = champ;
            // Pads the field name with blanks to 14 characters so that the value starts at the
            // 15th. A name longer than 14 would be cut, so keep field names below that.
            l.resize(14, ' ');
            t += l + valeur + "\n";
        }
        return t;
    };
    std::string f = "vq_rem  --DBMSID: 128\n";
    f += occ("table", {{"owner", "o"}, {"name", "p"}, {"comment", "parent"}}) + "_vq_e_o_t_\n";
    f += occ("table", {{"owner", "o"}, {"name", "e"}, {"comment", ""}}) + "_vq_e_o_t_\n";
    // The plain case: precision 10, scale 2 and null_poss 0 give "DECIMAL(10,2) not null".
    f += occ("column", {{"owner", "o"}, {"tab_name", "p"}, {"name", "id"}, {"type", "DECIMAL"}, {"precision", "10"},
                        {"scale", "2"}, {"null_poss", "0"}});
    // 70000 is above 65535, the highest length kept, and becomes VARCHAR(65535). The scale of 3 is
    // dropped because this type takes no decimals.
    f += occ("column", {{"owner", "o"}, {"tab_name", "e"}, {"name", "a"}, {"type", "VARCHAR"}, {"precision", "70000"},
                        {"scale", "3"}, {"null_poss", "1"}});
    // A precision of -1 also ends at 65535, while the scale of 4 is kept: DECIMAL(65535,4).
    // Without a null_poss field the column comes back as null.
    f += occ("column", {{"owner", "o"}, {"tab_name", "e"}, {"name", "b"}, {"type", "DECIMAL"}, {"precision", "-1"},
                        {"scale", "4"}});
    // No table record names "absente". The column must be dropped without stopping the reverse,
    // since the records after it are still expected in the result.
    f += occ("column", {{"owner", "o"}, {"tab_name", "absente"}, {"name", "x"}, {"type", "VARCHAR"}});
    f += occ("comb_pk", {{"owner", "o"}, {"tab_name", "p"}, {"comb_name", "pk_p"}, {"type", "P"}});
    f += occ("comb_col", {{"owner", "o"}, {"tab_name", "p"}, {"comb_name", "pk_p"}, {"col_name", "id"}, {"col_pos", "1"}});
    // The same record is written twice, and the loop variable serves only to repeat it. Both start
    // at seq 1, so the second opens a new key instead of adding a member to the first.
    for (const char* cle : {"1", "2"}) {
        (void)cle;
        // The empty name makes the key take the name of its table: "e" for the first and "e.1" for
        // the second. Rule 3 has no counterpart in the model, and both are described with "<null>"
        // in its place.
        f += occ("comb_fk", {{"owner", "o"}, {"tab_name", "e"}, {"name", ""}, {"powner", "o"}, {"ptab_name", "p"},
                             {"del_rule", "3"}, {"col_name", "b"}, {"seq", "1"}});
    }
    // The sign gives the direction and the number the place: -2 is the second column of "e", which
    // is b, in descending order.
    f += occ("index", {{"owner", "o"}, {"name", "ix_e"}, {"tab_owner", "o"}, {"tab_name", "e"}, {"col_pos", "-2"}});
    qor_run r = qor_lancer({}, [&] {
        nosql_essai::dossier_cibles(QOR_BIN_DIR);
        cible_mode_lot(1);
        std::ofstream("bord.txt", std::ios::binary) << f;
        ii schema{};
        ASSERT_EQ(nosql_essai::reverse_fichier(128, "bord.txt", &schema), 1);
        auto m = nosql_essai::schema_decrire(base_courante(), schema);
        EXPECT_EQ(m["p"], (std::vector<std::string>{"id DECIMAL(10,2) not null", "0/0 pk_p(id)"}));
        EXPECT_EQ(m["e"], (std::vector<std::string>{"a VARCHAR(65535) null", "b DECIMAL(65535,4) null",
                                                    "1/1 e(b) -> p(id) <null>", "1/2 e.1(b) -> p(id) <null>",
                                                    "3/1 ix_e(b desc) index ix_e"}))
            << "no decimals for VARCHAR, lengths capped, a second unnamed key distinguished, rule 3 unstored";
        EXPECT_EQ(m.size(), 2u) << "a column of a table not reversed is dropped, and nothing else";
    });
    EXPECT_EQ(r.statut, 0);
}

/* Positions and sequences beyond any catalogue's (a damaged or made-up file): members take the
** highest sequence the model holds, or 0 for a negative place, and no column is found at a place
** whose sequence the model cannot hold (2147483649 times 10 wrapped to the first column's 10);
** the file is read to its end. */
TEST(NosqlConversion, PositionsBeyondAnyCatalogueStayWithinTheModelsNumbers)
{
    auto occ = [](const char* enreg, std::initializer_list<std::pair<const char*, const char*>> items) {
        std::string t = std::string("\noccurrence ") + enreg + "\n";
        for (auto [champ, valeur] : items) {
            std::string l = champ;
            l.resize(14, ' ');
            t += l + valeur + "\n";
        }
        return t;
    };
    // The two ends of a signed 64-bit integer. The lowest has no positive counterpart, so a place
    // cannot simply be negated to drop its sign.
    const char *const ENORME = "9223372036854775807", *const MINIMUM = "-9223372036854775808";
    std::string f = "vq_rem  --DBMSID: 128\n";
    f += occ("table", {{"owner", "o"}, {"name", "p"}, {"comment", ""}}) + "_vq_e_o_t_\n";
    f += occ("table", {{"owner", "o"}, {"name", "e"}, {"comment", ""}}) + "_vq_e_o_t_\n";
    f += occ("column", {{"owner", "o"}, {"tab_name", "p"}, {"name", "id"}, {"type", "INTEGER"}});
    f += occ("column", {{"owner", "o"}, {"tab_name", "e"}, {"name", "a"}, {"type", "INTEGER"}});
    f += occ("comb_pk", {{"owner", "o"}, {"tab_name", "p"}, {"comb_name", "pk_p"}, {"type", "P"}});
    // Far above what a sequence can hold, so the member is kept with the highest one, 65535.
    f += occ("comb_col", {{"owner", "o"}, {"tab_name", "p"}, {"comb_name", "pk_p"}, {"col_name", "id"}, {"col_pos", ENORME}});
    f += occ("comb_fk", {{"owner", "o"}, {"tab_name", "e"}, {"name", "fk_e"}, {"powner", "o"}, {"ptab_name", "p"},
                         {"col_name", "a"}, {"seq", MINIMUM}});
    // Four index places that must find no column. -6554 sits just past the limit: place 6553 gives
    // sequence 65530, but 6554 gives 65540, which is above 65535 and would wrap to 4 in 16 bits.
    for (const char* place : {MINIMUM, ENORME, "2147483649", "-6554"})
        f += occ("index", {{"owner", "o"}, {"name", "ix_e"}, {"tab_owner", "o"}, {"tab_name", "e"}, {"col_pos", place}});
    qor_run r = qor_lancer({}, [&] {
        nosql_essai::dossier_cibles(QOR_BIN_DIR);
        cible_mode_lot(1);
        std::ofstream("places.txt", std::ios::binary) << f;
        ii schema{};
        ASSERT_EQ(nosql_essai::reverse_fichier(128, "places.txt", &schema), 1);
        using namespace nosql_essai;
        bd_base* b = base_courante();
        // Sequences joined per combination, each followed by a blank. A combination without
        // members gets no entry, so the absence of ix_e from the map shows that its index has no
        // member.
        std::map<std::string, std::string> sequences;
        for (const ii& t : voisins(b, schema, "repres_velq", "les_table"))
            for (const ii& k : voisins(b, t, "table", "les_combinaison"))
                for (const ii& x : voisins(b, k, "combinaison", "les_comb_coln"))
                    sequences[texte(b, k, "combinaison", "nom")] += texte(b, x, "comb_coln", "sequence") + " ";
        EXPECT_EQ(sequences, (std::map<std::string, std::string>{{"pk_p", "65535 "}, {"fk_e", "0 "}}))
            << "the key's member at the highest sequence, the foreign key's at none, no index member";
        // The index itself is still made, with an empty member list; it is the last line because
        // the combinations follow the columns.
        EXPECT_EQ(schema_decrire(b, schema)["e"].back(), "3/1 ix_e() index ix_e") << "no column at those places";
    });
    EXPECT_EQ(r.statut, 0);
}

/* A table listed twice under one owner: the reverse stops on it and names it by its kind and name. */
TEST(NosqlConversion, ATableListedTwiceCancelsTheReverseWithItsName)
{
    std::string f = "vq_rem  --DBMSID: 128\n";
    // Both passes write the same owner and name, so the second record is the duplicate that stops
    // the reverse.
    for (int i = 0; i < 2; ++i) f += "\noccurrence table\nowner         o\nname          p\n";
    std::vector<std::string> alertes;
    qor_run r = qor_lancer({}, [&] {
        nosql_essai::dossier_cibles(QOR_BIN_DIR);
        // Called with 0 here, where the other tests pass 1; this one reads the alert back from the
        // interface journal.
        cible_mode_lot(0);
        std::ofstream("double.txt", std::ios::binary) << f;
        // Cleared after the setup, so the alerts collected below come from the reverse alone.
        gui_journal_effacer();
        ii schema{};
        // The cancelled reverse returns 0, against 1 for the completed ones in the tests above.
        EXPECT_EQ(nosql_essai::reverse_fichier(128, "double.txt", &schema), 0);
        for (const gui_trace& t : gui_journal())
            if (t.genre == "alerte") alertes.push_back(t.texte);
    });
    EXPECT_EQ(r.statut, 0);
    // Exactly one alert is accepted: a second message about the same table would fail as much as
    // none.
    EXPECT_EQ(alertes, (std::vector<std::string>{"Table \"p\" already exists.\nReverse cancelled."}));
}

/* Nothing is written when the keyspace is not described, nor when the columns file is missing. */
TEST(NosqlConversion, NoFileWithoutTheKeyspaceOrTheColumnsFile)
{
    qor_run r = qor_lancer({}, [&] {
        nosql_essai::dossier_cibles(QOR_BIN_DIR);
        cible_mode_lot(1);
        // No seul.ccl is written beside it, which is what the second keyspace of the loop needs.
        std::ofstream("seul.ccf", std::ios::binary) << FAMILLES;
        // Two causes with one outcome: "absent" has no line in the table file, while "boutique" is
        // described there but its columns file does not exist.
        for (const char* keyspace : {"absent", "boutique"}) {
            cible_descripteur* d = nosql_essai::descripteur(116, keyspace);
            ASSERT_NE(d, nullptr);
            // Emptied on each pass, because the first one leaves its save answer unused and the
            // second would take it as the file to open.
            fic_script_vider();
            fic_script_ajouter((fs::current_path() / "seul.ccf").c_str());
            fic_script_ajouter((fs::current_path() / "jamais.txt").c_str());
            d->gen_extract_script(d);
            cible_pilote_fermer(d);
            EXPECT_FALSE(fs::exists("jamais.txt")) << keyspace;
            EXPECT_EQ(fic_script_restant(), 1u) << "the save chooser is never asked";
        }
    });
    EXPECT_EQ(r.statut, 0);
}

/* The converted text reaches the disk as its file closes: a full disk then
** leaves the older file and is no conversion performed. */
TEST(NosqlConversion, AFileThatCannotBeWrittenKeepsTheOldOneAndReportsNoSuccess)
{
    qor_run r = qor_lancer({}, [&] {
        nosql_essai::dossier_cibles(QOR_BIN_DIR);
        cible_mode_lot(1);
        std::ofstream("boutique.v1.ccf", std::ios::binary) << FAMILLES;
        std::ofstream("boutique.ccl", std::ios::binary) << COLONNES;
        // Content that cannot be mistaken for a conversion, so that the last check can tell a file
        // left alone from one emptied or half written.
        std::ofstream("converti.txt", std::ios::binary) << "older extraction";
        cible_descripteur* d = nosql_essai::descripteur(116, "boutique");
        ASSERT_NE(d, nullptr);
        fic_script_vider();
        fic_script_ajouter((fs::current_path() / "boutique.v1.ccf").c_str());
        fic_script_ajouter((fs::current_path() / "converti.txt").c_str());
        gui_journal_effacer();
        testing::internal::CaptureStderr();
        // Write operations alone fail, with the error of a full disk. Opening and reading go on as
        // usual, so the conversion gets as far as saving its text.
        fic_set_injecteur([](fic_op op, size_t*) { return op == FIC_OP_ECRIRE ? ENOSPC : 0; });
        d->gen_extract_script(d);
        // Removed as soon as the command returns, so that later writes in this qor do not fail
        // too.
        fic_set_injecteur({});
        std::string dit = testing::internal::GetCapturedStderr();
        cible_pilote_fermer(d);
        // The text the system gives for ENOSPC: the cause has to reach the error output, not just
        // a general failure.
        EXPECT_NE(dit.find("No space left"), std::string::npos) << dit;
        // The journal was cleared just before the command, so a message of success found here
        // could come from nowhere else.
        for (const gui_trace& t : gui_journal()) EXPECT_EQ(t.texte.find("successfully"), std::string::npos) << t.texte;
        std::ifstream f("converti.txt", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "older extraction");
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
