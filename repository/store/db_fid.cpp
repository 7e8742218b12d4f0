/*
** repository/store/db_fid.cpp  --  foreign objects: file identifiers and objects not yet loaded
**
** A stored database loads objects on first use: each class keeps a table
** from file identifier (FID) to the one handle that stands for that object,
** sorted by unsigned FID and searched by bisection, so that finding or
** creating a handle while a chunk of tens of thousands of objects loads
** stays logarithmic.
**
** Interface (db.h):  db_fid_trouver, db_fid_trouver_ou_creer,
**                    db_fid_inserer, db_fid_enlever,
**                    db_vob_non_charge_creer, db_vob_attacher_val,
**                    db_vob_decharger, db_vob_liberer_val,
**                    db_vob_version_ecriture, db_pending_ajouter,
**                    db_zombies_liberer, db_vob_non_charge;
**                    db_module_etrangers (FVOB, FVVEC, FVSVEC)
** Interface (db_trans.h):  db_vob_version_remplir
*/
#include "repository/store/store_int.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// One table element. The FID comes first because fid_find_aux reads both sides at offset 0, and
// the size must agree with the 8 given when the table is made.
struct fid_elem {
    uint32_t fid;
    db_objet obj;
};

int fid_find_aux(const void* a, const void* b, db_tri_arg*)
{
    uint32_t x = db_lire32(a, 0), y = db_lire32(b, 0);
    // Compared, not subtracted: the difference of 0x80000000 and 1, read as a signed number, would
    // have the wrong sign and break the unsigned order of the table.
    return x < y ? -1 : x > y;
}

// Returns the class's table, made on first demand when `creer` is set; otherwise 0 tells that no
// FID has been entered for the class.
db_objet table_fid(db_contexte* ctx, db_objet classe, bool creer)
{
    db_objet t = db_classe_corps(ctx, classe)->hvec_fid;
    if (t || !creer) return t;
    t = db_new(ctx, ctx->classes[DBC_PBSVEC], 8, 3, 7);
    db_classe_corps(ctx, classe)->hvec_fid = t;
    return t;
}

/* Bisection through the table's own find; a table whose find is linear
** gives no insertion point, which is then found by reading elements. */
bool fid_chercher(db_contexte* ctx, db_objet table, uint32_t fid, uint32_t* index, db_objet* obj)
{
    fid_elem cle{fid, 0};
    uint32_t i = 0;
    uint16_t trouve = db_vec_find(ctx, table, &cle, fid_find_aux, nullptr, &i);
    // Finds the first element not below fid. With FIDs 10, 20, 30 and fid 25: the middle 1 holds
    // 20, so lo becomes 2; the middle 2 holds 30, so hi becomes 2; the insertion point is 2.
    if (!trouve && i == DB_FIN) {
        uint32_t lo = 0, hi = db_vec_get_nb(ctx, table);
        while (lo < hi) {
            uint32_t mi = lo + (hi - lo) / 2;
            fid_elem e;
            db_vec_lire(ctx, table, mi, 1, &e);
            if (e.fid < fid) lo = mi + 1;
            else hi = mi;
        }
        i = lo;
    }
    *index = i;
    // The object is written only on success, so a caller that reads it after a miss must have set
    // it beforehand, as db_fid_trouver does.
    if (trouve) {
        fid_elem e;
        db_vec_lire(ctx, table, i, 1, &e);
        *obj = e.obj;
    }
    return trouve;
}

// Tells whether the body has a fid field of its own; the vector kinds are known by their table
// entry only.
bool est_fvob(db_contexte* ctx, db_objet obj)
{
    return db_class_is_a(ctx, db_obj_pfns(ctx, obj)->classe, ctx->classes[DBC_FVOB]);
}

