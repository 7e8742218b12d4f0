/*
** libFuzzer target: the reader of a shared repository's connection string,
** which the connection dialog shows the user name and server of.  Any text
** gives a value that is a trimmed piece of the text, never running past it.
*/
#include "repository/api/bdvq.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cctype>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    std::string texte(reinterpret_cast<const char*>(donnees), taille);
    for (const char* cle : {"UID", "DBQ", ""}) {
        std::string v = bdvq_chaine_valeur(texte.c_str(), cle);
        verifier(v.size() <= texte.size());
        verifier(v.empty() || (!std::isspace(static_cast<unsigned char>(v.front())) &&
                               !std::isspace(static_cast<unsigned char>(v.back()))));
        verifier(v.find(';') == std::string::npos);
        verifier(v.empty() || texte.find(v) != std::string::npos);
    }
    return 0;
}
