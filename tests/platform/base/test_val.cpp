/*
 * Checks the conversions between typed values and their text, mainly through tables whose rows
 * name an input, the expected result code and the expected text. Fixed-size types share one loop
 * that goes from text to value, back to text, and to a value again. Stored values,
 * single-character checks, fonts and passwords have tests of their own, because they start from a
 * value or own memory through handles. Whoever reads a text into a handle must release it, and the
 * font test counts blocks to see that refusals leave none behind.
 */
#include "platform/base/edc.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/val_types.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

// The context is created on the first call and then shared by the tests here, so none of them may
// leave it altered.
contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

// Bundles the reader, the writer and the validity check of one type, so that a single loop can
// drive them all. The loop's buffers are 16 bytes, the size of RECT; a larger type needs larger
// buffers.
struct procs {
    const char* nom;
    proc_from_str de_texte;
    proc_to_str vers_texte;
    proc_valid_str valide;
    size_t taille; /* the engine's storage size of the type */
};

const procs UINT_{"UINT", str_to_uint, uint_to_str, valid_uint, 4};
const procs INT_{"INT", str_to_int, int_to_str, valid_int, 4};
const procs UDINT_{"UDINT", str_to_udint, udint_to_str, valid_udint, 4};
const procs DINT_{"DINT", str_to_dint, dint_to_str, valid_dint, 4};
const procs BOOL_{"BOOL", str_to_bool, bool_to_str, valid_bool, 4};
const procs DREAL_{"DREAL", str_to_dreal, dreal_to_str, valid_dreal, 8};
const procs POINT_{"POINT", str_to_point, point_to_str, valid_point, 8};
const procs RECT_{"RECT", str_to_rect, rect_to_str, valid_rect, 16};
const procs COULEUR_{"COULEUR", str_to_couleur, couleur_to_str, valid_couleur, 12};
const procs PKDATE_{"PKDATE", str_to_pkdate, pkdate_to_str, valid_pkdate, 4};
const procs TS_{"TS", str_to_ts, ts_to_str, valid_ts, 8};

