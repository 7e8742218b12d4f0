/*
** repository/sql/storage/stockage_codecs.cpp  --  column codecs of the value types
**
** A value type carries a column writer (handler 21) and a column reader
** (handler 22) that turn its engine value into the bytes of its column and
** back.  Which pair a type gets follows from the transfer type that the
** schema chose for it: a data source without binary or time stamp columns
** gets text forms.  Column bytes come from the database, so every reader
** takes any bytes: a value it cannot make sense of reads as empty or zero.
**
** Interface (stockage.h):  xvq_codec_type_sql, xvq_codec_de_type, xvq_codec_installer,
**                          xvq_codec_ecrire, xvq_codec_lire, xvq_bloc_encoder, xvq_bloc_decoder
** Calls:  platform/base (mm, str, val_types, sys_temps, endian), the engine's handler tables
*/
#include "repository/sql/storage/stockage.h"

#include "platform/base/endian.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/sys_temps.h"
#include "platform/base/val_types.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// Goes through memcpy because the address may be unaligned, for instance a word inside a string's
// bytes or the second half of a time stamp.
uint32_t lire32(const void* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void ecrire32(void* p, uint32_t v) { std::memcpy(p, &v, 4); }

/* The bytes of a live memory block ("" for a null or stale handle). */
std::string octets_bloc(contexte_module* ctx, hmem h)
{
    // A null or stale handle and an empty block look the same from here on: the writers still
    // answer true and deliver a value of zero bytes.
    if (!h || !mm_est_valide(h)) return {};
    const char* p = static_cast<const char*>(mm_ptr(ctx, h));
    return std::string(p, mm_get_size(ctx, h));
}

/* The text of a block that holds one and its NUL. */
std::string texte_bloc(contexte_module* ctx, hmem h)
{
    std::string b = octets_bloc(ctx, h);
    // The strnlen bound covers a block with no NUL, which then gives all its bytes; anything after
    // a first NUL is dropped.
    return std::string(b.c_str(), strnlen(b.c_str(), b.size()));
}

// `taille` must be at least `n`; text blocks ask for one byte more to leave room for the NUL. The
// reference to a five-character array admits only tags of four letters.
hmem bloc_creer(contexte_module* ctx, const char (&tag)[5], const uint8_t* octets, size_t n, size_t taille)
{
    hmem h = mm_alloc(ctx, tag4(tag), taille, 1);
    if (n) std::memcpy(mm_ptr(ctx, h), octets, n);
    return h;
}

/* A text cut at its first NUL and at `max` bytes. */
std::string texte_de(const uint8_t* octets, uint32_t n, uint32_t max)
{
    n = std::min(n, max);
    if (!n) return {};
    const char* p = reinterpret_cast<const char*>(octets);
    return std::string(p, strnlen(p, n));
}

/* 32-bit words of a point block: the column holds them little-endian. */
std::string mots_vers_le(const std::string& b)
{
    std::string r = b;
    // Written as i + 4 <= size because size - 4 would wrap for a block under 4 bytes. One to three
    // trailing bytes stay as they are.
    for (size_t i = 0; i + 4 <= r.size(); i += 4) {
        uint32_t v = lire32(b.data() + i);
        ecrire_le32(reinterpret_cast<uint8_t*>(r.data() + i), v);
    }
    return r;
}
void mots_de_le(uint8_t* p, size_t n)
{
    // The inverse of mots_vers_le, done in place: each word is read whole before its own four
    // bytes are overwritten.
    for (size_t i = 0; i + 4 <= n; i += 4) ecrire32(p + i, lire_le32(p + i));
}

// The fraction comes from the caller, in nanoseconds, and the hundredths unpacked into `d` are
// ignored: a time stamp keeps a finer fraction than a packed date can.
void ts_vers_struct(contexte_module* ctx, uint32_t pkdate, uint32_t fraction, xvq_timestamp* t)
{
    date_rec d{};
    pkdate_to_date(ctx, pkdate, &d);
    *t = {int16_t(d.annee), d.mois, d.jour, d.heure, d.minute, d.seconde, fraction};
}

uint32_t pkdate_de_struct(contexte_module* ctx, const xvq_timestamp& t)
{
    date_rec d{};
    d.annee = uint16_t(t.annee);
    d.mois = uint8_t(t.mois);
    d.jour = uint8_t(t.jour);
    d.heure = uint8_t(t.heure);
    d.minute = uint8_t(t.minute);
    d.seconde = uint8_t(t.seconde);
    // Nanoseconds become hundredths: 370000000 gives 37. The cap matters for odd column bytes,
    // since a fraction of 4294967295 would give 429, which does not fit the byte.
    d.centieme = uint8_t(std::min<uint32_t>(t.fraction / 10000000u, 99));
    return date_to_pkdate(ctx, &d);
}

bool struct_lu(const uint8_t* octets, uint32_t n, xvq_timestamp* t)
{
    // Fewer than 16 bytes cannot hold the structure, so `t` is left alone and the callers fall
    // back on zero; bytes past 16 are ignored.
    if (n < sizeof *t) return false;
    std::memcpy(t, octets, sizeof *t);
    return true;
}

} // namespace

