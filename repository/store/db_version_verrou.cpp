/*
** repository/store/db_version_verrou.cpp  --  read locks of transactions on versioned objects
**
** A sibling that read what a stopping transaction changed is invalidated;
** the read locks are how the stop finds out.  An object read by one
** transaction (the common case) records it in two words of its own and
** costs no allocation; only an object read by several transactions at
** once gets RLOCK records.  Objects a transaction itself changed, and the
** root's reads, take no lock at all.
**
** Interface (db_trans.h, store_int.h):  db_obj_rlock_cible,
**     db_rlock_prendre, db_rlock_rendre, db_rlock_tient,
**     db_verrou_lecture, db_verrou_lecture_version, db_verrou_lecture_tenu,
**     db_verrou_lecture_assurer, db_verrous_liberer,
**     db_verrou_rendre_objet, db_verrous_objet_liberer,
**     db_trans_statut_verrou
*/
#include "repository/store/store_int.h"

namespace {

constexpr uint32_t OFF_RL = offsetof(db_corps_vob, htrans_rlock);
constexpr uint32_t OFF_LISTE_RL = offsetof(db_corps_vob, hnext_rlocked_vob_in_trans);
constexpr uint32_t TETE_VOB = offsetof(db_corps_trans, hnext_rlocked_vob_in_trans);
constexpr uint32_t TETE_RLOCK = offsetof(db_corps_trans, hnext_rlock_in_trans);
constexpr uint32_t OFF_R_VOB = offsetof(db_corps_rlock, hvob);
constexpr uint32_t OFF_R_TRANS = offsetof(db_corps_rlock, htrans);

db_corps_vob* vob(db_contexte* ctx, db_objet o) { return db_brut<db_corps_vob>(ctx, o); }
db_corps_rlock* rl(db_contexte* ctx, db_objet o) { return db_brut<db_corps_rlock>(ctx, o); }

/* porte_verrous, valeur_schema, prise_directe and rendre are forced inline:
** every locked read and every step of a fold asks them, and a call each
** costs more than their tests. */
[[gnu::always_inline]] inline bool porte_verrous(db_contexte* ctx, db_objet o)
{
    return db_est_objet(ctx, o) && db_est_delta(ctx, o) && db_obj_pfns(ctx, o)->longueur >= sizeof(db_corps_vob);
}

void rlock_ajouter(db_contexte* ctx, db_objet o, db_objet trans)
{
    db_objet r = db_new(ctx, ctx->classes[DBC_RLOCK]);
    mo_chainer(ctx->tas, r, OFF_R_VOB, o, OFF_LISTE_RL);
    mo_chainer(ctx->tas, r, OFF_R_TRANS, trans, TETE_RLOCK);
}

void rlock_ote(db_contexte* ctx, db_objet r)
{
    mo_chainer(ctx->tas, r, OFF_R_VOB, 0, OFF_LISTE_RL);
    mo_chainer(ctx->tas, r, OFF_R_TRANS, 0, TETE_RLOCK);
    mo_free(ctx->tas, r);
}

/* true when the value of `o`'s version is a schema record: reading one
** takes no lock. */
[[gnu::always_inline]] inline bool valeur_schema(db_contexte* ctx, db_objet o)
{
    const db_corps_dob* d = db_dob(ctx, o);
    return d->hlob && db_dob_charge(d) && db_est_objet(ctx, d->hlob) && (db_obj_pfns(ctx, d->hlob)->flags & DB_PF_SCHEMA);
}

/* true when db_rlock_prendre(o, trans) on `o` with its own words free takes
** them for `trans` (not null): a transaction that locks, an object that
** carries locks and whose value is not a schema record. */
[[gnu::always_inline]] inline bool prise_directe(db_contexte* ctx, db_objet o, db_objet trans)
{
    return !(db_tr(ctx, trans)->status & DB_TS_SANS_VERROU) && o != trans && porte_verrous(ctx, o) &&
           !valeur_schema(ctx, o);
}

/* Gives up the lock `o` holds in its own words (handing it to `reprendre`
** when not null): what db_rlock_prendre would do once the words are free,
** done as one move when it would take them. */
[[gnu::always_inline]] inline void rendre(db_contexte* ctx, db_objet o, db_objet reprendre)
{
    if (reprendre && prise_directe(ctx, o, reprendre)) {
        mo_chainer(ctx->tas, o, OFF_RL, reprendre, TETE_VOB);
        return;
    }
    mo_chainer(ctx->tas, o, OFF_RL, 0, TETE_VOB);
    if (reprendre) db_rlock_prendre(ctx, o, reprendre);
}

} // namespace

