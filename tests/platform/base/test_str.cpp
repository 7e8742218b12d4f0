/*
 * Checks the base library's text functions on UTF-8 input: comparing, searching, stepping,
 * splitting, trimming, bounded copying, case changes, and conversion between texts, numbers and
 * memory handles. The tests share the one module context that ctx() returns and otherwise work on
 * local buffers. Some walk a table of cases, others make a run of calls where a later expectation
 * relies on what an earlier call left in the buffer. Offsets into texts are in bytes, even where
 * the function under test counts characters. The last test compares block counts, so the handles
 * it creates have to be released before its final checks.
 */
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The static local is built at the first call and handed back afterwards, so no test needs another
// to have run first.
contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

// Reduces a comparison result to -1, 0 or 1, so the table fixes only its sign and not its
// magnitude.
int signe(int r) { return (r > 0) - (r < 0); }

TEST(Strings, CompareModesAndLengths)
{
    struct cas {
        const char *a, *b;
        int mode;
        size_t longueur;
        int attendu;
    };
    // Mode 0 is exact, 1 ignores case, 4 ignores accents and 5 does both; mode 2 is shown ignoring
    // case too. A length of 0 compares the whole texts, while 7 makes "Clustered" equal to
    // "CLUSTER" because only the first seven characters count.
    const cas table[] = {
        {"CLIENT", "CLIENT", 0, 0, 0},
        {"Client", "CLIENT", 0, 0, 1},
        {"Client", "CLIENT", 1, 0, 0},
        {"Client", "CLIENT", 2, 0, 0},
        {"état", "ÉTAT", 1, 0, 0},
        {"état", "ETAT", 1, 0, 1},   /* É sorts after every ASCII letter */
        {"état", "ETAT", 5, 0, 0},
        {"Etat", "état", 4, 0, -1},  /* accents folded, case kept */
        {"abc", "abd", 0, 0, -1},
        {"ab", "abc", 1, 0, -1},     /* a prefix sorts first */
        {"", "", 1, 0, 0},
        {nullptr, "", 0, 0, 0},
        {"Clustered", "CLUSTER", 1, 7, 0},
        {"Clu", "CLUSTER", 1, 7, -1}, /* shorter than the length: not equal */
        {"éa", "éb", 0, 1, 0},       /* the length counts characters, not bytes */
        {"a_b", "aZb", 1, 0, 1},     /* case-blind order folds to upper case */
        {"aé", "AX", 1, 0, 1},       /* an ASCII pair folded, then a decoded one */
    };
    for (const cas& c : table) {
        EXPECT_EQ(signe(str_compare(ctx(), c.a, c.b, c.mode, c.longueur)), c.attendu)
            << (c.a ? c.a : "(null)") << " / " << c.b << " mode " << c.mode << " length " << c.longueur;
        // Swapping the operands must flip the sign, so one row covers both orders and an expected
        // 0 stays 0.
        EXPECT_EQ(signe(str_compare(ctx(), c.b, c.a, c.mode, c.longueur)), -c.attendu) << "symmetry";
    }
}

