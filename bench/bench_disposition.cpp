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
** Other shapes can be named: a random graph, triangles round a hub, a
** random tree, a wheel (a hub and a cycle through all its neighbours) and
** a broom (a chain ending in a fan).
**
** With --empreintes it times nothing: it lays out every shape (or those
** named), with boxes of one size and of varied sizes, and prints for each a
** hash of everything the layout decided: each node's place, radius,
** sector, level, component and flags, each edge's flags, and the reports
** in both orders (with and without the edge callback).  Two builds of the
** engine that print the same hashes lay every one of these graphs out
** alike.
**
**   bench_disposition [sizes, 200,2000,20000] [shapes, hub,chain,grid,schema]
**   bench_disposition --empreintes [sizes, 200,2000] [shapes, all]
**
** Shapes: hub, chain, grid, schema, random, triangles, tree, wheel, broom.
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

/* Random edges over n nodes, about 1.2 a node: several components, cycles
** of every length and blocks met at articulation points. */
aretes aleatoire(int32_t n)
{
    std::mt19937 rng(777);
    aretes a;
    for (int64_t i = 0; i < int64_t(n) * 6 / 5; ++i) {
        int32_t x = int32_t(rng() % uint32_t(n)), y = int32_t(rng() % uint32_t(n));
        if (x != y) a.push_back({x, y});
    }
    return a;
}

/* A hub in as many triangles as it can: one block node per triangle, all
** hanging from the hub. */
aretes triangles(int32_t n)
{
    aretes a;
    for (int32_t i = 1; i + 1 < n; i += 2) {
        a.push_back({0, i});
        a.push_back({0, i + 1});
        a.push_back({i, i + 1});
    }
    return a;
}

/* A random tree: each node hangs from an earlier one, mostly a recent one,
** so that it is deep and its centre may be two nodes. */
aretes arbre(int32_t n)
{
    std::mt19937 rng(4242);
    aretes a;
    for (int32_t i = 1; i < n; ++i) {
        const uint32_t portee = rng() % 2 ? std::min(3u, uint32_t(i)) : uint32_t(i);
        const uint32_t recul = 1 + rng() % portee;
        a.push_back({int32_t(uint32_t(i) - recul), i});
    }
    return a;
}

/* A hub joined to every node of a cycle: one block, every child of the
** hub with the same owner. */
aretes roue(int32_t n)
{
    aretes a;
    for (int32_t i = 1; i < n; ++i) {
        a.push_back({0, i});
        if (i > 1) a.push_back({i - 1, i});
    }
    if (n > 3) a.push_back({n - 1, 1});
    return a;
}

