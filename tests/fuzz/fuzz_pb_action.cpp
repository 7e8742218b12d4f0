/*
** libFuzzer target: the Prototype Builder's action-language parser, which
** reads the names of actions in a model.  Any text must be accepted or
** refused; the cursor never leaves the text, the names stay within their
** table and slots (each a whole name, zero-terminated, without a delimiter
** or blank), and an accepted statement names at least its window or target.
** The same text parsed twice gives the same answer.
*/
#include "addins/pbuilder/pb_int.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstring>
#include <memory>

/* The add-in's context cell; the parser reads only the base library's character steps through it. */
pb_contexte g_pb;

namespace {

bool nom_valide(const char* nom)
{
    size_t l = strnlen(nom, ACTION_TAILLE_NOM);
    if (l >= ACTION_TAILLE_NOM) return false;
    for (size_t i = 0; i < l; ++i)
        if (nom[i] == ' ' || action_delimiteur(static_cast<unsigned char>(nom[i]))) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    /* A text of exactly its bytes and its zero, so that a read past it is caught. */
    std::unique_ptr<char[]> texte(new char[taille + 1]);
    std::memcpy(texte.get(), donnees, taille);
    texte[taille] = 0;
    const char* fin = texte.get() + std::strlen(texte.get());

    action_initialiser(texte.get());
    int32_t resultat = action_analyser();
    const action_etat& a = action_analyse;
    verifier(resultat == 0 || resultat == 1);
    verifier(a.curseur >= texte.get() && a.curseur <= fin);
    verifier(a.nb_noms >= 0 && a.nb_noms <= ACTION_NB_NOMS);
    if (resultat == 0) verifier(a.nb_noms >= 1);
    for (int32_t i = 0; i < ACTION_NB_NOMS; ++i) {
        verifier(nom_valide(a.noms[i]));
        if (i < a.nb_noms) verifier(a.noms[i][0] != 0);
        else verifier(a.noms[i][0] == 0);
    }

    action_etat avant;
    std::memcpy(&avant, &a, sizeof avant);
    action_initialiser(texte.get());
    verifier(action_analyser() == resultat);
    verifier(std::memcmp(avant.noms, a.noms, sizeof a.noms) == 0 && avant.nb_noms == a.nb_noms);
    return 0;
}
