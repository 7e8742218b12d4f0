/*
** libFuzzer target: prefix preferences as the registry file gives them.
** The text of a prefix reads back as typed and escapes again to itself
** once normalised; a font line is refused or read into a font, style bits
** 0-7 and a 0/1 flag, and then written and read back the same.
*/
#include "modeller/options/options.h"

#include "platform/base/gui/port.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille)
{
    const std::string s(reinterpret_cast<const char*>(octets), taille);
    const std::string tape = prefixe_desechapper(s);
    verifier(prefixe_desechapper(prefixe_echapper(tape)) == tape);
    bool bip = false;
    const std::string saisi = prefixe_saisir(tape, '*', &bip);
    verifier(saisi.size() <= PREFIXE_MAX);
    fonte f{};
    uint32_t style = 9, affiche = 9;
    if (prefixe_ligne_lire(s, &f, &style, &affiche)) {
        verifier(style <= 7 && affiche <= 1);
        fonte g{};
        uint32_t s2 = 0, a2 = 0;
        verifier(prefixe_ligne_lire(prefixe_ligne_former(f, style, affiche), &g, &s2, &a2));
        verifier(s2 == style && a2 == affiche && g.taille == f.taille && g.style == f.style);
    }
    return 0;
}
