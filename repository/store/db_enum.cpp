/*
** repository/store/db_enum.cpp  --  enumerators: the protocol and the walks the engine provides
**
** Every walk over engine data is an enumerator object chained to the
** transaction current when it was made, so that an ending transaction can
** close the walks left open.  A step is one indirect call; the vector walk
** re-reads the vector's count and block at each step, so that a vector
** emptied or moved during the walk ends it cleanly instead of being read
** past its end.
**
** Interface (db.h, store_int.h):  db_enum_suivant, db_enum_fin,
**     db_enum_find, db_enum_set_ordre, db_enum_find_indirect,
**     db_enum_position, db_enum_etat, db_enum_vide, db_enum_creer,
**     db_pvec_enum_creer; handlers db_enum_init, db_enum_release,
**     db_ob_enum, db_pvec_enum, db_vob_enum; db_calc_trans_chaine,
**     db_calc_rlock
** Calls:  platform/base (nothing directly)
*/
#include "repository/store/store_int.h"

namespace {

// The find given to an enumerator that has none of its own: it answers "not found" with the index
// 0xFFFFFFFF, and db_enum_find gives the same answer for the empty walk.
uint16_t find_defaut(db_contexte*, db_objet, const void*, uint32_t* resultat)
{
    if (resultat) *resultat = 0xFFFFFFFF;
    return 0;
}

// Skips by taking real steps, so each skipped element is also written to the walk's output.
// Returns 0 as soon as a step finds the walk over, and 1 when nothing had to be skipped.
uint16_t skip_standard(db_contexte* ctx, db_objet e, db_arg, uint32_t index)
{
    db_enum_corps* c = db_enum_c(ctx, e);
    uint32_t nb;
    if (c->flags & DB_ENUM_ARRIERE) {
        if (index == 0xFFFFFFFF) return 0;
        // Backward, index names the element to land on, so the steps are counted from the end: in
        // a fresh walk of 5 elements, index 3 takes 5 - 3 = 2 steps, which deliver 4 and then 3.
        // An index at or past the total takes no step and succeeds.
        uint32_t total = c->objet && db_est_objet(ctx, c->objet) ? db_vec_get_nb(ctx, c->objet) : 0;
        nb = total > index ? total - index : 0;
    } else {
        // Forward, index is a plain count: 3 steps deliver elements 0, 1 and 2, and the next step
        // gives 3.
        nb = index;
    }
    uint16_t livre = 1;
    for (uint32_t i = 0; i < nb && livre; ++i) livre = db_enum_suivant(ctx, e);
    return livre;
}

uint32_t offset_chaine_enum() { return offsetof(db_enum_corps, htrans); }

} // namespace

// Allocates the common body with `propre` extra bytes behind it for the walk's private state. The
// three trailing arguments must keep the order in which db_enum_init takes them off. The output
// address is kept and written at later steps, so it must stay valid as long as the walk.
db_objet db_enum_creer(db_contexte* ctx, uint32_t propre, db_enum_suivant_fn suivant, db_enum_fin_fn fin, void* sortie)
{
    return db_new_taille(ctx, ctx->classes[DBC_ENUMERATOR], uint32_t(sizeof(db_enum_corps) + propre),
                         db_arg(suivant), db_arg(fin), db_arg(sortie));
}

// The empty walk is a constant handle, not an object: nothing is allocated or chained, and the
// public calls below test for it before they touch a body.
db_objet db_enum_vide(db_contexte*, void*) { return DB_ENUM_VIDE; }

DB_HANDLER(db_enum_init)
{
    // Each call to a->suivant() takes the next argument, so these three lines cannot be reordered.
    auto suivant = reinterpret_cast<db_enum_suivant_fn>(a->suivant());
    auto fin = reinterpret_cast<db_enum_fin_fn>(a->suivant());
    void* sortie = reinterpret_cast<void*>(a->suivant());
    db_enum_corps* c = db_enum_c(ctx, obj);
    c->ctx = ctx;
    c->suivant = suivant;
    c->fin = fin;
    c->find = find_defaut;
    c->set_ordre = nullptr;
    c->skip = skip_standard;
    c->sortie = sortie;
    // Without a current transaction the walk stays unchained, and only its own end or release
    // frees it.
    if (ctx->trans_courante)
        mo_chainer(ctx->tas, obj, offset_chaine_enum(), ctx->trans_courante, offsetof(db_corps_trans, hnext_enum_in_trans));
    return obj;
}

