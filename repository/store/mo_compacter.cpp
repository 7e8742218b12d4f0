/*
** repository/store/mo_compacter.cpp  --  compaction of the object heap
**
** Runs rarely (a request cannot be served and a fifth of the chunks is free,
** or memory ran out), over heaps of up to millions of blocks.  One pass sorts
** every block that lives in a chunk by address, instead of rescanning all
** master entries for each chunk: a chunk's blocks are then one run of the
** sorted array, and blocks only ever move into chunks already passed, so the
** runs of the chunks still ahead stay valid.  The sort is a radix sort of
** 8-byte keys (the block's distance from the lowest chunk, in words, over
** its handle) in the same buffer: half of it holds the keys, the other half
** the pass's copy; a comparison sort of the 16-byte entries was half of the
** compaction's cost.  Addresses are distinct, so the order is the same.
**
** It packs the chunks' layout (mo_tas.cpp): an allocated block's place there
** is kept beside its entry, and its bytes follow a move only to a lower free
** place of their size (to any other in the stress mode), with no copy of
** the chunks.  Then, when free places hold too much, every live block's
** bytes move to fresh regions (mo_places_regrouper).
**
** Interface (mo_tas.h):  mo_compacter
** Calls:                 platform/base (mm_*)
*/
#include "repository/store/mo_tas.h"
#include "repository/store/store_int.h"

#include "platform/base/mm.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace {

struct place {
    uintptr_t p;
    uint32_t id;
    uint32_t r;   /* rounded size, and in bit 0 MO_ALLOUE */
};

/* The digits of a radix sort of keys of `bits` significant bits: at most
** 12 bits each (a 16 KB count per pass), as few passes as that allows. */
struct chiffres {
    uint32_t passes, largeur, bas;
    chiffres(uint32_t bits, uint32_t au_dessus)
        : passes((bits + 11) / 12), largeur(passes ? (bits + passes - 1) / passes : 0), bas(au_dessus)
    {
    }
    uint32_t de(uint64_t cle, uint32_t q) const { return uint32_t(cle >> (bas + q * largeur)) & ((1u << largeur) - 1); }
};

/* Sorts n keys (distance in words above bit `ch.bas`, what the block is
** below) by their distance, the counts of each pass's digits given;
** `tampon` holds n more. */
void cles_trier(uint64_t* cles, uint64_t* tampon, size_t n, const chiffres& ch, uint32_t* compte)
{
    uint32_t nb = 1u << ch.largeur;
    uint64_t *src = cles, *dst = tampon;
    for (uint32_t q = 0; q < ch.passes; ++q) {
        uint32_t* c = compte + size_t(q) * nb;
        uint32_t debut = 0;
        for (uint32_t d = 0; d < nb; ++d) {
            uint32_t k = c[d];
            c[d] = debut;
            debut += k;
        }
        for (size_t i = 0; i < n; ++i) dst[c[ch.de(src[i], q)]++] = src[i];
        std::swap(src, dst);
    }
    if (src != cles) std::memcpy(cles, src, n * sizeof *cles);
}

/* How the sorted blocks lie in the sort buffer: keys that carry each
** block's place, handle, size and state, read where they lie (`cles`), or
** `place` records. */
struct tri {
    size_t n = 0;
    bool cles = false;
    uintptr_t bas = 0;
    uint32_t sous = 0, bits_r = 0;
    uint64_t masque_id = 0;
};

