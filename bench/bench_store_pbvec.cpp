/*
** bench/bench_store_pbvec.cpp  --  paged vectors on the paths a large collection takes
**
** Opens a RAM engine database and, on one paged vector of handles (element
** size 4, growth mask 3, pages of 2^8: the link collections' parameters),
** appends N elements one at a time, reads them back one at a time in a
** random order and with an enumerator, splices runs at the front; then on a
** sorted twin of 8-byte {key, handle} pairs (pages of 2^7: the identifier
** tables' parameters) sorts N pairs, looks N keys up by bisection, and inserts
** 50,000 keys at their insertion points.  Prints the time of each phase per
** element; run it under /usr/bin/time -v for the peak memory.
**
**   bench_store_pbvec [number of elements]
*/
#include "repository/store/db.h"
#include "repository/store/db_corps.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

using horloge = std::chrono::steady_clock;

double ms_depuis(horloge::time_point t)
{
    return std::chrono::duration<double, std::milli>(horloge::now() - t).count();
}

void afficher(const char* phase, double ms, double nb)
{
    std::printf("  %-44s %9.1f ms  %8.1f ns each\n", phase, ms, ms * 1e6 / nb);
}

struct paire {
    uint32_t cle, objet;
};

int cmp_cle(const void* a, const void* b, db_tri_arg*)
{
    uint32_t x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    return x < y ? -1 : x > y;
}

void collection(db_contexte* bd, uint32_t nb)
{
    std::printf("link collection of %u handles (4, 3, 8)\n", nb);
    db_objet v = db_new(bd, bd->classes[DBC_PBVEC], 4, 3, 8);
    auto t = horloge::now();
    for (uint32_t i = 0; i < nb; ++i) db_vec_splice(bd, v, DB_FIN, 0, &i, 1);
    afficher("append one at a time", ms_depuis(t), nb);

    std::mt19937 alea(1);
    std::vector<uint32_t> ordre(nb);
    for (uint32_t& i : ordre) i = uint32_t(alea() % nb);
    uint64_t somme = 0;
    t = horloge::now();
    for (uint32_t i : ordre) {
        uint32_t e;
        db_vec_lire(bd, v, i, 1, &e);
        somme += e;
    }
    afficher("read one element at a random index", ms_depuis(t), nb);

    t = horloge::now();
    uint32_t cellule = 0, vus = 0;
    db_objet e = db_vec_enum_depuis(bd, v, &cellule, 0, 0);
    while (db_enum_suivant(bd, e)) somme += cellule, ++vus;
    db_enum_fin(bd, e);
    afficher("walk with an enumerator", ms_depuis(t), nb);

    std::vector<uint32_t> run(100, 7);
    t = horloge::now();
    for (int i = 0; i < 20; ++i) {
        db_vec_splice(bd, v, 0, 0, run.data(), 100);
        db_vec_splice(bd, v, 0, 100, nullptr, 0);
    }
    double ms = ms_depuis(t);
    std::printf("  %-44s %9.1f ms  %8.2f ms each\n", "insert or remove 100 at the front", ms, ms / 40);
    if (vus != nb || somme == 0) std::fprintf(stderr, "walked %u of %u\n", vus, nb);
    db_obj_release(bd, v);
}

void table_triee(db_contexte* bd, uint32_t nb)
{
    std::printf("sorted table of %u {key, handle} pairs (8, 3, 7)\n", nb);
    db_objet v = db_new(bd, bd->classes[DBC_PBSVEC], 8, 3, 7);
    std::mt19937 alea(2);
    std::vector<paire> paires(nb);
    for (uint32_t i = 0; i < nb; ++i) paires[i] = {uint32_t(alea()), i};
    db_vec_splice(bd, v, 0, 0, paires.data(), nb);
    auto t = horloge::now();
    db_vec_sort(bd, v, cmp_cle, nullptr);
    afficher("sort", ms_depuis(t), nb);

    uint32_t trouves = 0;
    t = horloge::now();
    for (const paire& p : paires) {
        uint32_t index = 0;
        trouves += db_vec_find(bd, v, &p, cmp_cle, nullptr, &index);
    }
    afficher("find a key by bisection", ms_depuis(t), nb);
    if (trouves != nb) std::fprintf(stderr, "found %u of %u\n", trouves, nb);
    db_obj_release(bd, v);

    const uint32_t nb_insertions = 50000;
    v = db_new(bd, bd->classes[DBC_PBSVEC], 8, 3, 7);
    t = horloge::now();
    for (uint32_t i = 0; i < nb_insertions; ++i) {
        paire p{uint32_t(alea()), i};
        uint32_t index = 0;
        db_vec_find(bd, v, &p, cmp_cle, nullptr, &index);
        db_vec_splice(bd, v, index, 0, &p, 1);
    }
    afficher("insert 50,000 keys in order (find + splice)", ms_depuis(t), nb_insertions);
    db_obj_release(bd, v);
}

} // namespace

int main(int argc, char** argv)
{
    uint32_t nb = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 1000000;
    contexte_module* ctx = edc_init(argc, argv);
    try {
        db_noyau* noyau = db_noyau_creer(ctx);
        db_module* ram = db_module_declarer(noyau, db_module_ram);
        db_requete r{};
        db_contexte* bd = db_module_ouvrir(ram, &r);
        collection(bd, nb);
        table_triee(bd, nb);
        db_noyau_detruire(noyau);
    } catch (const erreur_qor& e) {
        std::fprintf(stderr, "bench_store_pbvec: %s\n", e.what());
        return 1;
    }
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("peak resident memory: %ld kB\n", u.ru_maxrss);
    return 0;
}
