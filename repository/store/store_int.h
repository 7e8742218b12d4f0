/*
** repository/store/store_int.h  --  private to repository/store/
**
** Helpers shared by the files of the object store and by nothing else:
** spare master entries and free blocks of the heap, handler modules' tables,
** the bootstrap's raw access to bodies.
*/
#pragma once

#include "repository/store/mo_tas.h"

/* ---- heap (mo_tas.cpp, mo_compacter.cpp) ---- */

/* A spare master entry, marked allocated, data null. */
uint32_t mo_entree_prendre(mo_tas* t);
/* Back to the spare list. */
void mo_entree_rendre(mo_tas* t, uint32_t id);
/* Pushes a free block of rounded size r (its entry's data already set). */
void mo_libre_pousser(mo_tas* t, uint32_t id, uint32_t r);

inline char* mo_chunk_data(mo_chunk* c) { return c->debut; }
/* Where block `id` of the chunks, allocated or free, stands in them (an
** allocated block's bytes are at its data). */
inline char* mo_virtuelle(const mo_tas* t, uint32_t id)
{
    return reinterpret_cast<char*>(MO_ORIGINE + (uintptr_t(t->virtuelles[id >> t->nb_bits][id & t->mask]) << 2));
}
inline void mo_virtuelle_poser(mo_tas* t, uint32_t id, const char* v)
{
    t->virtuelles[id >> t->nb_bits][id & t->mask] = uint32_t((reinterpret_cast<uintptr_t>(v) - MO_ORIGINE) >> 2);
}
/* The data of a free block of the chunks: not null, as a spare entry's is,
** and never an address to read. */
inline void* mo_libre_data() { return reinterpret_cast<void*>(MO_ORIGINE); }
/* Compaction moved block `id` (of rounded size r) in the chunks: its bytes
** follow to a lower place of their size, when one is free (to any other
** in the stress mode, so that a raw pointer kept across it meets a moved block). */
void mo_place_suivre(mo_tas* t, uint32_t id, uint32_t r);
/* An empty chunk goes: its range of the layout is taken again by the next. */
void mo_chunk_rendre(mo_tas* t, mo_chunk* c);
/* The bytes held in the places of freed blocks, which only a block of the
** same size takes again. */
uint64_t mo_octets_tenus(const mo_tas* t);
/* At the end of a compaction: when the free places hold more than a quarter
** of the live blocks' bytes and at least a region (1 MB), every live block's
** bytes move to fresh regions and the old ones go, free places with them.
** Handles and the layout do not change.  Never raises: without the memory
** for it, nothing moves. */
void mo_places_regrouper(mo_tas* t);
/* What the stress mode writes over the place a block's bytes left. */
constexpr unsigned char MO_POISON = 0xDB;

/* The large list's stack of rounded size r (above thresh_len). */
inline uint32_t mo_grand_index(const mo_tas* t, uint32_t r) { return (r - t->thresh_len) / 4; }
inline uint32_t mo_grand_dernier(const mo_tas* t) { return (t->chunk_len - t->thresh_len) / 4; }
/* The large list's bitmap: unmark stack i (emptied), and the first
** non-empty stack at index j or above (~0u when none). */
void mo_grand_demarquer(mo_tas* t, uint32_t i);
uint32_t mo_grand_chercher(const mo_tas* t, uint32_t j);
inline uint32_t mo_nb_mots_resume(const mo_tas* t) { return t->nb_mots_grands / 32 + 1; }
inline uint32_t mo_nb_mots_sommet(const mo_tas* t) { return mo_nb_mots_resume(t) / 32 + 1; }
inline uint32_t mo_nb_mots_resume_petits(const mo_tas* t) { return t->nb_udint_bits / 32 + 1; }
/* The free stacks' bitmap (below thresh_len): unmark stack i (emptied),
** and the first non-empty stack at index i or above (~0u when none). */
void mo_petit_demarquer(mo_tas* t, uint32_t i);
uint32_t mo_petit_chercher(const mo_tas* t, uint32_t i);
/* Every stack and the large list emptied: heads, bitmaps and summaries. */
void mo_piles_vider(mo_tas* t);

/* ---- engine kernel ---- */

#include "repository/store/db.h"
#include "repository/store/db_corps.h"

#include <bit>
#include <cstring>

/* Known engine functions (db_fn_index). */
enum : uint8_t {
    DB_FN_DEFAUT = 0,
    DB_FN_INSTANCE = 1,
    DB_FN_ALL_INSTANCE = 2,
    DB_FN_ALL_ANC = 3,
    DB_FN_ALL_DESC = 4,
    DB_FN_ALL_SLOT = 5,
    DB_FN_CMP_SEQUENCE = 6,
    DB_FN_CLASSE = 7,
    DB_FN_TRANS_CHAINE = 8,
    DB_FN_RLOCK = 9,
    DB_NB_FN = 10,
};

/* Procedures of computed slots: a value read, or an enumerator begun. */
using db_calc_get_fn = uint16_t (*)(db_contexte* ctx, db_objet slot, db_objet obj, void* valeur);
using db_calc_enum_fn = db_objet (*)(db_contexte* ctx, db_objet slot, db_objet obj, void* sortie);

/* Kinds of the built-in slots. */
enum : uint8_t {
    DBG_U16, DBG_U32, DBG_BOOL, DBG_HANDLE, DBG_STRING, DBG_POINTEUR, DBG_MEMOIRE,
    DBG_LIEN_1, DBG_LIEN_N, DBG_CALCUL, DBG_SVEC,
};

struct db_slot_desc {
    uint16_t classe;
    const char* nom;
    uint8_t genre;
    int8_t rel;          /* relation of a link slot, else -1 */
    uint8_t parent;      /* 1: the slot is the relation's parent end */
    uint8_t fn;          /* known function of a computed slot or comparator */
    uint16_t status;     /* 0: the kind's status */
};
struct db_rel_desc {
    const char* nom;
    uint16_t parent;
    uint32_t parent_min, parent_max;
    uint16_t enfant;
    uint32_t enfant_min, enfant_max;
};
extern const db_slot_desc db_slots_desc[];
extern const uint32_t db_nb_slots_desc;
extern const db_rel_desc db_rels_desc[DB_NB_RELATIONS];
extern const uint16_t db_ordre_creation[DBC_NB];

