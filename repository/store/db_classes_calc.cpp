/*
** repository/store/db_classes_calc.cpp  --  computed slots of classes and the known engine functions
**
** Walks over a class hierarchy (its ancestors, its descendants, their slots
** and instances) are enumerators built on demand; they are used by dumps,
** the bootstrap and class-wide rewrites, never per object access.
**
** Interface (store_int.h):  db_calc_classe, db_calc_instance,
**     db_calc_all_instance, db_calc_all_anc, db_calc_all_desc,
**     db_calc_all_slot, db_slot_cmp_sequence, db_slot_vec_enum_brut,
**     db_slot_lire_brut, db_fns_connues
*/
#include "repository/store/store_int.h"

namespace {

/* The record of an object, without calling handlers (versioned: its value). */
db_objet record_brut(db_contexte* ctx, db_objet o)
{
    // Zero stands both for a handle that names no object and for a versioned object whose hlob is
    // empty, so callers need a single test.
    if (!db_est_objet(ctx, o)) return 0;
    return db_pf_delta(db_obj_pfns(ctx, o)) ? db_brut<db_corps_dob>(ctx, o)->hlob : o;
}

/* A PVEC of handles, released with the enumerator that walks it. */
db_objet liste_creer(db_contexte* ctx) { return db_new(ctx, ctx->classes[DBC_PVEC], 4, 0, 3); }
// Each handle goes in at DB_FIN, so the walk gives the classes in the order they were gathered.
void liste_ajouter(db_contexte* ctx, db_objet l, db_objet o) { db_vec_splice(ctx, l, DB_FIN, 0, &o, 1); }
db_objet liste_parcourir(db_contexte* ctx, db_objet l, void* sortie)
{
    db_objet e = db_pvec_enum_creer(ctx, l, sortie, 0, 0);
    db_enum_c(ctx, e)->cle_ordre = 1;
    return e;
}

// Lists the class before its descendants, depth first: with A over B and C, and B over D, the list
// is A, B, D, C. A class at depth 65 is still listed, but its own descendants are not. Nothing
// removes duplicates, so a class reachable by two paths appears twice.
void descendre(db_contexte* ctx, db_objet l, db_objet classe, int profondeur)
{
    liste_ajouter(ctx, l, classe);
    if (profondeur > 64) return;   /* a cycle would be a corrupt hierarchy */
    db_objet desc = db_classe_corps(ctx, classe)->hvec_descendent;
    db_vec_vue v;
    if (!desc || !db_vec_voir(ctx, desc, &v)) return;
    for (uint32_t i = 0; i < v.nb; ++i) {
        db_objet d = db_lire32(v.elems, i * 4);
        descendre(ctx, l, d, profondeur + 1);
        db_vec_voir(ctx, desc, &v);   /* the list grew: blocks may have moved */
    }
}

/* Heap scan: the blocks whose table belongs to the class. */
#pragma pack(push, 4)
struct scan_propre {
    // Heap cursor kept between calls; scan_suivant works on a copy and stores it back on each hit.
    mo_enum e;
    db_objet classe;
};
#pragma pack(pop)

// Compares the block's own table with the class exactly: instances of derived classes are passed
// over, and a versioned object counts under its own class, not its record's.
uint16_t scan_suivant(db_contexte* ctx, db_objet e)
{
    db_enum_corps* c = db_enum_c(ctx, e);
    if (db_enum_etat_bas(c) == DB_ENUM_FINI) return 0;
    auto* p = db_enum_propre<scan_propre>(ctx, e);
    mo_enum it = p->e;
    db_objet classe = p->classe;
    while (db_objet o = mo_enum_suivant(&it)) {
        db_pfns* t = db_obj_pfns(ctx, o);
        // The enumerator is itself an object in the heap being scanned, so it must not report
        // itself.
        if (t && t->classe == classe && o != e) {
            p = db_enum_propre<scan_propre>(ctx, e);
            p->e = it;
            db_ecrire32(c->sortie, 0, o);
            db_enum_poser_etat(c, 1);
            ++c->position;
            return 1;
        }
    }
    db_enum_poser_etat(c, DB_ENUM_FINI);
    return 0;
}

/* Nested walk: for each class of an outer walk, an inner walk of it.  Both
** deliver into the caller's cell, which stays put while heap blocks move. */
using interne_fn = db_objet (*)(db_contexte* ctx, db_objet classe, void* sortie);

#pragma pack(push, 4)
// Both walks belong to the enumerator, which ends them; interne is 0 whenever no inner walk is
// open.
struct imbrique_propre {
    db_objet externe;
    db_objet interne;
    interne_fn fn;
};
#pragma pack(pop)

// Drains the open inner walk, then advances the outer one and opens the next. If A has slots s1
// and s2, B none and C s3, successive calls deliver s1, s2, s3 and then return 0. The private part
// is fetched again after each call that may move heap blocks.
uint16_t imbrique_suivant(db_contexte* ctx, db_objet e)
{
    db_enum_corps* c = db_enum_c(ctx, e);
    if (db_enum_etat_bas(c) == DB_ENUM_FINI) return 0;
    db_enum_poser_etat(c, 1);
    while (true) {
        auto* p = db_enum_propre<imbrique_propre>(ctx, e);
        if (p->interne) {
            db_objet interne = p->interne;
            if (db_enum_suivant(ctx, interne)) {
                ++db_enum_c(ctx, e)->position;
                return 1;
            }
            // Cleared before the walk is ended, so that imbrique_fin cannot end the same one
            // again.
            db_enum_propre<imbrique_propre>(ctx, e)->interne = 0;
            db_enum_fin(ctx, interne);
        }
        p = db_enum_propre<imbrique_propre>(ctx, e);
        db_objet externe = p->externe;
        interne_fn fn = p->fn;
        void* sortie = db_enum_c(ctx, e)->sortie;
        if (!db_enum_suivant(ctx, externe)) break;
        // The outer walk has just left its class in the shared cell; it is read now because the
        // inner walk will overwrite it.
        db_objet classe = db_lire32(sortie, 0);
        db_objet interne = fn(ctx, classe, sortie);
        db_enum_propre<imbrique_propre>(ctx, e)->interne = interne;
    }
    db_enum_poser_etat(db_enum_c(ctx, e), DB_ENUM_FINI);
    return 0;
}

// The handles are copied and the fields zeroed first, since p may no longer be valid once
// db_enum_fin has run.
void imbrique_fin(db_contexte* ctx, db_objet e)
{
    auto* p = db_enum_propre<imbrique_propre>(ctx, e);
    db_objet interne = p->interne, externe = p->externe;
    p->interne = p->externe = 0;
    if (interne) db_enum_fin(ctx, interne);
    if (externe) db_enum_fin(ctx, externe);
}

// Takes over externe, which must have been created on the same sortie: imbrique_suivant reads each
// class from that cell.
db_objet imbrique_creer(db_contexte* ctx, db_objet externe, interne_fn fn, void* sortie)
{
    db_objet e = db_enum_creer(ctx, sizeof(imbrique_propre), imbrique_suivant, imbrique_fin, sortie);
    auto* p = db_enum_propre<imbrique_propre>(ctx, e);
    p->externe = externe;
    p->fn = fn;
    // One before the first item: the first increment wraps the position to 0.
    db_enum_c(ctx, e)->position = 0xFFFFFFFF;
    return e;
}

db_objet instances_de(db_contexte* ctx, db_objet classe, void* sortie)
{
    return db_calc_instance(ctx, 0, classe, sortie);
}

// Gives only the slots held by this class itself; inherited ones come from walking the ancestors.
db_objet slots_de(db_contexte* ctx, db_objet classe, void* sortie)
{
    db_objet v = db_classe_corps(ctx, classe)->hvec_slot;
    return v ? db_vec_enum_depuis(ctx, v, sortie, 0, 0) : db_enum_vide(ctx, sortie);
}

} // namespace

