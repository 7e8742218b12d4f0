/*
** repository/api/bdut_int.h  --  private: what the search, naming and copy utilities share
*/
#pragma once

#include "repository/api/bd.h"

#include <vector>

/* The concept's collection whose keys (members with a non-zero ordre_tri)
** are the attribute alone and which sorts under the owner's concept (or
** has no sort direction); the first such, or null. */
const meta_coll* bdut_coll_de_cle(bd_base* base, const meta_comp* comp, const meta_attr* cle, const ii* proprietaire);
/* The key attributes of a collection (non-zero ordre_tri), in order. */
std::vector<const meta_attr*> bdut_cles_de(const meta_coll* coll);
