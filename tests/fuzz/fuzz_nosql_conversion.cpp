/*
** libFuzzer target: the Cassandra converter of qor_nosql.  The input is cut
** in two at its first NUL byte (a column-families file, then a columns
** file), each fed line by line.  Any bytes must give a text that starts with
** the header, whose every line is an occurrence, an item whose value starts
** at the 15th character, the end-of-item marker, a header line or empty;
** a refused line stops the file it belongs to, never anything else.
*/
#include "targets/nosql/nosql_conversion.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstring>
#include <functional>
#include <sstream>
#include <string>

namespace {

void lignes(std::string_view texte, const std::function<bool(std::string_view)>& f)
{
    while (!texte.empty()) {
        size_t p = texte.find('\n');
        std::string_view l = texte.substr(0, p);
        if (!f(l)) return;
        if (p == std::string_view::npos) return;
        texte.remove_prefix(p + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    std::string_view tout(reinterpret_cast<const char*>(donnees), taille);
    size_t nul = tout.find('\0');
    std::string_view familles = tout.substr(0, nul);
    std::string_view colonnes = nul == std::string_view::npos ? std::string_view() : tout.substr(nul + 1);
    nosql_convertisseur c(nullptr, "ks", "\n");
    lignes(familles, [&](std::string_view l) { return c.famille(l); });
    lignes(colonnes, [&](std::string_view l) { return c.colonne(l); });
    c.finir();
    const std::string& t = c.texte();
    verifier(t.rfind("vq_rem  --***** DO NOT MODIFY HEADER *****\n", 0) == 0);
    std::istringstream in(t);
    for (std::string l; std::getline(in, l);) {
        if (l.empty() || l.rfind("vq_rem  --", 0) == 0 || l.rfind("occurrence ", 0) == 0 || l == "_vq_e_o_t_") continue;
        verifier(l.size() >= 14 && l[13] == ' ' && l.find(' ') < 14);
        verifier(l.find('\n') == std::string::npos);
    }
    return 0;
}
