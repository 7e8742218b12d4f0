/*
** tests/dictexpert/test_import.cpp  --  a model file loaded into an alias and a data dictionary
*/
#include "tests/dictexpert/essai_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>

namespace {

using essai::ecran;

/* An attribute set line from its key, coded name, parent key and a few of its fields (index from 0). */
std::string attributs(const std::string& cle, const std::string& nom, const std::string& parent,
                      const std::map<int, std::string>& champs = {})
{
    // Indexes 0 to 20 exist, the parent key being the last, and a key of champs must lie in that
    // range because it is used as an index unchecked. champs is applied after the three fixed
    // fields, so it would win over them.
    std::vector<std::string> f(21);
    f[0] = cle;
    f[1] = nom;
    f[20] = parent;
    for (const auto& [i, v] : champs) f[size_t(i)] = v;
    std::string r;
    // A tab goes before each field but the first, so 21 fields give 20 tabs. Empty fields keep
    // their place, and the parser can count positions.
    for (size_t i = 0; i < f.size(); ++i) r += (i ? "\t" : "") + f[i];
    return r;
}

// The model the import tests share. Keys tie its lines: column C2 (ID) names domain D2, whose
// length is 4 and whose base type B2 is "long integer", so ID becomes a 32-bit integer of 4 units.
// Column C1 gives its own length, 40, which wins over the 20 of domain D1. Combinations numbered 0
// are primary keys, and K3's empty number reads as 0 too.
std::vector<std::string> modele()
{
    return {
        "START TABLE LIST", "T1\tCUSTOMER", "T2\tORDERS", "END TABLE LIST",
        "START COLUMN LIST",
        "T1\tC1\tNAME\t40\t\tY\tD1\t\tA1",
        "T1\tC2\tID\t\t\tN\tD2\t\t",
        "T1\tC3\tNOTES\t\t\tY\tD3\t\t",
        "T2\tC4\tNO\t\t\t\tD2\t\t",
        "T2\tC5\tCUST\t\t\t\tD2\t\tA2",
        "END COLUMN LIST",
        "START DOMAIN LIST", "D1\tB1\tx\t20\t!AAA", "D2\tB2\t\t4\t", "D3\tB3\t\t0\t", "END DOMAIN LIST",
        "START BASE TYPE LIST", "B1\tAlpha", "B2\tlong integer", "B3\tMEMO", "END BASE TYPE LIST",
        "START ATTRIBUTE SET LIST",
        attributs("A1", "NAMESET", "A0", {{2, "right"}, {4, "Y"}, {6, "Name"}, {8, "30"}, {3, "ftMemo"}}),
        attributs("A0", "BASESET", "", {{6, "Base"}, {15, "N"}}),
        attributs("A2", "ONLYNAME", ""),
        attributs("A3", "LOOPA", "A4", {{6, "a"}}),
        attributs("A4", "LOOPB", "A3", {{6, "b"}}),
        "END ATTRIBUTE SET LIST",
        "START COMBINATION LIST", "T1\tK1\tIDC\t0", "T1\tK2\tIDC\t1", "T1\tK9\tIDC\t2", "T2\tK3\tIDC\t",
        "END COMBINATION LIST",
        "START COMBINATION COLUMN LIST", "K1\tC2\t1\tA-Z", "K2\tC1\t1\tZ-A", "K3\tC4\t1\tA-Z",
        "END COMBINATION COLUMN LIST",
        "START INDEX LIST", "IX_NAME\tK2\tY", "END INDEX LIST",
    };
}

// Gives a test a screen that records what the import reports and an import state pointing to it.
// vu is declared before e and so outlives it. A test that runs the import twice takes a fresh pair
// or resets vu, so that the reports do not add up.
struct Import : ::testing::Test {
    ecran vu;
    import_etat e;
    std::filesystem::path avant;
    void SetUp() override
    {
        /* Each case in a folder of its own: the engine's files stay apart. */
        avant = std::filesystem::current_path();
        // The folder bears the test's name. It must be current before essai::moteur() runs,
        // because the engine's files, such as bde.cfg and dict.db, are reached by relative paths.
        auto ici = avant / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(ici);
        std::filesystem::current_path(ici);
        essai::moteur();
        e.ctx = essai::ctx();
        e.ecran = &vu;
        e.AliasName = "LOCAL";
        e.DictionaryName = "DICT";
        e.fichier = "model.txt";
    }
    // Without this the next SetUp would take this test's folder as its starting point and nest its
    // own inside it.
    void TearDown() override { std::filesystem::current_path(avant); }
    // Writes the lines to e.fichier, then runs the import on the state as the test left it, so
    // fields such as ImportMode or AliasName must be set before the call. fin is the line end to
    // write.
    void lancer(const std::vector<std::string>& lignes, const char* fin = "\r\n")
    {
        essai::ecrire(e.fichier, essai::fichier(lignes, fin));
        RunImport(e);
    }
    // Opening makes the dictionary when there is none: the reconcile test creates objects through
    // it before an import has run.
    bde_dict_h dict() { return bde_dictionnaire_ouvrir("DICT"); }
    // Reading a missing name from the returned map with [] adds a default value instead of
    // failing, so a test for absence has to use count().
    std::map<std::string, dict_valeur> proprietes(const bde_dict_h& d, dict_id o)
    {
        std::map<std::string, dict_valeur> r;
        for (auto& [n, v] : dict_lire(d, o)) r[n] = v;
        return r;
    }
};

TEST_F(Import, ALocalAliasGetsItsTablesAndTheDictionaryItsSetsFieldsAndLinks)
{
    lancer(modele());
    // The message after << is evaluated on failure alone, so front() is not called on an empty
    // list.
    EXPECT_TRUE(vu.erreurs.empty()) << vu.erreurs.front();
    // ASSERT and not EXPECT: front() and back() below need at least one step.
    ASSERT_FALSE(vu.pas_.empty());
    EXPECT_EQ(vu.pas_.front().step, 1);
    EXPECT_EQ(vu.pas_.back().step, 4);
    EXPECT_EQ(vu.noms(2), "CUSTOMER,ORDERS");
    /* Parents first; a set with no property shows no step; a cycle is never imported. */
    EXPECT_EQ(vu.noms(3), "BASESET,NAMESET");

    auto base = bde_base_ouvrir("LOCAL", "", {});
    auto tables = bde_tables_lire(base);
    ASSERT_EQ(tables.size(), 2u);
    const bde_table_desc& c = tables[0];
    EXPECT_EQ(c.nom, "CUSTOMER.DB");
    /* The primary key's column first, then the others in file order. */
    ASSERT_EQ(c.champs.size(), 3u);
    // unites1 shows where a length comes from: 40 for NAME is the column's own, 4 for ID is the
    // domain's, and 20 for NOTES is the default, as both column and domain leave it open. requis
    // is the reverse of the column's Y/N flag: ID has N and is required.
    struct attendu { const char* nom; uint16_t type, sous_type; int16_t unites1; bool requis; };
    const attendu champs[] = {{"ID", BDE_ENTIER32, 0, 4, true}, {"NAME", BDE_CHAINE, 0, 40, false},
                              {"NOTES", BDE_BLOB, BDE_ST_MEMO, 20, false}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(champs[i].nom);
        EXPECT_EQ(c.champs[i].nom, champs[i].nom);
        // Field numbers start at 1 and follow the reordered list, so ID is 1 although its line
        // comes second in the file. Index descriptors refer to these numbers.
        EXPECT_EQ(c.champs[i].numero, i + 1);
        EXPECT_EQ(c.champs[i].type, champs[i].type);
        EXPECT_EQ(c.champs[i].sous_type, champs[i].sous_type);
        EXPECT_EQ(c.champs[i].unites1, champs[i].unites1);
        EXPECT_EQ(c.controles[i].requis, champs[i].requis);
    }
    EXPECT_EQ(c.controles[1].image, "!AAA");   /* the domain's picture */
    EXPECT_TRUE(std::filesystem::exists("local/CUSTOMER.DB"));

    auto d = dict();
    // The import was given LOCAL and made CUSTOMER.DB; looking both up in lower case checks that
    // the dictionary ignores letter case.
    dict_id db = dict_trouver(d, "DATABASE", "local");
    ASSERT_FALSE(db.nul());
    dict_id t = dict_trouver_lie(d, "DBTABLES", db, "TABLE", "customer.db");
    ASSERT_FALSE(t.nul());
    EXPECT_EQ(dict_liens(d, "TABLEFLDS", t).size(), 3u);
    dict_id nameset = dict_trouver(d, "EXTFIELD", "NAMESET"), baseset = dict_trouver(d, "EXTFIELD", "BASESET");
    ASSERT_FALSE(nameset.nul());
    ASSERT_FALSE(baseset.nul());
    // ONLYNAME has no property, and LOOPA and LOOPB are each other's parent, so no walk down from
    // a set without a parent reaches them. None of these may leave an object behind, even though
    // column CUST names ONLYNAME's key.
    EXPECT_TRUE(dict_trouver(d, "EXTFIELD", "ONLYNAME").nul());
    EXPECT_TRUE(dict_trouver(d, "EXTFIELD", "LOOPA").nul());
    dict_id name = dict_trouver_lie(d, "TABLEFLDS", t, "FIELD", "NAME");
    EXPECT_EQ(dict_liens(d, "FLDEXTFIELD", name), std::vector<dict_id>{nameset});
    EXPECT_EQ(dict_liens(d, "PARENTEXTFIELD", nameset), std::vector<dict_id>{baseset});
    auto p = proprietes(d, nameset);
    // The file's words are turned into typed values: "right" becomes 1, "Y" becomes true, "30"
    // becomes an integer and "ftMemo" becomes 16.
    EXPECT_EQ(p["Alignment"], dict_valeur::de_entier(1));
    EXPECT_EQ(p["Currency"], dict_valeur::de_booleen(true));
    EXPECT_EQ(p["DispLabel"], dict_valeur::de_texte("Name"));
    EXPECT_EQ(p["DispWidth"], dict_valeur::de_entier(30));
    EXPECT_EQ(p["BlobType"], dict_valeur::de_entier(16));
    EXPECT_EQ(proprietes(d, baseset)["Required"], dict_valeur::de_booleen(false));
    // An empty field stores no property at all, rather than an empty or zero one. count() is used
    // since [] would add the entry.
    EXPECT_EQ(proprietes(d, baseset).count("Alignment"), 0u);
}

TEST_F(Import, IndexesFollowTheCombinationsAndThePrimaryKeyComesFirst)
{
    lancer(modele());
    auto tables = bde_tables_lire(bde_base_ouvrir("LOCAL", "", {}));
    ASSERT_EQ(tables.size(), 2u);
    /* The primary index on ID (field 1), then IX_NAME: unique, descending on NAME (field 2), kept up to date. */
    const auto& x = tables[0].index;
    ASSERT_EQ(x.size(), 2u);
    EXPECT_TRUE(x[0].primaire && x[0].unique && x[0].maintenu && !x[0].descendant);
    // The braces make a list holding the number 1. With parentheses it would be one element of
    // value 0.
    EXPECT_EQ(x[0].champs, std::vector<uint16_t>{1});
    EXPECT_EQ(x[1].nom, "IX_NAME");
    // IX_NAME gets its properties through its combination: the index line names K2 and says Y for
    // unique, and K2's column line names C1 with Z-A, hence descending on NAME.
    EXPECT_TRUE(!x[1].primaire && x[1].unique && x[1].descendant && x[1].maintenu && x[1].insensible);
    EXPECT_EQ(x[1].champs, std::vector<uint16_t>{2});
    EXPECT_EQ(tables[1].nom, "ORDERS.DB");
    // K3's number is empty and reads as 0, which makes it the primary key of ORDERS without an
    // index line.
    ASSERT_EQ(tables[1].index.size(), 1u);
    EXPECT_TRUE(tables[1].index[0].primaire);
    EXPECT_EQ(tables[1].champs[0].nom, "NO");
    /* K9 names no index line and is not the primary key: two indexes only. */
    TVisionFileStream f;
    // The counting functions are tried directly on a file of their own. The file is opened and its
    // sections scanned before they are called, since they look for lines inside those sections.
    // For T1 they must agree with the table built above: K1 and K2 make two.
    essai::ecrire("m2.txt", essai::fichier(modele()));
    ASSERT_TRUE(f.ouvrir("m2.txt"));
    f.ScanSections();
    EXPECT_EQ(CountTableIndexes(f, "T1"), 2);
    EXPECT_EQ(CountTableIndexes(f, "T2"), 1);
    EXPECT_EQ(CountTables(f), 2);
    EXPECT_EQ(CountTableColumns(f, "T1"), 3);
}

TEST_F(Import, ReconcileModesDecideWhatHappensToExistingAttributeSets)
{
    {
        // The set exists beforehand under a lower case name, so the import has to recognise
        // "nameset" as NAMESET. The block ends this handle's life before the import opens the same
        // dictionary.
        auto d = dict();
        dict_id old = dict_creer(d, "EXTFIELD", "nameset");
        TDictionaryValueList v;
        v.fixer("DispLabel", dict_valeur::de_texte("Old"));
        dict_ecrire(d, old, v);
    }
    // Mode 0 keeps a set that exists and adds those that do not: NAMESET stays with "Old" and gets
    // no parent link, while BASESET is created.
    e.ImportMode = 0;
    lancer(modele());
    auto d = dict();
    EXPECT_EQ(proprietes(d, dict_trouver(d, "EXTFIELD", "NAMESET"))["DispLabel"], dict_valeur::de_texte("Old"));
    EXPECT_TRUE(dict_liens(d, "PARENTEXTFIELD", dict_trouver(d, "EXTFIELD", "NAMESET")).empty());
    EXPECT_FALSE(dict_trouver(d, "EXTFIELD", "BASESET").nul());

    // A second state keeps the first run's reports out of this one. model.txt is still there from
    // lancer(), so RunImport is called directly below.
    ecran vu1;
    import_etat e1;
    e1.ctx = e.ctx;
    e1.ecran = &vu1;
    e1.AliasName = "LOCAL";
    e1.DictionaryName = "DICT";
    e1.fichier = "model.txt";
    e1.ImportMode = 1;
    // The dictionary is closed before its file is removed. Starting again from an empty one
    // matters, because mode 0 has just created BASESET and mode 1 must be seen not to.
    bde_dictionnaire_fermer(d);
    std::filesystem::remove("dict.db");
    {
        auto d2 = dict();
        dict_creer(d2, "EXTFIELD", "NAMESET");
    }
    RunImport(e1);
    auto d3 = dict();
    /* Mode 1: the new parent is not made, the existing child is updated but gets no parent link. */
    EXPECT_TRUE(dict_trouver(d3, "EXTFIELD", "BASESET").nul());
    dict_id n = dict_trouver(d3, "EXTFIELD", "NAMESET");
    EXPECT_EQ(proprietes(d3, n)["DispLabel"], dict_valeur::de_texte("Name"));
    EXPECT_TRUE(dict_liens(d3, "PARENTEXTFIELD", n).empty());
}

/* Sets are found by name: lines named like one above them on the way down would link a set to
** itself, and walking them again below each other grew with the factorial of their number. */
TEST_F(Import, SetsOfOneNameAreImportedOncePerParentAndNeverBelowTheirOwnName)
{
    auto l = modele();
    // debut is the line after the START marker, so the erase empties the section but keeps both
    // markers. Erasing invalidates iterators past that point, which is why END is searched again
    // before the insertion.
    auto debut = std::find(l.begin(), l.end(), "START ATTRIBUTE SET LIST") + 1;
    l.erase(debut, std::find(l.begin(), l.end(), "END ATTRIBUTE SET LIST"));
    // CHILD names R1 as its parent, yet it is expected below R2 as well, since both lines bear the
    // name TWIN and parents are matched by name.
    std::vector<std::string> ensembles = {
        attributs("R1", "TWIN", "", {{6, "one"}}), attributs("R2", "TWIN", "", {{6, "two"}}),
        attributs("C1", "CHILD", "R1", {{6, "child"}}),
    };
    /* Seven more lines named SAME under the line SAME: each would sit under all the others. */
    ensembles.push_back(attributs("S0", "SAME", "", {{6, "s"}}));
    // With seven lines that can each sit below the others, a walk that did not stop at a repeated
    // name would follow 7! = 5040 full-length paths.
    for (int i = 1; i <= 7; ++i) ensembles.push_back(attributs("S" + std::to_string(i), "SAME", "S0", {{6, "s"}}));
    /* The dictionary takes "same" for SAME: below it, it would become its own parent. */
    ensembles.push_back(attributs("S8", "same", "S0", {{6, "s"}}));
    l.insert(std::find(l.begin(), l.end(), "END ATTRIBUTE SET LIST"), ensembles.begin(), ensembles.end());
    lancer(l);
    EXPECT_EQ(vu.pas_.back().step, 4);
    /* TWIN twice (each its own root), CHILD under each of them, SAME once. */
    EXPECT_EQ(vu.noms(3), "SAME,TWIN,CHILD,TWIN,CHILD");
    auto d = dict();
    dict_id same = dict_trouver(d, "EXTFIELD", "SAME");
    ASSERT_FALSE(same.nul());
    EXPECT_TRUE(dict_liens(d, "PARENTEXTFIELD", same).empty());
    dict_id child = dict_trouver(d, "EXTFIELD", "CHILD");
    // CHILD is walked twice but must end with one parent link, both TWIN lines being a single
    // object in the dictionary.
    EXPECT_EQ(dict_liens(d, "PARENTEXTFIELD", child), std::vector<dict_id>{dict_trouver(d, "EXTFIELD", "TWIN")});
}

TEST_F(Import, TheTableExtensionFollowsTheAliasDefaultDriver)
{
    /* The value is compared exactly; the parameter's name, as the engine reads it, in any letter case. */
    struct cas { const char* pilote; const char* cle; const char* fichier; };
    // Only the exact value DBASE gives .DBF; "dbase" falls back to .DB. The third case changes the
    // case of the parameter's name instead, and still gives .DBF.
    for (const cas& c : {cas{"DBASE", "DEFAULT DRIVER", "dbf/CUSTOMER.DBF"},
                         cas{"dbase", "DEFAULT DRIVER", "dbf/CUSTOMER.DB"},
                         cas{"DBASE", "Default Driver", "dbf/CUSTOMER.DBF"}}) {
        SCOPED_TRACE(std::string(c.cle) + "=" + c.pilote);
        // A table left by the case before would satisfy the existence check: the first and third
        // cases expect the same file.
        std::filesystem::remove_all("dbf");
        essai::moteur(c.pilote);
        {
            // The block closes the stream before the same file is used again by later steps; the
            // configuration is held whole in cfg.
            std::ifstream in("bde.cfg");
            std::string cfg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // 14 is the length of "DEFAULT DRIVER", so the name is replaced and "=" with its value
            // stays. If the text were not found, replace() would throw and the case would fail
            // rather than test the wrong configuration.
            cfg.replace(cfg.find("DEFAULT DRIVER=" + std::string(c.pilote)), 14, c.cle);
            essai::ecrire("bde.cfg", cfg);
        }
        ecran vu1;
        import_etat e1;
        e1.ctx = e.ctx;
        e1.ecran = &vu1;
        e1.AliasName = "DBF";
        e1.DictionaryName = "DICT";
        e1.fichier = "model.txt";
        essai::ecrire(e1.fichier, essai::fichier(modele()));
        RunImport(e1);
        EXPECT_EQ(vu1.pas_.back().step, 4);
        EXPECT_TRUE(std::filesystem::exists(c.fichier));
    }
}

/* Lengths are bounded as the engine's descriptors want them, from the length the file gives (one
** past the 16 bits of a descriptor made a string of 40000 one of -25536). */
TEST_F(Import, FieldLengthsAndDecimalsAreBoundedByTheirType)
{
    struct cas { const char* type; const char* longueur; const char* decimales; int16_t unites1, unites2; };
    // The cases cover an empty or zero length (20), a ceiling of 255 for strings and bytes, and
    // one of 240 for blobs. 65536 is telling: cut to 16 bits it would be 0 and give 20, where 255
    // is wanted. Decimals stop at 32 for BCD, and the 3 given for MEMO is dropped.
    const cas cases[] = {
        {"ALPHA", "300", "", 255, 0},       {"ALPHA", "", "", 20, 0},          {"MEMO", "", "", 20, 0},
        {"GRAPHIC", "500", "", 240, 0},     {"BYTES", "0", "", 20, 0},         {"ALPHA", "40000", "", 255, 0},
        {"BYTES", "65536", "", 255, 0},     {"MEMO", "100000", "3", 240, 0},   {"BCD", "10", "40", 10, 32},
        {"BCD", "10", "40000", 10, 32},     {"SHORT", "4", "2", 4, 2},
    };
    std::vector<std::string> l = {"START TABLE LIST", "T1\tT", "END TABLE LIST", "START COLUMN LIST"};
    std::vector<std::string> domaines = {"START DOMAIN LIST"}, types = {"START BASE TYPE LIST"};
    // Case i gets its own column, domain and base type, tied by the number in their keys. The
    // domain's length is 0, so the column's length alone decides. There is no combination, hence
    // no primary key to move a column, and field i stays case i.
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string n = std::to_string(i);
        l.push_back("T1\tC" + n + "\tF" + n + "\t" + cases[i].longueur + "\t" + cases[i].decimales + "\tY\tD" + n +
                    "\t\t");
        domaines.push_back("D" + n + "\tB" + n + "\t\t0\t");
        types.push_back("B" + n + "\t" + cases[i].type);
    }
    l.push_back("END COLUMN LIST");
    domaines.push_back("END DOMAIN LIST");
    types.push_back("END BASE TYPE LIST");
    l.insert(l.end(), domaines.begin(), domaines.end());
    l.insert(l.end(), types.begin(), types.end());
    lancer(l);
    EXPECT_EQ(vu.pas_.back().step, 4);
    auto tables = bde_tables_lire(bde_base_ouvrir("LOCAL", "", {}));
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0].champs.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string(cases[i].type) + " " + cases[i].longueur + " " + cases[i].decimales);
        EXPECT_EQ(tables[0].champs[i].unites1, cases[i].unites1);
        EXPECT_EQ(tables[0].champs[i].unites2, cases[i].unites2);
    }
}

