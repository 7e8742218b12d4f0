/*
** repository/store/db_trans_valider.cpp  --  commit, cancel, and folding finished transactions into their parent
**
** A committed transaction is folded into its parent as soon as nothing
** that depends on it is still open; cancelling drops its versions.  The
** fold walks the transaction's lists of versions from their heads, so
** each version is handed on or dropped in constant time and a commit of
** an import of ~100,000 objects is linear in the changes.  The read lock
** on an object the transaction changed goes in the same step as its
** version, while that object is at hand.
**
** Interface (db_trans.h):  db_trans_valider, db_trans_annuler; handlers 21
**     and 22 of TRANS; db_trans_fusion_regle
** Calls:  platform/base (err_print, err_flush)
*/
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"

#include <algorithm>

namespace {

const uint32_t listes[3] = {offsetof(db_corps_trans, hnext_dob_in_trans), offsetof(db_corps_trans, hnext_meta_in_trans),
                            offsetof(db_corps_trans, hnext_dvec_in_trans)};

bool ouverte(db_contexte* ctx, db_objet t)
{
    auto* tb = db_tr(ctx, t);
    return tb->nb_open > 0 || !(tb->status & DB_TS_VALIDE);
}

db_objet tete_liste(db_contexte* ctx, db_objet t, uint32_t off) { return db_lire32(db_corps(ctx, t), off); }

/* Zombies and deferred value objects of the context's transaction. */
void zombies_liberer(db_contexte* ctx)
{
    db_zombies_liberer(ctx);
    db_objet t = ctx->trans_courante;
    while (db_objet z = db_tr(ctx, t)->hnext_zombie_in_trans) {
        db_obj_release(ctx, z);
        if (db_est_objet(ctx, z) && db_tr(ctx, t)->hnext_zombie_in_trans == z) {
            /* Not freed (its block is kept): off the list all the same. */
            mo_chainer(ctx->tas, z, offsetof(db_corps_dob, htrans), 0, offsetof(db_corps_trans, hnext_zombie_in_trans));
        }
    }
}

/* Merges (or rolls back) transaction t into the one it comes after. */
void plier(db_contexte* ctx, db_objet t, bool annuler)
{
    db_contexte* ct = db_trans_ctx(ctx, t);
    db_contexte* parent = ct && ct->parent ? ct->parent : ctx;
    auto* tb = db_tr(ctx, t);
    db_objet avant = tb->htrans_chrono;
    std::vector<db_objet> suivants;
    db_vec_elements(ctx, tb->hvec_trans_chrono, &suivants);
    for (db_objet s : suivants) db_trans_lier(ctx, s, 2, avant);
    db_tr(ctx, t)->status |= DB_TS_R; ++db_generation;
    if (db_trans_trace(ctx) & 0x01) {
        if (annuler) err_print(ctx->ctx, "---------- Rolled-back : %lu\n", (unsigned long)db_tr(ctx, t)->no);
        else
            err_print(ctx->ctx, "---------- Merged : %lu onto %lu\n", (unsigned long)db_tr(ctx, t)->no,
                      (unsigned long)(avant ? db_tr(ctx, avant)->no : 0));
        err_flush(ctx->ctx);
    }
    if (!ct) ct = ctx;
    /* Walks left open in it end with it. */
    while (db_objet e = db_tr(ctx, t)->hnext_enum_in_trans) {
        db_enum_fin(ct, e);
        if (db_tr(ctx, t)->hnext_enum_in_trans == e) break;
    }
    std::vector<db_objet> logs;
    db_vec_elements(ctx, db_tr(ctx, t)->hvec_log, &logs);
    for (db_objet l : logs) db_obj_release(ct, l);
    zombies_liberer(ct);
    db_objet reprendre = annuler ? 0 : db_tr(ctx, t)->htrans_tree;

    /* Deleted objects a kept log can bring back keep their handle. */
    std::vector<db_objet> gardes;
    bool vers_racine = !annuler && avant == ctx->trans_racine;
    if (vers_racine)
        if (db_objet log = db_log_de(ctx, t)) db_log_detruits(ct, log, &gardes);
    if (vers_racine) db_version_gardes(&gardes);
    try {
        erreur_cadre cadre(ctx->ctx);
        for (uint32_t off : listes) {
            /* The records' list: the schema versions fold after it. */
            db_version_pli(off == listes[0]);
            mo_eclaireur eclaireur(ctx->tas, offsetof(db_corps_dob, hnext_in_trans));
            const bool devancer = mo_devancer_utile(ctx->tas);
            while (db_objet v = tete_liste(ctx, t, off)) {
                if (devancer) db_versions_devancer_pas(ctx, &eclaireur, v);
                /* Its lock goes while the object is at hand: an undo of a
                ** large model reads every object it then writes, and the
                ** walk of the locks after the fold would meet each cold
                ** once more.  That walk finds what t read and did not
                ** change, and the locks shared with other readers. */
                db_verrou_rendre_objet(ct, db_dob(ctx, v)->hvob, t, reprendre);
                /* The list it is on goes with it: handing it on puts it on the same list of the next. */
                const db_arg liste = off;
                if (annuler) db_pfn_appeler(ct, v, 24, nullptr, 0);
                else db_pfn_appeler(ct, v, 22, &liste, 1);
                if (db_est_objet(ctx, v) && tete_liste(ctx, t, off) == v) db_version_dechainer(ctx, v);
            }
        }
    } catch (const erreur_qor&) {
        db_version_pli(false);
        db_version_gardes(nullptr);
        try {
            erreur_cadre cadre(ctx->ctx);
            db_verrous_liberer(ct, t, reprendre);
        } catch (const erreur_qor&) {
        }
        throw;
    }
    db_version_pli(false);
    db_version_gardes(nullptr);
    db_verrous_liberer(ct, t, reprendre);
    db_obj_release(parent, t);
}

/* The children of a transaction being cancelled that are still there:
** committed onto it and not yet folded (begun as its current one, or
** waiting for a sibling they invalidated).  What they did is part of what
** it did: rolled back first, the deepest first. */
void enfants_annuler(db_contexte* ctx, db_objet t)
{
    std::vector<db_objet> enfants;
    db_vec_elements(ctx, db_tr(ctx, t)->hvec_trans_tree, &enfants);
    for (size_t i = enfants.size(); i-- > 0;) {
        db_objet e = enfants[i];
        if (!db_est_objet(ctx, e) || !db_trans_ctx(ctx, e)) continue;
        enfants_annuler(ctx, e);
        plier(ctx, e, true);
    }
}

/* The merge rule above the parent P, and the context to answer: P's, or,
** when P was committed already and has now been folded, the one it was
** begun from. */
db_contexte* regle_puis_retour(db_contexte* c0, db_objet p)
{
    bool valide = db_tr(c0, p)->status & DB_TS_VALIDE;
    db_contexte* dessus = c0->parent;
    mo_tas* tas = c0->tas;
    db_trans_fusion_regle(c0);
    return valide && dessus && !mo_est_vivant(tas, p) ? dessus : c0;
}

} // namespace

