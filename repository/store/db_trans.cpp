/*
** repository/store/db_trans.cpp  --  the transactions' handler module
**
** Declares the transaction kinds: TRANS adds the five transaction
** operations (19 begin, 20 stop, 21 commit, 22 cancel, 23 revert, in the
** db_trans_* and db_log_* files) and its release; TRANS_LOG its release.
**
** Interface (store_int.h):  db_module_trans
** Interface (db_trans.h):   db_vob_plan_change, db_slot_rang_bit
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
    uint16_t kind = 0;
    db_pfns* t = db_pfns_creer_genres(bd, genres, K_NB, tag, base, &kind);
    if (!t) return nullptr;
    if (kind == K_TRN) {
        t->pfn[DB_PFN_RELEASE] = db_trans_release_h;
        t->pfn[19] = db_trans_debut_h;
        t->pfn[20] = db_trans_fin_h;
        t->pfn[21] = db_trans_valider_h;
        t->pfn[22] = db_trans_annuler_h;
        t->pfn[23] = db_trans_revert_h;
    } else {
        t->pfn[DB_PFN_RELEASE] = db_log_release;
    }
    return t;
}

const uint8_t* db_vob_plan_change(db_contexte* ctx, db_objet obj)
{
    db_objet rec = db_obj_record(ctx, obj);
    if (!rec) return nullptr;
    db_pfns* t = db_obj_pfns(ctx, rec);
    if (!(t->flags & DB_PF_BITS)) return nullptr;
    return static_cast<const uint8_t*>(db_corps(ctx, rec)) + t->offset_bits + db_pf_octets_plan(t);
}

uint32_t db_slot_rang_bit(db_contexte* ctx, db_objet slot)
{
    return static_cast<db_corps_slot*>(db_corps(ctx, db_obj_record(ctx, slot)))->sequence;
}