/* Table names are one name whatever the letter case, as in the dictionary: a coded name whose case
** changed replaces the old table, which left the dictionary describing the old fields. */
TEST_F(Import, ATableImportedAgainInAnotherLetterCaseReplacesTheOldOne)
{
    // This local list hides the fixture's path of the same name. Its entries 1 and 4, the table
    // line and the column line, are the ones changed below.
    std::vector<std::string> avant = {"START TABLE LIST", "T1\tcustomer", "END TABLE LIST", "START COLUMN LIST",
                                      "T1\tC1\tOLD\t\t\tN\tD2\t\t", "END COLUMN LIST", "START DOMAIN LIST",
                                      "D2\tB2\t\t4\t", "END DOMAIN LIST", "START BASE TYPE LIST", "B2\tSHORT",
                                      "END BASE TYPE LIST", "START ATTRIBUTE SET LIST",
                                      attributs("A1", "SET", "", {{6, "x"}}), "END ATTRIBUTE SET LIST"};
    auto apres = avant;
    apres[1] = "T1\tCUSTOMER";
    // The column takes a new name and also a set, so the second import must both drop the field
    // OLD and link the new field.
    apres[4] = "T1\tC1\tNEW\t\t\tN\tD2\t\tA1";
    struct cas { const char* alias; const char* table; };
    // Both kinds of alias are tried because the names differ: LOCAL adds .DB to the table's name,
    // while SRV keeps it bare.
    for (const cas& c : {cas{"LOCAL", "CUSTOMER.DB"}, cas{"SRV", "CUSTOMER"}}) {
        SCOPED_TRACE(c.alias);
        for (const auto& lignes : {avant, apres}) {
            ecran vu1;
            import_etat e1;
            e1.ctx = e.ctx;
            e1.ecran = &vu1;
            e1.AliasName = c.alias;
            e1.DictionaryName = "DICT";
            e1.fichier = "model.txt";
            // Mode 0 spares existing sets, not tables: the second run replaces the table, and
            // still links its field to the SET that the first run made.
            e1.ImportMode = 0;
            essai::ecrire(e1.fichier, essai::fichier(lignes));
            RunImport(e1);
            EXPECT_TRUE(vu1.erreurs.empty()) << vu1.erreurs.front();
            EXPECT_EQ(vu1.pas_.back().step, 4);
        }
        auto tables = bde_tables_lire(bde_base_ouvrir(c.alias, "", {{"USER NAME", "ann"}}));
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0].nom, c.table);
        ASSERT_EQ(tables[0].champs.size(), 1u);
        EXPECT_EQ(tables[0].champs[0].nom, "NEW");
        auto d = dict();
        dict_id t = dict_trouver_lie(d, "DBTABLES", dict_trouver(d, "DATABASE", c.alias), "TABLE", c.table);
        dict_id champ = dict_trouver_lie(d, "TABLEFLDS", t, "FIELD", "NEW");
        // One link exactly: a field left over from the first import would show here as a second
        // one.
        EXPECT_EQ(dict_liens(d, "TABLEFLDS", t), std::vector<dict_id>{champ});
        EXPECT_EQ(dict_liens(d, "FLDEXTFIELD", champ), std::vector<dict_id>{dict_trouver(d, "EXTFIELD", "SET")});
    }
}

