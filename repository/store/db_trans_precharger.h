/*
** repository/store/db_trans_precharger.h  --  the objects of the next steps of a walk over a transaction's changes, fetched ahead
**
** An undo, the making of a log and the fold of a commit each walk every
** object the transaction changed, one after the other, doing thousands of
** instructions on each.  At 20,000 tables every object is cold by the time
** its turn comes: its master entry, its version, its record are met through
** a chain of dependent loads, each a miss that the processor waits for.
** Asked for a few steps ahead, one link of the chain per step, the loads
** have arrived when the walk gets there.  Nothing here changes a byte: a
** prefetch never faults and every address is read again from the master
** entries at each step (blocks move when the heap compacts), so a hint
** gone stale costs a wasted fetch, never a wrong result.
**
** Interface:  db_precharger, db_precharger_version, db_precharger_tete,
**             db_precharger_copie, db_precharge_liste, db_precharge_noter, db_precharge_reprendre
** Reads:      the heap's master entries and the heads of its free stacks
**             (mo_tas.h), never writing them
*/
#pragma once

#include "repository/store/store_int.h"

#include <cstddef>
#include <vector>

/* A record is fetched up to this many cache lines: a table's record is about
** eight; longer ones are met from their first lines on. */
constexpr uint32_t DB_PRECHARGE_LIGNES = 12;

namespace db_precharge {

constexpr uint32_t LIGNE = 64;

inline void adresse(const void* p) { __builtin_prefetch(p, 0, 3); }
inline void ecriture(const void* p) { __builtin_prefetch(p, 1, 3); }

/* The master entry of `o`, when `o` is in the heap's range. */
inline const mo_bloc* entree(const mo_tas* t, db_objet o)
{
    if (!o || (o >> t->nb_bits) >= t->nb_sub_cur) return nullptr;
    return mo_entree(t, o);
}

inline void maitre(const mo_tas* t, db_objet o)
{
    if (const mo_bloc* b = entree(t, o)) adresse(b);
}

/* The block of `o` from its first line, up to `lignes` lines. */
inline void bloc(const mo_tas* t, db_objet o, uint32_t lignes)
{
    const mo_bloc* b = entree(t, o);
    if (!b || !(b->taille & MO_ALLOUE) || !b->data) return;
    const char* p = static_cast<const char*>(b->data);
    uint32_t taille = b->taille >> 8;
    uint32_t n = (taille + LIGNE - 1) / LIGNE;
    if (n > lignes) n = lignes;
    for (uint32_t i = 0; i < n; ++i) adresse(p + size_t(i) * LIGNE);
}

/* Of a record, the lines a walk over versions reads whatever slot changed:
** the first (the record's head) and those of its two planes of bits.  The
** values are left: a rename changes one slot in a hundred, and fetching
** whole records twice per version took more than it saved. */
inline void plans(const mo_tas* t, db_objet rec)
{
    const mo_bloc* b = entree(t, rec);
    if (!b || !(b->taille & MO_ALLOUE) || !b->data) return;
    const db_pfns* p = db_tables[b->user];
    if (!p || !(p->flags & DB_PF_BITS)) return;
    const char* d = static_cast<const char*>(b->data);
    uint32_t taille = b->taille >> 8;
    uint32_t fin = p->offset_bits + 2 * db_pf_octets_plan(p);
    if (fin > taille) fin = taille;
    adresse(d);
    for (uint32_t o = p->offset_bits & ~(LIGNE - 1); o < fin; o += LIGNE)
        if (o) adresse(d + o);
}

/* The version body of `o`, when `o` is a live delta object (null otherwise). */
inline const db_corps_dob* dob(const db_contexte* ctx, db_objet o)
{
    const mo_bloc* b = entree(ctx->tas, o);
    if (!b || !(b->taille & MO_ALLOUE) || !b->data) return nullptr;
    const db_pfns* p = db_tables[b->user];
    if (!p || !db_pf_delta(p)) return nullptr;
    return static_cast<const db_corps_dob*>(b->data);
}

} // namespace db_precharge

/* Step `etape` (0 the farthest, 3 the nearest) of fetching the head of a
** versioned object and its base record: the master entry, the version, the
** record's entry, the record (whole when it is to be copied, else its head
** and planes). */
inline void db_precharger_tete(const db_contexte* ctx, db_objet tete, uint32_t etape, bool entier = true)
{
    using namespace db_precharge;
    const mo_tas* t = ctx->tas;
    switch (etape) {
    case 0: maitre(t, tete); return;
    case 1: bloc(t, tete, 2); return;
    case 2:
        if (const db_corps_dob* d = dob(ctx, tete)) maitre(t, d->hlob);
        return;
    default:
        if (const db_corps_dob* d = dob(ctx, tete)) {
            if (entier) bloc(t, d->hlob, DB_PRECHARGE_LIGNES);
            else plans(t, d->hlob);
        }
        return;
    }
}