std::string xvq_bloc_encoder(const uint8_t* octets, size_t n)
{
    static const char chiffres[] = "0123456789ABCDEF";
    std::string r(2 * n, '0');
    for (size_t i = 0; i < n; ++i) {
        r[2 * i] = chiffres[octets[i] >> 4];
        r[2 * i + 1] = chiffres[octets[i] & 15];
    }
    return r;
}

std::vector<uint8_t> xvq_bloc_decoder(const char* texte, size_t n)
{
    auto chiffre = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::vector<uint8_t> r;
    // A lone last digit is ignored and a bad pair ends the decoding with what was read so far:
    // "4A7" and "4A7G12" both give the single byte 0x4A.
    for (size_t i = 0; i + 1 < n; i += 2) {
        int h = chiffre(texte[i]), l = chiffre(texte[i + 1]);
        if (h < 0 || l < 0) break;
        r.push_back(uint8_t(h * 16 + l));
    }
    return r;
}

xvq_type_demande xvq_codec_type_sql(uint32_t numero_type, uint16_t dialecte, int32_t precision_texte, bool a_timestamp)
{
    bool informix = dialecte & DIALECTE_INFORMIX;
    switch (numero_type) {
    // Either column type suits the same codec, which writes the character '0' or '1'.
    case 5: return informix ? xvq_type_demande{SQL_CHAR, 1} : xvq_type_demande{XVQ_SQL_BIT, 0};
    case 1: case 2: case 7: case 13: case 16: case 17: case 18: case 19: case 20: case 23:
        return {SQL_SMALLINT, 0};
    case 3: case 12: case 4: case 14: case 15: return {SQL_INTEGER, 0};
    case 6: return {SQL_DOUBLE, 0};
    case 8: case 9: case 21: case 24: case 31: return {SQL_VARCHAR, precision_texte};
    case 10: case 28: return {SQL_LONGVARCHAR, precision_texte};
    case 22: case 30: return {XVQ_SQL_LONGVARBINARY, precision_texte};
    case 27: case 29: return {XVQ_SQL_VARBINARY, precision_texte};
    // The SQL Server family gets 19 characters of text here, the length at which the XC_TS_CAR
    // reader cuts. `a_timestamp` is not consulted for this type, only for 26.
    case 25: return (dialecte & DIALECTE_SQLSERVER) ? xvq_type_demande{SQL_CHAR, 19} : xvq_type_demande{XVQ_SQL_TIMESTAMP, 25};
    case 26: return a_timestamp ? xvq_type_demande{XVQ_SQL_TIMESTAMP, 19} : xvq_type_demande{SQL_INTEGER, 0};
    default: return {SQL_INTEGER, 0};
    }
}