namespace {

// Unchains before freeing; in the other order the transaction's chain would still lead to a freed
// handle.
void relacher(db_contexte* ctx, db_objet e)
{
    mo_chainer(ctx->tas, e, offset_chaine_enum(), 0, offsetof(db_corps_trans, hnext_enum_in_trans));
    mo_free(ctx->tas, e);
}

/* The enumerator's release: every walk ends here, so the plain one is
** called without the dispatch. */
void enum_liberer(db_contexte* ctx, db_objet e)
{
    const mo_tas* tas = ctx->tas;
    if (mo_est_vivant(tas, e)) {
        const db_pfns* t = db_tables[mo_entree(tas, e)->user];
        // The short way is taken only when the class's release slot holds db_enum_release itself.
        // A class with another release, or a handle no longer alive, goes through db_obj_release.
        if (t && t->nb_pfn > DB_PFN_RELEASE && t->pfn[DB_PFN_RELEASE] == db_enum_release) {
            relacher(ctx, e);
            return;
        }
    }
    db_obj_release(ctx, e);
}

} // namespace

DB_HANDLER(db_enum_release)
{
    (void)a;
    relacher(ctx, obj);
    return 0;
}

// Returns 1 when an element was written to the output, 0 when the walk is over.
uint16_t db_enum_suivant(db_contexte* ctx, db_objet e)
{
    if (e == DB_ENUM_VIDE) return 0;
    return db_enum_c(ctx, e)->suivant(ctx, e);
}

// Ends a walk and frees its enumerator; the handle must not be used afterwards. The walk's own
// closing function runs first, while the body and private state are still there.
void db_enum_fin(db_contexte* ctx, db_objet e)
{
    if (e == DB_ENUM_VIDE) return;
    db_enum_corps* c = db_enum_c(ctx, e);
    if (c->fin) c->fin(ctx, e);
    // The body is looked up again because the closing function may have caused blocks to move.
    c = db_enum_c(ctx, e);
    db_objet epingle = c->a_relacher;
    // A nonzero order key is the sign that the walk owns the object it goes through, which is then
    // released with it. Without a key the object belongs to someone else and is left alone.
    db_objet parcouru = c->cle_ordre ? c->objet : 0;
    // Both handles are in locals by now and the pinned one is cleared in the body before any call,
    // so that nothing reached from here finds it still held.
    c->a_relacher = 0;
    if (epingle && db_est_objet(ctx, epingle)) db_pfn20_appeler(ctx, epingle);
    // Checked only after the pinned object has been dealt with, since that call may already have
    // ended this one.
    if (parcouru && db_est_objet(ctx, parcouru)) db_obj_release(ctx, parcouru);
    enum_liberer(ctx, e);
}

uint16_t db_enum_find(db_contexte* ctx, db_objet e, const void* cle, uint32_t* resultat)
{
    if (e == DB_ENUM_VIDE) return find_defaut(ctx, e, cle, resultat);
    return db_enum_c(ctx, e)->find(ctx, e, cle, resultat);
}

void db_enum_set_ordre(db_contexte* ctx, db_objet e, db_arg cle)
{
    /* Nothing to order: nothing was made for the walk either. */
    if (e == DB_ENUM_VIDE) return;
    db_enum_corps* c = db_enum_c(ctx, e);
    // The key is stored before the handler runs, and db_enum_fin later reads it to decide whether
    // c->objet is released.
    c->cle_ordre = cle;
    if (c->set_ordre) c->set_ordre(ctx, e, cle);
}

uint16_t db_enum_find_indirect(db_contexte* ctx, db_objet e, db_arg a, uint32_t index)
{
    /* Skipping none of nothing succeeds, as the standard skip answers. */
    if (e == DB_ENUM_VIDE) return index == 0;
    return db_enum_c(ctx, e)->skip(ctx, e, a, index);
}