/* The class an object stands for, and its FID. */
db_objet classe_stockee(db_contexte* ctx, db_objet obj)
{
    auto* d = db_brut<db_corps_dob>(ctx, obj);
    if (!d->hlob) return 0;
    // hlob has two meanings, told apart by the lock bit: the class while the object is not loaded,
    // the value once it is.
    return (d->nb_lock & DB_LOCK_NON_CHARGE) ? d->hlob : db_obj_pfns(ctx, d->hlob)->classe;
}

// The reverse search, from object to FID. An FVOB answers from its own body; for the others the
// whole table is read, as it is sorted by FID and not by handle.
bool fid_de(db_contexte* ctx, db_objet obj, db_objet classe, uint32_t* fid)
{
    if (est_fvob(ctx, obj)) {
        *fid = db_brut<db_corps_fvob>(ctx, obj)->fid;
        return true;
    }
    db_objet table = classe ? table_fid(ctx, classe, false) : 0;
    if (!table) return false;
    /* Read through the table's handler: beyond one page its elements are not in its own block. */
    fid_elem lus[256];
    uint32_t nb = db_vec_get_nb(ctx, table);
    // Reads in batches to limit the calls: 600 elements are read as 256, 256 and 88.
    for (uint32_t i = 0; i < nb; i += 256) {
        uint32_t n = std::min(nb - i, 256u);
        db_vec_lire(ctx, table, i, n, lus);
        for (uint32_t j = 0; j < n; ++j) {
            if (lus[j].obj == obj) {
                *fid = lus[j].fid;
                return true;
            }
        }
    }
    return false;
}

// Takes the object out of its class's table. The class is found through the object's hlob, so this
// must run before the object is freed.
void fid_oublier(db_contexte* ctx, db_objet obj)
{
    db_objet classe = classe_stockee(ctx, obj);
    uint32_t fid;
    if (classe && fid_de(ctx, obj, classe, &fid)) db_fid_enlever(ctx, classe, fid);
}

db_objet hs_hc_xxx(db_contexte* ctx, db_objet classe)
{
    return classe ? db_classe_corps(ctx, classe)->hs_hc_xxx : 0;
}

/* ---- handlers of FVOB, FVVEC, FVSVEC ---- */

DB_HANDLER(fvob_release)
{
    // The object is loaded first, so that the inherited release finds a value and not a class in
    // hlob.
    if (db_vob_non_charge(ctx, obj)) db_vob_charger(ctx, obj);
    return db_pfn_appeler_herite(ctx, obj, DB_PFN_RELEASE, fvob_release, a->v, a->n);
}

DB_HANDLER(fvob_get_rel)
{
    // For an object not loaded, these few questions are answered from the class kept in hlob,
    // without reading the object from the file. Other codes go to the inherited handler.
    if (db_vob_non_charge(ctx, obj)) {
        db_objet classe = db_brut<db_corps_dob>(ctx, obj)->hlob;
        switch ((*a)[0]) {
        case 1:
            return 0;
        case 4:
            return obj;
        case 6:
            return classe;
        case 7: {
            // A class of the VVEC family answers with the LVEC handler table in place of its own.
            if (db_class_is_a(ctx, classe, ctx->classes[DBC_VVEC]))
                return db_arg(db_classe_pfns(ctx, ctx->classes[DBC_LVEC]));
            return db_arg(db_classe_pfns(ctx, classe));
        }
        default:
            break;
        }
    }
    return db_pfn_appeler_herite(ctx, obj, DB_PFN_GET_REL, fvob_get_rel, a->v, a->n);
}

DB_HANDLER(fvob_to_str)
{
    // Only class names are printed, so describing an object does not load it.
    if (db_vob_non_charge(ctx, obj)) {
        char* buf = reinterpret_cast<char*>((*a)[0]);
        uint32_t len = uint32_t((*a)[1]);
        if (len)
            std::snprintf(buf, len, "F%s : %s", db_classe_nom(ctx, db_obj_pfns(ctx, obj)->classe),
                          db_classe_nom(ctx, db_brut<db_corps_dob>(ctx, obj)->hlob));
        return 0;
    }
    return db_pfn_appeler_herite(ctx, obj, DB_PFN_TO_STR, fvob_to_str, a->v, a->n);
}

