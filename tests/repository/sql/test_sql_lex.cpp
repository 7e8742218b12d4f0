/*
** The SQL lexer: token codes of statements written every which way, the
** cursor left where the drivers copy from, lines counted, and the keyword
** table kept in the order its binary search needs.
*/
#include "repository/sql/sql_lex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What one call of the lexer gave: its code and, for tokens that carry a word, a copy of the text.
struct jeton {
    int code;
    std::string texte;   /* checked for identifiers, keywords and strings when not empty */
};

std::vector<jeton> scanner(const std::string& s)
{
    sql_lex_debut(s.data(), s.size());
    std::vector<jeton> v;
    // The bound ends the test if the lexer never reports the end of the text.
    for (int i = 0; i < 1000; ++i) {
        int c = sql_lex_suivant();
        // 257 to 347 is the range of keyword codes. For other tokens the text is left empty and
        // not taken from sql_lex.token, which the next call overwrites.
        bool texte = c == SQL_TOK_IDENT || c == SQL_TOK_CHAINE || (c >= 257 && c <= 347);
        v.push_back({c, texte ? sql_lex.token : ""});
        if (c == SQL_TOK_FIN) break;
    }
    return v;
}

std::string montrer(const std::vector<jeton>& v)
{
    std::string s;
    // Gives for instance "305(select) 360(a) 0 ", to be read beside the expected list in a failure
    // message.
    for (const jeton& j : v) s += std::to_string(j.code) + (j.texte.empty() ? "" : "(" + j.texte + ")") + " ";
    return s;
}

// Keywords match in any case but keep their spelling. The longest operator wins: "<>=" is 355 then
// 354, and "=>" is 354 then 356. A number may end in a point but not start with one, so "12." is
// 362 and ".5" is a point then 361. Characters without a code of their own, bytes above 127
// included, are returned as their positive value. A NUL ends the text, even inside a string.
TEST(SqlLex, TokensOfStatements)
{
    struct cas {
        std::string texte;
        std::vector<jeton> attendu;
    } table[] = {
        {"select a,b from t where x<>'it''s'",
         {{305, "select"}, {360, "a"}, {',', ""}, {360, "b"}, {281, "from"}, {360, "t"}, {317, "where"},
          {360, "x"}, {355, ""}, {363, "it's"}, {0, ""}}},
        {"SELECT", {{305, "SELECT"}, {0, ""}}},
        {"SeLeCt selects", {{305, "SeLeCt"}, {360, "selects"}, {0, ""}}},
        {"12.50 12 12.e .5", {{362, ""}, {361, ""}, {362, ""}, {360, "e"}, {'.', ""}, {361, ""}, {0, ""}}},
        {"<= < = >= => <>=", {{359, ""}, {357, ""}, {354, ""}, {358, ""}, {354, ""}, {356, ""}, {355, ""}, {354, ""}, {0, ""}}},
        {"a_b", {{360, "a"}, {'_', ""}, {360, "b"}, {0, ""}}},
        {"+-*/", {{348, ""}, {349, ""}, {350, ""}, {351, ""}, {0, ""}}},
        {"{fn ucase(?)};", {{'{', ""}, {360, "fn"}, {360, "ucase"}, {'(', ""}, {'?', ""}, {')', ""}, {'}', ""}, {';', ""}, {0, ""}}},
        {"", {{0, ""}}},
        {"   \t\r\n  ", {{0, ""}}},
        {"'unclosed", {{363, "unclosed"}, {0, ""}}},
        {"''", {{363, ""}, {0, ""}}},
        {"'a''''b'", {{363, "a''b"}, {0, ""}}},
        {"\"quoted id\"", {{'"', ""}, {360, "quoted"}, {360, "id"}, {'"', ""}, {0, ""}}},
        {"pl1 cobol Work", {{299, "pl1"}, {267, "cobol"}, {319, "Work"}, {0, ""}}},
        {"x1y2 9z", {{360, "x1y2"}, {361, ""}, {360, "z"}, {0, ""}}},
        {"\xc3\xa9t\xc3\xa9", {{0xc3, ""}, {0xa9, ""}, {360, "t"}, {0xc3, ""}, {0xa9, ""}, {0, ""}}},
        {std::string("a\0b", 3), {{360, "a"}, {0, ""}}},
        {std::string("'a\0b'", 5), {{363, "a"}, {0, ""}}},
    };
    for (const cas& c : table) {
        std::vector<jeton> v = scanner(c.texte);
        // Sizes are compared first, so the loop never indexes past the shorter list. An expected
        // text left empty means the text is not checked.
        bool ok = v.size() == c.attendu.size();
        for (size_t i = 0; ok && i < v.size(); ++i)
            ok = v[i].code == c.attendu[i].code && (c.attendu[i].texte.empty() || v[i].texte == c.attendu[i].texte);
        EXPECT_TRUE(ok) << "\"" << c.texte << "\": " << montrer(v) << " expected " << montrer(c.attendu);
    }
}

