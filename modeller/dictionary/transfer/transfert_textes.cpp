/*
** modeller/dictionary/transfer/transfert_textes.cpp  --  special-character texts: tokens,
**                                                        expansion and coded form
**
** A text keeps its tokens readable ("<Tab>x<Carriage Return><LF>") so that
** the user edits it; it becomes bytes only when a data file is written or
** read, and a parameters file keeps each token as the one byte of its code
** behind a length byte.  Headers are expanded once per concept and a
** dynamic record separator once per record: a few thousand expansions at
** most, so a linear scan of the 31 tokens is enough.
**
** Interface (transfert.h):  transfert_jetons, transfert_texte_developper,
**                           transfert_nombre_formater, transfert_texte_ecrire,
**                           transfert_texte_lire
** Calls:  platform/base (string lists, dates, files)
*/
#include "modeller/dictionary/transfer/transfert.h"
#include "modeller/dictionary/transfer/transfert_int.h"

#include "modeller/shell/shell.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/sys_str.h"
#include "platform/base/sys_temps.h"

#include <cstring>

namespace {

/* The longest prefix of `t` of at most `max` bytes that does not split a
** character of several bytes. */
std::string couper(const std::string& t, size_t max)
{
    if (t.size() <= max) return t;
    size_t n = max;
    while (n > 0 && (uint8_t(t[n]) & 0xC0) == 0x80) --n;
    return t.substr(0, n);
}

/* The code (1 to the list's size) of the token that starts at `t[i]`, with
** its length; 0 when what starts there is no token of the list. */
uint32_t jeton_a(const std::vector<std::string>& jetons, const std::string& t, size_t i, size_t* longueur)
{
    if (t[i] != '<') return 0;
    size_t fin = t.find('>', i + 1);
    if (fin == std::string::npos) return 0;
    const size_t n = fin - i + 1;
    for (size_t k = 0; k < jetons.size(); ++k)
        if (jetons[k].size() == n && t.compare(i, n, jetons[k]) == 0) {
            *longueur = n;
            return uint32_t(k + 1);
        }
    return 0;
}

}  // namespace

const std::vector<std::string>& transfert_jetons(uint32_t liste)
{
    static std::vector<std::string> fonctions, separateurs;
    std::vector<std::string>& v = liste == LISTE_JETONS_FONCTIONS ? fonctions : separateurs;
    if (v.empty()) {
        const uint32_t nb = sys_get_str_nb2(qor_ctx(), nullptr, liste);
        for (uint32_t i = 0; i < nb; ++i) {
            char t[STR_TAILLE_VALEUR] = "";
            sys_get_str_ind2(qor_ctx(), nullptr, t, sizeof t, liste, i);
            v.emplace_back(t);
        }
    }
    return v;
}

std::string transfert_nombre_formater(uint64_t compte)
{
    std::string s = std::to_string(compte);
    if (s.size() < 6) s.append(6 - s.size(), ' ');
    return s;
}

std::string transfert_texte_developper(const std::string& texte, int64_t compte, bool* dynamique)
{
    const std::vector<std::string>& jetons =
        transfert_jetons(compte >= 0 ? LISTE_JETONS_FONCTIONS : LISTE_JETONS_SEPARATEURS);
    if (dynamique) *dynamique = false;
    std::string r;
    for (size_t i = 0; i < texte.size() && r.size() < TRANSFERT_TEXTE_MAX;) {
        size_t n = 0;
        uint32_t code = jeton_a(jetons, texte, i, &n);
        if (!code) {
            r += texte[i++];
            continue;
        }
        i += n;
        if (compte >= 0 && code == JETON_NOMBRE) {
            r += transfert_nombre_formater(uint64_t(compte));
            if (dynamique) *dynamique = true;
        } else if (compte >= 0 && code == JETON_DATE) {
            date_rec d{};
            today(qor_ctx(), &d);
            char t[64] = "";
            date_to_str(qor_ctx(), &d, t, sizeof t);
            r += t;
            if (dynamique) *dynamique = true;
        } else {
            r += char(code);
        }
    }
    return couper(r, TRANSFERT_TEXTE_MAX);
}

void transfert_texte_ecrire(fichier* f, const std::string& texte, uint32_t liste)
{
    const std::vector<std::string>& jetons = transfert_jetons(liste);
    std::string code;
    for (size_t i = 0; i < texte.size();) {
        size_t n = 0;
        uint32_t c = jeton_a(jetons, texte, i, &n);
        if (c) {
            code += char(c);
            i += n;
        } else {
            code += texte[i++];
        }
    }
    code = couper(code, 255);
    const uint8_t longueur = uint8_t(code.size());
    fic_ecrire(qor_ctx(), f, &longueur, 1);
    if (longueur) fic_ecrire(qor_ctx(), f, code.data(), longueur);
}

std::string transfert_texte_lire(fichier* f, uint32_t liste)
{
    const std::vector<std::string>& jetons = transfert_jetons(liste);
    uint8_t longueur = 0;
    fic_lire(qor_ctx(), f, &longueur, 1);
    char octets[256];
    if (longueur) fic_lire(qor_ctx(), f, octets, longueur);
    std::string r;
    for (size_t i = 0; i < longueur; ++i) {
        const uint8_t b = uint8_t(octets[i]);
        if (b >= 1 && b <= jetons.size()) r += jetons[b - 1];
        else r += char(b);
    }
    return r;
}
