/*
** modeller/dictionary/transfer/transfert_lecteur.cpp  --  cutting a transfer data file into values
**
** Separators are found by one running count of matched bytes each: a byte
** that breaks a partial match sets its count back to zero and is not tried
** again as a first byte, so "AAB" holds no "AB" for this reader.  That is
** the rule the files exchanged so far were read by; changing it would read
** some of them differently.  Values are never escaped, so the first
** complete separator ends a value.  Every position stays within the data:
** a file cut anywhere ends a value, a record or the reading, never more.
**
** Interface (transfert_lecteur.h):  lecteur_valeur, lecteur_texte, lecteur_separateur,
**                                   lecteur_sauter, lecteur_fin_concept, lecteur_champ_lire
** Calls:  nothing but the standard library
*/
#include "modeller/dictionary/transfer/transfert_lecteur.h"

#include <algorithm>

namespace {

constexpr size_t VALEUR_MAX = 240;

/* One separator's running match. */
struct suivi {
    const std::string* sep;
    size_t n = 0;
    /* Feeds one byte; true when the separator is now complete. */
    bool avancer(char c)
    {
        if (sep->empty()) return false;
        if (c == (*sep)[n]) {
            if (++n == sep->size()) return true;
            return false;
        }
        n = 0;
        return false;
    }
};

}  // namespace

bool lecteur_valeur(transfert_lecteur* l, size_t max, std::string* valeur)
{
    const size_t debut = l->position;
    suivi s[3] = {{&l->sep_champ}, {&l->sep_enreg}, {&l->sep_concept}};
    const int32_t statuts[3] = {LECT_SEP_CHAMP, LECT_SEP_ENREG, LECT_SEP_CONCEPT};
    size_t i = debut;
    size_t longueur = 0;
    l->statut = LECT_FIN_FICHIER;
    for (;;) {
        if (i - debut >= max && max > 0) {
            longueur = max;
            l->statut = LECT_MAX;
            break;
        }
        if (i >= l->donnees.size()) {
            longueur = i - debut;
            l->statut = LECT_FIN_FICHIER;
            break;
        }
        const char c = l->donnees[i++];
        bool fini = false;
        for (int k = 0; k < 3 && !fini; ++k)
            if (s[k].avancer(c)) {
                longueur = i - debut - s[k].sep->size();
                l->statut = statuts[k];
                fini = true;
            }
        if (fini) break;
    }
    l->position = debut + longueur;
    valeur->assign(l->donnees, debut, longueur);
    return longueur > 0;
}

bool lecteur_texte(transfert_lecteur* l, size_t max, std::string* valeur)
{
    valeur->clear();
    size_t i = l->position;
    const std::string& d = l->donnees;
    if (!l->debut_texte.empty()) {
        suivi marque{&l->debut_texte}, enreg{&l->sep_enreg};
        for (;;) {
            if (i >= d.size()) {
                l->statut = LECT_FIN_FICHIER;
                l->position = i;
                return false;
            }
            const char c = d[i++];
            if (marque.avancer(c)) break;
            if (enreg.avancer(c)) {
                /* The record ends here: the separator is left for the caller to find. */
                l->statut = LECT_SEP_ENREG;
                l->position = i - l->sep_enreg.size();
                return false;
            }
        }
        l->statut = LECT_DEBUT_TEXTE;
    }
    const size_t debut = i;
    suivi fin{&l->fin_texte};
    bool sauter_marque = false;
    for (;;) {
        if (l->longueur_fixe && max > 0 && i - debut >= max) {
            l->statut = LECT_MAX;
            valeur->assign(d, debut, i - debut);
            sauter_marque = !l->fin_texte.empty();
            break;
        }
        if (i >= d.size()) {
            l->statut = LECT_FIN_FICHIER;
            valeur->assign(d, debut, i - debut);
            break;
        }
        const char c = d[i++];
        if (fin.avancer(c)) {
            l->statut = LECT_FIN_TEXTE;
            valeur->assign(d, debut, i - debut - l->fin_texte.size());
            break;
        }
    }
    l->position = i;
    if (sauter_marque && !lecteur_sauter(l, l->fin_texte.size())) l->statut = LECT_INVALIDE;
    return !valeur->empty();
}

