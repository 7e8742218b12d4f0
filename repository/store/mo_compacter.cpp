/*
** repository/store/mo_compacter.cpp  --  compaction of the object heap
**
** Runs rarely (a request cannot be served and a fifth of the chunks is free,
** or memory ran out), over heaps of up to millions of blocks.  One pass sorts
** every block that lives in a chunk by address, instead of rescanning all
** master entries for each chunk: a chunk's blocks are then one run of the
** sorted array, and blocks only ever move into chunks already passed, so the
** runs of the chunks still ahead stay valid.
**
** Interface (mo_tas.h):  mo_compacter
** Calls:                 platform/base (mm_*)
*/
#include "repository/store/mo_tas.h"
#include "repository/store/store_int.h"

#include "platform/base/mm.h"

#include <algorithm>
#include <cstring>

namespace {

struct place {
    uintptr_t p;
    uint32_t id;
    uint32_t r;
};

/* The array of every chunk-resident block (allocated or free), sorted by
** address; held in the heap's sort buffer. */
size_t places_trier(mo_tas* t)
{
    size_t besoin = size_t(t->nb) * sizeof(place);
    if (besoin > t->taille_tampon_tri) {
        mm_resize(t->context, t->h_tampon_tri, besoin);
        t->tampon_tri = mm_ptr(t->context, t->h_tampon_tri);
        t->taille_tampon_tri = besoin;
    }
    place* v = static_cast<place*>(t->tampon_tri);
    size_t n = 0;
    for (uint32_t b = 0; b < t->nb_sub_cur; ++b) {
        const mo_bloc* e = t->maitres[b].entrees;
        for (uint32_t i = 0; i < t->nb_in_sub; ++i) {
            if (!e[i].data) continue;
            uint32_t r = mo_arrondi(e[i].taille >> 8);
            if (r > t->chunk_len) continue;
            v[n++] = place{reinterpret_cast<uintptr_t>(e[i].data), (b << t->nb_bits) | i, r};
        }
    }
    std::sort(v, v + n, [](const place& a, const place& b) { return a.p < b.p; });
    return n;
}

/* Unlinks the free block `id` from the stack it is on. */
void libre_retirer(mo_tas* t, uint32_t id, uint32_t f)
{
    bool grand = f > t->thresh_len;
    uint32_t i = grand ? mo_grand_index(t, f) : f / 4;
    uint32_t* piles = grand ? t->grands : t->piles;
    uint32_t* lien = &piles[i];
    while (*lien != id) lien = &mo_entree(t, *lien)->user;
    *lien = mo_entree(t, id)->user;
    if (!piles[i]) {
        if (grand) mo_grand_demarquer(t, i);
        else t->bitmap[i >> 5] &= ~(1u << (i & 31));
    }
}

/* The first free block, in the order stacks then large list, that takes at
** least the highest packed block `plus_haut`, or 0.  Blocks of one stack
** all have its size: only its top needs looking at. */
uint32_t libre_candidat(mo_tas* t, uint32_t plus_haut)
{
    if (plus_haut <= t->thresh_len) {
        uint32_t i = mo_bits_chercher(t->bitmap, t->nb_udint_bits, plus_haut / 4, t->thresh_len / 4);
        if (i != ~0u) return t->piles[i];
    }
    uint32_t j = mo_grand_chercher(t, plus_haut > t->thresh_len ? mo_grand_index(t, plus_haut) : 1);
    return j != ~0u ? t->grands[j] : 0;
}

/* Moves the chunk's packed blocks (ids in `v`, `m` of them, packed from
** `base`) into free blocks rebuilt so far, from the highest address down.
** Returns the bytes still packed in the chunk. */
uint32_t evacuer(mo_tas* t, char* base, place* v, size_t m, uint32_t used)
{
    while (m && used) {
        uint32_t candidat = libre_candidat(t, v[m - 1].r);
        if (!candidat) break;
        mo_bloc* f_e = mo_entree(t, candidat);
        uint32_t f = f_e->taille >> 8;
        size_t j = m;
        uint32_t s = 0;
        while (j > 0 && s + v[j - 1].r <= f) s += v[--j].r;
        char* depart = base + (used - s);
        char* cible = static_cast<char*>(f_e->data);
        std::memcpy(cible, depart, s);
        for (size_t k = j; k < m; ++k) {
            mo_bloc* e = mo_entree(t, v[k].id);
            e->data = cible + (static_cast<char*>(e->data) - depart);
        }
        libre_retirer(t, candidat, f);
        if (f > s) {
            mo_entree(t, candidat)->data = cible + s;
            mo_libre_pousser(t, candidat, f - s);
        } else {
            mo_entree_rendre(t, candidat);
        }
        used -= s;
        m = j;
    }
    return used;
}

} // namespace

void mo_compacter(mo_tas* t)
{
    t->nb_bytes_liberes = 0;
    std::memset(t->piles, 0, (t->thresh_len / 4 + 1) * sizeof(uint32_t));
    std::memset(t->bitmap, 0, t->nb_udint_bits * sizeof(uint32_t));
    std::memset(t->grands, 0, (mo_grand_dernier(t) + 1) * sizeof(uint32_t));
    std::memset(t->bitmap_grands, 0, (t->nb_mots_grands + mo_nb_mots_resume(t)) * sizeof(uint32_t));

    size_t n = places_trier(t);
    place* v = static_cast<place*>(t->tampon_tri);

    mo_chunk** lien = &t->chunks;
    while (mo_chunk* c = *lien) {
        char* base = mo_chunk_data(c);
        uintptr_t debut = reinterpret_cast<uintptr_t>(base);
        uintptr_t fin = debut + t->chunk_len;
        place* lo = std::lower_bound(v, v + n, debut, [](const place& a, uintptr_t p) { return a.p < p; });
        place* hi = std::lower_bound(lo, v + n, fin, [](const place& a, uintptr_t p) { return a.p < p; });

        /* Pack the allocated blocks down, in address order; the entries of
        ** the chunk's free blocks go back to the spare list.  The packed ids
        ** are written over the front of the run, which is read ahead of them. */
        char* dest = base;
        size_t m = 0;
        for (place* k = lo; k != hi; ++k) {
            mo_bloc* e = mo_entree(t, k->id);
            if (e->taille & MO_ALLOUE) {
                if (e->data != dest) std::memmove(dest, e->data, k->r);
                e->data = dest;
                dest += k->r;
                lo[m++] = *k;
            } else {
                mo_entree_rendre(t, k->id);
            }
        }
        uint32_t used = uint32_t(dest - base);
        if (used != 0 && used != t->chunk_len) used = evacuer(t, base, lo, m, used);

        if (used == 0) {
            *lien = c->suivant;
            --t->tot_chunk;
            mm_decr_refc(t->context, c->h);
            continue;
        }
        if (used != t->chunk_len) {
            uint32_t id = mo_entree_prendre(t);
            mo_entree(t, id)->data = base + used;
            mo_libre_pousser(t, id, t->chunk_len - used);
        }
        lien = &c->suivant;
    }
}
