/*
** Reverse engineering of SQL Server extraction files inside a running qor:
** the header reader's tolerance and refusals, a file of two tables with
** keys, indexes, a foreign key, a check, a description, a view and a
** procedure read into a new schema, a malformed line that leaves no project
** behind, and the round trip: the script of a model and the script of the
** same model reversed from its catalogue are the same text; with graphical
** representations, a diagram with a box per table and a line per foreign
** key, laid out once.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/commands/voisins_commandes.h"
#include "modeller/targethost/cible_reverse.h"
#include "modeller/targethost/ddl_int.h"
#include "modeller/targethost/ddl_portee.h"
#include "platform/base/es.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/port.h"
#include "platform/base/val_types.h"
#include "platform/winsvc/journal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <tuple>

namespace {

// The path comes from the environment variable QOR_TEST_FIXTURES, which must be set before the
// tests run: the string is built straight from what getenv returns. For srv_ventes.txt the result
// is the variable's value followed by /extraction/srv_ventes.txt.
std::string fixture(const char* nom) { return std::string(std::getenv("QOR_TEST_FIXTURES")) + "/extraction/" + nom; }

// A complete header ending in a newline, so that the tests below can append their records to it
// directly. The header test also uses it as its plain accepted case.
const char* const ENTETE =
    "--***** DO NOT MODIFY HEADER *****\n--Interface: QOR-SQL-Server interface\n--Version:  2.9.2.0\n"
    "--Database: ventes\n--DBMSID:   115\n--DBMS:     Microsoft SQL Server 2019\n"
    "--******** END OF HEADER *********\n";

// Each case is put between a line that is already consumed and a first record, then given to
// extraction_entete_lire. Besides the answer, the test holds the reader to leaving the stream
// where it found it, whether the header is accepted or refused.
TEST(SrvReverse, TheHeaderIsReadWhereverItsRowsComeFromAndRefusedOutOfOrder)
{
    // The header lines to read, whether they make a header, and the version text expected then.
    // For a refused header the version is left empty and is not compared.
    struct cas {
        const char* texte;
        bool lu;
        const char* version;
    };
    // The third row has no banner, an empty database name and a blank after the version; it is
    // accepted and the blank stays in the value. The refusals are a version before the interface,
    // a missing DBMS line, a DBMSID of seven digits (1234567) and no header at all.
    const cas CAS[] = {
        {ENTETE, true, "2.9.2.0"},
        /* A query tool's column title, rule and row counts around rows prefixed by "vq_rem". */
        {"header\n------------------------------\nvq_rem  --***** DO NOT MODIFY HEADER *****\n"
         "vq_rem  --Interface: QOR-SQL-Server interface\n(1 rows affected)\nvq_rem  --Version:      2.9.2.0\n"
         "vq_rem  --Database: ventes\nvq_rem  --DBMSID: 115\nvq_rem  --DBMS: Microsoft SQL Server\n",
         true, "2.9.2.0"},
        {"--Interface: QOR-SQL-Server interface\n--Version:  2.9.2.0 \n--Database:\n--DBMSID: 115\n--DBMS: x\n", true,
         "2.9.2.0 "},
        {"--Version:  2.9.2.0\n--Interface: QOR-SQL-Server interface\n--Database: ventes\n--DBMSID: 115\n--DBMS: x\n",
         false, ""},
        {"--Interface: QOR-SQL-Server interface\n--Version:  2.9.2.0\n--Database: ventes\n--DBMSID: 115\n", false, ""},
        {"--Interface: i\n--Version: v\n--Database: d\n--DBMSID: 1234567\n--DBMS: x\n", false, ""},
        {"", false, ""},
    };
    qor_run r = qor_lancer({}, [&] {
        for (const cas& c : CAS) {
            // One line stands before the header so that reading starts past the beginning of the
            // stream. A reader that simply rewound to the start would then fail the position
            // check. The record after the header gives the refused cases something to run into.
            std::string texte = std::string("prefix\n") + c.texte + "vq_occurrence user\n";
            es_flux flux{};
            ASSERT_EQ(es_ouvrir_memoire(qor_ctx(), &flux, texte.data(), texte.size()), 0);
            std::string ligne;
            es_lire_ligne(qor_ctx(), &flux, &ligne);
            // The position is taken after the prefix line has been read and before the header is
            // tried; it is the value the stream must show again afterwards.
            uint64_t avant = es_get_position(qor_ctx(), &flux);
            extraction_entete e{};
            // The comparison is with exactly 1 or 0, so another non-zero answer would fail too.
            // The header text is printed on failure, since the cases have no names.
            EXPECT_EQ(extraction_entete_lire(&e, &flux), c.lu ? 1 : 0) << c.texte;
            EXPECT_EQ(es_get_position(qor_ctx(), &flux), avant) << "the stream is put back";
            // The fields are compared for accepted headers alone. The DBMSID is checked as the
            // text "115", whether the source had several blanks before it, as in ENTETE, or one.
            if (c.lu) {
                EXPECT_STREQ(e.interface, "QOR-SQL-Server interface");
                EXPECT_STREQ(e.version, c.version);
                EXPECT_STREQ(e.dbms_id, "115");
            }
            es_abandonner(qor_ctx(), &flux);
        }
    });
    EXPECT_EQ(r.statut, 0);
}