DB_HANDLER(fvob_decharger)
{
    if (!db_vob_non_charge(ctx, obj)) return db_pfn_appeler_herite(ctx, obj, DB_PFN_DECHARGER, fvob_decharger, a->v, a->n);
    // With nothing loaded there is no value to drop; what goes is the table entry. The object
    // leaves its transaction's list in mode 0 only, and is not freed here.
    fid_oublier(ctx, obj);
    if ((*a)[0] == 0) db_version_dechainer(ctx, obj);
    return 0;
}

DB_HANDLER(fvvec_release)
{
    auto* d = db_brut<db_corps_dob>(ctx, obj);
    // Concerns a vector that was never read and whose transaction is still loading. The two tests
    // on htrans come first because 0 and the detached mark 0xFFFFFFFF are not transactions whose
    // body could be read.
    if ((d->nb_lock & DB_LOCK_NON_CHARGE) && d->htrans && d->htrans != 0xFFFFFFFF &&
        (db_brut<db_corps_trans>(ctx, d->htrans)->status & DB_TS_CHARGEMENT)) {
        d->status = DB_DOB_DETRUIT; ++db_generation;
    }
    return db_pfn_appeler_herite(ctx, obj, DB_PFN_RELEASE, fvvec_release, a->v, a->n);
}

/* A vector not yet read: in mode 0 it is freed when no transaction holds
** it, else detached (its transaction frees it when it purges its chains). */
DB_HANDLER(fvvec_decharger)
{
    if (!db_vob_non_charge(ctx, obj)) return db_pfn_appeler_herite(ctx, obj, DB_PFN_DECHARGER, fvvec_decharger, a->v, a->n);
    if ((*a)[0] != 0) return 0;
    auto* d = db_brut<db_corps_dob>(ctx, obj);
    if (!d->htrans) {
        mo_free(ctx->tas, obj);
    } else if (d->htrans != 0xFFFFFFFF) {
        db_version_dechainer(ctx, obj);
        // The mark is written after the unchaining because it replaces the handle of the
        // transaction whose list is being left. A vector already marked is not touched again.
        db_brut<db_corps_dob>(ctx, obj)->htrans = 0xFFFFFFFF; ++db_generation;
    }
    return 0;
}

// The values index the table below, and db_module_etrangers compares the kind it gets back with
// them, so the order of both must agree.
enum : uint16_t { K_FVOB, K_FVVC, K_FVSV, K_NB };

const db_genre_def genres[K_NB] = {
    {K_FVOB, tag4("FVOB"), 0},
    {K_FVVC, tag4("FVVC"), 0},
    {K_FVSV, tag4("FVSV"), 0},
};

} // namespace

// Builds the handler table for one of the three kinds, or returns null when none could be made for
// the tag. Questions and printing are shared; release and unloading differ between the FVOB and
// the two vector kinds.
db_pfns* db_module_etrangers(db_contexte* bd, uint32_t tag, db_pfns* base)
{
    uint16_t kind = 0;
    db_pfns* t = db_pfns_creer_genres(bd, genres, K_NB, tag, base, &kind);
    if (!t) return nullptr;
    t->pfn[DB_PFN_GET_REL] = fvob_get_rel;
    t->pfn[DB_PFN_TO_STR] = fvob_to_str;
    if (kind == K_FVOB) {
        t->pfn[DB_PFN_RELEASE] = fvob_release;
        t->pfn[DB_PFN_DECHARGER] = fvob_decharger;
    } else {
        t->pfn[DB_PFN_RELEASE] = fvvec_release;
        t->pfn[DB_PFN_DECHARGER] = fvvec_decharger;
    }
    return t;
}

