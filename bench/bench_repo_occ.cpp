/*
** bench/bench_repo_occ.cpp  --  occurrence access: reads, writes, links, walks and finds by key
**
** A repository database on the program's meta-model with one schema of
** 20,000 named tables (a large real schema has a few thousand), built
** through the API; then the calls the rest of the system makes most, each
** timed over many occurrences: reading a text and a number, writing back
** the value already stored, following a link to one, walking the schema's
** tables in link order and in name order, and finding tables by name.
** Prints nanoseconds a call.
**
**   bench_repo_occ [number of tables, 20000 by default]
*/
#include "repository/api/bd.h"
#include "bench/depot_bench.h"

#include "platform/base/edc.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using horloge = std::chrono::steady_clock;

double ns_par(horloge::time_point t, size_t n)
{
    return std::chrono::duration<double, std::nano>(horloge::now() - t).count() / double(n ? n : 1);
}

} // namespace

int main(int argc, char** argv)
{
    uint32_t nb = argc > 1 ? uint32_t(std::atoi(argv[1])) : 20000;
    contexte_module* ctx = edc_init(0, nullptr);
    bd_base* courante = nullptr;
    bd_base* base = depot_ouvrir(ctx, &courante);
    auto comp = [&](const char* c) { return bd_pmcomp_from_nom_tf(ctx, c, 3); };
    auto attr = [&](const char* c, const char* a) { return bd_pmattr_from_nom_tf(ctx, comp(c), a, 3); };
    const meta_attr* nom = attr("table", "nom");
    const meta_attr* longueur = attr("table", "longueur");
    const meta_attr* schema_de = attr("table", "le_repres_velq");

    /* One named transaction holds every write, left open for the reads. */
    bd_log_debut_nommer(base, "bench");
    auto t0 = horloge::now();
    ii s{};
    bdut_add(base, &s, comp("repres_velq"));
    std::vector<ii> tables(nb);
    for (uint32_t i = 0; i < nb; ++i) {
        bdut_add(base, &tables[i], comp("table"));
        bd_valeur v{};
        hmem h = 0;
        str_to_ident(ctx, &h, ("T" + std::to_string((i * 7919u) % nb)).c_str());
        std::memcpy(bd_val(&v), &h, sizeof h);
        bdut_modifier(base, &tables[i], nom, &v);
        v = bd_valeur{};
        std::memcpy(bd_val(&v), &i, sizeof i);
        bdut_modifier(base, &tables[i], longueur, &v);
        v = bd_valeur_lien(schema_de, &s);
        bdut_modifier(base, &tables[i], schema_de, &v);
    }
    std::printf("%u tables made:              %10.0f ns a table\n", nb, ns_par(t0, nb));

    t0 = horloge::now();
    for (const ii& t : tables) {
        bd_valeur v{};
        bdut_consulter(base, &t, nom, &v);
        bd_mem_incr_decr(ctx, &v, 0);
    }
    std::printf("bdut_consulter, a text:       %10.0f ns\n", ns_par(t0, nb));

    t0 = horloge::now();
    for (const ii& t : tables) {
        bd_valeur v{};
        bdut_consulter(base, &t, longueur, &v);
    }
    std::printf("bdut_consulter, a number:     %10.0f ns\n", ns_par(t0, nb));

    t0 = horloge::now();
    for (uint32_t i = 0; i < nb; ++i) {
        bd_valeur v{};
        std::memcpy(bd_val(&v), &i, sizeof i);
        bdut_modifier(base, &tables[i], longueur, &v);
    }
    std::printf("bdut_modifier, unchanged:     %10.0f ns\n", ns_par(t0, nb));

    t0 = horloge::now();
    for (const ii& t : tables) {
        ii x{};
        bdut_join(base, &t, schema_de, &x);
    }
    std::printf("bdut_join, a link to one:     %10.0f ns\n", ns_par(t0, nb));

    t0 = horloge::now();
    size_t vus = 0;
    for (int k = 0; k < 10; ++k) {
        ii_enum e;
        ii x{};
        ii_enum_debut(base, &e, 0, &s, attr("repres_velq", "les_table"), &x);
        while (ii_enum_suivant(&e)) ++vus;
        ii_enum_fin(&e);
    }
    std::printf("ii_enum_suivant, link order:  %10.0f ns an element\n", ns_par(t0, vus));

    const meta_coll* par_nom = bd_find_pmcoll_type_ordre(ctx, comp("table"), 1, 2);
    t0 = horloge::now();
    vus = 0;
    for (int k = 0; k < 10; ++k) {
        ii_enum e;
        ii x{};
        ii_enum_debut(base, &e, II_ENUM_COLL, &s, par_nom, &x);
        while (ii_enum_suivant(&e)) ++vus;
        ii_enum_fin(&e);
    }
    std::printf("ii_enum_suivant, name order:  %10.0f ns an element\n", ns_par(t0, vus));

    std::vector<hmem> noms(nb);
    for (uint32_t i = 0; i < nb; ++i) str_to_ident(ctx, &noms[i], ("T" + std::to_string(i)).c_str());
    t0 = horloge::now();
    uint32_t trouves = 0;
    for (uint32_t i = 0; i < nb; ++i) {
        ii x{};
        trouves += bdut_find_in_index(base, &s, par_nom, &x, &noms[i]);
    }
    std::printf("bdut_find_in_index:           %10.0f ns (%u found)\n", ns_par(t0, nb), trouves);
    for (hmem h : noms) mm_decr_refc(ctx, h);

    bd_exit(ctx);
    return 0;
}
