/*
** bench/bench_store_objets.cpp  --  the object engine under a million small objects
**
** Opens a RAM engine database, creates 1,000,000 small objects (16-byte
** bodies) through their class, appends their handles one at a time to plain
** vectors of 256 elements growing 4 at a time (the shape of the pages of a
** large collection), walks the vectors with enumerators freeing every
** object, and does it a second time so that the freed blocks are reused.
** Prints the time of each phase, the heap's figures and the peak resident
** memory, split into what the process held before the run (the shared
** libraries: the base library brings Qt 6 and its dependencies along) and
** what the run added (the heap's chunks and master entries, the
** benchmark's own arrays of handles).
**
**   bench_store_objets [number of objects]
*/
#include "repository/store/db.h"
#include "repository/store/db_corps.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using horloge = std::chrono::steady_clock;

double ms_depuis(horloge::time_point t)
{
    return std::chrono::duration<double, std::milli>(horloge::now() - t).count();
}

long rss_max_ko()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

/* The heap's own footprint at its fullest: chunks, master entries, large
** blocks, compaction's sort buffer. */
struct empreinte {
    uint64_t chunks = 0, maitres = 0, gros = 0, tri = 0;
};
empreinte au_plus_plein;

void mesurer(const mo_tas* t)
{
    empreinte e;
    e.chunks = uint64_t(t->tot_chunk) * t->chunk_len;
    e.maitres = uint64_t(t->nb_sub_cur) * t->nb_in_sub * sizeof(mo_bloc);
    e.gros = t->nb_bytes_gros;
    e.tri = t->taille_tampon_tri;
    if (e.chunks + e.maitres + e.gros + e.tri > au_plus_plein.chunks + au_plus_plein.maitres + au_plus_plein.gros + au_plus_plein.tri)
        au_plus_plein = e;
}

void tour(db_contexte* bd, uint32_t nb, int numero)
{
    db_objet classe = bd->classes[DBC_RLOCK];
    db_objet classe_vec = bd->classes[DBC_PVEC];

    auto t = horloge::now();
    std::vector<db_objet> objets(nb);
    for (uint32_t i = 0; i < nb; ++i) objets[i] = db_new(bd, classe);
    double creer = ms_depuis(t);

    t = horloge::now();
    std::vector<db_objet> vecteurs;
    for (uint32_t i = 0; i < nb; ++i) {
        if (i % 256 == 0) vecteurs.push_back(db_new(bd, classe_vec, 4, 0, 3));
        db_vec_splice(bd, vecteurs.back(), DB_FIN, 0, &objets[i], 1);
    }
    double lier = ms_depuis(t);
    uint64_t octets = bd->tas->nb_bytes_alloc;
    uint32_t chunks = bd->tas->tot_chunk;
    mesurer(bd->tas);

    t = horloge::now();
    uint64_t liberes = 0;
    for (db_objet v : vecteurs) {
        db_objet cellule = 0;
        db_objet e = db_vec_enum_depuis(bd, v, &cellule, 0, 0);
        while (db_enum_suivant(bd, e)) {
            db_obj_free(bd, cellule, 0);
            ++liberes;
        }
        db_enum_fin(bd, e);
        db_obj_release(bd, v);
    }
    double liberer = ms_depuis(t);
    if (liberes != nb) std::fprintf(stderr, "freed %llu of %u\n", (unsigned long long)liberes, nb);

    std::printf("round %d: create %8.1f ms (%5.1f ns/object)  link %7.1f ms (%5.1f ns)  free %7.1f ms (%5.1f ns)\n",
                numero, creer, creer * 1e6 / nb, lier, lier * 1e6 / nb, liberer, liberer * 1e6 / nb);
    std::printf("         heap at its fullest: %llu bytes in %u chunks; %llu exact-size reuses so far\n",
                (unsigned long long)octets, chunks, (unsigned long long)bd->tas->tot_hit);
}

} // namespace

int main(int argc, char** argv)
{
    long rss_debut = rss_max_ko();
    uint32_t nb = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 1000000;
    contexte_module* ctx = edc_init(argc, argv);
    try {
        auto t = horloge::now();
        db_noyau* noyau = db_noyau_creer(ctx);
        db_module* ram = db_module_declarer(noyau, db_module_ram);
        db_requete r{};
        db_contexte* bd = db_module_ouvrir(ram, &r);
        std::printf("open: %.2f ms, %u built-in objects\n", ms_depuis(t), bd->tas->nb_mm_alloc);

        tour(bd, nb, 1);
        tour(bd, nb, 2);

        t = horloge::now();
        db_noyau_detruire(noyau);
        std::printf("close: %.2f ms\n", ms_depuis(t));
    } catch (const erreur_qor& e) {
        std::fprintf(stderr, "bench_store_objets: %s\n", e.what());
        return 1;
    }
    long pic = rss_max_ko();
    const empreinte& e = au_plus_plein;
    uint64_t propres = (uint64_t(nb) + nb / 256 + 1) * sizeof(db_objet);   /* the objects and vectors kept by handle */
    std::printf("peak resident memory: %ld kB\n", pic);
    std::printf("  before the run: %ld kB (the program and its libraries)\n", rss_debut);
    std::printf("  added by the run: %ld kB; the heap at its fullest: chunks %llu kB, master entries %llu kB,"
                " large blocks %llu kB, sort buffer %llu kB; the benchmark's handle arrays %llu kB\n",
                pic - rss_debut, (unsigned long long)(e.chunks / 1024), (unsigned long long)(e.maitres / 1024),
                (unsigned long long)(e.gros / 1024), (unsigned long long)(e.tri / 1024),
                (unsigned long long)(propres / 1024));
    return 0;
}
