/*
** repository/store/db_version.cpp  --  versioned objects: the version ring, visibility, writable versions
**
** The handle a caller holds is the head of a ring of versions, one per
** transaction that changed the object.  Every slot access resolves the
** version the current transaction sees, so the common cases are kept
** short: an object of the base state alone in its ring is served by the
** kernel's fast path, and a ring is walked newest version first (new
** versions go right after the head) along the transaction's short chain of
** predecessors (its own, its parent's, ... the root's).
**
** Interface (store_int.h, db_trans.h):  db_version_de, db_version_visible_chaine, db_version_vue_deux,
**     db_version_ecriture, db_version_verifier, db_version_chainer,
**     db_version_chainer_sur, db_version_dechainer, db_version_valeur, db_vob_bit_lire,
**     db_vob_bit_ecrire, db_versions_devancer_pas, and the DOB and VOB handlers the objects module
**     installs (DOB 0, 1, 3; VOB 1, 2, 3, 12, 17, 21, 25)
** Interface (db.h):  db_destructions
** Calls:  platform/base (err_print)
*/
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"

#include <cstdio>

namespace {

constexpr uint32_t OFF_HTRANS = offsetof(db_corps_dob, htrans);
constexpr uint32_t OFF_ZOMBIES = offsetof(db_corps_trans, hnext_zombie_in_trans);
/* A chain of predecessors longer than this is a corrupt transaction tree. */
constexpr uint32_t CHAINE_MAX = 1u << 16;
/* Rings of up to this many versions are read once per look-up. */
constexpr uint32_t ANNEAU_COURT = 8;

/* The transaction list a version goes on, by its value. */
uint32_t offset_liste(db_contexte* ctx, db_objet version)
{
    auto* d = db_dob(ctx, version);
    db_objet classe = 0;
    if (d->hlob && db_est_objet(ctx, d->hlob))
        classe = (d->nb_lock & DB_LOCK_NON_CHARGE) ? d->hlob : db_obj_pfns(ctx, d->hlob)->classe;
    else if (d->hlob && (d->nb_lock & DB_LOCK_NON_CHARGE))
        classe = d->hlob;
    if (classe) {
        db_corps_classe* c = db_classe_corps(ctx, classe);
        if (c->is_vector) return offsetof(db_corps_trans, hnext_dvec_in_trans);
        if (c->status & DB_CS_SCHEMA) return offsetof(db_corps_trans, hnext_meta_in_trans);
    }
    return offsetof(db_corps_trans, hnext_dob_in_trans);
}

bool a_corps_vob(db_contexte* ctx, db_objet v) { return db_obj_pfns(ctx, v)->longueur >= sizeof(db_corps_vob); }

} // namespace

/* ---- lists of a transaction ---- */

void db_version_chainer(db_contexte* ctx, db_objet version, db_objet trans)
{
    db_version_chainer_sur(ctx, version, trans, offset_liste(ctx, version));
}

void db_version_chainer_sur(db_contexte* ctx, db_objet version, db_objet trans, uint32_t tete)
{
    auto* d = db_dob(ctx, version);
    if (d->htrans == 0xFFFFFFFF) { d->htrans = d->hnext_in_trans = 0; ++db_generation; }
    if (trans && trans == ctx->trans_racine) {
        /* The base state is every object of the root: it keeps no list of
        ** them (one would only be walked to unlink a deleted object). */
        if (d->htrans != trans) mo_chainer(ctx->tas, version, OFF_HTRANS, 0, tete);
        d = db_dob(ctx, version);
        d->htrans = trans;
        d->hnext_in_trans = 0;
        if (d->hvob == version) { d->status = DB_DOB_BASE; ++db_generation; }
        return;
    }
    mo_chainer(ctx->tas, version, OFF_HTRANS, trans, tete);
}

