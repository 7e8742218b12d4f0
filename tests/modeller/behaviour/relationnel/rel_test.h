/*
** tests/modeller/behaviour/relationnel/rel_test.h  --  reads and writes the behaviour tests share
*/
#pragma once

#include "tests/modeller/screens/ecran_test.h"

#include "modeller/behaviour/comportement.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace rel_essai {

using namespace et;

// The null is built from the attribute itself, so it suits a field of whatever type is named.
inline void vider(const ii& o, const char* c, const char* a)
{
    bd_valeur v = cpt::nul(attr(c, a));
    bdut_modifier(base(), &o, attr(c, a), &v);
}

inline std::string lire(const ii& o, const char* c, const char* a) { return lire_texte(o, attr(c, a)); }

inline ii suivre(const ii& o, const char* c, const char* a)
{
    ii x{};
    cpt::lien(base(), &o, attr(c, a), &x);
    return x;
}

/* A number or boolean; -1 when null. */
inline int64_t entier(const ii& o, const char* c, const char* a)
{
    // The null test comes before the copy. At most four bytes are taken and r starts at 0, so a
    // shorter field leaves the remaining bytes zero and a longer one cannot write past r.
    bd_valeur v{};
    bdut_consulter(base(), &o, attr(c, a), &v);
    if (v.flags & BD_VAL_NUL) return -1;
    uint32_t r = 0;
    std::memcpy(&r, bd_val(&v), std::min<size_t>(sizeof r, v.type->longueur));
    return r;
}

}  // namespace rel_essai
