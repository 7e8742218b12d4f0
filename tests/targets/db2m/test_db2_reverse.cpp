/*
** qor_db2m's reverse of an extraction file into a new schema: storage
** groups and their volumes, the database, tablespaces and their
** partitions (a partition 0 named .1 and copied into its tablespace of one
** partition), tables with their placement, edit procedure, comments and
** synonyms, a view, keys from the primary indexes and from the columns'
** key sequence, indexes and their partitions, a relationship to another
** table and one of a table to itself with their directions' names and
** rules, checks over one and two columns, defaults and data types.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/targets/db2m/db2_essai.h"

#include "modeller/targethost/cible_reverse.h"
#include "platform/base/gui/gui_script.h"
#include "targets/db2m/db2_int.h"

namespace {

// Gives the full path of an extraction file. QOR_TEST_FIXTURES must be set, since std::string
// cannot be built from the null pointer getenv returns for a missing variable.
std::string fixture(const char* nom) { return std::string(std::getenv("QOR_TEST_FIXTURES")) + "/cibles/db2m/" + nom; }

// Returns the texts of the alerts in the order of the interface journal. The journal also holds
// other kinds of entries, which are filtered out, and each test empties it before its reverse so
// that only that run's alerts count.
std::vector<std::string> alertes()
{
    std::vector<std::string> r;
    for (const gui_trace& t : gui_journal())
        if (t.genre == "alerte") r.push_back(t.texte);
    return r;
}

using db2::nom_lie;
using db2::trouver;

// Takes a reference so that the result of trouver can be tested directly: ii_est_nul wants an
// address, which a temporary cannot give.
bool nul(const ii& x) { return ii_est_nul(&x) != 0; }

// Reverses the extraction file once, then walks the new schema by names and links. A handle needed
// by many later checks is guarded by an ASSERT, which ends the body when the object is missing.
TEST(Db2Reverse, AnExtractionFileBecomesASchema)
{
    qor_run r = qor_lancer({}, [] {
        db2::dossier();
        essai::modele m = essai::modele_creer(DB2_ID_V5);
        gui_journal_effacer();
        ii schema{};
        // A result of 1 means success; the refused file in the next test gives 0. On failure the
        // last alert is shown, and the empty case is tested first because back() needs at least
        // one element.
        ASSERT_EQ(cible_reverse_fichier(fixture("extraction.txt").c_str(), CIBLE_OPT_REV_PROPRIETAIRE, nullptr, &schema), 1)
            << (alertes().empty() ? std::string() : alertes().back());
        // The streamed message is evaluated only when the check fails, that is when there is at
        // least one alert, so front() is never called on an empty list.
        EXPECT_TRUE(alertes().empty()) << alertes().front();
        // The base is asked for after the reverse, and the new schema is read from it instead of
        // from m.b.
        bd_base* b = data_base_courante(qor_ctx());

        // The search goes from an owner through one of its links to the object with that name, and
        // gives a null handle if there is none. That is how the absences below are checked.
        ii sg = trouver(b, schema, "repres_velq", "les_stogroup", "stogroup", "SGVENTE");
        ASSERT_FALSE(ii_est_nul(&sg));
        EXPECT_EQ(essai::lire(b, sg, "stogroup", "vcat"), "CATV");
        EXPECT_FALSE(nul(trouver(b, schema, "repres_velq", "les_file", "file", "VOL001")));
        EXPECT_TRUE(nul(trouver(b, schema, "repres_velq", "les_file", "file", "VOL002"))) << "no storage group: no volume";
        ii base = trouver(b, schema, "repres_velq", "les_database", "database", "DBVENTE");
        ASSERT_FALSE(ii_est_nul(&base));
        EXPECT_EQ(nom_lie(b, base, "database", "le_stogroup", "stogroup"), "SGVENTE");
        // lire returns text whatever the attribute's type, so numbers are compared as strings.
        EXPECT_EQ(essai::lire(b, base, "database", "roshare"), "1");

        /* Partition 0 of a tablespace is its one partition, TSCLI.1, whose space goes to the tablespace. */
        ii tscli = trouver(b, schema, "repres_velq", "les_tablespace", "tablespace", "TSCLI");
        ASSERT_FALSE(ii_est_nul(&tscli));
        EXPECT_EQ(essai::lire(b, tscli, "tablespace", "segsize"), "4");
        EXPECT_EQ(essai::lire(b, tscli, "tablespace", "initial_extnt"), "720");
        EXPECT_EQ(nom_lie(b, tscli, "tablespace", "le_stogroup", "stogroup"), "SGVENTE");
        ii p0 = trouver(b, tscli, "tablespace", "les_part", "part", "TSCLI.1");
        ASSERT_FALSE(ii_est_nul(&p0));
        EXPECT_EQ(essai::lire(b, p0, "part", "part_num"), "1");
        ii tscmd = trouver(b, schema, "repres_velq", "les_tablespace", "tablespace", "TSCMD");
        // "<null>" means the attribute was never filled in, which is different from a stored 0
        // such as the one checked for compress just below.
        EXPECT_EQ(essai::lire(b, tscmd, "tablespace", "segsize"), "<null>");
        EXPECT_EQ(essai::lire(b, tscmd, "tablespace", "compress"), "0") << "a partitioned tablespace keeps its own";
        ii p2 = trouver(b, tscmd, "tablespace", "les_part", "part", "TSCMD.2");
        EXPECT_EQ(essai::lire(b, p2, "part", "valeurs"), "MAXVALUE");

        ii client = trouver(b, schema, "repres_velq", "les_table", "table", "CLIENT");
        ii commande = trouver(b, schema, "repres_velq", "les_table", "table", "COMMANDE");
        ii emp = trouver(b, schema, "repres_velq", "les_table", "table", "EMP");
        // All three tables serve as starting points below, so one missing table is enough to stop
        // the body.
        ASSERT_FALSE(ii_est_nul(&client) || ii_est_nul(&commande) || ii_est_nul(&emp));
        EXPECT_EQ(nom_lie(b, client, "table", "le_user", "user"), "VENTE");
        // The quotes are put around the text as it stands: the apostrophe in shop's is not
        // doubled.
        EXPECT_EQ(essai::lire(b, client, "table", "notice"), "'The shop's clients'") << "a comment gains quotes";
        EXPECT_EQ(essai::lire(b, commande, "table", "notice"), "\"Orders\"") << "one already quoted is kept";
        // Synonyms are gathered into one attribute as owner.name entries separated by commas, the
        // form the script's synonym functions read back.
        EXPECT_EQ(essai::lire(b, client, "table", "synonym"), "U1.CLI,U2.CLIENTS");
        EXPECT_EQ(nom_lie(b, client, "table", "le_procedure_edit", "procedure"), "EDCLI");
        EXPECT_EQ(nom_lie(b, client, "table", "le_procedure_valid", "procedure"), "<none>");
        ii vue = trouver(b, schema, "repres_velq", "les_table", "table", "VCLIENT");
        ASSERT_FALSE(ii_est_nul(&vue));
        // Only the presence of the query is checked, so text stored around it does not matter.
        EXPECT_NE(essai::lire(b, vue, "table", "regle_select").find("SELECT ID, NOM FROM CLIENT"), std::string::npos);

        /* Columns: types, lengths, defaults, the one without sequence left out. */
        ii nom = trouver(b, client, "table", "les_colonne", "colonne", "NOM");
        EXPECT_EQ(nom_lie(b, nom, "colonne", "le_domaine", "domaine"), "VARCHAR");
        EXPECT_EQ(essai::lire(b, nom, "colonne", "longueur"), "40");
        EXPECT_EQ(essai::lire(b, nom, "colonne", "db2_subtype"), "0");
        EXPECT_EQ(essai::lire(b, nom, "colonne", "val_defaut"), "B");
        EXPECT_EQ(nom_lie(b, nom, "colonne", "le_procedure", "procedure"), "FPNOM");
        ii ville = trouver(b, client, "table", "les_colonne", "colonne", "VILLE");
        // Defaults come back in three forms: NOM's one-letter code B is bare, VILLE's text keeps
        // its quotes, and PRIX's number 0.5 has none.
        EXPECT_EQ(essai::lire(b, ville, "colonne", "val_defaut"), "'Paris'");
        EXPECT_EQ(essai::lire(b, ville, "colonne", "db2_subtype"), "1");
        ii prix = trouver(b, client, "table", "les_colonne", "colonne", "PRIX");
        EXPECT_EQ(essai::lire(b, prix, "colonne", "val_defaut"), "0.5");
        EXPECT_EQ(essai::lire(b, prix, "colonne", "nb_decimale"), "2");
        EXPECT_TRUE(nul(trouver(b, client, "table", "les_colonne", "colonne", "FANTOME")));

        /* Keys: the primary index's key, not a second one from the key sequence; EMP's from it. */
        ii xpk = trouver(b, client, "table", "les_combinaison", "combinaison", "XPKCLI");
        ASSERT_FALSE(ii_est_nul(&xpk));
        // A category of 0 marks the primary key here, against 1 for the foreign key R1 further
        // down. The key takes the name of its index, XPKCLI.
        EXPECT_EQ(essai::lire(b, xpk, "combinaison", "categorie"), "0");
        EXPECT_TRUE(nul(trouver(b, client, "table", "les_combinaison", "combinaison", "VQ_DB2_Primary")));
        // A key built from the columns' key sequence has no index to be named after, so it gets
        // the fixed name VQ_DB2_Primary.
        ii pk_emp = trouver(b, emp, "table", "les_combinaison", "combinaison", "VQ_DB2_Primary");
        ASSERT_FALSE(ii_est_nul(&pk_emp));
        EXPECT_EQ(essai::lire(b, pk_emp, "combinaison", "no_cle"), "0");
        ii xnom = trouver(b, schema, "repres_velq", "les_index", "index", "XNOM");
        EXPECT_EQ(essai::lire(b, xnom, "index", "where_not_null"), "1");
        EXPECT_TRUE(nul(trouver(b, schema, "repres_velq", "les_index", "index", "XABS"))) << "its table is not reversed";
        ii xcmd = trouver(b, schema, "repres_velq", "les_index", "index", "XCMDCLI");
        ii ip = trouver(b, xcmd, "index", "les_part", "part", "XCMDCLI.2");
        ASSERT_FALSE(ii_est_nul(&ip));
        EXPECT_EQ(essai::lire(b, ip, "part", "choix"), "1");

        /* Relationships: names and rules of both directions. */
        ii r1 = trouver(b, commande, "table", "les_combinaison", "combinaison", "R1");
        ASSERT_FALSE(ii_est_nul(&r1));
        EXPECT_EQ(essai::lire(b, r1, "combinaison", "categorie"), "1");
        ii fille{}, mere{};
        // The first join goes from the foreign key to the child's direction, the second from there
        // to the parent's. Each must succeed before its handle is read. The delete rule is then
        // found on the parent's side, the insert and update rules on the child's.
        ASSERT_TRUE(bdut_join(b, &r1, essai::attr("combinaison", "le_direction"), &fille));
        ASSERT_TRUE(bdut_join(b, &fille, essai::attr("direction", "le_direction_src"), &mere));
        // A direction is named after the table at the other end, with a number: the one held by
        // COMMANDE's key is CLIENT.1, its counterpart COMMANDE.1.
        EXPECT_EQ(essai::lire(b, fille, "direction", "nom"), "CLIENT.1");
        EXPECT_EQ(essai::lire(b, mere, "direction", "nom"), "COMMANDE.1");
        EXPECT_EQ(essai::lire(b, mere, "direction", "regle_effacmt"), "CASCADE");
        EXPECT_EQ(essai::lire(b, fille, "direction", "regle_ajout"), "RESTRICT");
        EXPECT_EQ(essai::lire(b, fille, "direction", "regle_modif"), "SET NULL") << "CLIENT_ID is nullable";
        // The connector's name adds the child table to the key's, giving R1.COMMANDE, while the
        // key itself stays R1.
        EXPECT_EQ(nom_lie(b, fille, "direction", "le_connecteur", "connecteur"), "R1.COMMANDE");
        ii rchef = trouver(b, emp, "table", "les_combinaison", "combinaison", "RCHEF");
        ASSERT_FALSE(ii_est_nul(&rchef));
        // The same two handles are filled again for the key of EMP to itself, replacing those of
        // R1.
        ASSERT_TRUE(bdut_join(b, &rchef, essai::attr("combinaison", "le_direction"), &fille));
        ASSERT_TRUE(bdut_join(b, &fille, essai::attr("direction", "le_direction_src"), &mere));
        // Both ends are the same table here, so only the number tells the directions apart: EMP.1
        // for the parent and EMP.2 for the child.
        EXPECT_EQ(essai::lire(b, fille, "direction", "nom"), "EMP.2");
        EXPECT_EQ(essai::lire(b, mere, "direction", "nom"), "EMP.1");
        EXPECT_EQ(essai::lire(b, fille, "direction", "regle_modif"), "NOT ALLOWED") << "the last key, closed at the end";

        /* Checks: over two columns a table's check, over one its column's. */
        ii deux = trouver(b, commande, "table", "les_contrainte", "contrainte", "CKDEUX");
        ii un = trouver(b, commande, "table", "les_contrainte", "contrainte", "CKMONT");
        ASSERT_FALSE(ii_est_nul(&deux) || ii_est_nul(&un));
        EXPECT_EQ(nom_lie(b, deux, "contrainte", "le_colonne", "colonne"), "<none>");
        EXPECT_EQ(nom_lie(b, un, "contrainte", "le_colonne", "colonne"), "MONTANT");
        EXPECT_EQ(essai::lire(b, un, "contrainte", "definition"), "MONTANT > 0");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

// Changes nothing but the version in a copy of the good file, so a refusal can only come from that
// difference.
TEST(Db2Reverse, AFileOfAnotherInterfaceVersionIsRefused)
{
    qor_run r = qor_lancer({}, [] {
        db2::dossier();
        essai::modele m = essai::modele_creer(DB2_ID_V5);
        std::string t = essai::lire_fichier(fixture("extraction.txt"));
        t.replace(t.find("2.9.2.0"), 7, "2.9.1.0");
        // The temporary stream is destroyed at the end of this statement, which writes and closes
        // the file before the reverse opens it. Binary mode keeps the line ends as they were read.
        std::ofstream("autre.txt", std::ios::binary) << t;
        gui_journal_effacer();
        EXPECT_EQ(cible_reverse_fichier("autre.txt", 0), 0);
        std::vector<std::string> a = alertes();
        // The message has to match in full but may stand anywhere among the alerts.
        EXPECT_NE(std::find(a.begin(), a.end(), "Interface version does not match the extracted file version."), a.end());
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