/* Every chunk-resident block (allocated or free), sorted by address; held
** in the heap's sort buffer. */
tri places_trier(mo_tas* t)
{
    /* The digits' counts follow the entries: a compaction may run because
    ** memory ran out, and takes nothing but this buffer. */
    constexpr size_t NB_COMPTES = size_t(3) << 12;
    size_t besoin = size_t(t->nb) * sizeof(place) + NB_COMPTES * sizeof(uint32_t);
    if (besoin > t->taille_tampon_tri) {
        mm_resize(t->context, t->h_tampon_tri, besoin);
        t->tampon_tri = mm_ptr(t->context, t->h_tampon_tri);
        t->taille_tampon_tri = besoin;
    }
    place* v = static_cast<place*>(t->tampon_tri);
    uintptr_t bas = UINTPTR_MAX, haut = 0;
    for (mo_chunk* c = t->chunks; c; c = c->suivant) {
        uintptr_t b = reinterpret_cast<uintptr_t>(mo_chunk_data(c));
        /* Blocks are then a whole number of words from the lowest chunk's
        ** data, as the keys below count (blocks are rounded to words). */
        assert(!(b & 3));
        bas = std::min(bas, b);
        haut = std::max(haut, b + t->chunk_len);
    }
    /* The keys need the chunks within 16 GB of each other, as a process's
    ** heap keeps them; otherwise the entries are sorted as they are. */
    bool cles = t->chunks && ((haut - bas) >> 2) <= UINT32_MAX;
    const uint32_t bits = cles ? uint32_t(std::bit_width(uint64_t((haut - bas) >> 2))) : 0;
    /* Below the distance, the block's handle and, when they fit beside it,
    ** its size and state: the pass over the sorted keys and the packing
    ** then read no entry, where they met them in address order, that is
    ** scattered over the whole table. */
    const uint32_t bits_id = uint32_t(std::bit_width((uint64_t(t->nb_sub_cur) << t->nb_bits) - 1));
    const uint32_t bits_r = uint32_t(std::bit_width(t->chunk_len >> 2)) + 1;
    const bool complets = bits + bits_id + bits_r <= 64;
    const uint32_t sous = complets ? bits_id + bits_r : 32;
    const chiffres ch(bits, sous);
    uint32_t* compte = reinterpret_cast<uint32_t*>(static_cast<char*>(t->tampon_tri) + size_t(t->nb) * sizeof(place));
    if (cles) std::memset(compte, 0, (size_t(3) << ch.largeur) * sizeof(uint32_t));
    uint32_t *c0 = compte, *c1 = c0 + (size_t(1) << ch.largeur), *c2 = c1 + (size_t(1) << ch.largeur);
    uint64_t* k = static_cast<uint64_t*>(t->tampon_tri);
    size_t n = 0;
    for (uint32_t b = 0; b < t->nb_sub_cur; ++b) {
        const mo_bloc* e = t->maitres[b].entrees;
        for (uint32_t i = 0; i < t->nb_in_sub; ++i) {
            if (!e[i].data) continue;
            uint32_t r = mo_arrondi(e[i].taille >> 8);
            if (r > t->chunk_len) continue;
            uint32_t id = (b << t->nb_bits) | i;
            uint32_t etat = r | (e[i].taille & MO_ALLOUE);
            /* A block's place in the chunks is kept beside its entry. */
            uintptr_t p = reinterpret_cast<uintptr_t>(mo_virtuelle(t, id));
            if (!cles) {
                v[n++] = place{p, id, etat};
                continue;
            }
            uint32_t h = uint32_t((p - bas) >> 2);
            /* Sizes are whole words: a quarter of the size, then the state. */
            uint64_t c = complets ? uint64_t(h) << sous | uint64_t(id) << bits_r | (r >> 1 | (etat & MO_ALLOUE))
                                  : uint64_t(h) << 32 | id;
            k[n++] = c;
            /* At most three passes: counted without a loop. */
            uint32_t m = (1u << ch.largeur) - 1;
            ++c0[h & m];
            if (ch.passes > 1) ++c1[(h >> ch.largeur) & m];
            if (ch.passes > 2) ++c2[(h >> 2 * ch.largeur) & m];
        }
    }
    tri r;
    r.n = n;
    if (!cles) {
        std::sort(v, v + n, [](const place& a, const place& b) { return a.p < b.p; });
        return r;
    }
    /* The keys take the buffer's first half, the passes' copies the second. */
    cles_trier(k, k + n, n, ch, compte);
    if (complets) {
        /* The packing reads them as they lie. */
        r.cles = true;
        r.bas = bas;
        r.sous = sous;
        r.bits_r = bits_r;
        r.masque_id = (uint64_t(1) << bits_id) - 1;
        return r;
    }
    /* Widened in place into entries, from the top: entry i covers keys 2i
    ** and 2i + 1, read already. */
    char* octets = static_cast<char*>(t->tampon_tri);
    for (size_t i = n; i-- > 0;) {
        /* Copied by bytes: the same bytes are read as keys and written as entries. */
        uint64_t c;
        std::memcpy(&c, octets + i * sizeof c, sizeof c);
        uint32_t id = uint32_t(c);
        const mo_bloc* b = mo_entree(t, id);
        place e{bas + (uintptr_t(c >> sous) << 2), id, mo_arrondi(b->taille >> 8) | (b->taille & MO_ALLOUE)};
        std::memcpy(octets + i * sizeof e, &e, sizeof e);
    }
    return r;
}

/* The sorted array as `place` records, whichever way it lies: the packing
** keeps a packed block's record as it found it (its place at the sort, so
** that the array stays sorted for the next chunks' searches), in front. */
struct lecteur_places {
    place* v;
    uintptr_t adresse(size_t i) const { return v[i].p; }
    place operator()(size_t i) const { return v[i]; }
    void garder(size_t m, size_t i) const { v[m] = v[i]; }
};

struct lecteur_cles {
    uint64_t* k;
    uintptr_t bas;
    uint32_t sous, bits_r;
    uint64_t masque_id;
    uintptr_t adresse(size_t i) const { return bas + (uintptr_t(k[i] >> sous) << 2); }
    place operator()(size_t i) const
    {
        const uint64_t c = k[i];
        const uint32_t etat = uint32_t(c & ((uint64_t(1) << bits_r) - 1));
        return place{bas + (uintptr_t(c >> sous) << 2), uint32_t((c >> bits_r) & masque_id),
                     (etat >> 1) << 2 | (etat & MO_ALLOUE)};
    }
    void garder(size_t m, size_t i) const { k[m] = k[i]; }
};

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
        else mo_petit_demarquer(t, i);
    }
}

