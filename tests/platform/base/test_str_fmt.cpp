/*
 * Checks the formatter that fills numbered placeholders in a text, first through its string form,
 * then through the form that writes into a bounded buffer. Arguments travel as untyped pointers,
 * so the placeholder alone decides how each is read: as a text, through the address of a number,
 * or through the address of a handle. Values and dates are written by functions that can be
 * installed from outside. These are shared by the whole program, so the test that installs them
 * puts the earlier ones back, and the last test relies on finding no value writer.
 */
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str_fmt.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

// Builds a text block with its final zero counted in the size. The caller owns the handle and has
// to release it.
hmem texte_hm(const char* t)
{
    hmem h = mm_alloc(ctx(), tag4("TXT "), std::strlen(t) + 1, 0);
    std::memcpy(mm_ptr(ctx(), h), t, std::strlen(t) + 1);
    return h;
}

// Numbers and handles are given by address, so the variables behind the pointers must outlive the
// formatting call.
struct cas {
    const char* format;
    std::vector<const void*> args;
    const char* attendu;
};

TEST(Formatting, PlaceholdersOfTheSystemsOwnTexts)
{
    int32_t natif = -104, moins5 = -5, sept = 7, x0 = -1200, y0 = 350, x1 = 0, y1 = 2147483647;
    uint32_t nb = 7, douze = 12, grand = 4294967295u;
    double reels[4] = {1.9, -1.9, 1200.5, 0.0};
    hmem col = texte_hm("NO_CLIENT"), dir = texte_hm("passe"), vide = 0;
    // The digit is the zero-based index of the argument, whatever the order of use: "%2$n$n" skips
    // two and prints the third. <T> raises the first letter, <U> the whole text, %c keeps one
    // character, $n is a newline and %% a percent sign. Reals lose their fraction toward zero, so
    // -1.9 gives -1.
    const cas table[] = {
        {"Only %0%% of the file will be visible.", {"42"}, "Only 42% of the file will be visible."},
        {"%0 (%1, %di2)", {"Syntax error", "42000", &natif}, "Syntax error (42000, -104)"},
        {"%udi0 data types added. ", {&nb}, "7 data types added. "},
        {"%<T>0 \"%1\" not added.$n", {"table", "CLIENT"}, "Table \"CLIENT\" not added.\n"},
        {"%<T>0 \"%1\" already exists.", {"état", "E"}, "État \"E\" already exists."},
        {"{%di0,%di1,%di2,%di3}", {&x0, &y0, &x1, &y1}, "{-1200,350,0,2147483647}"},
        {"%0%c1$n", {"a comment line", "X and more"}, "a comment lineX\n"},
        {"%0%c1$n", {"ligne", "été"}, "ligneé\n"},
        {"%2$n$n", {"unused", "unused", "third"}, "third\n\n"},
        {"%ui0%1", {&douze, " columns"}, "12 columns"},
        {"%i0,%i1", {&moins5, &sept}, "-5,7"},
        {"%ui0", {&grand}, "4294967295"},
        {"%dr0 %dr1 %dr2 %dr3", {&reels[0], &reels[1], &reels[2], &reels[3]}, "1 -1 1200 0"},
        {"$nDirection   \"%s0\" :$n", {"D1"}, "\nDirection   \"D1\" :\n"},
        {"\t\t\tCol.: %ch0\tDir.: %ch1$n", {&col, &dir}, "\t\t\tCol.: NO_CLIENT\tDir.: passe\n"},
        {"    %0 = '%id1'$n    %2 = %3", {"NAME", &col, "TYPE", "REF"}, "    NAME = 'NO_CLIENT'\n    TYPE = REF"},
        {"[%ch0]", {&vide}, "[]"},
        {"   ^0   %<U>1   ^2$n", {nullptr, "is owned by", nullptr}, "      IS OWNED BY   \n"},
        {"%<U>0|%<U>1", {"éte à 5 €", ""}, "ÉTE À 5 €|"},
        /* Not placeholders: copied as they stand. */
        {"SELECT banner FROM v$version", {}, "SELECT banner FROM v$version"},
        {"50% of ^x, 100%", {}, "50% of ^x, 100%"},
        {"%x0 %<T> %", {"a"}, "%x0 %<T> %"},
        /* Missing arguments write nothing. */
        {"<%9|%1|^3|%ui4|^1>", {"a", nullptr}, "<||||>"},
        {"", {"a"}, ""},
    };
    for (const cas& c : table) {
        std::string s;
        // The number of arguments goes along with the array, so an index beyond it, such as %9
        // with two arguments, counts as missing and is not read.
        str_fmt_ajouter(ctx(), s, c.format, c.args.data(), c.args.size());
        EXPECT_EQ(s, c.attendu) << "format: " << c.format;
    }
    mm_decr_refc(ctx(), col);
    mm_decr_refc(ctx(), dir);
}