xvq_codec xvq_codec_de_type(uint32_t numero_type, int16_t c_type)
{
    // `c_type` is the transfer type of the XTYPE already chosen, so the column type must be
    // settled before the codec is. Any transfer type other than binary leads to the text form of a
    // block.
    bool binaire = c_type == XVQ_C_BINARY;
    bool horodate = c_type == XVQ_C_TIMESTAMP;
    switch (numero_type) {
    case 5: return XC_BOOL;
    case 1: return XC_UINT;
    case 2: return XC_INT;
    // xvq_codec_type_sql asks for a SMALLINT column for these types, yet no value passes through
    // it in either direction.
    case 7: case 13: case 16: case 17: case 18: case 19: case 20: case 23: return XC_RIEN;
    case 8: return XC_CHAINE;
    case 9: case 21: return XC_IDENT;
    case 24: case 31: case 28: return XC_TTXT;
    case 10: return XC_TEXTE;
    case 22: case 30: return binaire ? XC_GRAF_BINAIRE : XC_GRAF_CAR;
    case 27: return binaire ? XC_CODE_BINAIRE : XC_CODE_CAR;
    case 29: return binaire ? XC_HPOINT_BINAIRE : XC_HPOINT_CAR;
    case 25: return horodate ? XC_TS_STRUCT : XC_TS_CAR;
    case 26:
        // Three outcomes: structure, text, or the packed date's own 32 bits when the column is an
        // INTEGER, as requested for a data source without TIMESTAMP.
        if (horodate) return XC_PKDATE_STRUCT;
        return c_type == SQL_C_CHAR ? XC_PKDATE_CAR : XC_DEFAUT;
    default: return XC_DEFAUT;
    }
}

bool xvq_codec_ecrire(contexte_module* ctx, xvq_codec codec, uint16_t dialecte, const void* valeur, std::string& o)
{
    // Cleared first, so that a false answer also leaves an empty result.
    o.clear();
    switch (codec) {
    case XC_DBBOOL: {
        uint16_t v;
        std::memcpy(&v, valeur, 2);
        o = v ? "1" : "0";
        return true;
    }
    case XC_BOOL:
        o = lire32(valeur) ? "1" : "0";
        return true;
    case XC_UINT: case XC_INT: {
        // The upper half is lost. 0x00018005 is stored as 0x8005, which XC_UINT reads back as
        // 32773 and XC_INT as -32763.
        uint16_t v = uint16_t(lire32(valeur));
        o.assign(reinterpret_cast<const char*>(&v), 2);
        return true;
    }
    case XC_RIEN:
        return false;
    case XC_CHAINE: case XC_IDENT: case XC_TTXT: case XC_TEXTE:
        o = texte_bloc(ctx, lire32(valeur));
        return true;
    case XC_GRAF_BINAIRE:
        o = octets_bloc(ctx, lire32(valeur));
        return true;
    case XC_GRAF_CAR: case XC_CODE_CAR: {
        std::string b = octets_bloc(ctx, lire32(valeur));
        o = xvq_bloc_encoder(reinterpret_cast<const uint8_t*>(b.data()), b.size());
        return true;
    }
    case XC_CODE_BINAIRE:
        /* Only a copy takes the mark: the engine's block is never changed, not even for a moment. */
        o = octets_bloc(ctx, lire32(valeur));
        // The reader puts 0 back in this place, so a block returns unchanged only if its last byte
        // was 0. The empty test is needed because back() requires at least one byte.
        if ((dialecte & DIALECTE_SQLSERVER) && !o.empty()) o.back() = char(0xFF);
        return true;
    case XC_HPOINT_BINAIRE:
        o = mots_vers_le(octets_bloc(ctx, lire32(valeur)));
        return true;
    case XC_HPOINT_CAR: {
        std::string b = mots_vers_le(octets_bloc(ctx, lire32(valeur)));
        o = xvq_bloc_encoder(reinterpret_cast<const uint8_t*>(b.data()), b.size());
        return true;
    }
    case XC_TS_STRUCT: case XC_PKDATE_STRUCT: {
        xvq_timestamp t{};
        if (codec == XC_TS_STRUCT) {
            // The second word of a time stamp counts units of 10 microseconds: 12345 becomes
            // 123450000 nanoseconds.
            ts_vers_struct(ctx, lire32(valeur), lire32(static_cast<const uint8_t*>(valeur) + 4) * 10000u, &t);
        } else {
            // The date is unpacked here only for its hundredths, which ts_vers_struct does not
            // carry over: 37 becomes 370000000 nanoseconds.
            date_rec d{};
            pkdate_to_date(ctx, lire32(valeur), &d);
            ts_vers_struct(ctx, lire32(valeur), d.centieme * 10000000u, &t);
        }
        o.assign(reinterpret_cast<const char*>(&t), sizeof t);
        return true;
    }
    case XC_TS_CAR: {
        char s[STR_TAILLE_VALEUR] = {};
        ts_to_str(ctx, s, valeur);
        o = s;
        return true;
    }
    case XC_PKDATE_CAR: {
        date_rec d{};
        pkdate_to_date(ctx, lire32(valeur), &d);
        // Nineteen characters and the NUL, matching the 19 that the reader accepts.
        char s[20] = {};
        date_to_str_2(ctx, &d, s, sizeof s);
        o = s;
        return true;
    }
    case XC_DEFAUT: case XC_NB:
        break;
    }
    return false;
}

