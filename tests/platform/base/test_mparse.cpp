/*
** The tokenizer of text sources: kinds, texts, numbers and lines of tokens
** for the rules its header gives.
*/
#include "platform/base/edc.h"
#include "platform/base/es.h"
#include "platform/base/mparse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

struct jeton_attendu {
    int32_t genre;
    std::string texte;
    int32_t ligne;
};

// Runs one source through the tokenizer from opening to closing and returns its tokens. Values go
// to nombres for MPARSE_NOMBRE alone, so a number out of range shows up in the result but not in
// that list.
std::vector<jeton_attendu> tokens(const std::string& source, const char* separateurs = ",;=()",
                                  const char* commentaire = "//", std::vector<int32_t>* nombres = nullptr)
{
    es_flux flux{};
    EXPECT_EQ(es_ouvrir_memoire(ctx(), &flux, source.data(), source.size()), 0);
    mparse* mp = mparse_init(ctx(), &flux, separateurs, commentaire);
    std::vector<jeton_attendu> vus;
    mparse_jeton j;
    while (mparse_get_token(ctx(), mp, &j)) {
        EXPECT_EQ(mparse_ligne(mp), j.ligne);
        vus.push_back({j.genre, j.texte, j.ligne});
        if (nombres && j.genre == MPARSE_NOMBRE) nombres->push_back(j.nombre);
    }
    EXPECT_EQ(mparse_get_token(ctx(), mp, &j), 0) << "the end stays the end";
    // The tokenizer is closed before the stream it reads from.
    mparse_exit(ctx(), mp);
    es_abandonner(ctx(), &flux);
    return vus;
}

// The size check comes first because ASSERT_EQ leaves this helper on a mismatch, so the loop
// cannot index past the shorter vector. It does not end the calling test.
void attendre(const std::vector<jeton_attendu>& vus, const std::vector<jeton_attendu>& attendus)
{
    ASSERT_EQ(vus.size(), attendus.size());
    for (size_t i = 0; i < vus.size(); i++) {
        EXPECT_EQ(vus[i].genre, attendus[i].genre) << "token " << i;
        EXPECT_EQ(vus[i].texte, attendus[i].texte) << "token " << i;
        EXPECT_EQ(vus[i].ligne, attendus[i].ligne) << "token " << i;
    }
}

TEST(Tokenizer, DeclarationOfATemplate)
{
    std::vector<int32_t> nombres;
    // The second line is only a comment, whose semicolon and open quote must produce nothing, so
    // the lines go from 1 straight to 3. With no sign among the separators, -12 and +2 are single
    // tokens.
    auto vus = tokens("ddl_table TEMPL \"CREATE TABLE $nom;\", PREF='x', VAR1 = -12;\n"
                      "  // a comment ; \"not a string\n"
                      "d IDOM ((1, +2), \"a\")\t;",
                      ",;=()", "//", &nombres);
    attendre(vus, {{MPARSE_MOT, "ddl_table", 1},
                   {MPARSE_MOT, "TEMPL", 1},
                   {MPARSE_CHAINE, "CREATE TABLE $nom;", 1},
                   {MPARSE_SEPARATEUR, ",", 1},
                   {MPARSE_MOT, "PREF", 1},
                   {MPARSE_SEPARATEUR, "=", 1},
                   {MPARSE_CHAINE, "x", 1},
                   {MPARSE_SEPARATEUR, ",", 1},
                   {MPARSE_MOT, "VAR1", 1},
                   {MPARSE_SEPARATEUR, "=", 1},
                   {MPARSE_NOMBRE, "-12", 1},
                   {MPARSE_SEPARATEUR, ";", 1},
                   {MPARSE_MOT, "d", 3},
                   {MPARSE_MOT, "IDOM", 3},
                   {MPARSE_SEPARATEUR, "(", 3},
                   {MPARSE_SEPARATEUR, "(", 3},
                   {MPARSE_NOMBRE, "1", 3},
                   {MPARSE_SEPARATEUR, ",", 3},
                   {MPARSE_NOMBRE, "+2", 3},
                   {MPARSE_SEPARATEUR, ")", 3},
                   {MPARSE_SEPARATEUR, ",", 3},
                   {MPARSE_CHAINE, "a", 3},
                   {MPARSE_SEPARATEUR, ")", 3},
                   {MPARSE_SEPARATEUR, ";", 3}});
    // The sign counts in the value while the text keeps it as written: "+2" gives 2.
    EXPECT_EQ(nombres, (std::vector<int32_t>{-12, 1, 2}));
}

