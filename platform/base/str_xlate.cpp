/*
** platform/base/str_xlate.cpp  --  texts written on another platform, brought into this one's
**
** Files of the other platform hold texts in its single-byte character set;
** they carry that platform's table from its characters 128 to 255 to ANSI
** (Windows-1252), which the reader installs.  This platform's texts are
** UTF-8, so a text read from such a file goes byte -> ANSI -> Unicode ->
** UTF-8, and can grow: the conversion works in the caller's buffer and cuts
** after a whole character.  A few hundred texts per file, short ones.
**
** Interface (str.h):  to_ansi, from_ansi, str_cvt_set_table, str_nxlate
*/
#include "platform/base/str.h"
#include "platform/base/str_int.h"

#include <array>
#include <cstring>
#include <string>

namespace {

std::array<uint8_t, 128> identite()
{
    std::array<uint8_t, 128> t{};
    for (int i = 0; i < 128; ++i) t[size_t(i)] = uint8_t(128 + i);
    return t;
}

/* The file's table while one is installed (ANSI, the identity, otherwise). */
std::array<uint8_t, 128>& table_fichier()
{
    static std::array<uint8_t, 128> t = identite();
    return t;
}

/* Unicode of the ANSI characters 128 to 159; 0 where ANSI has none. */
constexpr uint16_t ANSI_80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

void utf8(std::string& s, uint32_t c)
{
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
}

} // namespace

const uint8_t* to_ansi()
{
    static const std::array<uint8_t, 128> t = identite();
    return t.data();
}

const uint8_t* from_ansi()
{
    return to_ansi();
}

void str_cvt_set_table(contexte_module*, const uint8_t* table)
{
    if (table) std::memcpy(table_fichier().data(), table, 128);
    else table_fichier() = identite();
}

size_t str_nxlate(contexte_module*, char* texte, size_t taille)
{
    if (!texte || taille == 0) return 0;
    const std::array<uint8_t, 128>& t = table_fichier();
    std::string r;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(texte); *p; ++p) {
        if (*p < 0x80) {
            r += char(*p);
            continue;
        }
        uint8_t ansi = t[size_t(*p - 0x80)];
        uint32_t code = ansi < 0x80 ? ansi : ansi >= 0xA0 ? ansi : ANSI_80[ansi - 0x80];
        utf8(r, code ? code : '?');
    }
    size_t n = str_prive::couper(r.data(), r.size(), taille - 1);
    std::memcpy(texte, r.data(), n);
    texte[n] = 0;
    return n;
}