/* A table made without replacing is refused when one of its name exists in
** another letter case, which stays as it was. */
TEST_F(Import, ATableMadeWithoutReplacingLeavesOneOfItsNameInAnotherCase)
{
    for (const char* alias : {"LOCAL", "SRV"}) {
        SCOPED_TRACE(alias);
        bde_base_h b = bde_base_ouvrir(alias, "", {{"USER NAME", "ann"}});
        bde_table_desc ancienne{"CLIENT", {{1, "OLD", 1, 0, 10, 0}}, {}, {}};
        // Replacing is allowed for this first table, so it is made even if one of that name is
        // there. The next creation passes false, and the name in another letter case must then
        // count as taken.
        bde_table_creer(b, true, ancienne);
        bde_table_desc nouvelle{"Client", {{1, "NEW", 1, 0, 10, 0}}, {}, {}};
        EXPECT_THROW(bde_table_creer(b, false, nouvelle), EDBEngineError);
        auto tables = bde_tables_lire(b);
        ASSERT_EQ(tables.size(), 1u);
        ASSERT_EQ(tables[0].champs.size(), 1u);
        EXPECT_EQ(tables[0].champs[0].nom, "OLD");
    }
}

TEST_F(Import, AServerAliasInModeThreeLogsInAndOnlyFillsTheDictionary)
{
    // Mode 3 creates no table. Column NAME carries a set, so linking it needs CUSTOMER in the
    // dictionary, and the import ends with step 5, the failure step, instead of 4.
    e.AliasName = "SRV";
    e.ImportMode = 3;
    lancer(modele());
    EXPECT_EQ(vu.connexions, 1);
    EXPECT_EQ(vu.utilisateur_vu, "ann");
    /* Nothing was created: the first table with an attribute set is not in the dictionary. */
    ASSERT_EQ(vu.pas_.back().step, 5);
    EXPECT_EQ(vu.pas_.back().name, "Import Fail");
    ASSERT_EQ(vu.erreurs.size(), 1u);
    EXPECT_EQ(vu.erreurs[0], "Table CUSTOMER not found");
}

