/*
** modeller/options/options_prefixes.cpp  --  prefix texts as typed and as stored
**
** A stored prefix goes through the base library's formatter, where "%",
** "$" and "^" mean something, so the typed text is escaped and "%#" (the
** column's number in its combination) becomes the formatter's "%0".  The
** two directions are exact inverses, so that a prefix loaded and saved
** again is unchanged.  Prefixes are short: no performance concern.
**
** The font line of a prefix preference ("font style shown") comes from the
** registry file, so it is read defensively: anything that is not exactly
** that shape is refused and the row keeps what it had.
**
** Interface (options.h):  prefixe_echapper, prefixe_desechapper, prefixe_saisir,
**     prefixe_ligne_former, prefixe_ligne_lire
*/
#include "modeller/options/options.h"

#include "platform/base/gui/port.h"

#include <cstdlib>
#include <cstring>

std::string prefixe_echapper(const std::string& t)
{
    std::string s;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '%' && i + 1 < t.size() && t[i + 1] == '#') {
            s += "%0";
            ++i;
        } else if (t[i] == '%' || t[i] == '$' || t[i] == '^') {
            s += t[i];
            s += t[i];
        } else {
            s += t[i];
        }
    }
    return s;
}

std::string prefixe_desechapper(const std::string& s)
{
    std::string t;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if ((c == '%' || c == '$' || c == '^') && i + 1 < s.size()) {
            if (s[i + 1] == c) {
                t += c;
                ++i;
                continue;
            }
            if (c == '%' && s[i + 1] == '0') {
                t += "%#";
                ++i;
                continue;
            }
        }
        t += c;
    }
    return t;
}

std::string prefixe_saisir(const std::string& texte, char marqueur, bool* bip)
{
    *bip = false;
    std::string t;
    for (size_t i = 0; i < texte.size(); ++i) {
        if (marqueur == '*' && texte[i] == '%' && i + 1 < texte.size() && texte[i + 1] == '#') {
            t += '%';
            ++i;
            *bip = true;
            continue;
        }
        t += texte[i];
    }
    if (t.size() > PREFIXE_MAX) {
        size_t n = PREFIXE_MAX;
        while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
        t.resize(n);
        *bip = true;
    }
    return t;
}

std::string prefixe_ligne_former(const fonte& p, uint32_t style_add, uint32_t affiche)
{
    char t[128] = {};
    fonte_to_str(&p, t, sizeof t);
    return std::string(t) + " " + std::to_string(style_add & 0x7) + " " + std::to_string(affiche ? 1 : 0);
}

bool prefixe_ligne_lire(const std::string& s, fonte* p, uint32_t* style_add, uint32_t* affiche)
{
    const size_t b = s.rfind(' ');
    if (b == std::string::npos || b == 0 || b + 2 != s.size()) return false;
    const size_t a = s.rfind(' ', b - 1);
    if (a == std::string::npos || a + 2 != b) return false;
    const char st = s[a + 1], af = s[b + 1];
    if (st < '0' || st > '7' || (af != '0' && af != '1')) return false;
    fonte f{};
    if (!str_to_fonte(s.substr(0, a).c_str(), &f)) return false;
    *p = f;
    *style_add = uint32_t(st - '0');
    *affiche = af == '1' ? 1 : 0;
    return true;
}
