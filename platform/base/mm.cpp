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
*/
#include "platform/base/mm.h"
#include "platform/base/erreur.h"

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t BITS_SLOT = 24;
constexpr uint32_t MASQUE_SLOT = (1u << BITS_SLOT) - 1;

using bloc = mm_entree;
static_assert(MASQUE_SLOT == 0xFFFFFFu, "mm_ptr's inline read splits handles the same way");

struct table {
    std::vector<bloc> blocs{1};  /* slot 0 is never handed out */
    uint32_t libre = 0;
    uint32_t retires = 0;        /* slots whose generations are used up, linked as the free list is */
    size_t nb = 0;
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

void* allouer(contexte_module* ctx, size_t taille, int zero)
{
    void* p = zero ? std::calloc(taille ? taille : 1, 1) : std::malloc(taille ? taille : 1);
    if (!p) raise_erreur_avec_msg(ctx, ERR_MEMOIRE);
    return p;
}

} // namespace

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
        std::free(p);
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
    void* p = std::realloc(b.data, taille ? taille : 1);
    if (!p) raise_erreur_avec_msg(ctx, ERR_MEMOIRE);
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
    std::free(b.data);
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
