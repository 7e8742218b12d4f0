/*
** platform/base/vec.cpp  --  vectors: life, rows, chunks and bars
**
** Typical load: tables of a few rows to working sets of ~60,000 rows of 4 to
** 40 bytes, filled by appends and read by index.  Rows sit in fixed chunks
** reached through a table, so an append costs a copy and, once per chunk,
** one allocation, and never moves a row; reading a row is one division.
**
** Interface (vec.h):  vec_allouer, vec_liberer, vec_copier, vec_get_nb,
**                     vec_get_taille, vec_inserer, vec_enlever, vec_trf,
**                     vec_fill, vec_get_ptr, vec_barrer, vec_debarrer,
**                     vec_ouvrir, vec_fermer, vec_get_i_j
*/
#include "platform/base/mm.h"
#include "platform/base/vec_int.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Chunks are sized in rows but bounded in bytes: vec_allouer uses these when the caller gives no
// step, or one whose chunk would be under 64 bytes or over 1 MiB.
constexpr uint32_t PAS_DEFAUT = 16;
constexpr uint32_t OCTETS_MIN_BLOC = 64;
constexpr uint32_t OCTETS_MAX_BLOC = 1u << 20;

/* Makes room for `total` rows: chunk table and chunks. */
void assurer(contexte_module* ctx, vec_tete* t, uint64_t total)
{
    // Rounds up: 17 rows in chunks of 16 need 2 chunks. The total comes in as 64 bits so that a
    // sum of two row counts cannot wrap before the test below.
    uint64_t blocs = (total + t->par_bloc - 1) / t->par_bloc;
    if (total > UINT32_MAX || blocs > UINT32_MAX) raise_erreur_avec_msg(ctx, ERR_MEMOIRE);
    if (blocs > t->cap_table) {
        // Doubling keeps table growth rare; with a step of 4 the capacity goes 4, 8, 16. Only the
        // chunk pointers move here, so row addresses already handed out stay good.
        uint64_t cap = std::max<uint64_t>({blocs, uint64_t(t->cap_table) * 2, uint64_t(t->cap_table) + t->pas_table});
        void* p = std::realloc(t->blocs, size_t(cap) * sizeof(uint8_t*));
        if (!p) raise_erreur_avec_msg(ctx, ERR_MEMOIRE);
        t->blocs = static_cast<uint8_t**>(p);
        t->cap_table = uint32_t(cap);
    }
    while (t->nb_blocs < blocs) {
        void* b = std::malloc(size_t(t->par_bloc) * t->taille);
        if (!b) raise_erreur_avec_msg(ctx, ERR_MEMOIRE);
        // Counted one by one, so that a failure midway leaves nb_blocs equal to the chunks really
        // owned, which is what liberer_blocs frees.
        t->blocs[t->nb_blocs++] = static_cast<uint8_t*>(b);
    }
}

/* Moves `n` rows from `src` to `dst` (the ranges may overlap), one run of
** rows contiguous on both sides at a time. */
void deplacer(vec_tete* t, uint32_t dst, uint32_t src, uint32_t n)
{
    const uint32_t pb = t->par_bloc;
    // Moving down goes from the first row up, so that no source row is overwritten before it is
    // read.
    if (dst < src) {
        while (n) {
            uint32_t run = std::min({n, pb - src % pb, pb - dst % pb});
            std::memmove(vec_ligne(t, dst), vec_ligne(t, src), size_t(run) * t->taille);
            src += run;
            dst += run;
            n -= run;
        }
    } else if (dst > src) {
        while (n) {
            // Moving up goes from the last row down, for the same reason. With chunks of 16,
            // moving 10 rows from 10 to 12 starts with ls = 19 and ld = 21: the run is min(10, 4,
            // 6) = 4, so rows 16-19 go to 18-21 first.
            uint32_t ls = src + n - 1, ld = dst + n - 1;
            uint32_t run = std::min({n, ls % pb + 1, ld % pb + 1});
            std::memmove(vec_ligne(t, ld - run + 1), vec_ligne(t, ls - run + 1), size_t(run) * t->taille);
            n -= run;
        }
    }
}

/* Copies `n` rows in from `lignes` (zeros when null) at `debut`. */
void ecrire(vec_tete* t, uint32_t debut, uint32_t n, const void* lignes)
{
    const uint8_t* src = static_cast<const uint8_t*>(lignes);
    while (n) {
        uint32_t run = std::min(n, t->par_bloc - debut % t->par_bloc);
        size_t octets = size_t(run) * t->taille;
        if (src) {
            std::memcpy(vec_ligne(t, debut), src, octets);
            src += octets;
        } else {
            std::memset(vec_ligne(t, debut), 0, octets);
        }
        debut += run;
        n -= run;
    }
}

// Also serves a vector whose filling failed halfway. The header itself stays, for the caller to
// release.
void liberer_blocs(vec_tete* t)
{
    for (uint32_t i = 0; i < t->nb_blocs; ++i) std::free(t->blocs[i]);
    std::free(t->blocs);
    t->blocs = nullptr;
    t->nb_blocs = t->cap_table = 0;
}

} // namespace

