/*
** repository/store/mo_tas.cpp  --  the object heap: allocation, free, resize
**
** Tuned for millions of small engine objects (12 to 100 bytes): a request of
** an exact rounded size pops a free stack in constant time, and a miss finds
** the first non-empty stack that fits, among the small ones and then the
** large list's, through bitmaps and their summaries, in a few words whatever
** the sizes between.  Free blocks are never merged here: compaction
** (mo_compacter.cpp) rebuilds free space when it is due.
**
** The chunks are a layout, not memory: free stacks, splits and compaction
** work on where blocks stand in them, and that alone decides which handle
** a request gets.  The bytes of an allocated block live in a place of its
** rounded size (mo_places), so that the records, names and versions of the
** tables of a large model lie together however the import interleaved them
** with their columns.
**
** Interface (mo_tas.h):  mo_tas_creer, mo_tas_detruire, mo_alloc, mo_free,
**                        mo_realloc, mo_dupliquer, mo_echanger,
**                        mo_enum_debut, mo_enum_suivant, mo_set_compactage,
**                        mo_marques_effacer, mo_chainer, mo_est_vivant,
**                        mo_compacter_chaque_env
** Interface (store_int.h):  mo_place_suivre, mo_chunk_rendre, mo_octets_tenus,
**                           mo_places_regrouper
** Calls:                 platform/base (mm_*, erreur)
*/
#include "repository/store/mo_tas.h"
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/mman.h>

/* The bytes of the chunks' allocated blocks, by rounded size: segments cut
** one block after the other, and the places of freed blocks, which only a
** block of the same size takes again.  A size's segments double from 512
** bytes to SEGMENT: blocks made one after the other lie side by side, and
** a size met a few times costs a few blocks.  And the ranges of the layout
** that the chunks stand for, taken in turn from MO_ORIGINE, and again once
** their chunk has gone. */
struct mo_places {
    struct curseur {
        char* cur = nullptr;
        char* fin = nullptr;
        uint32_t nb_segments = 0;
    };
    struct taille : curseur {
        std::vector<char*> libres;
    };
    std::vector<taille*> par_taille;   /* by rounded size / 4, up to thresh_len */
    std::unordered_map<uint32_t, taille> grandes;   /* above: few sizes, few blocks */
    std::vector<char*> segments;       /* the regions segments are cut from */
    std::vector<char*> grandes_regions;   /* those mapped apart, REGION_GRANDE long */
    char* cur = nullptr;               /* what is left of the last region */
    char* fin = nullptr;
    /* Bytes in the places of freed blocks, of all sizes: what the heap holds
    ** beyond its live blocks, the cut segments' unused tails aside. */
    uint64_t octets_libres = 0;
    uint64_t suivant = 0;              /* the next range never taken, in bytes from MO_ORIGINE */
    std::vector<char*> rendus;
    /* A block of a size no freed place serves is cut where the blocks of its
    ** kind (mo_tas::genre_places) are: a table's object and its columns'
    ** have one size, and an undo touches the tables alone.  Freed places
    ** stay shared by all kinds of a size. */
    std::unordered_map<uint64_t, curseur> par_genre;   /* by kind << 32 | rounded size */
    uint64_t cle_vue = 0;              /* the last one asked for: its element never moves */
    curseur* vu = nullptr;
};

namespace {

constexpr uint32_t TAILLE_MAX = 1u << 24;   /* the size word keeps 24 bits */
constexpr uint32_t SEGMENT = 16384;
constexpr size_t REGION = size_t(1) << 20;
constexpr size_t REGION_GRANDE = MM_PLAGE_HUGE;
/* A small repository keeps to the C heap's regions; past 2 MB a model is
** large enough for its walks to miss address translations on small pages. */
constexpr size_t REGIONS_PETITES = 2;

/* May throw std::bad_alloc. */
[[gnu::noinline]] mo_places::taille& taille_nouvelle(mo_places* pl, uint32_t thresh_len, uint32_t r)
{
    if (r > thresh_len) return pl->grandes[r];
    mo_places::taille*& c = pl->par_taille[r / 4];
    if (!c) c = new mo_places::taille();
    return *c;
}

/* Inline for a small size already met, as nearly every request's is. */
inline mo_places::taille& taille_de(mo_places* pl, uint32_t thresh_len, uint32_t r)
{
    if (r <= thresh_len)
        if (mo_places::taille* c = pl->par_taille[r / 4]) return *c;
    return taille_nouvelle(pl, thresh_len, r);
}

mo_places::taille& taille_de(mo_tas* t, uint32_t r) { return taille_de(t->places, t->thresh_len, r); }

/* A 2 MB region on a 2 MB boundary that the kernel may back with one huge
** page: on a large heap the blocks one walk touches lie far apart, and with
** small pages nearly every touch costs an address translation's miss; a
** first touch also faults once for the region instead of 512 times.  Null
** when the mapping fails. */
char* region_grande() { return static_cast<char*>(mm_plage_huge(REGION_GRANDE, 0)); }

/* A new segment for `c`, from which a block of rounded size r is cut. */
[[gnu::noinline]] void segment_couper(mo_tas* t, mo_places* pl, mo_places::curseur& c, uint32_t r)
{
    uint32_t voulu = c.nb_segments >= 5 ? SEGMENT : 512u << c.nb_segments;
    uint32_t n = r >= voulu ? r : voulu / r * r;
    ++c.nb_segments;
    n = (n + 15) & ~15u;
    if (uint64_t(pl->fin - pl->cur) < n) {
        /* Segments are cut from regions of their own, mapped apart from
        ** the C heap's small blocks: pages not reached yet cost nothing. */
        size_t taille = std::max<size_t>(REGION, n);
        char* region = nullptr;
        if (pl->segments.size() >= REGIONS_PETITES && n <= REGION_GRANDE) {
            pl->grandes_regions.reserve(pl->grandes_regions.size() + 1);
            region = region_grande();
            if (region) {
                pl->grandes_regions.push_back(region);
                taille = REGION_GRANDE;
            }
        }
        if (!region) {
            pl->segments.reserve(pl->segments.size() + 1);
            region = static_cast<char*>(std::malloc(taille));
            if (!region) raise_erreur_avec_msg(t->context, ERR_MEMOIRE);
            pl->segments.push_back(region);
        }
        pl->cur = region;
        pl->fin = region + taille;
    }
    c.cur = pl->cur;
    c.fin = pl->cur + n;
    pl->cur += n;
}

/* A place for a block of rounded size r, cut in `pl`; raises ERR_MEMOIRE,
** may throw std::bad_alloc.  Inline: nearly every cut is from the
** segment at hand. */
inline char* place_neuve(mo_tas* t, mo_places* pl, mo_places::curseur& c, uint32_t r)
{
    if (!c.cur || uint64_t(c.fin - c.cur) < r) [[unlikely]]
        segment_couper(t, pl, c, r);
    char* p = c.cur;
    c.cur += r;
    return p;
}

/* Raises ERR_MEMOIRE, as every memory failure of the heap does. */
char* place_prendre(mo_tas* t, uint32_t r)
{
    try {
        mo_places::taille& c = taille_de(t, r);
        if (c.libres.empty()) {
            mo_places* pl = t->places;
            if (t->genre_places && r <= t->thresh_len) {
                uint64_t cle = uint64_t(t->genre_places) << 32 | r;
                if (cle != pl->cle_vue || !pl->vu) {
                    pl->vu = &pl->par_genre[cle];
                    pl->cle_vue = cle;
                }
                return place_neuve(t, pl, *pl->vu, r);
            }
            return place_neuve(t, pl, c, r);
        }
        char* p = c.libres.back();
        c.libres.pop_back();
        t->places->octets_libres -= r;
        return p;
    } catch (const std::bad_alloc&) {
    }
    raise_erreur_avec_msg(t->context, ERR_MEMOIRE);
}

/* The stress mode leaves no bytes behind a block that moved or went: a raw
** pointer kept across an allocation reads this, not the old contents. */
void empoisonner(mo_tas* t, char* p, uint32_t r)
{
    if (t->compacter_chaque) std::memset(p, MO_POISON, r);
}

/* A free never raises: a place that cannot be noted stays unused until the
** heap goes, with its segment. */
void place_rendre(mo_tas* t, char* p, uint32_t r)
{
    empoisonner(t, p, r);
    try {
        taille_de(t, r).libres.push_back(p);
        t->places->octets_libres += r;
    } catch (const std::bad_alloc&) {
    }
}

void places_detruire(mo_places* pl)
{
    if (!pl) return;
    for (char* seg : pl->segments) std::free(seg);
    for (char* seg : pl->grandes_regions) munmap(seg, REGION_GRANDE);
    for (mo_places::taille* c : pl->par_taille) delete c;
    delete pl;
}

constexpr size_t ENTETE_GROS = 16;          /* keeps the data of a large block 16-byte aligned */

void* verrouiller(contexte_module* ctx, hmem h) { return mm_ptr(ctx, h); }

/* A handle freed or swapped: where it stood in any list is no longer known. */
void precedents_oublier(mo_tas* t, uint32_t id)
{
    /* The count once: the stores could be to it, for all the compiler knows. */
    const uint32_t n = t->nb_precedents;
    mo_precedents* const p = t->precedents;
    for (uint32_t i = 0; i < n; ++i)
        if (id < p[i].nb) p[i].prec[id] = 0;
}

} // namespace