TEST(Strings, SearchFindsWholeCharactersOnly)
{
    const char* banner = "Oracle Database 19c Enterprise Edition";
    // str_str respects case and so misses "Oracle"; str_str2 on the next line ignores case and
    // finds it at offset 0.
    EXPECT_EQ(str_str(ctx(), banner, "oracle"), nullptr);
    EXPECT_EQ(str_str2(ctx(), banner, "oracle", 0), banner);
    EXPECT_EQ(str_str2(ctx(), banner, "ENTERPRISE", 0), banner + 20);
    // The match starts at offset 20, so a searched length of 20, covering offsets 0 to 19, ends
    // just before it. A length of 0 sets no limit.
    EXPECT_EQ(str_str2(ctx(), banner, "ENTERPRISE", 20), nullptr) << "outside the searched length";
    const char* sql = "sql server";
    EXPECT_EQ(str_str2(ctx(), sql, "", 0), sql) << "an empty pattern is found at the start";
    const char* societe = "Société";
    // In UTF-8 "Société" has S, o, c, i at offsets 0 to 3, é at 4 and 5, t at 6 and é at 7 and 8.
    // The results are therefore byte positions, 2 here and 4 for "été".
    EXPECT_EQ(str_str2(ctx(), societe, "CIÉ", 0), societe + 2);
    EXPECT_EQ(str_str2(ctx(), societe, "été", 0), societe + 4);
    EXPECT_EQ(str_str2(ctx(), "ab", "abc", 0), nullptr);
    const char* t = "a/b/c";
    EXPECT_EQ(str_rchr(ctx(), t, '/'), t + 3);
    EXPECT_EQ(str_chr(ctx(), t, '/'), t + 1);
    const char* u = "é-é";
    // The character is passed as its code, 0xE9 for é, not as a byte. The text holds it as two
    // bytes, at offsets 0 and 3, and the last one is wanted.
    EXPECT_EQ(str_rchr(ctx(), u, 0xE9), u + 3);
    EXPECT_EQ(str_chr(ctx(), u, 'x'), nullptr);
}

TEST(Strings, SteppingByWholeCharacters)
{
    // The literal is split after \xFF because a hex escape would otherwise take the following b as
    // another digit. The text is 12 bytes long and 6 characters.
    const char* t = "aé€😀\xFF" "b";
    std::vector<size_t> pas;
    for (const char* p = t; *p; p = str_next(ctx(), p)) pas.push_back(size_t(str_next(ctx(), p) - p));
    EXPECT_EQ(pas, (std::vector<size_t>{1, 2, 3, 4, 1, 1})) << "a stray byte is one character";
    EXPECT_EQ(str_nb_char(ctx(), t), 6u);
    const char* fin = t + std::strlen(t);
    EXPECT_EQ(str_next(ctx(), fin), fin) << "the end does not move";
    std::vector<size_t> arriere;
    // Walking back from the end must give the forward steps in reverse, or the two functions
    // disagree on where characters begin. The start of the text is passed as well, to bound the
    // step.
    for (const char* p = fin; p > t;) {
        const char* q = str_prev(ctx(), t, p);
        arriere.push_back(size_t(p - q));
        p = q;
    }
    EXPECT_EQ(arriere, (std::vector<size_t>{1, 1, 4, 3, 2, 1}));
    EXPECT_EQ(str_prev(ctx(), t, t), t);
    /* A continuation byte with no lead before it steps back alone. */
    const char* cont = "\x80\x80";
    EXPECT_EQ(str_prev(ctx(), cont, cont + 2), cont + 1);
    /* A cut to n characters. */
    for (auto [n, octets] : {std::pair<size_t, size_t>{0, 0}, {2, 3}, {4, 10}, {6, 12}, {9, 12}})
        EXPECT_EQ(size_t(str_car_fin(ctx(), t, n) - t), octets) << n;
}

TEST(Strings, TokensKeepEmptyFieldsAndContinue)
{
    char ligne[] = "RED;1;-3;;last";
    std::vector<std::string> champs;
    // The text is given only on the first call; null goes on from where the last call stopped.
    // Fields are copied into strings as they come, and the empty one between the two adjacent
    // semicolons counts.
    for (char* c = str_tok(ctx(), ligne, ";"); c; c = str_tok(ctx(), nullptr, ";")) champs.push_back(c);
    EXPECT_EQ(champs, (std::vector<std::string>{"RED", "1", "-3", "", "last"}));
    EXPECT_EQ(str_tok(ctx(), nullptr, ";"), nullptr);
    char vide[] = "";
    // An empty text still gives one empty field before the null, so the number of fields is the
    // number of separators plus one.
    EXPECT_STREQ(str_tok(ctx(), vide, ";"), "");
    EXPECT_EQ(str_tok(ctx(), nullptr, ";"), nullptr);
}

