/*
** repository/api/bd_occ_attente.cpp  --  the value read that the log walks, until occurrence access lands
**
** Plain stored attributes and single-valued links of one engine object,
** read now and before the transaction.  Goes when the occurrence files
** bring the full physical read.
**
** Interface (bd.h):  bd_log_consulter_pii
*/
#include "repository/api/bd.h"
#include "repository/api/bd_log_int.h"
#include "repository/store/db_modele.h"
#include "repository/store/meta_lier.h"

#include "platform/base/mm.h"

#include <cstring>

namespace {

bool lire(db_contexte* ctx, db_objet slot, db_objet obj, void* octets, uint32_t longueur)
{
    uint8_t tampon[64] = {};
    if (!db_est_objet(ctx, obj) || !db_obj_get_rel(ctx, obj, 2)) return false;
    if (!db_slot_get(ctx, slot, obj, tampon)) return false;
    std::memcpy(octets, tampon, longueur);
    return true;
}

} // namespace

uint32_t bd_log_consulter_pii(bd_base* base, const ii* occ, const meta_attr* a, bd_valeur* v)
{
    bd_trans_ouvrir(base);
    const meta_lien* l = base->lien;
    v->type = a->pmtype;
    uint32_t n = a->pmtype ? a->pmtype->longueur : 0;
    db_objet slot = a->idb_slot < l->nb_slots ? l->slots[a->idb_slot] : 0;
    bool lisible = slot && n <= BD_LONGUEUR_MAX && (!(a->sequence & 0x01) || (a->sequence & 0x20));
    bool present = lisible && lire(base->bd, slot, occ->objet, bd_val(v), n);
    bool avant = lisible && lire(bd_log_ctx_avant(base), slot, occ->objet, bd_val_ancien(v), n);
    v->flags &= ~(BD_VAL_NUL | BD_VAL_ANCIEN_NUL | BD_VAL_CHANGE);
    if (!present) v->flags |= BD_VAL_NUL;
    if (!avant) v->flags |= BD_VAL_ANCIEN_NUL;
    bool differe = present != avant;
    if (present && avant) {
        if (a->pmtype->flags & 0x01) {
            uint32_t h1 = 0, h2 = 0;
            std::memcpy(&h1, bd_val(v), 4);
            std::memcpy(&h2, bd_val_ancien(v), 4);
            const char* t1 = h1 ? static_cast<const char*>(mm_ptr(base->ctx, h1)) : "";
            const char* t2 = h2 ? static_cast<const char*>(mm_ptr(base->ctx, h2)) : "";
            differe = h1 != h2 && std::strcmp(t1, t2) != 0;
        } else {
            differe = std::memcmp(bd_val(v), bd_val_ancien(v), n) != 0;
        }
    }
    if (differe) v->flags |= BD_VAL_CHANGE;
    if (a->pmtype->flags & 0x01) {
        uint32_t h = 0;
        if (present && (std::memcpy(&h, bd_val(v), 4), h)) mm_incr_refc(base->ctx, h);
        if (avant && (std::memcpy(&h, bd_val_ancien(v), 4), h)) mm_incr_refc(base->ctx, h);
    }
    return present ? 0 : 1;
}

int32_t bd_valider_domaine(bd_base*, const meta_attr*, bd_valeur*)
{
    return 0;
}

uint32_t bd_valider_voisins(bd_base* base, db_objet obj, const meta_attr* a)
{
    const meta_lien* l = base->lien;
    db_objet slot = a->idb_slot < l->nb_slots ? l->slots[a->idb_slot] : 0;
    if (!slot || !db_est_objet(base->bd, obj)) return 0;
    if (a->sequence & 0x20) {
        db_objet c = 0;
        return db_slot_get(base->bd, slot, obj, &c) && c ? 1 : 0;
    }
    return db_slot_get_nb(base->bd, slot, obj);
}

int bd_log_reparer_domaines(bd_base*)
{
    return 0;
}