/* A chain of half the nodes ending in a fan of the other half: the widest
** level of every subtree of the chain is its deepest. */
aretes balai(int32_t n)
{
    aretes a;
    const int32_t manche = std::max(1, n / 2);
    for (int32_t i = 1; i < manche; ++i) a.push_back({i - 1, i});
    for (int32_t i = manche; i < n; ++i) a.push_back({manche - 1, i});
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

/* FNV-1a over the bytes of each value given. */
struct empreinte {
    uint64_t h = 1469598103934665603ull;
    template <class T>
    void ajouter(const T& v)
    {
        unsigned char o[sizeof v];
        std::memcpy(o, &v, sizeof v);
        for (unsigned char c : o) h = (h ^ c) * 1099511628211ull;
    }
};

void noeud_empreinte(void* d, const ii* i, const point_disposition* p)
{
    empreinte* e = static_cast<empreinte*>(d);
    e->ajouter(i->objet);
    e->ajouter(p->x);
    e->ajouter(p->y);
}

void arc_empreinte(void* d, int le_long, const ii* a, const point_disposition* pa, const ii* b,
                   const point_disposition* pb)
{
    empreinte* e = static_cast<empreinte*>(d);
    e->ajouter(le_long);
    e->ajouter(a->objet);
    e->ajouter(pa->x);
    e->ajouter(pa->y);
    e->ajouter(b->objet);
    e->ajouter(pb->x);
    e->ajouter(pb->y);
}

/* Lays the graph out, with the edge callback or without, and hashes the
** reports, then every node and edge record as the run left it. */
uint64_t empreinte_calculer(contexte_module* ctx, int32_t n, const aretes& a, bool avec_arcs, bool tailles_variees)
{
    std::mt19937 rng(99);
    graphe_disposition* g = graphe_creer(ctx);
    for (int32_t i = 0; i < n; ++i) {
        ii o{};
        o.objet = db_objet(1000 + i);
        taille_noeud t{6000, 2500};
        if (tailles_variees) t = taille_noeud{int32_t(1000 + rng() % 14000), int32_t(800 + rng() % 9000)};
        graphe_noeud_ajouter(ctx, g, &o, t);
    }
    for (auto [x, y] : a) {
        int32_t arc = 0;
        graphe_arc_ajouter(ctx, g, &arc, x, y);
    }
    empreinte e;
    graphe_disposer(ctx, g, &noeud_empreinte, avec_arcs ? &arc_empreinte : nullptr, &e);
    const uint32_t nb_noeuds = vec_get_nb(ctx, g->noeuds), nb_arcs = vec_get_nb(ctx, g->arcs);
    e.ajouter(nb_noeuds);
    e.ajouter(nb_arcs);
    for (uint32_t i = 0; i < nb_noeuds; ++i) {
        const auto* r = static_cast<const noeud_disposition*>(vec_get_ptr(ctx, g->noeuds, i));
        e.ajouter(r->ident);
        e.ajouter(r->composante);
        e.ajouter(r->niveau);
        e.ajouter(r->degre_arbre);
        e.ajouter(r->proprietaire);
        e.ajouter(r->rayon);
        e.ajouter(r->angle_debut);
        e.ajouter(r->angle_fin);
        e.ajouter(r->x);
        e.ajouter(r->y);
        e.ajouter(r->flags);
    }
    for (uint32_t i = 0; i < nb_arcs; ++i) {
        const auto* r = static_cast<const arc_disposition*>(vec_get_ptr(ctx, g->arcs, i));
        e.ajouter(r->a);
        e.ajouter(r->b);
        e.ajouter(r->flags & (ARC_APPELANT | ARC_ARBRE));
    }
    const uint32_t nb_composantes = vec_get_nb(ctx, g->composantes);
    for (uint32_t i = 0; i < nb_composantes; ++i) {
        const auto* c = static_cast<const composante_disposition*>(vec_get_ptr(ctx, g->composantes, i));
        e.ajouter(c->nb_centres);
        e.ajouter(c->centre1);
        e.ajouter(c->profondeur);
        e.ajouter(c->y_min);
        e.ajouter(c->y_max);
    }
    graphe_liberer(ctx, g);
    return e.h;
}

} // namespace

int main(int argc, char** argv)
{
    const bool empreintes = argc > 1 && std::strcmp(argv[1], "--empreintes") == 0;
    if (empreintes) {
        --argc;
        ++argv;
    }
    std::vector<int32_t> tailles;
    for (const char* p = argc > 1 ? argv[1] : empreintes ? "200,2000" : "200,2000,20000"; *p;) {
        tailles.push_back(int32_t(std::strtol(p, const_cast<char**>(&p), 10)));
        if (*p == ',') ++p;
    }
    contexte_module* ctx = edc_init(argc, argv);
    struct forme {
        const char* nom;
        aretes (*f)(int32_t);
    };
    const forme toutes[] = {{"hub", etoile},       {"chain", chaine},         {"grid", grille}, {"schema", schema},
                            {"random", aleatoire}, {"triangles", triangles}, {"tree", arbre},
                            {"wheel", roue},       {"broom", balai}};
    /* The shapes named in the second argument, else the first four (all of
    ** them for the hashes). */
    std::vector<forme> formes;
    for (const forme& f : toutes) {
        bool nommee = argc > 2 ? (std::string(",") + argv[2] + ",").find(std::string(",") + f.nom + ",") != std::string::npos
                               : empreintes || formes.size() < 4;
        if (nommee) formes.push_back(f);
    }
    if (empreintes) {
        try {
            erreur_cadre cadre(ctx);
            for (int32_t n : tailles)
                for (const forme& f : formes) {
                    const aretes a = f.f(n);
                    std::printf("%-10s %6d", f.nom, n);
                    for (bool variees : {false, true})
                        for (bool avec_arcs : {true, false})
                            std::printf(" %016llx",
                                        (unsigned long long)empreinte_calculer(ctx, n, a, avec_arcs, variees));
                    std::printf("\n");
                    std::fflush(stdout);
                }
        } catch (const erreur_qor& e) {
            std::fprintf(stderr, "error %d\n", e.code);
            return 1;
        }
        return 0;
    }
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
    for (size_t k = 0; k < formes.size(); ++k) {
        std::printf("  %-8s", formes[k].nom);
        for (size_t i = 1; i < tailles.size(); ++i) std::printf("  %d->%d x%.1f", tailles[i - 1], tailles[i], ms[i][k] / ms[i - 1][k]);
        std::printf("\n");
    }
    std::printf("reported %ld nodes and edges\n", nb_rapportes);
    return 0;
}