void db_version_dechainer(db_contexte* ctx, db_objet version)
{
    auto* d = db_dob(ctx, version);
    if (!d->htrans) return;
    if (d->htrans == 0xFFFFFFFF) {
        d->htrans = d->hnext_in_trans = 0; ++db_generation;
        return;
    }
    uint32_t tete = db_dob_zombie(d) ? OFF_ZOMBIES : offset_liste(ctx, version);
    mo_chainer(ctx->tas, version, OFF_HTRANS, 0, tete);
}

void db_versions_devancer_pas(const db_contexte* ctx, mo_eclaireur* eclaireur, db_objet v, bool avant)
{
    /* A version that is its own head is an object the walked transaction
    ** made: a large transaction's new objects lie side by side in the heap,
    ** along the list, and the processor's own prefetch brings them in; hints
    ** there only cost their instructions.  The scout starts again at the
    ** next changed object, whose head lies anywhere. */
    if (db_dob(ctx, v)->hvob == v) return;
    eclaireur->avancer(v);
    db_versions_devancer(ctx, *eclaireur, avant);
}

/* ---- the ring ---- */

db_objet db_version_de(db_contexte* ctx, db_objet tete, db_objet trans)
{
    /* Newest first: new versions sit right after the head. */
    db_objet v = db_dob(ctx, tete)->hnext_in_vob;
    for (uint32_t n = 0; v && v != tete && n < CHAINE_MAX; ++n) {
        auto* d = db_dob(ctx, v);
        if (d->htrans == trans) return v;
        v = d->hnext_in_vob;
    }
    return db_dob(ctx, tete)->htrans == trans ? tete : 0;
}

/* db_version_visible when the transaction's own version is not the newest:
** the version whose transaction comes first on trans's chain of
** predecessors (the first such in db_version_de's order when one
** transaction has several).  A short ring is read once into a table, and
** the chain is walked only as far as the first transaction that has a
** version there (mostly the parent's: a child reading what its parent
** made), instead of a ring walk per transaction of the chain. */
db_objet db_version_visible_chaine(db_contexte* ctx, db_objet tete, db_objet trans)
{
    const db_corps_dob* h = db_dob(ctx, tete);
    db_objet versions[ANNEAU_COURT], proprios[ANNEAU_COURT];
    uint32_t nb = 0;
    db_objet v = h->hnext_in_vob;
    for (; v && v != tete && nb < ANNEAU_COURT - 1; ++nb) {
        const db_corps_dob* d = db_dob(ctx, v);
        versions[nb] = v;
        proprios[nb] = d->htrans;
        v = d->hnext_in_vob;
    }
    uint32_t n = 0;
    if (!v || v == tete) {
        versions[nb] = tete;
        proprios[nb++] = h->htrans;
        for (db_objet t = trans; t && n < CHAINE_MAX; t = db_tr(ctx, t)->htrans_chrono, ++n)
            for (uint32_t i = 0; i < nb; ++i)
                if (proprios[i] == t) return versions[i];
        return 0;
    }
    for (db_objet t = trans; t && n < CHAINE_MAX; t = db_tr(ctx, t)->htrans_chrono, ++n)
        if (db_objet w = db_version_de(ctx, tete, t)) return w;
    return 0;
}

const db_corps_dob* db_version_vue_deux(const db_contexte* ctx, const db_corps_dob* h, const db_corps_dob* p, db_objet trans)
{
    /* db_version_visible_chaine's answer for this ring, without its table:
    ** the newest is compared first, as the ring walk meets it first. */
    const db_objet proprio_p = p->htrans, proprio_h = h->htrans;
    uint32_t n = 0;
    for (db_objet t = trans; t && n < CHAINE_MAX; t = db_tr(ctx, t)->htrans_chrono, ++n) {
        if (t == proprio_p) return p;
        if (t == proprio_h) return h;
    }
    return nullptr;
}

