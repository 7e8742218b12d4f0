/*
** repository/store/mo_stat.cpp  --  statistics and block lists of the heap
**
** A diagnostic of the developer menu: written through the trace output
** (err_print).  An entry's "address" is its handle.
**
** Interface (mo_tas.h):  mo_stat_print
** Calls:                 platform/base (err_print)
*/
#include "repository/store/mo_tas.h"
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"

// Prints up to three independent sections about the heap: its counters, its allocated blocks and
// its free ones. The counters are read as the allocator keeps them, with the free figures derived
// from them. The allocated blocks come from the heap's enumerator over the master entries, the
// free ones from the small and then the large stacks. Nothing in the heap is changed.
void mo_stat_print(mo_tas* t, int synopsis, int used, int libre)
{
    contexte_module* ctx = t->context;
    if (synopsis) {
        err_print(ctx, "Synopsis\n");
        err_print(ctx, "  Statistics\n");
        err_print(ctx, "    nb_mm_alloc\t\t%lu\n", (unsigned long)t->nb_mm_alloc);
        err_print(ctx, "    nb_bytes_alloc\t%lu\n", (unsigned long)t->nb_bytes_alloc);
        // Entries in use include those of free blocks: 50 entries with 30 allocated leave 20 free.
        err_print(ctx, "    nb_mm_free\t\t%lu\n", (unsigned long)(t->nb - t->nb_mm_alloc));
        // Blocks larger than a chunk lie outside the chunks, so their bytes come off first. Three
        // chunks of 4096 and 9000 bytes allocated, 5000 of them outside, leave 12288 - 4000 =
        // 8288.
        err_print(ctx, "    nb_bytes_free\t%lu\n",
                  (unsigned long)(uint64_t(t->chunk_len) * t->tot_chunk - (t->nb_bytes_alloc - t->nb_bytes_gros)));
        err_print(ctx, "    tot_alloc\t\t%lu\n", (unsigned long)t->tot_alloc);
        err_print(ctx, "    tot_free\t\t%lu\n", (unsigned long)t->tot_free);
        err_print(ctx, "    tot_hit\t\t\t%lu\n", (unsigned long)t->tot_hit);
        err_print(ctx, "    tot_hit_near\t%lu\n", (unsigned long)t->tot_hit_near);
        err_print(ctx, "  Many free stacks\n");
        err_print(ctx, "    thresh_len\t\t%u\n", t->thresh_len);
        err_print(ctx, "    offset_len\t\t%u\n", t->offset_len);
        err_print(ctx, "    nb_udint_bits\t%u\n", t->nb_udint_bits);
        err_print(ctx, "  Master-entries\n");
        err_print(ctx, "    nb_sub\t\t\t%u\n", t->nb_sub);
        err_print(ctx, "    nb_sub_cur\t\t%u\n", t->nb_sub_cur);
        err_print(ctx, "    nb_in_sub\t\t%u\n", t->nb_in_sub);
        err_print(ctx, "    nb_bits\t\t\t%u\n", t->nb_bits);
        err_print(ctx, "    nb\t\t\t\t%lu\n", (unsigned long)t->nb);
        err_print(ctx, "  Chunks\n");
        err_print(ctx, "    chunk_len\t\t%lu\n", (unsigned long)t->chunk_len);
        err_print(ctx, "    pct_free\t\t%u\n", t->pct_free);
        err_print(ctx, "    tot_chunk\t\t%u\n", t->tot_chunk);
    }
    if (used) {
        err_print(ctx, "Used\n");
        long n = 0;
        mo_enum e;
        // Sizes listed here are those requested, while nb_bytes_alloc adds up rounded ones, so the
        // two totals can differ.
        mo_enum_debut(&e, t);
        while (uint32_t id = mo_enum_suivant(&e))
            err_print(ctx, "  %4ld : 0x%08lx %lu\n", n++, (unsigned long)id, (unsigned long)mo_taille(t, id));
    }
    if (libre) {
        err_print(ctx, "Free\n");
        long n = 0;
        // Stack i holds free blocks of 4 * i bytes, linked through `user` until 0, with the last
        // one pushed first.
        for (uint32_t i = 0; i <= t->thresh_len / 4; ++i)
            for (uint32_t id = t->piles[i]; id; id = mo_entree(t, id)->user)
                err_print(ctx, "  %4ld : 0x%08lx %lu\n", n++, (unsigned long)id, (unsigned long)mo_taille(t, id));
        // Large stacks start at index 1, as thresh_len itself is still a small size. The numbering
        // in n runs on from the small stacks.
        for (uint32_t j = 1; j <= (t->chunk_len - t->thresh_len) / 4; ++j)
            for (uint32_t id = t->grands[j]; id; id = mo_entree(t, id)->user)
                err_print(ctx, "  %4ld : 0x%08lx %lu\n", n++, (unsigned long)id, (unsigned long)mo_taille(t, id));
    }
}
