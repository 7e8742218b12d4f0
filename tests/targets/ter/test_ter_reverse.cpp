/*
** The Teradata reverse from an extraction file: the fixture
** tests/fixtures/cibles/ter/extraction.txt (one occurrence of every record
** kind) reversed into a new schema: type codes with their character set
** and compression, the halved lengths of a multi-byte character set, the
** LOB size as a user-defined value, keys, a foreign key with its
** connector, check texts, indexes named after the reverse and the index
** of a table the file does not hold dropped; then the version check of a
** file's header.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/targets/ter/ter_essai.h"

#include "modeller/targethost/cible_reverse.h"
#include "platform/base/env_reglages.h"
#include "platform/base/gui/gui_script.h"

#include <algorithm>
#include <fstream>

namespace {

using namespace ter_essai;

// QOR_TEST_FIXTURES has to be set before the tests run, as the path is built straight from its
// value.
std::string fixture(const char* nom) { return std::string(std::getenv("QOR_TEST_FIXTURES")) + "/cibles/ter/" + nom; }

// Names of the occurrences reached from `o`, of class `c`, through the link `lien`; `ce` is the
// class of those neighbours. The sort makes the expected lists independent of the order in which
// the links are stored, and a name found twice stays twice.
std::vector<std::string> noms(bd_base* b, const ii& o, const char* c, const char* lien, const char* ce)
{
    std::vector<std::string> r;
    for (const ii& x : voisins(b, o, c, lien)) r.push_back(essai::lire(b, x, ce, "nom"));
    std::sort(r.begin(), r.end());
    return r;
}
// Returns the first neighbour with that name. A miss records a failure without stopping the test
// and returns a null identifier, so the caller carries on and may report further failures that
// follow from the first.
ii trouver(bd_base* b, const ii& o, const char* c, const char* lien, const char* ce, const std::string& nom)
{
    for (const ii& x : voisins(b, o, c, lien))
        if (essai::lire(b, x, ce, "nom") == nom) return x;
    ADD_FAILURE() << "no " << ce << " " << nom;
    return ii{};
}
std::string lie(bd_base* b, const ii& o, const char* c, const char* lien, const char* ce)
{
    ii x{};
    // The null test on `o` comes first, so the join is never tried from a null identifier.
    if (ii_est_nul(&o) || !bdut_join(b, &o, essai::attr(c, lien), &x) || ii_est_nul(&x)) return "<none>";
    return essai::lire(b, x, ce, "nom");
}
/* A column as "domain length,decimals". */
std::string colonne(bd_base* b, const ii& t, const char* nom)
{
    // An unset length or number of decimals shows up as "<null>", which lets one string check all
    // three facts: DECIMAL-COMPRESS 10,2 for a full type, INTEGER <null>,<null> for one without
    // either.
    ii c = trouver(b, t, "table", "les_colonne", "colonne", nom);
    return lie(b, c, "colonne", "le_domaine", "domaine") + " " + essai::lire(b, c, "colonne", "longueur") + "," +
           essai::lire(b, c, "colonne", "nb_decimale");
}
// Lists a key's columns as name@sequence, in the order of the key.
std::vector<std::string> membres(bd_base* b, const ii& k)
{
    // The sequence is the first half of the pair so that the sort follows it and not the name: REF
    // at 10 comes before PRIX at 20. It is compared as text, which is right only while the
    // sequences have the same number of digits, as "100" would sort before "20".
    std::vector<std::pair<std::string, std::string>> m;
    for (const ii& x : voisins(b, k, "combinaison", "les_comb_coln"))
        m.push_back({essai::lire(b, x, "comb_coln", "sequence"), lie(b, x, "comb_coln", "le_colonne", "colonne")});
    std::sort(m.begin(), m.end());
    std::vector<std::string> r;
    for (auto& [s, n] : m) r.push_back(n + "@" + s);
    return r;
}
/* The value of the user-defined field `champ` of an occurrence, "<none>" when it has none. */
std::string valeur_utilisateur(bd_base* b, const ii& projet, const ii& o, const char* champ)
{
    for (const ii& u : voisins(b, projet, "projet", "les_caracter_cplt")) {
        if (essai::lire(b, u, "caracter_cplt", "nom") != champ) continue;
        bd_valeur v{};
        if (!bd_cu_get_valeur(b, &o, &u, &v)) return "<none>";
        std::string t;
        // For this type the value holds a memory handle and not the text itself. The handle is
        // copied out, then resolved through the base's context; a zero handle reads as an empty
        // text.
        if (v.type && v.type->define == 10) {
            hmem h = 0;
            std::memcpy(&h, bd_val(&v), sizeof h);
            t = h ? static_cast<const char*>(mm_ptr(b->ctx, h)) : "";
        } else if (v.type) {
            char x[256] = "";
            to_str(b->ctx, x, v.type, bd_val(&v));
            t = x;
        }
        // Comes after `t` has received its own copy, so nothing reads the value's memory from here
        // on. A value flagged null or without a type is left out.
        if (!(v.flags & BD_VAL_NUL) && v.type) bd_mem_incr_decr(qor_ctx(), &v, 0);
        return t;
    }
    return "<none>";
}

