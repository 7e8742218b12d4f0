/*
** repository/store/db_pbvec_int.h  --  private to the paged vectors' files
**
** A paged vector's elements live in pages of 2^k elements under a tree of
** inner nodes of up to 64 children; element i is reached by cutting i into
** one 6-bit child number per level and a position in its page.  Pages are
** full except the last one, so that the cut is arithmetic and the tree never
** needs searching.  With no inner level the vector's own body is the only
** page and it behaves as a plain vector.
**
** A splice that would move more than a page's worth of elements behind it
** turns the tree into a counted one (PBV_COMPTE in flags2) instead: pages
** may then be partly full, and each node entry is {child, elements under
** this child and the ones before it}, so that an element is found by one
** bisection per level and an insertion or removal anywhere moves at most a
** page's elements (db_pbvec_compte.cpp).  The tree goes back to the first
** kind once it fits in one page again.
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
inline uint32_t pbv_taille(uint32_t f2) { return (f2 >> 20) & 0x3FF; }
inline uint32_t pbv_flags2(uint32_t niveaux, uint32_t k, uint32_t masque, uint32_t taille)
{
    return (niveaux & 0xF) | ((k & 0xF) << 4) | ((masque & 0xFFF) << 8) | (taille << 20);
}

constexpr uint32_t PBV_FILS = 64;          /* children of an inner node */
constexpr uint32_t PBV_K_MAX = 12;         /* a page's count must fit the 13-bit header */
constexpr uint32_t PBV_NB_MAX = 0xFFFFFFFEu;  /* all ones means "the end" to the callers */
constexpr uint32_t PBV_CORPS_PAGE = 4;     /* pages and nodes are plain vectors */
constexpr uint32_t PBV_COMPTE = 0x80000000u;  /* flags2: a counted tree (above) */
constexpr uint32_t PBV_ENTREE_COMPTEE = 8;    /* a counted node's entry: child, running count */

/* Inner levels needed for n elements with pages of 2^k. */
inline uint32_t pbv_niveaux_pour(uint32_t n, uint32_t k)
{
    if (!n) return 0;
    uint32_t l = 0;
    for (uint32_t q = (n - 1) >> k; q; q >>= 6) ++l;
    return l;
}

using pbv_geo = db_pbvec_desc;

/* The geometry of `v`, whose table `t` the caller has read already. */
inline pbv_geo pbv_geo_lire(db_contexte* ctx, db_objet v, const db_pfns* t)
{
    auto* c = db_brut<db_corps_pbvec>(ctx, v);
    uint32_t l = pbv_niveaux(c->flags2);
    return {ctx->tas, v, c->nb, l, pbv_k(c->flags2), pbv_taille(c->flags2), t->longueur,
            l && (c->flags2 & PBV_COMPTE) ? 1u : 0u};
}

inline pbv_geo pbv_geo_lire(db_contexte* ctx, db_objet v) { return pbv_geo_lire(ctx, v, db_obj_pfns(ctx, v)); }

inline uint32_t pbv_lire32(const mo_tas* tas, db_objet o, uint32_t off)
{
    return db_lire32(mo_data(tas, o), off);
}

/* The page holding element i, and where that page's elements start
** (trees of the first kind only). */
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

/* Where element i (below N) is: its page, where the page's elements start,
** its position there and the page's count. */
struct pbv_lieu {
    db_objet page;
    uint32_t debut, pos, nb;
};

inline pbv_lieu pbv_situer(const pbv_geo& g, uint32_t i)
{
    if (!g.compte) {
        uint32_t debut, m = (1u << g.k) - 1;
        db_objet p = pbv_page(g, i, &debut);
        uint32_t base = i & ~m;
        return {p, debut, i & m, g.nb - base < m + 1 ? g.nb - base : m + 1};
    }
    db_objet n = g.racine;
    uint32_t off = g.lg_racine;
    for (uint32_t niv = g.niveaux; niv >= 1; --niv) {
        const char* d = static_cast<const char*>(mo_data(g.tas, n));
        uint32_t lo = 0, hi = db_vec_nb_h(db_lire32(d, 0)) - 1;
        d += off;
        while (lo < hi) {
            uint32_t mi = (lo + hi) / 2;
            if (db_lire32(d, PBV_ENTREE_COMPTEE * mi + 4) > i) hi = mi;
            else lo = mi + 1;
        }
        if (lo) i -= db_lire32(d, PBV_ENTREE_COMPTEE * (lo - 1) + 4);
        n = db_lire32(d, PBV_ENTREE_COMPTEE * lo);
        off = PBV_CORPS_PAGE;
    }
    return {n, off, i, db_vec_nb_h(pbv_lire32(g.tas, n, 0))};
}

