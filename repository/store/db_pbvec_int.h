/*
** repository/store/db_pbvec_int.h  --  private to the paged vectors' files
**
** A paged vector's elements live in pages of 2^k elements under a tree of
** inner nodes of up to 64 children; element i is reached by cutting i into
** one 6-bit child number per level and a position in its page.  Pages are
** always full except the last one, so that the cut is arithmetic and the
** tree never needs searching.  With no inner level the vector's own body is
** the only page and it behaves as a plain vector.
**
** The geometry below is read once per handler call; element addresses are
** good until the next allocation in the heap (compaction moves blocks).
*/
#pragma once

#include "repository/store/db_pbvec.h"
#include "repository/store/store_int.h"

/* flags2 of the record: L, k, P, W. */
inline uint32_t pbv_niveaux(uint32_t f2) { return f2 & 0xF; }
inline uint32_t pbv_k(uint32_t f2) { return (f2 >> 4) & 0xF; }
inline uint32_t pbv_masque(uint32_t f2) { return (f2 >> 8) & 0xFFF; }
inline uint32_t pbv_taille(uint32_t f2) { return f2 >> 20; }
inline uint32_t pbv_flags2(uint32_t niveaux, uint32_t k, uint32_t masque, uint32_t taille)
{
    return (niveaux & 0xF) | ((k & 0xF) << 4) | ((masque & 0xFFF) << 8) | (taille << 20);
}

constexpr uint32_t PBV_FILS = 64;          /* children of an inner node */
constexpr uint32_t PBV_K_MAX = 12;         /* a page's count must fit the 13-bit header */
constexpr uint32_t PBV_NB_MAX = 0xFFFFFFFEu;  /* all ones means "the end" to the callers */
constexpr uint32_t PBV_CORPS_PAGE = 4;     /* pages and nodes are plain vectors */

/* Inner levels needed for n elements with pages of 2^k. */
inline uint32_t pbv_niveaux_pour(uint32_t n, uint32_t k)
{
    if (!n) return 0;
    uint32_t l = 0;
    for (uint32_t q = (n - 1) >> k; q; q >>= 6) ++l;
    return l;
}

using pbv_geo = db_pbvec_desc;

inline pbv_geo pbv_geo_lire(db_contexte* ctx, db_objet v)
{
    auto* c = db_brut<db_corps_pbvec>(ctx, v);
    return {ctx->tas, v, c->nb, pbv_niveaux(c->flags2), pbv_k(c->flags2), pbv_taille(c->flags2),
            db_obj_pfns(ctx, v)->longueur};
}

inline uint32_t pbv_lire32(const mo_tas* tas, db_objet o, uint32_t off)
{
    return db_lire32(mo_data(tas, o), off);
}

/* The page holding element i, and where that page's elements start. */
inline db_objet pbv_page(const pbv_geo& g, uint32_t i, uint32_t* debut)
{
    db_objet n = g.racine;
    uint32_t off = g.lg_racine;
    for (uint32_t niv = g.niveaux; niv >= 1; --niv) {
        uint32_t fils = (i >> (g.k + 6 * (niv - 1))) & (PBV_FILS - 1);
        n = pbv_lire32(g.tas, n, off + 4 * fils);
        off = PBV_CORPS_PAGE;
    }
    *debut = off;
    return n;
}

inline char* pbv_adresse(const pbv_geo& g, uint32_t i)
{
    uint32_t debut;
    db_objet p = pbv_page(g, i, &debut);
    return static_cast<char*>(mo_data(g.tas, p)) + debut + size_t(i & ((1u << g.k) - 1)) * g.w;
}

/* Elements from i to the end of i's page. */
inline uint32_t pbv_reste_page(const pbv_geo& g, uint32_t i) { return (1u << g.k) - (i & ((1u << g.k) - 1)); }

/* ---- tree (db_pbvec_arbre.cpp) ---- */

/* Gives the vector n elements: pages and nodes beyond n are released, new
** ones made down the last branch; the elements below min(N, n) stay.  The
** elements added are not initialised.  Raises the heap's memory error when
** growing fails; the vector then still holds its N elements.  Shrinking
** never fails. */
void pbv_redimensionner(db_contexte* ctx, db_objet v, uint32_t n);
/* Releases every page and node under the root (the root stays). */
void pbv_liberer_arbre(db_contexte* ctx, db_objet v);
/* A copy of the whole tree with the same table. */
db_objet pbv_dupliquer(db_contexte* ctx, db_objet v);
/* The plain vectors' table, for pages and nodes. */
db_pfns* pbv_table_page(db_contexte* ctx);

/* ---- handlers ---- */

DB_HANDLER(db_pbvec_init);
DB_HANDLER(db_pbvec_release);
DB_HANDLER(db_pbvec_dupliquer);
DB_HANDLER(db_pbvec_nb);
DB_HANDLER(db_pbvec_taille_elem);
DB_HANDLER(db_pbvec_lire);
DB_HANDLER(db_pbvec_splice);
DB_HANDLER(db_pbvec_enum);
DB_HANDLER(db_pbvec_sort);
DB_HANDLER(db_pbvec_find);
DB_HANDLER(db_pbvec_to_str);
DB_HANDLER(db_pbsvec_find);