TEST(TerReverse, AnExtractionFileReversesEveryRecordKind)
{
    qor_run r = qor_lancer({}, [] {
        dossier_teradata();
        // Switched on before the reverse and put back to 0 at the end of the test, as in the other
        // tests of this file.
        cible_mode_lot(1);
        ii schema{};
        // Options are 0, so neither comments nor aliases are requested, and the new schema comes
        // back through the last argument. The ASSERT matters because everything below starts from
        // that schema.
        ASSERT_EQ(cible_reverse_fichier(fixture("extraction.txt").c_str(), 0, nullptr, &schema), 1);
        bd_base* b = base_courante();
        ii projet{};
        // The project is needed only for the LOB size further down, since user-defined fields are
        // found through it.
        bdut_join(b, &schema, essai::attr("repres_velq", "le_projet"), &projet);
        EXPECT_EQ(noms(b, schema, "repres_velq", "les_table", "table"), (std::vector<std::string>{"CLIENT", "COMMANDE", "V_CLIENT"}));
        ii client = trouver(b, schema, "repres_velq", "les_table", "table", "CLIENT");
        ii commande = trouver(b, schema, "repres_velq", "les_table", "table", "COMMANDE");
        ii vue = trouver(b, schema, "repres_velq", "les_table", "table", "V_CLIENT");
        // A view is stored as a table with this flag set, which is why V_CLIENT is in the list of
        // tables above.
        EXPECT_EQ(essai::lire(b, vue, "table", "est_vue"), "1");
        EXPECT_EQ(noms(b, vue, "table", "les_colonne", "colonne"), std::vector<std::string>{"ID"});
        EXPECT_EQ(essai::lire(b, client, "table", "notice"), "<null>") << "comments were not asked for";

        EXPECT_EQ(colonne(b, client, "NOM"), "VARCHAR-UNICODE 100,<null>") << "a length of UNICODE characters is halved";
        EXPECT_EQ(colonne(b, commande, "REF"), "CHAR 10,<null>");
        EXPECT_EQ(colonne(b, commande, "PRIX"), "DECIMAL-COMPRESS 10,2");
        EXPECT_EQ(colonne(b, commande, "HEURE"), "TIME 6,<null>") << "a time's fraction digits are its length";
        EXPECT_EQ(colonne(b, commande, "ID"), "INTEGER <null>,<null>");
        // The size of a LOB doesn't go into the column's length: it is kept in the user-defined
        // field LOB SIZE, here 1048576, which is 1024 times 1024.
        ii doc = trouver(b, commande, "table", "les_colonne", "colonne", "DOC");
        EXPECT_EQ(lie(b, doc, "colonne", "le_domaine", "domaine"), "CLOB-UNICODE");
        EXPECT_EQ(valeur_utilisateur(b, projet, doc, "LOB SIZE"), "1048576");
        ii id = trouver(b, client, "table", "les_colonne", "colonne", "ID");
        EXPECT_EQ(essai::lire(b, id, "colonne", "null_poss"), "0");
        /* The catalogue gives a table's columns last first: the model keeps the table's order. */
        EXPECT_EQ(essai::lire(b, id, "colonne", "sequence"), "10");
        EXPECT_EQ(essai::lire(b, trouver(b, client, "table", "les_colonne", "colonne", "NOM"), "colonne", "sequence"), "20");

        // An index on columns that already form a key of the table adds no combination: IX1 uses
        // that of FK_CLIENT, while IX2, whose columns match no key, brings one of its own under
        // its own name.
        EXPECT_EQ(noms(b, commande, "table", "les_combinaison", "combinaison"),
                  (std::vector<std::string>{"FK_CLIENT", "IX2", "PK_COMMANDE", "UK_REF"}))
            << "IX1's key is the foreign key's";
        ii pk = trouver(b, client, "table", "les_combinaison", "combinaison", "PK_CLIENT");
        EXPECT_EQ(essai::lire(b, pk, "combinaison", "categorie"), "0");
        EXPECT_EQ(membres(b, pk), std::vector<std::string>{"ID@10"});
        ii uk = trouver(b, commande, "table", "les_combinaison", "combinaison", "UK_REF");
        // Unique keys share category 0 with the primary key, so the key number is what marks this
        // one as an alternate key.
        EXPECT_EQ(essai::lire(b, uk, "combinaison", "categorie"), "0");
        EXPECT_EQ(essai::lire(b, uk, "combinaison", "no_cle"), "1");
        ii fk = trouver(b, commande, "table", "les_combinaison", "combinaison", "FK_CLIENT");
        EXPECT_EQ(essai::lire(b, fk, "combinaison", "categorie"), "1");
        // A foreign key's members are numbered from 1, whereas those of the primary key and of the
        // index step by ten.
        EXPECT_EQ(membres(b, fk), std::vector<std::string>{"CLIENT_ID@1"});
        ii fille{}, conn{};
        // The connector is reached through the foreign key's direction, so the test stops here if
        // that direction is missing.
        ASSERT_TRUE(bdut_join(b, &fk, essai::attr("combinaison", "le_direction"), &fille));
        bdut_join(b, &fille, essai::attr("direction", "le_connecteur"), &conn);
        // The connector is named after the constraint and the child table, the direction after the
        // referenced table and a number.
        EXPECT_EQ(essai::lire(b, conn, "connecteur", "nom"), "FK_CLIENT.COMMANDE");
        EXPECT_EQ(essai::lire(b, fille, "direction", "nom"), "CLIENT.1");
        EXPECT_EQ(essai::lire(b, fille, "direction", "regle_ajout"), "RESTRICT");
        EXPECT_EQ(essai::lire(b, fille, "direction", "regle_modif"), "NOT ALLOWED");
        ii ck = trouver(b, commande, "table", "les_contrainte", "contrainte", "CK_PRIX");
        EXPECT_EQ(essai::lire(b, ck, "contrainte", "definition"), "PRIX >= 0");

        /* Indexes: made as table.index while the file is read, their own name after it. */
        EXPECT_EQ(noms(b, schema, "repres_velq", "les_index", "index"), (std::vector<std::string>{"IX1", "IX2"}))
            << "IX3's table is not in the file";
        ii ix2 = trouver(b, schema, "repres_velq", "les_index", "index", "IX2");
        EXPECT_EQ(essai::lire(b, ix2, "index", "nom_code"), "IX2");
        EXPECT_EQ(essai::lire(b, ix2, "index", "unique"), "1");
        ii k2{};
        ASSERT_TRUE(bdut_join(b, &ix2, essai::attr("index", "le_combinaison"), &k2));
        // REF before PRIX is the order of the index, not the alphabet, and confirms that the
        // sequences 10 and 20 were kept.
        EXPECT_EQ(membres(b, k2), (std::vector<std::string>{"REF@10", "PRIX@20"}));
        // Category 3 marks a combination that exists only for an index, as opposed to 0 for keys
        // and 1 for foreign keys.
        EXPECT_EQ(essai::lire(b, k2, "combinaison", "categorie"), "3");
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* With "Name also in alias", an index keeps its name as its alias too, the long one when the short
** one is its owner's already; a foreign key's connector and directions too. */
TEST(TerReverse, NamesAreTheirAliasesTooUnderNameAlsoInAlias)
{
    // The smallest file that is still accepted: the header must carry the version the standard
    // edition expects, and the owner SALES is declared before the records that refer to it.
    std::string f = "--***** DO NOT MODIFY HEADER *****\n--Interface: QOR-Teradata interface\n--Version:  2.9.2.0\n"
                    "--Database: SALES\n--DBMSID:   79\n--DBMS:     Teradata\n--******** END OF HEADER *********\n"
                    "occurrence user\nname        SALES\n";
    // The notice is a text that runs up to its _vq_e_o_t_ line, so it is empty here.
    for (const char* t : {"T1", "T2"})
        f += std::string("occurrence table\nowner       SALES\nname        ") + t + "\nnotice\n_vq_e_o_t_\n";
    // Both tables get an index with the same name and the same owner. This clash is what forces
    // one of them to keep its long name.
    for (const char* t : {"T1", "T2"})
        f += std::string("occurrence index\nowner       SALES\ntable_name  ") + t + "\nname        IX1\nunique      N\nindex_type  S\n";
    // No column records are given, as the test looks only at names. The foreign key names the
    // owner and the table it refers to.
    f += "occurrence comb_pk_uk\nowner       SALES\ntab_name    T1\nname        PK_T1\ntype        K\n"
         "occurrence comb_fk\nowner       SALES\ntab_name    T2\nname        FK_T1\npowner      SALES\nptab_name   T1\n";
    qor_run r = qor_lancer({}, [&] {
        dossier_teradata();
        cible_mode_lot(1);
        // Binary mode keeps the line ends as written. The stream is a temporary, closed at the end
        // of this statement, so the file is complete before the reverse opens it.
        std::ofstream("alias.txt", std::ios::binary) << f;
        ii schema{};
        ASSERT_EQ(cible_reverse_fichier("alias.txt", CIBLE_OPT_REV_ALIAS, nullptr, &schema), 1);
        bd_base* b = base_courante();
        std::vector<std::string> index;
        for (const ii& x : voisins(b, schema, "repres_velq", "les_index"))
            index.push_back(essai::lire(b, x, "index", "nom") + "/" + essai::lire(b, x, "index", "alias"));
        std::sort(index.begin(), index.end());
        // The index of T1 gets the short name IX1. For T2 that name is already taken under SALES,
        // so both its name and its alias stay T2.IX1.
        EXPECT_EQ(index, (std::vector<std::string>{"IX1/IX1", "T2.IX1/T2.IX1"}));
        ii t2 = trouver(b, schema, "repres_velq", "les_table", "table", "T2");
        ii fk = trouver(b, t2, "table", "les_combinaison", "combinaison", "FK_T1");
        ii fille{}, mere{}, conn{};
        ASSERT_TRUE(bdut_join(b, &fk, essai::attr("combinaison", "le_direction"), &fille));
        // The foreign key leads to one direction only; the opposite one is reached from there.
        // Each is named after the table at its other end: T1.1 on the foreign key's side, T2.1 on
        // the other.
        bdut_join(b, &fille, essai::attr("direction", "le_direction_src"), &mere);
        bdut_join(b, &fille, essai::attr("direction", "le_connecteur"), &conn);
        EXPECT_EQ(essai::lire(b, conn, "connecteur", "nom") + "/" + essai::lire(b, conn, "connecteur", "alias"), "FK_T1.T2/FK_T1.T2");
        EXPECT_EQ(essai::lire(b, fille, "direction", "nom") + "/" + essai::lire(b, fille, "direction", "alias"), "T1.1/T1.1");
        EXPECT_EQ(essai::lire(b, mere, "direction", "nom") + "/" + essai::lire(b, mere, "direction", "alias"), "T2.1/T2.1");
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* The header's interface version must be this edition's; the file is refused before anything is made. */
TEST(TerReverse, AFileOfAnotherInterfaceVersionIsRefused)
{
    qor_run r = qor_lancer({}, [] {
        dossier_teradata();
        cible_mode_lot(1);
        std::string texte = essai::lire_fichier(fixture("extraction.txt"));
        struct cas {
            uint32_t oem;
            const char* version;
            // Both editions are crossed with both versions, so each edition is seen to accept its
            // own version and to refuse the other's.
            int accepte;
        } CAS[] = {{0, "2.9.2.0", 1}, {0, "5.0", 0}, {1, "5.0", 1}, {1, "2.9.2.0", 0}};
        for (const cas& c : CAS) {
            SCOPED_TRACE(std::string(c.oem ? "OEM edition, " : "standard edition, ") + c.version);
            // The edition is a setting of the context that outlasts the case, so it is set at each
            // turn and put back to 0 after the loop.
            env_edition_oem_poser(qor_ctx(), c.oem);
            std::string t = texte;
            t.replace(t.find("2.9.2.0"), 7, c.version);
            std::ofstream("version.txt", std::ios::binary) << t;
            // Counted before the call, so that an unchanged number afterwards shows that a refused
            // file left no project behind.
            uint32_t projets = bd_get_nb_projet(base_courante());
            // Emptied for each case, otherwise the alert of an earlier refusal could satisfy the
            // search below.
            gui_journal_effacer();
            EXPECT_EQ(cible_reverse_fichier("version.txt", 0), c.accepte);
            std::string alertes;
            // All the traces are joined into one text, so the message is found wherever it stands
            // in the journal.
            for (const gui_trace& g : gui_journal()) alertes += g.texte;
            if (!c.accepte) {
                EXPECT_EQ(bd_get_nb_projet(base_courante()), projets);
                EXPECT_NE(alertes.find("Interface version does not match the extracted file version."), std::string::npos) << alertes;
            }
        }
        env_edition_oem_poser(qor_ctx(), 0);
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