/* Text -> value -> text for every type with a fixed-size value: the result
** code, the text written back, and that this text reads to the same bytes. */
TEST(ValueTypes, TextValueTextRoundTrips)
{
    struct cas {
        const procs& p;
        const char* texte;
        int code;
        const char* rendu; /* the text written back, when code is 0 */
    };
    // In these rows 277 goes with text that does not have the type's form, and 291 with
    // well-formed text whose value does not fit. For UINT, "12a" gives 277 while "65536" gives
    // 291, one past the limit. A row with a non-zero code has no text to compare, hence the null.
    const cas table[] = {
        {UINT_, "65535", 0, "65535"},
        {UINT_, "65536", 291, nullptr},
        {UINT_, "-1", 291, nullptr},
        {UINT_, "12a", 277, nullptr},
        {INT_, " -32768 ", 0, "-32768"},
        {INT_, "32768", 291, nullptr},
        {UDINT_, "4294967295", 0, "4294967295"},
        {UDINT_, "4294967296", 291, nullptr},
        {DINT_, "-2147483648", 0, "-2147483648"},
        {DINT_, "2147483648", 291, nullptr},
        {BOOL_, "1", 0, "1"},
        {BOOL_, " 0 ", 0, "0"},
        {BOOL_, "2", 291, nullptr},
        {BOOL_, "true", 277, nullptr},
        {BOOL_, "", 277, nullptr},
        {DREAL_, "0.1", 0, "0.1"},
        {DREAL_, " -2.5e300 ", 0, "-2.5e+300"},
        {DREAL_, "+.5", 0, "0.5"},
        {DREAL_, "1e308", 0, "1e+308"},
        {DREAL_, "1e309", 291, nullptr},
        {DREAL_, "1e-400", 291, nullptr},
        {DREAL_, "1,5", 277, nullptr},   /* the point is the only decimal separator */
        {DREAL_, "inf", 277, nullptr},
        {DREAL_, "nan", 277, nullptr},
        {DREAL_, "1e", 277, nullptr},
        {DREAL_, "--1", 277, nullptr},
        {POINT_, "100,-5", 0, "100,-5"},
        {POINT_, " 100 , -5 ", 0, "100,-5"},
        {POINT_, "-2147483648,2147483647", 0, "-2147483648,2147483647"},
        {POINT_, "1,2147483648", 291, nullptr},
        {POINT_, "1,2,3", 277, nullptr},
        {POINT_, "1", 277, nullptr},
        {POINT_, "1,", 277, nullptr},
        {POINT_, "9999999999,x", 277, nullptr}, /* malformed wins over out of range */
        {RECT_, "0,-27940,21590,0", 0, "0,-27940,21590,0"},
        {RECT_, "1,2,3", 277, nullptr},
        {COULEUR_, "65535,0,32768", 0, "65535,0,32768"},
        {COULEUR_, "65536,0,0", 291, nullptr},
        {COULEUR_, "-1,0,0", 291, nullptr},
        {COULEUR_, "255;0;0", 277, nullptr},
        {PKDATE_, "1970-01-01 00:00:00", 0, "1970-01-01 00:00:00"},
        {PKDATE_, "2106-02-07 06:28:15", 0, "2106-02-07 06:28:15"},
        {PKDATE_, "2106-02-07 06:28:16", 291, nullptr},
        {PKDATE_, "1969-12-31 23:59:59", 291, nullptr},
        {PKDATE_, "2024-2-29", 0, "2024-02-29 00:00:00"},
        {PKDATE_, " 1997-01-31 12:00 ", 0, "1997-01-31 12:00:00"},
        {PKDATE_, "2023-02-29", 291, nullptr},
        {PKDATE_, "2023-01-01 24:00", 291, nullptr},
        {PKDATE_, "31/01/1997", 277, nullptr},
        {PKDATE_, "97-01-31", 277, nullptr},
        {PKDATE_, "1997-01-31 12", 277, nullptr},
        {TS_, "386B1A40-0000BEEF", 0, "386B1A40-0000BEEF"},
        {TS_, "ffffffff-1", 0, "FFFFFFFF-00000001"},
        {TS_, "000000001-0", 0, "00000001-00000000"}, /* leading zeros do not count */
        {TS_, "100000000-0", 291, nullptr},
        {TS_, "12345", 277, nullptr}, /* a plain number is not a stamp */
        {TS_, "1-", 277, nullptr},
        {TS_, "G-1", 277, nullptr},
    };
    for (const cas& c : table) {
        SCOPED_TRACE(std::string(c.p.nom) + " \"" + c.texte + "\"");
        unsigned char valeur[16];
        // The pattern makes writes visible: a refused text must replace it with zeros, and an
        // accepted one must leave it intact past the type's size.
        std::memset(valeur, 0xAB, sizeof valeur);
        EXPECT_EQ(c.p.de_texte(ctx(), valeur, c.texte), c.code);
        // The validity check has to agree with the reader: 1 exactly when the code is 0, whichever
        // failure code it is.
        EXPECT_EQ(c.p.valide(ctx(), c.texte), c.code == 0 ? 1 : 0);
        if (c.code) {
            for (size_t i = 0; i < c.p.taille; ++i) EXPECT_EQ(valeur[i], 0) << "a failed text leaves zeros";
            continue;
        }
        char sortie[STR_TAILLE_VALEUR];
        EXPECT_EQ(c.p.vers_texte(ctx(), sortie, valeur), 0);
        EXPECT_STREQ(sortie, c.rendu);
        unsigned char relu[16];
        // The written form is read again rather than the typed one, so " -2.5e300 " is checked
        // through "-2.5e+300". Only the first taille bytes of relu are compared, since the rest is
        // never set.
        EXPECT_EQ(c.p.de_texte(ctx(), relu, sortie), 0);
        EXPECT_EQ(std::memcmp(relu, valeur, c.p.taille), 0) << "the text reads back to the same value";
        for (size_t i = c.p.taille; i < sizeof valeur; ++i)
            EXPECT_EQ(valeur[i], 0xAB) << "nothing written beyond the type's size";
    }
}

