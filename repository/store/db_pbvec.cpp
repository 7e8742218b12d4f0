/*
** repository/store/db_pbvec.cpp  --  the paged vectors' handler module (kinds only)
**
** Declares the four paged-vector kinds so that their tables have the
** right shape (PBVEC adds the `nb` and `flags2` slots).  Until the paged
** handlers are installed here, a paged vector behaves as a plain vector
** whose elements start after its 12-byte body, and keeps the plain
** vector's limit of 8191 elements.
**
** Interface (store_int.h):  db_module_pagines
*/
#include "repository/store/store_int.h"

namespace {

enum : uint16_t { K_LBSV, K_LBV, K_PBV, K_PBSV, K_NB };

const db_genre_def genres[K_NB] = {
    {K_LBSV, tag4("LBSV"), 0}, {K_LBV, tag4("LBV "), 0}, {K_PBV, tag4("PBV "), 0}, {K_PBSV, tag4("PBSV"), 0},
};

} // namespace

db_pfns* db_module_pagines(db_contexte* bd, uint32_t tag, db_pfns* base)
{
    static db_pfns_ligne lignes[K_NB];
    static bool prets = false;
    if (!prets) {
        db_lignes_construire(genres, K_NB, lignes);
        prets = true;
    }
    return db_pfns_creer(bd, lignes, K_NB, tag, base, nullptr);
}
