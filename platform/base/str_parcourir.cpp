/*
** platform/base/str_parcourir.cpp  --  stepping through texts and cutting
**                                      them into fields
**
** Typical load: scanners and string-list readers that walk short texts
** character by character; everything here is a few comparisons per byte and
** works in place.
**
** Interface (str.h):  str_next, str_prev, str_car_fin, str_nb_char, str_tok, str_trim2,
**                     str_est_blanc
*/
#include "platform/base/str.h"
#include "platform/base/str_int.h"

#include <cstring>

using namespace str_prive;

namespace {

/* Where str_tok goes on.  One thread, as the whole base library. */
char* reste_tok = nullptr;

inline bool blanc(char c, bool espaces)
{
    return c == ' ' || (espaces && (c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'));
}

} // namespace

const char* str_next(contexte_module*, const char* p)
{
    return p ? p + car_long(p) : p;
}

const char* str_car_fin(contexte_module* ctx, const char* texte, size_t n)
{
    const char* fin = texte;
    for (size_t i = 0; fin && i < n && *fin; ++i) fin = str_next(ctx, fin);
    return fin;
}

const char* str_prev(contexte_module*, const char* debut, const char* p)
{
    if (!p || !debut || p <= debut) return debut;
    const char* q = p - 1;
    while (q > debut && p - q < 4 && (static_cast<unsigned char>(*q) & 0xC0) == 0x80) --q;
    /* Only a whole sequence ending at p is one character; else the last byte is. */
    return car_long(q) == size_t(p - q) ? q : p - 1;
}

size_t str_nb_char(contexte_module*, const char* texte)
{
    size_t nb = 0;
    if (!texte) return 0;
    for (size_t n; (n = car_long(texte)) != 0; texte += n) ++nb;
    return nb;
}

char* str_tok(contexte_module*, char* texte, const char* separateurs)
{
    if (texte) reste_tok = texte;
    if (!reste_tok) return nullptr;
    char* debut = reste_tok;
    size_t n = std::strcspn(debut, separateurs ? separateurs : "");
    if (debut[n]) {
        debut[n] = 0;
        reste_tok = debut + n + 1;
    } else {
        reste_tok = nullptr;
    }
    return debut;
}

size_t str_trim2(contexte_module*, char* texte, int mode)
{
    if (!texte) return 0;
    bool espaces = mode & STR_TRIM_ESPACES;
    size_t n = std::strlen(texte);
    size_t debut = 0;
    if (mode & STR_TRIM_DEBUT)
        while (debut < n && blanc(texte[debut], espaces)) ++debut;
    if (mode & STR_TRIM_FIN)
        while (n > debut && blanc(texte[n - 1], espaces)) --n;
    std::memmove(texte, texte + debut, n - debut);
    texte[n - debut] = 0;
    return n - debut;
}

int str_est_blanc(contexte_module*, const char* texte)
{
    if (!texte) return 1;
    for (; *texte; ++texte)
        if (!blanc(*texte, true)) return 0;
    return 1;
}
