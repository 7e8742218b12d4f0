/*
** What the relational tool tests share: the table-box scene, the centre of
** a column's row in a box, and lookups of keys and their members.
*/
#pragma once

#include "../boite_test.h"

#include "modeller/relational/tools/outils_relationnels.h"

#include "platform/base/sys_temps.h"

#include <algorithm>
#include <string>
#include <vector>

namespace essai {

/* The row of an occurrence in a box, as laid out. */
inline rect rangee_de(fen_repres* f, const ii& boite, const ii& occ)
{
    for (const boite_ligne& l : boite_lignes_lire(f, &boite))
        if (!ii_est_nul(&l.occurrence) && l.occurrence.objet == occ.objet) return l.r;
    return rect{};
}

inline point centre(const rect& r) { return point{(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2}; }

/* The key of that kind and number, null when the table has none. */
inline ii cle_de(bd_base* b, const ii& table, uint32_t genre, uint32_t numero)
{
    ii k{};
    if (cle_trouver(&k, &table, genre, numero) != 0) k.flags = II_NUL;
    (void)b;
    return k;
}

inline std::vector<ii> voisins(bd_base* b, const ii& o, const char* c, const char* a)
{
    std::vector<ii> v;
    ii x{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &o, attr(c, a), &x);
    while (ii_enum_suivant(&e)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

/* The columns holding the key's members, in member order. */
inline std::vector<std::string> colonnes_de(bd_base* b, const ii& cle)
{
    std::vector<std::string> v;
    if (ii_est_nul(&cle)) return v;
    for (const ii& m : voisins(b, cle, "combinaison", "les_comb_coln"))
        v.push_back(texte(b, suivre(b, m, "comb_coln", "le_colonne"), "colonne", "nom"));
    return v;
}

inline uint32_t entier(bd_base* b, const ii& o, const char* c, const char* a)
{
    uint32_t n = 0;
    dg::lire_entier(b, &o, attr(c, a), &n);
    return n;
}

/* The member of a key holding the column. */
inline ii membre_de(bd_base* b, const ii& cle, const ii& colonne)
{
    for (const ii& m : voisins(b, cle, "combinaison", "les_comb_coln"))
        if (suivre(b, m, "comb_coln", "le_colonne").objet == colonne.objet) return m;
    ii nul{};
    nul.flags = II_NUL;
    return nul;
}

inline bool existe(bd_base* b, const ii& o) { return !ii_est_nul(&o) && bd_pii_existe(b, &o); }

}  // namespace essai
