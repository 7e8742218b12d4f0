/*
** platform/base/str_convertir.cpp  --  numbers and text values to and from
**                                      their texts
**
** These are the text procedures that the meta-model's value types name, with
** the contracts of a type procedure: from text (context, value area, text)
** -> 0 or an error, to text (context, output of STR_TAILLE_VALEUR bytes,
** value area).  Typical load: one call per value shown, typed or read from a
** parameter file; no allocation but the text handles themselves.
**
** Interface (str.h):  str_to_uint ... sint_to_str, str_to_chaine,
**                     chaine_to_str, str_to_ident, ident_to_str
*/
#include "platform/base/str.h"
#include "platform/base/mm.h"
#include "platform/base/str_int.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace str_prive;

namespace {

constexpr uint32_t TAG_TEXTE = tag4("TXT ");

inline bool blanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

/* Reads a decimal text into `v` within [min, max].  0 or the error. */
int lire_entier(const char* t, long long min, long long max, long long& v)
{
    v = 0;
    if (!t) return STR_ERR_CARACTERE;
    while (blanc(*t)) ++t;
    bool negatif = false;
    if (*t == '+' || *t == '-') {
        negatif = *t == '-';
        ++t;
    }
    if (*t < '0' || *t > '9') return STR_ERR_CARACTERE;
    unsigned long long n = 0;
    bool deborde = false;
    for (; *t >= '0' && *t <= '9'; ++t) {
        n = n * 10 + unsigned(*t - '0');
        if (n > (1ull << 40)) deborde = true; /* far beyond every type: stop growing */
        if (deborde) n = 1ull << 40;
    }
    while (blanc(*t)) ++t;
    if (*t) return STR_ERR_CARACTERE;
    long long r = negatif ? -static_cast<long long>(n) : static_cast<long long>(n);
    if (deborde || r < min || r > max) return STR_ERR_DOMAINE;
    v = r;
    return 0;
}

template <class T>
int vers_valeur(void* valeur, const char* texte, long long min, long long max)
{
    long long v;
    int r = lire_entier(texte, min, max, v);
    T x = static_cast<T>(v); /* 0 on failure */
    std::memcpy(valeur, &x, sizeof x);
    return r;
}

template <class T>
int vers_texte(char* sortie, const void* valeur)
{
    T x;
    std::memcpy(&x, valeur, sizeof x);
    std::snprintf(sortie, STR_TAILLE_VALEUR, "%lld", static_cast<long long>(x));
    return 0;
}

int texte_vers_handle(contexte_module* ctx, void* valeur, const char* texte, bool ident)
{
    if (!texte) texte = "";
    size_t n = std::strlen(texte);
    if (ident) {
        while (n && blanc(*texte)) { ++texte; --n; }
        while (n && blanc(texte[n - 1])) --n;
    }
    hmem h = mm_alloc(ctx, TAG_TEXTE, n + 1, 0);
    char* p = static_cast<char*>(mm_ptr(ctx, h));
    std::memcpy(p, texte, n);
    p[n] = 0;
    std::memcpy(valeur, &h, sizeof h);
    return 0;
}

int handle_vers_texte(contexte_module* ctx, char* sortie, const void* valeur)
{
    hmem h;
    std::memcpy(&h, valeur, sizeof h);
    sortie[0] = 0;
    if (!h) return 0;
    const char* p = static_cast<const char*>(mm_ptr(ctx, h));
    size_t n = strnlen(p, mm_get_size(ctx, h));
    n = couper(p, n, STR_TAILLE_VALEUR - 1);
    std::memcpy(sortie, p, n);
    sortie[n] = 0;
    return 0;
}

} // namespace

int str_to_uint(contexte_module*, void* v, const char* t) { return vers_valeur<uint32_t>(v, t, 0, 65535); }
int str_to_int(contexte_module*, void* v, const char* t) { return vers_valeur<int32_t>(v, t, -32768, 32767); }
int str_to_udint(contexte_module*, void* v, const char* t) { return vers_valeur<uint32_t>(v, t, 0, 4294967295ll); }
int str_to_dint(contexte_module*, void* v, const char* t)
{
    return vers_valeur<int32_t>(v, t, -2147483648ll, 2147483647ll);
}
int str_to_usint(contexte_module*, void* v, const char* t) { return vers_valeur<uint16_t>(v, t, 0, 65535); }
int str_to_sint(contexte_module*, void* v, const char* t) { return vers_valeur<int16_t>(v, t, -32768, 32767); }

int uint_to_str(contexte_module*, char* s, const void* v) { return vers_texte<uint32_t>(s, v); }
int int_to_str(contexte_module*, char* s, const void* v) { return vers_texte<int32_t>(s, v); }
int udint_to_str(contexte_module*, char* s, const void* v) { return vers_texte<uint32_t>(s, v); }
int dint_to_str(contexte_module*, char* s, const void* v) { return vers_texte<int32_t>(s, v); }
int usint_to_str(contexte_module*, char* s, const void* v) { return vers_texte<uint16_t>(s, v); }
int sint_to_str(contexte_module*, char* s, const void* v) { return vers_texte<int16_t>(s, v); }

int str_to_chaine(contexte_module* ctx, void* v, const char* t) { return texte_vers_handle(ctx, v, t, false); }
int chaine_to_str(contexte_module* ctx, char* s, const void* v) { return handle_vers_texte(ctx, s, v); }
int str_to_ident(contexte_module* ctx, void* v, const char* t) { return texte_vers_handle(ctx, v, t, true); }
int ident_to_str(contexte_module* ctx, char* s, const void* v) { return handle_vers_texte(ctx, s, v); }
