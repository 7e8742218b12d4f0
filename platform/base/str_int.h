/*
** platform/base/str_int.h  --  character stepping and letter folding shared by
**                              the str_*.cpp files (private to this folder)
**
** Texts are UTF-8.  A "character" is one well-formed UTF-8 sequence; a byte
** that does not start one (a stray continuation byte, a cut sequence) counts
** as a character of its own, so that stepping always advances and never runs
** past the terminating zero.  Letter folding covers ASCII and the Latin-1
** letters, whose upper and lower forms have the same UTF-8 length, so every
** fold can be done in place.
*/
#pragma once

#include <string>

#include <cstddef>
#include <cstdint>

namespace str_prive {

/* Length in bytes of the character at `p` among the `reste` bytes left
** (at least one): a character cut short, or badly formed, is its first
** byte alone. */
inline size_t car_long(const char* p, size_t reste)
{
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    unsigned char c = u[0];
    size_t n = (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 1;
    if (n > reste) return 1;
    for (size_t i = 1; i < n; ++i)
        if ((u[i] & 0xC0) != 0x80) return 1;
    return n;
}

/* Length in bytes of the character at `p`: 0 at the terminating zero. */
inline size_t car_long(const char* p)
{
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x80) return c ? 1 : 0;
    return car_long(p, 4);
}

/* Code point of the character of `n` bytes at `p` (a lone byte gives its value). */
inline uint32_t car_code(const char* p, size_t n)
{
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    switch (n) {
    case 2: return (uint32_t(u[0] & 0x1F) << 6) | (u[1] & 0x3F);
    case 3: return (uint32_t(u[0] & 0x0F) << 12) | (uint32_t(u[1] & 0x3F) << 6) | (u[2] & 0x3F);
    case 4:
        return (uint32_t(u[0] & 0x07) << 18) | (uint32_t(u[1] & 0x3F) << 12) | (uint32_t(u[2] & 0x3F) << 6) |
               (u[3] & 0x3F);
    default: return u[0];
    }
}

/* Largest length <= `max` of a prefix of the `n`-byte text `s` that ends on a
** whole character. */
size_t couper(const char* s, size_t n, size_t max);

/* `texte` with every `motif` replaced by `par` into `sortie`: the number of
** replacements (0 leaves `sortie` alone). */
int remplacer_tout(const char* texte, const char* motif, const char* par, std::string& sortie);

/* Case of ASCII and Latin-1 letters, on code points (others unchanged). */
inline uint32_t code_majuscule(uint32_t c)
{
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    return c;
}
inline uint32_t code_minuscule(uint32_t c)
{
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    return c;
}

/* The plain letter under an accented Latin-1 letter, keeping its case
** (é -> e, Ç -> C); other code points unchanged. */
uint32_t code_sans_accent(uint32_t c);

/* Folds the case of the character of `n` bytes at `p` in place. */
void car_majuscule(char* p, size_t n);
void car_minuscule(char* p, size_t n);

} // namespace str_prive
