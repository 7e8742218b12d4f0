/*
** bench/bench_repo_image.cpp  --  the repository image of a large model: save, then load
**
** Reads a generated schema.json (bench/chargeur_schema.h), builds it in an
** in-memory repository database through the API, then times what a model
** file's "DB" section costs: selecting everything the project leads to,
** writing the image (bd_sauver) to a file, and reading it into a fresh
** database (bd_charger), which also validates and commits the model.  Each
** load is checked against the model (tables and columns back).  Prints the
** times, the image's size and the peak memory so far after each stage; run
** it under /usr/bin/time -v for the whole run's peak.
**
**   python3 genschema.py 2000 OUTDIR
**   bench_repo_image OUTDIR/schema.json [runs, 3 by default] [image file, bench_repo_image.img]
*/
#include "chargeur_schema.h"

#include "repository/api/bd.h"
#include "bench/depot_bench.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

using horloge = std::chrono::steady_clock;

double ms_depuis(horloge::time_point t) { return std::chrono::duration<double, std::milli>(horloge::now() - t).count(); }

long pic_mo()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss / 1024;
}

const meta_attr* attribut(contexte_module* ctx, const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(ctx, bd_pmcomp_from_nom_tf(ctx, c, 3), a, 3);
}

/* Tables and columns of the first schema of the database's first project. */
void compter(bd_base* base, uint32_t* tables, uint32_t* colonnes)
{
    contexte_module* ctx = base->ctx;
    ii projet{}, schema{}, table{};
    ii_enum e;
    ii_enum_debut(base, &e, II_ENUM_COMP, nullptr, bd_pmcomp_from_nom_tf(ctx, "projet", 3), &projet);
    ii_enum_suivant(&e);
    ii_enum_fin(&e);
    bdut_join(base, &projet, attribut(ctx, "projet", "les_repres_velq"), &schema);
    *tables = *colonnes = 0;
    ii_enum_debut(base, &e, 0, &schema, attribut(ctx, "repres_velq", "les_table"), &table);
    while (ii_enum_suivant(&e)) {
        ++*tables;
        uint32_t n = 0;
        bdut_nb_voisins(base, &table, attribut(ctx, "table", "les_colonne"), &n);
        *colonnes += n;
    }
    ii_enum_fin(&e);
}

/* The load's stages, as its conversion callback sees them go by. */
struct etapes {
    horloge::time_point dictionnaire, enregistrements;
};
int32_t noter(uint32_t requete, void* donnees, const meta_type*, const meta_type*, bd_valeur*)
{
    auto* e = static_cast<etapes*>(donnees);
    if (requete == BD_CVT_DICTIONNAIRE) e->dictionnaire = horloge::now();
    if (requete == BD_CVT_FIN) e->enregistrements = horloge::now();
    return 0;
}
double ms_entre(horloge::time_point a, horloge::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s schema.json [runs] [image file]\n", argv[0]);
        return 2;
    }
    int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const char* chemin = argc > 3 ? argv[3] : "bench_repo_image.img";
    contexte_module* ctx = edc_init(0, nullptr);
    bd_base* courante = nullptr;
    try {
        auto t0 = horloge::now();
        schema_json s = schema_lire(argv[1]);
        std::printf("read %zu tables, %zu columns: %.1f ms\n", s.tables.size(), s.nb_colonnes(), ms_depuis(t0));

        bd_base* base = depot_ouvrir(ctx, &courante);
        t0 = horloge::now();
        modele_charge m = schema_creer(base, s);
        std::printf("model built and committed: %.1f ms, peak %ld MB\n", ms_depuis(t0), pic_mo());

        t0 = horloge::now();
        bd_selection sel{};
        bd_select_begin(base, &sel);
        bd_select_one(&sel, &m.projet, 1);
        std::printf("selected: %.1f ms\n", ms_depuis(t0));

        t0 = horloge::now();
        fichier* f = fic_ouvrir_nom(ctx, chemin, FIC_CREER);
        bd_sauver(base, f, 0, 0, &sel, nullptr);
        int64_t taille = fic_get_taille(ctx, f);
        fic_fermer(ctx, f);
        double sauver = ms_depuis(t0);
        bd_select_end(&sel);
        std::printf("saved: %.1f ms, %lld bytes (%.1f MB/s), peak %ld MB\n", sauver, (long long)taille,
                    double(taille) / 1e3 / sauver, pic_mo());

        for (int r = 0; r < runs; ++r) {
            bd_base* autre = data_base_creer(ctx, nullptr, 0, nullptr);
            t0 = horloge::now();
            f = fic_ouvrir_nom(ctx, chemin, FIC_LIRE);
            etapes e;
            bd_charger(autre, f, &noter, &e, nullptr);
            fic_fermer(ctx, f);
            double charger = ms_depuis(t0);
            std::printf("  dictionary %.1f ms, occurrences and values %.1f ms, validation and commit %.1f ms\n",
                        ms_entre(t0, e.dictionnaire), ms_entre(e.dictionnaire, e.enregistrements),
                        ms_entre(e.enregistrements, horloge::now()));
            uint32_t tables = 0, colonnes = 0;
            compter(autre, &tables, &colonnes);
            std::printf("loaded (validated, committed): %.1f ms, peak %ld MB\n", charger, pic_mo());
            if (tables != s.tables.size() || colonnes != s.nb_colonnes()) {
                std::fprintf(stderr, "the load gave %u tables, %u columns\n", tables, colonnes);
                return 1;
            }
            data_base_liberer(autre);
        }
        bd_exit(ctx);
    } catch (const erreur_qor& e) {
        std::fprintf(stderr, "error %d: %s\n", e.code, e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
