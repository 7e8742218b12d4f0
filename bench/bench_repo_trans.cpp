/*
** bench/bench_repo_trans.cpp  --  a large schema made, renamed and undone through named transactions
**
** A repository database on the program's meta-model; in one named
** transaction, through the occurrence access of the API, a project, a user,
** a model and 2,000 tables of 15 columns each (the size of a large real
** schema), each linked and named; the end of the transaction runs the
** trigger pass, the validation of every new occurrence and the commit.
** Then every table is renamed in one transaction, which is undone and
** redone, and the project is selected with its dependants.  Prints the processor time of each step, the engine heap and
** the peak resident memory.  Under callgrind each stage's costs go to a
** dump of their own, named after the stage; with --instr-atstart=no the
** measure starts at the rename.
**
**   bench_repo_trans [number of tables, 2000 by default] [columns a table, 15 by default]
**                    [rounds of undo and redo, 1 by default: their medians; the
**                     selection runs a fifth as many rounds (at least three), its
**                     median too]
**                    ["tables-first": every table made before any column]
**
** QOR_PERF_CTL names a perf control fifo (perf record --control
** fifo:PATH -D -1): the sampling is then on during the rounds of undo and
** redo after the first, or of the one stage QOR_PERF_ETAPE names ("undo",
** "redo"), and off elsewhere, so that a profile of a large model is not
** mostly its creation.
**
** An import makes each table and then its columns, so that a table's
** objects lie a table's worth of columns apart in the heap; "tables-first"
** makes the same model with the tables' objects side by side, which shows
** how much of a stage's time is the spread of what it touches.
*/
#include "bench/depot_bench.h"
#include "repository/api/bd.h"
#include "repository/store/meta_lier.h"
#include "repository/store/store.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/str.h"

#include <sys/resource.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ETAPE_FINIE(nom) CALLGRIND_DUMP_STATS_AT(nom)
#define MESURE_DEPUIS_ICI() CALLGRIND_START_INSTRUMENTATION
#else
#define ETAPE_FINIE(nom) ((void)0)
#define MESURE_DEPUIS_ICI() ((void)0)
#endif

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

/* The profiler's switch (QOR_PERF_CTL): on and off around one stage of a
** round, when that stage is the one asked for. */
struct profileur {
    FILE* fifo = nullptr;
    std::string etape;

    profileur()
    {
        if (const char* chemin = std::getenv("QOR_PERF_CTL")) fifo = std::fopen(chemin, "w");
        if (const char* e = std::getenv("QOR_PERF_ETAPE")) etape = e;
    }
    ~profileur()
    {
        if (fifo) std::fclose(fifo);
    }
    profileur(const profileur&) = delete;
    profileur& operator=(const profileur&) = delete;
    void basculer(const char* nom, uint32_t tour, bool on)
    {
        if (!fifo || tour == 0 || (!etape.empty() && etape != nom)) return;
        std::fputs(on ? "enable\n" : "disable\n", fifo);
        std::fflush(fifo);
    }
};

/* Processor time of the process: the figures stay comparable on a machine
** that other work keeps busy. */
struct horloge {
    using time_point = double;
    static double now()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
};

double ms_depuis(horloge::time_point t) { return horloge::now() - t; }

long rss_max_ko()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

struct depot {
    contexte_module* ctx;
    bd_base* base;

    const meta_comp* comp(const char* c) const { return bd_pmcomp_from_nom_tf(ctx, c, 3); }
    const meta_attr* attr(const char* c, const char* a) const { return bd_pmattr_from_nom_tf(ctx, comp(c), a, 3); }

