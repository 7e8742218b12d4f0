/*
** Cutting a data file into values: separators found by running matches (a
** repeated first byte resets the match), values between the text markers,
** the end of a record or of the file ending a value, footers and fixed
** widths trimmed, and a point list with an odd count refused.
*/
#include "modeller/dictionary/transfer/transfert_lecteur.h"

#include <gtest/gtest.h>

namespace {

transfert_lecteur lecteur(const std::string& donnees)
{
    transfert_lecteur l;
    l.donnees = donnees;
    l.sep_champ = "\t";
    l.sep_enreg = "\r\n";
    l.sep_concept = "\x1c";
    l.debut_texte = "\x02";
    l.fin_texte = "\x03";
    return l;
}

}  // namespace

TEST(TransfertLecteur, ValuesEndAtTheirFirstCompleteSeparator)
{
    struct cas {
        std::string donnees;
        std::string valeur;
        int32_t statut;
    };
    const cas cas_[] = {
        {"abc\tdef", "abc", LECT_SEP_CHAMP},
        {"abc\r\ndef", "abc", LECT_SEP_ENREG},
        {"a\rb\r\n", "a\rb", LECT_SEP_ENREG},
        {"abc\x1c", "abc", LECT_SEP_CONCEPT},
        {"abc", "abc", LECT_FIN_FICHIER},
        {"", "", LECT_FIN_FICHIER},
    };
    for (const cas& c : cas_) {
        transfert_lecteur l = lecteur(c.donnees);
        std::string v;
        EXPECT_EQ(lecteur_valeur(&l, 240, &v), !c.valeur.empty());
        EXPECT_EQ(v, c.valeur);
        EXPECT_EQ(l.statut, c.statut);
        EXPECT_EQ(l.position, c.valeur.size());
    }
    /* "AB" is not found where its first byte comes twice before its second. */
    transfert_lecteur l = lecteur("xAAByAB");
    l.sep_champ = "AB";
    std::string v;
    lecteur_valeur(&l, 240, &v);
    EXPECT_EQ(v, "xAAB" "y");
    EXPECT_EQ(l.statut, LECT_SEP_CHAMP);
    /* The maximum length ends a value exactly that long. */
    l = lecteur("abcdef\t");
    lecteur_valeur(&l, 4, &v);
    EXPECT_EQ(v, "abcd");
    EXPECT_EQ(l.statut, LECT_MAX);
}

TEST(TransfertLecteur, TextsLieBetweenTheirMarkersAndSeparatorsAreConsumed)
{
    transfert_lecteur l = lecteur("\x02" "a\tb\r\nc" "\x03" "\tnext");
    std::string v;
    EXPECT_TRUE(lecteur_texte(&l, 0, &v));
    EXPECT_EQ(v, "a\tb\r\nc");
    EXPECT_EQ(l.statut, LECT_FIN_TEXTE);
    EXPECT_EQ(lecteur_separateur(&l), LECT_SEP_CHAMP);
    EXPECT_EQ(l.donnees.substr(l.position), "next");
    EXPECT_EQ(lecteur_separateur(&l), LECT_RIEN);
    EXPECT_EQ(l.donnees.substr(l.position), "next");

    /* A record that ends before the marker has no text here. */
    l = lecteur("\r\nrest");
    EXPECT_FALSE(lecteur_texte(&l, 0, &v));
    EXPECT_EQ(lecteur_separateur(&l), LECT_SEP_ENREG);
    /* A text cut by the end of the file. */
    l = lecteur("\x02" "abc");
    EXPECT_TRUE(lecteur_texte(&l, 0, &v));
    EXPECT_EQ(v, "abc");
    EXPECT_EQ(l.statut, LECT_FIN_FICHIER);
}

