/*
** modeller/diagram/palettes/bulles.cpp  --  tooltip texts of the palettes and of the toolbar
**
** An entry is "key;text".  A text that begins with "=" names another key,
** looked up again from the first list, so the work-mode palettes share the
** names of QOR Tools; "include N" adds list N to the lists searched.  Each
** list is added once and at most five are added, so a cycle of includes or
** of "=" keys ends.
**
** Interface (palettes.h):  bulle_texte, cle_texte_trouver
*/
#include "modeller/diagram/palettes/palettes_int.h"

#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t CLE_MAX = 24;
constexpr size_t LISTES_AJOUTEES_MAX = 5;
/* Keys followed through "=" before giving up: more than any list could chain. */
constexpr int SAUTS_MAX = 64;

}  // namespace

int bulle_texte(char* tampon, size_t taille, const char* cle_donnee, uint32_t liste)
{
    if (!tampon || taille == 0 || !cle_donnee) return 0;
    contexte_module* c = dg::ctx();
    std::string cle = std::string(cle_donnee).substr(0, CLE_MAX);
    std::vector<uint32_t> listes{liste};
    for (int saut = 0; saut < SAUTS_MAX; ++saut) {
        bool relancer = false;
        for (size_t k = 0; k < listes.size() && !relancer; ++k) {
            const uint32_t nb = sys_get_str_nb2(c, nullptr, listes[k]);
            for (uint32_t i = 0; i < nb; ++i) {
                const std::string e = dg::liste(listes[k], i);
                if (e.rfind("include", 0) == 0) {
                    const uint32_t n = uint32_t(std::strtoul(e.c_str() + 7, nullptr, 10));
                    bool deja = false;
                    for (uint32_t l : listes) deja = deja || l == n;
                    if (!deja && n && listes.size() < 1 + LISTES_AJOUTEES_MAX) listes.push_back(n);
                    continue;
                }
                if (e.size() <= cle.size() || e.compare(0, cle.size(), cle) != 0 || e[cle.size()] != ';') continue;
                const std::string reste = e.substr(cle.size() + 1);
                if (!reste.empty() && reste[0] == '=') {
                    cle = reste.substr(1, CLE_MAX);
                    relancer = true;
                    break;
                }
                std::string texte = str_fmt_texte(c, reste.c_str());
                std::strncpy(tampon, texte.c_str(), taille - 1);
                tampon[taille - 1] = 0;
                return 1;
            }
        }
        if (!relancer) return 0;
    }
    return 0;
}

int cle_texte_trouver(char* tampon, size_t taille, const char* cle, uint32_t liste)
{
    return bulle_texte(tampon, taille, cle, liste);
}