TEST(Strings, TrimModesAndBlankTexts)
{
    struct cas {
        const char* texte;
        int mode;
        const char* attendu;
    };
    // The mode is a set of bits: 1 trims the start, 2 trims the end, and 3 does both but leaves
    // tabs alone. With 4 added, as in mode 7, tabs and newlines go too.
    const cas table[] = {
        {"  DSN = x \t", 7, "DSN = x"}, {"  a  ", 1, "a  "}, {"  a  ", 2, "  a"},
        {"\ta\t", 3, "\ta\t"},          {" \t\n ", 7, ""},   {"", 7, ""},
    };
    for (const cas& c : table) {
        char buf[32];
        std::strcpy(buf, c.texte);
        // Trimming edits the buffer, hence the copy out of the constant text, and returns the
        // length that is left.
        EXPECT_EQ(str_trim2(ctx(), buf, c.mode), std::strlen(c.attendu));
        EXPECT_STREQ(buf, c.attendu) << "mode " << c.mode;
    }
    EXPECT_EQ(str_est_blanc(ctx(), " \t\r\n"), 1);
    EXPECT_EQ(str_est_blanc(ctx(), ""), 1);
    EXPECT_EQ(str_est_blanc(ctx(), " x "), 0);
}

TEST(Strings, BoundedCopiesStayInTheirAreaAndKeepWholeCharacters)
{
    char b[8];
    // Filling the area with Z leaves no zero in it by chance, so a copy that failed to end its
    // text would show.
    std::memset(b, 'Z', sizeof b);
    EXPECT_STREQ(str_ncpy(ctx(), b, "abcdefghij", sizeof b), "abcdefg");
    // The five letters and the first é take 7 bytes, which with the zero fills the area of 8.
    EXPECT_STREQ(str_ncpy(ctx(), b, "abcdeéé", sizeof b), "abcdeé") << "no half character at the cut";
    EXPECT_STREQ(str_ncpy(ctx(), b, nullptr, sizeof b), "");
    std::strcpy(b, "abc");
    EXPECT_STREQ(str_ncat(ctx(), b, "defgh", sizeof b), "abcdefg");
    EXPECT_STREQ(str_ncat(ctx(), b, "x", sizeof b), "abcdefg") << "full: nothing more";
    std::strcpy(b, "ab");
    // The 6 bytes of "abcdef" leave room for one more before the zero, and é needs two, so it is
    // dropped whole.
    EXPECT_STREQ(str_ncat(ctx(), b, "cdefé", sizeof b), "abcdef") << "no half character at the cut";
    char plein[4] = {'a', 'b', 'c', 'd'};  /* not terminated within its area */
    // With no zero among the four bytes, the existing text is itself cut to three so that the area
    // ends in one.
    EXPECT_STREQ(str_ncat(ctx(), plein, "x", sizeof plein), "abc");

    char note[32] = "a\tb\t\tc";
    EXPECT_EQ(str_replace_all(ctx(), note, sizeof note, "\t", "    "), 3);
    EXPECT_STREQ(note, "a    b        c");
    char court[8] = "x-x-x";
    // The full result "yy-yy-yy" needs 9 bytes with its zero, so the last y is lost. The count
    // still includes the replacement that was cut.
    EXPECT_EQ(str_replace_all(ctx(), court, sizeof court, "x", "yy"), 3);
    EXPECT_STREQ(court, "yy-yy-y") << "cut to the area";
    char boucle[16] = "aaa";
    EXPECT_EQ(str_replace_all(ctx(), boucle, sizeof boucle, "a", "aa"), 3) << "what was put in is not rescanned";
    EXPECT_STREQ(boucle, "aaaaaa");

    char nom[16] = "CLIENT";
    // The last argument limits the resulting length, and the name gives way to the number: 6
    // letters plus 2 digits exceed 7, so the T is dropped.
    EXPECT_STREQ(str_append_no(ctx(), nom, 12, 7), "CLIEN12");
    std::strcpy(nom, "AB");
    EXPECT_STREQ(str_append_no(ctx(), nom, 3, 10), "AB3");
    std::strcpy(nom, "éé");
    // Four bytes of name plus one digit exceed 4. Removing one byte would split the second é, so
    // both its bytes go and the result is 3 bytes long.
    EXPECT_STREQ(str_append_no(ctx(), nom, 1, 4), "é1");

    char q[16] = "it's";
    EXPECT_EQ(str_enquote(ctx(), q, sizeof q, '\''), 1);
    EXPECT_STREQ(q, "'it''s'");
    char q2[6] = "abcd";
    // The quoted form needs 6 bytes and a zero, one more than the area holds. The call returns 0
    // and leaves the text as it was instead of cutting it.
    EXPECT_EQ(str_enquote(ctx(), q2, sizeof q2, '"'), 0);
    EXPECT_STREQ(q2, "abcd");
}

