/*
** modeller/tools/names/nom_code_construire.cpp  --  turning a template's text into a coded name
**
** Abbreviate (the whole text, then the longest leading phrase, then word by
** word), keep a fixed number of characters of each word, join with "_",
** cut to the rule's length, put the rule's replacement for "_", make it
** unique among the names already given under the same parent (letter case
** ignored), then apply the rule's case and, for tables and columns, the
** quotes.  Limits count characters, never cutting inside a UTF-8 sequence.
** Typical load: one call per occurrence, tens of thousands in a large
** model, so the used names stay sorted and are searched by bisection.
**
** Interface (noms_codes_int.h):  nom_code_reserver, nom_code_suffixer, nom_code_construire
** Calls:      abreviations.cpp, platform/base (str), repository/api (values)
*/
#include "modeller/tools/names/noms_codes_int.h"

#include "modeller/shell/shell.h"

#include "platform/base/str.h"

#include <algorithm>
#include <cstring>

namespace {

bool avant_sans_casse(const std::string& a, const std::string& b)
{
    return str_compare(qor_ctx(), a.c_str(), b.c_str(), STR_SANS_CASSE, 0) < 0;
}

/* The first `n` characters of `texte`, never more than 240 bytes. */
std::string premiers_car(const std::string& texte, size_t n)
{
    contexte_module* ctx = qor_ctx();
    const char* p = texte.c_str();
    for (size_t i = 0; i < n && *p; ++i) p = str_next(ctx, p);
    std::string s = texte.substr(0, size_t(p - texte.c_str()));
    if (s.size() > NC_TEXTE_MAX) {
        char t[NC_TEXTE_MAX + 1];
        str_ncpy(ctx, t, s.c_str(), sizeof t);
        s = t;
    }
    return s;
}

/* The next word at or after `p`: its start and end (end excluded); false when none. */
bool mot_suivant(const char* texte, size_t n, size_t p, const char* delimiteurs, size_t* s, size_t* e)
{
    contexte_module* ctx = qor_ctx();
    while (p < n && car_delimiteur_est(texte + p, delimiteurs)) p = size_t(str_next(ctx, texte + p) - texte);
    if (p >= n) return false;
    *s = p;
    while (p < n && !car_delimiteur_est(texte + p, delimiteurs)) p = size_t(str_next(ctx, texte + p) - texte);
    *e = p;
    return true;
}

bool est_table_ou_colonne(const meta_comp* c)
{
    return c && c->nom && (std::strcmp(c->nom, "table") == 0 || std::strcmp(c->nom, "colonne") == 0);
}

}  // namespace

int nom_code_reserver(noms_utilises* ensemble, const std::string& nom)
{
    auto it = std::lower_bound(ensemble->noms.begin(), ensemble->noms.end(), nom, avant_sans_casse);
    if (it != ensemble->noms.end() && !avant_sans_casse(nom, *it)) return 0;
    ensemble->noms.insert(it, nom);
    return 1;
}

void nom_code_suffixer(uint32_t longueur, std::string* nom, noms_utilises* ensemble)
{
    contexte_module* ctx = qor_ctx();
    std::string base = *nom;
    for (uint32_t n = 1;; ++n) {
        std::string chiffres = std::to_string(n);
        std::string t;
        if (chiffres.size() > longueur) {
            /* Past the numbers the length can hold, the number alone: longer
            ** than the rule allows, but unique, where a shortened one would
            ** repeat forever. */
            t = chiffres;
        } else {
            /* The number takes the place of as many characters, not bytes: a
            ** name ending in accented letters keeps its length.  The whole
            ** stays within a text's bytes. */
            char b[NC_TEXTE_MAX + 1];
            str_ncpy(ctx, b, premiers_car(base, longueur - chiffres.size()).c_str(),
                     NC_TEXTE_MAX + 1 - chiffres.size());
            t = std::string(b) + chiffres;
        }
        if (nom_code_reserver(ensemble, t)) {
            *nom = t;
            return;
        }
    }
}

int nom_code_construire(const noms_codes_ctx* r, bd_valeur* valeur, const char* delimiteurs, const char* texte,
                        const noms_codes_regle& regle, noms_utilises* ensemble)
{
    contexte_module* ctx = qor_ctx();
    valeur->type = regle.attr_nom_code ? regle.attr_nom_code->pmtype : nullptr;
    valeur->flags = BD_VAL_NUL;
    if (!texte || !*texte) return 0;
    char t[NC_TEXTE_MAX + 1];
    str_ncpy(ctx, t, texte, sizeof t);
    size_t n = std::strlen(t), p = 0, fin = 0;
    std::string resultat;
    bool premier = true, phrase_faite = false;
    while (fin < n) {
        char mot[NC_TEXTE_MAX + 1];
        bool dernier = false;
        if (premier) {
            str_ncpy(ctx, mot, t, sizeof mot);
            dernier = abreviation_chercher(r, mot) == 0;
        }
        if (!dernier) {
            if (!phrase_faite) {
                abreviation_expression_remplacer(r, t, delimiteurs);
                n = std::strlen(t);
                phrase_faite = true;
            }
            size_t s = 0, e = 0;
            if (!mot_suivant(t, n, p, delimiteurs, &s, &e)) break;
            if (p != 0) resultat += "_";
            str_ncpy(ctx, mot, std::string(t + s, e - s).c_str(), sizeof mot);
            abreviation_chercher(r, mot);
            p = fin = e;
        }
        premier = false;
        resultat += premiers_car(mot, regle.car_par_mot);
        if (dernier) break;
    }
    if (resultat.empty()) return 0;
    resultat = premiers_car(resultat, regle.longueur);
    std::string nom;
    for (char c : resultat) {
        if (c == '_') nom += regle.remplacement;
        else nom += c;
    }
    if (nom.empty()) return 0;
    int suffixe = 0;
    if (!nom_code_reserver(ensemble, nom)) {
        nom_code_suffixer(regle.longueur, &nom, ensemble);
        suffixe = 1;
    }
    std::vector<char> b(nom.size() + 3, '\0');
    std::memcpy(b.data(), nom.c_str(), nom.size());
    if (regle.casse == NC_CASSE_MAJ) str_upper(ctx, b.data());
    else if (regle.casse == NC_CASSE_MIN) str_lower(ctx, b.data());
    nom = b.data();
    if (r->guillemets == 1 && est_table_ou_colonne(regle.comp)) nom = "\"" + nom + "\"";
    if (valeur->type) {
        str_to_chaine(ctx, bd_val(valeur), nom.c_str());
        valeur->flags = 0;
    }
    return suffixe;
}