TEST(ValueTypes, StoredValuesShowAsText)
{
    char s[STR_TAILLE_VALEUR];
    // No text can produce this value, as "2" is refused, but a stored one may hold it.
    uint32_t vrai = 7;
    bool_to_str(ctx(), s, &vrai);
    EXPECT_STREQ(s, "1") << "any non-zero boolean shows as 1";
    // The sign of a negative zero is kept, and twelve digits are written out without an exponent.
    double moins_zero = -0.0, grand = 123456789012.0;
    dreal_to_str(ctx(), s, &moins_zero);
    EXPECT_STREQ(s, "-0");
    dreal_to_str(ctx(), s, &grand);
    EXPECT_STREQ(s, "123456789012");
    val_rect r{-1, -2, 3, 4};
    rect_to_str(ctx(), s, &r);
    EXPECT_STREQ(s, "-1,-2,3,4");
    // The reader refuses components above 65535, yet the writer shows whatever is stored without a
    // range check.
    val_couleur c{0xFFFFFFFFu, 0, 1};
    couleur_to_str(ctx(), s, &c);
    EXPECT_STREQ(s, "4294967295,0,1") << "components are unsigned";
}

// These functions judge one character, not the text around it. "--1" passes them character by
// character for DREAL, although the whole text is refused, and BOOL refuses a blank here although
// " 0 " reads as a value.
TEST(ValueTypes, CharacterChecks)
{
    struct cas {
        proc_valid_car f;
        const char* nom;
        const char* acceptes;
        const char* refuses;
    };
    const cas table[] = {
        {valid_uint_car, "uint", "09", "-+ .a"},
        {valid_udint_car, "udint", "09", "-+ ."},
        {valid_int_car, "int", "09-+", " .e"},
        {valid_dint_car, "dint", "09-+", " .e"},
        {valid_bool_car, "bool", "01", "2tT "},
        {valid_dreal_car, "dreal", "09-+.eE", ", x"},
        {valid_point_car, "point", "09-+, ", ".;()"},
        {valid_couleur_car, "couleur", "09, ", "-+."},
        {valid_pkdate_car, "pkdate", "09-: ", "/.T"},
        {valid_ts_car, "ts", "09afAF-", "gG :"},
    };
    for (const cas& c : table) {
        for (const char* p = c.acceptes; *p; ++p) {
            // The functions take a text, so the character is given its own terminating zero.
            char car[2] = {*p, 0};
            EXPECT_EQ(c.f(ctx(), car), 1) << c.nom << " '" << *p << "'";
        }
        for (const char* p = c.refuses; *p; ++p) {
            char car[2] = {*p, 0};
            EXPECT_EQ(c.f(ctx(), car), 0) << c.nom << " '" << *p << "'";
        }
        // The two bytes are one accented letter in UTF-8.
        EXPECT_EQ(c.f(ctx(), "\xC3\xA9"), 0) << c.nom << ": a character beyond ASCII";
        EXPECT_EQ(c.f(ctx(), ""), 0) << c.nom << ": the end of the text";
    }
}

std::string texte_de(hmem h)
{
    return h ? std::string(static_cast<const char*>(mm_ptr(ctx(), h))) : std::string();
}

