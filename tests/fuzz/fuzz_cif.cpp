/*
** libFuzzer target: Uniface CIF files as the reverse run reads them.  Any
** bytes are cut into lines (none longer than the kept length, Ctrl-Z the
** end), lines into logical records (never at the size limit), and every
** record into tokens and properties to its end: each step moves on, the
** tokens keep their size, the values their limit, and the value parsers
** give numbers that agree with their validity.
*/
#include "addins/uniface/cif_lire.h"

#include "tests/fuzz/fuzz_verifier.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

void enreg_analyser(const std::string& texte)
{
    std::string jeton, valeur;
    const char* t = cif_jeton_lire(texte.c_str(), &jeton);
    if (!t) return;
    verifier(!jeton.empty() && jeton.size() <= CIF_JETON_MAX);
    t = cif_jeton_lire(t, &jeton);
    if (!t) return;
    std::string nom = jeton, qualifiant, premier, second;
    if (cif_nom_qualifie(&nom, &qualifiant)) verifier(nom.size() + qualifiant.size() <= jeton.size());
    if (cif_relation_noms(jeton, &premier, &second)) verifier(premier.size() + second.size() + 2 == jeton.size());
    const char* fin = texte.c_str() + texte.size();
    for (int tours = 0; t; ++tours) {
        verifier(tours <= int(texte.size()) + 1);
        int code = 0;
        const char* avant = t;
        t = cif_propriete_lire(t, &code, &jeton, &valeur);
        if (!t) break;
        verifier(t >= avant && t <= fin);
        verifier(valeur.size() <= CIF_ENREG_MAX);
        if (code == CIF_P_AUCUNE) {
            /* A reader rejects the record here; the names of a list are read the way F is. */
            while ((t = cif_nom_lire(t, &jeton))) verifier(jeton.size() <= CIF_JETON_MAX);
            break;
        }
        verifier(code == CIF_P_FIN || code == CIF_P_INCONNUE || code == '@' || cif_declencheur(code) ||
                 (code >= 'B' && code <= 'Z') || (code >= CIF_P_EB && code <= CIF_P_EY));
        std::string lettres;
        uint32_t longueur = 0, decimales = 0;
        if (cif_format_lire(valeur, &lettres, &longueur, &decimales) && longueur)
            verifier(longueur >= decimales && !lettres.empty());
        nombre_lire(valeur.c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    size_t pos = 0;
    cif_lecteur l;
    cif_lecture_init(&l, [&](char* t, size_t n) {
        /* Short blocks too: a file is read in pieces of any size. */
        size_t k = std::min({n, taille - pos, size_t(7919)});
        std::memcpy(t, donnees + pos, k);
        pos += k;
        return k;
    });
    const void* ctrl_z = std::memchr(donnees, 26, taille);
    const size_t utiles = ctrl_z ? size_t(static_cast<const uint8_t*>(ctrl_z) - donnees) : taille;
    cif_enreg e;
    std::string ligne;
    uint32_t lignes = 0;
    while (cif_ligne_lire(&l, &ligne)) {
        verifier(ligne.size() <= CIF_LIGNE_MAX);
        verifier(l.ligne == ++lignes);
        verifier(cif_octets_lus(&l) <= taille);
        if (ligne.empty() || ligne[0] == '*') continue;
        if (ligne[0] != '-' && !e.suite) {
            enreg_analyser(e.texte);
            cif_enreg_vider(&e);
        }
        const size_t avant = e.texte.size();
        const bool tiret = ligne[0] == '-';
        cif_ligne_ajouter(&e, ligne.data() + (tiret ? 1 : 0), ligne.size() - (tiret ? 1 : 0));
        verifier(e.texte.size() < CIF_ENREG_MAX);
        verifier(e.texte.size() >= avant);
    }
    verifier(lignes <= utiles);
    enreg_analyser(e.texte);
    return 0;
}