/* The handler modules the RAM module tries for command 10, in order. */
db_pfns* db_module_objets(db_contexte* bd, uint32_t tag, db_pfns* base);
db_pfns* db_module_classes(db_contexte* bd, uint32_t tag, db_pfns* base);
db_pfns* db_module_pagines(db_contexte* bd, uint32_t tag, db_pfns* base);
db_pfns* db_module_atomes(db_contexte* bd, uint32_t tag, db_pfns* base);
db_pfns* db_module_trans(db_contexte* bd, uint32_t tag, db_pfns* base);
db_pfns* db_module_etrangers(db_contexte* bd, uint32_t tag, db_pfns* base);


/* Raises RAM 242 (with the handle) unless `o` is a live engine object:
** checked before a dead entry's words are read as a table. */
void db_objet_verifier(db_contexte* ctx, db_objet o);

/* Raises RAM `code` with a text. */
[[noreturn]] void db_erreur_ram(db_contexte* ctx, int32_t code, const char* a = nullptr, const char* b = nullptr);

/* Raw body access: a 4- or 2-byte word at a byte offset. */
inline uint32_t db_lire32(const void* corps, uint32_t off)
{
    uint32_t v;
    std::memcpy(&v, static_cast<const char*>(corps) + off, 4);
    return v;
}
inline void db_ecrire32(void* corps, uint32_t off, uint32_t v) { std::memcpy(static_cast<char*>(corps) + off, &v, 4); }
inline uint16_t db_lire16(const void* corps, uint32_t off)
{
    uint16_t v;
    std::memcpy(&v, static_cast<const char*>(corps) + off, 2);
    return v;
}


/* A plain vector's elements: its record (resolved), header word, start. */
struct db_vec_vue {
    db_objet rec;
    uint32_t nb;
    uint32_t taille;
    char* elems;
};
/* The elements of a vector object (PVEC family, resolved through versions);
** false when the object is not a plain vector. */
bool db_vec_voir(db_contexte* ctx, db_objet vec, db_vec_vue* v);

/* Sorting and searching over raw elements (the base library's m_qsort2,
** m_bsearch2 and m_lsearch2 are not there yet). */
void db_tri(void* elems, uint32_t nb, uint32_t taille, db_cmp_fn cmp, db_tri_arg* arg);
/* Binary search: 1 when found; *index = first equal element or insertion point. */
uint16_t db_bsearch(const void* cle, const void* elems, uint32_t debut, uint32_t nb, uint32_t taille, db_cmp_fn cmp,
                    db_tri_arg* arg, uint32_t* index);
uint16_t db_lsearch(const void* cle, const void* elems, uint32_t debut, uint32_t nb, uint32_t taille, db_cmp_fn cmp,
                    db_tri_arg* arg, uint32_t* index);

/* Version helpers used by the bootstrap and the foreign objects. */
/* Moves a version's {htrans, hnext_in_trans} pair to the transaction list its
** value calls for (vectors, schema records, other records). */
void db_version_chainer(db_contexte* ctx, db_objet version, db_objet trans);
/* The same for a caller that knows the list (`tete`, its offset in a transaction) the version is on. */
void db_version_chainer_sur(db_contexte* ctx, db_objet version, db_objet trans, uint32_t tete);
/* Takes a version off its transaction's list. */
void db_version_dechainer(db_contexte* ctx, db_objet version);

/* The class number of a built-in class handle, or DBC_AUCUNE. */
uint16_t db_classe_no(const db_contexte* ctx, db_objet classe);
/* An enumerator record (ENUMERATOR instance) with `propre` bytes of its own. */
db_objet db_enum_creer(db_contexte* ctx, uint32_t propre, db_enum_suivant_fn suivant, db_enum_fin_fn fin, void* sortie);
/* The handler-table entry used by the known-function table. */
extern const void* const db_fns_connues[DB_NB_FN];

/* Rows of a handler module, built from the class table: {kind, tag, added handlers}. */
struct db_genre_def {
    uint16_t kind;
    uint32_t tag;
    uint16_t nb_pfn;
};
void db_lignes_construire(const db_genre_def* defs, uint32_t n, db_pfns_ligne* lignes);
/* The table a handler module makes for `tag` (db_pfns_creer), its rows built
** from `defs` on first use and kept for the process. */
db_pfns* db_pfns_creer_genres(db_contexte* bd, const db_genre_def* defs, uint32_t n, uint32_t tag, db_pfns* base,
                              uint16_t* kind);

/* Fills the header of a class's table from the class body. */
void db_pfns_entete(db_pfns* t, db_objet classe, const db_corps_classe* c);

/* ---- enumerators (db_enum.cpp) ---- */

/* What db_enum_vide answers: a walk over nothing, which owns no block (a
** fifth of the walks of a reverse are empty).  No heap handle takes this
** value; the enumerator functions answer for it as for an exhausted walk. */
constexpr db_objet DB_ENUM_VIDE = 0xFFFFFFFEu;

/* An enumerator's body; its own fields follow.  Packed to 4 bytes because
** heap blocks are 4-byte aligned. */
#pragma pack(push, 4)
struct db_enum_corps {
    db_contexte* ctx;
    db_objet htrans, hnext_in_trans;    /* owner transaction and next enumerator of it */
    uint32_t reserve1;
    db_enum_find_fn find;
    db_enum_ordre_fn set_ordre;
    db_enum_skip_fn skip;
    void* reserve2;
    db_enum_suivant_fn suivant;
    db_enum_fin_fn fin;
    uint32_t flags;
    uint32_t etat;
    db_objet objet;                     /* the walked object */
    db_objet a_relacher;                /* unpinned (handler 20) at the end */
    db_arg cle_ordre;                   /* set: the walked object was made for the walk */
    uint32_t position;
    void* sortie;
};
#pragma pack(pop)