TEST(Strings, CaseAndPlainAscii)
{
    char t[64] = "Élève à l'été, ÿ & ß";
    // Letters such as é keep their two-byte length when they change case, so the text can be
    // edited in place. Both ÿ and ß are left as they are.
    EXPECT_STREQ(str_upper(ctx(), t), "ÉLÈVE À L'ÉTÉ, ÿ & ß");
    EXPECT_STREQ(str_lower(ctx(), t), "élève à l'été, ÿ & ß");
    char a[64] = "Œuvre Ægir straße € 5×3 naïve";
    EXPECT_STREQ(str_ascii(ctx(), a), "OEuvre AEgir strasse _ 5x3 naive");
    char k[32] = "CREATE TABLE";
    EXPECT_STREQ(str_ascii(ctx(), k), "CREATE TABLE") << "plain text passes unchanged";
    char lat1[8] = "\xE9t\xC6";  /* stray Latin-1 bytes: one byte each */
    // The stray byte 0xC6 becomes one underscore, whereas the properly encoded Æ above gives the
    // two letters AE.
    EXPECT_STREQ(str_ascii(ctx(), lat1), "et_");
}

TEST(Strings, NumbersAtTheirRangeLimits)
{
    using conv = int (*)(contexte_module*, void*, const char*);
    struct cas {
        conv f;
        const char* texte;
        int attendu;
        long long valeur;
    };
    // Blanks around a number are accepted but not between sign and digits. Text that is no number
    // gives STR_ERR_CARACTERE, and a number outside the range gives STR_ERR_DOMAINE, even with
    // more digits than 64 bits can hold.
    const cas table[] = {
        {str_to_uint, "65535", 0, 65535},        {str_to_uint, "65536", STR_ERR_DOMAINE, 0},
        {str_to_uint, " +7 ", 0, 7},             {str_to_uint, "-1", STR_ERR_DOMAINE, 0},
        {str_to_uint, "", STR_ERR_CARACTERE, 0}, {str_to_uint, "12a", STR_ERR_CARACTERE, 0},
        {str_to_int, "-32768", 0, -32768},       {str_to_int, "32767", 0, 32767},
        {str_to_int, "32768", STR_ERR_DOMAINE, 0}, {str_to_int, "-32769", STR_ERR_DOMAINE, 0},
        {str_to_udint, "4294967295", 0, 4294967295ll}, {str_to_udint, "4294967296", STR_ERR_DOMAINE, 0},
        {str_to_udint, "99999999999999999999999", STR_ERR_DOMAINE, 0}, {str_to_udint, "x", STR_ERR_CARACTERE, 0},
        {str_to_dint, "-2147483648", 0, -2147483648ll}, {str_to_dint, "2147483647", 0, 2147483647},
        {str_to_dint, "2147483648", STR_ERR_DOMAINE, 0}, {str_to_dint, "- 5", STR_ERR_CARACTERE, 0},
    };
    for (const cas& c : table) {
        // The pattern marks all eight bytes, so that a write past the first four would alter the
        // upper half checked below. That half lies after the value on a little-endian machine.
        uint64_t zone = 0xA5A5A5A5A5A5A5A5ull;
        EXPECT_EQ(c.f(ctx(), &zone, c.texte), c.attendu) << c.texte;
        /* Four bytes written, the value or 0 on failure; nothing beyond. */
        uint32_t bas;
        std::memcpy(&bas, &zone, 4);
        EXPECT_EQ(bas, uint32_t(c.valeur)) << c.texte;
        EXPECT_EQ(uint32_t(zone >> 32), 0xA5A5A5A5u) << c.texte;
    }
    uint32_t z = 0xFFFFFFFF;
    // A four-byte write of 65535 would have left 0x0000FFFF.
    EXPECT_EQ(str_to_usint(ctx(), &z, "65535"), 0);
    EXPECT_EQ(z, 0xFFFFFFFFu) << "a short value writes two bytes";
    EXPECT_EQ(str_to_sint(ctx(), &z, "-32768"), 0);
    EXPECT_EQ(z, 0xFFFF8000u);
    EXPECT_EQ(str_to_sint(ctx(), &z, "40000"), STR_ERR_DOMAINE);

    char s[STR_TAILLE_VALEUR];
    uint32_t u = 4294967295u;
    // Written as a subtraction because 2147483648 does not fit a 32-bit int before the minus sign
    // is applied.
    int32_t i = -2147483647 - 1;
    int16_t si = -32768;
    udint_to_str(ctx(), s, &u);
    EXPECT_STREQ(s, "4294967295");
    dint_to_str(ctx(), s, &i);
    EXPECT_STREQ(s, "-2147483648");
    sint_to_str(ctx(), s, &si);
    EXPECT_STREQ(s, "-32768");
    /* Round trip through the text. */
    int32_t r = 0;
    EXPECT_EQ(str_to_dint(ctx(), &r, s), 0);
    EXPECT_EQ(r, -32768);
}