TEST(SqlLex, CursorStopsRightAfterTheTokenAndLinesAreCounted)
{
    std::string s = "update t\n  set c = 'a\nb'\n where k = ?";
    sql_lex_debut(s.data(), s.size());
    EXPECT_EQ(sql_lex_suivant(), 315);
    // The lexer is always one character ahead, which is how it knows that a word has ended.
    EXPECT_EQ(sql_lex.car, ' ') << "the current character is the one after the token";
    EXPECT_EQ(sql_lex_suivant(), 360);
    EXPECT_EQ(sql_lex_suivant(), 306);
    // The line feed after "t" was passed on the way to "set".
    EXPECT_EQ(sql_lex.lignes, 1);
    // Skips "c" and the equals sign up to the string, whose own line feed must leave the count at
    // 1.
    while (sql_lex_suivant() != SQL_TOK_CHAINE) {
    }
    EXPECT_EQ(sql_lex.lignes, 1) << "a line feed inside a string is not counted";
    EXPECT_EQ(sql_lex_suivant(), 317);
    EXPECT_EQ(sql_lex.lignes, 2);
    EXPECT_EQ(sql_lex_suivant(), 360);
    EXPECT_EQ(sql_lex_suivant(), 354);
    EXPECT_EQ(sql_lex_suivant(), '?');
    EXPECT_EQ(sql_lex.car, -1) << "the text is exhausted";
    // Asking again after the end is allowed and gives the end again.
    EXPECT_EQ(sql_lex_suivant(), 0);
    EXPECT_EQ(sql_lex_suivant(), 0);

    /* The drivers copy number text from the source through the cursor. */
    std::string n = "x = 123.45 ";
    sql_lex_debut(n.data(), n.size());
    sql_lex_suivant();
    sql_lex_suivant();
    EXPECT_EQ(sql_lex_suivant(), 362);
    // "123.45" occupies offsets 4 to 9. The blank at 10 has been read as the current character, so
    // the cursor is at 11 and one less is the end of the number.
    EXPECT_EQ(sql_lex.curseur - 1, n.data() + 10) << "the cursor ends the number's text";
}

// A word longer than any keyword is an identifier even when it begins with one: "select" and 34
// more letters make 40.
TEST(SqlLex, LongWordsAreIdentifiersAndLongTokensAreCut)
{
    std::string quarante = "select" + std::string(34, 'x');
    EXPECT_EQ(sql_lex_mot_cle(quarante.c_str()), 360);
    EXPECT_EQ(sql_lex_mot_cle(std::string(31, 'a').c_str()), 360);
    std::string enorme = "'" + std::string(5000, 'q') + "' next";
    sql_lex_debut(enorme.data(), enorme.size());
    EXPECT_EQ(sql_lex_suivant(), 363);
    // The last place of the token buffer is kept for the NUL; the rest of the 5000 characters is
    // read and dropped.
    EXPECT_EQ(std::strlen(sql_lex.token), SQL_LEX_TOKEN_MAX - 1);
    EXPECT_EQ(sql_lex_suivant(), 360) << "the scan went to the string's end";
    EXPECT_STREQ(sql_lex.token, "next");
}

TEST(SqlLex, KeywordTableIsSortedAndEveryWordIsFound)
{
    // Strictly increasing order also rules out duplicates, without which the search could not
    // return the exact index asked for below.
    for (int i = 1; i < SQL_NB_MOTS_CLES; ++i)
        EXPECT_LT(std::strcmp(sql_mots_cles[i - 1].nom, sql_mots_cles[i].nom), 0) << sql_mots_cles[i].nom;
    for (int i = 0; i < SQL_NB_MOTS_CLES; ++i) {
        EXPECT_EQ(sql_mot_cle_chercher(sql_mots_cles[i].nom, sql_mots_cles, SQL_NB_MOTS_CLES), i);
        EXPECT_GE(sql_mots_cles[i].code, 257);
        EXPECT_LE(sql_mots_cles[i].code, 347);
    }
    // One word before the start of the table and one after its end, where a binary search could
    // run past its limits.
    EXPECT_EQ(sql_mot_cle_chercher("aaa", sql_mots_cles, SQL_NB_MOTS_CLES), -1);
    EXPECT_EQ(sql_mot_cle_chercher("zzz", sql_mots_cles, SQL_NB_MOTS_CLES), -1);
}

} // namespace