    ii ajouter(const meta_comp* c)
    {
        ii o{};
        bdut_add(base, &o, c);
        return o;
    }
    void lier(const ii& o, const meta_attr* a, const ii& cible)
    {
        bd_valeur v = bd_valeur_lien(a, &cible);
        bdut_modifier(base, &o, a, &v);
    }
    void nommer(const ii& o, const meta_attr* a, const char* nom)
    {
        bd_valeur v{};
        v.type = a->pmtype;
        hmem h = 0;
        str_to_ident(ctx, &h, nom);
        std::memcpy(bd_val(&v), &h, sizeof h);
        bdut_modifier(base, &o, a, &v);
    }
};

double mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

size_t octets_tas(bd_base* base)
{
    mo_tas* t = base->racine->tas;
    return size_t(t->tot_chunk) * t->chunk_len + size_t(t->nb_bytes_gros);
}

} // namespace

int main(int argc, char** argv)
{
    uint32_t nb_tables = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 2000;
    uint32_t nb_colonnes = argc > 2 ? uint32_t(std::strtoul(argv[2], nullptr, 10)) : 15;
    uint32_t nb_tours = argc > 3 ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : 1;
    if (nb_tours < 1) nb_tours = 1;
    bool tables_d_abord = argc > 4 && std::strcmp(argv[4], "tables-first") == 0;
    contexte_module* ctx = edc_init(0, nullptr);
    bd_base* courante = nullptr;
    try {
        erreur_cadre cadre(ctx);
        depot d{ctx, depot_ouvrir(ctx, &courante)};
        if (!d.base) return 1;
        std::printf("%u tables of %u columns, one named transaction%s\n", nb_tables, nb_colonnes,
                    tables_d_abord ? " (tables first)" : "");
        long rss0 = rss_max_ko();
        size_t tas0 = octets_tas(d.base);

        const meta_comp *c_table = d.comp("table"), *c_colonne = d.comp("colonne");
        const meta_attr *t_modele = d.attr("table", "le_repres_velq"), *t_user = d.attr("table", "le_user"),
                        *t_nom = d.attr("table", "nom");
        const meta_attr *c_modele = d.attr("colonne", "le_repres_velq"), *c_table_a = d.attr("colonne", "le_table"),
                        *c_nom = d.attr("colonne", "nom");
        std::vector<ii> tables;
        tables.reserve(nb_tables);

        ETAPE_FINIE("open");
        auto t0 = horloge::now();
        bd_log_debut_nommer(d.base, "Import schema");
        ii projet = d.ajouter(d.comp("projet"));
        d.nommer(projet, d.attr("projet", "nom"), "bench");
        ii user = d.ajouter(d.comp("user"));
        d.lier(user, d.attr("user", "le_projet"), projet);
        d.nommer(user, d.attr("user", "nom"), "dbo");
        ii modele = d.ajouter(d.comp("repres_velq"));
        d.lier(modele, d.attr("repres_velq", "le_projet"), projet);
        d.nommer(modele, d.attr("repres_velq", "nom"), "large");
        char nom[32];
        auto colonnes = [&](const ii& t) {
            for (uint32_t j = 0; j < nb_colonnes; ++j) {
                ii c = d.ajouter(c_colonne);
                d.lier(c, c_modele, modele);
                d.lier(c, c_table_a, t);
                std::snprintf(nom, sizeof nom, "c%02u", j);
                d.nommer(c, c_nom, nom);
            }
        };
        for (uint32_t i = 0; i < nb_tables; ++i) {
            ii t = d.ajouter(c_table);
            d.lier(t, t_modele, modele);
            d.lier(t, t_user, user);
            std::snprintf(nom, sizeof nom, "t%05u", i);
            d.nommer(t, t_nom, nom);
            tables.push_back(t);
            if (!tables_d_abord) colonnes(t);
        }
        if (tables_d_abord)
            for (const ii& t : tables) colonnes(t);
        double d_creer = ms_depuis(t0);
        ETAPE_FINIE("create");
        long rss1 = rss_max_ko();
        t0 = horloge::now();
        bd_log_fin2(d.base, 0);
        double d_fin = ms_depuis(t0);
        ETAPE_FINIE("end");
        std::printf("  create, link, name   %9.1f ms\n  end: passes, validation, commit %9.1f ms\n", d_creer, d_fin);

        /* Run with --instr-atstart=no, callgrind measures from here on: the
        ** build of a large model costs most of a profile's run. */
        MESURE_DEPUIS_ICI();
        t0 = horloge::now();
        bd_log_debut_nommer(d.base, "Rename tables");
        for (uint32_t i = 0; i < nb_tables; ++i) {
            std::snprintf(nom, sizeof nom, "renamed_%05u", i);
            d.nommer(tables[i], t_nom, nom);
        }
        double d_renommer = ms_depuis(t0);
        ETAPE_FINIE("rename");
        t0 = horloge::now();
        bd_log_fin2(d.base, 0);
        double d_fin_renommer = ms_depuis(t0);
        ETAPE_FINIE("rename-end");
        std::printf("  rename every table   %9.2f ms (+ end %.2f ms)\n", d_renommer, d_fin_renommer);

        /* More rounds of undo and redo give their medians: one undo of a
        ** large model is a few tens of milliseconds, at the mercy of a busy
        ** machine, and of a small one two: printed to the hundredth, so that
        ** two builds' figures differ by less than a step of 5%. */
        std::vector<double> undos, redos;
        profileur perf;
        for (uint32_t tour = 0; tour < nb_tours; ++tour) {
            perf.basculer("undo", tour, true);
            t0 = horloge::now();
            bd_log_undo(d.base);
            undos.push_back(ms_depuis(t0));
            perf.basculer("undo", tour, false);
            if (tour == 0) ETAPE_FINIE("undo");
            perf.basculer("redo", tour, true);
            t0 = horloge::now();
            bd_log_redo(d.base);
            redos.push_back(ms_depuis(t0));
            perf.basculer("redo", tour, false);
            if (tour == 0) ETAPE_FINIE("redo");
        }
        if (nb_tours > 1) ETAPE_FINIE("rounds");
        double d_undo = mediane(undos), d_redo = mediane(redos);
        if (nb_tours > 1) std::printf("  (medians of %u rounds)\n", nb_tours);
        std::printf("  undo the renames     %9.2f ms\n  redo them            %9.2f ms\n", d_undo, d_redo);

        /* What a save starts with: the project and everything under it.  It
        ** reads only, and runs a fifth as many rounds as undo and redo, at
        ** least three when they run more than one: their median then follows
        ** a selection at every size (the first round alone also meets the
        ** selection's fresh memory). */
        const uint32_t nb_tours_courts = nb_tours > 1 ? std::max(3u, (nb_tours + 4) / 5) : 1;
        std::vector<double> selections;
        uint32_t nb_choisies = 0;
        for (uint32_t tour = 0; tour < nb_tours_courts; ++tour) {
            t0 = horloge::now();
            bd_selection sel{};
            bd_select_begin(d.base, &sel);
            bd_select_one(&sel, &projet, 1);
            selections.push_back(ms_depuis(t0));
            if (tour == 0) ETAPE_FINIE("select");
            nb_choisies = bd_select_get_nb(&sel, c_table);
            bd_select_end(&sel);
        }
        std::printf("  select the project   %9.2f ms (%u tables; median of %u)\n", mediane(selections), nb_choisies,
                    nb_tours_courts);

        std::printf("  engine heap %.1f MiB (%.1f MiB before); peak resident %.1f MiB (%.1f MiB before, %.1f MiB "
                    "before the end)\n",
                    double(octets_tas(d.base)) / 1048576.0, double(tas0) / 1048576.0, double(rss_max_ko()) / 1024.0,
                    double(rss0) / 1024.0, double(rss1) / 1024.0);
        bd_exit(ctx);
    } catch (const erreur_qor& e) {
        std::fprintf(stderr, "error %d: %s\n", e.code, e.what());
        return 1;
    }
    return 0;
}