// The tag is checked before the cast, so a handle of another kind raises an error instead of being
// read as a vector header.
vec_tete* vec_tete_de(contexte_module* ctx, hmem vec)
{
    if (mm_get_tag(ctx, vec) != TAG_VEC) {
        char txt[40];
        std::snprintf(txt, sizeof txt, "0x%08x is not a vector", vec);
        raise_erreur_avec_msg(ctx, ERR_HANDLE, txt);
    }
    return static_cast<vec_tete*>(mm_ptr(ctx, vec));
}

void vec_hors_limites(contexte_module* ctx, uint32_t indice, uint32_t nb)
{
    char txt[64];
    std::snprintf(txt, sizeof txt, "row %u of a vector of %u rows", indice, nb);
    raise_erreur_avec_msg(ctx, ERR_PRECONDITION, txt);
}

// For operations that shift existing rows. Appends and overwriting in place skip it, as they leave
// every row at its address.
void vec_verifier_non_barre(contexte_module* ctx, const vec_tete* t)
{
    if (t->barres) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "rows of a barred vector may not move");
}

hmem vec_allouer(contexte_module* ctx, hmem* vec, uint32_t nb, uint32_t taille_ligne, uint32_t pas,
                 uint32_t pas_table)
{
    if (taille_ligne == 0) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "vector rows of 0 bytes");
    hmem h = mm_alloc(ctx, TAG_VEC, sizeof(vec_tete), 1);
    vec_tete* t = static_cast<vec_tete*>(mm_ptr(ctx, h));
    t->taille = taille_ligne;
    uint32_t par_bloc = pas ? pas : PAS_DEFAUT;
    // Rows of 3 bytes with the default step make 48 bytes, so the chunk becomes 22 rows (66
    // bytes).
    if (uint64_t(par_bloc) * taille_ligne < OCTETS_MIN_BLOC) par_bloc = (OCTETS_MIN_BLOC + taille_ligne - 1) / taille_ligne;
    // A row larger than the limit still gets a chunk of its own, hence the minimum of 1.
    if (uint64_t(par_bloc) * taille_ligne > OCTETS_MAX_BLOC) par_bloc = std::max(1u, OCTETS_MAX_BLOC / taille_ligne);
    t->par_bloc = par_bloc;
    t->pas_table = pas_table ? pas_table : 4;
    try {
        if (nb) {
            assurer(ctx, t, nb);
            ecrire(t, 0, nb, nullptr);
            t->nb = nb;
        }
    } catch (...) {
        // The chunks are allocated apart from the header, so they go first, while t can still be
        // read.
        liberer_blocs(t);
        mm_decr_refc(ctx, h);
        throw;
    }
    if (vec) *vec = h;
    return h;
}

void vec_liberer(contexte_module* ctx, hmem vec)
{
    if (!vec) return;
    vec_tete* t = vec_tete_de(ctx, vec);
    // A shared vector only loses one reference, even when barred; the bar matters only when the
    // last reference would free the rows.
    if (mm_get_refc(ctx, vec) > 1) {
        mm_decr_refc(ctx, vec);
        return;
    }
    vec_verifier_non_barre(ctx, t);
    if (t->nb_enums) vec_enums_detacher(vec);
    liberer_blocs(t);
    mm_decr_refc(ctx, vec);
}

// Rows are copied byte for byte: a handle held in a row gains no reference. Bars and enumerators
// stay with the source.
hmem vec_copier(contexte_module* ctx, hmem source)
{
    if (!source) return 0;
    const vec_tete* s = vec_tete_de(ctx, source);
    // A par_bloc already within the byte limits passes through vec_allouer unchanged, which the
    // chunk-by-chunk copy below depends on.
    hmem h = vec_allouer(ctx, nullptr, 0, s->taille, s->par_bloc, s->pas_table);
    try {
        vec_tete* t = vec_tete_de(ctx, h);
        assurer(ctx, t, s->nb);
        /* Same chunk size on both sides: whole chunks copy as they stand. */
        for (uint32_t b = 0; b * uint64_t(s->par_bloc) < s->nb; ++b) {
            uint32_t n = std::min(s->par_bloc, s->nb - b * s->par_bloc);
            std::memcpy(t->blocs[b], s->blocs[b], size_t(n) * s->taille);
        }
        t->nb = s->nb;
    } catch (...) {
        vec_liberer(ctx, h);
        throw;
    }
    return h;
}

uint32_t vec_get_nb(contexte_module* ctx, hmem vec)
{
    return vec ? vec_tete_de(ctx, vec)->nb : 0;
}

uint32_t vec_get_taille(contexte_module* ctx, hmem vec)
{
    return vec ? vec_tete_de(ctx, vec)->taille : 0;
}