int db_vob_non_charge(db_contexte* ctx, db_objet obj)
{
    db_pfns* t = db_obj_pfns(ctx, obj);
    // The delta test must come first: only such objects have the body in which nb_lock is read.
    return t && db_pf_delta(t) && (db_brut<db_corps_dob>(ctx, obj)->nb_lock & DB_LOCK_NON_CHARGE);
}

// Returns 0 when the FID is unknown, and then `index` is where it would be inserted. Without a
// table that index is 0, the right place in the table db_fid_inserer will make.
db_objet db_fid_trouver(db_contexte* ctx, db_objet classe, uint32_t fid, uint32_t* index)
{
    uint32_t i = 0;
    db_objet obj = 0;
    db_objet table = table_fid(ctx, classe, false);
    if (table) fid_chercher(ctx, table, fid, &i, &obj);
    if (index) *index = i;
    return obj;
}

db_objet db_fid_trouver_ou_creer(db_contexte* ctx, db_objet classe, uint32_t fid, uint32_t* index)
{
    uint32_t i = 0;
    db_objet obj = db_fid_trouver(ctx, classe, fid, &i);
    if (!obj) {
        obj = db_vob_non_charge_creer(ctx, classe, fid);
        // The index comes from the search made before the object was created, so the creation must
        // not change this class's table in between.
        db_fid_inserer(ctx, classe, fid, obj, i);
    }
    if (index) *index = i;
    return obj;
}

// Inserts at `index` without checking it: the caller must pass the insertion point given by a
// failed search for the same FID. Another place would break the sort order, and later bisections
// would miss entries.
void db_fid_inserer(db_contexte* ctx, db_objet classe, uint32_t fid, db_objet obj, uint32_t index)
{
    db_objet table = table_fid(ctx, classe, true);
    fid_elem e{fid, obj};
    db_vec_splice(ctx, table, index, 0, &e, 1);
}

void db_fid_enlever(db_contexte* ctx, db_objet classe, uint32_t fid)
{
    db_objet table = table_fid(ctx, classe, false);
    uint32_t i;
    db_objet obj;
    if (table && fid_chercher(ctx, table, fid, &i, &obj)) db_vec_splice(ctx, table, i, 1, nullptr, 0);
}

// Makes the handle that stands for an object still in the file. It is chained to the current
// transaction but not entered in the FID table, which is left to the caller.
db_objet db_vob_non_charge_creer(db_contexte* ctx, db_objet classe, uint32_t fid)
{
    db_objet vob = db_classe_corps(ctx, classe)->hc_vob;
    if (!vob) db_erreur_ram(ctx, DB_ERR_CLASSE, "a class without versioned counterpart", db_classe_nom(ctx, classe));
    db_objet obj = db_new(ctx, vob, 0, 0);
    auto* d = db_brut<db_corps_dob>(ctx, obj);
    // The object is its own head and the sole member of its ring, so walks over the ring work
    // before any other version exists.
    d->hvob = obj;
    d->hnext_in_vob = obj;
    // As long as the bit set below stands, hlob is read as the class; the two must change
    // together.
    d->hlob = classe;
    d->status = DB_DOB_CREE;
    d->nb_lock |= DB_LOCK_NON_CHARGE; ++db_generation;
    if (est_fvob(ctx, obj)) db_brut<db_corps_fvob>(ctx, obj)->fid = fid;
    db_version_chainer(ctx, obj, ctx->trans_courante);
    return obj;
}

