/*
** repository/store/db_trans.cpp  --  the transactions' handler module (kinds only)
**
** Declares the transaction kinds: TRANS adds the five transaction
** operations (19 begin, 20 stop, 21 commit, 22 cancel, 23 revert), which
** stay the default handler until the transaction layer installs them here.
**
** Interface (store_int.h):  db_module_trans
*/
#include "repository/store/store_int.h"

namespace {

enum : uint16_t { K_TRN, K_TRNL, K_NB };

const db_genre_def genres[K_NB] = {
    {K_TRN, tag4("TRN "), 5},
    {K_TRNL, tag4("TRNL"), 0},
};

} // namespace

db_pfns* db_module_trans(db_contexte* bd, uint32_t tag, db_pfns* base)
{
    static db_pfns_ligne lignes[K_NB];
    static bool prets = false;
    if (!prets) {
        db_lignes_construire(genres, K_NB, lignes);
        prets = true;
    }
    return db_pfns_creer(bd, lignes, K_NB, tag, base, nullptr);
}
