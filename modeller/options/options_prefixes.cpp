/*
** modeller/options/options_prefixes.cpp  --  prefix texts as typed and as stored
**
** A stored prefix goes through the base library's formatter, where "%",
** "$" and "^" mean something, so the typed text is escaped and "%#" (the
** column's number in its combination) becomes the formatter's "%0".  The
** two directions are exact inverses, so that a prefix loaded and saved
** again is unchanged.  Prefixes are short: no performance concern.
**
** Interface (options.h):  prefixe_echapper, prefixe_desechapper, prefixe_saisir
*/
#include "modeller/options/options.h"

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