void db_trans_fusion_regle(db_contexte* ctx)
{
    db_objet r = ctx->trans_courante;
    auto seule = [&] {
        db_objet v = db_brut<db_corps_database>(ctx, ctx->racine)->hvec_trans;
        return !v || db_vec_get_nb(ctx, v) <= 1;
    };
    if (seule()) zombies_liberer(ctx);
    for (uint32_t tour = 0; tour < 1u << 20; ++tour) {
        std::vector<db_objet> suivants;
        db_vec_elements(ctx, db_tr(ctx, r)->hvec_trans_chrono, &suivants);
        if (suivants.empty()) break;
        for (db_objet s : suivants)
            if (ouverte(ctx, s)) return;
        for (db_objet s : suivants) plier(ctx, s, false);
    }
    if (r == ctx->trans_racine) {
        if (seule()) zombies_liberer(ctx);
        return;
    }
    /* A transaction committed while a child was open is foldable once that
    ** child is folded into it: its own parent's rule runs next. */
    auto* rb = db_tr(ctx, r);
    if ((rb->status & DB_TS_VALIDE) && !rb->nb_open && ctx->parent && rb->htrans_tree) {
        db_contexte* parent = db_trans_ctx(ctx, rb->htrans_tree);
        if (parent && parent->trans_courante == rb->htrans_tree) db_trans_fusion_regle(parent);
    }
}

