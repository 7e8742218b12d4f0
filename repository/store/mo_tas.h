/*
** repository/store/mo_tas.h  --  the object heap of one engine database
**
** Every engine object lives in a block of the heap, named by a master entry
** that never moves while the data it points to may move (compaction,
** resizing).  A handle is the 32-bit id of a master entry:
** (master block << nb_bits) | entry.  Id 0 is never handed out, so that 0
** always means "no object".  Small blocks are cut from chunks and recycled
** through free stacks indexed by size; blocks larger than a chunk are
** allocated one by one from the base library.
**
** Interface:  mo_tas_creer, mo_tas_detruire, mo_alloc, mo_free, mo_realloc,
**             mo_dupliquer, mo_echanger, mo_enum_debut, mo_enum_suivant,
**             mo_set_compactage, mo_compacter, mo_marques_effacer,
**             mo_stat_print, mo_chainer, mo_entree, mo_data, mo_taille,
**             mo_est_vivant, mo_compacter_chaque_env, mo_prefetch_entree,
**             mo_prefetch_octets, mo_prefetch_data, mo_prefetch_precedent
** Raises:     ERR_MEMOIRE (base library) when no memory can be had;
**             ERR_PRECONDITION for a block of 16 MB or more (the size word
**             keeps 24 bits of size); ERR_HANDLE when mo_free or mo_realloc
**             is given a handle that names no allocated block.
*/
#pragma once

#include "platform/base/vqbs.h"

#include <cstddef>
#include <cstdint>

/* Master entry.  `taille` is the requested size shifted left by 8 with the
** flag byte below; while the block is free it holds the rounded size and
** `user` links to the next free block; while the entry is spare, `user`
** links to the next spare entry.  For an engine object `user` is the id of
** its class handler table (see db.h).  An allocated block's `data` points at
** its bytes; a free block's `data` is MO_ORIGINE, an address never to be
** dereferenced (where it stands in the chunks' layout is in `virtuelles`). */
struct mo_bloc {
    void* data;
    uint32_t taille;
    uint32_t user;
};

/* Flag byte of the size word. */
enum : uint32_t {
    MO_ALLOUE = 0x01,      /* the block is allocated */
    MO_MARQUE = 0x02,      /* engine mark: saved into a graph, reachable ... */
    MO_A_SAUVER = 0x40,    /* the graph save is to write the object */
    MO_VISITE = 0x80,      /* the graph save has visited the object */
};

struct mo_bloc_maitre {
    mo_bloc* entrees;
    hmem h;
};

struct mo_chunk;
struct mo_places;
struct mo_regions_maitres;

/* Back links of the lists that mo_chainer keeps at one cell offset: for each
** handle, the object before it in its owner's list (MO_PREC_TETE: it is the
** head; 0: not known), so that leaving the middle of a long list costs no
** walk.  A hint only: it is checked against the forward words before use,
** and the walk remains for lists that code outside mo_chainer edits.  The
** tables come from the C heap: they are the heap's bookkeeping, not blocks
** of the base library that its callers count. */
struct mo_precedents {
    uint32_t offset;
    uint32_t nb;                 /* handles covered */
    uint32_t* prec;
};
constexpr uint32_t MO_PREC_TETE = 0xFFFFFFFFu;
constexpr uint32_t MO_NB_PRECEDENTS = 6;

/* The heap record: its 27 words by name and in order;
** pointers stand beside the handles of the base-library blocks they live in. */
struct mo_tas {
    contexte_module* context;
    uint32_t nb_mm_alloc;
    uint64_t nb_bytes_alloc;
    uint64_t tot_alloc;
    uint64_t tot_free;
    uint64_t tot_hit;
    uint64_t tot_hit_near;
    uint32_t thresh_len;
    uint32_t offset_len;
    uint32_t nb_udint_bits;
    uint32_t* bitmap;            /* "MO_3" */
    uint32_t* piles;             /* "MO_2": thresh_len / 4 + 1 heads */
    /* Free blocks above thresh_len (the large list, ascending size): one
    ** stack per rounded size up to chunk_len and a bitmap of the non-empty
    ** ones, so that the first fit is a bitmap scan, not a walk. */
    uint32_t* grands;            /* (chunk_len - thresh_len) / 4 + 1 heads */
    uint32_t* bitmap_grands;
    uint32_t nb_mots_grands;
    uint32_t* resume_grands;     /* bit k: word k of bitmap_grands is not 0 */
    uint32_t nb_sub;
    uint32_t nb_sub_cur;
    uint32_t nb_in_sub;
    uint32_t nb_bits;
    uint32_t mask;
    mo_bloc_maitre* maitres;     /* "MO_4" */
    uint32_t libres;             /* spare master entries */
    uint32_t nb;
    uint32_t chunk_len;
    mo_chunk* chunks;
    uint32_t tot_chunk;
    uint32_t pct_free;
    uint32_t compactage;
    void* tampon_tri;            /* "MO_5" */
    size_t taille_tampon_tri;

