/*
** platform/base/mm.h  --  tagged memory handles with lock and reference counts
**
** A handle is a 32-bit id (slot index and a generation), so that it fits the
** repository's 4-byte value slots and so that a freed handle used again is
** caught instead of reaching reused memory.  A block is created with one
** reference; `mm_decr_refc` frees it at zero.  Locks only count: blocks come
** from the C heap and move only in `mm_resize`.
**
** Interface:  mm_alloc, mm_lock, mm_unlock, mm_resize, mm_get_size, mm_get_tag,
**             mm_copy, mm_incr_refc, mm_decr_refc, mm_get_refc, mm_est_valide,
**             mm_nb_blocs, mm_ptr (inline), mm_entree_vivante (inline), mm_ptr_invalide,
**             mm_plage_huge
** Raises:     ERR_HANDLE for a handle that is not live, ERR_MEMOIRE.
*/
#pragma once

#include "platform/base/vqbs.h"

/* `taille` bytes of fresh zeroed memory on a 2 MB boundary, which the
** kernel may back with huge pages (pages never touched cost nothing);
** released with munmap.  `reserve_seule`: a range reserved far beyond what
** will be used, not counted against the commit limit.  Null when the
** mapping fails. */
constexpr size_t MM_PLAGE_HUGE = size_t(2) << 20;
void* mm_plage_huge(size_t taille, int reserve_seule);

/* A new block of `taille` bytes, cleared when `zero` is nonzero. */
hmem mm_alloc(contexte_module* ctx, uint32_t tag, size_t taille, int zero);

/* The block's address, valid until the next mm_resize of this handle. */
void* mm_lock(contexte_module* ctx, hmem h);
void mm_unlock(contexte_module* ctx, hmem h);

/* One slot of the handle table.  Public for mm_ptr's inline read only:
** nothing outside mm.cpp writes it.  32 bytes, so that no slot straddles two
** cache lines: a text compared in a large model's index meets its handle's
** slot cold.  A free slot counts no locks: the free list's link takes their
** word. */
struct mm_entree {
    void* data = nullptr;
    size_t taille = 0;
    uint32_t tag = 0;
    uint32_t refc = 0;      /* 0: slot free */
    union {
        uint32_t verrous = 0;        /* live */
        uint32_t suivant_libre;      /* free */
    };
    uint8_t generation = 1;
};
static_assert(sizeof(void*) != 8 || sizeof(mm_entree) == 32, "a slot per half line");

/* The table's slots and their count, republished by mm.cpp whenever the
** table grows: plain globals (constant-initialised to empty), so that a
** read pays neither a call nor the guard of a function-local static. */
extern mm_entree* mm_entrees;
extern uint32_t mm_nb_entrees;

/* mm_ptr for a handle that is not live: raises ERR_HANDLE. */
[[noreturn]] void mm_ptr_invalide(contexte_module* ctx, hmem h);

/* The slot of a live handle, null when the handle is not live: for readers
** that go another way rather than raise. */
inline const mm_entree* mm_entree_vivante(hmem h)
{
    uint32_t slot = h & 0xFFFFFFu;
    if (slot >= mm_nb_entrees) return nullptr;
    const mm_entree& b = mm_entrees[slot];
    return b.refc != 0 && b.generation == (h >> 24) ? &b : nullptr;
}

/* Hints for a walk that reads texts a few steps on: the slot of handle h,
** then, a step later when that slot is warm, the first line or two of its
** block.  They change nothing; a handle that is not live is passed over.
** The empty volatile statement keeps GCC from taking a caller that only
** hints for pure and dropping its calls. */
inline void mm_devancer_entree(hmem h)
{
    uint32_t slot = h & 0xFFFFFFu;
    if (h && slot < mm_nb_entrees) __builtin_prefetch(&mm_entrees[slot]);
    __asm__ __volatile__("");
}
inline void mm_devancer_debut(hmem h)
{
    if (const mm_entree* b = mm_entree_vivante(h)) {
        const char* p = static_cast<const char*>(b->data);
        size_t n = b->taille < 64 ? b->taille : 64;
        if (n) {
            __builtin_prefetch(p);
            __builtin_prefetch(p + n - 1);
        }
    }
    __asm__ __volatile__("");
}

/* The block's address without counting a lock (hot paths that do not hold
** it).  Inline: text values and trigger chains resolve a handle per read. */
inline void* mm_ptr(contexte_module* ctx, hmem h)
{
    if (const mm_entree* b = mm_entree_vivante(h)) return b->data;
    mm_ptr_invalide(ctx, h);
}

/* Resizes, keeping min(old, new) bytes; new bytes are zero. */
void mm_resize(contexte_module* ctx, hmem h, size_t taille);

size_t mm_get_size(contexte_module* ctx, hmem h);
uint32_t mm_get_tag(contexte_module* ctx, hmem h);

/* A new block (one reference) with the same tag and bytes. */
hmem mm_copy(contexte_module* ctx, hmem h);

void mm_incr_refc(contexte_module* ctx, hmem h);
/* Drops one reference; frees the block at zero.  A null handle is ignored. */
void mm_decr_refc(contexte_module* ctx, hmem h);
uint32_t mm_get_refc(contexte_module* ctx, hmem h);

/* 1 when `h` names a live block. */
int mm_est_valide(hmem h);

/* Live blocks, for leak checks in tests. */
size_t mm_nb_blocs();

/* Typed view of a locked block, unlocked at the end of the scope. */
template <class T>
class mm_verrou {
public:
    mm_verrou(contexte_module* ctx, hmem h) : ctx_(ctx), h_(h), p_(static_cast<T*>(mm_lock(ctx, h))) {}
    ~mm_verrou() { if (h_) mm_unlock(ctx_, h_); }
    mm_verrou(const mm_verrou&) = delete;
    mm_verrou& operator=(const mm_verrou&) = delete;
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator[](size_t i) const { return p_[i]; }
private:
    contexte_module* ctx_;
    hmem h_;
    T* p_;
};
