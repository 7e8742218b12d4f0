#include "platform/base/edc.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/val_types.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

int signe(int r) { return (r > 0) - (r < 0); }

/* A text value held by a handle, released at the end of the scope. */
struct texte {
    hmem h = 0;
    explicit texte(const char* t) { str_to_chaine(ctx(), &h, t); }
    texte(const texte&) = delete;
    ~texte() { mm_decr_refc(ctx(), h); }
};

TEST(TextValues, OrderingExactAndCaseBlind)
{
    struct cas {
        const char *a, *b;
        int chaine, nocase;
    };
    const cas table[] = {
        {"CLIENT", "CLIENT", 0, 0},
        {"Client", "CLIENT", 1, 0},
        {"B", "a", -1, 1},
        {"ab", "abc", -1, -1},
        {"", "a", -1, -1},
        {"é", "z", 1, 1},   /* by code point, not by locale */
        {"étape", "ÉTAPE", 1, 0},
    };
    for (const cas& c : table) {
        texte a(c.a), b(c.b);
        EXPECT_EQ(signe(cmp_chaine(ctx(), &a.h, &b.h)), c.chaine) << c.a << " / " << c.b;
        EXPECT_EQ(signe(cmp_nocase(ctx(), &a.h, &b.h)), c.nocase) << c.a << " / " << c.b;
        EXPECT_EQ(signe(cmp_chaine(ctx(), &b.h, &a.h)), -c.chaine) << "symmetry";
    }
    hmem nul = 0;
    texte vide("");
    EXPECT_EQ(cmp_chaine(ctx(), &nul, &vide.h), 0) << "a null handle reads as the empty text";
}

/* Texts whose orders differ subtly: case, prefixes, eight- and sixteen-byte
** runs, folds beyond ASCII, malformed bytes. */
const char* const textes_varies[] = {
    "", "a", "A", "b", "Z", "_", "@", "`", "{", "[", "~", "0", "9 ",
    "CLIENT", "client", "Client", "CLIENTS", "CLIENT_", "CLIENT\x7f",
    "COLONNE_0001", "colonne_0001", "COLONNE_0002", "COLONNE_00010", "COLONNE_",
    "ABCDEFG", "ABCDEFGH", "abcdefgh", "ABCDEFGHI", "ABCDEFGHa", "ABCDEFGHZ", "ABCDEFGHé", "ABCDEFGHÉ",
    "ABCDEFGHIJKLMNOP", "abcdefghijklmnop", "ABCDEFGHIJKLMNOQ", "ABCDEFGHIJKLMNOPQ",
    "é", "É", "e", "E", "z", "étape", "ÉTAPE", "Étape_ÉTÉ", "ÉTAPE_ÉTÉ", "étape_été_1",
    "ı", "I", "i", "ſ", "S", "s", "K", "\u212a", "ß", "SS", "Ǆ", "ǅ", "ǆ",
    "NOM\xff", "NOM\x80", "NOM", "nom\xc3", "\xff", "\xc3\xa9",
    "mélange_Ab", "MÉLANGE_aB", "MELANGE_AB", "日本", "日本語", "Ωmega", "ωMEGA",
    "ABCDEFGHIJKLMNO", "abcdefghijklmno", "ABCDEFGHIJKLMNé", "ABCDEFGHIJKLMé", "ABCDEFGHIJKLMNÉ",
    "renamed_00001", "RENAMED_00010", "t00001", "\xe0\x81\x81", "A\xe0\x81\x81", "\xe0\x81\x81" "b",
    "A\xe0\x80\x80", "A\xe0\x80\x80" "B", "A\x01", "A\x01" "A", "\xf4\x8f\xbf\xbf",
};

/* Each text in a block of its own bytes, once with its zero and once
** without (as a file may leave it); malformed bytes kept as they are. */
struct blocs_varies {
    std::vector<std::string> t{std::begin(textes_varies), std::end(textes_varies)};
    std::vector<hmem> avec, sans;
    blocs_varies()
    {
        for (const std::string& x : t) {
            avec.push_back(mm_alloc(ctx(), tag4("TXT "), x.size() + 1, 0));
            std::memcpy(mm_ptr(ctx(), avec.back()), x.c_str(), x.size() + 1);
            sans.push_back(x.empty() ? 0 : mm_alloc(ctx(), tag4("TXT "), x.size(), 0));
            if (!x.empty()) std::memcpy(mm_ptr(ctx(), sans.back()), x.data(), x.size());
        }
    }
    ~blocs_varies()
    {
        for (hmem h : avec) mm_decr_refc(ctx(), h);
        for (hmem h : sans) mm_decr_refc(ctx(), h);
    }
};