/* Right before a write makes the version of `tete`: the free block the
** heap hands the copy of its record (the newest of the free blocks of that
** size), fetched to be written, and the entry of the one after it for the
** next object.  The copy writes a whole record to a block freed by an
** earlier commit and long out of the cache. */
inline void db_precharger_copie(const db_contexte* ctx, db_objet tete)
{
    using namespace db_precharge;
    const mo_tas* t = ctx->tas;
    const db_corps_dob* d = dob(ctx, tete);
    const mo_bloc* b = d ? entree(t, d->hlob) : nullptr;
    if (!b || !(b->taille & MO_ALLOUE)) return;
    uint32_t r = mo_arrondi(b->taille >> 8);
    if (!r || r > t->thresh_len || !t->piles) return;
    const mo_bloc* libre = entree(t, t->piles[r / 4]);
    if (!libre || (libre->taille & MO_ALLOUE) || !libre->data) return;
    const char* p = static_cast<const char*>(libre->data);
    uint32_t n = (r + LIGNE - 1) / LIGNE;
    if (n > DB_PRECHARGE_LIGNES) n = DB_PRECHARGE_LIGNES;
    for (uint32_t i = 0; i < n; ++i) ecriture(p + size_t(i) * LIGNE);
    maitre(t, libre->user);
}

/* Step `etape` (0 to 5) of fetching a version of a transaction: its body,
** its record, and the head of its object with the base record. */
inline void db_precharger_version(const db_contexte* ctx, db_objet v, uint32_t etape)
{
    using namespace db_precharge;
    const mo_tas* t = ctx->tas;
    if (etape == 0) {
        maitre(t, v);
        return;
    }
    if (etape == 1) {
        bloc(t, v, 1);
        return;
    }
    const db_corps_dob* d = dob(ctx, v);
    if (!d) return;
    if (etape == 2) {
        maitre(t, d->hlob);
        maitre(t, d->hvob);
        return;
    }
    if (etape == 3) plans(t, d->hlob);
    db_precharger_tete(ctx, d->hvob, etape - 2, false);
}

/* Runs the steps over a sequence: before working on element i, step k for
** element i + (PROFONDEUR - k), so that each element has had every step,
** one a turn, when its own turn comes. */
template <uint32_t PROFONDEUR, class Seq, class Etape>
inline void db_precharger(const Seq& seq, size_t i, Etape etape)
{
    for (uint32_t k = 0; k < PROFONDEUR; ++k) {
        size_t j = i + PROFONDEUR - k;
        if (j < seq.size()) etape(seq[j], k);
    }
}

/* The versions of a transaction in the order of its list, as the step
** before the walk saw them: an undo notes the versions its writes made, the
** making of the log the list it walked, so that the next walk of the same
** list (the making of the log, the fold) need not go through it once more
** first.  Kept for one transaction of one heap; taking it empties it. */
void db_precharge_noter(const db_contexte* ctx, db_objet trans, std::vector<db_objet>&& versions);
std::vector<db_objet> db_precharge_reprendre(const db_contexte* ctx, db_objet trans);

/* The same over a transaction's list of versions that the walk itself may
** change (a fold takes each version off it): the versions in the order of
** the list as noted before the walk, and where the walk is in them.  With
** no note there are no hints: reading the list ahead, one dependent load
** after another, costs what the hints save.  A version met out of the
** noted order (a change the note missed) is worked on without hints. */
class db_precharge_liste {
public:
    db_precharge_liste(const db_contexte* ctx, std::vector<db_objet>&& notees) : ctx_(ctx), suite_(std::move(notees)) {}
    /* Before working on `v`. */
    void avant(db_objet v)
    {
        constexpr size_t SAUT = 4;
        size_t i = pos_;
        while (i < suite_.size() && i < pos_ + SAUT && suite_[i] != v) ++i;
        if (i >= suite_.size() || suite_[i] != v) return;
        pos_ = i;
        const db_contexte* ctx = ctx_;
        db_precharger<6>(suite_, pos_, [ctx](db_objet x, uint32_t k) { db_precharger_version(ctx, x, k); });
        ++pos_;
    }

private:
    const db_contexte* ctx_;
    std::vector<db_objet> suite_;
    size_t pos_ = 0;
};
