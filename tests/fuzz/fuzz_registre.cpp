/*
** libFuzzer target: the registry stand-in's file, which a person may edit.
** Any bytes must load (lines that cannot be read are skipped), and what
** loaded must be written and read back the same; the texts of another
** platform's character set must convert within their buffer.
*/
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/winsvc/registre_int.h"
#include "tests/fuzz/fuzz_fichier.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

bool memes(const reg_magasin& a, const reg_magasin& b)
{
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first || i->second.chemin != j->second.chemin) return false;
        if (i->second.valeurs.size() != j->second.valeurs.size()) return false;
        for (auto x = i->second.valeurs.begin(), y = j->second.valeurs.begin(); x != i->second.valeurs.end(); ++x, ++y)
            if (x->first != y->first || x->second.nom != y->second.nom || x->second.type != y->second.type ||
                x->second.octets != y->second.octets)
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static contexte_module* ctx = [] {
        contexte_module* c = edc_init(0, nullptr);
        /* Skipped lines are traced: not to the fuzzer's output. */
        err_set_sortie([](const char*) {});
        return c;
    }();
    static const std::string fichier = fichier_de_travail("fuzz_registre", ".txt");
    static const std::string copie = fichier_de_travail("fuzz_registre", ".bis");
    size_t avant = mm_nb_blocs();
    {
        std::FILE* f = std::fopen(fichier.c_str(), "wb");
        verifier(f != nullptr);
        if (taille) std::fwrite(donnees, 1, taille, f);
        std::fclose(f);
        reg_magasin lu, relu;
        verifier(reg_lire_fichier(fichier, lu));
        reg_ecrire_fichier(copie, lu);
        verifier(reg_lire_fichier(copie, relu));
        verifier(memes(lu, relu));
    }
    {
        char texte[64] = {};
        size_t n = std::min(taille, sizeof texte - 1);
        if (n) std::memcpy(texte, donnees, n);
        size_t l = str_nxlate(ctx, texte, 1 + (taille ? donnees[0] % sizeof texte : 0));
        verifier(l < sizeof texte && std::strlen(texte) == l);
    }
    verifier(mm_nb_blocs() == avant);
    return 0;
}
