/*
** bench/bench_ouvrir_ddl.cpp  --  a model opened from its repository image, then its DDL generated
**
**     python3 ../shared/bench/genschema.py 2000 /tmp/s2000
**     build/bench/bench_ouvrir_ddl /tmp/s2000/schema.json [runs, 3] [template] [output]
**
** What a user waits for between opening a model and holding its DDL script:
** the model of bench/modele_ddl.h (tables, columns, domains, keys) is built
** and committed, its repository image written (bd_sauver); then each run
** loads that image into a fresh database (bd_charger: records, validation,
** commit) and runs the DDL template's "ddl" declaration over the loaded
** schema.  Prints each run's open and DDL times (wall and processor), the
** medians, and the peak resident memory of the process; a line starting
** "resultat" carries the medians for bench/mesurer.py.  With an output
** file, the last run's script is kept there, the image loaded beside it
** (output.avant.img) and the loaded model's own (output.img), so that two
** builds, and a model and its load, can be compared byte for byte.  Under
** callgrind (--instr-atstart=no) each load and each DDL run is a dump of its
** own; with QOR_PERF_CTL, perf samples the loads alone.
*/
#include "bench/chargeur_schema.h"
#include "bench/depot_bench.h"
#include "bench/modele_ddl.h"
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/fic_lib.h"
#include "platform/base/vec.h"
#include "repository/api/bd.h"
#include "repository/api/repi.h"
#include "repository/api/templ.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ETAPE_FINIE(nom) CALLGRIND_DUMP_STATS_AT(nom)
#define MESURE_DEPUIS_ICI() CALLGRIND_START_INSTRUMENTATION
#else
#define ETAPE_FINIE(nom) ((void)0)
#define MESURE_DEPUIS_ICI() ((void)0)
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

/* QOR_PERF_CTL names a perf control fifo (perf record --control fifo:PATH
** -D -1): the sampling is then on during the loads alone, so that a profile
** of the open is not mostly the model's build. */
struct profileur {
    FILE* fifo = nullptr;
    profileur()
    {
        if (const char* chemin = std::getenv("QOR_PERF_CTL")) fifo = std::fopen(chemin, "w");
    }
    ~profileur()
    {
        if (fifo) std::fclose(fifo);
    }
    profileur(const profileur&) = delete;
    profileur& operator=(const profileur&) = delete;
    void basculer(bool on)
    {
        if (!fifo) return;
        std::fputs(on ? "enable\n" : "disable\n", fifo);
        std::fflush(fifo);
    }
};

/* Wall time and processor time: on a shared machine the second says what
** the run itself cost. */
struct chrono_double {
    std::chrono::steady_clock::time_point mur = std::chrono::steady_clock::now();
    double cpu = cpu_s();
    static double cpu_s()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
    double mur_ms() const
    {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mur).count();
    }
    double cpu_ms() const { return (cpu_s() - cpu) * 1e3; }
};

long pic_mo()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss / 1024;
}

/* Pages the process met for the first time (minor faults): a load that
** touches fresh memory pays the kernel's clearing of each page. */
long pages_neuves()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_minflt;
}

double mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

/* The schema of the loaded database's first project. */
ii schema_charge(bd_base* base)
{
    contexte_module* ctx = base->ctx;
    ii projet{}, schema{};
    ii_enum e;
    ii_enum_debut(base, &e, II_ENUM_COMP, nullptr, bd_pmcomp_from_nom_tf(ctx, "projet", 3), &projet);
    ii_enum_suivant(&e);
    ii_enum_fin(&e);
    bdut_join(base, &projet, bd_pmattr_from_nom_tf(ctx, bd_pmcomp_from_nom_tf(ctx, "projet", 3), "les_repres_velq", 3),
              &schema);
    return schema;
}