db_objet db_obj_rlock_cible(db_contexte* ctx, db_objet obj, db_objet valeur)
{
    if (valeur && porte_verrous(ctx, valeur) && (db_dob(ctx, valeur)->status & DB_DOB_DETRUIT)) return valeur;
    if (db_trans_statut_verrou(ctx) & DB_TS_R) return ctx->trans_courante;
    if (!db_est_objet(ctx, obj) || !db_est_delta(ctx, obj)) return obj;
    return db_dob(ctx, obj)->hvob;
}

void db_rlock_prendre(db_contexte* ctx, db_objet obj, db_objet trans)
{
    if (!trans || (db_tr(ctx, trans)->status & DB_TS_SANS_VERROU)) return;
    if (obj == trans) {
        /* Locked at the level of the transaction: as if it had read everything. */
        db_tr(ctx, trans)->status |= DB_TS_VERROU_GLOBAL; ++db_generation;
        return;
    }
    if (!porte_verrous(ctx, obj) || valeur_schema(ctx, obj)) return;
    auto* b = vob(ctx, obj);
    if (b->htrans_rlock == trans) return;
    if (!b->htrans_rlock && !b->hnext_rlocked_vob_in_trans) {
        mo_chainer(ctx->tas, obj, OFF_RL, trans, TETE_VOB);
        return;
    }
    if (b->htrans_rlock) {
        /* A second reader: the first one's lock becomes a record too. */
        db_objet autre = b->htrans_rlock;
        mo_chainer(ctx->tas, obj, OFF_RL, 0, TETE_VOB);
        rlock_ajouter(ctx, obj, autre);
    } else if (db_rlock_tenu(ctx, b, trans)) {
        return;
    }
    rlock_ajouter(ctx, obj, trans);
}

void db_rlock_rendre(db_contexte* ctx, db_objet obj, db_objet trans)
{
    if (!porte_verrous(ctx, obj)) return;
    auto* b = vob(ctx, obj);
    if (b->htrans_rlock) {
        if (b->htrans_rlock == trans) mo_chainer(ctx->tas, obj, OFF_RL, 0, TETE_VOB);
        return;
    }
    db_objet r = b->hnext_rlocked_vob_in_trans;
    while (r && rl(ctx, r)->htrans != trans) r = rl(ctx, r)->hnext_in_vob;
    if (!r) return;
    rlock_ote(ctx, r);
    b = vob(ctx, obj);
    db_objet seul = b->hnext_rlocked_vob_in_trans;
    if (seul && !rl(ctx, seul)->hnext_in_vob) {
        /* One reader left: back to the object's own two words. */
        db_objet t = rl(ctx, seul)->htrans;
        rlock_ote(ctx, seul);
        mo_chainer(ctx->tas, obj, OFF_RL, t, TETE_VOB);
    }
}

uint16_t db_rlock_tient(db_contexte* ctx, db_objet obj, db_objet trans)
{
    if (db_tr(ctx, trans)->status & DB_TS_VERROU_GLOBAL) return 1;
    if (!porte_verrous(ctx, obj)) return 0;
    return db_rlock_tenu(ctx, vob(ctx, obj), trans);
}