/* The model the fixture srv_ventes.txt describes, as a designer would draw it. */
essai::modele ventes()
{
    // 115 is the number the header constant gives as DBMSID. The parent table and its primary key
    // are built before the child, because the foreign key below takes both as arguments.
    essai::modele m = essai::modele_creer(115);
    ii client = m.table("client");
    ii cid = m.colonne(client, "id", "int", -1, false);
    m.colonne(client, "nom", "nvarchar", 40, false);
    // The two numbers after the name are the key's category and its number within the table. Here
    // 0, 0 is the primary key; uk_libelle further down takes 0, 1, a second candidate key, and the
    // foreign key is created through its own helper.
    ii pk_client = m.cle(client, "pk_client", 0, 0, {cid});
    m.index(pk_client, "pk_client", true, 1);
    ii commande = m.table("commande");
    ii oid = m.colonne(commande, "id", "int", -1, false);
    ii ref = m.colonne(commande, "client_id", "int", -1, false);
    ii qte = m.colonne(commande, "qte", "int", -1, true, "0");
    ii lib = m.colonne(commande, "libelle", "varchar", 20, true);
    m.index(m.cle(commande, "pk_commande", 0, 0, {oid}), "pk_commande", true, 1);
    m.index(m.cle(commande, "uk_libelle", 0, 1, {lib}), "uk_libelle", true);
    // The index ix_client hangs on the foreign key itself and has no key of its own. The reversed
    // model must come to the same shape, otherwise its script would hold one key more than this
    // one.
    m.index(m.fk(commande, client, pk_client, "fk_client", {ref}, 1, "CASCADE"), "ix_client");
    m.check(commande, "ck_qte", "qte >= 0");
    m.transaction("description", [&] { essai::texte(m.b, commande, "table", "notice", "Orders of the clients"); });
    // A view is an occurrence of the class table with est_vue set to 1 and its query in
    // regle_select. That is why v_clients is counted among the tables, and gets a box, in the
    // tests that read the fixture.
    m.transaction("view", [&] {
        ii v = m.ajouter("table", &m.schema);
        essai::lien(m.b, v, "table", "le_repres_velq", m.schema);
        m.nommer(v, "table", "v_clients");
        essai::entier(m.b, v, "table", "est_vue", 1);
        essai::texte(m.b, v, "table", "regle_select", "AS SELECT id, nom FROM client");
    });
    // The procedure is tied to the schema as the view is, but lives in its own class and is
    // reached through les_procedure. Its definition starts at AS, without the CREATE line and the
    // name.
    m.transaction("procedure", [&] {
        ii p = m.ajouter("procedure", &m.schema);
        essai::lien(m.b, p, "procedure", "le_repres_velq", m.schema);
        m.nommer(p, "procedure", "p_compter");
        essai::texte(m.b, p, "procedure", "definition", "AS\nSELECT count(*) FROM commande");
    });
    (void)qte;
    return m;
}

// Writes the script of a schema so that two models can be compared as text. The options for
// headers, comments and drops are cleared and creation is switched on, while the other option bits
// keep the value they had; sans_entete then takes the heading off the result.
std::string generer(bd_base* b, const ii& schema)
{
    return essai::sans_entete(essai::script_ddl(b, schema, [](cible_descripteur* d) {
        d->options = (d->options & ~(CIBLE_OPT_ENTETES | CIBLE_OPT_COMMENTAIRES | CIBLE_OPT_DETRUIRE)) | CIBLE_OPT_CREER;
    }));
}

// Follows the link `lien` of class `c` from `o` and reads the name of each occurrence reached,
// `ce` being the class in which the name is read. The result is sorted, so expected lists are
// written alphabetically and do not depend on the order of the link. Duplicates stay visible.
std::vector<std::string> noms(bd_base* b, const ii& o, const char* c, const char* lien, const char* ce)
{
    std::vector<std::string> r;
    ii_enum e;
    ii x{};
    // The enumeration is bound to x here and each successful step puts the next occurrence in it,
    // so x must live as long as the enumeration, which is closed after the loop.
    ii_enum_debut(b, &e, 0, &o, essai::attr(c, lien), &x);
    while (ii_enum_suivant(&e)) r.push_back(essai::lire(b, x, ce, "nom"));
    ii_enum_fin(&e);
    std::sort(r.begin(), r.end());
    return r;
}