inline db_enum_corps* db_enum_c(db_contexte* ctx, db_objet e) { return static_cast<db_enum_corps*>(db_corps(ctx, e)); }
template <class T>
inline T* db_enum_propre(db_contexte* ctx, db_objet e)
{
    return reinterpret_cast<T*>(static_cast<char*>(db_corps(ctx, e)) + sizeof(db_enum_corps));
}
inline uint32_t db_enum_etat_bas(const db_enum_corps* c) { return c->etat & DB_ENUM_ETAT; }
inline void db_enum_poser_etat(db_enum_corps* c, uint32_t e) { c->etat = (c->etat & ~DB_ENUM_ETAT) | e; }

/* Element enumerator over a plain vector record, from an index. */
db_objet db_pvec_enum_creer(db_contexte* ctx, db_objet vec, void* sortie, uint32_t depuis, uint32_t flags);

#define DB_HANDLER(nom) db_arg nom(db_contexte* ctx, db_objet obj, db_args* a)
DB_HANDLER(db_pvec_init);
DB_HANDLER(db_pvec_release);
DB_HANDLER(db_pvec_nb);
DB_HANDLER(db_pvec_taille_elem);
DB_HANDLER(db_pvec_lire);
DB_HANDLER(db_pvec_splice);
DB_HANDLER(db_pvec_enum);
DB_HANDLER(db_pvec_sort);
DB_HANDLER(db_pvec_find);
DB_HANDLER(db_pvec_to_str);
DB_HANDLER(db_psvec_find);
DB_HANDLER(db_vvb_nb);
DB_HANDLER(db_vvb_lire);
DB_HANDLER(db_vvb_splice);
DB_HANDLER(db_vvb_enum);
DB_HANDLER(db_vvb_sort);
DB_HANDLER(db_vvb_find);
DB_HANDLER(db_vvb_decharger);
DB_HANDLER(db_vvec_to_str);
DB_HANDLER(db_ob_enum);
DB_HANDLER(db_vob_enum);
DB_HANDLER(db_enum_init);
DB_HANDLER(db_enum_release);
DB_HANDLER(db_wait_init);
DB_HANDLER(db_wait_release);
DB_HANDLER(db_wait_pas_h);
DB_HANDLER(db_wait_tester_h);
DB_HANDLER(db_wait_fin_h);

/* db_vec_splice's way for a versioned vector the current transaction has
** its own version of (db_vecteur.cpp): false when the general path must run. */
bool db_vec_splice_vite(db_contexte* ctx, db_objet vec, uint32_t debut, uint32_t nb_enlever, const void* tampon,
                        uint32_t nb, uint32_t* r);
/* db_vec_splice(vec, DB_FIN, 0, tampon, nb), for the callers that append
** (a link collection taking a member): a paged value of the transaction's
** own version is appended to without the splice's arguments and checks. */
uint32_t db_vec_ajouter(db_contexte* ctx, db_objet vec, const void* tampon, uint32_t nb);
/* An enumerator over the vector stored in `slot` of `obj` (read in place). */
db_objet db_slot_vec_enum_brut(db_contexte* ctx, db_objet slot, db_objet obj, void* sortie);
/* The stored value of a slot, read in place (no versioning, no handler). */
uint32_t db_slot_lire_brut(db_contexte* ctx, db_objet slot, db_objet obj);

/* ---- data model and transactions (db_modele.h, db_trans.h) ---- */

#include "repository/store/db_modele.h"
#include "repository/store/db_trans.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

inline db_corps_dob* db_dob(const db_contexte* ctx, db_objet v) { return db_brut<db_corps_dob>(ctx, v); }
inline db_corps_trans* db_tr(const db_contexte* ctx, db_objet t) { return db_brut<db_corps_trans>(ctx, t); }
/* For the versions a walk of a transaction's list meets next (the scout
** runs ahead of it), brings in what the version work reads: the object's
** head version, the version's record and, with `avant`, the head's (the
** value before the change, which the log and the fold read).  Hints only. */
inline void db_versions_devancer(const db_contexte* ctx, const mo_eclaireur& s, bool avant)
{
    const mo_tas* tas = ctx->tas;
    auto dob = [tas](db_objet v) -> const db_corps_dob* {
        if (!mo_est_vivant(tas, v) || mo_taille(tas, v) < sizeof(db_corps_dob)) return nullptr;
        return static_cast<const db_corps_dob*>(mo_data(tas, v));
    };
    if (const db_corps_dob* d = dob(s.devant(4))) {
        mo_prefetch_entree(tas, d->hvob);
        mo_prefetch_entree(tas, d->hlob);
        /* A fold takes the object's read lock off its transaction's list,
        ** and the version off its own. */
        mo_prefetch_precedent(tas, offsetof(db_corps_vob, htrans_rlock), d->hvob);
        mo_prefetch_precedent(tas, offsetof(db_corps_dob, htrans), s.devant(4));
    }
    if (const db_corps_dob* d = dob(s.devant(3))) {
        mo_prefetch_data(tas, d->hvob, sizeof(db_corps_dob));
        mo_prefetch_data(tas, d->hlob, ~0u);
    }
    if (!avant) return;
    if (const db_corps_dob* d = dob(s.devant(2)))
        if (const db_corps_dob* t = dob(d->hvob)) mo_prefetch_entree(tas, t->hlob);
    if (const db_corps_dob* d = dob(s.devant(1)))
        if (const db_corps_dob* t = dob(d->hvob)) mo_prefetch_data(tas, t->hlob, ~0u);
}
/* 1 when the object is a delta object (its value lies in hlob). */
inline bool db_est_delta(const db_contexte* ctx, db_objet o) { return db_pf_delta(db_obj_pfns(ctx, o)); }
inline bool db_dob_charge(const db_corps_dob* d) { return !(d->nb_lock & DB_LOCK_NON_CHARGE); }
inline bool db_dob_zombie(const db_corps_dob* d)
{
    return (d->nb_lock & DB_LOCK_DESTRUCTION) && d->status == DB_DOB_DETRUIT;
}

/* Status bit of a transaction (internal): it read with its read locks
** recorded on the transaction as a whole. */
constexpr uint16_t DB_TS_VERROU_GLOBAL = 0x1000;

/* Calls handler `no` of the slot's class with (arguments...). */
db_arg db_slot_pfn(db_contexte* ctx, db_objet slot, uint32_t no, const db_arg* a, uint32_t n);