void xvq_codec_lire(contexte_module* ctx, xvq_codec codec, uint16_t dialecte, void* valeur, const uint8_t* p,
                    uint32_t n)
{
    switch (codec) {
    case XC_DBBOOL: {
        // Only a leading '1' is true; an empty column or any other character reads as false.
        uint16_t v = (n >= 1 && p[0] == '1') ? 1 : 0;
        std::memcpy(valeur, &v, 2);
        break;
    }
    case XC_BOOL:
        ecrire32(valeur, (n >= 1 && p[0] == '1') ? 1u : 0u);
        break;
    case XC_UINT: {
        uint16_t v = 0;
        if (n >= 2) std::memcpy(&v, p, 2);
        ecrire32(valeur, v);
        break;
    }
    case XC_INT: {
        int16_t v = 0;
        if (n >= 2) std::memcpy(&v, p, 2);
        // The step through int32_t extends the sign: 0xFFFE becomes 0xFFFFFFFE, that is -2.
        ecrire32(valeur, uint32_t(int32_t(v)));
        break;
    }
    case XC_RIEN:
        break;
    case XC_CHAINE: case XC_IDENT: {
        // The bound leaves one of the 244 bytes for the NUL, so at most 243 characters are kept.
        std::string t = texte_de(p, n, XVQ_TAMPON_TEXTE - 1);
        hmem h = 0;
        if (codec == XC_CHAINE) str_to_chaine(ctx, &h, t.c_str());
        else str_to_ident(ctx, &h, t.c_str());
        ecrire32(valeur, h);
        break;
    }
    case XC_TTXT: case XC_TEXTE: {
        std::string t = texte_de(p, n, n);
        // The text was already cut at its first NUL, so the block is sized to what remains plus
        // one byte, not to the column's width.
        ecrire32(valeur, bloc_creer(ctx, "TTXT", reinterpret_cast<const uint8_t*>(t.data()), t.size(), t.size() + 1));
        break;
    }
    case XC_GRAF_BINAIRE:
        ecrire32(valeur, bloc_creer(ctx, "GRAF", p, n, n));
        break;
    case XC_GRAF_CAR: case XC_CODE_CAR: case XC_HPOINT_CAR: {
        /* Long pictures have no 244-byte bound: their column is a long one. */
        uint32_t max = codec == XC_GRAF_CAR ? n : XVQ_TAMPON_TEXTE - 1;
        std::string t = texte_de(p, n, max);
        // Under the 243-character bound at most 121 bytes come out, the odd last digit being
        // ignored.
        std::vector<uint8_t> b = xvq_bloc_decoder(t.data(), t.size());
        // The words are put in host order only after decoding, because the writer made them
        // little-endian before encoding.
        if (codec == XC_HPOINT_CAR) mots_de_le(b.data(), b.size());
        const char(&tag)[5] = codec == XC_GRAF_CAR ? "GRAF" : codec == XC_CODE_CAR ? "TPWD" : "YLIG";
        ecrire32(valeur, bloc_creer(ctx, tag, b.data(), b.size(), b.size()));
        break;
    }
    case XC_CODE_BINAIRE: {
        hmem h = bloc_creer(ctx, "TPWD", p, n, n);
        if ((dialecte & DIALECTE_SQLSERVER) && n) static_cast<uint8_t*>(mm_ptr(ctx, h))[n - 1] = 0;
        ecrire32(valeur, h);
        break;
    }
    case XC_HPOINT_BINAIRE: {
        hmem h = bloc_creer(ctx, "YLIG", p, n, n);
        // The conversion runs on the new block, as the column bytes are read-only.
        if (n) mots_de_le(static_cast<uint8_t*>(mm_ptr(ctx, h)), n);
        ecrire32(valeur, h);
        break;
    }
    case XC_TS_STRUCT: {
        xvq_timestamp t{};
        uint32_t pk = 0, dix_us = 0;
        if (struct_lu(p, n, &t)) {
            pk = pkdate_de_struct(ctx, t);
            // 123450000 nanoseconds give 12345 here, while the packed date keeps only 12
            // hundredths; the writer rebuilds the fraction from this finer word.
            dix_us = t.fraction / 10000u;
        }
        ecrire32(valeur, pk);
        ecrire32(static_cast<uint8_t*>(valeur) + 4, dix_us);
        break;
    }
    case XC_PKDATE_STRUCT: {
        xvq_timestamp t{};
        ecrire32(valeur, struct_lu(p, n, &t) ? pkdate_de_struct(ctx, t) : 0u);
        break;
    }
    case XC_TS_CAR: {
        std::string t = texte_de(p, n, 19);
        uint8_t v[8] = {};
        // A nonzero answer means failure here, and whatever was partly filled in is wiped so that
        // a bad text reads as zero.
        if (str_to_ts(ctx, v, t.c_str()) != 0) std::memset(v, 0, sizeof v);
        std::memcpy(valeur, v, 8);
        break;
    }
    case XC_PKDATE_CAR: {
        std::string t = texte_de(p, n, 19);
        date_rec d{};
        // The test is the reverse of str_to_ts's: nonzero is success for str_to_date_2.
        ecrire32(valeur, str_to_date_2(ctx, t.c_str(), &d) ? date_to_pkdate(ctx, &d) : 0u);
        break;
    }
    case XC_DEFAUT: case XC_NB:
        break;
    }
}