TEST(TransfertLecteur, FieldsLoseFootersPaddingAndAffixes)
{
    champ_lu c;
    c.prefixe_long = 1;
    c.suffixe_long = 1;
    c.suffixe = true;
    /* The concept footer "END" after the last value, then the concept separator. */
    transfert_lecteur l = lecteur("[ab]END\x1c");
    std::string v;
    EXPECT_TRUE(lecteur_champ_lire(&l, c, 3, 0, &v));
    EXPECT_EQ(v, "ab");
    EXPECT_EQ(l.statut, LECT_SEP_CONCEPT);
    /* Fixed width with a suffix: the padding goes too. */
    l = lecteur("[ab]  \t");
    l.longueur_fixe = true;
    c.longueur = 6;
    EXPECT_TRUE(lecteur_champ_lire(&l, c, 0, 0, &v));
    EXPECT_EQ(v, "ab");
    /* Blanks alone are no value. */
    champ_lu simple;
    l = lecteur("   \t");
    EXPECT_FALSE(lecteur_champ_lire(&l, simple, 0, 0, &v));
    EXPECT_EQ(l.statut, LECT_SEP_CHAMP);
    /* A point list: four numbers and their blanks pass, an odd count is an invalid file. */
    champ_lu points;
    points.texte = points.points = true;
    l = lecteur("\x02" "0.1 0.2 0.3 0.4 " "\x03");
    EXPECT_TRUE(lecteur_champ_lire(&l, points, 0, 0, &v));
    EXPECT_NE(l.statut, LECT_INVALIDE);
    l = lecteur("\x02" "0.1 0.2 0.3 " "\x03");
    lecteur_champ_lire(&l, points, 0, 0, &v);
    EXPECT_EQ(l.statut, LECT_INVALIDE);
}

TEST(TransfertLecteur, AConceptEndsOnItsSeparatorOrAtTheFilesEnd)
{
    transfert_lecteur l = lecteur("FOOT\x1cnext");
    EXPECT_TRUE(lecteur_fin_concept(&l, 4, 0));
    EXPECT_EQ(l.donnees.substr(l.position), "next");
    l = lecteur("rec");
    EXPECT_FALSE(lecteur_fin_concept(&l, 0, 0));
    EXPECT_EQ(l.position, 0u);
    l = lecteur("FILE");
    EXPECT_TRUE(lecteur_fin_concept(&l, 0, 4));
    EXPECT_EQ(l.statut, LECT_FIN_FICHIER);
    /* A footer longer than what is left does not end the concept and moves nothing. */
    l = lecteur("ab");
    EXPECT_FALSE(lecteur_fin_concept(&l, 5, 0));
    EXPECT_EQ(l.position, 0u);
}

TEST(TransfertLecteur, AnyBytesAndSeparatorsKeepTheReaderWithinTheData)
{
    uint32_t graine = 7;
    auto hasard = [&](uint32_t n) {
        graine = graine * 1103515245u + 12345u;
        return n ? (graine >> 8) % n : 0;
    };
    auto octets = [&](size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += char("ab\t\r\n\x1c\x02\x03 "[hasard(9)]);
        return s;
    };
    for (int essai = 0; essai < 2000; ++essai) {
        transfert_lecteur l;
        l.donnees = octets(hasard(40));
        l.sep_champ = octets(hasard(3));
        l.sep_enreg = octets(hasard(3));
        l.sep_concept = octets(hasard(2));
        l.debut_texte = octets(hasard(2));
        l.fin_texte = octets(hasard(2));
        l.longueur_fixe = hasard(2) != 0;
        champ_lu c;
        c.texte = hasard(2) != 0;
        c.points = c.texte && hasard(2) != 0;
        c.prefixe_long = hasard(3);
        c.suffixe_long = hasard(3);
        c.suffixe = c.suffixe_long > 0;
        c.longueur = int32_t(hasard(8)) - 1;
        std::string v;
        for (int pas = 0; pas < 100 && l.position < l.donnees.size(); ++pas) {
            const size_t avant = l.position;
            if (lecteur_fin_concept(&l, hasard(3), hasard(3))) continue;
            lecteur_champ_lire(&l, c, hasard(3), hasard(3), &v);
            ASSERT_LE(l.position, l.donnees.size());
            if (l.position == avant) break;
        }
        ASSERT_LE(l.position, l.donnees.size());
    }
}