/* ---- versions (db_version*.cpp) ---- */

/* The version of `tete`'s ring that belongs to `trans`, or 0. */
db_objet db_version_de(db_contexte* ctx, db_objet tete, db_objet trans);
/* The version `trans` sees: its own, else that of the transactions it
** comes after (htrans_chrono), up to the root; 0 when none. */
db_objet db_version_visible_chaine(db_contexte* ctx, db_objet tete, db_objet trans);
/* The version `trans` sees in a ring of two versions, the head `h` and the
** newest `p` (or of one, `p` being `h`): the one whose transaction comes
** first on its chain of predecessors (a trigger pass reading what an
** enclosing level changed of an object made above it).  Null when neither
** is on the chain. */
const db_corps_dob* db_version_vue_deux(const db_contexte* ctx, const db_corps_dob* h, const db_corps_dob* p,
                                        db_objet trans);
inline db_objet db_version_visible(db_contexte* ctx, db_objet tete, db_objet trans)
{
    /* The transaction's own version, when it has one, is the newest: right
    ** after the head (or the head itself, alone in its ring).  That is the
    ** first version db_version_de looks at, so the answer is the same.  A
    ** ring of one or two is answered by one walk of the chain, without the
    ** table of db_version_visible_chaine.  Inline: most slot accesses of a
    ** transaction are to what it changed. */
    const db_corps_dob* h = db_dob(ctx, tete);
    db_objet premier = h->hnext_in_vob;
    if (premier && trans) {
        const db_corps_dob* p = db_dob(ctx, premier);
        if (p->htrans == trans) return premier;
        if (p->hnext_in_vob == tete) {
            const db_corps_dob* vu = db_version_vue_deux(ctx, h, p, trans);
            return vu == p ? premier : vu == h ? tete : 0;
        }
    }
    return db_version_visible_chaine(ctx, tete, trans);
}
/* true when the current transaction sees the versions of `trans`: its
** own, or those of a transaction on its chain of predecessors
** (htrans_chrono) up to the root.  A ring of one version owned by such a
** transaction is read as it stands: a trigger pass reads what the levels
** under it made without a walk of the ring. */
[[gnu::always_inline]] inline bool db_trans_voit(const db_contexte* ctx, db_objet trans)
{
    if (!trans) return false;
    uint32_t n = 0;
    for (db_objet t = ctx->trans_courante; t && n < (1u << 16); t = db_tr(ctx, t)->htrans_chrono, ++n)
        if (t == trans) return true;
    return false;
}
/* The version the current transaction may write (handler 21). */
db_objet db_version_ecriture(db_contexte* ctx, db_objet obj);
/* The version db_version_ecriture would answer when the current
** transaction made it already and nothing else needs deciding (the newest of
** a loaded ring, not pinned, with a value; no open child): found in one look.
** 0 otherwise, and the caller goes the general way. */
db_objet db_version_propre(db_contexte* ctx, db_objet obj);
/* Raises RAM 4 when the current transaction may not change objects. */
void db_version_verifier(db_contexte* ctx);
/* Takes the current transaction's read lock on a versioned object, as the
** transaction's status allows. */
void db_verrou_lecture(db_contexte* ctx, db_objet obj);
/* The read lock of db_verrou_lecture, answering the version the current
** transaction sees (0 when none): a slot read needs both, found once. */
db_objet db_verrou_lecture_version(db_contexte* ctx, db_objet obj);
/* true when a read of `obj`, a versioned object named by the head of its
** ring, would take no lock the current transaction does not hold already:
** the slot reads' short paths ask it instead of walking, for a ring of the
** base state's version alone and for a ring of two versions. */
bool db_verrou_lecture_tenu(db_contexte* ctx, db_objet obj);
/* What db_verrou_lecture_version does about the lock for a read of `tete`,
** the head of a loaded ring, whose version the caller found (not the
** current transaction's own): nothing where db_verrou_lecture_tenu
** answers true, else the lock it takes. */
void db_verrou_lecture_assurer(db_contexte* ctx, db_objet tete);
/* The master entry of a slot's record when db_slot_bloc's short way does
** not apply (raises when the slot names no object): out of line, so the
** short way stays small where it is inlined. */
[[gnu::noinline]] const mo_bloc* db_slot_record(db_contexte* ctx, db_objet slot);
/* The master entry of a slot's record: a slot of a class the binding made
** is a versioned object whose only version is the base state's, so its
** record is followed here as db_obj_record would (inline: every slot read
** and write asks). */
[[gnu::always_inline]] inline const mo_bloc* db_slot_bloc(db_contexte* ctx, db_objet slot)
{
    const mo_tas* tas = ctx->tas;
    const mo_bloc* bs = mo_est_vivant(tas, slot) ? mo_entree(tas, slot) : nullptr;
    const db_pfns* t = bs ? db_tables[bs->user] : nullptr;
    if (t && (t->flags & (DB_PF_DELTA | DB_PF_DELTA_HERITE))) {
        const auto* d = static_cast<const db_corps_dob*>(bs->data);
        bs = nullptr;
        if ((t->flags & (DB_PF_DELTA | DB_PF_DELTA_HERITE)) == DB_PF_DELTA && db_dob_charge(d) &&
            d->hnext_in_vob == slot &&
            (d->htrans == ctx->trans_racine || (d->htrans && d->htrans == ctx->trans_courante))) {
            db_objet lob = d->hlob;
            if (mo_est_vivant(tas, lob) && db_tables[mo_entree(tas, lob)->user]) bs = mo_entree(tas, lob);
        }
        if (!bs) bs = db_slot_record(ctx, slot);
    } else if (!t) {
        bs = db_slot_record(ctx, slot);
    }
    return bs;
}
/* The handler table of a slot's class (raises when `slot` names no object). */
db_pfns* db_slot_table(db_contexte* ctx, db_objet slot);
/* Releases (or, with `reprendre`, moves to the transaction's parent) every
** read lock of a transaction. */
void db_verrous_liberer(db_contexte* ctx, db_objet trans, db_objet reprendre);
/* db_verrous_liberer's step for one object: the lock `trans` alone holds
** on versioned object `o`, released or moved to `reprendre`; nothing when
** `trans` holds none there in the object's own words. */
void db_verrou_rendre_objet(db_contexte* ctx, db_objet o, db_objet trans, db_objet reprendre);
/* Removes every read lock held on an object that goes. */
void db_verrous_objet_liberer(db_contexte* ctx, db_objet obj);
/* A record version's value: the record and its class's table; null when
** the version has none. */
db_objet db_version_valeur(db_contexte* ctx, db_objet v);
/* Reads a bit of a record's bit plane (0 presence, 1 change). */
inline bool db_plan_bit(const db_contexte* ctx, db_objet rec, uint32_t plan, uint32_t seq)
{
    db_pfns* t = db_obj_pfns(ctx, rec);
    const uint8_t* p = static_cast<const uint8_t*>(db_corps(ctx, rec)) + t->offset_bits + plan * db_pf_octets_plan(t);
    return (p[seq >> 3] >> (seq & 7)) & 1;
}
inline void db_plan_poser(const db_contexte* ctx, db_objet rec, uint32_t plan, uint32_t seq, bool v)
{
    db_pfns* t = db_obj_pfns(ctx, rec);
    uint8_t* p = static_cast<uint8_t*>(db_corps(ctx, rec)) + t->offset_bits + plan * db_pf_octets_plan(t);
    if (v) p[seq >> 3] = uint8_t(p[seq >> 3] | (1u << (seq & 7)));
    else p[seq >> 3] = uint8_t(p[seq >> 3] & ~(1u << (seq & 7)));
}
/* Up to eight bytes of a bit plane from `p` (n of them, at most 8) as one
** word, the bit of sequence 8 * k + b at 8 * k + b: the walks of a changed
** plane find its set bits a word at a time. */
inline uint64_t db_plan_mot(const uint8_t* p, uint32_t n)
{
    uint64_t m = 0;
    if (n >= 8) {
        std::memcpy(&m, p, 8);
    } else {
        for (uint32_t k = 0; k < n; ++k) m |= uint64_t(p[k]) << (8 * k);
        return m;
    }
    if constexpr (std::endian::native == std::endian::big) m = __builtin_bswap64(m);
    return m;
}
/* Handing a version on to the parent level, merging, discarding (handlers
** 22, 24), replaying a vector version over another (23). */
DB_HANDLER(db_dob_init);
DB_HANDLER(db_dob_release);
DB_HANDLER(db_dob_get_rel);
DB_HANDLER(db_vob_release);
DB_HANDLER(db_vob_dupliquer);
DB_HANDLER(db_vob_to_str);
DB_HANDLER(db_vob_decharger);
DB_HANDLER(db_vob_ecriture);
DB_HANDLER(db_vob_bit);
DB_HANDLER(db_vvd_release);
DB_HANDLER(db_dob_passer);
DB_HANDLER(db_dob_jeter);
DB_HANDLER(db_dob_rejouer);
DB_HANDLER(db_dob_contenu);
/* The version of versioned object `obj` (its loaded body `d`, its table `t`)
** that the current transaction sees, where it is found without the ring
** walk: alone in its ring and owned by the base state, the transaction or a
** level it is nested in; or the transaction's own newest version, right
** after the head; or, in a ring of two, the one db_version_vue_deux finds.
** Null sends the caller the long way (db_obj_get_rel). */
inline const db_corps_dob* db_version_vue_vite(const db_contexte* ctx, db_objet obj, const db_pfns* t,
                                               const db_corps_dob* d)
{
    if (!db_dob_charge(d)) return nullptr;
    if (d->hnext_in_vob == obj)
        return d->htrans == ctx->trans_racine || (d->htrans && d->htrans == ctx->trans_courante) ||
                       db_trans_voit(ctx, d->htrans)
                   ? d
                   : nullptr;
    if (d->hvob != obj || !d->hnext_in_vob || !ctx->trans_courante || t->nb_pfn <= DB_PFN_GET_REL ||
        t->pfn[DB_PFN_GET_REL] != db_dob_get_rel)
        return nullptr;
    const db_corps_dob* p = db_dob(ctx, d->hnext_in_vob);
    if (p->htrans == ctx->trans_courante) return p;
    return p->hnext_in_vob == obj ? db_version_vue_deux(ctx, d, p, ctx->trans_courante) : nullptr;
}
/* db_version_propre with the object's master entry found by the caller
** (null: not a live object).  When the object heads its ring, or is the
** version sought, its own body serves without another look-up. */
[[gnu::always_inline]] inline db_objet db_version_propre_bloc(db_contexte* ctx, db_objet o, const mo_bloc* b)
{
    if (!b) return 0;
    const db_pfns* t = db_tables[b->user];
    if (!t || !db_pf_delta(t) || t->nb_pfn <= DB_PFN_GET_REL || t->pfn[DB_PFN_GET_REL] != db_dob_get_rel) return 0;
    const auto* d = static_cast<const db_corps_dob*>(b->data);
    const db_objet trans = ctx->trans_courante;
    if (!db_dob_charge(d) || !trans) return 0;
    const db_objet premier = (d->hvob == o ? d : db_dob(ctx, d->hvob))->hnext_in_vob;
    if (!premier) return 0;
    const db_corps_dob* p = premier == o ? d : db_dob(ctx, premier);
    if (p->htrans != trans || !db_dob_charge(p) || (p->nb_lock & DB_LOCK_NB) || !p->hlob) return 0;
    if (db_tr(ctx, trans)->nb_open) return 0;
    return premier;
}
/* Merges version b into the older version a of the same object. */
void db_version_fusionner(db_contexte* ctx, db_objet a, db_objet b);
/* Frees a deleted object's value and leaves its handle inert: kept for a
** log that can bring it back (`garder`), freed otherwise. */
void db_version_eteindre(db_contexte* ctx, db_objet tete, bool garder);
/* Sets, for the merge of a top-level transaction, the sorted deleted
** objects its kept log can bring back (null: keep every one). */
void db_version_gardes(const std::vector<db_objet>* v);
/* Opens (true) or closes the keeping of each class's slots while one list
** of a fold merges or drops its versions. */
void db_version_pli(bool debut);
/* Status bits of a transaction under which its reads take no lock. */
constexpr uint16_t DB_TS_SANS_VERROU = DB_TS_RACINE | DB_TS_CHARGEMENT | DB_TS_K;
/* The transaction status that decides read locks: that of the current
** transaction's hcurrent.  Asked on every read of a locked object. */
[[gnu::always_inline]] inline uint16_t db_trans_statut_verrou(db_contexte* ctx)
{
    auto* t = db_tr(ctx, ctx->trans_courante);
    db_objet h = t->hcurrent;
    uint16_t s = t->status & DB_TS_SANS_VERROU;
    return uint16_t(s | ((h && h != ctx->trans_courante) ? db_tr(ctx, h)->status : t->status));
}
/* true when `trans` holds a read lock on the object whose lock words are
** `b`: in the object's own word, or among its records once several
** transactions read it (a trigger pass reading what an earlier pass read
** too).  Inline: every read of what another level made asks it. */
[[gnu::always_inline]] inline bool db_rlock_tenu(db_contexte* ctx, const db_corps_vob* b, db_objet trans)
{
    if (b->htrans_rlock) return b->htrans_rlock == trans;
    for (db_objet r = b->hnext_rlocked_vob_in_trans; r; r = db_brut<db_corps_rlock>(ctx, r)->hnext_in_vob)
        if (db_brut<db_corps_rlock>(ctx, r)->htrans == trans) return true;
    return false;
}

