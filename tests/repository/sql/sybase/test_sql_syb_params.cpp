/*
** Parameter values written into Sybase statements as literals: quoting,
** nulls, dates, the binary marker byte, arrays of rows joined into one
** batch, long values left for after the statement, and refusals.
*/
#include "repository/sql/sybase/sql_syb_int.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Holds only the addresses of the value and of its length, so both must outlive the call that
// writes them.
sql_syb_param param(int16_t type_c, void* tampon, sql_len max, sql_len* longueurs, int16_t type_sql = SQL_VARCHAR)
{
    return {tampon, longueurs, max, type_c, type_sql, 0, 0};
}

// Gives one string to compare: the SQLSTATE when the parameters are refused, otherwise the text
// written. The vector comes by value, so flags set on the parameters stay in the copy; a test that
// looks at them calls sql_syb_texte_params itself.
std::string ecrire(const char* texte, std::vector<sql_syb_param> p, uint32_t lignes = 1, bool* apres = nullptr,
                   const char** etat = nullptr)
{
    std::string s;
    bool a = false;
    const char* e = sql_syb_texte_params(texte, std::strlen(texte), p.data(), uint16_t(p.size()), lignes, &s, &a);
    if (apres) *apres = a;
    if (etat) *etat = e;
    return e ? e : s;
}

TEST(SybaseLitteraux, ValuesAreWrittenSafelyByType)
{
    char texte[] = "it's";
    sql_len nts = SQL_NTS, nul = SQL_NULL_DATA;
    int32_t entier = -42;
    int16_t court = 7;
    // Written with 17 significant digits so that it reads back as the same double, hence
    // 0.10000000000000001 and not 0.1.
    double reel = 0.1;
    sql_timestamp t{1997, 1, 31, 12, 0, 0, 500000000};
    sql_timestamp sans{1997, 1, 31, 12, 0, 0, 0};
    // A value ending in 00 gets a 01 behind it: 0a 00 becomes 0x0a0001, while 0a 02 stays as it
    // is. An empty value is the 01 alone.
    uint8_t b1[] = {0x0a, 0x00}, b2[] = {0x0a, 0x02};
    sql_len l2 = 2, l0 = 0;
    struct cas {
        sql_syb_param p;
        const char* attendu;
    } table[] = {
        {param(SQL_C_CHAR, texte, 5, &nts), "'it''s'"},
        {param(SQL_C_CHAR, texte, 5, &nul), "null"},
        {param(SQL_C_LONG, &entier, 4, nullptr), "-42"},
        {param(SQL_C_SHORT, &court, 2, nullptr), "7"},
        {param(SQL_C_DOUBLE, &reel, 8, nullptr), "0.10000000000000001"},
        {param(SQL_C_TIMESTAMP, &t, 16, nullptr), "'1997/01/31 12:00:00:500'"},
        {param(SQL_C_TIMESTAMP, &sans, 16, nullptr), "'1997/01/31 12:00:00'"},
        {param(SQL_C_BINARY, b1, 2, &l2), "0x0a0001"},
        {param(SQL_C_BINARY, b2, 2, &l2), "0x0a02"},
        {param(SQL_C_BINARY, b2, 2, &l0), "0x01"},
        {param(SQL_C_DEFAULT, texte, 5, &nts, SQL_CHAR), "'it''s'"},
    };
    for (const cas& c : table) EXPECT_EQ(ecrire("?", {c.p}), c.attendu) << c.attendu;

    const char* etat = nullptr;
    EXPECT_EQ(ecrire("?", {param(42, texte, 5, nullptr)}, 1, nullptr, &etat), "S1C00");
    EXPECT_EQ(ecrire("? ?", {param(SQL_C_LONG, &entier, 4, nullptr)}), "07001") << "a marker without its parameter";
}

TEST(SybaseLitteraux, RowsBecomeOneBatchAndMarkersInStringsStay)
{
    // The next row is found max bytes further on: 4 for id, 8 for nom. A question mark brought in
    // by a value, as in a?b, is not taken for a marker.
    int32_t id[2] = {1, 2};
    char nom[2][8] = {"a?b", "@p1"};
    sql_len l_nom[2] = {SQL_NTS, SQL_NTS};
    std::vector<sql_syb_param> p = {param(SQL_C_LONG, id, 4, nullptr), param(SQL_C_CHAR, nom, 8, l_nom)};
    EXPECT_EQ(ecrire("INSERT INTO t VALUES (?, ?) -- '?'", p, 2),
              "INSERT INTO t VALUES (1, 'a?b') -- '?'\nINSERT INTO t VALUES (2, '@p1') -- '?'");
    // The number in the name picks the parameter, whatever its place in the text.
    EXPECT_EQ(ecrire("INSERT INTO t VALUES (@p2, @p1)", p, 1), "INSERT INTO t VALUES ('a?b', 1)");
}

TEST(SybaseLitteraux, LongValuesAreLeftForAfterTheStatement)
{
    static char corps[300];
    std::memset(corps, 'x', sizeof corps - 1);
    sql_len l = SQL_NTS;
    int32_t k = 5;
    std::vector<sql_syb_param> p = {param(SQL_C_LONG, &k, 4, nullptr), param(SQL_C_CHAR, corps, 300, &l, SQL_LONGVARCHAR)};
    p[1].flags = SYB_PARAM_LONG;
    std::string s;
    bool apres = false;
    ASSERT_EQ(sql_syb_texte_params("INSERT INTO t (K, corps) VALUES (?, ?)", 38, p.data(), 2, 1, &s, &apres), nullptr);
    EXPECT_EQ(s, "INSERT INTO t (K, corps) VALUES (5, null)");
    EXPECT_TRUE(apres);
    EXPECT_TRUE(p[1].flags & SYB_PARAM_APRES);
    // The same parameter now ends after ten characters and fits in the statement. The second call
    // has to clear both the flag and apres left by the first, or the value would be sent again
    // afterwards.
    corps[10] = 0;
    ASSERT_EQ(sql_syb_texte_params("INSERT INTO t (K, corps) VALUES (?, ?)", 38, p.data(), 2, 1, &s, &apres), nullptr);
    EXPECT_EQ(s, "INSERT INTO t (K, corps) VALUES (5, 'xxxxxxxxxx')");
    EXPECT_FALSE(apres);
    EXPECT_FALSE(p[1].flags & SYB_PARAM_APRES);
}

} // namespace