TEST_F(Import, ATableTheEngineRefusesIsReportedAndTheNextOneFollows)
{
    auto l = modele();
    l[1] = "T1\t../CUSTOMER";   /* a name that would leave the alias's folder */
    lancer(l);
    ASSERT_EQ(vu.erreurs.size(), 1u);
    // rfind with position 0 can match at the start alone, so this is a prefix test; the engine's
    // text after it is left free.
    EXPECT_EQ(vu.erreurs[0].rfind("Error adding table: \"../CUSTOMER.DB.\" Error string is: \"Invalid table name", 0), 0u)
        << vu.erreurs[0];
    EXPECT_EQ(vu.pas_.back().step, 4);
    // From the alias's folder local, "../" leads here, which is where the refused table would have
    // landed.
    EXPECT_FALSE(std::filesystem::exists("CUSTOMER.DB"));
    EXPECT_TRUE(std::filesystem::exists("local/ORDERS.DB"));
}

TEST_F(Import, TheFileIsCheckedBeforeAnythingOpens)
{
    struct cas { std::vector<std::string> lignes; const char* message; };
    // The cases run from a missing table to an unnamed attribute set. Domain D has no line in
    // them, yet that is not the error reported: the datatype message is expected for the column
    // whose domain key is empty.
    const cas cases[] = {
        {{"START COLUMN LIST", "T1\tC1\tX\t\t\t\tD\t\t", "END COLUMN LIST"}, "At least one table must exist"},
        {{"START TABLE LIST", "T1\tA", "T2\tB", "END TABLE LIST", "START COLUMN LIST", "T1\tC1\t\t\t\t\tD\t\t",
          "END COLUMN LIST"},
         "Table B must have at least one column"},
        {{"START TABLE LIST", "T1\tA", "END TABLE LIST", "START COLUMN LIST", "T1\tC1\tX\t\t\t\t\t\t",
          "END COLUMN LIST"},
         "Column X doesn't have a valid datatype"},
        {{"START TABLE LIST", "T1\tA", "END TABLE LIST", "START COLUMN LIST", "T1\tC1\tX\t\t\t\tD\t\t",
          "END COLUMN LIST", "START INDEX LIST", "IX\t", "END INDEX LIST"},
         "Index IX doesn't have a valid combination"},
        {{"START TABLE LIST", "T1\tA", "END TABLE LIST", "START COLUMN LIST", "T1\tC1\tX\t\t\t\tD\t\t",
          "END COLUMN LIST", "START ATTRIBUTE SET LIST", "A1", "END ATTRIBUTE SET LIST"},
         "Missing coded name for attributes"},
    };
    for (const cas& c : cases) {
        SCOPED_TRACE(c.message);
        // Assigning clears the reports in place, so e.ecran still points to a valid screen.
        vu = ecran{};
        lancer(c.lignes);
        ASSERT_EQ(vu.erreurs.size(), 1u);
        EXPECT_EQ(vu.erreurs[0], c.message);
        ASSERT_EQ(vu.pas_.size(), 1u);
        EXPECT_EQ(vu.pas_[0].step, 5);
        EXPECT_EQ(vu.pas_[0].name, "Invalid File Format");
    }
    // The dictionary is opened after the checks, so five refused files must leave none behind.
    EXPECT_FALSE(std::filesystem::exists("dict.db"));

    vu = ecran{};
    e.fichier = "missing.txt";
    RunImport(e);
    ASSERT_EQ(vu.pas_.size(), 1u);
    EXPECT_EQ(vu.pas_[0].name, "Invalid Filename : missing.txt");
}

TEST_F(Import, BareLineFeedsLoseTheConfirmedSections)
{
    // ReadLine accepts a bare line feed as a line end, but the table section is not found in such
    // a file, so a complete model is refused as having no table.
    lancer(modele(), "\n");
    ASSERT_EQ(vu.erreurs.size(), 1u);
    EXPECT_EQ(vu.erreurs[0], "At least one table must exist");
}

} // namespace