/* The first free block, in the order stacks then large list, that takes at
** least the highest packed block `plus_haut`, or 0.  Blocks of one stack
** all have its size: only its top needs looking at. */
uint32_t libre_candidat(mo_tas* t, uint32_t plus_haut)
{
    if (plus_haut <= t->thresh_len) {
        uint32_t i = mo_petit_chercher(t, plus_haut / 4);
        if (i != ~0u) return t->piles[i];
    }
    uint32_t j = mo_grand_chercher(t, plus_haut > t->thresh_len ? mo_grand_index(t, plus_haut) : 1);
    return j != ~0u ? t->grands[j] : 0;
}

/* Moves the chunk's packed blocks (records lo to lo + m of `l`, packed
** from `base`) into free blocks rebuilt so far, from the highest address
** down.  Returns the bytes still packed in the chunk. */
template <class L>
uint32_t evacuer(mo_tas* t, char* base, const L& l, size_t lo, size_t m, uint32_t used)
{
    struct {
        const L& l;
        size_t lo;
        place operator[](size_t i) const
        {
            place e = l(lo + i);
            e.r &= ~3u;
            return e;
        }
    } v{l, lo};
    while (m && used) {
        uint32_t candidat = libre_candidat(t, v[m - 1].r);
        if (!candidat) break;
        mo_bloc* f_e = mo_entree(t, candidat);
        uint32_t f = f_e->taille >> 8;
        size_t j = m;
        uint32_t s = 0;
        while (j > 0 && s + v[j - 1].r <= f) s += v[--j].r;
        char* depart = base + (used - s);
        char* cible = mo_virtuelle(t, candidat);
        for (size_t k = j; k < m; ++k) {
            mo_virtuelle_poser(t, v[k].id, cible + (mo_virtuelle(t, v[k].id) - depart));
            mo_place_suivre(t, v[k].id, v[k].r);
        }
        libre_retirer(t, candidat, f);
        if (f > s) {
            mo_virtuelle_poser(t, candidat, cible + s);
            mo_libre_pousser(t, candidat, f - s);
        } else {
            mo_entree_rendre(t, candidat);
        }
        used -= s;
        m = j;
    }
    return used;
}

/* Packs every chunk, from the blocks sorted by address in `l`. */
template <class L>
void chunks_compacter(mo_tas* t, const L l, size_t n)
{
    /* The first sorted record at `p` or above, from `i`. */
    auto premier = [&l, n](size_t i, uintptr_t p) {
        size_t j = n;
        while (i < j) {
            size_t k = i + (j - i) / 2;
            if (l.adresse(k) < p) i = k + 1;
            else j = k;
        }
        return i;
    };
    mo_chunk** lien = &t->chunks;
    while (mo_chunk* c = *lien) {
        char* base = mo_chunk_data(c);
        uintptr_t debut = reinterpret_cast<uintptr_t>(base);
        uintptr_t fin = debut + t->chunk_len;
        const size_t lo = premier(0, debut);
        const size_t hi = premier(lo, fin);

        /* Pack the allocated blocks down, in address order; the entries of
        ** the chunk's free blocks go back to the spare list.  The packed
        ** blocks' records are kept over the front of the run, which is read
        ** ahead of them. */
        char* dest = base;
        size_t m = 0;
        for (size_t i = lo; i != hi; ++i) {
            /* The record holds what the entry held at the sort: nothing
            ** in this chunk has moved since, nor changed state. */
            const place k = l(i);
            if (k.r & MO_ALLOUE) {
                uint32_t r = k.r & ~3u;
                if (reinterpret_cast<char*>(k.p) != dest) {
                    mo_virtuelle_poser(t, k.id, dest);
                    mo_place_suivre(t, k.id, r);
                }
                dest += r;
                l.garder(lo + m++, i);
            } else {
                mo_entree_rendre(t, k.id);
            }
        }
        uint32_t used = uint32_t(dest - base);
        if (used != 0 && used != t->chunk_len) used = evacuer(t, base, l, lo, m, used);

        if (used == 0) {
            *lien = c->suivant;
            --t->tot_chunk;
            mo_chunk_rendre(t, c);
            continue;
        }
        if (used != t->chunk_len) {
            uint32_t id = mo_entree_prendre(t);
            mo_virtuelle_poser(t, id, base + used);
            mo_entree(t, id)->data = mo_libre_data();
            mo_libre_pousser(t, id, t->chunk_len - used);
        }
        lien = &c->suivant;
    }
}

} // namespace

void mo_compacter(mo_tas* t)
{
    t->nb_bytes_liberes = 0;
    mo_piles_vider(t);

    const tri tr = places_trier(t);
    if (tr.cles)
        chunks_compacter(t, lecteur_cles{static_cast<uint64_t*>(t->tampon_tri), tr.bas, tr.sous, tr.bits_r, tr.masque_id},
                         tr.n);
    else
        chunks_compacter(t, lecteur_places{static_cast<place*>(t->tampon_tri)}, tr.n);
    mo_places_regrouper(t);
}
