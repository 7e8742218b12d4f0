/*
** repository/store/db_pbvec_chercher.cpp  --  paged vectors: sort, linear find, binary search
**
** The sorted twins are searched on every insertion into a sorted link
** collection and on every identifier lookup while a chunk loads: a
** bisection over the whole index range costs log2(N) probes of L + 1
** lookups each, with no copy.  Sorting is rarer (a collection re-sorted
** after a key change): the elements are gathered into one block, sorted by
** the same stable sort as plain vectors, and put back, so that a vector with
** inner levels and one without come out in the same order, and a comparator
** that raises leaves the vector as it was.
**
** Interface (db_pbvec.h, db_pbvec_int.h):  db_pbvec_desc_lire,
**     db_pbvec_vsort_aux, db_pbvec_page_de, db_pbvec_sort, db_pbvec_find, db_pbsvec_find
*/
#include "repository/store/db_pbvec_int.h"

#include <algorithm>
#include <memory>

void db_pbvec_desc_lire(db_contexte* ctx, db_objet vec, db_pbvec_desc* d) { *d = pbv_geo_lire(ctx, vec); }

void* db_pbvec_vsort_aux(uint32_t index, const db_pbvec_desc* d) { return pbv_adresse(*d, index); }

void db_pbvec_page_de(uint32_t index, const db_pbvec_desc* d, db_pbvec_page* p)
{
    pbv_lieu l = pbv_situer(*d, index);
    *p = {l.page, l.debut, index - l.pos, l.nb};
}

namespace {

/* The elements [debut, debut + nb) to or from a contiguous area, run by run. */
template <bool LIRE>
void transferer(const pbv_geo& g, uint32_t debut, uint32_t nb, char* zone)
{
    while (nb) {
        uint32_t run;
        char* e = pbv_run(g, debut, &run);
        run = std::min(nb, run);
        if (LIRE) std::memcpy(zone, e, size_t(run) * g.w);
        else std::memcpy(e, zone, size_t(run) * g.w);
        zone += size_t(run) * g.w;
        debut += run;
        nb -= run;
    }
}

} // namespace

DB_HANDLER(db_pbvec_sort)
{
    pbv_geo g = pbv_geo_lire(ctx, obj);
    if (!g.niveaux) return db_pvec_sort(ctx, obj, a);
    auto cmp = reinterpret_cast<db_cmp_fn>((*a)[0]);
    auto* rec = reinterpret_cast<db_tri_arg*>((*a)[1]);
    std::unique_ptr<char[]> zone(new char[size_t(g.nb) * g.w]);
    transferer<true>(g, 0, g.nb, zone.get());
    db_tri(zone.get(), g.nb, g.w, cmp, rec);
    transferer<false>(g, 0, g.nb, zone.get());
    return 0;
}

/* Linear, page by page, from the index given in *index; not found: all ones. */
DB_HANDLER(db_pbvec_find)
{
    pbv_geo g = pbv_geo_lire(ctx, obj);
    if (!g.niveaux) return db_pvec_find(ctx, obj, a);
    const void* cle = reinterpret_cast<const void*>((*a)[0]);
    auto cmp = reinterpret_cast<db_cmp_fn>((*a)[1]);
    auto* rec = reinterpret_cast<db_tri_arg*>((*a)[2]);
    auto* index = reinterpret_cast<uint32_t*>((*a)[3]);
    for (uint32_t i = *index; i < g.nb;) {
        pbv_lieu l = pbv_situer(g, i);
        uint32_t debut_page = i - l.pos, nb_page = l.nb;
        uint32_t trouve;
        const char* elems = static_cast<const char*>(mo_data(g.tas, l.page)) + l.debut;
        if (db_lsearch(cle, elems, l.pos, nb_page, g.w, cmp, rec, &trouve)) {
            *index = debut_page + trouve;
            return 1;
        }
        i = debut_page + nb_page;
    }
    *index = DB_FIN;
    return 0;
}

/* With a comparator: bisection from *index, which receives the first equal
** element or the insertion point. */
DB_HANDLER(db_pbsvec_find)
{
    auto cmp = reinterpret_cast<db_cmp_fn>((*a)[1]);
    pbv_geo g = pbv_geo_lire(ctx, obj);
    if (!cmp) return db_pbvec_find(ctx, obj, a);
    if (!g.niveaux) return db_psvec_find(ctx, obj, a);
    const void* cle = reinterpret_cast<const void*>((*a)[0]);
    auto* rec = reinterpret_cast<db_tri_arg*>((*a)[2]);
    auto* index = reinterpret_cast<uint32_t*>((*a)[3]);
    uint32_t lo = std::min(*index, g.nb), hi = g.nb;
    if (g.compte) {
        while (lo < hi) {
            uint32_t mi = lo + (hi - lo) / 2;
            if (cmp(cle, pbv_adresse(g, mi), rec) > 0) lo = mi + 1;
            else hi = mi;
        }
        *index = lo;
        return lo < g.nb && cmp(cle, pbv_adresse(g, lo), rec) == 0;
    }
    /* Down the tree while the range spans pages, then within the one page. */
    while (lo < hi && (lo >> g.k) != ((hi - 1) >> g.k)) {
        uint32_t mi = lo + (hi - lo) / 2;
        if (cmp(cle, pbv_adresse(g, mi), rec) > 0) lo = mi + 1;
        else hi = mi;
    }
    if (lo < hi) {
        const char* page = pbv_adresse(g, lo) - size_t(lo & ((1u << g.k) - 1)) * g.w;
        uint32_t masque = (1u << g.k) - 1;
        while (lo < hi) {
            uint32_t mi = lo + (hi - lo) / 2;
            if (cmp(cle, page + size_t(mi & masque) * g.w, rec) > 0) lo = mi + 1;
            else hi = mi;
        }
    }
    *index = lo;
    return lo < g.nb && cmp(cle, pbv_adresse(g, lo), rec) == 0;
}