/* The end of the model's transaction; a refusal lists the error log. */
void terminer(bd_base* base)
{
    try {
        erreur_cadre cadre(base->ctx);
        bd_log_fin2(base, 0);
    } catch (const erreur_qor& e) {
        hmem log = bd_log_erreurs(base, 0);
        uint32_t n = log ? vec_get_nb(base->ctx, log) : 0;
        std::fprintf(stderr, "the model's transaction ended with %d, %u entries in its error log\n", e.code, n);
        for (uint32_t i = 0; i < n && i < 10; ++i) {
            auto* x = static_cast<const bd_erreur*>(vec_get_ptr(base->ctx, log, i));
            std::fprintf(stderr, "  %d on %s.%s\n", x->code, x->feuille ? x->feuille->nom : "?",
                         x->attribut ? x->attribut->nom : "-");
        }
        throw;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s schema.json [runs] [template] [output]\n", argv[0]);
        return 2;
    }
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::string modele_tpl = argc > 3 && *argv[3] ? argv[3] : std::string(QOR_SOURCE_DIR) + "/tests/fixtures/templates/ddl.tpl";
    std::string garder = argc > 4 ? argv[4] : "";
    std::filesystem::path dossier = std::filesystem::temp_directory_path();
    std::string image = (dossier / ("bench_ouvrir_ddl." + std::to_string(getpid()) + ".img")).string();
    std::string sortie = (dossier / ("bench_ouvrir_ddl." + std::to_string(getpid()) + ".sql")).string();
    contexte_module* ctx = edc_init(argc, argv);
    int rc = 0;
    try {
        erreur_cadre cadre(ctx);
        bd_base* courante = nullptr;
        bd_base* base = depot_ouvrir(ctx, &courante);
        schema_json json = schema_lire(argv[1]);
        modele m{base, ctx};
        size_t nb_colonnes = 0;
        chrono_double c;
        ii schema = construire(m, json, &nb_colonnes);
        terminer(base);
        std::printf("tables %zu, columns %zu: model built and committed in %.1f ms\n", json.tables.size(), nb_colonnes,
                    c.mur_ms());

        ii projet{};
        bdut_get_ii_hier(base, &schema, bd_pmcomp_from_nom_tf(ctx, "repres_velq", 3), &schema);
        bdut_join(base, &schema, m.attr("repres_velq", "le_projet"), &projet);
        bd_selection sel{};
        bd_select_begin(base, &sel);
        bd_select_one(&sel, &projet, 1);
        fichier* f = fic_ouvrir_nom(ctx, image.c_str(), FIC_CREER);
        bd_sauver(base, f, 0, 0, &sel, nullptr);
        int64_t taille = fic_get_taille(ctx, f);
        fic_fermer(ctx, f);
        bd_select_end(&sel);
        std::printf("image: %lld bytes\n", (long long)taille);

        std::vector<void*> metas;
        repi r{};
        void* lib = repi_ouvrir(ctx, &metas, &r);
        templ_contexte templ{};
        templ_analyser(ctx, modele_tpl, &r, &templ);

        std::vector<double> ouvrir, ddl, ouvrir_cpu, ddl_cpu;
        uintmax_t octets = 0;
        profileur perf;
        for (int i = 0; i < runs; ++i) {
            bd_base* autre = data_base_creer(ctx, nullptr, 0, nullptr);
            /* Run with --instr-atstart=no, callgrind measures from the first
            ** load on, each load and each DDL run in a dump of its own (and
            ** what lies between two runs in one named "between"). */
            MESURE_DEPUIS_ICI();
            ETAPE_FINIE("between");
            long fautes = pages_neuves();
            chrono_double t;
            perf.basculer(true);
            f = fic_ouvrir_nom(ctx, image.c_str(), FIC_LIRE);
            bd_charger(autre, f, nullptr, nullptr, nullptr);
            fic_fermer(ctx, f);
            perf.basculer(false);
            fautes = pages_neuves() - fautes;
            ouvrir.push_back(t.mur_ms());
            ouvrir_cpu.push_back(t.cpu_ms());
            ETAPE_FINIE("open");

            ii s = schema_charge(autre);
            t = chrono_double{};
            es_flux out{};
            if (es_ouvrir2(ctx, nullptr, &out, ES_FICHIER, ES_F_FICHIER, sortie.c_str(), nullptr))
                throw std::runtime_error("cannot write " + sortie);
            templ_exec(&templ, &out, "ddl", autre, &s, 0, nullptr, 0);
            es_fermer2(ctx, &out);
            ddl.push_back(t.mur_ms());
            ddl_cpu.push_back(t.cpu_ms());
            ETAPE_FINIE("ddl");
            octets = std::filesystem::file_size(sortie);
            std::printf("run %d: open %.1f ms (cpu %.1f, %ld fresh pages), ddl %.1f ms (cpu %.1f), %ju bytes of DDL\n",
                        i + 1, ouvrir.back(), ouvrir_cpu.back(), fautes, ddl.back(), ddl_cpu.back(), octets);
            if (!garder.empty() && i + 1 == runs) {
                /* The loaded model written again: its image says what the load made of every value. */
                ii p{};
                bdut_join(autre, &s, m.attr("repres_velq", "le_projet"), &p);
                bd_selection sel2{};
                bd_select_begin(autre, &sel2);
                bd_select_one(&sel2, &p, 1);
                fichier* g = fic_ouvrir_nom(ctx, (garder + ".img").c_str(), FIC_CREER);
                bd_sauver(autre, g, 0, 0, &sel2, nullptr);
                fic_fermer(ctx, g);
                bd_select_end(&sel2);
            }
            data_base_liberer(autre);
        }
        double o = mediane(ouvrir_cpu), d = mediane(ddl_cpu);
        std::printf("median: open %.1f ms, ddl %.1f ms, open + ddl %.1f ms (processor time; wall %.1f + %.1f)\n", o, d,
                    o + d, mediane(ouvrir), mediane(ddl));
        std::printf("peak resident memory: %ld MB\n", pic_mo());
        std::printf("resultat %zu %.3f %.3f %ld\n", json.tables.size(), o, d, pic_mo());
        templ_exit(&templ);
        repi_exit(ctx, &r);
        fic_unload_library(ctx, lib);
        bd_exit(ctx);
    } catch (const erreur_qor& e) {
        std::fprintf(stderr, "bench_ouvrir_ddl: error %d: %s\n", e.code, e.what());
        rc = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ouvrir_ddl: %s\n", e.what());
        rc = 1;
    }
    if (!garder.empty() && std::filesystem::exists(image))
        std::filesystem::copy_file(image, garder + ".avant.img", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(image);
    if (!garder.empty() && std::filesystem::exists(sortie))
        std::filesystem::copy_file(sortie, garder, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(sortie);
    edc_exit(ctx);
    return rc;
}