    /* Bytes held by blocks of their own (above chunk_len): kept apart so
    ** that the compaction test measures the chunks only. */
    uint64_t nb_bytes_gros;
    /* Bytes freed into the chunks since the last compaction: compaction is
    ** due again only once a share of the chunks has been freed since, so
    ** that a run of requests that free space cannot reuse (a growing
    ** vector) does not compact the whole heap at every request. */
    uint64_t nb_bytes_liberes;
    /* Stress mode: a compaction every `compacter_chaque` allocations (0:
    ** never), so that a raw pointer kept across an allocation points at a
    ** block that has moved.  Taken at creation from QOR_COMPACTER_CHAQUE. */
    uint32_t compacter_chaque;
    uint32_t nb_avant_compactage;
    hmem h_self, h_bitmap, h_piles, h_maitres, h_tampon_tri, h_grands, h_bitmap_grands;
    mo_precedents precedents[MO_NB_PRECEDENTS];
    uint32_t nb_precedents;
    /* Where the bytes of the chunks' blocks live.  The chunks keep the
    ** layout that free stacks, splits and compaction work on, and so the
    ** handle each request gets; the bytes of an allocated block live apart,
    ** with the blocks of its rounded size, and the chunks hold no bytes.  An import makes each table and
    ** then its columns: laid out as made, a table's record, name and
    ** versioned object lay a table's worth of columns apart, and an undo
    ** at 20,000 tables met one page per object it touched. */
    mo_places* places;
    /* By master block, for each block of the chunks, allocated or free,
    ** where it stands in them, in words from MO_ORIGINE; C heap, like the
    ** back links, and apart from the master entries, whose look-up every
    ** read makes.  A free keeps the word as it is, so that it touches no
    ** line but its entry's; a block taken whole from a free stack finds its
    ** word already right. */
    uint32_t** virtuelles;       /* nb_sub pointers */
    /* Summaries over the stacks' bitmaps, so that the first non-empty stack
    ** above a size is found in a few words however many empty ones lie
    ** between: bit k of resume_petits says word k of `bitmap` is not 0, bit
    ** k of sommet_grands that word k of resume_grands is not 0.  C heap,
    ** like the back links: one block, resume_petits first. */
    uint32_t* resume_petits;
    uint32_t* sommet_grands;
    /* The back links of a cell offset below MO_OFFSETS_DIRECTS, by offset /
    ** 4: their index in `precedents` plus one (0: none made yet). */
    uint8_t precedents_par_offset[64];
    /* The kind of the blocks being made (0: none): db_new_v sets the class
    ** it makes, and a block that no freed place serves is cut among the
    ** blocks of its size and kind.  Handles do not depend on it. */
    uint32_t genre_places;
    /* Master blocks past the first few live in 2 MB regions the kernel may
    ** back with huge pages: every read looks an entry up by handle, and at
    ** tens of thousands of tables the address translations of those
    ** look-ups, not the entries' cache lines, were what grew faster than
    ** the model.  Null until the heap needs one. */
    mo_regions_maitres* regions_maitres;
    /* Bounds on the stacks' bitmaps: no small stack above petit_haut holds
    ** a block, no large one below grand_bas.  Every mark widens them; a
    ** request's search narrows them to what it found (nothing from a small
    ** stack up, the lowest large stack from the bound up), and nothing
    ** else needs to, since a stack made empty leaves them true.  A request
    ** of a size no stack holds, cut from the chunk's free tail, makes both
    ** searches; the bounds answer them at once.  0 and 0 for empty stacks. */
    uint32_t petit_haut;
    uint32_t grand_bas;
};
constexpr uint32_t MO_OFFSETS_DIRECTS = 256;

/* A cell offset whose back links are found by index (precedents_par_offset). */
inline bool mo_offset_direct(uint32_t offset) { return offset < MO_OFFSETS_DIRECTS && !(offset & 3); }
/* The back links kept for the lists at cell offset `offset`, when it is one
** found by index and they exist. */
template <class Tas>
inline auto* mo_precedents_directs(Tas* tas, uint32_t offset)
{
    decltype(&tas->precedents[0]) p = nullptr;
    if (mo_offset_direct(offset))
        if (const uint8_t k = tas->precedents_par_offset[offset / 4]) p = &tas->precedents[k - 1];
    return p;
}