inline char* pbv_adresse(const pbv_geo& g, uint32_t i)
{
    pbv_lieu l = pbv_situer(g, i);
    return static_cast<char*>(mo_data(g.tas, l.page)) + l.debut + size_t(l.pos) * g.w;
}

/* The address of element i and, in *reste, the elements from i to the end
** of its page. */
inline char* pbv_run(const pbv_geo& g, uint32_t i, uint32_t* reste)
{
    pbv_lieu l = pbv_situer(g, i);
    *reste = l.nb - l.pos;
    return static_cast<char*>(mo_data(g.tas, l.page)) + l.debut + size_t(l.pos) * g.w;
}

/* Elements from i to the end of i's page (trees of the first kind only). */
inline uint32_t pbv_reste_page(const pbv_geo& g, uint32_t i) { return (1u << g.k) - (i & ((1u << g.k) - 1)); }

/* ---- tree (db_pbvec_arbre.cpp) ---- */

/* What the tree's operations read once from the record. */
struct pbv_arbre {
    db_contexte* ctx;
    mo_tas* tas;
    db_objet racine;
    uint32_t lg_racine;
    uint32_t k, w, masque;   /* the pages' parameters */
    uint32_t e;              /* a node entry's size: 4, or 8 in a counted tree */
};
pbv_arbre pbv_arbre_de(db_contexte* ctx, db_objet v);
inline uint32_t pbv_capacite(uint32_t nb, uint32_t masque) { return (nb + masque) & ~masque; }
/* Whether a page's block with room for `actuel` elements changes size when
** it must hold `besoin` (a capacity of the mask): it grows when short, and
** shrinks only once under half full.  pbv_bloc_page and the append within
** a page both decide by it. */
inline bool pbv_page_a_retailler(uint64_t besoin, uint64_t actuel, uint32_t masque)
{
    return besoin > actuel || actuel > 2 * besoin + masque + 1;
}
inline uint32_t pbv_lg(const pbv_arbre& a, db_objet o) { return o == a.racine ? a.lg_racine : PBV_CORPS_PAGE; }
/* A block made `taille` bytes: growing may raise, shrinking never does. */
void pbv_bloc_ajuster(const pbv_arbre& a, db_objet o, size_t taille);
/* A page's block (the root's too while it is the only page) for n elements,
** grown by halves and shrunk once under half full. */
void pbv_bloc_page(const pbv_arbre& a, db_objet o, uint32_t n);
/* An empty page (niveau 0) or inner node with entries of a.e bytes. */
db_objet pbv_creer(const pbv_arbre& a, uint32_t niveau);
/* Frees the subtree under `noeud`, and the node itself unless it is the root. */
void pbv_liberer(const pbv_arbre& a, db_objet noeud, uint32_t niveau);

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

/* ---- counted trees (db_pbvec_compte.cpp) ---- */

/* Turns the vector's tree into a counted one (with no inner level, its
** elements move into one page).  Raises the heap's memory error before
** changing anything when node blocks cannot grow. */
void pbv_compter(db_contexte* ctx, db_objet v);
/* Splice of a counted tree: removes `enlever` elements at `debut`, then
** inserts n there (copied from `src`, zeros when null); the tree goes back
** to the first kind when what is left fits in one page.  The insertion
** comes first: when it cannot have its pages, what went in is taken out
** again, the vector holds what it held, and the heap's memory error is
** raised. */
void pbv_splice_compte(db_contexte* ctx, db_objet v, uint32_t debut, uint32_t enlever, const char* src, uint32_t n);

/* ---- handlers ---- */

