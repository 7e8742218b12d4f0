/*
** The column codecs: which pair a value type gets for the SQL type chosen,
** the bytes each writer produces, and that each reader gives the value
** back, on the SQL Server family too; readers take any bytes.
*/
#include "stockage_test.h"

#include "platform/base/str.h"
#include "platform/base/sys_temps.h"

#include <cstring>

namespace {

// Tests the codecs by round trips: ecrire turns a value into the bytes a column would hold and
// lire turns such bytes back into a value of the type the test names, while bloc and contenu build
// and open the engine's memory blocks on either side. The helpers share the one context that ctx()
// gives, so a handle made through one can be read through another. Handles from bloc,
// str_to_chaine and lire hold a reference, which the tests give back with mm_decr_refc. No
// database is opened: the server family is a plain argument, 0 by default.
contexte_module* c() { return ctx(); }

hmem bloc(const char (&tag)[5], const std::string& octets)
{
    // An empty text still asks for one byte, so the allocation is never of size zero; the copy
    // below then moves nothing.
    hmem h = mm_alloc(c(), tag4(tag), octets.size() ? octets.size() : 1, 1);
    std::memcpy(mm_ptr(c(), h), octets.data(), octets.size());
    return h;
}
std::string contenu(hmem h)
{
    // Takes the block's whole size instead of stopping at a NUL, so that zero bytes inside a
    // binary block and the closing NUL of a text both count in a comparison.
    return std::string(static_cast<const char*>(mm_ptr(c(), h)), mm_get_size(c(), h));
}
std::string ecrire(xvq_codec k, const void* v, uint16_t dialecte = 0)
{
    std::string o;
    // A function that returns a value cannot use ASSERT, so a refused write is reported and the
    // caller goes on with whatever o holds. XC_RIEN, which must refuse, is therefore tested by a
    // direct call.
    EXPECT_TRUE(xvq_codec_ecrire(c(), k, dialecte, v, o));
    return o;
}
template <class V>
V lire(xvq_codec k, const std::string& o, uint16_t dialecte = 0)
{
    // V starts at zero, so a reader that leaves its target alone looks the same as one that read
    // zero. A test that must tell them apart calls xvq_codec_lire itself with another starting
    // value.
    V v{};
    xvq_codec_lire(c(), k, dialecte, &v, reinterpret_cast<const uint8_t*>(o.data()), uint32_t(o.size()));
    return v;
}

TEST(CodecsChoix, LaPaireSuitLeTypeDeTransfert)
{
    struct cas { uint32_t type; int16_t c_type; xvq_codec attendu; };
    // The pair decides, not the type alone: type 26 gives a structure codec with XVQ_C_TIMESTAMP,
    // a text codec with SQL_C_CHAR and XC_DEFAUT with SQL_C_LONG.
    const cas table[] = {
        {5, SQL_C_CHAR, XC_BOOL},          {1, SQL_C_SHORT, XC_UINT},        {2, SQL_C_SHORT, XC_INT},
        {3, SQL_C_LONG, XC_DEFAUT},        {6, SQL_C_DOUBLE, XC_DEFAUT},     {7, SQL_C_SHORT, XC_RIEN},
        {23, SQL_C_SHORT, XC_RIEN},        {8, SQL_C_CHAR, XC_CHAINE},       {21, SQL_C_CHAR, XC_IDENT},
        {24, SQL_C_CHAR, XC_TTXT},         {10, SQL_C_CHAR, XC_TEXTE},       {22, XVQ_C_BINARY, XC_GRAF_BINAIRE},
        {30, SQL_C_CHAR, XC_GRAF_CAR},     {27, XVQ_C_BINARY, XC_CODE_BINAIRE}, {27, SQL_C_CHAR, XC_CODE_CAR},
        {29, XVQ_C_BINARY, XC_HPOINT_BINAIRE}, {29, SQL_C_CHAR, XC_HPOINT_CAR}, {25, XVQ_C_TIMESTAMP, XC_TS_STRUCT},
        {25, SQL_C_CHAR, XC_TS_CAR},       {26, XVQ_C_TIMESTAMP, XC_PKDATE_STRUCT}, {26, SQL_C_CHAR, XC_PKDATE_CAR},
        {26, SQL_C_LONG, XC_DEFAUT},
    };
    for (const cas& k : table) EXPECT_EQ(xvq_codec_de_type(k.type, k.c_type), k.attendu) << "type " << k.type;
}

TEST(CodecsChoix, TypesSqlDemandes)
{
    EXPECT_EQ(xvq_codec_type_sql(5, 0, 0, true).type_sql, XVQ_SQL_BIT);
    // The same type 5 that is a BIT for family 0 becomes a CHAR(1) on Informix.
    xvq_type_demande b = xvq_codec_type_sql(5, DIALECTE_INFORMIX, 0, true);
    EXPECT_EQ(b.type_sql, SQL_CHAR);
    EXPECT_EQ(b.precision, 1);
    EXPECT_EQ(xvq_codec_type_sql(25, DIALECTE_SQLSERVER, 0, true).type_sql, SQL_CHAR);
    EXPECT_EQ(xvq_codec_type_sql(25, 0, 0, true).precision, 25);
    // With the last argument false, type 26 is asked for as an integer, which matches the
    // SQL_C_LONG row of the table in the test above.
    EXPECT_EQ(xvq_codec_type_sql(26, 0, 0, false).type_sql, SQL_INTEGER);
    EXPECT_EQ(xvq_codec_type_sql(8, 0, 120, true).precision, 120);
}

TEST(Codecs, BooleensEtPetitsEntiers)
{
    // 7 rather than 1, because a value that is not zero has to come out as the single character
    // "1" and not as its own digit.
    uint16_t vrai16 = 7;
    EXPECT_EQ(ecrire(XC_DBBOOL, &vrai16), "1");
    EXPECT_EQ(lire<uint16_t>(XC_DBBOOL, "1"), 1);
    EXPECT_EQ(lire<uint16_t>(XC_DBBOOL, "0"), 0);
    uint32_t faux = 0;
    EXPECT_EQ(ecrire(XC_BOOL, &faux), "0");
    EXPECT_EQ(lire<uint32_t>(XC_BOOL, "1"), 1u);
    EXPECT_EQ(lire<uint32_t>(XC_BOOL, ""), 0u);

    // Only the low 16 bits are stored: 0x1234FFFE leaves as the two bytes of 0xFFFE. The same two
    // bytes then read as -2 through XC_INT and as 65534 through XC_UINT.
    uint32_t v = 0x1234FFFE;
    std::string o = ecrire(XC_INT, &v);
    ASSERT_EQ(o.size(), 2u);
    EXPECT_EQ(lire<int32_t>(XC_INT, o), -2) << "sign-extended";
    EXPECT_EQ(lire<uint32_t>(XC_UINT, o), 0xFFFEu) << "zero-extended";

    std::string rien;
    EXPECT_FALSE(xvq_codec_ecrire(c(), XC_RIEN, 0, &v, rien));
    // Starts at 99 because lire would start at 0 and could not show that the value was left
    // untouched.
    uint32_t garde = 99;
    xvq_codec_lire(c(), XC_RIEN, 0, &garde, reinterpret_cast<const uint8_t*>("ab"), 2);
    EXPECT_EQ(garde, 99u) << "a reader of nothing leaves the value as it is";
}

TEST(Codecs, TextesEtIdentifiants)
{
    hmem h = 0;
    str_to_chaine(c(), &h, "Client principal");
    EXPECT_EQ(ecrire(XC_CHAINE, &h), "Client principal") << "the text without its NUL";
    mm_decr_refc(c(), h);

    // The blanks around the name are dropped and its letters keep their case.
    hmem id = lire<hmem>(XC_IDENT, "  Nom_Court  ");
    char t[STR_TAILLE_VALEUR] = {};
    ident_to_str(c(), t, &id);
    EXPECT_STREQ(t, "Nom_Court") << "a NOCASE value reads back as an identifier built from the text";
    mm_decr_refc(c(), id);

    /* A column longer than the reader's 244-byte buffer is cut at 243 characters. */
    hmem longue = lire<hmem>(XC_CHAINE, std::string(400, 'x'));
    chaine_to_str(c(), t, &longue);
    // Two limits apply in turn: 400 characters go in, the block keeps 243 of them, and
    // chaine_to_str gives back 240.
    EXPECT_EQ(std::strlen(t), 240u) << "what the value's text shows";
    EXPECT_EQ(std::strlen(static_cast<const char*>(mm_ptr(c(), longue))), 243u);
    mm_decr_refc(c(), longue);

    hmem txt = lire<hmem>(XC_TEXTE, std::string("ligne 1\nligne 2"));
    EXPECT_EQ(mm_get_tag(c(), txt), tag4("TTXT"));
    // The literal has 15 characters, so the explicit 16 takes in its closing NUL. The writer
    // checked next leaves that NUL out again.
    EXPECT_EQ(contenu(txt), std::string("ligne 1\nligne 2", 16)) << "length + 1 bytes with the NUL";
    EXPECT_EQ(ecrire(XC_TEXTE, &txt), "ligne 1\nligne 2");
    mm_decr_refc(c(), txt);
}

TEST(Codecs, BlocsBinairesEtEnTexte)
{
    // The length is given because the last byte is zero, which a string built from the bare
    // literal would lose. That last byte is the one SQL Server storage changes.
    const std::string code("\x01\x02\x03\x00", 4);
    hmem h = bloc("TPWD", code);
    std::string o = ecrire(XC_CODE_BINAIRE, &h, DIALECTE_SQLSERVER);
    EXPECT_EQ(o, std::string("\x01\x02\x03\xFF", 4)) << "stored with 0xFF as its last byte";
    // The writer has to change a copy: had it patched the block in place, the later write for the
    // other servers would give 0xFF too.
    EXPECT_EQ(contenu(h), code) << "the engine's block is left as it was";
    hmem r = lire<hmem>(XC_CODE_BINAIRE, o, DIALECTE_SQLSERVER);
    EXPECT_EQ(contenu(r), code) << "read back with 0 there";
    EXPECT_EQ(mm_get_tag(c(), r), tag4("TPWD"));
    mm_decr_refc(c(), r);
    EXPECT_EQ(ecrire(XC_CODE_BINAIRE, &h), code) << "other servers store the bytes as they are";

    // Two hexadecimal digits a byte, so 4 bytes make 8 characters and the zero byte becomes a
    // visible "00".
    std::string texte = ecrire(XC_CODE_CAR, &h);
    EXPECT_EQ(texte, "01020300");
    r = lire<hmem>(XC_CODE_CAR, texte);
    EXPECT_EQ(contenu(r), code);
    mm_decr_refc(c(), r);
    mm_decr_refc(c(), h);

    /* Points: 32-bit words, little-endian in the column whatever the host. */
    uint32_t mots[2] = {0x11223344, 0xA0B0C0D0};
    hmem p = bloc("YLIG", std::string(reinterpret_cast<const char*>(mots), 8));
    EXPECT_EQ(ecrire(XC_HPOINT_BINAIRE, &p), std::string("\x44\x33\x22\x11\xD0\xC0\xB0\xA0", 8));
    // The text form encodes the column's bytes, not the words: 0x11223344 gives 44332211, the same
    // order as the binary form.
    EXPECT_EQ(ecrire(XC_HPOINT_CAR, &p), "44332211D0C0B0A0");
    hmem q = lire<hmem>(XC_HPOINT_CAR, "44332211D0C0B0A0");
    EXPECT_EQ(contenu(q), contenu(p));
    EXPECT_EQ(mm_get_tag(c(), q), tag4("YLIG"));
    mm_decr_refc(c(), q);
    mm_decr_refc(c(), p);

    // The explicit 3 keeps the leading zero byte. The size read back is also 3, so a picture gets
    // no extra NUL as a TTXT text does.
    hmem g = lire<hmem>(XC_GRAF_BINAIRE, std::string("\0\1\2", 3));
    EXPECT_EQ(mm_get_size(c(), g), 3u);
    EXPECT_EQ(mm_get_tag(c(), g), tag4("GRAF"));
    hmem g2 = lire<hmem>(XC_GRAF_CAR, ecrire(XC_GRAF_CAR, &g));
    EXPECT_EQ(contenu(g2), contenu(g)) << "a picture through its text form";
    mm_decr_refc(c(), g2);
    mm_decr_refc(c(), g);
}

TEST(Codecs, HorodatesEtDates)
{
    date_rec d{2024, 3, 31, 13, 45, 59, 0};
    // The second word carries the part below the second: 12345 units of 10 microseconds are
    // 0.12345 s, or 123450000 nanoseconds in the structure's fraction.
    uint32_t ts[2] = {date_to_pkdate(c(), &d), 12345};
    std::string o = ecrire(XC_TS_STRUCT, ts);
    // Must stop the test when it fails, since the memcpy below reads sizeof t bytes out of o.
    ASSERT_EQ(o.size(), sizeof(xvq_timestamp));
    xvq_timestamp t;
    std::memcpy(&t, o.data(), sizeof t);
    EXPECT_EQ(t.annee, 2024);
    EXPECT_EQ(t.mois, 3);
    EXPECT_EQ(t.seconde, 59);
    EXPECT_EQ(t.fraction, 12345u * 10000u) << "the count of 10-microsecond units times 10000 nanoseconds";
    auto retour = lire<std::array<uint32_t, 2>>(XC_TS_STRUCT, o);
    EXPECT_EQ(retour[0], ts[0]);
    EXPECT_EQ(retour[1], 12345u);

    std::string texte = ecrire(XC_TS_CAR, ts);
    auto retour_texte = lire<std::array<uint32_t, 2>>(XC_TS_CAR, texte);
    EXPECT_EQ(retour_texte[0], ts[0]);
    // The text form has to carry the fraction as well, or 12345 would come back as something else.
    EXPECT_EQ(retour_texte[1], ts[1]);

    uint32_t pk = date_to_pkdate(c(), &d);
    EXPECT_EQ(ecrire(XC_PKDATE_CAR, &pk), "2024-03-31 13:45:59");
    EXPECT_EQ(lire<uint32_t>(XC_PKDATE_CAR, "2024-03-31 13:45:59"), pk);
    EXPECT_EQ(lire<uint32_t>(XC_PKDATE_STRUCT, ecrire(XC_PKDATE_STRUCT, &pk)), pk);
    EXPECT_EQ(lire<uint32_t>(XC_PKDATE_CAR, "pas une date"), 0u);
    // "court" is 5 bytes, fewer than the structure needs. The extra parentheses keep the comma
    // between the template arguments from splitting the macro's arguments.
    EXPECT_EQ((lire<std::array<uint32_t, 2>>(XC_TS_STRUCT, "court")[0]), 0u) << "too few bytes for the structure read as zero";
}

TEST(Codecs, EncodageDeBlocs)
{
    const uint8_t b[] = {0x00, 0x7F, 0x80, 0xFF};
    EXPECT_EQ(xvq_bloc_encoder(b, 4), "007F80FF");
    // Lower-case digits are accepted although the encoder writes upper-case ones.
    EXPECT_EQ(xvq_bloc_decoder("007f80ff", 8), std::vector<uint8_t>(b, b + 4));
    EXPECT_EQ(xvq_bloc_decoder("00G1", 4).size(), 1u) << "decoding stops at the first pair that is not hexadecimal";
    EXPECT_EQ(xvq_bloc_decoder("abc", 3).size(), 1u) << "an odd last digit is left";
}

} // namespace