TEST(TextValues, OrderingAgreesWithTextComparisonOverEveryPair)
{
    /* The value comparisons read handles in place and fold ASCII themselves:
    ** over every pair they must order exactly as the text comparison does,
    ** including where a fold beyond ASCII lands on an ASCII letter, where a
    ** difference sits on either side of an eight-byte run, and where a text
    ** goes on past the other's end with a non-ASCII or malformed byte. */
    blocs_varies b;
    const std::vector<std::string>& t = b.t;
    const std::vector<hmem>& avec = b.avec;
    const std::vector<hmem>& sans = b.sans;
    for (size_t i = 0; i < t.size(); ++i) {
        for (size_t j = 0; j < t.size(); ++j) {
            const char *x = t[i].c_str(), *y = t[j].c_str();
            int nocase = signe(str_compare(ctx(), x, y, STR_SANS_CASSE, 0));
            int exact = signe(str_compare(ctx(), x, y, STR_EXACT, 0));
            EXPECT_EQ(signe(cmp_nocase(ctx(), &avec[i], &avec[j])), nocase) << x << " / " << y;
            EXPECT_EQ(signe(cmp_nocase(ctx(), &avec[i], &sans[j])), nocase) << x << " / " << y << " unterminated";
            EXPECT_EQ(signe(cmp_chaine(ctx(), &avec[i], &avec[j])), exact) << x << " / " << y;
            EXPECT_EQ(signe(cmp_chaine(ctx(), &sans[i], &avec[j])), exact) << x << " unterminated / " << y;
        }
    }
}

TEST(TextValues, CaseBlindCodesNeverOrderTextsOtherwise)
{
    /* Sorted copies of keys bisect these codes and prove places by them: a
    ** code may call two texts equal, never order them otherwise than
    ** cmp_nocase (a zero or a letter spelled over several bytes included),
    ** and one told whole is equal only to equal texts; with or without its
    ** zero, a text has one code. */
    blocs_varies b;
    auto comparer = [](const uint64_t* x, const uint64_t* y) {
        return x[0] != y[0] ? (x[0] < y[0] ? -1 : 1) : x[1] != y[1] ? (x[1] < y[1] ? -1 : 1) : 0;
    };
    for (size_t i = 0; i < b.t.size(); ++i) {
        uint64_t a[2], s[2];
        int entier = nocase_code(&b.avec[i], a);
        ASSERT_GE(entier, 0) << b.t[i];
        EXPECT_EQ(nocase_code(&b.sans[i], s), entier) << b.t[i];
        EXPECT_EQ(comparer(a, s), 0) << b.t[i] << " unterminated";
        for (size_t j = 0; j < b.t.size(); ++j) {
            uint64_t c[2];
            nocase_code(&b.avec[j], c);
            int nocase = signe(cmp_nocase(ctx(), &b.avec[i], &b.avec[j])), code = comparer(a, c);
            if (code) {
                EXPECT_EQ(code, nocase) << b.t[i] << " / " << b.t[j];
            } else if (entier == 1) {
                EXPECT_EQ(nocase, 0) << b.t[i] << " / " << b.t[j];
            }
        }
    }
    struct cas {
        const char* texte;
        int entier;
    };
    const cas table[] = {
        {"", 0}, {"t00001", 1}, {"renamed_00001", 1}, {"ABCDEFGHIJKLMNO", 1}, {"ABCDEFGHIJKLMNOP", 0},
        {"été", 1}, {"ABCDEFGHIJKLMé", 0}, {"A\xe0\x81\x81", 1}, {"A\xe0\x80\x80" "B", 1},
    };
    for (const cas& c : table) {
        texte x(c.texte);
        uint64_t code[2];
        EXPECT_EQ(nocase_code(&x.h, code), c.entier) << c.texte;
    }
    hmem mort = 0;
    str_to_chaine(ctx(), &mort, "gone");
    mm_decr_refc(ctx(), mort);
    uint64_t code[2] = {1, 1};
    EXPECT_EQ(nocase_code(&mort, code), -1);
    EXPECT_EQ(code[0] | code[1], 0u);
}

TEST(TextValues, UnterminatedBlockIsReadWithinItsSize)
{
    /* A block filled from a file may lack its terminating zero. */
    hmem h = mm_alloc(ctx(), tag4("TXT "), 3, 0);
    std::memcpy(mm_ptr(ctx(), h), "abc", 3);
    texte abc("abc"), motif("a%");
    EXPECT_EQ(cmp_chaine(ctx(), &h, &abc.h), 0);
    EXPECT_EQ(like_chaine(ctx(), &h, &motif.h), 1);
    char s[STR_TAILLE_VALEUR];
    id_ns_to_str(ctx(), s, &h);
    EXPECT_STREQ(s, "abc");
    mm_decr_refc(ctx(), h);
}

