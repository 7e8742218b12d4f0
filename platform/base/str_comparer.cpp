/*
** platform/base/str_comparer.cpp  --  ordering and searching texts
**
** Typical load: sorting and binary search of name lists (hundreds to tens of
** thousands of names), each comparison ending within a few characters; the
** exact mode over whole texts goes straight to the C library, since UTF-8
** byte order is code point order.
**
** Interface (str.h):  str_compare, str_str, str_str2, str_chr, str_rchr
*/
#include "platform/base/str.h"
#include "platform/base/str_int.h"

#include <cstring>

using namespace str_prive;

namespace {

inline uint32_t plier(uint32_t c, int mode)
{
    if (mode & STR_SANS_ACCENT) c = code_sans_accent(c);
    if (mode & (STR_SANS_CASSE | STR_SANS_CASSE2)) c = code_majuscule(c);
    return c;
}

/* 1 when the text at `t` starts with `motif` under the folds of `mode`. */
bool commence_par(const char* t, const char* motif, int mode)
{
    while (*motif) {
        size_t nt = car_long(t), nm = car_long(motif);
        if (nt == 0) return false;
        if (plier(car_code(t, nt), mode) != plier(car_code(motif, nm), mode)) return false;
        t += nt;
        motif += nm;
    }
    return true;
}

/* UTF-8 spelling of a code point; its length. */
size_t encoder(uint32_t c, char* b)
{
    if (c < 0x80) { b[0] = char(c); return 1; }
    if (c < 0x800) { b[0] = char(0xC0 | (c >> 6)); b[1] = char(0x80 | (c & 0x3F)); return 2; }
    if (c < 0x10000) {
        b[0] = char(0xE0 | (c >> 12)); b[1] = char(0x80 | ((c >> 6) & 0x3F)); b[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    b[0] = char(0xF0 | (c >> 18)); b[1] = char(0x80 | ((c >> 12) & 0x3F));
    b[2] = char(0x80 | ((c >> 6) & 0x3F)); b[3] = char(0x80 | (c & 0x3F));
    return 4;
}

} // namespace

int str_compare(contexte_module*, const char* a, const char* b, int mode, size_t longueur)
{
    if (!a) a = "";
    if (!b) b = "";
    if (mode == STR_EXACT && longueur == 0) {
        int r = std::strcmp(a, b);
        return (r > 0) - (r < 0);
    }
    const bool casse = (mode & (STR_SANS_CASSE | STR_SANS_CASSE2)) != 0;
    for (size_t i = 0; longueur == 0 || i < longueur; ++i) {
        /* Names are nearly all ASCII, where the folds are plain byte arithmetic: no decoding. */
        uint32_t xa = static_cast<unsigned char>(*a), xb = static_cast<unsigned char>(*b);
        if (xa < 0x80 && xb < 0x80) {
            if (xa == 0 || xb == 0) return (xa != 0) - (xb != 0);
            if (casse) {
                if (xa - 'a' < 26u) xa -= 32;
                if (xb - 'a' < 26u) xb -= 32;
            }
            if (xa != xb) return xa < xb ? -1 : 1;
            ++a;
            ++b;
            continue;
        }
        size_t na = car_long(a), nb = car_long(b);
        if (na == 0 || nb == 0) return (na != 0) - (nb != 0);
        uint32_t ca = plier(car_code(a, na), mode), cb = plier(car_code(b, nb), mode);
        if (ca != cb) return ca < cb ? -1 : 1;
        a += na;
        b += nb;
    }
    return 0;
}

const char* str_str(contexte_module*, const char* texte, const char* motif)
{
    if (!texte) texte = "";
    if (!motif) motif = "";
    return std::strstr(texte, motif);
}

const char* str_str2(contexte_module*, const char* texte, const char* motif, size_t longueur)
{
    if (!texte) texte = "";
    if (!motif) motif = "";
    for (size_t i = 0; longueur == 0 || i < longueur; ++i) {
        if (commence_par(texte, motif, STR_SANS_CASSE)) return texte;
        size_t n = car_long(texte);
        if (n == 0) break;
        texte += n;
    }
    return nullptr;
}

const char* str_chr(contexte_module*, const char* texte, uint32_t code)
{
    if (!texte || code == 0) return nullptr;
    char b[5] = {};
    encoder(code, b);
    return b[1] ? std::strstr(texte, b) : std::strchr(texte, b[0]);
}

const char* str_rchr(contexte_module*, const char* texte, uint32_t code)
{
    if (!texte || code == 0) return nullptr;
    char b[5] = {};
    encoder(code, b);
    if (!b[1]) return std::strrchr(texte, b[0]);
    const char* dernier = nullptr;
    for (const char* p = std::strstr(texte, b); p; p = std::strstr(p + 1, b)) dernier = p;
    return dernier;
}
