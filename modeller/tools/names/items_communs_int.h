/*
** modeller/tools/names/items_communs_int.h  --  what the three common-item commands share
**
** Interface:  ic::texte_de
*/
#pragma once

#include "repository/api/bd.h"

#include "platform/base/mm.h"
#include "modeller/shell/shell.h"

#include <cstring>
#include <string>

namespace ic {

/* A text attribute's value ("" when null; `nul`, when given, says which). */
inline std::string texte_de(bd_base* base, const ii& occ, const meta_attr* a, bool* nul = nullptr)
{
    bd_valeur v{};
    bdut_consulter(base, &occ, a, &v);
    std::string t;
    const bool vide = (v.flags & BD_VAL_NUL) != 0;
    if (!vide) {
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        if (h) t = static_cast<const char*>(mm_ptr(base->ctx, h));
    }
    bd_mem_incr_decr(base->ctx, &v, 0);
    if (nul) *nul = vide;
    return t;
}

}  // namespace ic