/* Status K on the current transaction for the length of a collection
** operation or index search, taken off on both paths.  A guard and not a
** guarded block: nothing is handled here, and a frame of the error state
** per collection change cost more than the change itself when a model is
** loaded. */
struct db_statut_k {
    db_contexte* ctx;
    bool pose;
    explicit db_statut_k(db_contexte* c) : ctx(c)
    {
        auto* t = db_tr(ctx, ctx->trans_courante);
        pose = !(t->status & DB_TS_K);
        if (pose) { t->status |= DB_TS_K; ++db_generation; }
    }
    ~db_statut_k()
    {
        /* Found again: the operation may have moved the transaction's block. */
        if (pose) { db_tr(ctx, ctx->trans_courante)->status &= uint16_t(~DB_TS_K); ++db_generation; }
    }
    db_statut_k(const db_statut_k&) = delete;
    db_statut_k& operator=(const db_statut_k&) = delete;
};

/* ---- slots (db_slot*.cpp) ---- */

/* The slot trace line of a write (database trace bit 0x80). */
void db_slot_tracer_ecrire(db_contexte* ctx, const char* op, db_objet slot, db_objet obj, const void* valeur);
/* Inline: every write asks, and the trace is almost never on. */
inline void db_slot_tracer(db_contexte* ctx, const char* op, db_objet slot, db_objet obj, const void* valeur)
{
    if (ctx->racine && (db_brut<db_corps_database>(ctx, ctx->racine)->trace & 0x80))
        db_slot_tracer_ecrire(ctx, op, slot, obj, valeur);
}
/* The plain stored-slot read and write (SLOT_BASE handlers 19, 20), which
** link slots use for their own storage. */
DB_HANDLER(db_slot_init);
DB_HANDLER(db_sltb_init);
DB_HANDLER(db_sltb_get);
/* Handler 19 of SLOT_BASE called directly, for readers that hold the slot. */
uint16_t db_sltb_lire(db_contexte* ctx, db_objet slot, db_objet obj, void* valeur);
/* The same with the slot's record already found (db_obj_record). */
uint16_t db_sltb_lire_rec(db_contexte* ctx, db_objet slot, db_objet rec_slot, db_objet obj, void* valeur);
DB_HANDLER(db_sltb_put);
/* Handler 20 of SLOT_BASE with the slot's body and the object's master
** entry (null when the object is not live) found by the caller
** (db_slot_put), so that a write resolves each once. */
uint16_t db_sltb_ecrire_bloc(db_contexte* ctx, db_objet slot, const void* corps_slot, db_objet obj, const mo_bloc* bo,
                             const void* valeur);
