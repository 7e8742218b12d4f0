/*
** platform/base/mm.cpp  --  the handle table behind tagged memory handles
**
** A handle is (generation << 24) | slot, slot from 1.  Freed slots go on a
** free list and come back with the next generation, so a stale handle fails
** the generation check.  A slot whose 255 generations are used up is retired
** instead of wrapping: a stale handle then stays stale for the next four
** billion allocations (a retired slot costs its 40-byte record, one per 255
** allocations).  Only when all 16 million slots are taken do retired slots
** come back.  Typical load: tens of thousands of live handles (one per text
** value of a large model); lookups are one index and one compare.
**
** A large model's index searches read texts and their slots all over the
** heap, and with small pages nearly every such read also misses the address
** translation.  So the table lies in one reserved range that never moves and
** that the kernel may back with huge pages, and blocks of up to 256 bytes
** (names, nearly all) are cut from 2 MB regions of their own by size, freed
** blocks kept by size for the next.  Under the address sanitizer every block
** comes from the C heap, where its bounds are checked.
*/
#include "platform/base/mm.h"
#include "platform/base/erreur.h"

#include <sys/mman.h>

#include <new>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QOR_MM_TAS_C 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOR_MM_TAS_C 1
#endif
#endif

namespace {

constexpr uint32_t BITS_SLOT = 24;
constexpr uint32_t MASQUE_SLOT = (1u << BITS_SLOT) - 1;

using bloc = mm_entree;
static_assert(MASQUE_SLOT == 0xFFFFFFu, "mm_ptr's inline read splits handles the same way");

/* The slots.  They lie in a range reserved for all 16 million of them, so
** that growing never copies the table nor moves what mm_ptr reads; where the
** range cannot be reserved, in a vector that grows as before. */
struct slots {
    bloc* plage = nullptr;
    size_t nb = 0;
    std::vector<bloc> repli;
    bool reserve_essayee = false;

    size_t size() const { return plage ? nb : repli.size(); }
    bloc* data() { return plage ? plage : repli.data(); }
    bloc& operator[](size_t i) { return data()[i]; }
    void emplace_back()
    {
        if (!reserve_essayee) {
            reserve_essayee = true;
            plage = static_cast<bloc*>(mm_plage_huge(size_t(MASQUE_SLOT + 1) * sizeof(bloc), 1));
        }
        if (plage) new (&plage[nb++]) bloc();
        else repli.emplace_back();
    }
};

/* Blocks of up to 256 bytes by 16-byte size: cut from 2 MB regions, a freed
** one kept (its first word linking it) for the next block of its size. */
constexpr size_t PETIT_MAX = 256;
constexpr size_t PAS = 16;
struct petits {
    void* libres[PETIT_MAX / PAS] = {};
    char* cur = nullptr;
    char* fin = nullptr;
};

size_t classe_de(size_t taille) { return taille ? (taille - 1) / PAS : 0; }

struct table {
    slots blocs;
    uint32_t libre = 0;
    uint32_t retires = 0;        /* slots whose generations are used up, linked as the free list is */
    size_t nb = 0;
    petits p;
    table() { blocs.emplace_back(); }  /* slot 0 is never handed out */
};

table& t()
{
    static table tab;
    return tab;
}

/* After every growth of the table: mm_ptr reads these. */
void publier(table& tab)
{
    mm_entrees = tab.blocs.data();
    mm_nb_entrees = uint32_t(tab.blocs.size());
}

[[noreturn]] void handle_invalide(contexte_module* ctx, hmem h)
{
    char txt[32];
    std::snprintf(txt, sizeof txt, "0x%08x", h);
    raise_erreur_avec_msg(ctx, ERR_HANDLE, txt);
}

/* Look-ups read the table's published view (mm_entrees, as mm_ptr does):
** no call and no guard of the function-local static on every one. */
bloc& trouver(contexte_module* ctx, hmem h)
{
    /* Slot 0 is never handed out: its refc stays 0, so it fails as any free slot does. */
    const bloc* b = mm_entree_vivante(h);
    if (!b) handle_invalide(ctx, h);
    return const_cast<bloc&>(*b);  /* the table is this file's to write */
}

#ifdef QOR_MM_TAS_C
bool petit(size_t) { return false; }
#else
bool petit(size_t taille) { return taille <= PETIT_MAX; }
#endif

void* petit_allouer(petits& p, size_t taille)
{
    const size_t c = classe_de(taille);
    if (void* b = p.libres[c]) {
        std::memcpy(&p.libres[c], b, sizeof(void*));
        return b;
    }
    const size_t n = (c + 1) * PAS;
    if (size_t(p.fin - p.cur) < n) {
        char* r = static_cast<char*>(mm_plage_huge(MM_PLAGE_HUGE, 0));
        if (!r) return nullptr;
        p.cur = r;
        p.fin = r + MM_PLAGE_HUGE;
    }
    void* b = p.cur;
    p.cur += n;
    return b;
}

void petit_liberer(petits& p, void* b, size_t taille)
{
    const size_t c = classe_de(taille);
    std::memcpy(b, &p.libres[c], sizeof(void*));
    p.libres[c] = b;
}

void* allouer(contexte_module* ctx, size_t taille, int zero)
{
    void* p = nullptr;
    if (petit(taille)) {
        p = petit_allouer(t().p, taille);
        if (p && zero) std::memset(p, 0, (classe_de(taille) + 1) * PAS);
    } else {
        p = zero ? std::calloc(taille ? taille : 1, 1) : std::malloc(taille ? taille : 1);
    }
    if (!p) raise_erreur_avec_msg(ctx, ERR_MEMOIRE);
    return p;
}

void liberer(void* p, size_t taille)
{
    if (petit(taille)) petit_liberer(t().p, p, taille);
    else std::free(p);
}

} // namespace

