/*
** platform/base/str_car.cpp  --  whole characters and letter folding
**
** The small pieces every text operation stands on: where a cut may fall, the
** case and the accent of a letter.  Tables, no locale: the same text folds
** the same way on every machine, which sorted lists and searches rely on.
*/
#include "platform/base/str_int.h"

namespace str_prive {

size_t couper(const char* s, size_t n, size_t max)
{
    if (n <= max) return n;
    size_t i = 0;
    while (i < n) {
        size_t l = car_long(s + i);
        if (l == 0 || i + l > max) break;
        i += l;
    }
    return i;
}

uint32_t code_sans_accent(uint32_t c)
{
    /* Plain letters of U+00C0 to U+00FF; 0 keeps the letter (Æ, ×, Þ, ß, ...). */
    static const char base[64] = {
        'A', 'A', 'A', 'A', 'A', 'A', 0,   'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',
        'D', 'N', 'O', 'O', 'O', 'O', 'O', 0,   'O', 'U', 'U', 'U', 'U', 'Y', 0,   0,
        'a', 'a', 'a', 'a', 'a', 'a', 0,   'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',
        'd', 'n', 'o', 'o', 'o', 'o', 'o', 0,   'o', 'u', 'u', 'u', 'u', 'y', 0,   'y',
    };
    if (c >= 0xC0 && c <= 0xFF && base[c - 0xC0]) return uint32_t(base[c - 0xC0]);
    return c;
}

void car_majuscule(char* p, size_t n)
{
    if (n == 1) {
        if (p[0] >= 'a' && p[0] <= 'z') p[0] = char(p[0] - 32);
    } else if (n == 2 && static_cast<unsigned char>(p[0]) == 0xC3) {
        uint32_t c = car_code(p, 2);
        if (code_majuscule(c) != c) p[1] = char(p[1] - 0x20);
    }
}

void car_minuscule(char* p, size_t n)
{
    if (n == 1) {
        if (p[0] >= 'A' && p[0] <= 'Z') p[0] = char(p[0] + 32);
    } else if (n == 2 && static_cast<unsigned char>(p[0]) == 0xC3) {
        uint32_t c = car_code(p, 2);
        if (code_minuscule(c) != c) p[1] = char(p[1] + 0x20);
    }
}

} // namespace str_prive