// The size and the style are the last two comma-separated parts, and whatever precedes them is the
// face. That is why " Foo, Bar , 12 , 6 " gives the face "Foo, Bar", with blanks trimmed around
// each part, while "Helv,8" has too few parts.
TEST(ValueTypes, FontsReadFromTheirEnd)
{
    struct cas {
        const char* texte;
        int code;
        const char* face;
        uint32_t taille, style;
        const char* rendu;
    };
    const cas table[] = {
        {"MS Sans Serif,9,2", 0, "MS Sans Serif", 9, 2, "MS Sans Serif,9,2"},
        {" Foo, Bar , 12 , 6 ", 0, "Foo, Bar", 12, 6, "Foo, Bar,12,6"},
        {"Helv,8", 277, nullptr, 0, 0, nullptr},
        {"Helv,8,x", 277, nullptr, 0, 0, nullptr},
        {"Helv,65536,0", 291, nullptr, 0, 0, nullptr},
        {" ,9,0", 276, nullptr, 0, 0, nullptr},
        {",9,0", 276, nullptr, 0, 0, nullptr},
    };
    for (const cas& c : table) {
        SCOPED_TRACE(c.texte);
        size_t blocs = mm_nb_blocs();
        val_fonte f{};
        // A non-zero start shows that a refused text clears the size instead of leaving the old
        // one.
        f.taille = 99;
        EXPECT_EQ(str_to_fonte(ctx(), &f, c.texte), c.code);
        if (c.code) {
            // A zero handle means the caller has nothing to release after a refusal.
            EXPECT_EQ(f.nom, 0u);
            EXPECT_EQ(f.taille, 0u);
            EXPECT_EQ(mm_nb_blocs(), blocs) << "a refused font allocates nothing";
            continue;
        }
        EXPECT_EQ(texte_de(f.nom), c.face);
        EXPECT_EQ(f.taille, c.taille);
        EXPECT_EQ(f.style, c.style);
        char s[STR_TAILLE_VALEUR];
        fonte_to_str(ctx(), s, &f);
        EXPECT_STREQ(s, c.rendu);
        // The face belongs to the caller once the read succeeds, so it is released on each turn.
        mm_decr_refc(ctx(), f.nom);
    }

    /* A face too long for the output is cut; the numbers stay whole. */
    val_fonte f{};
    std::string longue(300, 'x');
    ASSERT_EQ(str_to_fonte(ctx(), &f, (longue + ",10,1").c_str()), 0);
    char s[STR_TAILLE_VALEUR];
    fonte_to_str(ctx(), s, &f);
    // The text fills the buffer exactly, the last byte being kept for the terminating zero.
    EXPECT_EQ(std::strlen(s), STR_TAILLE_VALEUR - 1);
    // The five characters of ",10,1" must survive, so the cut falls inside the face and not at the
    // end of the text.
    EXPECT_EQ(std::string(s).substr(std::strlen(s) - 5), ",10,1");
    mm_decr_refc(ctx(), f.nom);
}

// The mask must reveal neither the password nor its length, but it must still tell a set password
// from an absent one, which shows as an empty text.
TEST(ValueTypes, PasswordsShowAMaskAndBlocksTheirSize)
{
    char s[STR_TAILLE_VALEUR];
    hmem rien = 0;
    code_to_str(ctx(), s, &rien);
    EXPECT_STREQ(s, "") << "no password set";
    std::string masque;
    for (const char* secret : {"a", "s3cr3t-passw0rd-much-longer-than-the-mask"}) {
        hmem h = 0;
        str_to_chaine(ctx(), &h, secret);
        code_to_str(ctx(), s, &h);
        EXPECT_EQ(std::strstr(s, secret), nullptr);
        // The first password sets the reference that the longer one is compared with.
        if (masque.empty()) masque = s;
        EXPECT_EQ(masque, s) << "the same mask whatever the length";
        hm_to_str(ctx(), s, &h);
        // The size shown counts the terminating zero, so the one-letter password gives 2.
        EXPECT_EQ(std::stoul(s), std::strlen(secret) + 1);
        mm_decr_refc(ctx(), h);
    }
    EXPECT_FALSE(masque.empty());
    hm_to_str(ctx(), s, &rien);
    EXPECT_STREQ(s, "");
}

} // namespace