db_contexte* db_trans_valider(db_contexte* ctx)
{
    return reinterpret_cast<db_contexte*>(db_pfn_appeler(ctx, ctx->trans_courante, 21, nullptr, 0));
}

db_contexte* db_trans_annuler(db_contexte* ctx)
{
    return reinterpret_cast<db_contexte*>(db_pfn_appeler(ctx, ctx->trans_courante, 22, nullptr, 0));
}

/* 21 commit: stopped if not yet, then put after the parent's last commit. */
DB_HANDLER(db_trans_valider_h)
{
    (void)a;
    db_objet t = obj;
    if (!(db_tr(ctx, t)->status & DB_TS_ARRETE)) {
        if (db_trans_fin(ctx, nullptr, nullptr)) db_erreur_msg(ctx, db_module_ram, DB_ERR_TRANS_ARRET, "commit of a transaction that cannot stop", nullptr);
    }
    uint32_t trace = db_trans_trace(ctx);
    uint16_t st = db_tr(ctx, t)->status;
    if ((trace & 0x04) || ((trace & 0x08) && (st & (DB_TS_TOP | DB_TS_CHARGEMENT)))) {
        err_print(ctx->ctx, "---------- Transaction contents ----------\n");
        db_trans_dump(ctx->ctx, ctx, t, (trace & 0x04) ? 0x27 : 0x2F, 1);
    }
    db_contexte* c0 = ctx->parent;
    db_objet p = db_tr(ctx, t)->htrans_tree;
    db_objet courant = db_tr(ctx, p)->hcurrent;
    if (courant != t) db_trans_lier(ctx, t, 2, courant ? courant : p);
    db_tr(ctx, p)->hcurrent = t; ++db_generation;
    if (trace & 0x01) err_print(ctx->ctx, "---------- Committed : %lu\n", (unsigned long)db_tr(ctx, t)->no);
    auto* tb = db_tr(ctx, t);
    tb->status = uint16_t((tb->status | DB_TS_VALIDE) & ~DB_TS_CHARGEMENT); ++db_generation;
    if (!(st & DB_TS_COURANT) && db_tr(ctx, p)->nb_open) { --db_tr(ctx, p)->nb_open; ++db_generation; }
    return db_arg(regle_puis_retour(c0, p));
}

/* 22 cancel: the log being built goes, the transaction is rolled back. */
DB_HANDLER(db_trans_annuler_h)
{
    (void)a;
    db_objet t = obj;
    if (db_objet log = db_log_de(ctx, t)) {
        db_tr(ctx, t)->hlog = 0;
        db_brut<db_corps_trans_log>(ctx, log)->status = 0; ++db_generation;
        db_obj_release(ctx, log);
    }
    if (db_contexte* c = ctx->conflit) {
        auto* tc = db_tr(ctx, c->trans_courante);
        if (tc->nb_open) { --tc->nb_open; ++db_generation; }
        ctx->conflit = nullptr;
    }
    db_contexte* c0 = ctx->parent;
    db_objet p = db_tr(ctx, t)->htrans_tree;
    /* The siblings this one invalidated: what they conflicted with is
    ** dropped, and their cells would point at a context about to be freed. */
    if (p) {
        std::vector<db_objet> freres;
        db_vec_elements(ctx, db_tr(ctx, p)->hvec_trans_tree, &freres);
        for (db_objet s : freres) {
            db_contexte* cs = s != t && db_est_objet(ctx, s) ? db_trans_ctx(ctx, s) : nullptr;
            if (cs && cs->conflit == ctx) cs->conflit = nullptr;
        }
    }
    uint16_t st = db_tr(ctx, t)->status;
    enfants_annuler(ctx, t);
    plier(ctx, t, true);
    if (!(st & (DB_TS_VALIDE | DB_TS_COURANT)) && db_tr(c0, p)->nb_open) { --db_tr(c0, p)->nb_open; ++db_generation; }
    /* The invalidating sibling may now be foldable into its parent too. */
    return db_arg(regle_puis_retour(c0, p));
}