bool db_verrou_lecture_tenu(db_contexte* ctx, db_objet obj)
{
    db_objet trans = ctx->trans_courante;
    uint16_t s = db_trans_statut_verrou(ctx);
    if (s & DB_TS_SANS_VERROU) return true;
    /* The lock of the whole transaction, once taken, covers every read. */
    if (s & DB_TS_R) return db_tr(ctx, trans)->status & DB_TS_VERROU_GLOBAL;
    if (db_tr(ctx, trans)->status & DB_TS_SANS_VERROU) return true;
    auto* d = db_dob(ctx, obj);
    if (d->hvob != obj) return false;
    if (!porte_verrous(ctx, obj) || valeur_schema(ctx, obj)) return true;
    return db_rlock_tenu(ctx, vob(ctx, obj), trans);
}

db_objet db_verrou_lecture_version(db_contexte* ctx, db_objet obj)
{
    db_objet trans = ctx->trans_courante;
    db_objet tete = db_dob(ctx, obj)->hvob;
    db_objet v = db_version_visible(ctx, tete, trans);
    uint16_t statut = db_trans_statut_verrou(ctx);
    if (statut & DB_TS_SANS_VERROU) return v;
    if (v && db_dob(ctx, v)->htrans == trans) return v;
    /* Read again by the transaction that holds its lock (most reads of a
    ** run are): db_rlock_prendre would find it so. */
    if (!(statut & DB_TS_R) && porte_verrous(ctx, tete) && vob(ctx, tete)->hvob == tete &&
        db_rlock_tenu(ctx, vob(ctx, tete), trans))
        return v;
    db_rlock_prendre(ctx, db_obj_rlock_cible(ctx, tete, 0), trans);
    return v;
}

void db_verrou_lecture(db_contexte* ctx, db_objet obj)
{
    if (!(db_trans_statut_verrou(ctx) & DB_TS_SANS_VERROU)) db_verrou_lecture_version(ctx, obj);
}

void db_verrou_lecture_assurer(db_contexte* ctx, db_objet tete)
{
    /* The lock db_verrou_lecture_version takes, without its version look-up:
    ** db_rlock_prendre makes db_verrou_lecture_tenu's tests on the way. */
    uint16_t s = db_trans_statut_verrou(ctx);
    if (s & DB_TS_SANS_VERROU) return;
    db_objet trans = ctx->trans_courante;
    db_rlock_prendre(ctx, (s & DB_TS_R) ? trans : tete, trans);
}

void db_verrou_rendre_objet(db_contexte* ctx, db_objet o, db_objet trans, db_objet reprendre)
{
    if (!db_tr(ctx, trans)->hnext_rlocked_vob_in_trans || !porte_verrous(ctx, o) || vob(ctx, o)->htrans_rlock != trans)
        return;
    rendre(ctx, o, reprendre);
}

void db_verrous_liberer(db_contexte* ctx, db_objet trans, db_objet reprendre)
{
    while (db_objet o = db_tr(ctx, trans)->hnext_rlocked_vob_in_trans) rendre(ctx, o, reprendre);
    while (db_objet r = db_tr(ctx, trans)->hnext_rlock_in_trans) {
        db_objet o = rl(ctx, r)->hvob;
        if (o) db_rlock_rendre(ctx, o, trans);
        if (db_tr(ctx, trans)->hnext_rlock_in_trans == r) rlock_ote(ctx, r);
        if (reprendre && o) db_rlock_prendre(ctx, o, reprendre);
    }
    db_tr(ctx, trans)->status &= uint16_t(~DB_TS_VERROU_GLOBAL); ++db_generation;
}

void db_verrous_objet_liberer(db_contexte* ctx, db_objet obj)
{
    if (!porte_verrous(ctx, obj)) return;
    auto* b = vob(ctx, obj);
    if (b->htrans_rlock) {
        mo_chainer(ctx->tas, obj, OFF_RL, 0, TETE_VOB);
        return;
    }
    while (db_objet r = vob(ctx, obj)->hnext_rlocked_vob_in_trans) rlock_ote(ctx, r);
}
