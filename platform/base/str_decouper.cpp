/*
** platform/base/str_decouper.cpp  --  a text cut into lines of a width, at blanks
**
** For comments written into generated scripts: a comment of a few hundred
** characters, a width of 60 to 80.  Widths count characters, not bytes.
**
** Interface (str.h):  str_wrap_text
*/
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/str_int.h"

#include <string>
#include <vector>

using namespace str_prive;

namespace {

struct mot {
    std::string texte;
    size_t nb_car;
};

/* The words of one line of the text (its blanks and tabs dropped). */
std::vector<mot> mots(const char* debut, const char* fin)
{
    std::vector<mot> r;
    const char* p = debut;
    while (p < fin) {
        while (p < fin && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
        if (p >= fin) break;
        mot m{"", 0};
        while (p < fin && *p != ' ' && *p != '\t' && *p != '\r') {
            size_t n = car_long(p);
            if (!n) n = 1;
            m.texte.append(p, n);
            ++m.nb_car;
            p += n;
        }
        r.push_back(std::move(m));
    }
    return r;
}

} // namespace

size_t str_wrap_text(contexte_module*, const char* texte, size_t largeur, const char* debut_ligne, std::string& sortie)
{
    if (!texte || !*texte) return 0;
    if (largeur == 0) largeur = 1;
    const char* prefixe = debut_ligne ? debut_ligne : "";
    size_t nb = 0;
    auto ligne = [&](const std::string& l) {
        if (nb++) sortie += str_fin_ligne();
        sortie += prefixe;
        sortie += l;
    };
    const char* p = texte;
    for (;;) {
        const char* fin = p;
        while (*fin && *fin != '\n') ++fin;
        std::string courante;
        size_t n = 0;
        bool vide = true;
        for (const mot& m : mots(p, fin)) {
            /* A word longer than the width stands alone on its line, whole. */
            if (!vide && n + 1 + m.nb_car > largeur) {
                ligne(courante);
                courante.clear();
                n = 0;
                vide = true;
            }
            if (!vide) {
                courante += ' ';
                ++n;
            }
            courante += m.texte;
            n += m.nb_car;
            vide = false;
        }
        ligne(courante);
        if (!*fin) break;
        p = fin + 1;
    }
    return nb;
}
