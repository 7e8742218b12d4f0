/*
** bench/bench_disposition.cpp  --  the automatic layout engine on large graphs of boxes
**
** Lays out, at 200, 2,000 and 20,000 boxes (or the sizes given), four
** shapes of graph a diagram can have: a hub table joined to every other
** one, a chain, a grid, and a random schema (about 1.5 lines a box, a few
** hubs); each box 6000 x 2500 drawing units, as a table box of a few
** columns.  Prints the processor time of each layout (graph built, laid
** out, reported), its cost per box, and the growth per tenfold size.
**
**   bench_disposition [sizes, 200,2000,20000]
*/
#include "modeller/diagram/disposition.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"

#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

double cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

using aretes = std::vector<std::pair<int32_t, int32_t>>;

aretes etoile(int32_t n)
{
    aretes a;
    for (int32_t i = 1; i < n; ++i) a.push_back({0, i});
    return a;
}

aretes chaine(int32_t n)
{
    aretes a;
    for (int32_t i = 1; i < n; ++i) a.push_back({i - 1, i});
    return a;
}

aretes grille(int32_t n)
{
    aretes a;
    const int32_t c = std::max<int32_t>(1, int32_t(std::sqrt(double(n))));
    for (int32_t i = 0; i < n; ++i) {
        if ((i + 1) % c && i + 1 < n) a.push_back({i, i + 1});
        if (i + c < n) a.push_back({i, i + c});
    }
    return a;
}

/* A schema's references: most tables point at one of a few hubs or at a
** table made before them. */
aretes schema(int32_t n)
{
    std::mt19937 rng(12345);
    aretes a;
    for (int32_t i = 1; i < n; ++i) {
        int32_t nb = 1 + int32_t(rng() % 2);
        for (int32_t k = 0; k < nb; ++k) {
            int32_t j = rng() % 4 == 0 ? int32_t(rng() % std::min<uint32_t>(uint32_t(i), 10)) : int32_t(rng() % uint32_t(i));
            if (j != i) a.push_back({j, i});
        }
    }
    return a;
}

long nb_rapportes = 0;
void noeud_vu(void*, const ii*, const point_disposition*) { ++nb_rapportes; }
void arc_vu(void*, int, const ii*, const point_disposition*, const ii*, const point_disposition*) { ++nb_rapportes; }

double disposer(contexte_module* ctx, int32_t n, const aretes& a)
{
    double t0 = cpu_ms();
    graphe_disposition* g = graphe_creer(ctx);
    for (int32_t i = 0; i < n; ++i) {
        ii o{};
        o.objet = db_objet(1000 + i);
        graphe_noeud_ajouter(ctx, g, &o, taille_noeud{6000, 2500});
    }
    for (auto [x, y] : a) {
        int32_t arc = 0;
        graphe_arc_ajouter(ctx, g, &arc, x, y);
    }
    graphe_disposer(ctx, g, &noeud_vu, &arc_vu, nullptr);
    graphe_liberer(ctx, g);
    return cpu_ms() - t0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int32_t> tailles;
    for (const char* p = argc > 1 ? argv[1] : "200,2000,20000"; *p;) {
        tailles.push_back(int32_t(std::strtol(p, const_cast<char**>(&p), 10)));
        if (*p == ',') ++p;
    }
    contexte_module* ctx = edc_init(argc, argv);
    struct forme {
        const char* nom;
        aretes (*f)(int32_t);
    } formes[] = {{"hub", etoile}, {"chain", chaine}, {"grid", grille}, {"schema", schema}};
    std::printf("%-8s", "boxes");
    for (const forme& f : formes) std::printf(" %12s", f.nom);
    std::printf("   (ms of processor time)\n");
    std::vector<std::vector<double>> ms(tailles.size());
    try {
        erreur_cadre cadre(ctx);
        for (size_t i = 0; i < tailles.size(); ++i) {
            std::printf("%-8d", tailles[i]);
            for (const forme& f : formes) {
                ms[i].push_back(disposer(ctx, tailles[i], f.f(tailles[i])));
                std::printf(" %12.1f", ms[i].back());
                std::fflush(stdout);
            }
            std::printf("\n");
        }
    } catch (const erreur_qor& e) {
        std::fprintf(stderr, "error %d\n", e.code);
        return 1;
    }
    std::printf("growth from one size to the next (x10 is linear for tenfold sizes):\n");
    for (size_t k = 0; k < std::size(formes); ++k) {
        std::printf("  %-8s", formes[k].nom);
        for (size_t i = 1; i < tailles.size(); ++i) std::printf("  %d->%d x%.1f", tailles[i - 1], tailles[i], ms[i][k] / ms[i - 1][k]);
        std::printf("\n");
    }
    std::printf("reported %ld nodes and edges\n", nb_rapportes);
    return 0;
}
