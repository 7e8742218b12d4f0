/*
** platform/base/str_copier.cpp  --  bounded copies and rewrites of texts in
**                                   fixed buffers
**
** Callers keep texts in fixed areas (241 bytes for names and values); every
** operation here keeps within the area, keeps the text terminated and never
** leaves half a character at the cut.
**
** Interface (str.h):  str_ncpy, str_ncat, str_replace_all, str_append_no,
**                     str_enquote
*/
#include "platform/base/str.h"
#include "platform/base/str_int.h"

#include <cstring>
#include <string>

using namespace str_prive;

namespace {

/* Puts `s` into the `taille`-byte buffer, cut after a whole character. */
void poser(char* dest, size_t taille, const std::string& s)
{
    size_t n = couper(s.data(), s.size(), taille - 1);
    std::memcpy(dest, s.data(), n);
    dest[n] = 0;
}

} // namespace

char* str_ncpy(contexte_module*, char* dest, const char* source, size_t taille)
{
    if (!dest || taille == 0) return dest;
    if (!source) source = "";
    size_t n = couper(source, strnlen(source, taille), taille - 1);
    std::memmove(dest, source, n);
    dest[n] = 0;
    return dest;
}

char* str_ncat(contexte_module*, char* dest, const char* source, size_t taille)
{
    if (!dest || taille == 0) return dest;
    size_t l = strnlen(dest, taille);
    if (l == taille) {
        /* Not terminated within its area: end it at the last whole character. */
        l = couper(dest, l, taille - 1);
        dest[l] = 0;
    }
    if (!source) return dest;
    size_t n = couper(source, strnlen(source, taille - l), taille - 1 - l);
    std::memmove(dest + l, source, n);
    dest[l + n] = 0;
    return dest;
}

int str_replace_all(contexte_module*, char* texte, size_t taille, const char* motif, const char* par)
{
    if (!texte || taille == 0 || !motif || !*motif) return 0;
    std::string s;
    int nb = remplacer_tout(texte, motif, par, s);
    if (nb) poser(texte, taille, s);
    return nb;
}

int str_prive::remplacer_tout(const char* texte, const char* motif, const char* par, std::string& sortie)
{
    if (!par) par = "";
    size_t lm = std::strlen(motif);
    std::string s;
    int nb = 0;
    const char* p = texte;
    for (const char* q; (q = std::strstr(p, motif)) != nullptr; p = q + lm) {
        s.append(p, size_t(q - p));
        s += par;
        ++nb;
    }
    if (nb == 0) return 0;
    s += p;
    sortie = std::move(s);
    return nb;
}

char* str_append_no(contexte_module*, char* texte, uint32_t no, size_t longueur_max)
{
    if (!texte) return texte;
    std::string chiffres = std::to_string(no);
    if (chiffres.size() > longueur_max) return texte;
    size_t l = std::strlen(texte);
    l = couper(texte, l, longueur_max - chiffres.size());
    std::memcpy(texte + l, chiffres.data(), chiffres.size());
    texte[l + chiffres.size()] = 0;
    return texte;
}

int str_enquote(contexte_module*, char* texte, size_t taille, char guillemet)
{
    if (!texte) return 0;
    std::string s(1, guillemet);
    for (const char* p = texte; *p; ++p) {
        if (*p == guillemet) s += guillemet;
        s += *p;
    }
    s += guillemet;
    if (s.size() >= taille) return 0;
    std::memcpy(texte, s.c_str(), s.size() + 1);
    return 1;
}