// A string token carries the line where it opens, also when it ends as MPARSE_ERREUR. Inside a
// string, "\r\n" comes out as "\n" and "//" opens no comment.
TEST(Tokenizer, StringsKeepTheirQuotesAndLineEnds)
{
    // Doubling the quote that opened the string stands for one such quote; the other kind needs no
    // doubling. The last source string is a pair of quotes with nothing between, which still
    // yields a token with empty text.
    attendre(tokens("'it''s' \"say \"\"hi\"\"\" 'a \"b\"' \"\""),
             {{MPARSE_CHAINE, "it's", 1},
              {MPARSE_CHAINE, "say \"hi\"", 1},
              {MPARSE_CHAINE, "a \"b\"", 1},
              {MPARSE_CHAINE, "", 1}});
    /* A string over three lines starts on the first; the next token is on the third. */
    attendre(tokens("x \"one\r\n// two\n three\" y"),
             {{MPARSE_MOT, "x", 1}, {MPARSE_CHAINE, "one\n// two\n three", 1}, {MPARSE_MOT, "y", 3}});
    /* A quote never closed: the rest of the input, as an error token. */
    attendre(tokens("a 'never\nclosed"), {{MPARSE_MOT, "a", 1}, {MPARSE_ERREUR, "never\nclosed", 1}});
}

TEST(Tokenizer, WordsNumbersAndOtherCharacters)
{
    // A leading digit does not make a number: "2nd" is a word, as is "élément" with its non-ASCII
    // letter. A sign belongs to a number only when digits follow directly, so "+y" splits in two.
    // Slashes separated by a space open no comment.
    std::vector<int32_t> nombres;
    attendre(tokens("2nd _x1 élément 007 -2147483648 2147483648 - x +y $ / /", ",;", "//", &nombres),
             {{MPARSE_MOT, "2nd", 1},
              {MPARSE_MOT, "_x1", 1},
              {MPARSE_MOT, "élément", 1},
              {MPARSE_NOMBRE, "007", 1},
              {MPARSE_NOMBRE, "-2147483648", 1},
              {MPARSE_HORS_LIMITE, "2147483648", 1},
              {MPARSE_AUTRE, "-", 1},
              {MPARSE_MOT, "x", 1},
              {MPARSE_AUTRE, "+", 1},
              {MPARSE_MOT, "y", 1},
              {MPARSE_AUTRE, "$", 1},
              {MPARSE_AUTRE, "/", 1},
              {MPARSE_AUTRE, "/", 1}});
    // Leading zeros do not mean octal: 007 is 7. -2147483648 just fits in int32_t, while
    // 2147483648 is one past the maximum and is therefore missing here.
    EXPECT_EQ(nombres, (std::vector<int32_t>{7, INT32_MIN}));
    /* A huge number is out of range, not wrapped. */
    EXPECT_EQ(tokens("99999999999999999999999")[0].genre, MPARSE_HORS_LIMITE);
}

// Once "-" is a separator, "-5" becomes "-" and "5", although it would be one number under the
// default separators. The separators are given per tokenizer, so the same text can split
// differently from one caller to the next.
TEST(Tokenizer, SeparatorsWinOverSignsAndComments)
{
    /* The header of an extraction file is read with "-" and ":" as separators. */
    attendre(tokens("--DBMSID:   -5", "-:", nullptr),
             {{MPARSE_SEPARATEUR, "-", 1},
              {MPARSE_SEPARATEUR, "-", 1},
              {MPARSE_MOT, "DBMSID", 1},
              {MPARSE_SEPARATEUR, ":", 1},
              {MPARSE_SEPARATEUR, "-", 1},
              {MPARSE_NOMBRE, "5", 1}});
    /* Without a comment opener "//" is two characters. */
    EXPECT_EQ(tokens("a // b", ";", nullptr).size(), 4u);
    /* A comment opener of another form. */
    attendre(tokens("DIC # all of it\nword=ABBR", "=", "#"),
             {{MPARSE_MOT, "DIC", 1}, {MPARSE_MOT, "word", 2}, {MPARSE_SEPARATEUR, "=", 2}, {MPARSE_MOT, "ABBR", 2}});
}

TEST(Tokenizer, SkipSpacesTellsWhetherATokenFollows)
{
    std::string source = "  // only a comment\n\n\t  x  \n  // and another\n";
    es_flux flux{};
    ASSERT_EQ(es_ouvrir_memoire(ctx(), &flux, source.data(), source.size()), 0);
    mparse* mp = mparse_init(ctx(), &flux, ";", "//");
    // Lines count from 1, so 0 means that no token has been delivered yet.
    EXPECT_EQ(mparse_ligne(mp), 0);
    // Passes over the comment, the empty line and the blanks but leaves the token in place: the
    // next mparse_get_token still delivers x.
    EXPECT_EQ(mparse_skip_spaces(ctx(), mp), 1);
    mparse_jeton j;
    ASSERT_EQ(mparse_get_token(ctx(), mp, &j), 1);
    EXPECT_EQ(j.texte, "x");
    EXPECT_EQ(j.ligne, 3);
    // Only a comment is left, so no token follows. Skipping it does not change what mparse_ligne
    // reports.
    EXPECT_EQ(mparse_skip_spaces(ctx(), mp), 0);
    EXPECT_EQ(mparse_get_token(ctx(), mp, &j), 0);
    EXPECT_EQ(mparse_ligne(mp), 3) << "the line of the last token delivered";
    mparse_exit(ctx(), mp);
    es_abandonner(ctx(), &flux);
}

} // namespace
