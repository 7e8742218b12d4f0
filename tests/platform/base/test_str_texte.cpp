/* Texts laid out in lines of a width, and texts of another platform's
** character set brought into this platform's. */
#include "platform/base/edc.h"
#include "platform/base/str.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

// The width counts the text without the prefix: "customers of" fills 12 exactly. A word longer
// than the width stays whole on a line of its own, an empty line still gets its prefix, and an
// empty text gives no line at all. Newlines stand between lines, with none after the last.
TEST(StrWrap, ACommentIsCutAtBlanksWithinTheWidthEachLineOpenedByThePrefix)
{
    struct cas {
        const char* texte;
        size_t largeur;
        const char* prefixe;
        const char* attendu;
        size_t nb;
    } cas_[] = {
        {"the customers of the shop", 12, "--\t", "--\tthe\n--\tcustomers of\n--\tthe shop", 3},
        {"one two three", 80, "--\t", "--\tone two three", 1},
        {"  blanks   between   words  ", 11, "", "blanks\nbetween\nwords", 3},
        {"a verylongwordindeed b", 6, "*", "*a\n*verylongwordindeed\n*b", 3},
        {"first line\nsecond", 40, "\t", "\tfirst line\n\tsecond", 2},
        {"été déjà là", 8, "", "été déjà\nlà", 2},   /* characters, not bytes */
        {"para\n\nend", 10, "> ", "> para\n> \n> end", 3},
        {"", 10, "--", "", 0},
    };
    for (const cas& c : cas_) {
        // The bracket already in the string shows that the lines are added after existing content.
        std::string s = "[";
        EXPECT_EQ(str_wrap_text(ctx(), c.texte, c.largeur, c.prefixe, s), c.nb) << c.texte;
        EXPECT_EQ(s, std::string("[") + c.attendu) << c.texte;
    }
}

TEST(StrNxlate, BytesOfAnotherPlatformBecomeTheSameCharactersHere)
{
    // The size is that of the whole area, zero included, and é grows from one byte to two. With 6
    // bytes, five are usable and two characters fit; with 1, only the zero does.
    struct cas {
        const char* nom;
        const char* brut;
        size_t taille;
        const char* attendu;
    } cas_[] = {
        {"Latin-1 letters", "caf\xe9 \xe0 l'\xe9t\xe9", 64, "café à l'été"},
        {"ANSI marks", "\x80 5 \x93quoted\x94 \x96 \x85", 64, "€ 5 “quoted” – …"},
        {"plain ASCII", "CUSTOMER_ID", 64, "CUSTOMER_ID"},
        {"a byte ANSI leaves undefined", "a\x81z", 64, "a?z"},
        {"cut after a whole character", "\xe9\xe9\xe9", 6, "éé"},
        {"no room", "\xe9", 1, ""},
    };
    for (const cas& c : cas_) {
        char t[64] = {};
        std::strcpy(t, c.brut);
        size_t n = str_nxlate(ctx(), t, c.taille);
        EXPECT_STREQ(t, c.attendu) << c.nom;
        EXPECT_EQ(n, std::strlen(c.attendu)) << c.nom;
    }
    /* A platform whose own characters differ: its table says which ANSI character each is. */
    std::array<uint8_t, 128> oem{};
    // Entry i describes byte 0x80 + i. Starting from the ANSI table leaves just the two entries
    // set below different.
    std::memcpy(oem.data(), to_ansi(), 128);
    oem[0x82 - 0x80] = 0xE9;   /* é */
    oem[0x85 - 0x80] = 0xE0;   /* à */
    str_cvt_set_table(ctx(), oem.data());
    char t[32] = "d\x82j\x85";
    str_nxlate(ctx(), t, sizeof t);
    EXPECT_STREQ(t, "déjà");
    // Null brings the default table back, so the same byte 0x85 that gave à now gives the
    // ellipsis.
    str_cvt_set_table(ctx(), nullptr);
    std::strcpy(t, "\x85");
    str_nxlate(ctx(), t, sizeof t);
    EXPECT_STREQ(t, "…") << "back to ANSI";
    // The default table maps a byte to itself, entry i being 128 + i, and so must have come
    // through the switch unchanged.
    for (int i = 0; i < 128; ++i) ASSERT_EQ(to_ansi()[i], 128 + i);
}

} // namespace