uint32_t db_enum_position(db_contexte* ctx, db_objet e) { return e == DB_ENUM_VIDE ? 0 : db_enum_c(ctx, e)->position; }
// Gives the whole state word, whereas the step functions compare only the part that
// db_enum_etat_bas returns.
uint32_t db_enum_etat(db_contexte* ctx, db_objet e) { return e == DB_ENUM_VIDE ? 0 : db_enum_c(ctx, e)->etat; }

/* ---- the walked object itself (handler 9 of OB) ---- */

namespace {

// A walk of one element: state 0 delivers the object and moves to 1, the next call moves to 2 and
// returns 0, and later calls change nothing.
uint16_t un_suivant(db_contexte* ctx, db_objet e)
{
    db_enum_corps* c = db_enum_c(ctx, e);
    if (db_enum_etat_bas(c) == 0) {
        db_ecrire32(c->sortie, 0, c->objet);
        c->position = 0;
        db_enum_poser_etat(c, 1);
        return 1;
    }
    if (db_enum_etat_bas(c) == 1) db_enum_poser_etat(c, 2);
    return 0;
}

} // namespace

DB_HANDLER(db_ob_enum)
{
    db_objet e = db_enum_creer(ctx, 0, un_suivant, nullptr, reinterpret_cast<void*>((*a)[0]));
    // The creator does not take the walked object, so it has to be set before the first step.
    db_enum_c(ctx, e)->objet = obj;
    return e;
}

/* ---- elements of a plain vector ---- */

namespace {

#pragma pack(push, 4)
// `depuis` is the first index of a forward walk and is not used by a backward one; `courant` is
// the index the next step will deliver.
struct pvec_propre {
    uint32_t depuis;
    uint32_t courant;
};
#pragma pack(pop)

uint16_t pvec_suivant(db_contexte* ctx, db_objet e)
{
    db_enum_corps* c = db_enum_c(ctx, e);
    uint32_t etat = db_enum_etat_bas(c);
    if (etat == DB_ENUM_FINI) return 0;
    auto* p = db_enum_propre<pvec_propre>(ctx, e);
    db_objet v = c->objet;
    // The vector may have been freed since the last step, in which case the walk ends instead of
    // reading its block.
    if (!db_est_objet(ctx, v)) {
        db_enum_poser_etat(c, DB_ENUM_FINI);
        return 0;
    }
    uint32_t h = db_brut<db_corps_pvec>(ctx, v)->flags;
    uint32_t nb = db_vec_nb_h(h), w = db_vec_taille_h(h);
    bool arriere = c->flags & DB_ENUM_ARRIERE;
    if (etat == 0) {
        // The start is fixed at the first step, not at creation, so a backward walk begins at the
        // last element the vector has by then. An empty vector gives 0 - 1 = 0xFFFFFFFF, which the
        // range test below takes as the end.
        p->courant = arriere ? nb - 1 : p->depuis;
        db_enum_poser_etat(c, arriere ? 1 : 2);
    }
    // A backward walk whose vector shrank resumes at the new last element: with courant 7 and 4
    // elements left, it goes on at 3. The value 0xFFFFFFFF is left out because it means that
    // element 0 was already delivered, and clamping it would start the walk over.
    if (arriere && p->courant != 0xFFFFFFFF && p->courant >= nb) p->courant = nb - 1;
    if (p->courant >= nb) {
        db_enum_poser_etat(c, DB_ENUM_FINI);
        return 0;
    }
    // The elements follow the fixed part of the body, whose length is in the handler table. The
    // address is worked out at each step, as the block may have moved.
    const char* elems = static_cast<const char*>(db_corps(ctx, v)) + db_obj_pfns(ctx, v)->longueur;
    // Copies one whole element, so the caller's output must have room for the vector's element
    // size.
    std::memcpy(c->sortie, elems + size_t(p->courant) * w, w);
    c->position = p->courant;
    // Going back from 0 wraps to 0xFFFFFFFF, which ends the walk at the next step: 3 elements give
    // 2, 1, 0 and then the end.
    p->courant = arriere ? p->courant - 1 : p->courant + 1;
    return 1;
}

} // namespace

