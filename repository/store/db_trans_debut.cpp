/*
** repository/store/db_trans_debut.cpp  --  beginning a transaction, releasing one, and the flag operations
**
** A transaction is a TRANS object with an engine context of its own, a
** copy of its parent's: callers work in the returned context and get the
** parent's back at the end.  The repository begins one per user action and
** nested ones per trigger pass, so a begin is a context copy, one object
** and a few link writes.
**
** Interface (db_trans.h, store_int.h):  db_trans_debut, db_trans_ctx,
**     db_trans_set_flags, db_trans_get_flag_40, db_trans_set_flag_800,
**     db_trans_marquer, handlers 1 and 19 of TRANS, db_trans_tracer
** Calls:  platform/base (mm_*, err_print)
*/
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <cstdarg>

namespace {

struct cellules {
    uint32_t hroot, tree, chrono;
};

const cellules& c()
{
    static const cellules c{db_cellule_noyau(DBC_TRANS, "hroot"), db_cellule_noyau(DBC_TRANS, "htrans_tree"),
                            db_cellule_noyau(DBC_TRANS, "htrans_chrono")};
    return c;
}

} // namespace

void db_trans_lier(db_contexte* ctx, db_objet trans, uint32_t quoi, db_objet valeur)
{
    uint32_t cellule = quoi == 0 ? c().hroot : quoi == 1 ? c().tree : c().chrono;
    db_slot_put(ctx, db_slot_noyau(ctx, cellule), trans, valeur ? &valeur : nullptr); ++db_generation;
}

uint32_t db_trans_trace(db_contexte* ctx) { return db_brut<db_corps_database>(ctx, ctx->racine)->trace; }

db_contexte* db_trans_ctx(db_contexte* ctx, db_objet trans)
{
    hmem h = db_tr(ctx, trans)->pcontext;
    return h ? static_cast<db_contexte*>(mm_ptr(ctx->ctx, h)) : nullptr;
}

db_contexte* db_trans_debut(db_contexte* ctx, uint32_t flags)
{
    db_arg a[1] = {flags};
    return reinterpret_cast<db_contexte*>(db_pfn_appeler(ctx, ctx->trans_courante, 19, a, 1));
}

/* 19 begin, on the parent P (the context's current transaction). */
DB_HANDLER(db_trans_debut_h)
{
    uint32_t f = uint32_t((*a)[0]);
    db_objet p = obj;
    if (db_tr(ctx, p)->nb_open == 0xFFFF) db_erreur_ram(ctx, DB_ERR_INDEX, "a transaction holds at most 65535 open children");
    bool avait_r = db_tr(ctx, p)->status & DB_TS_R;
    db_tr(ctx, p)->status |= DB_TS_R; ++db_generation;

    hmem h = mm_alloc(ctx->ctx, tag4("CTXT"), ctx->taille, 0);
    auto* n = static_cast<db_contexte*>(mm_ptr(ctx->ctx, h));
    std::memcpy(n, ctx, ctx->taille);
    n->h_self = h;
    n->parent = ctx;
    n->conflit = nullptr;
    n->reutiliser = 0;
    db_objet t;
    try {
        erreur_cadre cadre(ctx->ctx);
        t = db_new(ctx, db_obj_classe(ctx, p));
    } catch (const erreur_qor&) {
        mm_decr_refc(ctx->ctx, h);
        if (!avait_r) { db_tr(ctx, p)->status &= uint16_t(~DB_TS_R); ++db_generation; }
        throw;
    }
    n->trans_courante = t;
    auto* tb = db_tr(ctx, t);
    tb->pcontext = h;
    tb->htrans_top = (f & DB_TF_TOP) ? t : db_tr(ctx, p)->htrans_top;
    tb->status = uint16_t(f); ++db_generation;
    if (f & DB_TF_TOP) n->courant = n;
    auto* base = db_brut<db_corps_database>(ctx, ctx->racine);
    tb->no = ++base->next_trans_no;
    tb->hcurrent = t; ++db_generation;
    db_objet courant_p = db_tr(ctx, p)->hcurrent;
    if (db_trans_trace(ctx) & 0x01)
        err_print(ctx->ctx, "---------- Started : %lu on %lu\n", (unsigned long)db_tr(ctx, t)->no,
                  (unsigned long)db_tr(ctx, courant_p ? courant_p : p)->no);
    db_trans_lier(ctx, t, 0, ctx->racine);
    db_trans_lier(ctx, t, 1, p);
    db_trans_lier(ctx, t, 2, courant_p ? courant_p : p);
    if (f & DB_TF_COURANT) {
        db_tr(ctx, p)->hcurrent = t;
        db_tr(ctx, t)->status |= DB_TS_ARRETE | DB_TS_VALIDE; ++db_generation;
    } else {
        ++db_tr(ctx, p)->nb_open; ++db_generation;
    }
    if (f & DB_TF_CHARGEMENT) { db_tr(ctx, t)->status |= DB_TS_SANS_LOG; ++db_generation; }
    if (!avait_r) { db_tr(ctx, p)->status &= uint16_t(~DB_TS_R); ++db_generation; }
    return db_arg(n);
}

