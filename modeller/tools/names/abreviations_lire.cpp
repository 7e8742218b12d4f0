/*
** modeller/tools/names/abreviations_lire.cpp  --  reading an abbreviation dictionary's text, and finding a word in it
**
** A dictionary is "DIC", then word and abbreviation by turns, each pair
** usually written as one line "word = abbreviation"; "//" opens a comment
** to the end of its line.  A phrase, or a word the tokenizer would split,
** is written between quotes.  Words are kept lower-cased in fixed 80-byte
** fields so that a lookup is one bisection with a byte comparison; a few
** thousand entries is the usual size.  Needs only the base library, so the
** fuzz target links this file alone.
**
** Interface (noms_codes_int.h):  abreviations_analyser, abreviations_trier,
**                                abreviation_trouver
** Calls:      platform/base (mparse, str)
*/
#include "modeller/tools/names/noms_codes_int.h"

#include "platform/base/mparse.h"
#include "platform/base/str.h"

#include <algorithm>
#include <cstring>

namespace {

struct analyseur {
    contexte_module* ctx;
    mparse* mp;
    ~analyseur() { mparse_exit(ctx, mp); }
};

bool ligne_avant(const abrev_ligne& a, const abrev_ligne& b)
{
    return std::memcmp(&a, &b, sizeof a) < 0;
}

}  // namespace

int abreviations_analyser(contexte_module* ctx, es_flux* source, std::vector<abrev_ligne>* lignes,
                          std::string* separateur)
{
    lignes->clear();
    analyseur a{ctx, mparse_init(ctx, source, "=", "//")};
    abrev_ligne ligne{};
    bool entete = false, mot_attendu = true;
    mparse_jeton j;
    while (mparse_get_token(ctx, a.mp, &j)) {
        /* The "=" between a word and its abbreviation only makes the file readable. */
        if (j.genre == MPARSE_SEPARATEUR) continue;
        if (j.genre == MPARSE_AUTRE) {
            if (separateur) *separateur = j.texte;
            return ABREV_INVALIDE;
        }
        if (j.genre == MPARSE_ERREUR || j.genre == MPARSE_HORS_LIMITE) return ABREV_INVALIDE;
        if (!entete) {
            if (j.texte != "DIC") return ABREV_INVALIDE;
            entete = true;
            continue;
        }
        if (mot_attendu) {
            str_ncpy(ctx, ligne.mot, j.texte.c_str(), sizeof ligne.mot);
        } else {
            str_ncpy(ctx, ligne.abrev, j.texte.c_str(), sizeof ligne.abrev);
            str_lower(ctx, ligne.mot);
            lignes->push_back(ligne);
            ligne = abrev_ligne{};
        }
        mot_attendu = !mot_attendu;
    }
    if (!entete) return ABREV_INVALIDE;
    if (!mot_attendu || lignes->empty()) return ABREV_INCOMPLET;
    return ABREV_LU;
}

void abreviations_trier(std::vector<abrev_ligne>* lignes)
{
    std::sort(lignes->begin(), lignes->end(), ligne_avant);
}

const abrev_ligne* abreviation_trouver(contexte_module* ctx, const std::vector<abrev_ligne>& dico, const char* texte)
{
    if (dico.empty() || !texte) return nullptr;
    abrev_ligne cle{};
    str_ncpy(ctx, cle.mot, texte, sizeof cle.mot);
    str_lower(ctx, cle.mot);
    auto mot_avant = [](const abrev_ligne& a, const abrev_ligne& b) {
        return std::memcmp(a.mot, b.mot, sizeof a.mot) < 0;
    };
    auto it = std::lower_bound(dico.begin(), dico.end(), cle, mot_avant);
    if (it == dico.end() || std::memcmp(it->mot, cle.mot, sizeof cle.mot) != 0) return nullptr;
    return &*it;
}