int32_t lecteur_separateur(transfert_lecteur* l)
{
    const std::string* seps[3] = {&l->sep_champ, &l->sep_enreg, &l->sep_concept};
    const int32_t statuts[3] = {LECT_SEP_CHAMP, LECT_SEP_ENREG, LECT_SEP_CONCEPT};
    bool vivant[3];
    for (int k = 0; k < 3; ++k) vivant[k] = !seps[k]->empty();
    size_t i = l->position;
    for (size_t n = 0;; ++n) {
        if (!vivant[0] && !vivant[1] && !vivant[2]) {
            l->statut = LECT_RIEN;
            return l->statut;
        }
        if (i + n >= l->donnees.size()) {
            l->position = l->donnees.size();
            l->statut = LECT_FIN_FICHIER;
            return l->statut;
        }
        const char c = l->donnees[i + n];
        for (int k = 0; k < 3; ++k) {
            if (!vivant[k]) continue;
            if ((*seps[k])[n] != c) {
                vivant[k] = false;
                continue;
            }
            if (n + 1 == seps[k]->size()) {
                l->position = i + n + 1;
                l->statut = statuts[k];
                return l->statut;
            }
        }
    }
}

bool lecteur_sauter(transfert_lecteur* l, size_t n)
{
    if (n > l->donnees.size() - l->position) return false;
    l->position += n;
    return true;
}

bool lecteur_fin_concept(transfert_lecteur* l, size_t pied_concept, size_t pied_fichier)
{
    const size_t position = l->position;
    const int32_t statut = l->statut;
    auto remettre = [&] {
        l->position = position;
        l->statut = statut;
        return false;
    };
    if (!lecteur_sauter(l, pied_concept)) return remettre();
    const size_t apres_pied = l->position;
    if (lecteur_separateur(l) == LECT_SEP_CONCEPT) return true;
    l->position = apres_pied;
    if (!lecteur_sauter(l, pied_fichier)) return remettre();
    if (l->position >= l->donnees.size()) {
        l->statut = LECT_FIN_FICHIER;
        return true;
    }
    return remettre();
}

bool lecteur_champ_lire(transfert_lecteur* l, const champ_lu& c, size_t pied_concept, size_t pied_fichier,
                        std::string* valeur)
{
    bool lu;
    if (c.texte) {
        lu = lecteur_texte(l, l->longueur_fixe ? size_t(std::max<int32_t>(c.longueur, 0)) : 0, valeur);
    } else {
        size_t max = VALEUR_MAX + c.prefixe_long + c.suffixe_long + pied_concept + pied_fichier;
        if (l->longueur_fixe) max = size_t(std::max<int32_t>(c.longueur, 0));
        lu = l->longueur_fixe && max == 0 ? (valeur->clear(), false) : lecteur_valeur(l, max, valeur);
    }
    if (l->statut == LECT_INVALIDE) return false;
    lecteur_separateur(l);
    if (!lu) return false;
    /* Footers written after the concept's or the file's last value. */
    if (!c.texte) {
        size_t pied = 0;
        if (l->statut == LECT_SEP_CONCEPT) pied = pied_concept;
        else if (l->statut == LECT_FIN_FICHIER) pied = pied_concept + pied_fichier;
        valeur->resize(valeur->size() > pied ? valeur->size() - pied : 0);
    }
    if (l->longueur_fixe && (c.texte || c.suffixe)) {
        size_t fin = valeur->find_last_not_of(' ');
        size_t garder = fin == std::string::npos ? 0 : fin + 1;
        if (c.points && !c.suffixe && garder < valeur->size()) ++garder;
        valeur->resize(garder);
    }
    if (c.prefixe_long + c.suffixe_long >= valeur->size()) {
        valeur->clear();
    } else {
        *valeur = valeur->substr(c.prefixe_long, valeur->size() - c.prefixe_long - c.suffixe_long);
    }
    if (!c.texte && valeur->size() > VALEUR_MAX) valeur->resize(VALEUR_MAX);
    const bool blancs = valeur->find_first_not_of(' ') == std::string::npos;
    if (blancs && !(c.texte && !c.points)) valeur->clear();
    if (c.points && std::count(valeur->begin(), valeur->end(), ' ') % 2 != 0) l->statut = LECT_INVALIDE;
    return !valeur->empty();
}