// Gives a loaded value to its handle. `ancien` receives what hlob held before, which is the class
// when the object was not loaded; nothing is freed here.
void db_vob_attacher_val(db_contexte* ctx, db_objet obj, db_objet valeur, db_objet* ancien)
{
    auto* d = db_brut<db_corps_dob>(ctx, obj);
    if (ancien) *ancien = d->hlob;
    db_pfns* tv = db_obj_pfns(ctx, valeur);
    // An element size of 0 marks a record; vectors get neither the back link nor the slot below.
    bool record = tv->taille_elem == 0;
    if (record && (tv->flags & DB_PF_LEGER)) db_brut<db_corps_lob>(ctx, valeur)->hdob = obj;
    d->hlob = valeur;
    d->nb_lock &= uint16_t(~DB_LOCK_NON_CHARGE); ++db_generation;
    if (d->htrans != ctx->trans_courante) db_version_chainer(ctx, obj, ctx->trans_courante);
    if (record) {
        db_objet classe = tv->classe;
        // The slot is set on the handle to the value's class; db_vob_decharger and
        // db_vob_liberer_val put null in it when the value goes.
        if (db_objet s = hs_hc_xxx(ctx, classe)) db_slot_put(ctx, s, obj, &classe);
    }
}

// The way back from db_vob_attacher_val: the value is freed and the handle stays, ready to be
// loaded again. The object must be loaded, because whatever engine object hlob names is freed as
// its value.
void db_vob_decharger(db_contexte* ctx, db_objet obj)
{
    auto* d = db_brut<db_corps_dob>(ctx, obj);
    db_objet valeur = d->hlob;
    d->nb_lock |= DB_LOCK_NON_CHARGE; ++db_generation;
    if (!valeur || !db_est_objet(ctx, valeur)) return;
    db_pfns* tv = db_obj_pfns(ctx, valeur);
    // Taken before the value is freed, as it is found through the value and has to replace it in
    // hlob.
    db_objet classe = tv->classe;
    if (tv->taille_elem == 0) {
        if (db_objet s = hs_hc_xxx(ctx, classe)) db_slot_put(ctx, s, obj, nullptr);
        db_obj_liberer_memoire(ctx, valeur, nullptr, nullptr);
    }
    db_brut<db_corps_dob>(ctx, obj)->hlob = classe; ++db_generation;
    mo_free(ctx->tas, valeur);
}

// Frees the handle but not its value, which is returned and then belongs to the caller. For an
// object not loaded the result is the class left in hlob.
db_objet db_vob_liberer_val(db_contexte* ctx, db_objet obj)
{
    db_objet valeur = db_brut<db_corps_dob>(ctx, obj)->hlob;
    if (valeur && !db_vob_non_charge(ctx, obj) && db_est_objet(ctx, valeur)) {
        db_pfns* tv = db_obj_pfns(ctx, valeur);
        if (tv->taille_elem == 0) {
            if (db_objet s = hs_hc_xxx(ctx, tv->classe)) db_slot_put(ctx, s, obj, nullptr);
            // The back link is cleared because the handle it names is freed a few lines below
            // while the value lives on.
            if (tv->flags & DB_PF_LEGER) db_brut<db_corps_lob>(ctx, valeur)->hdob = 0;
        }
    }
    db_version_dechainer(ctx, obj);
    mo_free(ctx->tas, obj);
    return valeur;
}

db_objet db_vob_version_ecriture(db_contexte* ctx, db_objet obj)
{
    auto* d = db_brut<db_corps_dob>(ctx, obj);
    // An object that already belongs to the current transaction is its own writable version.
    if (d->htrans == ctx->trans_courante) return obj;
    db_objet classe = classe_stockee(ctx, obj);
    db_objet vob = classe ? db_classe_corps(ctx, classe)->hc_vob : 0;
    if (!vob) db_erreur_ram(ctx, DB_ERR_CLASSE, "a class without versioned counterpart", db_classe_nom(ctx, classe));
    db_objet v = db_new(ctx, vob, 0, 0);
    auto* n = db_brut<db_corps_dob>(ctx, v);
    // Read again because the allocation may have moved the block that d pointed into.
    d = db_brut<db_corps_dob>(ctx, obj);
    n->hvob = obj;
    // The new version goes right after obj: a ring A, B becomes A, V, B. Its own link is set
    // first, as the next line overwrites the one it is copied from.
    n->hnext_in_vob = d->hnext_in_vob;
    d->hnext_in_vob = v;
    n->hlob = classe;
    n->status = DB_DOB_CHANGE;
    n->nb_lock |= DB_LOCK_NON_CHARGE; ++db_generation;
    db_version_chainer(ctx, v, ctx->trans_courante);
    return v;
}

