/*
** repository/store/db_pbvec_splice.cpp  --  paged vectors: read and splice
**
** Tuned for appends and single-element reads (a link collection of tens of
** thousands of occurrences is filled one element at a time): each is one
** walk down the last branch.  Longer transfers go run by run, a run being
** the longest stretch that crosses no page boundary on either side, so that
** a splice at the front of a million elements is a few thousand memmoves.
**
** Interface (db_pbvec_int.h):  db_pbvec_lire, db_pbvec_splice, db_pbvec_ajouter, db_pbvec_ajouter_general
** Raises:  RAM 240 when the count would pass PBV_NB_MAX; the heap's memory
**          error when pages cannot be had (the vector is then as before).
*/
#include "repository/store/db_pbvec_int.h"

#include <algorithm>
#include <cstdio>

namespace {

/* Moves cnt elements from src to dst (dst < src), first run first. */
void deplacer_vers_le_bas(const pbv_geo& g, uint32_t src, uint32_t dst, uint32_t cnt)
{
    while (cnt) {
        uint32_t run = std::min({cnt, pbv_reste_page(g, src), pbv_reste_page(g, dst)});
        std::memmove(pbv_adresse(g, dst), pbv_adresse(g, src), size_t(run) * g.w);
        src += run;
        dst += run;
        cnt -= run;
    }
}

/* Moves cnt elements from src to dst (dst > src), last run first. */
void deplacer_vers_le_haut(const pbv_geo& g, uint32_t src, uint32_t dst, uint32_t cnt)
{
    uint32_t masque = (1u << g.k) - 1;
    uint32_t fin_src = src + cnt, fin_dst = dst + cnt;
    while (cnt) {
        uint32_t run = std::min({cnt, ((fin_src - 1) & masque) + 1, ((fin_dst - 1) & masque) + 1});
        fin_src -= run;
        fin_dst -= run;
        std::memmove(pbv_adresse(g, fin_dst), pbv_adresse(g, fin_src), size_t(run) * g.w);
        cnt -= run;
    }
}

/* The last page, `page`, whose elements begin at `debut` and hold `dans`,
** takes `n` elements of `tampon` (zeros when null) after them: its block
** resized first when `retailler` (as pbv_bloc_page decides), its header and
** the vector's count written. */
[[gnu::always_inline]] inline void page_prendre(const pbv_arbre& a, bool retailler, db_objet page, uint32_t debut,
                                                uint32_t dans, const void* tampon, uint32_t n)
{
    /* Taken before the resize's call, which could change `a` for all the
    ** compiler knows: an element's width known here makes its copy a move. */
    db_contexte* const ctx = a.ctx;
    const db_objet obj = a.racine;
    const uint32_t w = a.w, masque = a.masque;
    if (retailler) pbv_bloc_page(a, page, dans + n);
    /* Read after the resize: the block may have moved. */
    char* d = static_cast<char*>(mo_data(ctx->tas, page));
    db_ecrire32(d, 0, db_vec_entete(dans + n, masque, w));
    char* dst = d + debut + size_t(dans) * w;
    if (tampon) std::memcpy(dst, tampon, size_t(n) * w);
    else std::memset(dst, 0, size_t(n) * w);
    db_brut<db_corps_pbvec>(ctx, obj)->nb += n;
}

/* Appends within the last page: the page takes the elements and the counts
** change, which is all a resize by the general path would do there (no page
** made, no level added or taken away), without its walk of the whole last
** branch.  A link collection grows one member at a time, tens of thousands
** of times in a load.  False when the general path must run. */
bool ajouter_dans_la_page(db_contexte* ctx, db_objet obj, const pbv_geo& g, const char* tampon, uint32_t n)
{
    uint32_t m = (1u << g.k) - 1;
    uint32_t dans = g.niveaux ? g.nb & m : g.nb;
    if (g.compte || !n || (g.niveaux && !dans) || dans + n > m + 1) return false;
    if (g.niveaux != pbv_niveaux_pour(g.nb + n, g.k)) return false;
    uint32_t debut_page;
    db_objet page = pbv_page(g, g.nb ? g.nb - 1 : 0, &debut_page);
    /* The block changes size exactly when pbv_bloc_page would change it:
    ** mostly it has room already. */
    uint32_t masque = pbv_masque(db_brut<db_corps_pbvec>(ctx, obj)->flags2);
    uint64_t besoin = pbv_capacite(dans + n, masque);
    uint64_t actuel = (mo_taille(g.tas, page) - debut_page) / g.w;
    page_prendre(pbv_arbre{ctx, g.tas, obj, g.lg_racine, g.k, g.w, masque, 4},
                 pbv_page_a_retailler(besoin, actuel, masque), page, debut_page, dans, tampon, n);
    return true;
}

} // namespace