db_objet db_pvec_enum_creer(db_contexte* ctx, db_objet vec, void* sortie, uint32_t depuis, uint32_t flags)
{
    db_objet e = db_enum_creer(ctx, sizeof(pvec_propre), pvec_suivant, nullptr, sortie);
    db_enum_corps* c = db_enum_c(ctx, e);
    c->objet = vec;
    c->flags = flags;
    // DB_FIN as a start means from the beginning.
    db_enum_propre<pvec_propre>(ctx, e)->depuis = depuis == DB_FIN ? 0 : depuis;
    return e;
}

DB_HANDLER(db_pvec_enum)
{
    return db_pvec_enum_creer(ctx, obj, reinterpret_cast<void*>((*a)[0]), uint32_t((*a)[1]), uint32_t((*a)[2]));
}

/* ---- the versions of an object's ring (handler 9 of VOB) ---- */

namespace {

#pragma pack(push, 4)
// Holds the version delivered last, not the next one: the link is read from it at the following
// step, so freeing it between two steps ends the walk.
struct anneau_propre {
    db_objet courant;
};
#pragma pack(pop)

// Starts at the link after the walked object and delivers that object last: a ring A, B, C walked
// from A gives B, C, A. An object alone in its ring is delivered once.
uint16_t anneau_suivant(db_contexte* ctx, db_objet e)
{
    db_enum_corps* c = db_enum_c(ctx, e);
    if (db_enum_etat_bas(c) == DB_ENUM_FINI) return 0;
    auto* p = db_enum_propre<anneau_propre>(ctx, e);
    if (db_enum_etat_bas(c) == 0) {
        p->courant = c->objet;
        db_enum_poser_etat(c, 1);
    }
    db_objet v = db_est_objet(ctx, p->courant) ? db_brut<db_corps_dob>(ctx, p->courant)->hnext_in_vob : 0;
    if (!v) {
        db_enum_poser_etat(c, DB_ENUM_FINI);
        return 0;
    }
    p->courant = v;
    db_ecrire32(c->sortie, 0, v);
    ++c->position;
    // Being back at the start closes the walk now, while this element is still returned as valid;
    // without this the ring would be followed without end.
    if (v == c->objet) db_enum_poser_etat(c, DB_ENUM_FINI);
    return 1;
}

} // namespace

DB_HANDLER(db_vob_enum)
{
    db_objet e = db_enum_creer(ctx, sizeof(anneau_propre), anneau_suivant, nullptr, reinterpret_cast<void*>((*a)[0]));
    db_enum_corps* c = db_enum_c(ctx, e);
    c->objet = obj;
    // One below zero, so that the increment in the first step gives position 0.
    c->position = 0xFFFFFFFF;
    return e;
}

/* ---- a transaction's chains of changed objects (computed TRANS slots) ---- */