uint32_t vec_inserer(contexte_module* ctx, hmem vec, int32_t position, const void* lignes, uint32_t nb)
{
    vec_tete* t = vec_tete_de(ctx, vec);
    // Position -1 appends; the row number returned is that of the first new row.
    uint32_t pos = position < 0 ? t->nb : uint32_t(position);
    if (position < -1 || pos > t->nb) vec_hors_limites(ctx, pos, t->nb);
    if (nb == 0) return pos;
    if (pos < t->nb) vec_verifier_non_barre(ctx, t);
    // Room is made before anything moves, so a failed allocation leaves the rows and their count
    // as they were.
    assurer(ctx, t, uint64_t(t->nb) + nb);
    // Inserting 2 rows at 1 among 5 moves rows 1-4 to 3-6, then writes rows 1 and 2.
    if (pos < t->nb) deplacer(t, pos + nb, pos, t->nb - pos);
    ecrire(t, pos, nb, lignes);
    t->nb += nb;
    if (t->nb_enums) vec_enums_decaler(vec, pos, nb);
    return pos;
}

// The rows after the gap slide down, and the emptied chunks are kept for later appends. A barred
// vector refuses even the removal of its last rows.
void vec_enlever(contexte_module* ctx, hmem vec, uint32_t position, uint32_t nb)
{
    vec_tete* t = vec_tete_de(ctx, vec);
    // Written as a subtraction because position + nb could wrap in 32 bits and pass the test.
    if (position > t->nb || nb > t->nb - position) vec_hors_limites(ctx, position + nb, t->nb);
    if (nb == 0) return;
    vec_verifier_non_barre(ctx, t);
    deplacer(t, position, position + nb, t->nb - position - nb);
    t->nb -= nb;
    if (t->nb_enums) vec_enums_decaler(vec, position, -int64_t(nb));
}

void vec_trf(contexte_module* ctx, hmem vec, uint32_t indice, void* ligne, int sens)
{
    vec_tete* t = vec_tete_de(ctx, vec);
    if (indice >= t->nb) vec_hors_limites(ctx, indice, t->nb);
    if (sens == VEC_ECRIRE) std::memcpy(vec_ligne(t, indice), ligne, t->taille);
    else std::memcpy(ligne, vec_ligne(t, indice), t->taille);
}

// May start beyond the end: with 5 rows, filling 2 from row 8 grows the vector to 10, rows 5 to 7
// being zeros. A null ligne fills with zeros.
void vec_fill(contexte_module* ctx, hmem vec, uint32_t debut, uint32_t nb, const void* ligne)
{
    vec_tete* t = vec_tete_de(ctx, vec);
    uint64_t fin = uint64_t(debut) + nb;
    if (fin > t->nb) {
        assurer(ctx, t, fin);
        ecrire(t, t->nb, uint32_t(fin - t->nb), nullptr);
        t->nb = uint32_t(fin);
    }
    if (!ligne) {
        ecrire(t, debut, nb, nullptr);
        return;
    }
    for (uint32_t i = debut; i < fin; ++i) std::memcpy(vec_ligne(t, i), ligne, t->taille);
}

// The address survives appends, but an insertion or removal before it puts another row there; a
// bar prevents that.
void* vec_get_ptr(contexte_module* ctx, hmem vec, uint32_t indice)
{
    vec_tete* t = vec_tete_de(ctx, vec);
    if (indice >= t->nb) vec_hors_limites(ctx, indice, t->nb);
    return vec_ligne(t, indice);
}

void vec_barrer(contexte_module* ctx, hmem vec)
{
    ++vec_tete_de(ctx, vec)->barres;
}

void vec_debarrer(contexte_module* ctx, hmem vec)
{
    vec_tete* t = vec_tete_de(ctx, vec);
    if (t->barres == 0) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "vector not barred");
    --t->barres;
}

// The bar is taken only when a chunk is returned, so vec_fermer must be called only after a
// non-null result. With 40 rows in chunks of 16, chunk 2 gives 8 rows and chunk 3 gives null and
// 0, which ends a loop.
void* vec_ouvrir(contexte_module* ctx, hmem vec, uint32_t bloc, uint32_t* nb_lignes)
{
    uint32_t n = 0;
    void* p = nullptr;
    if (vec) {
        vec_tete* t = vec_tete_de(ctx, vec);
        uint64_t debut = uint64_t(bloc) * t->par_bloc;
        if (debut < t->nb) {
            n = uint32_t(std::min<uint64_t>(t->par_bloc, t->nb - debut));
            p = t->blocs[bloc];
            ++t->barres;
        }
    }
    if (nb_lignes) *nb_lignes = n;
    return p;
}

void vec_fermer(contexte_module* ctx, hmem vec)
{
    vec_debarrer(ctx, vec);
}

void vec_get_i_j(contexte_module* ctx, hmem vec, uint32_t indice, uint32_t* bloc, uint32_t* j)
{
    vec_tete* t = vec_tete_de(ctx, vec);
    if (indice >= t->nb) vec_hors_limites(ctx, indice, t->nb);
    // Row 37 in chunks of 16 is row 5 of chunk 2, the chunk number that vec_ouvrir takes.
    if (bloc) *bloc = indice / t->par_bloc;
    if (j) *j = indice % t->par_bloc;
}