db_objet db_version_valeur(db_contexte* ctx, db_objet v)
{
    auto* d = db_dob(ctx, v);
    if (!d->hlob || !db_dob_charge(d) || !db_est_objet(ctx, d->hlob)) return 0;
    return d->hlob;
}

void db_version_verifier(db_contexte* ctx)
{
    auto* t = db_tr(ctx, ctx->trans_courante);
    if ((t->status & DB_TS_CHARGEMENT) && !t->htrans_tree) return;
    if (t->nb_open) db_erreur_msg(ctx, db_module_ram, DB_ERR_TRANS_ENFANTS, "a change in a transaction with open children", nullptr);
}

db_objet db_version_ecriture(db_contexte* ctx, db_objet obj)
{
    db_objet tete = db_dob(ctx, obj)->hvob;
    db_objet trans = ctx->trans_courante;
    auto* t = db_tr(ctx, trans);
    if ((t->status & DB_TS_CHARGEMENT) && !t->htrans_tree) {
        db_objet v = db_version_visible(ctx, tete, trans);
        return v ? v : tete;
    }
    if (t->nb_open) db_erreur_msg(ctx, db_module_ram, DB_ERR_TRANS_ENFANTS, "a change in a transaction with open children", nullptr);
    db_objet v = db_version_visible(ctx, tete, trans);
    if (!v) db_erreur_msg(ctx, db_module_ram, DB_ERR_INVISIBLE, "an object the transaction cannot see", nullptr);
    auto* d = db_dob(ctx, v);
    if (d->htrans == trans && !(d->nb_lock & DB_LOCK_NB)) return v;
    if (!db_dob_charge(d)) {
        db_vob_charger(ctx, tete);
        v = db_version_visible(ctx, tete, trans);
        if (db_dob(ctx, v)->htrans == trans && !(db_dob(ctx, v)->nb_lock & DB_LOCK_NB)) return v;
    }
    db_objet classe = db_classe_corps(ctx, db_obj_pfns(ctx, tete)->classe)->hc_vob;
    if (!classe) db_erreur_ram(ctx, DB_ERR_CLASSE, "a versioned class without delta class");
    db_objet valeur = db_obj_dupliquer(ctx, db_dob(ctx, v)->hlob);
    db_objet n = db_new(ctx, classe, tete, valeur);
    db_pfns* tv = db_obj_pfns(ctx, valeur);
    if (tv->flags & DB_PF_BITS) {
        /* The new version has changed nothing yet. */
        uint32_t octets = db_pf_octets_plan(tv);
        std::memset(static_cast<char*>(db_corps(ctx, valeur)) + tv->offset_bits + octets, 0, octets);
        db_brut<db_corps_lob>(ctx, valeur)->hdob = n;
    }
    return n;
}

/* ---- delta handlers ---- */

/* 0 init (the versioned object or null, the value). */
DB_HANDLER(db_dob_init)
{
    db_objet vob = db_objet(a->suivant());
    db_objet valeur = db_objet(a->suivant());
    if (valeur) db_version_verifier(ctx);
    auto* d = db_dob(ctx, obj);
    if (vob) {
        auto* h = db_dob(ctx, vob);
        d->hvob = vob;
        d->hnext_in_vob = h->hnext_in_vob;
        h->hnext_in_vob = obj;
        d->status = DB_DOB_CHANGE; ++db_generation;
    } else {
        d->hvob = obj;
        d->hnext_in_vob = obj;
        d->status = DB_DOB_CREE; ++db_generation;
    }
    d->hlob = valeur; ++db_generation;
    if (valeur) db_version_chainer(ctx, obj, ctx->trans_courante);
    return obj;
}