TEST(Strings, TextAndIdentifierValuesAreCountedHandles)
{
    size_t avant = mm_nb_blocs();
    hmem h = 0;
    EXPECT_EQ(str_to_chaine(ctx(), &h, "  Client  "), 0);
    EXPECT_EQ(mm_get_size(ctx(), h), 11u) << "the size counts the zero";
    EXPECT_STREQ(static_cast<char*>(mm_ptr(ctx(), h)), "  Client  ");
    hmem id = 0;
    // Unlike the text value above, an identifier loses its surrounding blanks: six letters and the
    // zero make 7.
    EXPECT_EQ(str_to_ident(ctx(), &id, " \tClient  "), 0);
    EXPECT_EQ(mm_get_size(ctx(), id), 7u);
    char s[STR_TAILLE_VALEUR];
    ident_to_str(ctx(), s, &id);
    EXPECT_STREQ(s, "Client");

    std::string long_texte(300, 'x');
    long_texte.replace(239, 2, "é");  /* a character across the 240-byte limit */
    hmem l = 0;
    // The é occupies offsets 239 and 240, so a limit of 240 bytes would keep only its first half.
    str_to_chaine(ctx(), &l, long_texte.c_str());
    chaine_to_str(ctx(), s, &l);
    EXPECT_EQ(std::strlen(s), 239u) << "cut before the character that does not fit";

    hmem nul = 0;
    // The old content shows that a null handle writes an empty text rather than leaving the buffer
    // untouched.
    std::strcpy(s, "old");
    chaine_to_str(ctx(), s, &nul);
    EXPECT_STREQ(s, "");
    hmem vide = 0;
    // A null text still gets a block of its own, holding just the zero, and so must be released
    // like the others.
    str_to_chaine(ctx(), &vide, nullptr);
    EXPECT_EQ(mm_get_size(ctx(), vide), 1u);

    /* A block without its zero is read no further than its size. */
    hmem brut = mm_alloc(ctx(), tag4("TXT "), 3, 0);
    std::memcpy(mm_ptr(ctx(), brut), "abc", 3);
    chaine_to_str(ctx(), s, &brut);
    EXPECT_STREQ(s, "abc");

    for (hmem x : {h, id, l, vide, brut}) mm_decr_refc(ctx(), x);
    EXPECT_EQ(mm_nb_blocs(), avant);
    // Releasing h did not change the variable, so it still carries the value of the freed block.
    hmem mort = h;
    EXPECT_THROW(chaine_to_str(ctx(), s, &mort), erreur_qor) << "a freed handle is caught";
}

} // namespace