DB_HANDLER(db_sltb_enum);
DB_HANDLER(db_sltc_get);
DB_HANDLER(db_sltc_put);
DB_HANDLER(db_sltc_enum);
DB_HANDLER(db_sltv_add);
DB_HANDLER(db_sltv_del);
DB_HANDLER(db_sltv_nb);
DB_HANDLER(db_slts_add);
DB_HANDLER(db_slts_del);
DB_HANDLER(db_slts_find);
/* The slots of a class's list (hvec_slot_base, hvec_slot_wam, hvec_slot),
** copied out: what is done with them may move the list. */
enum : uint32_t { DB_LISTE_BASE, DB_LISTE_WAM, DB_LISTE_DECLARES };
void db_classe_liste(db_contexte* ctx, db_objet classe, uint32_t liste, std::vector<db_objet>* r);
/* The elements of any vector, copied out (4-byte elements). */
void db_vec_elements(db_contexte* ctx, db_objet vec, std::vector<db_objet>* r);
/* The same for the short vectors read on every write (a link end's slots, a
** slot's or an index's key parts): copied into the record while they fit, so
** that a write allocates nothing for them. */
struct db_elements {
    db_objet court[8];
    std::vector<db_objet> long_;
    const db_objet* p = court;
    uint32_t nb = 0;
    db_elements() = default;
    db_elements(const db_elements&) = delete;
    db_elements& operator=(const db_elements&) = delete;
    const db_objet* begin() const { return p; }
    const db_objet* end() const { return p + nb; }
    uint32_t size() const { return nb; }
    bool empty() const { return !nb; }
};
void db_vec_elements_courts(db_contexte* ctx, db_objet vec, db_elements* r);
/* Every record of a class's instances (one per live version), for layout
** rewrites; false when the class's collection is not loaded. */
bool db_classe_records(db_contexte* ctx, db_objet classe, std::vector<db_objet>* r);
/* The handler table of a class (its pfns, resolved). */
db_pfns* db_classe_table(db_contexte* ctx, db_objet classe);
/* Layout changes over a class and its descendants: the slot's bit in both
** bitmaps and its number (inserted or removed), and its value bytes (a
** positive size opens them at `position`, a negative one closes them). */
void db_slot_bits_inserer(db_contexte* ctx, db_objet classe, db_objet slot, bool inserer);
void db_slot_stockage_changer(db_contexte* ctx, db_objet classe, db_objet slot, uint32_t position, int32_t taille);
/* Raises DB_ERR_SCHEMA_TRANS unless the layout may change now. */
void db_schema_verifier(db_contexte* ctx);