/* 1 release: out of the ring and of its transaction, value and block freed. */
DB_HANDLER(db_dob_release)
{
    (void)a;
    auto* d = db_dob(ctx, obj);
    db_objet tete = d->hvob;
    if (d->hnext_in_vob != obj && d->hnext_in_vob) {
        db_objet p = obj;
        for (uint32_t n = 0; db_dob(ctx, p)->hnext_in_vob != obj && n < CHAINE_MAX; ++n) p = db_dob(ctx, p)->hnext_in_vob;
        d = db_dob(ctx, obj);
        db_dob(ctx, p)->hnext_in_vob = d->hnext_in_vob; ++db_generation;
        if (tete == obj) {
            /* The head goes first: the next version becomes the head. */
            db_objet nt = d->hnext_in_vob;
            db_objet v = nt;
            do {
                db_dob(ctx, v)->hvob = nt; ++db_generation;
                v = db_dob(ctx, v)->hnext_in_vob;
            } while (v != nt);
        }
        d->hnext_in_vob = obj; ++db_generation;
    }
    if (a_corps_vob(ctx, obj)) db_verrous_objet_liberer(ctx, obj);
    d = db_dob(ctx, obj);
    bool garder = false;
    if (d->htrans && d->htrans != 0xFFFFFFFF && (db_tr(ctx, d->htrans)->status & DB_TS_SANS_HOOK)) {
        d->htrans = 0xFFFFFFFF; ++db_generation;
        garder = true;
    } else {
        db_version_dechainer(ctx, obj);
    }
    d = db_dob(ctx, obj);
    db_objet valeur = d->hlob;
    d->hlob = 0; ++db_generation;
    if (valeur && db_dob_charge(d) && db_est_objet(ctx, valeur)) {
        if (db_obj_pfns(ctx, valeur)->taille_elem) db_obj_release(ctx, valeur);
        else mo_free(ctx->tas, valeur);
    }
    if (garder) return 0;
    if (obj == ctx->reutiliser) {
        mo_realloc(ctx->tas, obj, 0, 0);
        db_entree(ctx, obj)->user = db_classe_pfns(ctx, ctx->classes[DBC_OB])->id; ++db_generation;
        return 0;
    }
    mo_free(ctx->tas, obj);
    return 0;
}

/* 3 related objects the kernel does not answer itself: the version the
** current transaction sees (code 0) or its value. */
DB_HANDLER(db_dob_get_rel)
{
    uint32_t code = uint32_t((*a)[0]);
    db_objet tete = db_dob(ctx, obj)->hvob;
    if (code == 1) return db_version_de(ctx, tete, ctx->trans_courante);
    db_objet v = db_version_visible(ctx, tete, ctx->trans_courante);
    if (!v || code == 0 || code == 2) return v;
    auto* d = db_dob(ctx, v);
    if (!db_dob_charge(d)) return 0;
    switch (code) {
    case 4:
        return tete;
    case 6:
        return d->hlob ? db_obj_pfns(ctx, d->hlob)->classe : 0;
    case 7:
        return d->hlob ? db_arg(db_obj_pfns(ctx, d->hlob)) : 0;
    default:
        return d->hlob;
    }
}

/* ---- versioned-object handlers ---- */

uint64_t db_destructions = 0;

