/*
** What the tests of qor_srv and qor_syb share: the text a Transact-SQL
** reader runs of a script, for the tests that make sure a model's name
** or text never becomes a statement of its own.
*/
#pragma once

#include <string>

namespace cible_tsql_essai {

/* The script with every comment (nested ones too, as SQL Server reads them), every literal and every
** name delimited by `ouvrant` ... `fermant` replaced by one blank: what is left is what the server reads
** as keywords and plain names. */
inline std::string texte_lu(const std::string& s, char ouvrant, char fermant)
{
    const size_t n = s.size();
    auto apres = [&](size_t debut, char f) {
        for (size_t j = debut + 1; j < n; ++j) {
            if (s[j] != f) continue;
            if (j + 1 < n && s[j + 1] == f) {
                ++j;
                continue;
            }
            return j + 1;
        }
        return n;
    };
    std::string r;
    size_t i = 0;
    while (i < n) {
        if (s.compare(i, 2, "/*") == 0) {
            int profondeur = 0;
            do {
                if (s.compare(i, 2, "/*") == 0) ++profondeur, i += 2;
                else if (s.compare(i, 2, "*/") == 0) --profondeur, i += 2;
                else ++i;
            } while (profondeur > 0 && i < n);
            r += ' ';
        } else if (s.compare(i, 2, "--") == 0) {
            i = s.find('\n', i);
            if (i == std::string::npos) i = n;
            r += ' ';
        } else if (s[i] == '\'') {
            i = apres(i, '\'');
            r += ' ';
        } else if (s[i] == ouvrant) {
            i = apres(i, fermant);
            r += ' ';
        } else {
            r += s[i++];
        }
    }
    return r;
}

}  // namespace cible_tsql_essai
