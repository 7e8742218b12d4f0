/*
** libFuzzer target: design extracts as the exchange library reads them.  Any
** bytes are refused with a line inside the file, or read into tables whose
** names are there and whose numbers and flags are what the format allows;
** what was read, written again field by field, reads back the same.
*/
#include "platform/jd/jd_int.h"

#include "tests/fuzz/fuzz_verifier.h"

#include <algorithm>
#include <string>

namespace {

bool chiffres(const jd_texte& t)
{
    return !t.present || (!t.texte.empty() && t.texte.size() <= 9 &&
                          std::all_of(t.texte.begin(), t.texte.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

std::string champ(const jd_texte& t) { return "\t" + jd_echapper(t.texte); }

/* The extract written again, as the library's writer lays it out. */
std::string reecrire(const jd_extrait& e)
{
    std::string s = std::string(JD_ENTETE) + "\t" + std::string(JD_FORMAT) + "\t" + std::to_string(e.sgbd) + "\n";
    for (const jd_table_lue& t : e.tables) {
        s += "T" + champ(t.nom) + champ(t.nom_code) + "\n";
        for (const jd_colonne_lue& c : t.colonnes) {
            const std::string flag = !c.null_poss.present ? "" : c.null_poss.texte == "1" ? "N" : "R";
            s += "C" + champ(c.nom) + champ(c.nom_code) + champ(c.domaine) + champ(c.type) + champ(c.longueur) +
                 champ(c.nb_decimale) + "\t" + flag + "\n";
        }
    }
    return s;
}

bool egaux(const jd_texte& a, const jd_texte& b) { return a.present == b.present && a.texte == b.texte; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    const std::string octets(reinterpret_cast<const char*>(donnees), taille);
    jd_extrait e;
    uint32_t ligne = 0;
    int32_t r = jd_analyser(octets, &e, &ligne);
    const size_t nb_lignes = size_t(std::count(octets.begin(), octets.end(), '\n')) + 1;
    if (r != JD_OK) {
        verifier(r == JD_ERR_ENTETE || r == JD_ERR_LIGNE);
        verifier(ligne >= 1 && ligne <= nb_lignes);
        return 0;
    }
    verifier(e.sgbd >= 0);
    for (const jd_table_lue& t : e.tables) {
        verifier(t.nom.present && t.ligne >= 2 && t.ligne <= nb_lignes);
        for (const jd_colonne_lue& c : t.colonnes) {
            verifier(c.nom.present && c.ligne > t.ligne && c.ligne <= nb_lignes);
            verifier(chiffres(c.longueur) && chiffres(c.nb_decimale));
            verifier(!c.null_poss.present || c.null_poss.texte == "1" || c.null_poss.texte == "0");
        }
    }
    jd_extrait f;
    verifier(jd_analyser(reecrire(e), &f, &ligne) == JD_OK);
    verifier(f.sgbd == e.sgbd && f.tables.size() == e.tables.size());
    for (size_t i = 0; i < e.tables.size(); ++i) {
        const jd_table_lue &a = e.tables[i], &b = f.tables[i];
        verifier(egaux(a.nom, b.nom) && egaux(a.nom_code, b.nom_code) && a.colonnes.size() == b.colonnes.size());
        for (size_t k = 0; k < a.colonnes.size(); ++k) {
            const jd_colonne_lue &x = a.colonnes[k], &y = b.colonnes[k];
            verifier(egaux(x.nom, y.nom) && egaux(x.nom_code, y.nom_code) && egaux(x.domaine, y.domaine) &&
                     egaux(x.type, y.type) && egaux(x.longueur, y.longueur) && egaux(x.nb_decimale, y.nb_decimale) &&
                     egaux(x.null_poss, y.null_poss));
        }
    }
    return 0;
}