TEST(TextValues, LikenessWildcards)
{
    struct cas {
        const char *texte, *motif;
        int alike;
    };
    const cas table[] = {
        {"CLIENT", "CLIENT", 1},
        {"client", "CLIENT", 1},     /* letter case never matters */
        {"CLIENT", "CLI%", 1},
        {"CLIENT", "%ENT", 1},
        {"CLIENT", "%LIE%", 1},
        {"CLIENT", "%", 1},
        {"", "%", 1},
        {"", "", 1},
        {"", "_", 0},
        {"CLIENT", "C_IENT", 1},
        {"CLIENT", "C_ENT", 0},
        {"CLIENT", "CLIENTS", 0},
        {"CLIENTS", "CLIENT", 0},   /* a pattern without "%" matches the whole text */
        {"CLIENT_ID", "%_ID", 1},
        {"ÉTÉ", "_T_", 1},           /* "_" is one whole character */
        {"été", "ÉTÉ", 1},
        {"aaab", "%a%ab", 1},        /* the "%" has to give characters back */
        {"abcabd", "%abd", 1},
        {"abcabc", "%abd", 0},
        {"a%b", "a%b", 1},
    };
    for (const cas& c : table) {
        texte t(c.texte), m(c.motif);
        EXPECT_EQ(like_chaine(ctx(), &t.h, &m.h), c.alike) << "\"" << c.texte << "\" like \"" << c.motif << "\"";
    }
}

std::string lignes_de(hmem h) { return h ? static_cast<const char*>(mm_ptr(ctx(), h)) : ""; }

TEST(TextValues, HierarchicalNamesTextRoundTrip)
{
    struct cas {
        const char* texte;  /* as typed or shown */
        const char* stocke; /* the lines kept in the value */
        const char* rendu;  /* as shown again */
    };
    const cas table[] = {
        {"ORDER", "ORDER", "ORDER"},
        {"ORDER/LINE/D AMOUNT", "ORDER\n/LINE\n/D AMOUNT", "ORDER/LINE/D AMOUNT"},
        {" ORDER/LINE ", "ORDER\n/LINE", "ORDER/LINE"},
        {"IN//OUT/D A//B", "IN/OUT\n/D A/B", "IN//OUT/D A//B"},
        {"//ROOT", "/ROOT", "//ROOT"},
        {"/A", "\n/A", "/A"},
        {"A\nB", "A\nB", "A\nB"}, /* a line that does not open with "/" keeps its line end */
        {"A\r\n/B", "A\n/B", "A/B"},
        {"", "", ""},
    };
    for (const cas& c : table) {
        SCOPED_TRACE(c.texte);
        hmem h = 0;
        EXPECT_EQ(str_to_id_ns(ctx(), &h, c.texte), 0);
        EXPECT_EQ(lignes_de(h), c.stocke);
        char s[STR_TAILLE_VALEUR];
        EXPECT_EQ(id_ns_to_str(ctx(), s, &h), 0);
        EXPECT_STREQ(s, c.rendu);
        hmem relu = 0;
        str_to_id_ns(ctx(), &relu, s);
        EXPECT_EQ(cmp_id_ns(ctx(), &h, &relu), 0);
        EXPECT_EQ(lignes_de(relu), c.stocke) << "the shown text gives back the same lines";
        mm_decr_refc(ctx(), h);
        mm_decr_refc(ctx(), relu);
    }
}

TEST(TextValues, HierarchicalNamesSortAsATree)
{
    /* Stored lines, in the order a tree shows them. */
    const std::vector<std::string> attendu = {
        "ORDER", "ORDER\n/D AMOUNT", "ORDER\n/LINE", "ORDER\n/LINE\n/D AMOUNT", "ORDER\n/LINE\n/D PRICE",
        "ORDER\n/LINE2", "ORDER\t2", "ORDERS",
    };
    std::vector<hmem> noms;
    for (auto it = attendu.rbegin(); it != attendu.rend(); ++it) {
        hmem h = 0;
        str_to_chaine(ctx(), &h, it->c_str());
        noms.push_back(h);
    }
    std::sort(noms.begin(), noms.end(), [](hmem a, hmem b) { return cmp_id_ns(ctx(), &a, &b) < 0; });
    std::vector<std::string> obtenu;
    for (hmem h : noms) obtenu.push_back(lignes_de(h));
    EXPECT_EQ(obtenu, attendu) << "a name comes right before the names below it, whatever byte follows it";
    for (hmem h : noms) mm_decr_refc(ctx(), h);

    texte lf("A\n/B"), crlf("A\r\n/B"), autre("A\n/C");
    EXPECT_EQ(cmp_id_ns(ctx(), &lf.h, &crlf.h), 0) << "either line end";
    EXPECT_LT(cmp_id_ns(ctx(), &crlf.h, &autre.h), 0);
}

} // namespace
