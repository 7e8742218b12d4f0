/*
** Prefix texts: typed and stored forms are exact inverses, "*" categories
** refuse "%#", and the 31-byte limit never cuts a character in two.
*/
#include "modeller/options/options.h"

#include <gtest/gtest.h>

TEST(Prefixes, EscapesAreExactInverses)
{
    const struct {
        const char *tape, *stocke;
    } cas[] = {
        {"(=%#)", "(=%0)"}, {"50%", "50%%"}, {"$x", "$$x"}, {"^", "^^"}, {"%0", "%%0"},
        {"%%#", "%%%0"},    {"", ""},        {"FK", "FK"},   {"é%#é", "é%0é"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(prefixe_echapper(c.tape), c.stocke) << c.tape;
        EXPECT_EQ(prefixe_desechapper(c.stocke), c.tape) << c.stocke;
    }
    /* Whatever is typed comes back the same. */
    for (const char* t : {"%", "%%", "%#%#", "$$^%", "#%", "a%#b$c^d"})
        EXPECT_EQ(prefixe_desechapper(prefixe_echapper(t)), t) << t;
}

TEST(Prefixes, TypingRules)
{
    bool bip = false;
    EXPECT_EQ(prefixe_saisir("(%#)", '*', &bip), "(%)");
    EXPECT_TRUE(bip);
    EXPECT_EQ(prefixe_saisir("(%#)", '#', &bip), "(%#)");
    EXPECT_FALSE(bip);
    /* 30 ASCII bytes then a two-byte character: the character does not fit and goes whole. */
    const std::string long_texte = std::string(30, 'a') + "é";
    EXPECT_EQ(prefixe_saisir(long_texte, '#', &bip), std::string(30, 'a'));
    EXPECT_TRUE(bip);
    EXPECT_EQ(prefixe_saisir(std::string(31, 'b'), '#', &bip).size(), 31u);
    EXPECT_FALSE(bip);
}