// Reads the fixture in batch mode and looks at the schema it gives through its links: tables,
// procedures, the columns and keys of commande, indexes and checks. The journal is watched at the
// same time for the entry that marks the end of the reverse.
TEST(SrvReverse, AnExtractionFileBecomesASchemaWithKeysIndexesAndTexts)
{
    std::vector<std::string> journal;
    // The sink keeps the source of each entry and drops its level and text. It holds a reference
    // to the local vector, so it is taken off again before the test ends.
    journal_set_sortie([&](const char* source, int, const std::string&) { journal.push_back(source); });
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles();
        cible_mode_lot(1);
        ii schema{};
        // 1 means the file was read to the end, and the schema made for it comes back through the
        // last argument. The base is asked for after the call, and the schema is read in that
        // base.
        ASSERT_EQ(cible_reverse_fichier(fixture("srv_ventes.txt").c_str(), 0, nullptr, &schema), 1);
        bd_base* b = base_courante();
        EXPECT_EQ(noms(b, schema, "repres_velq", "les_table", "table"),
                  (std::vector<std::string>{"client", "commande", "v_clients"}));
        EXPECT_EQ(noms(b, schema, "repres_velq", "les_procedure", "procedure"), (std::vector<std::string>{"p_compter"}));
        ii commande{};
        ii_enum e;
        ii t{};
        // The table is found by its name and not by its place in the link. Were it missing,
        // commande would stay empty and the checks below would have no table to read.
        ii_enum_debut(b, &e, 0, &schema, essai::attr("repres_velq", "les_table"), &t);
        while (ii_enum_suivant(&e))
            if (essai::lire(b, t, "table", "nom") == "commande") commande = t;
        ii_enum_fin(&e);
        EXPECT_EQ(essai::lire(b, commande, "table", "notice"), "Orders of the clients");
        // The names are in alphabetical order here because noms sorts them; the order the database
        // gives the columns is checked in the test of the graphical representations.
        EXPECT_EQ(noms(b, commande, "table", "les_colonne", "colonne"),
                  (std::vector<std::string>{"client_id", "id", "libelle", "qte"}));
        EXPECT_EQ(noms(b, commande, "table", "les_combinaison", "combinaison"),
                  (std::vector<std::string>{"fk_client", "pk_commande", "uk_libelle"}))
            << "the index key of ix_client merged into the foreign key";
        // Indexes are reached from the schema and not from one table, so pk_client of the other
        // table stands in the same list as the three of commande.
        EXPECT_EQ(noms(b, schema, "repres_velq", "les_index", "index"),
                  (std::vector<std::string>{"ix_client", "pk_client", "pk_commande", "uk_libelle"}));
        EXPECT_EQ(noms(b, commande, "table", "les_contrainte", "contrainte"), (std::vector<std::string>{"ck_qte"}));
        cible_mode_lot(0);
        cibles_oublier();
    });
    journal_set_sortie(nullptr);
    EXPECT_EQ(r.statut, 0);
    // This looks for an entry whose source is QOR-REVERSE-END, wherever it stands among the
    // others. It is done after the run, once the sink has been removed and the vector can no
    // longer grow.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "QOR-REVERSE-END"), journal.end());
}