/* Mapped one huge page longer than asked and trimmed to the boundary. */
void* mm_plage_huge(size_t taille, int reserve_seule)
{
    const size_t large = taille + MM_PLAGE_HUGE;
    const int drapeaux = MAP_PRIVATE | MAP_ANONYMOUS | (reserve_seule ? MAP_NORESERVE : 0);
    void* m = mmap(nullptr, large, PROT_READ | PROT_WRITE, drapeaux, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    const uintptr_t debut = reinterpret_cast<uintptr_t>(m);
    const uintptr_t aligne = (debut + MM_PLAGE_HUGE - 1) & ~uintptr_t(MM_PLAGE_HUGE - 1);
    if (aligne > debut) munmap(m, aligne - debut);
    if (aligne + taille < debut + large) munmap(reinterpret_cast<void*>(aligne + taille), debut + large - aligne - taille);
    void* p = reinterpret_cast<void*>(aligne);
    madvise(p, taille, MADV_HUGEPAGE);
    return p;
}

mm_entree* mm_entrees = nullptr;
uint32_t mm_nb_entrees = 0;

hmem mm_alloc(contexte_module* ctx, uint32_t tag, size_t taille, int zero)
{
    table& tab = t();
    void* p = allouer(ctx, taille, zero);
    uint32_t slot = tab.libre;
    if (slot) {
        tab.libre = tab.blocs[slot].suivant_libre;
    } else if (tab.blocs.size() <= MASQUE_SLOT) {
        slot = uint32_t(tab.blocs.size());
        tab.blocs.emplace_back();
        publier(tab);
    } else if (tab.retires) {
        /* Every slot is taken: retired ones start their generations again. */
        slot = tab.retires;
        tab.retires = tab.blocs[slot].suivant_libre;
        tab.blocs[slot].generation = 1;
    } else {
        liberer(p, taille);
        raise_erreur_avec_msg(ctx, ERR_MEMOIRE);
    }
    bloc& b = tab.blocs[slot];
    b.data = p;
    b.taille = taille;
    b.tag = tag;
    b.refc = 1;
    b.verrous = 0;
    ++tab.nb;
    return (uint32_t(b.generation) << BITS_SLOT) | slot;
}

void* mm_lock(contexte_module* ctx, hmem h)
{
    bloc& b = trouver(ctx, h);
    ++b.verrous;
    return b.data;
}

void mm_unlock(contexte_module* ctx, hmem h)
{
    bloc& b = trouver(ctx, h);
    if (b.verrous) --b.verrous;
}

void mm_ptr_invalide(contexte_module* ctx, hmem h)
{
    trouver(ctx, h);  /* raises: mm_ptr found no live block */
    handle_invalide(ctx, h);
}

void mm_resize(contexte_module* ctx, hmem h, size_t taille)
{
    bloc& b = trouver(ctx, h);
    if (taille == b.taille) return;
    void* p = nullptr;
    if (!petit(b.taille) && !petit(taille)) {
        p = std::realloc(b.data, taille ? taille : 1);
        if (!p) raise_erreur_avec_msg(ctx, ERR_MEMOIRE);
    } else if (petit(b.taille) && petit(taille) && classe_de(b.taille) == classe_de(taille)) {
        p = b.data;
    } else {
        p = allouer(ctx, taille, 0);
        std::memcpy(p, b.data, taille < b.taille ? taille : b.taille);
        liberer(b.data, b.taille);
    }
    if (taille > b.taille) std::memset(static_cast<char*>(p) + b.taille, 0, taille - b.taille);
    b.data = p;
    b.taille = taille;
}

size_t mm_get_size(contexte_module* ctx, hmem h)
{
    return trouver(ctx, h).taille;
}

uint32_t mm_get_tag(contexte_module* ctx, hmem h)
{
    return trouver(ctx, h).tag;
}

hmem mm_copy(contexte_module* ctx, hmem h)
{
    bloc& b = trouver(ctx, h);
    size_t taille = b.taille;
    uint32_t tag = b.tag;
    hmem c = mm_alloc(ctx, tag, taille, 0);  /* may grow the table: re-find */
    if (taille) std::memcpy(mm_ptr(ctx, c), mm_ptr(ctx, h), taille);
    return c;
}

void mm_incr_refc(contexte_module* ctx, hmem h)
{
    ++trouver(ctx, h).refc;
}

void mm_decr_refc(contexte_module* ctx, hmem h)
{
    if (h == 0) return;
    bloc& b = trouver(ctx, h);
    if (--b.refc) return;
    liberer(b.data, b.taille);
    b.data = nullptr;
    b.taille = 0;
    table& tab = t();
    uint32_t slot = h & MASQUE_SLOT;
    if (b.generation == 0xFF) {
        b.suivant_libre = tab.retires;
        tab.retires = slot;
    } else {
        ++b.generation;
        b.suivant_libre = tab.libre;
        tab.libre = slot;
    }
    --tab.nb;
}

uint32_t mm_get_refc(contexte_module* ctx, hmem h)
{
    return trouver(ctx, h).refc;
}

int mm_est_valide(hmem h)
{
    return mm_entree_vivante(h) != nullptr;
}

size_t mm_nb_blocs()
{
    return t().nb;
}
