/*
** bench/bench_templ_ddl.cpp  --  the DDL template run over a generated schema
**
**     python3 ../shared/bench/genschema.py 2000 /tmp/schema2000
**     build/bench/bench_templ_ddl /tmp/schema2000/schema.json [template] [output]
**
** Builds the schema of the generator's neutral JSON (read by
** chargeur_schema.h) in a repository database, with what a DDL needs beyond
** that loader's model: coded names, data types through domains, primary keys;
** binds the qor_repi vocabulary, parses the DDL template (by default
** tests/fixtures/templates/ddl.tpl) and runs its "ddl" declaration over the
** schema into a file.  Reports the time of each step, the output's size and
** the blocks the vocabulary, the template and the run did not give back
** (none expected).
*/
#include "bench/chargeur_schema.h"
#include "bench/modele_ddl.h"
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic_lib.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "repository/api/bd.h"
#include "bench/depot_bench.h"
#include "repository/api/repi.h"
#include "repository/api/templ.h"
#include "repository/store/meta_lier.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using horloge = std::chrono::steady_clock;

double depuis(horloge::time_point t)
{
    return std::chrono::duration<double>(horloge::now() - t).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s schema.json [template] [output]\n", argv[0]);
        return 2;
    }
    std::string modele_tpl = argc > 2 ? argv[2] : std::string(QOR_SOURCE_DIR) + "/tests/fixtures/templates/ddl.tpl";
    std::filesystem::path sortie = argc > 3 ? argv[3] : std::filesystem::temp_directory_path() / "bench_templ_ddl.sql";
    contexte_module* ctx = edc_init(argc, argv);
    try {
        erreur_cadre cadre(ctx);
        bd_base* courante = nullptr;
        bd_base* base = depot_ouvrir(ctx, &courante);

        auto t0 = horloge::now();
        schema_json json = schema_lire(argv[1]);
        modele m{base, ctx};
        size_t nb_colonnes = 0;
        ii schema = construire(m, json, &nb_colonnes);
        double t_charge = depuis(t0);

        size_t blocs = mm_nb_blocs();
        std::vector<void*> metas;
        repi r{};
        void* lib = repi_ouvrir(ctx, &metas, &r);

        t0 = horloge::now();
        templ_contexte templ{};
        templ_analyser(ctx, modele_tpl, &r, &templ);
        double t_analyse = depuis(t0);

        t0 = horloge::now();
        es_flux out{};
        if (es_ouvrir2(ctx, nullptr, &out, ES_FICHIER, ES_F_FICHIER, sortie.c_str(), nullptr))
            throw std::runtime_error("cannot write " + sortie.string());
        templ_exec(&templ, &out, "ddl", base, &schema, 0, nullptr, 0);
        es_fermer2(ctx, &out);
        double t_exec = depuis(t0);
        uintmax_t octets = std::filesystem::file_size(sortie);

        std::printf("tables %zu, columns %zu\n", json.tables.size(), nb_colonnes);
        std::printf("model built in %.3f s; template parsed in %.4f s\n", t_charge, t_analyse);
        std::printf("ddl run: %.3f s, %ju bytes written to %s (%.1f MB/s, %.1f us per table)\n", t_exec, octets,
                    sortie.c_str(), t_exec > 0 ? double(octets) / t_exec / 1e6 : 0.0,
                    json.tables.empty() ? 0.0 : t_exec * 1e6 / double(json.tables.size()));
        templ_exit(&templ);
        repi_exit(ctx, &r);
        std::printf("blocks not given back by the template engine: %zu\n", mm_nb_blocs() - blocs);
        fic_unload_library(ctx, lib);
        bd_exit(ctx);
    } catch (const erreur_qor& e) {
        std::fprintf(stderr, "bench_templ_ddl: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_templ_ddl: %s\n", e.what());
        return 1;
    }
    edc_exit(ctx);
    return 0;
}
