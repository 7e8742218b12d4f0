/*
** targets/common/cible_identifiant.cpp  --  names written as the dialect reads them
**
** Coded names come from the model: a name with a blank, a sign or the
** spelling of a reserved word would break the statement it stands in, or
** change what it means.  Such a name is delimited, with the closing
** delimiter doubled inside it, so that any text comes out as one name; a
** name the model already holds between double quotes is delimited once,
** and goes into a literal (a catalogue's lookup, a system procedure's
** argument) without its quotes, as the server keeps it.
**
** Interface (cible_commun.h):  cible_mot_reserve, cible_guillemets_poser, cible_nom_a_citer, cible_identifiant,
**                              cible_nom_nu, target_quote_ident, target_bare_ident, target_quote_range
*/
#include "targets/common/cible_commun.h"

#include "platform/base/str_dyn.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

char ouvrant = '"', fermant = '"';

}  // namespace

bool cible_mot_reserve(const cible_descripteur* d, const char* nom)
{
    int32_t bas = 0, haut = d->nb_reserved_words - 1;
    while (d->reserved_words && bas <= haut) {
        int32_t milieu = (bas + haut) / 2;
        int c = strcasecmp(nom, d->reserved_words[milieu]);
        if (c == 0) return true;
        if (c < 0) haut = milieu - 1;
        else bas = milieu + 1;
    }
    return false;
}

void cible_guillemets_poser(char o, char f)
{
    ouvrant = o;
    fermant = f;
}

int cible_nom_a_citer(const cible_descripteur* d, const char* nom)
{
    if (!nom || !*nom) return 0;
    for (const char* p = nom; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        bool permis = c < 0x80 && (std::isalpha(c) || c == '_' || (p != nom && std::isdigit(c)));
        if (!permis) return 1;
    }
    return cible_mot_reserve(d, nom) ? 1 : 0;
}

namespace {

/* A coded name between double quotes (the coded-names generation encloses them so, and validation accepts
** such a name as it is) is already delimited: its inside, its doubled quotes read as one, is the name. */
bool deja_delimite(const char* nom, std::string& dedans)
{
    size_t n = std::strlen(nom);
    if (n <= 2 || nom[0] != '"' || nom[n - 1] != '"') return false;
    dedans.clear();
    for (size_t i = 1; i + 1 < n; ++i) {
        dedans += nom[i];
        if (nom[i] == '"' && nom[i + 1] == '"' && i + 2 < n) ++i;
    }
    return true;
}

}  // namespace

std::string cible_nom_nu(const char* nom)
{
    if (!nom) return {};
    std::string dedans;
    return deja_delimite(nom, dedans) ? dedans : std::string(nom);
}

std::string cible_identifiant(const cible_descripteur* d, const char* nom)
{
    if (!nom || !*nom) return {};
    std::string dedans;
    if (!deja_delimite(nom, dedans)) {
        if (!cible_nom_a_citer(d, nom)) return nom;
        dedans = nom;
    }
    std::string r(1, ouvrant);
    for (char c : dedans) {
        r += c;
        if (c == fermant) r += fermant;
    }
    r += fermant;
    return r;
}

int32_t target_quote_ident(str_dyn sortie, bd_base* db, ii*, bd_valeur* valeur, const char* parametre, void* user)
{
    auto d = static_cast<cible_descripteur*>(user);
    std::string t = cible_identifiant(d, cible_texte_valeur(db->ctx, valeur, parametre).c_str());
    if (!t.empty()) str_dyn_catn(db->ctx, sortie, t.data(), t.size());
    return 1;
}

int32_t target_bare_ident(str_dyn sortie, bd_base* db, ii*, bd_valeur* valeur, const char* parametre, void*)
{
    std::string t = cible_nom_nu(cible_texte_valeur(db->ctx, valeur, parametre).c_str());
    if (!t.empty()) str_dyn_catn(db->ctx, sortie, t.data(), t.size());
    return 1;
}

int32_t target_quote_range(str_dyn sortie, bd_base* db, ii* occ, bd_valeur* valeur, const char* parametre, void* user)
{
    auto d = static_cast<cible_descripteur*>(user);
    contexte_module* ctx = db->ctx;
    str_dyn brut = str_dyn_init(ctx, nullptr);
    try {
        reinterpret_cast<templ_fonction>(d->services[CS_TEMPL_CHECK_PLAGE])(brut, db, occ, valeur, parametre, user);
    } catch (...) {
        str_dyn_free(ctx, brut);
        throw;
    }
    std::string t(str_dyn_get_texte(ctx, brut), str_dyn_get_longueur(ctx, brut));
    str_dyn_free(ctx, brut);
    if (t.empty()) return 1;
    /* The host writes the coded name as it is, then a blank and the operator. */
    const meta_comp* c = ii_to_pmcomp(db, occ->objet);
    const meta_attr* a = c ? bd_pmattr_from_nom_tf(ctx, c, "nom_code", bd_tool_filter(ctx)) : nullptr;
    bd_valeur v{};
    std::string nom;
    if (a && !(bdut_consulter(db, occ, a, &v) & BD_VAL_NUL) && !(v.flags & BD_VAL_NUL)) {
        nom = cible_texte_valeur(ctx, &v, nullptr);
        bd_mem_incr_decr(ctx, &v, 0);
    }
    if (!nom.empty() && t.compare(0, nom.size() + 1, nom + " ") == 0) t = cible_identifiant(d, nom.c_str()) + t.substr(nom.size());
    str_dyn_catn(ctx, sortie, t.data(), t.size());
    return 1;
}
