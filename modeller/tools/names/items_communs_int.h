/*
** modeller/tools/names/items_communs_int.h  --  what the three common-item commands share
**
** Interface:  ic::texte_de
*/
#pragma once

#include "repository/api/bd.h"

#include "platform/base/mm.h"
#include "modeller/behaviour/comportement.h"
#include "modeller/shell/shell.h"

#include <cstring>
#include <string>

namespace ic {

/* A text attribute's value ("" when null; `nul`, when given, says which). */
inline std::string texte_de(bd_base* base, const ii& occ, const meta_attr* a, bool* nul = nullptr)
{
    return cpt::lire_texte(base, &occ, a, nul);
}

}  // namespace ic