/* 1 release of a transaction: out of the commit order and the relations. */
DB_HANDLER(db_trans_release_h)
{
    auto* tb = db_tr(ctx, obj);
    db_objet p = tb->htrans_tree, avant = tb->htrans_chrono;
    if (p && db_tr(ctx, p)->hcurrent == obj) { db_tr(ctx, p)->hcurrent = avant ? avant : p; ++db_generation; }
    std::vector<db_objet> suivants;
    db_vec_elements(ctx, tb->hvec_trans_chrono, &suivants);
    for (db_objet s : suivants) db_trans_lier(ctx, s, 2, avant);
    db_trans_lier(ctx, obj, 0, 0);
    db_trans_lier(ctx, obj, 1, 0);
    db_trans_lier(ctx, obj, 2, 0);
    return db_pfn_appeler_herite(ctx, obj, DB_PFN_RELEASE, db_trans_release_h, a->v, a->n);
}

/* ---- flags ---- */

void db_trans_set_flags(db_contexte* ctx, uint16_t code, uint8_t bits)
{
    if (code != 64) return;
    db_objet t = db_tr(ctx, ctx->trans_courante)->hcurrent;
    if (!t) t = ctx->trans_courante;
    auto* tb = db_tr(ctx, t);
    if (bits & 0x01) {
        tb->status &= uint16_t(~DB_TS_R);
        tb->status |= DB_TS_CHARGEMENT; ++db_generation;
        return;
    }
    if (tb->status & DB_TS_ARRETE) { tb->status |= DB_TS_R; ++db_generation; }
    if (!(bits & 0x02)) { tb->status &= uint16_t(~DB_TS_CHARGEMENT); ++db_generation; }
}

uint16_t db_trans_get_flag_40(db_contexte* ctx)
{
    db_objet t = db_tr(ctx, ctx->trans_courante)->hcurrent;
    if (!t) t = ctx->trans_courante;
    return db_tr(ctx, t)->status & DB_TS_CHARGEMENT;
}

void db_trans_set_flag_800(db_contexte* ctx) { db_tr(ctx, ctx->trans_courante)->status |= DB_TS_SANS_HOOK; ++db_generation; }

void db_trans_marquer(db_contexte* ctx)
{
    db_objet t = ctx->trans_courante;
    db_tr(ctx, t)->status &= uint16_t(~DB_TS_SANS_HOOK); ++db_generation;
    for (uint32_t off : {uint32_t(offsetof(db_corps_trans, hnext_dob_in_trans)),
                         uint32_t(offsetof(db_corps_trans, hnext_dvec_in_trans))}) {
        /* Detached deltas (htrans all ones) are freed; the others keep their order. */
        db_objet* lien = reinterpret_cast<db_objet*>(static_cast<char*>(db_corps(ctx, t)) + off);
        while (db_objet v = *lien) {
            auto* d = db_dob(ctx, v);
            if (d->htrans != 0xFFFFFFFF) {
                lien = &d->hnext_in_trans;
                continue;
            }
            *lien = d->hnext_in_trans;
            d->htrans = d->hnext_in_trans = 0; ++db_generation;
            db_objet valeur = d->hlob;
            if (valeur && db_dob_charge(d) && db_est_objet(ctx, valeur)) {
                if (db_obj_pfns(ctx, valeur)->taille_elem) db_obj_release(ctx, valeur);
                else mo_free(ctx->tas, valeur);
            }
            mo_free(ctx->tas, v);
            lien = reinterpret_cast<db_objet*>(static_cast<char*>(db_corps(ctx, t)) + off);
        }
    }
}