// Reads the cell straight from the record, without the slot's get handler. A 2-byte slot gives 16
// bits, one of 4 bytes or more its first 32 bits, and other lengths 0. A result of 0 may therefore
// also mean no record or an unreadable cell.
uint32_t db_slot_lire_brut(db_contexte* ctx, db_objet slot, db_objet obj)
{
    auto* s = db_rec<db_corps_slot_base>(ctx, slot);
    uint32_t off = s->offset, len = s->length;
    db_objet rec = record_brut(ctx, obj);
    // The slot must end inside the record: offset 12 with length 4 needs at least 16 bytes.
    if (!rec || off + len > mo_taille(ctx->tas, rec)) return 0;
    const void* corps = db_corps(ctx, rec);
    return len == 2 ? db_lire16(corps, off) : len >= 4 ? db_lire32(corps, off) : 0;
}

db_objet db_slot_vec_enum_brut(db_contexte* ctx, db_objet slot, db_objet obj, void* sortie)
{
    db_objet v = db_slot_lire_brut(ctx, slot, obj);
    return v ? db_vec_enum_depuis(ctx, v, sortie, 0, 0) : db_enum_vide(ctx, sortie);
}

uint16_t db_calc_classe(db_contexte* ctx, db_objet, db_objet obj, void* valeur)
{
    db_ecrire32(valeur, 0, db_obj_classe(ctx, obj));
    return 1;
}

