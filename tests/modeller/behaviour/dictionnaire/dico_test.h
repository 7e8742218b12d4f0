/*
** What the dictionary behaviour tests share: occurrences made in named
** transactions of the current database, read back by attribute name.
*/
#pragma once

#include "tests/modeller/screens/ecran_test.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/behaviour/dictionnaire/dictionnaire.h"
#include "modeller/targethost/cible_hote.h"

#include <cstring>
#include <string>
#include <vector>

namespace dt {

using namespace et;

inline ii ajouter(const char* c)
{
    ii o{};
    bdut_add(base(), &o, comp(c));
    return o;
}

inline void lier(const ii& o, const char* c, const char* a, const ii& cible) { et::lier(o, attr(c, a), cible); }
inline void texte(const ii& o, const char* c, const char* a, const char* t) { ecrire_texte(o, attr(c, a), t); }
inline std::string texte(const ii& o, const char* c, const char* a) { return lire_texte(o, attr(c, a)); }

inline void entier(const ii& o, const char* c, const char* a, uint32_t n) { poser(o, c, a, n); }
inline void nul(const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    v.type = attr(c, a)->pmtype;
    v.flags = BD_VAL_NUL;
    bdut_modifier(base(), &o, attr(c, a), &v);
}
/* A whole number, or -1 when null. */
inline int64_t entier(const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    bdut_consulter(base(), &o, attr(c, a), &v);
    if (v.flags & BD_VAL_NUL) return -1;
    uint32_t r = 0;
    std::memcpy(&r, bd_val(&v), std::min<size_t>(sizeof r, v.type->longueur));
    return r;
}
/* The target of a link, null when none. */
inline ii lien(const ii& o, const char* c, const char* a)
{
    ii r{};
    if (!bdut_join(base(), &o, attr(c, a), &r)) r = ii{};
    return r;
}
inline bool meme(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet == b.objet; }
inline std::vector<ii> membres(const ii& o, const char* c, const char* a)
{
    std::vector<ii> r;
    ii x{};
    ii_enum e;
    ii_enum_debut(base(), &e, 0, &o, attr(c, a), &x);
    while (ii_enum_suivant(&e)) r.push_back(x);
    ii_enum_fin(&e);
    return r;
}

/* The project's target system of that number, created when missing. */
inline ii cible(const modele& m, int32_t id)
{
    ii s{};
    if (cible_occ_trouver(id, &m.projet, &s)) return s;
    transaction([&] { cible_occ_creer(id, &m.projet, &s); });
    return s;
}

/* A domain of the project in a target system, named, in a transaction of its own. */
inline ii domaine(const modele& m, const ii& sgbd, const char* nom, const ii* logique = nullptr)
{
    ii d{};
    transaction([&] {
        d = ajouter("domaine");
        lier(d, "domaine", "le_projet", m.projet);
        if (!ii_est_nul(&sgbd)) lier(d, "domaine", "le_sgbd", sgbd);
        texte(d, "domaine", "nom", nom);
        if (logique) lier(d, "domaine", "le_domaine_logiq", *logique);
    });
    return d;
}

}  // namespace dt