/* A chunk: a base-library block ("MO_8") holding this record alone; the
** chunk_len bytes it stands for are a range of the layout, never mapped. */
struct mo_chunk {
    mo_chunk* suivant;
    hmem h;
    uint32_t reserve;
    /* Where its chunk_len bytes stand, 16-byte aligned: a range of a space
    ** that is laid out and never read (see mo_places), from MO_ORIGINE on. */
    char* debut;
};
/* Not an address any process maps: a slip that reads the chunks' layout as
** data faults at once. */
constexpr uintptr_t MO_ORIGINE = uintptr_t(1) << 63;

mo_tas* mo_tas_creer(contexte_module* ctx, uint32_t thresh_len, uint32_t chunk_len, uint32_t pct_free,
                     uint32_t nb_sub, uint32_t nb_bits);
void mo_tas_detruire(mo_tas* tas);

/* A new block; cleared when `zero` is nonzero.  Size 0 gives an entry whose
** data pointer is null. */
uint32_t mo_alloc(mo_tas* tas, size_t taille, int zero);
void mo_free(mo_tas* tas, uint32_t id);
/* Resizes; the id stays, the data may move.  Bytes added are cleared when
** `zero` is nonzero. */
uint32_t mo_realloc(mo_tas* tas, uint32_t id, size_t taille, int zero);
/* A new entry with a copy of the data and the same user word. */
uint32_t mo_dupliquer(mo_tas* tas, uint32_t id);
/* Swaps the three words of two entries: the two handles exchange contents. */
void mo_echanger(mo_tas* tas, uint32_t a, uint32_t b);

/* Walk of the master entries whose flag byte & masque == valeur (1 and 1
** after mo_enum_debut: the allocated entries). */
struct mo_enum {
    mo_tas* tas;
    uint32_t bloc;
    uint32_t entree;
    uint8_t masque;
    uint8_t valeur;
    uint8_t fini;
};
void mo_enum_debut(mo_enum* e, mo_tas* tas);
uint32_t mo_enum_suivant(mo_enum* e);

void mo_set_compactage(mo_tas* tas, int on);
void mo_compacter(mo_tas* tas);
/* Clears flag bits 0x02 to 0x80 of every allocated entry. */
void mo_marques_effacer(mo_tas* tas);
void mo_stat_print(mo_tas* tas, int synopsis, int used, int libre);

/* Membership of `objet` in an owner's singly linked list: at `offset_cellule`
** of the object's data lie {owner, next}; at `offset_tete` of an owner's data
** the list head.  Moves the object from its old owner's list to the front of
** the new one's (none when `proprietaire` is 0).  Leaving the old list takes
** constant time while the list was kept by mo_chainer alone; a list edited by
** hand is walked from its head.  Raises ERR_MEMOIRE (nothing changed) when
** the back links cannot grow. */
void mo_chainer(mo_tas* tas, uint32_t objet, uint32_t offset_cellule, uint32_t proprietaire,
                uint32_t offset_tete);
/* Moves on every change a view of an object may rest on (db_obj_voir):
** allocations, frees, swaps, list owners, entries' tables, and in the
** engine every write to a version's ring, owner, status, value, load state,
** pins, a transaction's status, current level or count of open children,
** a handler table. */
extern uint64_t db_generation;

/* The compaction stress period that new heaps take: QOR_COMPACTER_CHAQUE,
** read once per process (0 when unset or not a positive number). */
uint32_t mo_compacter_chaque_env();

/* Rounded size of a request. */
inline uint32_t mo_arrondi(size_t taille) { return uint32_t((taille + 3) & ~size_t(3)); }

inline mo_bloc* mo_entree(const mo_tas* tas, uint32_t id)
{
    return &tas->maitres[id >> tas->nb_bits].entrees[id & tas->mask];
}
inline void* mo_data(const mo_tas* tas, uint32_t id) { return mo_entree(tas, id)->data; }
inline uint32_t mo_taille(const mo_tas* tas, uint32_t id) { return mo_entree(tas, id)->taille >> 8; }

/* 1 when `id` names an allocated entry of the heap (never raises). */
inline int mo_est_vivant(const mo_tas* tas, uint32_t id)
{
    if (!id || (id >> tas->nb_bits) >= tas->nb_sub_cur) return 0;
    return (mo_entree(tas, id)->taille & MO_ALLOUE) ? 1 : 0;
}