/* ---- links and indexes (db_lien*.cpp, db_index*.cpp) ---- */

/* A key descriptor, built for one comparison pass: mode 0 the values of
** one object, 1 values given in key order, 2 none (both sides read). */
struct db_cle_partie {
    const void* valeur;
    uint8_t tampon[DB_CLE_TAILLE_MAX];
    db_objet slot, type;
    uint16_t a2z;
    /* The slot's record, found once for every probe of a search, and
    ** whether its reads may skip the generic dispatch. */
    db_objet rec_slot;
    bool direct;
};
struct db_cle {
    db_contexte* ctx;
    uint16_t mode, nb, manquant;
    db_cle_partie p[DB_CLE_NB_MAX];
};
void db_cle_preparer(db_contexte* ctx, db_objet index, uint16_t mode, db_objet obj, const void* const* valeurs,
                     db_cle* k);
/* An index's key parts (slot, direction) in key order, read once per index
** and kept while no index is made and no slot destroyed (the only steps that
** add or take away key parts): every keyed insertion and removal prepares
** its key from them.  Valid until the next call. */
struct db_index_cle_partie {
    db_objet slot;
    uint16_t a2z;
};
uint32_t db_index_cle_parties(db_contexte* ctx, db_objet index, const db_index_cle_partie** r);
/* An index made or a slot destroyed: the key parts read so far are dropped. */
void db_index_cle_parties_oublier();
/* Moves at each db_index_cle_parties_oublier: what is worked out from key
** parts (and from the types a binding gave them) holds while it stays. */
uint32_t db_index_cle_generation();
/* A member's key read once, for sorts that compare each member many times:
** per part a presence byte and DB_CLE_TAILLE_MAX bytes of value, read as a
** comparison reads them; compared as db_find_in_index_cmp compares. */
inline uint32_t db_cle_largeur(const db_cle* k) { return k->nb * (1 + DB_CLE_TAILLE_MAX); }
void db_cle_lire(db_contexte* ctx, const db_cle* k, db_objet o, uint8_t* dest);
int db_cle_comparer_lues(db_contexte* ctx, const db_cle* k, const uint8_t* a, const uint8_t* b);
/* Removes `e` from a collection vector (index-aware when the slot has one,
** searching from the end otherwise); its position, or DB_FIN. */
uint32_t db_collection_enlever(db_contexte* ctx, db_objet slot, db_objet vec, db_objet e);
/* Insertion position of `e` in an indexed collection; *egal when an equal key is there. */
uint32_t db_index_position(db_contexte* ctx, db_objet index, db_objet vec, db_objet e, bool* egal, bool* manquant);
/* Where `e` sits among the members of an indexed collection whose key equals its own, or DB_FIN. */
uint32_t db_index_membre(db_contexte* ctx, db_objet index, db_objet vec, db_objet e);
/* Finds by key values (pointers in key order), from `debut`: the index or DB_FIN. */
uint32_t db_index_chercher(db_contexte* ctx, db_objet index, db_objet vec, uint32_t debut, const void* const* cle);
/* The copy of a large collection's keys follows each splice of a member
** placed by db_index_position (after it) or taken out (the record read
** before the splice, then after it). */
void db_index_copie_ajout(db_contexte* ctx, db_objet vec, uint32_t pos);
db_objet db_index_copie_avant(db_contexte* ctx, db_objet index, db_objet vec);
void db_index_copie_retrait(db_contexte* ctx, db_objet avant, db_objet vec, uint32_t pos);
/* For checks: the copies of keys on ctx's heap in step with their
** collections (as many codes as members), and in *fausses how many of
** them hold a code that is not their member's key's as read now. */
uint32_t db_index_copies_verifier(db_contexte* ctx, uint32_t* fausses);
/* Runs of equal keys of a sorted collection: an operation at index i. */
enum : uint32_t { DB_RUN_INSERTION, DB_RUN_DOUBLON, DB_RUN_RETRAIT };
void db_runs_maj(db_contexte* ctx, db_objet collection, uint32_t i, uint32_t op);
/* Gives a sorted collection exactly these runs ({first, last} pairs), in this order. */
void db_runs_poser(db_contexte* ctx, db_objet collection, const std::vector<std::pair<uint32_t, uint32_t>>& runs);
/* A member for an indexed collection while a load defers its sorting:
** true when it was appended (db_index_differer). */
bool db_index_differe_ajouter(db_contexte* ctx, db_objet index, db_objet collection, db_objet e);
/* Before a collection is read by key or loses a member: sorted now if its sorting was deferred. */
void db_index_differe_regler(db_contexte* ctx, db_objet collection);
/* What a load's link writes through end `bout` to a partner of class
** `classe` reach on the other side: that end (0: none) and, for an end to
** many, its slots that take the class.  Kept for the load, which writes
** the same few pairs over and over; null outside a deferred load or in
** another transaction.  *nouveau says the caller fills it (or sets
** `valide` false when the answer depends on more than the class). */
struct db_lien_plan {
    bool valide;
    db_objet d;
    std::vector<db_objet> slots;
    std::vector<db_objet> index;   /* each slot's, as the plan was made */
    std::vector<db_vec_genre> genres;   /* each slot's new collection's (cree 0: found at each) */
};
db_lien_plan* db_index_differe_plan(db_contexte* ctx, db_objet bout, db_objet classe, bool* nouveau);
/* A key part of an ordered collection, as a write of the key slot meets it. */
struct db_index_partie {
    db_objet lien1;             /* the member's link to its owner */
    db_objet collection;        /* the owner's collection slot */
    db_objet classe;            /* the class whose owners the index serves (DB_IX_CLASSE) */
    uint16_t duplicate;
};
/* The key parts a key slot is in, read once for the length of a deferred
** load (indexes are made with the binding; one made meanwhile clears
** them); null when no load defers: the caller reads them itself. */
const std::vector<db_index_partie>* db_index_differe_parties(db_contexte* ctx, db_objet slot);
/* An index made: the parts read so far no longer tell every collection a
** slot keys, nor the link plans each slot's index. */
void db_index_differe_parties_oublier(db_contexte* ctx);
void db_index_parties_lire(db_contexte* ctx, db_objet slot, std::vector<db_index_partie>* r);
/* An enumerator over a link collection, with find by key and re-sort. */
db_objet db_index_enum_creer(db_contexte* ctx, db_objet slot, db_objet vec, void* sortie, uint32_t depuis);
/* Before a key slot of `obj` changes: takes obj out of every ordered
** collection that uses the slot, noting {collection slot, owner}; after:
** puts it back at its new key position.  Given the new value (`longueur`
** bytes, null for none), a member whose place it does not change stays.
** `record`, when given, is the entry of the record the write goes to, and
** `present` whether the slot held a value before (-1: not known). */
void db_index_retirer(db_contexte* ctx, db_objet slot, db_objet obj, std::vector<std::pair<db_objet, db_objet>>* r,
                      const void* nouveau = nullptr, uint32_t longueur = 0, const mo_bloc* record = nullptr,
                      int present = -1);