/* A key gets its kind and number before it joins its table's keys, which
** order by them: the primary key first among the candidates, a foreign key
** after the table's others, its relationship to the parent's primary key
** made; one whose parent is not in the file is gone, with nothing of it left
** in its table or the schema. */
TEST(SrvReverse, KeysJoinTheirTableNumberedAndAForeignOneWithoutItsParentIsGone)
{
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles();
        cible_mode_lot(1);
        // The file is written by hand so that the order of its records is known. A line
        // "vq_occurrence" with a kind opens a record; each field is then a name, a value and the
        // mark _vq_e_o_t_, which lets several fields share a line.
        std::string texte = std::string(ENTETE) + "vq_occurrence user\nname dbo _vq_e_o_t_\n";
        for (const char* t : {"client", "commande"})
            texte += std::string("vq_occurrence table\nname ") + t + " _vq_e_o_t_ owner dbo _vq_e_o_t_\n";
        // One counter serves both tables, so commande's columns carry 30, 40 and 50 and do not
        // start again at 10. A column's sequence need not begin at one for its table.
        int seq = 0;
        for (auto [t, c] : {std::pair{"client", "id"}, {"client", "nom"}, {"commande", "id"}, {"commande", "client_id"},
                            {"commande", "autre_id"}})
            texte += std::string("vq_occurrence column\ntable_name ") + t + " _vq_e_o_t_ name " + c + " _vq_e_o_t_ seq "
                     + std::to_string(seq += 10) + " _vq_e_o_t_ type_name int _vq_e_o_t_ length 4 _vq_e_o_t_\n";
        // The unique key comes before the primary key on purpose: numbering in order of arrival
        // would give uk_nom the 0 that belongs to pk_client. The names carry their table in front,
        // "client.uk_nom", which the model's key name must not keep.
        texte += "vq_occurrence uk_sysindexe\ntable_name client _vq_e_o_t_ name client.uk_nom _vq_e_o_t_ col1 nom _vq_e_o_t_\n"
                 "vq_occurrence pk_sysindexe\ntable_name client _vq_e_o_t_ name client.pk_client _vq_e_o_t_ col1 id _vq_e_o_t_\n";
        // The middle key refers to fournisseur, for which the file has no table record. It stands
        // between two good ones so that a number used up by it would show: fk_b must get 2, not 3.
        for (auto [nom, parent, col] : {std::tuple{"fk_a.1", "client", "client_id"}, {"fk_perdu.2", "fournisseur", "autre_id"},
                                        {"fk_b.3", "client", "autre_id"}})
            texte += std::string("vq_occurrence fk_sysreference\nc_tab_name commande _vq_e_o_t_ name ") + nom
                     + " _vq_e_o_t_ parent_owner dbo _vq_e_o_t_ p_tab_name " + parent
                     + " _vq_e_o_t_ delete_action 0 _vq_e_o_t_ update_action 0 _vq_e_o_t_ col1 " + col + " _vq_e_o_t_\n";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // on disc when the reverse opens it. Binary mode keeps the line ends as they were built.
        std::ofstream("etrangeres.txt", std::ios::binary) << texte;
        ii schema{};
        ASSERT_EQ(cible_reverse_fichier("etrangeres.txt", 0, nullptr, &schema), 1);
        bd_base* b = base_courante();
        std::map<std::string, ii> tables;
        ii_enum e;
        ii x{};
        ii_enum_debut(b, &e, 0, &schema, essai::attr("repres_velq", "les_table"), &x);
        while (ii_enum_suivant(&e)) tables[essai::lire(b, x, "table", "nom")] = x;
        ii_enum_fin(&e);
        // Two tables and no more: the missing parent of fk_perdu is not made up as an empty table
        // to hang the key on.
        ASSERT_EQ(tables.size(), 2u);
        /* The primary key is numbered first among the candidates, whichever came first. */
        std::vector<std::string> candidates;
        ii_enum_debut(b, &e, 0, &tables["client"], essai::attr("table", "les_combinaison"), &x);
        while (ii_enum_suivant(&e)) {
            // Each key in this file has one column, so a single join to comb_coln and another to
            // the column are enough to name it. Both occurrences are cleared for each key, so
            // nothing carries over from the one before.
            ii m{}, col{};
            bdut_join(b, &x, essai::attr("combinaison", "les_comb_coln"), &m);
            bdut_join(b, &m, essai::attr("comb_coln", "le_colonne"), &col);
            // The text reads name, category, number and column: "uk_nom:0:1 on nom" is a candidate
            // key with the number 1 on the column nom.
            candidates.push_back(essai::lire(b, x, "combinaison", "nom") + ":" + essai::lire(b, x, "combinaison", "categorie")
                                 + ":" + essai::lire(b, x, "combinaison", "no_cle") + " on " + essai::lire(b, col, "colonne", "nom"));
        }
        ii_enum_fin(&e);
        std::sort(candidates.begin(), candidates.end());
        EXPECT_EQ(candidates, (std::vector<std::string>{"pk_client:0:0 on id", "uk_nom:0:1 on nom"}));
        std::vector<std::string> cles;
        ii_enum_debut(b, &e, 0, &tables["commande"], essai::attr("table", "les_combinaison"), &x);
        while (ii_enum_suivant(&e)) {
            std::string k = essai::lire(b, x, "combinaison", "nom") + ":" + essai::lire(b, x, "combinaison", "categorie") + ":"
                            + essai::lire(b, x, "combinaison", "no_cle");
            // The links are added to the text as far as they can be followed. A key without its
            // parent key or its relationship gives a shorter text and fails the comparison below,
            // with the missing part visible.
            ii ref{}, pere{}, dir{}, de{}, vers{};
            // From the foreign key to the parent's key it refers to, then to the table that owns
            // that key. This shows that pk_client was chosen, although client has a second
            // candidate key.
            if (bdut_join(b, &x, essai::attr("combinaison", "le_combinaison_cv"), &ref)
                && bdut_join(b, &ref, essai::attr("combinaison", "le_table"), &pere))
                k += " to " + essai::lire(b, ref, "combinaison", "nom") + " of " + essai::lire(b, pere, "table", "nom");
            // The relationship is read from its own side: le_table is the referring table and
            // le_table_etran the one referred to, which gives "commande->client". The earlier
            // joins prove the key's reference, this one the direction of the line.
            if (bdut_join(b, &x, essai::attr("combinaison", "le_direction"), &dir)
                && bdut_join(b, &dir, essai::attr("direction", "le_table"), &de)
                && bdut_join(b, &dir, essai::attr("direction", "le_table_etran"), &vers))
                k += ", " + essai::lire(b, de, "table", "nom") + "->" + essai::lire(b, vers, "table", "nom");
            cles.push_back(k);
        }
        ii_enum_fin(&e);
        std::sort(cles.begin(), cles.end());
        EXPECT_EQ(cles, (std::vector<std::string>{"fk_a:1:1 to pk_client of client, commande->client",
                                                  "fk_b:1:2 to pk_client of client, commande->client"}));
        // The relationships keep the whole name from the file behind the table's name, as in
        // "commande.fk_a.1", while the key itself is called fk_a without the number after the dot.
        EXPECT_EQ(noms(b, schema, "repres_velq", "les_connecteur", "connecteur"),
                  (std::vector<std::string>{"commande.fk_a.1", "commande.fk_b.3"}))
            << "no relationship for the key whose parent is missing";
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* Catalogues give lengths in bytes and MAX as -1: the model keeps characters,
** the precision of the types that have one (of a time type, its fractional
** digits) and no length for MAX (a MAX type takes a domain of its own where
** the target system has one).  A row without its precision keeps the length
** it gave. */
/* The columns of the reversed schema's first table, by name (none when it has no table). */
std::map<std::string, ii> colonnes_par_nom(bd_base* b, const ii& schema)
{
    // A single join reaches one table, so this suits files that hold one table. Columns of the
    // same name would fall together in the map, which is why callers check the count before they
    // read.
    std::map<std::string, ii> colonnes;
    ii t{};
    if (!bdut_join(b, &schema, essai::attr("repres_velq", "les_table"), &t)) return colonnes;
    ii_enum e;
    ii x{};
    ii_enum_debut(b, &e, 0, &t, essai::attr("table", "les_colonne"), &x);
    while (ii_enum_suivant(&e)) colonnes[essai::lire(b, x, "colonne", "nom")] = x;
    ii_enum_fin(&e);
    return colonnes;
}

// Each case becomes one column of a single table t, and is then found again by name. The domain,
// the length and the number of decimals are compared as text, with "<null>" for a value that is
// not set.
TEST(SrvReverse, ColumnLengthsBecomeTheModelsLengthsAndPrecisions)
{
    // What the catalogue row says of a column, then what the model must hold. Precision and scale
    // are given together or are both null, since the writer below adds both fields under one test.
    struct cas {
        const char* nom;
        const char* type;
        const char* longueur;
        const char* precision;     /* null: no such field on the row */
        const char* echelle;
        const char* domaine;       /* what the column ends with */
        const char* attendue;
        const char* decimales;
    };
    // The 80 bytes of nvarchar become 40 characters, while the 10 of char stay 10. A decimal of
    // length 9, precision 12 and scale 3 becomes 12 and 3. For datetime2 the 7 is its scale, not
    // its length 8 or precision 27. Both -1 and the 100000 of varbinary leave no length, and int
    // keeps none.
    const cas CAS[] = {
        {"n", "nvarchar", "80", "0", "0", "nvarchar", "40", "<null>"},
        {"v", "varchar", "-1", "0", "0", "varchar", "<null>", "<null>"},
        {"b", "varbinary", "100000", "0", "0", "varbinary", "<null>", "<null>"},
        {"c", "char", "10", "0", "0", "char", "10", "<null>"},
        {"d", "decimal", "9", "12", "3", "decimal", "12", "3"},
        {"p", "decimal", "9", nullptr, nullptr, "decimal", "9", "<null>"},
        {"t", "datetime2", "8", "27", "7", "datetime2", "7", "<null>"},
        {"h", "time", "5", "16", "7", "time", "7", "<null>"},
        {"i", "int", "4", "10", "0", "int", "<null>", "<null>"},
    };
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles();
        cible_mode_lot(1);
        std::string texte = std::string(ENTETE) + "vq_occurrence user\nname dbo _vq_e_o_t_\n"
                            + "vq_occurrence table\nname t _vq_e_o_t_ owner dbo _vq_e_o_t_\n";
        int seq = 0;
        for (const cas& c : CAS) {
            texte += "vq_occurrence column\ntable_name t _vq_e_o_t_ name " + std::string(c.nom) + " _vq_e_o_t_ seq "
                     + std::to_string(seq += 10) + " _vq_e_o_t_ type_name " + c.type + " _vq_e_o_t_ length "
                     + c.longueur + " _vq_e_o_t_\n";
            // Case p leaves the two fields out altogether rather than writing 0: with nothing to
            // replace it, the length 9 stays. The record goes on with the next line either way, as
            // a record's fields may be spread over several lines.
            if (c.precision) texte += std::string("prec ") + c.precision + " _vq_e_o_t_ scale " + c.echelle + " _vq_e_o_t_\n";
            texte += "null_poss 1 _vq_e_o_t_ ident 0 _vq_e_o_t_\n";
        }
        std::ofstream("longueurs.txt", std::ios::binary) << texte;
        ii schema{};
        ASSERT_EQ(cible_reverse_fichier("longueurs.txt", 0, nullptr, &schema), 1);
        bd_base* b = base_courante();
        std::map<std::string, ii> colonnes = colonnes_par_nom(b, schema);
        for (const cas& c : CAS) {
            // The count is checked first because the map's index operator would add an empty
            // occurrence for a missing name, and the comparisons after it would then speak of the
            // wrong fault.
            ASSERT_EQ(colonnes.count(c.nom), 1u) << c.nom;
            const ii& col = colonnes[c.nom];
            ii dom{};
            bdut_join(b, &col, essai::attr("colonne", "le_domaine"), &dom);
            EXPECT_EQ(essai::lire(b, dom, "domaine", "nom"), c.domaine) << c.nom;
            EXPECT_EQ(essai::lire(b, col, "colonne", "longueur"), c.attendue) << c.nom;
            EXPECT_EQ(essai::lire(b, col, "colonne", "nb_decimale"), c.decimales) << c.nom;
        }
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* A column reads its user type as the run last gave it: none before the
** type's record, and a type whose record comes again with another base
** type retyped for the columns after it (a column of NVARCHAR halves the
** catalogue's byte count, one of VARCHAR keeps it).  A MAX column takes the
** domain of that name once a type record has made one. */
TEST(SrvReverse, AColumnReadsItsUserTypeAsTheRunLastGaveIt)
{
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles();
        cible_mode_lot(1);
        // Builds a record for the one type name udt with the base type given. Written twice with
        // another base type, it is the same type described again, not a second one.
        auto type = [](const char* base) {
            return std::string("vq_occurrence user_def_type\nname udt _vq_e_o_t_ bt_name ") + base
                   + " _vq_e_o_t_ allownulls 1 _vq_e_o_t_\n";
        };
        // The length is 40 in each of these columns, so a difference between two of them can come
        // from nothing but the type as it stood when the column was read.
        auto colonne = [](const char* nom, int seq) {
            return std::string("vq_occurrence column\ntable_name t _vq_e_o_t_ name ") + nom + " _vq_e_o_t_ seq "
                   + std::to_string(seq) + " _vq_e_o_t_ type_name udt _vq_e_o_t_ length 40 _vq_e_o_t_\n"
                   + "null_poss 1 _vq_e_o_t_ ident 0 _vq_e_o_t_\n";
        };
        // A column of type varchar with length -1, the catalogue's way of writing MAX. The row
        // itself does not name the type varchar(max); the domain must be found from the length.
        auto colonne_max = [](const char* nom, int seq) {
            return std::string("vq_occurrence column\ntable_name t _vq_e_o_t_ name ") + nom + " _vq_e_o_t_ seq "
                   + std::to_string(seq) + " _vq_e_o_t_ type_name varchar _vq_e_o_t_ length -1 _vq_e_o_t_\n";
        };
        // The order of the records is the test. "sans" and "max_avant" come before any type
        // record, "avant" after udt on varchar, "apres" after udt on nvarchar, and "max_apres"
        // after the record that names varchar(max).
        std::ofstream("types.txt", std::ios::binary)
            << std::string(ENTETE) + "vq_occurrence user\nname dbo _vq_e_o_t_\n"
                   + "vq_occurrence table\nname t _vq_e_o_t_ owner dbo _vq_e_o_t_\n" + colonne("sans", 5)
                   + colonne_max("max_avant", 6) + type("varchar") + colonne("avant", 10) + type("nvarchar")
                   + colonne("apres", 20)
                   + "vq_occurrence user_def_type\nname varchar(max) _vq_e_o_t_ bt_name varchar _vq_e_o_t_\n"
                   + colonne_max("max_apres", 30);
        ii schema{};
        ASSERT_EQ(cible_reverse_fichier("types.txt", 0, nullptr, &schema), 1);
        bd_base* b = base_courante();
        std::map<std::string, ii> colonnes = colonnes_par_nom(b, schema);
        ASSERT_EQ(colonnes.size(), 5u);
        // The two MAX columns are checked and then taken out of the map, so that the loop below is
        // left with the three columns that name udt. Before its domain exists a MAX column falls
        // back on plain varchar.
        for (const auto& [nom, maxi] : {std::pair{"max_avant", "varchar"}, {"max_apres", "varchar(max)"}}) {
            ii dom{};
            EXPECT_TRUE(bdut_join(b, &colonnes[nom], essai::attr("colonne", "le_domaine"), &dom)) << nom;
            EXPECT_EQ(essai::lire(b, dom, "domaine", "nom"), maxi) << nom;
            colonnes.erase(nom);
        }
        for (const auto& [nom, col] : colonnes) {
            ii dom{};
            // The answer of the join is itself the check: "sans" must reach no domain, the other
            // two must. The later record does not reach back to a column already read.
            EXPECT_EQ(bdut_join(b, &col, essai::attr("colonne", "le_domaine"), &dom) != 0, nom != "sans") << nom;
            if (nom != "sans") {
                EXPECT_EQ(essai::lire(b, dom, "domaine", "nom"), "udt") << nom;
            }
        }
        EXPECT_EQ(essai::lire(b, colonnes["avant"], "colonne", "longueur"), "40");
        // 40 bytes of nvarchar are 20 characters. The column "avant", read while udt was still a
        // varchar, keeps its 40 although the type has been changed since.
        EXPECT_EQ(essai::lire(b, colonnes["apres"], "colonne", "longueur"), "20");
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

// Takes the good fixture and spoils it in the middle, so that the refusal comes after work has
// begun. The number of projects before and after shows whether that work was undone.
TEST(SrvReverse, AMalformedLineIsReportedAndNothingIsCommitted)
{
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles();
        std::string texte = essai::lire_fichier(fixture("srv_ventes.txt"));
        // The record of an unknown kind goes in front of the first primary key record. The fixture
        // must contain such a record, because insert throws when the position is not found.
        size_t p = texte.find("vq_occurrence pk_sysindexe");
        texte.insert(p, "vq_occurrence no_such_record\nname x _vq_e_o_t_\n");
        std::ofstream("abime.txt", std::ios::binary) << texte;
        size_t lignes = size_t(std::count(texte.begin(), texte.begin() + long(p), '\n')) + 1;
        bd_base* b = base_courante();
        uint32_t projets = bd_get_nb_projet(b);
        // The trace of the interface is emptied just before the call, so that the alerts gathered
        // below belong to this reverse.
        gui_journal_effacer();
        EXPECT_EQ(cible_reverse_fichier("abime.txt", 0), 0);
        std::string alertes;
        for (const gui_trace& t : gui_journal())
            if (t.genre == "alerte") alertes += t.texte;
        EXPECT_NE(alertes.find("Error in line " + std::to_string(lignes) + " of input file:"), std::string::npos)
            << alertes;
        EXPECT_EQ(bd_get_nb_projet(b), projets) << "the project made for the reverse is removed";
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

// The same script options are used on both sides, through generer, so a difference in the text is
// a difference in the models. The first script comes from the model's own base, the second from
// the base current after the reverse.
TEST(SrvReverse, AModelReversedFromItsCatalogueGivesTheSameScript)
{
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles();
        essai::modele m = ventes();
        std::string avant = generer(m.b, m.schema);
        ii schema{};
        ASSERT_EQ(cible_reverse_fichier(fixture("srv_ventes.txt").c_str(), 0, nullptr, &schema), 1);
        std::string apres = generer(base_courante(), schema);
        // Without this check two empty scripts would count as equal.
        EXPECT_FALSE(avant.empty());
        EXPECT_EQ(apres, avant);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* The occurrences a link of `o` reaches. */
std::vector<ii> membres(bd_base* b, const ii& o, const char* c, const char* lien)
{
    // Like noms, but it keeps the occurrences themselves, in the order of the link, so that a
    // caller can go on from them to further links.
    std::vector<ii> r;
    ii_enum e;
    ii x{};
    ii_enum_debut(b, &e, 0, &o, essai::attr(c, lien), &x);
    while (ii_enum_suivant(&e)) r.push_back(x);
    ii_enum_fin(&e);
    return r;
}

// Goes from a table's box to its graphical representation and reads the rectangle stored there.
// The stored value has the layout of val_rect, so it is copied as such and then carried over
// corner by corner into the rect that rect_intersect takes.
rect surf(bd_base* b, const ii& boite)
{
    ii g{};
    bdut_join(b, &boite, essai::attr("rg_table", "le_rep_graphique"), &g);
    bd_valeur v{};
    bdut_consulter(b, &g, essai::attr("rep_graphique", "surf"), &v);
    val_rect r{};
    std::memcpy(&r, bd_val(&v), sizeof r);
    return rect{r.x0, r.y0, r.x1, r.y1};
}

TEST(SrvReverse, GraphicalRepresentationsGiveABoxPerTableAndALinePerForeignKey)
{
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles();
        cible_mode_lot(1);
        // The same file is reversed twice in one run, with and without the option. The column
        // order is checked both times; the second pass also shows that the diagram of the first
        // does not turn up in the new schema.
        for (bool graphique : {true, false}) {
            voisins_journal_effacer();
            ii schema{};
            ASSERT_EQ(cible_reverse_fichier(fixture("srv_ventes.txt").c_str(), graphique ? uint32_t(CIBLE_OPT_REV_GRAPHIQUE) : 0u,
                                            nullptr, &schema),
                      1);
            bd_base* b = base_courante();
            for (const ii& t : membres(b, schema, "repres_velq", "les_table")) {
                if (essai::lire(b, t, "table", "nom") != "commande") continue;
                std::vector<std::pair<uint32_t, std::string>> colonnes;
                // The sequence is turned into a number before sorting, because as text "100" would
                // come before "20". Paired with the name, it puts the columns in the order the
                // database gave them.
                for (const ii& c : membres(b, t, "table", "les_colonne"))
                    colonnes.emplace_back(uint32_t(std::strtoul(essai::lire(b, c, "colonne", "sequence").c_str(), nullptr, 10)),
                                          essai::lire(b, c, "colonne", "nom"));
                std::sort(colonnes.begin(), colonnes.end());
                std::vector<std::string> noms;
                for (const auto& c : colonnes) noms.push_back(c.second);
                EXPECT_EQ(noms, (std::vector<std::string>{"id", "client_id", "qte", "libelle"}))
                    << "the database's order, the foreign key's column where it was";
            }
            std::vector<ii> diagrammes = membres(b, schema, "repres_velq", "les_diagramme");
            // The pass without the option ends here: with no diagram there are no boxes or lines
            // to look at.
            if (!graphique) {
                EXPECT_TRUE(diagrammes.empty()) << "no diagram without the graphical representations";
                continue;
            }
            ASSERT_EQ(diagrammes.size(), 1u) << "one diagram, whether File > New gave one or not";
            EXPECT_NE(essai::lire(b, diagrammes[0], "diagramme", "s_repl_colonne"), "0")
                << "a diagram that repositions columns, yet the reverse kept their order";
            std::vector<rect> boites;
            std::vector<ii> tables = membres(b, schema, "repres_velq", "les_table");
            // The third table is the view v_clients, which gets a box like the others.
            ASSERT_EQ(tables.size(), 3u);
            for (const ii& t : tables) {
                std::vector<ii> x = membres(b, t, "table", "les_rg_table");
                ASSERT_EQ(x.size(), 1u) << essai::lire(b, t, "table", "nom");
                boites.push_back(surf(b, x[0]));
                EXPECT_TRUE(boites.back().x1 % 1000 == 0 && boites.back().y2 % 1000 == 0)
                    << "every box tiled, its corner on the grid";
            }
            // Each pair of boxes is compared once, which makes three comparisons for three boxes.
            for (size_t i = 0; i < boites.size(); ++i)
                for (size_t k = i + 1; k < boites.size(); ++k) {
                    rect commun{};
                    EXPECT_FALSE(rect_intersect(&commun, &boites[i], &boites[k])) << "no box hides another";
                }
            std::vector<ii> connecteurs = membres(b, schema, "repres_velq", "les_connecteur");
            ASSERT_EQ(connecteurs.size(), 1u) << "fk_client";
            // The connector is the relationship in the model; its single les_rg_connecteur is the
            // line drawn for it. Both are counted, since a relationship could exist without being
            // drawn.
            EXPECT_EQ(membres(b, connecteurs[0], "connecteur", "les_rg_connecteur").size(), 1u);
        }
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
