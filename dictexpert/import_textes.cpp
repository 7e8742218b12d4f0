/*
** dictexpert/import_textes.cpp  --  the program's texts, filled in
**
** Interface (import.h):  import_texte
*/
#include "dictexpert/import.h"

#include "platform/base/sys_str.h"

// Loads the text numbered `id` and fills its markers from `args` in a single pass, so a marker
// inside an argument is not expanded.
std::string import_texte(contexte_module* ctx, uint32_t id, std::initializer_list<std::string> args)
{
    char tampon[1024];
    sys_get_str2(ctx, nullptr, tampon, sizeof tampon, id);
    std::string modele = tampon, r;
    auto suivant = args.begin();
    for (size_t i = 0; i < modele.size(); ++i) {
        char c = modele[i];
        char n = i + 1 < modele.size() ? modele[i + 1] : 0;
        if (c == '%' && (n == 's' || (n >= '0' && n <= '9'))) {
            // Digits count from zero and leave the %s cursor alone: with {a, b}, "%1 %s" gives "b
            // a".
            size_t k = n == 's' ? size_t(suivant - args.begin()) : size_t(n - '0');
            // A marker with no matching argument yields nothing.
            if (k < args.size()) r += *(args.begin() + k);
            if (n == 's' && suivant != args.end()) ++suivant;
            ++i;
            continue;
        }
        r += c;
    }
    return r;
}
