/*
** tests/dictexpert/test_import_fichier.cpp  --  lines, sections and fields of the import file
*/
#include "tests/dictexpert/essai_import.h"

#include <gtest/gtest.h>

namespace {

TEST(ImportFichier, FieldsSplitFromTheLeftAndTheLastTakesTheRest)
{
    // With two fields, the first goes to table and the last to attributs, while those between stay
    // empty. longueur_donnee tells a length that was not given from a length of 0.
    colonne_ligne c = ParseColumnLine("T1\tNAME");
    EXPECT_EQ(c.table, "T1");
    EXPECT_TRUE(c.cle.empty() && c.nom.empty() && c.domaine.empty());
    EXPECT_EQ(c.attributs, "NAME");
    EXPECT_FALSE(c.longueur_donnee);

    // The tab before P1 is the 19th after N, which is field 1, so P1 begins field 20. That is the
    // last one, and it keeps the tab inside it.
    auto a = ParseAttributeSetLine("K\tN" + std::string(18, '\t') + "\tP1\tP2");
    EXPECT_EQ(a[20], "P1\tP2");

    // Here IDC is the third and last piece, so it is taken as the number, which reads as 0, and
    // genre stays empty. A fourth piece moves IDC back into genre.
    combinaison_ligne k = ParseCombinationLine("T\tK\tIDC");
    EXPECT_EQ(k.genre, "");
    EXPECT_EQ(k.numero, 0);
    EXPECT_EQ(ParseCombinationLine("T\tK\tIDC\t0").genre, "IDC");

    struct cas { const char* texte; int32_t valeur; };
    // The whole text must be a number that fits 32 bits. A space, a trailing letter, a lone sign
    // or an overflow gives 0, not a partial or clamped value.
    for (const cas& n : {cas{"", 0}, {"12", 12}, {"-7", -7}, {"+3", 3}, {"1x", 0}, {" 1", 0}, {"-", 0},
                         {"2147483647", 2147483647}, {"2147483648", 0}, {"-2147483648", INT32_MIN}})
        EXPECT_EQ(import_entier(n.texte), n.valeur) << n.texte;
    EXPECT_TRUE(import_drapeau("Y"));
    EXPECT_FALSE(import_drapeau("y"));
    EXPECT_EQ(ParseTableLine("T\t" + std::string(40, 'A')).nom.size(), 30u);
}

TEST(ImportFichier, NamesAreCutAtTheirLimitInCharactersNeverInsideOne)
{
    auto fois = [](int n, const std::string& t) {
        std::string r;
        for (int i = 0; i < n; ++i) r += t;
        return r;
    };
    struct cas { std::string nom, attendu; };
    const cas cases[] = {
        {fois(30, "é"), fois(30, "é")},               /* 30 letters, 60 bytes: within the limit */
        {"A" + fois(30, "é"), "A" + fois(29, "é")},
        {fois(29, "x") + "€€", fois(29, "x") + "€"},
        {fois(40, "\xE9"), fois(30, "\xE9")},        /* bytes that start no character count one each */
        {"AB" + std::string(1, '\0') + fois(40, "C"), "AB" + std::string(1, '\0') + fois(27, "C")},
    };
    for (const cas& c : cases) {
        EXPECT_EQ(ParseTableLine("T\t" + c.nom).nom, c.attendu) << c.nom;
        // The six tabs complete the nine fields of a column line; with fewer, the name could be
        // taken for the last field.
        EXPECT_EQ(ParseColumnLine("T\tC\t" + c.nom + std::string(6, '\t')).nom, c.attendu) << c.nom;
        EXPECT_EQ(ParseAttributeSetLine("K\t" + c.nom + std::string(19, '\t'))[1], c.attendu) << c.nom;
    }
}

TEST(ImportFichier, LinesComeInPiecesOfAtMost4096BytesAndTheLastNeedsNoEnd)
{
    std::string longue(5000, 'x');
    // 5000 bytes come back as 4096 and then 904, and the two kinds of line end are mixed on
    // purpose.
    essai::ecrire("l.txt", "a\r\n" + longue + "\r\nb\nlast");
    TVisionFileStream f;
    ASSERT_TRUE(f.ouvrir("l.txt"));
    EXPECT_EQ(f.ReadLine(), "a");
    EXPECT_EQ(f.ReadLine(), std::string(4096, 'x'));
    EXPECT_EQ(f.ReadLine(), std::string(904, 'x'));
    EXPECT_EQ(f.ReadLine(), "b");
    EXPECT_EQ(f.ReadLine(), "last");
    // Reading the last line does not set fin; the next read, which finds nothing, does. An empty
    // string alone is therefore no sign of the end.
    EXPECT_FALSE(f.fin);
    EXPECT_EQ(f.ReadLine(), "");
    EXPECT_TRUE(f.fin);
}

TEST(ImportFichier, TheLastStartLineOfASectionCountsAndMarkersAreWholeLines)
{
    // The second START line ends with a space and is no marker, so T9 is not counted. The last
    // true START wins over the first, leaving T2 and T3.
    essai::ecrire("s.txt", essai::fichier({"START TABLE LIST", "T1\tA", "END TABLE LIST", "START TABLE LIST ",
                                           "T9\tZ", "END TABLE LIST", "START TABLE LIST", "T2\tB", "T3\tC",
                                           "END TABLE LIST", "START INDEX LIST"}));
    TVisionFileStream f;
    ASSERT_TRUE(f.ouvrir("s.txt"));
    f.ScanSections();
    EXPECT_EQ(CountTables(f), 2);
    ASSERT_TRUE(f.aller_section(SECTION_TABLES, true));
    EXPECT_EQ(ParseTableLine(f.ReadLine()).nom, "B");
    /* A section with no END line stops at the end of the file. */
    ASSERT_TRUE(f.aller_section(SECTION_INDEX, true));
    std::string l = f.ReadLine();
    EXPECT_TRUE(f.fin_section(SECTION_INDEX, l));
    EXPECT_FALSE(f.aller_section(SECTION_DOMAINES, false));
}

} // namespace