// Replaces an empty version by a real one holding `valeur`. The handle passed in may be freed, so
// callers must go on with the one returned; a ring head or a version already loaded comes back
// unchanged.
db_objet db_vob_version_remplir(db_contexte* ctx, db_objet version, db_objet valeur)
{
    auto* d = db_dob(ctx, version);
    // Copied out now because the version's body is gone by the time the new one is made from them.
    const db_objet tete = d->hvob, trans = d->htrans;
    if (tete == version || db_dob_charge(d)) return version;
    db_objet classe = db_classe_corps(ctx, db_obj_pfns(ctx, tete)->classe)->hc_vob;
    if (!classe) db_erreur_ram(ctx, DB_ERR_CLASSE, "a versioned class without delta class");
    /* The stand-in holds no value and nothing else names it: out of the ring and its list, freed. */
    db_objet p = tete;
    // Looks for the predecessor, as the ring is linked one way only. The count stops the search
    // after 65536 links should the ring never lead to the version, and the test after the loop
    // raises the error.
    for (uint32_t n = 0; db_dob(ctx, p)->hnext_in_vob != version && n < (1u << 16); ++n)
        p = db_dob(ctx, p)->hnext_in_vob;
    if (db_dob(ctx, p)->hnext_in_vob != version) db_erreur_ram(ctx, DB_ERR_NON_OBJET, "a version out of its ring");
    db_dob(ctx, p)->hnext_in_vob = db_dob(ctx, version)->hnext_in_vob; ++db_generation;
    db_version_dechainer(ctx, version);
    mo_free(ctx->tas, version);
    /* Made as db_version_ecriture makes a version, in the stand-in's transaction. */
    db_objet v = db_new(ctx, classe, tete, db_objet(0));
    db_dob(ctx, v)->hlob = valeur; ++db_generation;
    db_version_chainer(ctx, v, trans);
    return v;
}

// Notes an object for db_zombies_liberer. A current transaction is required, since the list hangs
// from it and is made at the first call.
void db_pending_ajouter(db_contexte* ctx, db_objet obj)
{
    db_objet tr = ctx->trans_courante;
    db_objet zombies = db_brut<db_corps_trans>(ctx, tr)->hvec_fvob_zombies;
    if (!zombies) {
        zombies = db_new(ctx, ctx->classes[DBC_PVEC], 4, 0, 3);
        db_brut<db_corps_trans>(ctx, tr)->hvec_fvob_zombies = zombies;
    }
    db_vec_splice(ctx, zombies, DB_FIN, 0, &obj, 1);
}

void db_zombies_liberer(db_contexte* ctx)
{
    db_objet tr = ctx->trans_courante;
    db_objet zombies = db_brut<db_corps_trans>(ctx, tr)->hvec_fvob_zombies;
    if (!zombies) return;
    // The handles are copied and the list is detached and released before any object is freed, so
    // the loop does not depend on a vector that the calls below could reach or change.
    std::vector<db_objet> liste(db_vec_get_nb(ctx, zombies));
    if (!liste.empty()) db_vec_lire(ctx, zombies, 0, uint32_t(liste.size()), liste.data());
    db_brut<db_corps_trans>(ctx, tr)->hvec_fvob_zombies = 0;
    db_obj_release(ctx, zombies);
    for (db_objet o : liste) {
        // An object may have been freed or loaded since it was noted; only those still waiting for
        // their value are dropped.
        if (!db_est_objet(ctx, o) || !db_vob_non_charge(ctx, o)) continue;
        // Before the free, because the class and the FID are found through the object; a table
        // entry left behind would name a dead handle.
        fid_oublier(ctx, o);
        db_version_dechainer(ctx, o);
        mo_free(ctx->tas, o);
    }
}