// Uses the class's extent vector when it has an extent slot; otherwise it scans the whole heap, at
// a cost that grows with all live objects.
db_objet db_calc_instance(db_contexte* ctx, db_objet, db_objet classe, void* sortie)
{
    db_objet extent = db_classe_corps(ctx, classe)->hs_hvec_xxx;
    if (extent) return db_slot_vec_enum_brut(ctx, extent, classe, sortie);
    db_objet e = db_enum_creer(ctx, sizeof(scan_propre), scan_suivant, nullptr, sortie);
    auto* p = db_enum_propre<scan_propre>(ctx, e);
    mo_enum it;
    mo_enum_debut(&it, ctx->tas);
    p->e = it;
    p->classe = classe;
    db_enum_c(ctx, e)->position = 0xFFFFFFFF;
    return e;
}

// Starts with the class itself and climbs hancestor; the bound of 64 entries also ends a cyclic
// chain.
db_objet db_calc_all_anc(db_contexte* ctx, db_objet, db_objet classe, void* sortie)
{
    db_objet l = liste_creer(ctx);
    for (int n = 0; classe && n < 64; ++n) {
        liste_ajouter(ctx, l, classe);
        classe = db_classe_corps(ctx, classe)->hancestor;
    }
    return liste_parcourir(ctx, l, sortie);
}

// The list is complete before the walk starts, so a class added during the walk is not visited.
db_objet db_calc_all_desc(db_contexte* ctx, db_objet, db_objet classe, void* sortie)
{
    db_objet l = liste_creer(ctx);
    descendre(ctx, l, classe, 0);
    return liste_parcourir(ctx, l, sortie);
}

db_objet db_calc_all_instance(db_contexte* ctx, db_objet, db_objet classe, void* sortie)
{
    return imbrique_creer(ctx, db_calc_all_desc(ctx, 0, classe, sortie), instances_de, sortie);
}

// Slots come out nearest class first: the class's own, then its ancestor's, and so on upwards.
db_objet db_calc_all_slot(db_contexte* ctx, db_objet, db_objet classe, void* sortie)
{
    return imbrique_creer(ctx, db_calc_all_anc(ctx, 0, classe, sortie), slots_de, sortie);
}

// A zero handle in a stands for a search key, whose sequence is read from arg->arg; b must always
// be a real slot. Sequences 3 and 5 give -1, 5 and 5 give 0, 7 and 5 give 1.
int db_slot_cmp_sequence(const void* a, const void* b, db_tri_arg* arg)
{
    db_contexte* ctx = arg->ctx;
    db_objet sa = db_lire32(a, 0), sb = db_lire32(b, 0);
    uint16_t qa = sa ? db_rec<db_corps_slot>(ctx, sa)->sequence : *static_cast<const uint16_t*>(arg->arg);
    uint16_t qb = db_rec<db_corps_slot>(ctx, sb)->sequence;
    return qa < qb ? -1 : qa > qb;
}

// Entries are identified by position, so inserting one in the middle renumbers those after it.
const void* const db_fns_connues[DB_NB_FN] = {
    reinterpret_cast<const void*>(db_pfn_defaut),
    reinterpret_cast<const void*>(db_calc_instance),
    reinterpret_cast<const void*>(db_calc_all_instance),
    reinterpret_cast<const void*>(db_calc_all_anc),
    reinterpret_cast<const void*>(db_calc_all_desc),
    reinterpret_cast<const void*>(db_calc_all_slot),
    reinterpret_cast<const void*>(db_slot_cmp_sequence),
    reinterpret_cast<const void*>(db_calc_classe),
    reinterpret_cast<const void*>(db_calc_trans_chaine),
    reinterpret_cast<const void*>(db_calc_rlock),
};