namespace {

#pragma pack(push, 4)
struct chaine_propre {
    db_objet suivant;          /* read ahead: the caller may free what it was given */
    uint32_t offset_lien;      /* where an element keeps the next one */
    // Used by rlock_suivant alone: 0 on the chain of locked objects, 1 on the chain of RLOCK
    // records.
    uint32_t phase;
};
#pragma pack(pop)

uint16_t chaine_suivant(db_contexte* ctx, db_objet e)
{
    db_enum_corps* c = db_enum_c(ctx, e);
    if (db_enum_etat_bas(c) == DB_ENUM_FINI) return 0;
    auto* p = db_enum_propre<chaine_propre>(ctx, e);
    db_objet v = p->suivant;
    // The element read ahead may itself have been freed since the last step; the walk then ends
    // there, as the rest of the chain can no longer be reached.
    if (!v || !mo_est_vivant(ctx->tas, v)) {
        db_enum_poser_etat(c, DB_ENUM_FINI);
        return 0;
    }
    db_enum_poser_etat(c, 1);
    // The link is saved before the element is handed out, because freeing or unchaining that
    // element would lose it.
    p->suivant = db_lire32(db_corps(ctx, v), p->offset_lien);
    db_ecrire32(c->sortie, 0, v);
    ++c->position;
    return 1;
}

db_objet chaine_creer(db_contexte* ctx, db_objet premier, uint32_t offset_lien, void* sortie)
{
    db_objet e = db_enum_creer(ctx, sizeof(chaine_propre), chaine_suivant, nullptr, sortie);
    auto* p = db_enum_propre<chaine_propre>(ctx, e);
    p->suivant = premier;
    p->offset_lien = offset_lien;
    db_enum_c(ctx, e)->position = 0xFFFFFFFF;
    return e;
}

/* Read locks: first the objects read-locked by this transaction alone,
** then the objects of its RLOCK records. */
uint16_t rlock_suivant(db_contexte* ctx, db_objet e)
{
    db_enum_corps* c = db_enum_c(ctx, e);
    if (db_enum_etat_bas(c) == DB_ENUM_FINI) return 0;
    auto* p = db_enum_propre<chaine_propre>(ctx, e);
    // Goes round a second time at most: the end of the first chain switches to the second one, and
    // the end of the second leaves the loop.
    while (true) {
        db_objet v = p->suivant;
        if (v && mo_est_vivant(ctx->tas, v)) {
            db_enum_poser_etat(c, 1);
            if (p->phase == 0) {
                p->suivant = db_brut<db_corps_vob>(ctx, v)->hnext_rlocked_vob_in_trans;
                db_ecrire32(c->sortie, 0, v);
            } else {
                auto* r = db_brut<db_corps_rlock>(ctx, v);
                p->suivant = r->hnext_in_trans;
                // The caller gets the locked object, not the record, so both phases deliver the
                // same kind of handle.
                db_ecrire32(c->sortie, 0, r->hvob);
            }
            ++c->position;
            return 1;
        }
        if (p->phase == 1) break;
        p->phase = 1;
        // The second chain is read from the transaction only when it is reached, so records added
        // during the first phase are seen.
        p->suivant = db_brut<db_corps_trans>(ctx, c->objet)->hnext_rlock_in_trans;
    }
    db_enum_poser_etat(c, DB_ENUM_FINI);
    return 0;
}

} // namespace

// One function serves several computed slots and picks the chain by the slot's name. A name not
// listed leaves `premier` at 0, which gives a walk that ends at its first step.
db_objet db_calc_trans_chaine(db_contexte* ctx, db_objet slot, db_objet trans, void* sortie)
{
    const char* nom = db_hstring_texte(ctx, db_rec<db_corps_slot>(ctx, slot)->hname);
    auto* t = db_brut<db_corps_trans>(ctx, trans);
    db_objet premier = 0;
    if (!std::strcmp(nom, "hdelta_meta")) premier = t->hnext_meta_in_trans;
    else if (!std::strcmp(nom, "hdelta_dob")) premier = t->hnext_dob_in_trans;
    else if (!std::strcmp(nom, "hdelta_dvec")) premier = t->hnext_dvec_in_trans;
    else if (!std::strcmp(nom, "hvec_zombie")) premier = t->hnext_zombie_in_trans;
    // All four chains are linked through the same field, so a single offset suits them.
    db_objet e = chaine_creer(ctx, premier, offsetof(db_corps_dob, hnext_in_trans), sortie);
    db_enum_c(ctx, e)->objet = trans;
    return e;
}

db_objet db_calc_rlock(db_contexte* ctx, db_objet, db_objet trans, void* sortie)
{
    db_objet premier = db_brut<db_corps_trans>(ctx, trans)->hnext_rlocked_vob_in_trans;
    db_objet e = chaine_creer(ctx, premier, 0, sortie);
    // Replaces the step function set at creation; the offset 0 passed above is therefore not used,
    // since rlock_suivant knows the link field of each phase.
    db_enum_c(ctx, e)->suivant = rlock_suivant;
    // Needed by the step function, which finds the second chain through this handle.
    db_enum_c(ctx, e)->objet = trans;
    return e;
}