/* 1 release: delete the object in the current transaction, or free it once
** it is deleted (a zombie, or a deleted object whose log is gone). */
DB_HANDLER(db_vob_release)
{
    db_objet tete = db_dob(ctx, obj)->hvob;
    auto* r = db_brut<db_corps_database>(ctx, ctx->racine);
    if (int32_t(r->trace) < 0) {
        char txt[128];
        db_obj_to_str(ctx, tete, txt, sizeof txt, nullptr);
        err_print(ctx->ctx, "db_free     (%08lx(%s))\n", (unsigned long)tete, txt);
    }
    if (db_dob(ctx, tete)->status == DB_DOB_DETRUIT) {
        db_verrous_objet_liberer(ctx, tete);
        return db_pfn_appeler_herite(ctx, tete, DB_PFN_RELEASE, db_vob_release, a->v, a->n);
    }
    db_objet v = db_version_visible(ctx, tete, ctx->trans_courante);
    if (!v) return 0;
    auto* d = db_dob(ctx, v);
    if (d->status == DB_DOB_DETRUIT || (d->nb_lock & DB_LOCK_DESTRUCTION)) return 0;
    db_objet w = db_version_ecriture(ctx, tete);
    db_dob(ctx, w)->nb_lock |= DB_LOCK_DESTRUCTION; ++db_generation;
    ++db_destructions;
    db_objet valeur = db_dob(ctx, w)->hlob;
    bool vecteur = valeur && db_obj_pfns(ctx, valeur)->taille_elem;
    try {
        erreur_cadre cadre(ctx->ctx);
        if (!vecteur) {
            db_obj_vider(ctx, tete);
        } else if (db_obj_pfns(ctx, tete)->classe == ctx->classes[DBC_VSVEC]) {
            /* A sorted collection takes its runs of equal keys along. */
            db_objet runs = db_brut<db_corps_vsvec>(ctx, tete)->hvec_duplicates;
            if (runs && db_est_objet(ctx, runs)) db_obj_release(ctx, runs);
        }
    } catch (const erreur_qor&) {
        db_dob(ctx, w)->nb_lock &= uint16_t(~DB_LOCK_DESTRUCTION); ++db_generation;
        throw;
    }
    d = db_dob(ctx, w);
    d->nb_lock &= uint16_t(~DB_LOCK_DESTRUCTION); ++db_generation;
    uint16_t avant = d->status;
    d->status = DB_DOB_DETRUIT; ++db_generation;
    ++db_destructions;
    if (ctx->trans_courante == ctx->trans_racine && db_tr(ctx, ctx->trans_racine)->hvec_log) {
        /* Deleted outside any transaction, its handle will be freed: no
        ** kept log may name it any more. */
        db_trans_liberer_logs(ctx);
    }
    if (w == tete && (avant & DB_DOB_CREE)) {
        /* Created in this transaction (or part of the base state deleted at
        ** the root level): nothing to keep a version for. */
        db_objet trans = d->htrans;
        d->status = avant; ++db_generation;
        db_version_dechainer(ctx, w);
        d = db_dob(ctx, w);
        d->status = DB_DOB_DETRUIT;
        d->nb_lock |= DB_LOCK_DESTRUCTION; ++db_generation;
        mo_chainer(ctx->tas, w, OFF_HTRANS, trans ? trans : ctx->trans_courante, OFF_ZOMBIES);
    }
    return 0;
}

/* 2 duplicate: a new versioned object holding a copy of the visible value. */
DB_HANDLER(db_vob_dupliquer)
{
    (void)a;
    db_objet tete = db_dob(ctx, obj)->hvob;
    db_objet v = db_version_visible(ctx, tete, ctx->trans_courante);
    if (!v || !db_version_valeur(ctx, v)) return 0;
    db_objet valeur = db_obj_dupliquer(ctx, db_dob(ctx, v)->hlob);
    db_objet n = db_new(ctx, db_obj_pfns(ctx, tete)->classe, 0, valeur);
    db_pfns* tv = db_obj_pfns(ctx, valeur);
    if (tv->flags & DB_PF_BITS) db_brut<db_corps_lob>(ctx, valeur)->hdob = n;
    if (db_obj_pfns(ctx, n)->longueur >= sizeof(db_corps_vvec) && db_class_is_a(ctx, db_obj_pfns(ctx, n)->classe, ctx->classes[DBC_VVEC])) {
        auto* src = db_brut<db_corps_vvec>(ctx, tete);
        db_objet parent = src->hparent, slot = src->hslot;
        auto* dst = db_brut<db_corps_vvec>(ctx, n);
        dst->hparent = parent;
        dst->hslot = slot;
    }
    return n;
}

