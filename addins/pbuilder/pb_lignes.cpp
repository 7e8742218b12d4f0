/*
** addins/pbuilder/pb_lignes.cpp  --  the template lines of the generated sources
**
** Every fixed text the generators write, and several messages of a run,
** are lines of the add-in's own string table: line n is entry 24000 + n,
** its leading digits the number of TABs put before it.  The operations do
** not format: the caller fills the placeholders after reading.  The caller's
** buffer must hold what is appended (a template line is at most 999 bytes).
**
** Interface (pb_int.h):  texte_ligne_ajouter, texte_lignes_ajouter,
**     texte_ligne_lire, ligne_fin_couper
*/
#include "addins/pbuilder/pb_int.h"

#include "platform/base/sys_str.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void texte_ligne_ajouter(int32_t n, char* texte, int32_t reset)
{
    if (reset) texte[0] = 0;
    char entree[1000] = "";
    sys_get_str2(g_pb.ctx, g_pb.module, entree, sizeof entree, uint32_t(PB_LIGNE_BASE + n));
    const char* p = entree;
    uint32_t tabs = 0;
    for (int i = 0; i < 10 && *p >= '0' && *p <= '9'; ++i, ++p) tabs = tabs * 10 + uint32_t(*p - '0');
    char* fin = texte + std::strlen(texte);
    /* A count beyond any real line is a broken entry: it must not write past the caller's buffer. */
    if (tabs > 64) tabs = 64;
    for (uint32_t i = 0; i < tabs; ++i) *fin++ = '\t';
    size_t n_reste = std::strlen(p);
    std::memcpy(fin, p, n_reste);
    fin += n_reste;
    *fin++ = '\n';
    *fin = 0;
}

void texte_lignes_ajouter(int32_t premiere, int32_t derniere, char* texte, int32_t reset)
{
    if (premiere > derniere) return;
    if (reset) texte[0] = 0;
    for (int32_t i = premiere; i <= derniere; ++i) texte_ligne_ajouter(i, texte, 0);
}

const char* texte_ligne_lire(int32_t n)
{
    /* Long enough for the longest line of the table with its TABs. */
    static char ligne[1100];
    texte_ligne_ajouter(n, ligne, 1);
    size_t l = std::strlen(ligne);
    if (l) ligne[l - 1] = 0;
    return ligne;
}

void ligne_fin_couper(char* texte)
{
    for (char* p = texte; *p; ++p) {
        if (*p == '\r' || *p == '\n') {
            *p = 0;
            return;
        }
    }
}

std::string pb_formater(const char* format, ...)
{
    va_list a, b;
    va_start(a, format);
    va_copy(b, a);
    int n = std::vsnprintf(nullptr, 0, format, a);
    va_end(a);
    std::string sortie(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(sortie.data(), size_t(n) + 1, format, b);
    va_end(b);
    return sortie;
}