void db_index_remettre(db_contexte* ctx, db_objet obj, const std::vector<std::pair<db_objet, db_objet>>& r);
/* Builds the built-in indexes of a new database (bootstrap step 8). */
void db_index_noyau_creer(db_contexte* ctx);

DB_HANDLER(db_sll1_put);
DB_HANDLER(db_sll1_add);
DB_HANDLER(db_sll1_del);
DB_HANDLER(db_sll1_nb);
DB_HANDLER(db_slln_put);
DB_HANDLER(db_slln_add);
/* db_slot_vadd of a member found through a link (db_lien_maintenir.cpp). */
uint16_t db_membre_ajouter(db_contexte* ctx, db_objet slot, db_objet obj, const db_objet* element);
DB_HANDLER(db_slln_del);
DB_HANDLER(db_slln_nb);
DB_HANDLER(db_slln_enum);
DB_HANDLER(db_slln_find);
DB_HANDLER(db_index_texte);

/* ---- classes and light objects (db_classe_creer.cpp) ---- */

DB_HANDLER(db_lob_init);
DB_HANDLER(db_lob_to_str);
DB_HANDLER(db_lvec_init);
DB_HANDLER(db_lvec_to_str);
/* The versioned vector that holds a new light vector, recording its owner
** and slot (for the light and paged light vector classes' inits). */
db_objet db_vec_compagnon_creer(db_contexte* ctx, db_objet vec, db_objet proprietaire, db_objet slot);

/* ---- transactions and logs (db_trans*.cpp, db_log*.cpp) ---- */

/* The engine context of a transaction (its pcontext). */
db_contexte* db_trans_ctx(db_contexte* ctx, db_objet trans);
/* The merge rule on the context's current transaction. */
void db_trans_fusion_regle(db_contexte* ctx);
/* The log of a stopping top-level transaction, in three steps so that
** the stop's check can read it before anything is final: construire makes
** it (the transaction's hlog; the kept history untouched), then either
** abandonner drops it (the check refused: the transaction stays open, its
** name back) or finir settles it: kept into the history (which may drop the
** redo logs and the oldest), or released when not worth keeping. */
void db_log_construire(db_contexte* ctx);
void db_log_abandonner(db_contexte* ctx);
void db_log_finir(db_contexte* ctx);
/* Transaction t's log while it still exists: the history it went into may
** have dropped it before t folds (a schema change drops the whole history,
** the limit its oldest logs), and then t's hlog is cleared and 0 returned. */
db_objet db_log_de(db_contexte* ctx, db_objet t);
/* The chunks of the owners that the chunk handlers walked through, kept
** for the length of one walk of a log's build (owners do not change during
** it; the handlers cache no "no chunk" on the object): null outside it or
** for another context (another transaction may see other owners). */
struct db_chunks_memo {
    const db_contexte* ctx = nullptr;
    db_objet dernier = 0, dernier_chunk = 0;
    std::unordered_map<db_objet, db_objet> chunks;
};
db_chunks_memo* db_chunks_memo_de(db_contexte* ctx);
/* A log entry: the object, and its kind | (offset of its values in the
** value stream) << 3. */
struct db_log_entree {
    db_objet objet;
    uint32_t genre;
};
enum : uint32_t { DB_LOG_DETRUIT = 1, DB_LOG_MODIFIE = 2, DB_LOG_CREE = 4 };
enum : uint16_t { DB_LOG_ANNULATION = 512, DB_LOG_NORMAL = 1024, DB_LOG_A_GARDER = 0x8000 };
void db_log_lire(db_contexte* ctx, db_objet log, std::vector<db_log_entree>* entrees, std::string* flux);
/* A slot word of the value stream: handles are heap ids, not aligned
** addresses, so the "a value follows" bit sits below the shifted handle. */
inline uint32_t db_log_mot(db_objet slot, bool valeur) { return (slot << 1) | (valeur ? 1u : 0u); }
inline db_objet db_log_mot_slot(uint32_t mot) { return mot >> 1; }
/* Every deleted object a kept log can bring back. */
void db_log_detruits(db_contexte* ctx, db_objet log, std::vector<db_objet>* r);
DB_HANDLER(db_log_release);
DB_HANDLER(db_trans_revert_h);
DB_HANDLER(db_trans_debut_h);
DB_HANDLER(db_trans_fin_h);
DB_HANDLER(db_trans_valider_h);
DB_HANDLER(db_trans_annuler_h);
DB_HANDLER(db_trans_release_h);
/* Links of a transaction written with their upkeep: 0 hroot, 1
** htrans_tree, 2 htrans_chrono. */
void db_trans_lier(db_contexte* ctx, db_objet trans, uint32_t quoi, db_objet valeur);
/* The database's trace word. */
uint32_t db_trans_trace(db_contexte* ctx);