struct mo_regions_maitres {
    std::vector<char*> regions;   /* each REGION_MAITRES bytes, mapped apart */
    char* cur = nullptr;
    char* fin = nullptr;
};

namespace {

constexpr size_t REGION_MAITRES = REGION_GRANDE;
/* A small heap (a test's, an empty model's) keeps its master blocks in base
** library blocks: a region is worth its 2 MB only once the heap is large. */
constexpr uint32_t MAITRES_HORS_REGIONS = 8;

/* Zeroed room for one master block, or null when none can be had that way
** (the caller then takes a base-library block as before). */
mo_bloc* maitres_region_prendre(mo_tas* t, size_t taille)
{
    if (!taille || REGION_MAITRES % taille) return nullptr;
    mo_regions_maitres*& r = t->regions_maitres;
    if (!r) {
        try {
            r = new mo_regions_maitres();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    if (r->cur == r->fin) {
        try {
            r->regions.reserve(r->regions.size() + 1);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        char* region = region_grande();
        if (!region) return nullptr;
        r->regions.push_back(region);
        r->cur = region;
        r->fin = region + REGION_MAITRES;
    }
    auto* e = reinterpret_cast<mo_bloc*>(r->cur);
    r->cur += taille;
    return e;
}

void maitres_regions_liberer(mo_tas* t)
{
    if (!t->regions_maitres) return;
    for (char* region : t->regions_maitres->regions) munmap(region, REGION_MAITRES);
    delete t->regions_maitres;
    t->regions_maitres = nullptr;
}

[[gnu::noinline]] void bloc_maitre_ajouter(mo_tas* t)
{
    if (t->nb_sub_cur == t->nb_sub) {
        uint32_t n = t->nb_sub * 2;
        auto* w = static_cast<uint32_t**>(std::realloc(t->virtuelles, size_t(n) * sizeof(uint32_t*)));
        if (!w) raise_erreur_avec_msg(t->context, ERR_MEMOIRE);
        t->virtuelles = w;
        mm_resize(t->context, t->h_maitres, size_t(n) * sizeof(mo_bloc_maitre));
        t->maitres = static_cast<mo_bloc_maitre*>(verrouiller(t->context, t->h_maitres));
        t->nb_sub = n;
    }
    auto* v = static_cast<uint32_t*>(std::calloc(t->nb_in_sub, sizeof(uint32_t)));
    if (!v) raise_erreur_avec_msg(t->context, ERR_MEMOIRE);
    uint32_t b = t->nb_sub_cur;
    size_t taille = size_t(t->nb_in_sub) * sizeof(mo_bloc);
    mo_bloc* entrees = b >= MAITRES_HORS_REGIONS ? maitres_region_prendre(t, taille) : nullptr;
    hmem h = 0;
    if (!entrees) {
        try {
            h = mm_alloc(t->context, tag4("MO_7"), taille, 1);
        } catch (...) {
            std::free(v);
            throw;
        }
        entrees = static_cast<mo_bloc*>(verrouiller(t->context, h));
    }
    t->maitres[b].h = h;
    t->maitres[b].entrees = entrees;
    t->virtuelles[b] = v;
    ++t->nb_sub_cur;
    /* Pushed in index order so that the last entry is handed out first; the
    ** very first entry of the heap stays unused: id 0 means "no object". */
    for (uint32_t i = (b == 0 ? 1 : 0); i < t->nb_in_sub; ++i) {
        uint32_t id = (b << t->nb_bits) | i;
        t->maitres[b].entrees[i].user = t->libres;
        t->libres = id;
    }
}

/* The free stacks and their bitmaps, the spare entries: inlined into the
** allocation paths here; store_int.h exports them to compaction. */
[[gnu::always_inline]] inline uint32_t bits_chercher(const uint32_t* bitmap, uint32_t nb_mots, uint32_t i,
                                                     uint32_t dernier)
{
    if (i > dernier) return ~0u;
    uint32_t mot = i >> 5;
    if (mot >= nb_mots) return ~0u;
    uint32_t bits = bitmap[mot] & (~0u << (i & 31));
    while (!bits) {
        if (++mot >= nb_mots) return ~0u;
        bits = bitmap[mot];
    }
    uint32_t trouve = (mot << 5) | uint32_t(__builtin_ctz(bits));
    return trouve <= dernier ? trouve : ~0u;
}

/* First set bit at index `i` or above, up to `dernier`, of a bitmap whose
** summary has bit k set when word k is not 0: the rest of i's word, then
** the summary names the next word that holds one. */
[[gnu::always_inline]] inline uint32_t bits_resumes_chercher(const uint32_t* bitmap, const uint32_t* resume,
                                                             uint32_t nb_mots_resume, uint32_t i, uint32_t dernier)
{
    if (i > dernier) return ~0u;
    uint32_t mot = i >> 5;
    uint32_t bits = bitmap[mot] & (~0u << (i & 31));
    if (!bits) {
        uint32_t m = bits_chercher(resume, nb_mots_resume, mot + 1, dernier >> 5);
        if (m == ~0u) return ~0u;
        mot = m;
        bits = bitmap[mot];
    }
    uint32_t trouve = (mot << 5) | uint32_t(__builtin_ctz(bits));
    return trouve <= dernier ? trouve : ~0u;
}

[[gnu::always_inline]] inline void petit_marquer(mo_tas* t, uint32_t i)
{
    if (i > t->petit_haut) t->petit_haut = i;
    uint32_t mot = i >> 5;
    t->bitmap[mot] |= 1u << (i & 31);
    t->resume_petits[mot >> 5] |= 1u << (mot & 31);
}

[[gnu::always_inline]] inline void petit_demarquer(mo_tas* t, uint32_t i)
{
    uint32_t mot = i >> 5;
    t->bitmap[mot] &= ~(1u << (i & 31));
    if (!t->bitmap[mot]) t->resume_petits[mot >> 5] &= ~(1u << (mot & 31));
}

[[gnu::always_inline]] inline uint32_t petit_chercher(const mo_tas* t, uint32_t i)
{
    if (i > t->petit_haut) return ~0u;
    return bits_resumes_chercher(t->bitmap, t->resume_petits, mo_nb_mots_resume_petits(t), i, t->thresh_len / 4);
}

[[gnu::always_inline]] inline void grand_marquer(mo_tas* t, uint32_t i)
{
    if (i < t->grand_bas) t->grand_bas = i;
    uint32_t mot = i >> 5, r = mot >> 5;
    t->bitmap_grands[mot] |= 1u << (i & 31);
    t->resume_grands[r] |= 1u << (mot & 31);
    t->sommet_grands[r >> 5] |= 1u << (r & 31);
}

[[gnu::always_inline]] inline void grand_demarquer(mo_tas* t, uint32_t i)
{
    uint32_t mot = i >> 5, r = mot >> 5;
    t->bitmap_grands[mot] &= ~(1u << (i & 31));
    if (t->bitmap_grands[mot]) return;
    t->resume_grands[r] &= ~(1u << (mot & 31));
    if (!t->resume_grands[r]) t->sommet_grands[r >> 5] &= ~(1u << (r & 31));
}

/* Three levels: the rest of j's word, then the summaries name the next
** non-empty word without scanning the empty ones. */
[[gnu::always_inline]] inline uint32_t grand_chercher(const mo_tas* t, uint32_t j)
{
    if (j < t->grand_bas) j = t->grand_bas;
    uint32_t dernier = mo_grand_dernier(t);
    if (j > dernier) return ~0u;
    uint32_t mot = j >> 5;
    uint32_t bits = t->bitmap_grands[mot] & (~0u << (j & 31));
    if (!bits) {
        uint32_t m = bits_resumes_chercher(t->resume_grands, t->sommet_grands, mo_nb_mots_sommet(t), mot + 1,
                                           t->nb_mots_grands - 1);
        if (m == ~0u) return ~0u;
        mot = m;
        bits = t->bitmap_grands[mot];
    }
    uint32_t trouve = (mot << 5) | uint32_t(__builtin_ctz(bits));
    return trouve <= dernier ? trouve : ~0u;
}

/* The top of a stack, and its entry in `e`. */
[[gnu::always_inline]] inline uint32_t pile_depiler(mo_tas* t, uint32_t i, bool grand, mo_bloc** e)
{
    uint32_t* piles = grand ? t->grands : t->piles;
    uint32_t id = piles[i];
    *e = mo_entree(t, id);
    piles[i] = (*e)->user;
    if (!piles[i]) {
        if (grand) grand_demarquer(t, i);
        else petit_demarquer(t, i);
    } else {
        /* The next request of this size reads the new top's entry: an undo
        ** of a large model takes blocks freed across the whole heap. */
        __builtin_prefetch(mo_entree(t, piles[i]));
    }
    return id;
}

/* A spare entry, and in `*sortie` where it is (entries never move). */
[[gnu::always_inline]] inline uint32_t entree_prendre(mo_tas* t, mo_bloc** sortie = nullptr)
{
    if (!t->libres) bloc_maitre_ajouter(t);
    uint32_t id = t->libres;
    mo_bloc* e = mo_entree(t, id);
    t->libres = e->user;
    e->data = nullptr;
    e->taille = MO_ALLOUE;
    e->user = 0;
    ++t->nb;
    if (sortie) *sortie = e;
    return id;
}

[[gnu::always_inline]] inline void entree_rendre(mo_tas* t, uint32_t id)
{
    mo_bloc* e = mo_entree(t, id);
    e->data = nullptr;
    e->taille = 0;
    e->user = t->libres;
    t->libres = id;
    --t->nb;
}

/* The free block `id`, whose entry is `e`, onto its stack. */
[[gnu::always_inline]] inline void libre_pousser(mo_tas* t, mo_bloc* e, uint32_t id, uint32_t r)
{
    e->taille = r << 8;
    bool grand = r > t->thresh_len;
    uint32_t i = grand ? mo_grand_index(t, r) : r / 4;
    uint32_t* piles = grand ? t->grands : t->piles;
    if (!piles[i]) {
        if (grand) grand_marquer(t, i);
        else petit_marquer(t, i);
    }
    e->user = piles[i];
    piles[i] = id;
}

[[gnu::always_inline]] inline void libre_pousser(mo_tas* t, uint32_t id, uint32_t r)
{
    libre_pousser(t, mo_entree(t, id), id, r);
}

/* Large stack `j` has just gone empty and large stack `i`, empty, is
** about to take a block: the two marks as one, for a split that leaves
** its tail on the large list.  The tail's stack is nearly always in the
** same summary word as the block's, often in the same word: then the
** levels above do not change. */
[[gnu::always_inline]] inline void grand_deplacer(mo_tas* t, uint32_t j, uint32_t i)
{
    if (i < t->grand_bas) t->grand_bas = i;
    uint32_t mj = j >> 5, mi = i >> 5;
    if (mj == mi) {
        t->bitmap_grands[mj] = (t->bitmap_grands[mj] & ~(1u << (j & 31))) | (1u << (i & 31));
        return;
    }
    t->bitmap_grands[mi] |= 1u << (i & 31);
    t->bitmap_grands[mj] &= ~(1u << (j & 31));
    uint32_t rj = mj >> 5, ri = mi >> 5;
    uint32_t bi = t->bitmap_grands[mj] ? 0 : 1u << (mj & 31);
    if (rj == ri) {
        t->resume_grands[ri] = (t->resume_grands[ri] & ~bi) | (1u << (mi & 31));
        return;
    }
    t->resume_grands[ri] |= 1u << (mi & 31);
    t->sommet_grands[ri >> 5] |= 1u << (ri & 31);
    t->resume_grands[rj] &= ~bi;
    if (!t->resume_grands[rj]) t->sommet_grands[rj >> 5] &= ~(1u << (rj & 31));
}

/* A free block of at least `r` bytes, split to exactly `r`, or 0.  Inline
** into the request's first search, which nearly every request ends with. */
[[gnu::always_inline]] inline uint32_t bloc_trouver_vite(mo_tas* t, uint32_t r)
{
    uint32_t id = 0;
    mo_bloc* e = nullptr;
    if (r <= t->thresh_len) {
        uint32_t i = r / 4;
        if (t->piles[i]) {
            id = pile_depiler(t, i, false, &e);
            ++t->tot_hit;
        } else {
            uint32_t s = (r + t->offset_len) / 4;
            uint32_t j = petit_chercher(t, s);
            if (j != ~0u) {
                id = pile_depiler(t, j, false, &e);
                ++t->tot_hit_near;
            } else if (s <= t->petit_haut) {
                t->petit_haut = s - 1;
            }
        }
    }
    if (!id) {
        /* The first block of the large list that holds r bytes. */
        uint32_t s = r > t->thresh_len ? mo_grand_index(t, r) : 1;
        uint32_t j = grand_chercher(t, s);
        /* No large stack has index 0: a bound of 0 is one of 1, and a
        ** search from 1 found the lowest. */
        if (s <= std::max(t->grand_bas, 1u)) t->grand_bas = j != ~0u ? j : mo_grand_dernier(t) + 1;
        if (j == ~0u) return 0;
        id = t->grands[j];
        e = mo_entree(t, id);
        uint32_t f = e->taille >> 8;
        uint32_t g = f - r;
        if (g > t->thresh_len) {
            /* The common cut, a chunk's tail: its rest goes back on the
            ** large list.  The same stacks and marks as taking the block
            ** and then pushing the rest, with the two marks made as one. */
            uint32_t reste;
            mo_bloc* er;
            uint32_t suivant = e->user;
            t->grands[j] = suivant;
            try {
                reste = entree_prendre(t, &er);
            } catch (...) {
                t->grands[j] = id;
                throw;
            }
            mo_virtuelle_poser(t, reste, mo_virtuelle(t, id) + r);
            er->data = mo_libre_data();
            er->taille = g << 8;
            uint32_t i = mo_grand_index(t, g);
            uint32_t dessus = t->grands[i];
            if (suivant) {
                __builtin_prefetch(mo_entree(t, suivant));
                if (!dessus) grand_marquer(t, i);
            } else if (!dessus) {
                grand_deplacer(t, j, i);
            } else {
                grand_demarquer(t, j);
            }
            er->user = dessus;
            t->grands[i] = reste;
            return id;
        }
        id = pile_depiler(t, j, true, &e);
    }
    if (!id) return 0;
    uint32_t f = e->taille >> 8;
    if (f > r) {
        /* Taking the tail's entry may add a master block, which moves the
        ** table of master blocks and of layout words, not the entries. */
        uint32_t reste;
        mo_bloc* er;
        try {
            reste = entree_prendre(t, &er);
        } catch (...) {
            libre_pousser(t, e, id, f);
            throw;
        }
        mo_virtuelle_poser(t, reste, mo_virtuelle(t, id) + r);
        er->data = mo_libre_data();
        libre_pousser(t, er, reste, f - r);
    }
    return id;
}

/* The searches after a compaction or a new chunk. */
[[gnu::noinline]] uint32_t bloc_trouver(mo_tas* t, uint32_t r) { return bloc_trouver_vite(t, r); }

bool compactage_du(const mo_tas* t)
{
    if (!t->compactage || !t->chunks) return false;
    uint64_t total = uint64_t(t->tot_chunk) * t->chunk_len;
    uint64_t occupe = t->nb_bytes_alloc - t->nb_bytes_gros;
    if (occupe >= total) return false;
    return (total - occupe) * 100 / total >= t->pct_free && t->nb_bytes_liberes * 100 / total >= t->pct_free;
}

/* A range of the layout for a new chunk: one given back first. */
char* range_prendre(mo_tas* t)
{
    mo_places* p = t->places;
    if (!p->rendus.empty()) {
        char* r = p->rendus.back();
        p->rendus.pop_back();
        return r;
    }
    uint64_t pas = (uint64_t(t->chunk_len) + 15) & ~uint64_t(15);
    /* Places are kept in words on 32 bits. */
    if (p->suivant + pas > (uint64_t(1) << 34)) raise_erreur_avec_msg(t->context, ERR_MEMOIRE);
    char* r = reinterpret_cast<char*>(MO_ORIGINE + p->suivant);
    p->suivant += pas;
    return r;
}

void chunk_ajouter(mo_tas* t)
{
    char* debut = range_prendre(t);
    hmem h;
    try {
        h = mm_alloc(t->context, tag4("MO_8"), sizeof(mo_chunk), 0);
    } catch (...) {
        t->places->rendus.push_back(debut);
        throw;
    }
    uint32_t id;
    try {
        id = entree_prendre(t);
    } catch (...) {
        mm_decr_refc(t->context, h);
        t->places->rendus.push_back(debut);
        throw;
    }
    mo_chunk* c = static_cast<mo_chunk*>(verrouiller(t->context, h));
    c->h = h;
    c->debut = debut;
    c->suivant = t->chunks;
    t->chunks = c;
    ++t->tot_chunk;
    mo_virtuelle_poser(t, id, mo_chunk_data(c));
    mo_entree(t, id)->data = mo_libre_data();
    libre_pousser(t, id, t->chunk_len);
}

uint32_t gros_allouer(mo_tas* t, uint32_t r)
{
    uint32_t id = entree_prendre(t);
    hmem h;
    try {
        h = mm_alloc(t->context, tag4("MO_6"), ENTETE_GROS + r, 0);
    } catch (...) {
        entree_rendre(t, id);
        throw;
    }
    char* p = static_cast<char*>(verrouiller(t->context, h));
    std::memcpy(p, &h, sizeof h);
    mo_entree(t, id)->data = p + ENTETE_GROS;
    t->nb_bytes_gros += r;
    return id;
}

void gros_liberer(mo_tas* t, void* data)
{
    hmem h;
    std::memcpy(&h, static_cast<char*>(data) - ENTETE_GROS, sizeof h);
    mm_decr_refc(t->context, h);
}

[[noreturn]] void trop_grand(mo_tas* t, size_t taille)
{
    char txt[32];
    std::snprintf(txt, sizeof txt, "%zu", taille);
    raise_erreur_avec_msg(t->context, ERR_PRECONDITION, "heap block of 16 MB or more", txt);
}

[[noreturn]] void handle_mort(mo_tas* t, uint32_t id, const char* qui)
{
    char txt[16];
    std::snprintf(txt, sizeof txt, "%08x", id);
    raise_erreur_avec_msg(t->context, ERR_HANDLE, txt, qui);
}

/* The heap's own tables, as mo_tas_creer made them. */
void tables_liberer(contexte_module* ctx, const mo_tas* t)
{
    mm_decr_refc(ctx, t->h_grands);
    mm_decr_refc(ctx, t->h_bitmap_grands);
    mm_decr_refc(ctx, t->h_piles);
    mm_decr_refc(ctx, t->h_bitmap);
    mm_decr_refc(ctx, t->h_maitres);
    mm_decr_refc(ctx, t->h_tampon_tri);
}

} // namespace

void mo_petit_demarquer(mo_tas* t, uint32_t i) { petit_demarquer(t, i); }
uint32_t mo_petit_chercher(const mo_tas* t, uint32_t i) { return petit_chercher(t, i); }
void mo_grand_demarquer(mo_tas* t, uint32_t i) { grand_demarquer(t, i); }
uint32_t mo_grand_chercher(const mo_tas* t, uint32_t j) { return grand_chercher(t, j); }
uint32_t mo_entree_prendre(mo_tas* t) { return entree_prendre(t); }
void mo_entree_rendre(mo_tas* t, uint32_t id) { entree_rendre(t, id); }
void mo_libre_pousser(mo_tas* t, uint32_t id, uint32_t r) { libre_pousser(t, id, r); }

void mo_piles_vider(mo_tas* t)
{
    t->petit_haut = 0;
    t->grand_bas = 0;
    std::memset(t->piles, 0, (t->thresh_len / 4 + 1) * sizeof(uint32_t));
    std::memset(t->bitmap, 0, t->nb_udint_bits * sizeof(uint32_t));
    std::memset(t->grands, 0, (mo_grand_dernier(t) + 1) * sizeof(uint32_t));
    std::memset(t->bitmap_grands, 0, (t->nb_mots_grands + mo_nb_mots_resume(t)) * sizeof(uint32_t));
    std::memset(t->resume_petits, 0, (mo_nb_mots_resume_petits(t) + mo_nb_mots_sommet(t)) * sizeof(uint32_t));
}

mo_tas* mo_tas_creer(contexte_module* ctx, uint32_t thresh_len, uint32_t chunk_len, uint32_t pct_free,
                     uint32_t nb_sub, uint32_t nb_bits)
{
    if (thresh_len > chunk_len || chunk_len >= TAILLE_MAX || nb_bits == 0 || nb_bits > 20 || nb_sub == 0)
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "heap parameters");
    hmem h = mm_alloc(ctx, tag4("MO_1"), sizeof(mo_tas), 1);
    mo_tas* t = static_cast<mo_tas*>(verrouiller(ctx, h));
    t->h_self = h;
    t->context = ctx;
    t->thresh_len = thresh_len & ~3u;
    t->offset_len = 32;
    t->nb_udint_bits = (t->thresh_len / 4 + 9) / 32 + 1;
    t->nb_sub = nb_sub;
    t->nb_bits = nb_bits;
    t->nb_in_sub = 1u << nb_bits;
    t->mask = t->nb_in_sub - 1;
    t->chunk_len = chunk_len & ~3u;
    t->pct_free = pct_free;
    t->compactage = 1;
    t->compacter_chaque = mo_compacter_chaque_env();
    t->nb_avant_compactage = t->compacter_chaque;
    t->nb_mots_grands = mo_grand_dernier(t) / 32 + 1;
    try {
        t->h_grands = mm_alloc(ctx, tag4("MO_2"), (mo_grand_dernier(t) + 1) * sizeof(uint32_t), 1);
        t->h_bitmap_grands =
            mm_alloc(ctx, tag4("MO_3"), (t->nb_mots_grands + t->nb_mots_grands / 32 + 1) * sizeof(uint32_t), 1);
        t->h_piles = mm_alloc(ctx, tag4("MO_2"), (t->thresh_len / 4 + 1) * sizeof(uint32_t), 1);
        t->h_bitmap = mm_alloc(ctx, tag4("MO_3"), t->nb_udint_bits * sizeof(uint32_t), 1);
        t->h_maitres = mm_alloc(ctx, tag4("MO_4"), size_t(nb_sub) * sizeof(mo_bloc_maitre), 1);
        t->h_tampon_tri = mm_alloc(ctx, tag4("MO_5"), t->chunk_len, 0);
    } catch (...) {
        mm_decr_refc(ctx, t->h_grands);
        mm_decr_refc(ctx, t->h_bitmap_grands);
        mm_decr_refc(ctx, t->h_piles);
        mm_decr_refc(ctx, t->h_bitmap);
        mm_decr_refc(ctx, t->h_maitres);
        mm_decr_refc(ctx, h);
        throw;
    }
    t->piles = static_cast<uint32_t*>(verrouiller(ctx, t->h_piles));
    t->bitmap = static_cast<uint32_t*>(verrouiller(ctx, t->h_bitmap));
    t->maitres = static_cast<mo_bloc_maitre*>(verrouiller(ctx, t->h_maitres));
    t->tampon_tri = verrouiller(ctx, t->h_tampon_tri);
    t->grands = static_cast<uint32_t*>(verrouiller(ctx, t->h_grands));
    t->bitmap_grands = static_cast<uint32_t*>(verrouiller(ctx, t->h_bitmap_grands));
    t->resume_grands = t->bitmap_grands + t->nb_mots_grands;
    t->taille_tampon_tri = t->chunk_len;
    try {
        t->places = new mo_places();
        t->virtuelles = static_cast<uint32_t**>(std::calloc(nb_sub, sizeof(uint32_t*)));
        if (!t->virtuelles) throw std::bad_alloc();
        t->resume_petits =
            static_cast<uint32_t*>(std::calloc(mo_nb_mots_resume_petits(t) + mo_nb_mots_sommet(t), sizeof(uint32_t)));
        if (!t->resume_petits) throw std::bad_alloc();
        t->sommet_grands = t->resume_petits + mo_nb_mots_resume_petits(t);
        t->places->par_taille.resize(t->thresh_len / 4 + 1);
    } catch (const std::bad_alloc&) {
        std::free(t->resume_petits);
        std::free(t->virtuelles);
        delete t->places;
        tables_liberer(ctx, t);
        mm_decr_refc(ctx, h);
        raise_erreur_avec_msg(ctx, ERR_MEMOIRE);
    }
    return t;
}

void mo_tas_detruire(mo_tas* t)
{
    if (!t) return;
    contexte_module* ctx = t->context;
    /* Blocks of their own are not in the chunks: give them back first. */
    for (uint32_t b = 0; b < t->nb_sub_cur; ++b) {
        mo_bloc* e = t->maitres[b].entrees;
        for (uint32_t i = 0; i < t->nb_in_sub; ++i)
            if ((e[i].taille & MO_ALLOUE) && e[i].data && mo_arrondi(e[i].taille >> 8) > t->chunk_len)
                gros_liberer(t, e[i].data);
        if (t->maitres[b].h) mm_decr_refc(ctx, t->maitres[b].h);
        std::free(t->virtuelles[b]);
    }
    maitres_regions_liberer(t);
    std::free(t->virtuelles);
    std::free(t->resume_petits);
    places_detruire(t->places);
    for (mo_chunk* c = t->chunks; c;) {
        mo_chunk* suivant = c->suivant;
        mm_decr_refc(ctx, c->h);
        c = suivant;
    }
    tables_liberer(ctx, t);
    for (uint32_t i = 0; i < t->nb_precedents; ++i) std::free(t->precedents[i].prec);
    mm_decr_refc(ctx, t->h_self);
}

uint32_t mo_compacter_chaque_env()
{
    static const uint32_t n = [] {
        const char* v = std::getenv("QOR_COMPACTER_CHAQUE");
        if (!v || !*v) return 0u;
        char* fin = nullptr;
        unsigned long x = std::strtoul(v, &fin, 10);
        return (*fin || x > 0xFFFFFFFFul) ? 0u : uint32_t(x);
    }();
    return n;
}

uint32_t mo_alloc(mo_tas* t, size_t taille, int zero)
{
    if (taille >= TAILLE_MAX) trop_grand(t, taille);
    if (t->compacter_chaque && --t->nb_avant_compactage == 0) {
        t->nb_avant_compactage = t->compacter_chaque;
        if (t->compactage && t->chunks) mo_compacter(t);
    }
    uint32_t r = mo_arrondi(taille);
    uint32_t id;
    if (r == 0) {
        id = entree_prendre(t);
    } else if (r > t->chunk_len) {
        id = gros_allouer(t, r);
    } else {
        bool compacte = false;
        id = bloc_trouver_vite(t, r);
        if (!id && compactage_du(t)) {
            mo_compacter(t);
            compacte = true;
            id = bloc_trouver(t, r);
        }
        if (!id) {
            try {
                erreur_cadre cadre(t->context);
                chunk_ajouter(t);
            } catch (const erreur_qor&) {
                if (compacte) throw;
                mo_compacter(t);
                id = bloc_trouver(t, r);
                if (!id) throw;
            }
            if (!id) id = bloc_trouver(t, r);
            if (!id) raise_erreur_avec_msg(t->context, ERR_MEMOIRE);
        }
        char* p;
        try {
            p = place_prendre(t, r);
        } catch (...) {
            libre_pousser(t, id, r);
            throw;
        }
        mo_entree(t, id)->data = p;
    }
    mo_bloc* e = mo_entree(t, id);
    e->taille = (uint32_t(taille) << 8) | MO_ALLOUE;
    e->user = 0;
    if (zero && r) std::memset(e->data, 0, r);
    t->nb_bytes_alloc += r;
    ++t->nb_mm_alloc;
    ++t->tot_alloc; ++db_generation;
    return id;
}

namespace {

/* mo_free of a live handle whose back links are forgotten already. */
void liberer(mo_tas* t, uint32_t id)
{
    mo_bloc* e = mo_entree(t, id);
    uint32_t r = mo_arrondi(e->taille >> 8);
    if (r == 0) {
        entree_rendre(t, id);
    } else if (r <= t->chunk_len) {
        /* Its place in the layout stays where it was noted: the free
        ** reads no other line than its entry's. */
        place_rendre(t, static_cast<char*>(e->data), r);
        e->data = mo_libre_data();
        libre_pousser(t, id, r);
        t->nb_bytes_liberes += r;
    } else {
        gros_liberer(t, e->data);
        entree_rendre(t, id);
        t->nb_bytes_gros -= r;
    }
    t->nb_bytes_alloc -= r;
    ++t->tot_free; ++db_generation;
    --t->nb_mm_alloc;
}

} // namespace

void mo_free(mo_tas* t, uint32_t id)
{
    if (!mo_est_vivant(t, id)) handle_mort(t, id, "mo_free");
    precedents_oublier(t, id);
    liberer(t, id);
}

namespace {

/* Entries `a` and `b` exchange their contents and their virtual words; the
** caller forgets the back links of whichever handle may have some. */
inline void entrees_echanger(mo_tas* t, uint32_t a, uint32_t b)
{
    std::swap(*mo_entree(t, a), *mo_entree(t, b)); ++db_generation;
    std::swap(t->virtuelles[a >> t->nb_bits][a & t->mask], t->virtuelles[b >> t->nb_bits][b & t->mask]);
}

} // namespace

uint32_t mo_realloc(mo_tas* t, uint32_t id, size_t taille, int zero)
{
    /* Before anything is taken: a dead entry's words are a free-stack link. */
    if (!mo_est_vivant(t, id)) handle_mort(t, id, "mo_realloc");
    if (taille >= TAILLE_MAX) trop_grand(t, taille);
    mo_bloc* e = mo_entree(t, id);
    uint32_t ancien = e->taille >> 8;
    if (mo_arrondi(ancien) == mo_arrondi(taille)) {
        if (zero && taille > ancien) std::memset(static_cast<char*>(e->data) + ancien, 0, taille - ancien);
        e->taille = (uint32_t(taille) << 8) | (e->taille & 0xFF);
        return id;
    }
    uint32_t n = mo_alloc(t, taille, zero);   /* may compact: re-find both entries */
    mo_bloc* en = mo_entree(t, n);
    e = mo_entree(t, id);
    size_t nb = std::min<size_t>(ancien, taille);
    if (nb) std::memcpy(en->data, e->data, nb);
    en->taille = (en->taille & ~0xFFu) | (e->taille & 0xFF);
    en->user = e->user;
    /* The two entries exchange contents, as mo_echanger does; the cells
    ** went with the data, so where `id` stands is forgotten.  `n` is made
    ** just now: no back link names it (a handle's are all cleared when it
    ** is freed, and this free keeps that true). */
    entrees_echanger(t, id, n);
    precedents_oublier(t, id);
    liberer(t, n);
    return id;
}

uint32_t mo_dupliquer(mo_tas* t, uint32_t id)
{
    uint32_t taille = mo_taille(t, id);
    uint32_t n = mo_alloc(t, taille, 0);
    mo_bloc* e = mo_entree(t, id);
    mo_bloc* en = mo_entree(t, n);
    if (taille) std::memcpy(en->data, e->data, taille);
    en->user = e->user;
    return n;
}

void mo_echanger(mo_tas* t, uint32_t a, uint32_t b)
{
    entrees_echanger(t, a, b);
    /* The cells went with the data: where either handle stands is unknown now. */
    precedents_oublier(t, a);
    precedents_oublier(t, b);
}

void mo_enum_debut(mo_enum* e, mo_tas* t)
{
    e->tas = t;
    e->bloc = 0;
    e->entree = 0;
    e->masque = 1;
    e->valeur = 1;
    e->fini = 0;
}

uint32_t mo_enum_suivant(mo_enum* e)
{
    if (e->fini) return 0;
    mo_tas* t = e->tas;
    while (e->bloc < t->nb_sub_cur) {
        while (e->entree < t->nb_in_sub) {
            uint32_t i = e->entree++;
            const mo_bloc& b = t->maitres[e->bloc].entrees[i];
            uint32_t id = (e->bloc << t->nb_bits) | i;
            if (id && (b.taille & e->masque) == e->valeur) return id;
        }
        ++e->bloc;
        e->entree = 0;
    }
    e->fini = 1;
    return 0;
}

void mo_set_compactage(mo_tas* t, int on)
{
    t->compactage = on ? 1 : 0;
    if (on && compactage_du(t)) mo_compacter(t);
}

void mo_marques_effacer(mo_tas* t)
{
    for (uint32_t b = 0; b < t->nb_sub_cur; ++b) {
        mo_bloc* e = t->maitres[b].entrees;
        for (uint32_t i = 0; i < t->nb_in_sub; ++i)
            if (e[i].taille & MO_ALLOUE) e[i].taille &= ~0xFEu;
    }
}

namespace {

uint32_t* cellule_de(mo_tas* t, uint32_t o, uint32_t offset)
{
    return reinterpret_cast<uint32_t*>(static_cast<char*>(mo_data(t, o)) + offset);
}

/* Back links grown to cover `besoin` handles; raises ERR_MEMOIRE. */
[[gnu::noinline]] void precedents_etendre(mo_tas* t, mo_precedents* p, uint32_t besoin)
{
    uint32_t n = std::max(besoin, p->nb * 2);
    auto* q = static_cast<uint32_t*>(std::realloc(p->prec, size_t(n) * sizeof(uint32_t)));
    if (!q) raise_erreur_avec_msg(t->context, ERR_MEMOIRE);
    std::memset(q + p->nb, 0, size_t(n - p->nb) * sizeof(uint32_t));
    p->prec = q;
    p->nb = n;
}

/* The back links of one cell offset, made on first use and grown to cover
** every handle of the heap before the lists are touched. */
mo_precedents* precedents_de(mo_tas* t, uint32_t offset)
{
    mo_precedents* p = mo_precedents_directs(t, offset);
    const bool direct = mo_offset_direct(offset);
    if (!direct) {
        for (uint32_t i = 0; i < t->nb_precedents && !p; ++i)
            if (t->precedents[i].offset == offset) p = &t->precedents[i];
    }
    if (!p) {
        if (t->nb_precedents == MO_NB_PRECEDENTS) return nullptr;
        p = &t->precedents[t->nb_precedents++];
        *p = mo_precedents{offset, 0, nullptr};
        if (direct) t->precedents_par_offset[offset / 4] = uint8_t(t->nb_precedents);
    }
    uint32_t besoin = t->nb_sub_cur << t->nb_bits;
    if (p->nb < besoin) precedents_etendre(t, p, besoin);
    return p;
}

/* The link that names `objet` in the list of `proprietaire`, the owner its
** cell names: the owner's head or the
** next word of the object before it; `avant` gets that object (MO_PREC_TETE
** for the head).  The back link is trusted only when the object it names is
** alive, known to be chained at this offset, and its cell says so;
** otherwise the list is walked from its head.  Null when the object is not
** in the list. */
uint32_t* lien_vers(mo_tas* t, const mo_precedents* p, uint32_t objet, uint32_t proprietaire, uint32_t offset_cellule,
                    uint32_t offset_tete, uint32_t* avant)
{
    uint32_t* tete = cellule_de(t, proprietaire, offset_tete);
    if (p) {
        uint32_t q = objet < p->nb ? p->prec[objet] : 0;
        if (q == MO_PREC_TETE && *tete == objet) {
            *avant = MO_PREC_TETE;
            return tete;
        }
        if (q && q != MO_PREC_TETE && q < p->nb && p->prec[q] && mo_est_vivant(t, q) &&
            mo_taille(t, q) >= offset_cellule + 2 * sizeof(uint32_t)) {
            uint32_t* c = cellule_de(t, q, offset_cellule);
            if (c[0] == proprietaire && c[1] == objet) {
                *avant = q;
                return c + 1;
            }
        }
    }
    *avant = MO_PREC_TETE;
    for (uint32_t* lien = tete; *lien; lien = cellule_de(t, *lien, offset_cellule) + 1) {
        if (*lien == objet) return lien;
        *avant = *lien;
    }
    return nullptr;
}

} // namespace

namespace {

/* mo_chainer whatever the back links say: the walk, the first use of an
** offset, the growth of its back links. */
[[gnu::noinline]] void chainer_general(mo_tas* t, uint32_t objet, uint32_t offset_cellule, uint32_t proprietaire,
                                       uint32_t offset_tete)
{
    uint32_t* c = cellule_de(t, objet, offset_cellule);
    if (c[0] == proprietaire) return;
    ++db_generation;
    /* May grow the back links (C heap, not the blocks: `c` stays), before
    ** any word is written. */
    mo_precedents* p = precedents_de(t, offset_cellule);
    if (c[0]) {
        uint32_t avant = 0;
        if (uint32_t* lien = lien_vers(t, p, objet, c[0], offset_cellule, offset_tete, &avant)) {
            *lien = c[1];
            if (p && c[1] && c[1] < p->nb) p->prec[c[1]] = avant;
        }
        c[0] = 0;
        c[1] = 0;
        if (p && objet < p->nb) p->prec[objet] = 0;
    }
    if (proprietaire) {
        uint32_t* h = cellule_de(t, proprietaire, offset_tete);
        c[0] = proprietaire;
        c[1] = *h;
        *h = objet;
        if (p) {
            if (c[1] && c[1] < p->nb) p->prec[c[1]] = objet;
            if (objet < p->nb) p->prec[objet] = MO_PREC_TETE;
        }
    }
}

} // namespace

/* Nearly every call finds the back links of its offset made and covering
** the heap, and the object, when it leaves a list, at its head or after
** the object its back link names: that case reads and writes the same
** words as the general one, with no walk and no call. */
void mo_chainer(mo_tas* t, uint32_t objet, uint32_t offset_cellule, uint32_t proprietaire, uint32_t offset_tete)
{
    const uint32_t nb_bits = t->nb_bits, masque = t->mask;
    mo_bloc_maitre* const maitres = t->maitres;
    auto cellule = [&](uint32_t o, uint32_t off) {
        return reinterpret_cast<uint32_t*>(static_cast<char*>(maitres[o >> nb_bits].entrees[o & masque].data) + off);
    };
    uint32_t* c = cellule(objet, offset_cellule);
    const uint32_t ancien = c[0];
    if (ancien == proprietaire) return;
    mo_precedents* p = mo_precedents_directs(t, offset_cellule);
    if (!p) [[unlikely]]
        return chainer_general(t, objet, offset_cellule, proprietaire, offset_tete);
    const uint32_t nb = p->nb;
    if (nb < (t->nb_sub_cur << nb_bits) || objet >= nb) [[unlikely]]
        return chainer_general(t, objet, offset_cellule, proprietaire, offset_tete);
    uint32_t* const prec = p->prec;
    if (ancien) {
        /* What lien_vers trusts, in its order. */
        uint32_t* lien;
        uint32_t avant;
        const uint32_t q = prec[objet];
        uint32_t* tete = cellule(ancien, offset_tete);
        if (q == MO_PREC_TETE && *tete == objet) {
            lien = tete;
            avant = MO_PREC_TETE;
        } else {
            if (!q || q == MO_PREC_TETE || q >= nb || !prec[q] || (q >> nb_bits) >= t->nb_sub_cur)
                return chainer_general(t, objet, offset_cellule, proprietaire, offset_tete);
            const mo_bloc* eq = &maitres[q >> nb_bits].entrees[q & masque];
            if (!(eq->taille & MO_ALLOUE) || (eq->taille >> 8) < offset_cellule + 2 * sizeof(uint32_t))
                return chainer_general(t, objet, offset_cellule, proprietaire, offset_tete);
            uint32_t* cq = reinterpret_cast<uint32_t*>(static_cast<char*>(eq->data) + offset_cellule);
            if (cq[0] != ancien || cq[1] != objet)
                return chainer_general(t, objet, offset_cellule, proprietaire, offset_tete);
            lien = cq + 1;
            avant = q;
        }
        ++db_generation;
        const uint32_t suivant = c[1];
        *lien = suivant;
        if (suivant && suivant < nb) prec[suivant] = avant;
        c[0] = 0;
        c[1] = 0;
        prec[objet] = 0;
    } else {
        ++db_generation;
    }
    if (proprietaire) {
        uint32_t* h = cellule(proprietaire, offset_tete);
        c[0] = proprietaire;
        c[1] = *h;
        *h = objet;
        if (c[1] && c[1] < nb) prec[c[1]] = objet;
        prec[objet] = MO_PREC_TETE;
    }
}

void mo_place_suivre(mo_tas* t, uint32_t id, uint32_t r)
{
    mo_places::taille& c = taille_de(t, r);
    mo_bloc* e = mo_entree(t, id);
    char* ici = static_cast<char*>(e->data);
    char* la = nullptr;
    if (!c.libres.empty() && (t->compacter_chaque || std::less<char*>()(c.libres.back(), ici))) {
        la = c.libres.back();
        c.libres.pop_back();
        t->places->octets_libres -= r;
    } else if (t->compacter_chaque) {
        /* The stress mode moves it all the same, when memory allows. */
        try {
            erreur_cadre cadre(t->context);
            la = place_neuve(t, t->places, c, r);
            c.libres.reserve(c.libres.size() + 1);
        } catch (const erreur_qor&) {
            return;
        } catch (const std::bad_alloc&) {
            return;   /* the place cut stays unused until the heap goes */
        }
    } else {
        return;
    }
    std::memcpy(la, ici, r);
    empoisonner(t, ici, r);
    c.libres.push_back(ici);
    t->places->octets_libres += r;
    e->data = la;
}

void mo_chunk_rendre(mo_tas* t, mo_chunk* c)
{
    /* A range that cannot be noted is not taken again: the layout has 16 GB. */
    try {
        t->places->rendus.push_back(c->debut);
    } catch (const std::bad_alloc&) {
    }
    mm_decr_refc(t->context, c->h);
}

uint64_t mo_octets_tenus(const mo_tas* t) { return t->places ? t->places->octets_libres : 0; }

namespace {

/* The handles and sizes of `blocs` in the order of their rounded size `r`,
** then of their place in the layout `v`, as a comparison sort on that
** order would give them (no two blocks share a place): a radix sort of
** 8-byte keys, size and place over the handle, a few passes over a few
** hundred thousand blocks instead of some twenty comparisons each, that
** move the keys and not the blocks, and leave nothing to read back from
** them.  When the three do not fit in a key, the comparison sort does it,
** as for a few blocks; may throw std::bad_alloc. */
template <class T>
std::vector<std::pair<uint32_t, uint32_t>> par_taille_puis_place(const std::vector<T>& blocs)
{
    size_t n = blocs.size();
    std::vector<std::pair<uint32_t, uint32_t>> ordre(n);
    uint32_t vmax = 0, rmax = 0, idmax = 0;
    for (const T& x : blocs) {
        vmax = std::max(vmax, x.v);
        rmax = std::max(rmax, x.r);
        idmax = std::max(idmax, x.id);
    }
    /* Sizes are whole words. */
    const uint32_t bits_v = uint32_t(std::bit_width(vmax));
    const uint32_t bits = bits_v + uint32_t(std::bit_width(rmax >> 2));
    const uint32_t bits_id = uint32_t(std::bit_width(idmax));
    constexpr uint32_t LARGEUR_MAX = 13;
    const uint32_t passes = (bits + LARGEUR_MAX - 1) / LARGEUR_MAX;
    if (n < 1024 || bits + bits_id > 64 || passes > 4) {
        std::vector<uint32_t> k(n);
        for (size_t i = 0; i < n; ++i) k[i] = uint32_t(i);
        std::sort(k.begin(), k.end(), [&blocs](uint32_t a, uint32_t b) {
            const T& x = blocs[a];
            const T& y = blocs[b];
            return x.r != y.r ? x.r < y.r : x.v < y.v;
        });
        for (size_t i = 0; i < n; ++i) ordre[i] = {blocs[k[i]].id, blocs[k[i]].r};
        return ordre;
    }
    const uint32_t largeur = passes ? (bits + passes - 1) / passes : 0;
    const uint64_t masque = (uint64_t(1) << largeur) - 1;
    const size_t nb_chiffres = size_t(1) << largeur;
    std::vector<uint64_t> cles(2 * n);
    std::vector<uint32_t> comptes(size_t(passes) * nb_chiffres);
    /* Every pass's digits are counted in the one pass that makes the keys,
    ** at most four (46 bits), without a loop. */
    uint32_t* c0 = comptes.data();
    uint32_t* c1 = c0 + (passes > 1 ? nb_chiffres : 0);
    uint32_t* c2 = c1 + (passes > 2 ? nb_chiffres : 0);
    uint32_t* c3 = c2 + (passes > 3 ? nb_chiffres : 0);
    for (size_t i = 0; i < n; ++i) {
        uint64_t c = uint64_t(blocs[i].r >> 2) << bits_v | blocs[i].v;
        cles[i] = c << bits_id | blocs[i].id;
        ++c0[c & masque];
        if (passes > 1) ++c1[(c >> largeur) & masque];
        if (passes > 2) ++c2[(c >> 2 * largeur) & masque];
        if (passes > 3) ++c3[(c >> 3 * largeur) & masque];
    }
    uint64_t* src = cles.data();
    uint64_t* dst = src + n;
    for (uint32_t q = 0; q < passes; ++q) {
        uint32_t* compte = comptes.data() + q * nb_chiffres;
        const uint32_t decalage = bits_id + q * largeur;
        uint32_t debut = 0;
        for (size_t d = 0; d < nb_chiffres; ++d) {
            uint32_t k = compte[d];
            compte[d] = debut;
            debut += k;
        }
        for (size_t i = 0; i < n; ++i) dst[compte[(src[i] >> decalage) & masque]++] = src[i];
        std::swap(src, dst);
    }
    const uint64_t masque_id = (uint64_t(1) << bits_id) - 1;
    for (size_t i = 0; i < n; ++i)
        ordre[i] = {uint32_t(src[i] & masque_id), uint32_t(src[i] >> (bits_id + bits_v)) << 2};
    return ordre;
}

} // namespace

void mo_places_regrouper(mo_tas* t)
{
    mo_places* ancien = t->places;
    uint64_t vivants = t->nb_bytes_alloc - t->nb_bytes_gros;
    if (ancien->octets_libres < REGION || ancien->octets_libres <= vivants / 4) return;
    struct vivant {
        uint32_t r;
        uint32_t v;   /* where it stands in the layout */
        uint32_t id;
    };
    /* The handles and sizes in their new order, and their new places. */
    std::vector<std::pair<uint32_t, uint32_t>> ordre;
    std::vector<char*> las;
    mo_places* neuf = nullptr;
    /* Every new place is cut before any byte moves: a regrouping that memory
    ** does not allow leaves the places as they were. */
    try {
        erreur_cadre cadre(t->context);
        {
            std::vector<vivant> blocs;
            blocs.reserve(t->nb_mm_alloc);
            for (uint32_t b = 0; b < t->nb_sub_cur; ++b) {
                const mo_bloc* e = t->maitres[b].entrees;
                for (uint32_t i = 0; i < t->nb_in_sub; ++i) {
                    if (!(e[i].taille & MO_ALLOUE) || !e[i].data) continue;
                    uint32_t r = mo_arrondi(e[i].taille >> 8);
                    if (r > t->chunk_len) continue;
                    blocs.push_back(vivant{r, t->virtuelles[b][i], (b << t->nb_bits) | i});
                }
            }
            /* Size by size, in layout order: the blocks of a size lie together
            ** as they do in the chunks. */
            ordre = par_taille_puis_place(blocs);
        }
        las.resize(ordre.size());
        neuf = new mo_places();
        neuf->par_taille.resize(t->thresh_len / 4 + 1);
        for (size_t k = 0; k < ordre.size(); ++k) {
            uint32_t r = ordre[k].second;
            las[k] = place_neuve(t, neuf, taille_de(neuf, t->thresh_len, r), r);
        }
    } catch (const erreur_qor&) {
        places_detruire(neuf);
        return;
    } catch (const std::bad_alloc&) {
        places_detruire(neuf);
        return;
    }
    for (size_t k = 0; k < ordre.size(); ++k) {
        mo_bloc* e = mo_entree(t, ordre[k].first);
        std::memcpy(las[k], e->data, ordre[k].second);
        e->data = las[k];
    }
    neuf->suivant = ancien->suivant;
    neuf->rendus.swap(ancien->rendus);
    places_detruire(ancien);
    t->places = neuf;
}