/* Hints for a walk that knows the objects it meets next: each starts the
** fetch of an entry, or of a block's lines, while the walk works on the
** object at hand, and changes nothing.  A handle that names no allocated
** block is passed over (prefetches never fault).  mo_prefetch_data reads
** the entry: a mo_prefetch_entree a step earlier keeps that read warm.
** Each ends on an empty volatile statement: without an effect GCC takes a
** function that only prefetches (and any built on it, as the walks' own) for
** pure, and drops every call whose result is unused, that is, all of them. */
inline void mo_prefetch_entree(const mo_tas* tas, uint32_t id)
{
    if (id && (id >> tas->nb_bits) < tas->nb_sub_cur) __builtin_prefetch(mo_entree(tas, id));
    __asm__ __volatile__("");
}
/* Whether the walks over many objects (along a transaction's changes:
** the fold, the log's build, the triggers' and the validation's; an undo's
** or a redo's; a key rewrite's in key order) should send hints ahead: a
** heap the caches keep most of is met warm, and a hint then costs its
** instructions for nothing; a heap of 20,000 tables meets every object
** cold.  The line lies at the size of a server processor's last-level
** cache: a model of 2,000 tables (15 MB) runs faster without hints, one
** of 8,000 (56 MB) a sixth faster with them in undo, redo and the end of
** a rename; between the two they cost and gain about as much. */
inline bool mo_devancer_utile(const mo_tas* tas)
{
    return uint64_t(tas->tot_chunk) * tas->chunk_len + tas->nb_bytes_gros >= (uint64_t(32) << 20);
}
/* `ecriture`: the lines are about to be written. */
template <int ecriture = 0>
inline void mo_prefetch_octets(const void* data, uint32_t octets)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(data) & ~uintptr_t(63);
    uintptr_t fin = reinterpret_cast<uintptr_t>(data) + octets;
    for (; p < fin; p += 64) __builtin_prefetch(reinterpret_cast<const void*>(p), ecriture);
    __asm__ __volatile__("");
}
/* At most `octets` from the start of the block. */
inline void mo_prefetch_data(const mo_tas* tas, uint32_t id, uint32_t octets)
{
    if (!mo_est_vivant(tas, id)) return;
    const mo_bloc* e = mo_entree(tas, id);
    if (!e->data) return;
    uint32_t n = e->taille >> 8;
    mo_prefetch_octets(e->data, n < octets ? n : octets);
}

/* The back link of `id` in the lists kept at `offset_cellule`, about to be
** read and written: leaving a list reads and clears it.  The tables are
** indexed by handle, so the objects of one walk meet them one line each. */
inline void mo_prefetch_precedent(const mo_tas* tas, uint32_t offset_cellule, uint32_t id)
{
    if (const mo_precedents* p = id ? mo_precedents_directs(tas, offset_cellule) : nullptr; p && id < p->nb)
        __builtin_prefetch(p->prec + id, 1);
    __asm__ __volatile__("");
}
/* A scout for a walk along a list linked through its blocks (the next
** handle at `offset` of each): it runs a few elements ahead of the walk,
** reading each one's link a step after its entry was asked for, so that
** the chase overlaps the walk's work instead of stalling it, and keeps the
** handles between, whose blocks are then warm: the walk can bring in what
** they lead to (devant).  Hints only: when the walk is not where the scout
** expects (an element went under it), the scout starts again from there. */
struct mo_eclaireur {
    static constexpr uint32_t N = 6;
    const mo_tas* tas;
    uint32_t offset;
    uint32_t anneau[N] = {};
    uint32_t debut = 0, nb = 0;

    mo_eclaireur(const mo_tas* t, uint32_t off) : tas(t), offset(off) {}
    /* The walk is at `v`. */
    void avancer(uint32_t v)
    {
        if (nb >= 2 && anneau[(debut + 1) % N] == v) {
            debut = (debut + 1) % N;
            --nb;
        } else if (!nb || anneau[debut] != v) {
            debut = 0;
            nb = 1;
            anneau[0] = v;
        }
        while (nb < N) {
            uint32_t s = anneau[(debut + nb - 1) % N];
            if (!mo_est_vivant(tas, s)) return;
            const mo_bloc* e = mo_entree(tas, s);
            if (!e->data || (e->taille >> 8) < offset + 4) return;
            uint32_t suivant;
            __builtin_memcpy(&suivant, static_cast<const char*>(e->data) + offset, 4);
            if (!suivant) return;
            anneau[(debut + nb) % N] = suivant;
            ++nb;
            mo_prefetch_entree(tas, suivant);
        }
    }
    /* The element k after the walk's (0 when not known); up to N - 2, its
    ** block is warm. */
    uint32_t devant(uint32_t k) const { return k < nb ? anneau[(debut + k) % N] : 0; }
};