TEST(Formatting, BufferFormIsBoundedAndNeverSplitsACharacter)
{
    char buf[8];
    std::memset(buf, 'Z', sizeof buf);
    uint32_t n = 123;
    EXPECT_EQ(str_fmt(ctx(), buf, sizeof buf, "%0-%ui1", "ab", &n), 6u);
    EXPECT_STREQ(buf, "ab-123");
    // The result is the number of bytes written without the zero, not the length the full text
    // would have had: 7 here, not 10.
    EXPECT_EQ(str_fmt(ctx(), buf, sizeof buf, "%0", "abcdefghij"), 7u);
    EXPECT_STREQ(buf, "abcdefg");
    /* "ééé" is six bytes: five of room keep two whole characters. */
    char petit[6];
    EXPECT_EQ(str_fmt(ctx(), petit, sizeof petit, "%0", "ééé"), 4u);
    EXPECT_STREQ(petit, "éé");
    char un[2];
    // One byte is left beside the zero and é needs two, so nothing but the zero is written.
    EXPECT_EQ(str_fmt(ctx(), un, sizeof un, "é"), 0u);
    EXPECT_STREQ(un, "");
    // An area of size 0 has no room even for the zero.
    EXPECT_EQ(str_fmt(ctx(), buf, 0, "x"), 0u);
    EXPECT_EQ(str_fmt_texte(ctx(), "%0 and %1", "this", "that"), "this and that");
}

// Stands in for the writer of ^ placeholders. The brackets prove that the text came through it.
void valeur_entre_crochets(contexte_module*, const void* v, std::string& s)
{
    s += '[';
    s += static_cast<const char*>(v);
    s += ']';
}

// Adds the argument as a single digit, so it suits days 0 to 9 only.
void date_fixe(contexte_module*, const void* v, std::string& s)
{
    s += "2024-01-0";
    s += char('0' + *static_cast<const int32_t*>(v));
}

TEST(Formatting, ValueAndDateWritersAreInstalledAndChained)
{
    int32_t jour = 5;
    // Installing a writer returns the one before it, which is kept to be put back at the end.
    str_fmt_ecrivain avant_v = str_fmt_set_valeur(valeur_entre_crochets);
    str_fmt_ecrivain avant_d = str_fmt_set_date(date_fixe);
    // The brackets are absent around S1 because %0 does not go through the value writer; only ^0
    // does.
    EXPECT_EQ(str_fmt_texte(ctx(), "Deduction on schema \"%0\"  %d1$n", "S1", &jour),
              "Deduction on schema \"S1\"  2024-01-05\n");
    EXPECT_EQ(str_fmt_texte(ctx(), "^0 ^1", "MODEL", "2.0"), "[MODEL] [2.0]");
    // Putting the old writers back returns the test's own, which confirms that they were the ones
    // in place.
    EXPECT_EQ(str_fmt_set_valeur(avant_v), valeur_entre_crochets);
    EXPECT_EQ(str_fmt_set_date(avant_d), date_fixe);
}

TEST(Formatting, AValuePlaceholderWithNoWriterRaisesInsteadOfReadingTheRecordAsText)
{
    // A record that is not a text, to show that without a writer the formatter has to raise rather
    // than guess how to read it.
    struct valeur_factice {
        uint32_t flags;
        const void* type;
        uint8_t octets[4];
    } v{0, nullptr, {'a', 'b', 'c', 'd'}};   /* no zero anywhere: read as a text it runs on */
    for (const char* format : {"^0", "modifying (previous value was \"^0\").$n", "%0 ^0"}) {
        std::string s;
        const void* args[] = {&v};
        // Starts at 0 so that a format which raises nothing fails the comparison below.
        int32_t code = 0;
        try {
            str_fmt_ajouter(ctx(), s, format, args, 1);
        } catch (const erreur_qor& e) {
            code = e.code;
        }
        EXPECT_EQ(code, ERR_PRECONDITION) << format;
    }
}

} // namespace
