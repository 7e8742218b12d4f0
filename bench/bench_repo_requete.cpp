/*
** bench/bench_repo_requete.cpp  --  a query program over every column of every table of a large model
**
** Reads a generated schema.json (bench/chargeur_schema.h), builds it in an
** in-memory repository database through the API, then times a compiled
** query program that enumerates every table of the schema, every column of
** each table, and reads the column's name:
**
**     bd_table(schema, table, T)  bd_join(T, les_colonne, C)  bd_consulter(C, nom, NOM)
**
** The program is compiled once and run several times; each run's rows are
** counted and checked against the model.  For comparison, the same walk is
** timed written by hand with enumerations and reads (ii_enum, bdut_consulter).
** Prints the times and rows per second; run it under /usr/bin/time -v for
** the peak memory.
**
**   python3 genschema.py 2000 OUTDIR
**   bench_repo_requete OUTDIR/schema.json [runs, 20 by default]
*/
#include "chargeur_schema.h"

#include "repository/api/bd.h"
#include "bench/depot_bench.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using horloge = std::chrono::steady_clock;

double ms_depuis(horloge::time_point t) { return std::chrono::duration<double, std::milli>(horloge::now() - t).count(); }

const meta_attr* attribut(contexte_module* ctx, const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(ctx, bd_pmcomp_from_nom_tf(ctx, c, 3), a, 3);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s schema.json [runs]\n", argv[0]);
        return 2;
    }
    int runs = argc > 2 ? std::atoi(argv[2]) : 20;
    contexte_module* ctx = edc_init(0, nullptr);
    bd_base* courante = nullptr;
    try {
        auto t0 = horloge::now();
        schema_json s = schema_lire(argv[1]);
        std::printf("read %zu tables, %zu columns: %.1f ms\n", s.tables.size(), s.nb_colonnes(), ms_depuis(t0));

        bd_base* base = depot_ouvrir(ctx, &courante);
        t0 = horloge::now();
        modele_charge m = schema_creer(base, s);
        std::printf("model built and committed: %.1f ms\n", ms_depuis(t0));

        const meta_comp* table = bd_pmcomp_from_nom_tf(ctx, "table", 3);
        const meta_attr* les_colonne = attribut(ctx, "table", "les_colonne");
        const meta_attr* nom = attribut(ctx, "colonne", "nom");

        t0 = horloge::now();
        bd_programme* prog = nullptr;
        bd_ouvrir(ctx, &prog);
        bd_global(ctx, BD_OP_TABLE, bd_arg(0), table, bd_tmp(0));
        bd_global(ctx, BD_OP_JOIN, bd_tmp(0), les_colonne, bd_arg(1));
        bd_global(ctx, BD_OP_CONSULTER, bd_arg(1), nom, bd_arg(2));
        bd_fermer(ctx);
        std::printf("program compiled: %.3f ms\n", ms_depuis(t0));

        ii colonne{};
        bd_valeur valeur{};
        size_t lignes = 0, octets = 0;
        double meilleur = 1e300, total = 0;
        for (int r = 0; r < runs; ++r) {
            auto t = horloge::now();
            size_t n = 0;
            bd_programme* run = bd_exec(base, prog, &m.schema, &colonne, &valeur);
            while (bd_suivant(run)) {
                ++n;
                if (!(valeur.flags & BD_VAL_NUL)) octets += 1;
            }
            bd_fin(run);
            double ms = ms_depuis(t);
            total += ms;
            meilleur = std::min(meilleur, ms);
            lignes = n;
        }
        if (lignes != m.nb_colonnes) {
            std::fprintf(stderr, "the program gave %zu rows for %zu columns\n", lignes, m.nb_colonnes);
            return 1;
        }
        std::printf("query program: %d runs of %zu rows, best %.2f ms, mean %.2f ms: %.0f rows/s (best), %.0f rows/s (mean)\n",
                    runs, lignes, meilleur, total / runs, lignes / (meilleur / 1000), lignes / (total / runs / 1000));

        /* The same walk by hand, for comparison. */
        double main_meilleur = 1e300;
        for (int r = 0; r < runs; ++r) {
            auto t = horloge::now();
            size_t n = 0;
            ii t_occ{}, c_occ{};
            ii_enum et;
            ii_enum_debut(base, &et, II_ENUM_COMP, &m.schema, table, &t_occ);
            while (ii_enum_suivant(&et)) {
                ii_enum ec;
                ii_enum_debut(base, &ec, 0, &t_occ, les_colonne, &c_occ);
                while (ii_enum_suivant(&ec)) {
                    bd_valeur v{};
                    bdut_consulter(base, &c_occ, nom, &v);
                    bd_mem_incr_decr(ctx, &v, 0);
                    ++n;
                }
                ii_enum_fin(&ec);
            }
            ii_enum_fin(&et);
            main_meilleur = std::min(main_meilleur, ms_depuis(t));
            if (n != lignes) return 1;
        }
        std::printf("by hand (ii_enum, bdut_consulter): best %.2f ms: %.0f rows/s\n", main_meilleur,
                    lignes / (main_meilleur / 1000));
        (void)octets;
        bd_libere(ctx, prog);
        bd_exit(ctx);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