/* 12 to text: the visible value's text, or "Deleted" and its class. */
DB_HANDLER(db_vob_to_str)
{
    char* buf = reinterpret_cast<char*>((*a)[0]);
    uint32_t len = uint32_t((*a)[1]);
    if (!len) return 0;
    db_objet tete = db_dob(ctx, obj)->hvob;
    db_objet v = db_version_visible(ctx, tete, ctx->trans_courante);
    if (!v) v = tete;
    auto* d = db_dob(ctx, v);
    db_objet valeur = d->hlob;
    if (!valeur || !db_est_objet(ctx, valeur)) {
        std::snprintf(buf, len, d->status == DB_DOB_DETRUIT ? "Deleted" : "NULL");
        return 0;
    }
    if (d->status == DB_DOB_DETRUIT && db_dob_charge(d) && db_obj_pfns(ctx, valeur)->taille_elem == 0) {
        std::snprintf(buf, len, "Deleted %s", db_classe_nom(ctx, db_obj_pfns(ctx, valeur)->classe));
        return 0;
    }
    db_obj_to_str(ctx, valeur, buf, len, reinterpret_cast<const void*>((*a)[2]));
    return 0;
}

/* 17 unload: drop the value and the object. */
DB_HANDLER(db_vob_decharger)
{
    (void)a;
    auto* rr = db_tr(ctx, ctx->trans_racine);
    db_objet valeur = db_dob(ctx, obj)->hlob;
    if (valeur && db_dob_charge(db_dob(ctx, obj)) && db_est_objet(ctx, valeur) &&
        db_obj_pfns(ctx, valeur)->taille_elem == 0) {
        if (!(rr->status & DB_TS_TOP)) {
            db_objet s = db_classe_corps(ctx, db_obj_pfns(ctx, valeur)->classe)->hs_hc_xxx;
            if (s) db_slot_put(ctx, s, obj, nullptr);
        }
        db_obj_liberer_memoire(ctx, obj, nullptr, nullptr);
    }
    db_dob(ctx, obj)->status = DB_DOB_DETRUIT; ++db_generation;
    db_verrous_objet_liberer(ctx, obj);
    return db_pfn_appeler_herite(ctx, obj, DB_PFN_RELEASE, db_vob_release, nullptr, 0);
}

/* 21 the version the current transaction may write. */
DB_HANDLER(db_vob_ecriture)
{
    (void)a;
    return db_version_ecriture(ctx, obj);
}

/* 25 the change bit of a slot in the current transaction's version. */
DB_HANDLER(db_vob_bit)
{
    db_objet slot = db_objet((*a)[0]);
    db_objet v = db_version_de(ctx, db_dob(ctx, obj)->hvob, ctx->trans_courante);
    db_objet rec = v ? db_version_valeur(ctx, v) : 0;
    if (!rec || !(db_obj_pfns(ctx, rec)->flags & DB_PF_BITS)) return 0;
    return db_plan_bit(ctx, rec, 1, db_rec<db_corps_slot>(ctx, slot)->sequence);
}

uint16_t db_vob_bit_lire(db_contexte* ctx, db_objet obj, db_objet slot, int plan1)
{
    db_objet rec = db_obj_record(ctx, obj);
    if (!rec || !(db_obj_pfns(ctx, rec)->flags & DB_PF_BITS)) return 0;
    return db_plan_bit(ctx, rec, plan1 ? 0 : 1, static_cast<db_corps_slot*>(db_corps(ctx, db_obj_record(ctx, slot)))->sequence);
}

void db_vob_bit_ecrire(db_contexte* ctx, db_objet obj, db_objet slot, int plan1, int valeur)
{
    db_objet rec = db_obj_record(ctx, obj);
    if (!rec || !(db_obj_pfns(ctx, rec)->flags & DB_PF_BITS)) return;
    db_plan_poser(ctx, rec, plan1 ? 0 : 1, db_rec<db_corps_slot>(ctx, slot)->sequence, valeur != 0);
}