DB_HANDLER(db_pbvec_lire)
{
    uint32_t debut = uint32_t((*a)[0]), nb = uint32_t((*a)[1]);
    char* tampon = reinterpret_cast<char*>((*a)[2]);
    pbv_geo g = pbv_geo_lire(ctx, obj);
    if (!nb) return g.w;
    for (uint32_t i = debut, reste = nb; reste;) {
        uint32_t run;
        const char* e = pbv_run(g, i, &run);
        run = std::min(reste, run);
        std::memcpy(tampon, e, size_t(run) * g.w);
        tampon += size_t(run) * g.w;
        i += run;
        reste -= run;
    }
    return db_arg(nb) * g.w;
}

DB_HANDLER(db_pbvec_splice)
{
    uint32_t debut = uint32_t((*a)[0]), enlever = uint32_t((*a)[1]);
    const char* tampon = reinterpret_cast<const char*>((*a)[2]);
    uint32_t n = uint32_t((*a)[3]);
    pbv_geo g = pbv_geo_lire(ctx, obj);
    uint64_t nouveau = uint64_t(g.nb) - enlever + n;
    if (nouveau > PBV_NB_MAX) {
        char txt[48];
        std::snprintf(txt, sizeof txt, "%u - %u + %u elements", g.nb, enlever, n);
        db_erreur_ram(ctx, DB_ERR_VEC_PLEIN, "a paged vector holds at most 4294967294 elements", txt);
    }
    uint32_t queue = debut + enlever, nb_queue = g.nb - queue;
    /* Replacing in place moves nothing, whatever the tree. */
    if (enlever == n) {
        for (uint32_t i = debut, reste = n; reste;) {
            uint32_t run;
            char* dst = pbv_run(g, i, &run);
            run = std::min(reste, run);
            if (tampon) {
                std::memcpy(dst, tampon, size_t(run) * g.w);
                tampon += size_t(run) * g.w;
            } else {
                std::memset(dst, 0, size_t(run) * g.w);
            }
            i += run;
            reste -= run;
        }
        return db_arg(n) * g.w;
    }
    if (!enlever && debut == g.nb && ajouter_dans_la_page(ctx, obj, g, tampon, n)) return db_arg(n) * g.w;
    /* More than a page's worth behind the splice would move: a counted tree
    ** moves one page instead. */
    if (g.compte || nb_queue > (1u << g.k)) {
        pbv_splice_compte(ctx, obj, debut, enlever, tampon, n);
        return db_arg(n) * g.w;
    }
    if (enlever > n) {
        deplacer_vers_le_bas(g, queue, debut + n, nb_queue);
        pbv_redimensionner(ctx, obj, uint32_t(nouveau));
    } else if (enlever < n) {
        pbv_redimensionner(ctx, obj, uint32_t(nouveau));
        g = pbv_geo_lire(ctx, obj);
        deplacer_vers_le_haut(g, queue, debut + n, nb_queue);
    }
    if (n) {
        g = pbv_geo_lire(ctx, obj);
        for (uint32_t i = debut, reste = n; reste;) {
            uint32_t run = std::min(reste, pbv_reste_page(g, i));
            char* dst = pbv_adresse(g, i);
            if (tampon) {
                std::memcpy(dst, tampon, size_t(run) * g.w);
                tampon += size_t(run) * g.w;
            } else {
                std::memset(dst, 0, size_t(run) * g.w);
            }
            i += run;
            reste -= run;
        }
    }
    return db_arg(n) * g.w;
}

void pbv_ajouter_un_retailler(db_contexte* ctx, db_objet obj, const db_pfns* t, db_objet page, uint32_t debut,
                              uint32_t dans, const void* tampon)
{
    const uint32_t f2 = db_brut<db_corps_pbvec>(ctx, obj)->flags2;
    page_prendre(pbv_arbre{ctx, ctx->tas, obj, t->longueur, pbv_k(f2), 4, pbv_masque(f2), 4}, true, page, debut, dans,
                 tampon, 1);
}

uint32_t db_pbvec_ajouter(db_contexte* ctx, db_objet obj, const db_pfns* t, const void* tampon, uint32_t n)
{
    if (n == 1 && pbv_ajouter_un(ctx, obj, t, tampon)) return 4;
    return db_pbvec_ajouter_general(ctx, obj, t, tampon, n);
}

uint32_t db_pbvec_ajouter_general(db_contexte* ctx, db_objet obj, const db_pfns* t, const void* tampon, uint32_t n)
{
    pbv_geo g = pbv_geo_lire(ctx, obj, t);
    /* Past the largest count the general path raises its error. */
    if (uint64_t(g.nb) + n <= PBV_NB_MAX && ajouter_dans_la_page(ctx, obj, g, static_cast<const char*>(tampon), n))
        return n * g.w;
    db_arg v[4] = {g.nb, 0, db_arg(tampon), n};
    db_args args{v, 4, 0};
    return uint32_t(db_pbvec_splice(ctx, obj, &args));
}