/* ---- the engine's handlers -------------------------------------------- */

namespace {

/* Handler tables hold functions, not data: the pair's codec is found again
** from the handler's own address. */
template <xvq_codec C>
db_arg vers_col(db_contexte* ctx, db_objet type, db_args* a)
{
    // The arguments are the engine value, the function that receives the column bytes, and a
    // pointer handed on to that function.
    void* v = reinterpret_cast<void*>((*a)[0]);
    auto fn = reinterpret_cast<db_col_fn>((*a)[1]);
    rdbms_contexte* s = rdbms_de(ctx);
    std::string o;
    // The bytes live in `o`, which ends with this call, so the receiver must not keep the pointer.
    // When the codec writes nothing the receiver is not called at all.
    if (xvq_codec_ecrire(ctx->ctx, C, s ? s->dialecte : 0, v, o))
        fn(ctx, type, v, o.data(), uint32_t(o.size()), reinterpret_cast<void*>((*a)[2]));
    return 0;
}

template <xvq_codec C>
db_arg de_col(db_contexte* ctx, db_objet type, db_args* a)
{
    void* v = reinterpret_cast<void*>((*a)[0]);
    uint32_t n = uint32_t((*a)[1]);
    auto fn = reinterpret_cast<db_col_fn>((*a)[2]);
    // Leaves before the column is even fetched, so the engine value stays as it was.
    if (C == XC_RIEN) return 0;
    // The extra byte keeps the buffer's address valid for n = 0. The codec is given all n bytes,
    // so those the supplier did not fill read as zeros, and a text ends at the first of them.
    std::vector<uint8_t> tampon(size_t(n) + 1, 0);
    fn(ctx, type, v, tampon.data(), n, reinterpret_cast<void*>((*a)[3]));
    rdbms_contexte* s = rdbms_de(ctx);
    xvq_codec_lire(ctx->ctx, C, s ? s->dialecte : 0, v, tampon.data(), n);
    return 0;
}

template <size_t... I>
constexpr auto table_paires(std::index_sequence<I...>)
{
    struct paire { db_pfn ecrire, lire; };
    // Entry i holds the pair for codec value i, which lets the installer index the table directly
    // with the enum; XC_NB itself must stay the last enumerator.
    return std::array<paire, sizeof...(I)>{paire{vers_col<xvq_codec(I)>, de_col<xvq_codec(I)>}...};
}

} // namespace

void xvq_codec_installer(db_contexte* ctx, db_objet type, xvq_codec codec)
{
    if (codec == XC_DEFAUT || codec >= XC_NB) return;
    static const auto paires = table_paires(std::make_index_sequence<XC_NB>{});
    db_pfns* t = db_classe_pfns(ctx, type);
    // Cells 21 and 22 must both exist, so a table of 22 cells or fewer is left untouched.
    if (!t || t->nb_pfn <= 22) return;
    t->pfn[21] = paires[codec].ecrire;
    t->pfn[22] = paires[codec].lire;
    // Comes after both cells are set, so that the completion works on a table that already holds
    // the new pair.
    if (t->herite) db_pfns_completer(t);
}