DB_HANDLER(db_pbvec_init);
DB_HANDLER(db_pbvec_release);
DB_HANDLER(db_pbvec_dupliquer);
DB_HANDLER(db_pbvec_nb);
DB_HANDLER(db_pbvec_taille_elem);
DB_HANDLER(db_pbvec_lire);
DB_HANDLER(db_pbvec_splice);
/* db_pbvec_splice of n elements at the end, for a vector whose table `t`
** the caller has read: a collection growing one member at a time, without
** the argument array and the general checks (same effect, same blocks). */
uint32_t db_pbvec_ajouter(db_contexte* ctx, db_objet obj, const db_pfns* t, const void* tampon, uint32_t n);
/* db_pbvec_ajouter after its one-member try, for a caller that made the
** try itself (pbv_ajouter_un) and found it must go further. */
uint32_t db_pbvec_ajouter_general(db_contexte* ctx, db_objet obj, const db_pfns* t, const void* tampon, uint32_t n);
/* The page of pbv_ajouter_un resized for its one more element, then the
** element appended: what the append within a page does when the block
** must change size (one collection in five of a load grows its page so),
** without finding again what pbv_ajouter_un has found.  `page` is the last
** page (the record itself with no inner level), its elements from `debut`,
** `dans` of them. */
void pbv_ajouter_un_retailler(db_contexte* ctx, db_objet obj, const db_pfns* t, db_objet page, uint32_t debut,
                              uint32_t dans, const void* tampon);
/* The case of db_pbvec_ajouter a link collection takes hundreds of
** thousands of times in a load, read straight from the record and the last
** page's master entry: one 4-byte element into the last page of a tree of
** the first kind.  The tests and what is written are those of the append
** within a page (db_pbvec_splice.cpp); a page whose block must change size
** first goes to pbv_ajouter_un_retailler.  False, with nothing changed,
** when the general path must run.  Inline for the appends of
** db_vec_ajouter. */
[[gnu::always_inline]] inline bool pbv_ajouter_un(db_contexte* ctx, db_objet obj, const db_pfns* t, const void* tampon)
{
    const mo_tas* tas = ctx->tas;
    mo_bloc* bo = mo_entree(tas, obj);
    auto* c = static_cast<db_corps_pbvec*>(bo->data);
    const uint32_t f2 = c->flags2, nb = c->nb, niveaux = pbv_niveaux(f2), k = pbv_k(f2);
    const uint32_t dans = niveaux ? nb & ((1u << k) - 1) : nb;
    if (nb >= PBV_NB_MAX || pbv_taille(f2) != 4 || (niveaux && (f2 & PBV_COMPTE)) || (niveaux && !dans) || dans >= (1u << k) ||
        niveaux != pbv_niveaux_pour(nb + 1, k))
        return false;
    const mo_bloc* bp = bo;
    db_objet page = obj;
    uint32_t debut = t->longueur;
    for (uint32_t niv = niveaux; niv >= 1; --niv) {
        uint32_t fils = ((nb - 1) >> (k + 6 * (niv - 1))) & (PBV_FILS - 1);
        page = db_lire32(bp->data, debut + 4 * fils);
        bp = mo_entree(tas, page);
        debut = PBV_CORPS_PAGE;
    }
    const uint32_t masque = pbv_masque(f2);
    if (pbv_page_a_retailler(pbv_capacite(dans + 1, masque), ((bp->taille >> 8) - debut) / 4, masque)) {
        pbv_ajouter_un_retailler(ctx, obj, t, page, debut, dans, tampon);
        return true;
    }
    char* d = static_cast<char*>(bp->data);
    db_ecrire32(d, 0, db_vec_entete(dans + 1, masque, 4));
    std::memcpy(d + debut + size_t(dans) * 4, tampon ? tampon : "\0\0\0", 4);
    c->nb = nb + 1;
    return true;
}
/* A splice the callers of the generic call can send to db_pbvec_ajouter:
** `obj` (its table `t`) a paged vector, nothing removed, the insertion at
** the end.  Answers the splice's result in *r; false when the splice must
** go the general way. */
inline bool db_pbvec_ajout_au_bout(db_contexte* ctx, db_objet obj, const db_pfns* t, uint32_t debut,
                                   uint32_t nb_enlever, const void* tampon, uint32_t n, uint32_t* r)
{
    if (nb_enlever || t->nb_pfn <= DB_PFN_SPLICE || t->pfn[DB_PFN_SPLICE] != db_pbvec_splice ||
        t->pfn[DB_PFN_NB] != db_pbvec_nb)
        return false;
    if (debut != DB_FIN && debut != db_brut<db_corps_pbvec>(ctx, obj)->nb) return false;
    *r = db_pbvec_ajouter(ctx, obj, t, tampon, n);
    return true;
}
DB_HANDLER(db_pbvec_enum);
DB_HANDLER(db_pbvec_sort);
DB_HANDLER(db_pbvec_find);
DB_HANDLER(db_pbvec_to_str);
DB_HANDLER(db_pbsvec_find);
