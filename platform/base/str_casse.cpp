/*
** platform/base/str_casse.cpp  --  letter case and plain ASCII, in place
**
** Folding keeps every character's length (ASCII and Latin-1 letters only), so
** it works in the caller's buffer; the plain-ASCII form is never longer than
** the text it comes from.
**
** Interface (str.h):  str_upper, str_lower, str_ascii
*/
#include "platform/base/str.h"
#include "platform/base/str_int.h"

using namespace str_prive;

namespace {

/* Plain spelling of a letter with no one-letter plain form, else null. */
const char* double_lettre(uint32_t c)
{
    switch (c) {
    case 0xC6: return "AE";
    case 0xE6: return "ae";
    case 0xDF: return "ss";
    case 0xDE: return "TH";
    case 0xFE: return "th";
    case 0x152: return "OE";
    case 0x153: return "oe";
    default: return nullptr;
    }
}

/* Plain letter of a character of the Latin ranges people type, else 0. */
char lettre_simple(uint32_t c)
{
    uint32_t b = code_sans_accent(c);
    if (b < 0x80) return char(b);
    switch (c) {
    case 0xD7: return 'x';
    case 0x160: return 'S';
    case 0x161: return 's';
    case 0x17D: return 'Z';
    case 0x17E: return 'z';
    case 0x178: return 'Y';
    default: return 0;
    }
}

} // namespace

char* str_upper(contexte_module*, char* texte)
{
    if (!texte) return texte;
    for (char* p = texte; size_t n = car_long(p); p += n) car_majuscule(p, n);
    return texte;
}

char* str_lower(contexte_module*, char* texte)
{
    if (!texte) return texte;
    for (char* p = texte; size_t n = car_long(p); p += n) car_minuscule(p, n);
    return texte;
}

char* str_ascii(contexte_module*, char* texte)
{
    if (!texte) return texte;
    char* w = texte;
    for (const char* r = texte; size_t n = car_long(r); r += n) {
        uint32_t c = car_code(r, n);
        if (c < 0x80) {
            *w++ = char(c);
            continue;
        }
        /* Two-letter forms only for whole sequences: a lone byte has one byte of room. */
        const char* d = n >= 2 ? double_lettre(c) : nullptr;
        if (d) {
            *w++ = d[0];
            *w++ = d[1];
        } else {
            char l = lettre_simple(c);
            *w++ = l ? l : '_';
        }
    }
    *w = 0;
    return texte;
}
