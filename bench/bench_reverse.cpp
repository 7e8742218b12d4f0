/*
** bench/bench_reverse.cpp  --  reverse engineering of a generated schema's SQL Server extraction file into a new model
**
**     python3 ../shared/bench/genschema.py 2000 /tmp/s2000
**     build/bench/bench_reverse /tmp/s2000/schema.json [runs, 3] [script] [image]
**
** Writes the extraction file that a SQL Server catalogue of the generator's
** schema gives (its header, a user, every table, column, primary key with
** its index and foreign key, as the library's records read them), then,
** inside the program, times cible_reverse_fichier: the header read, the
** library loaded, the file read into a new project, the passes, the commit.
** Each run reverses into a project of its own.  Prints the file's size,
** each run's time and the median, and the peak resident memory before the
** first run and at the end.  With a script path, the last reversed schema
** is forward engineered into it, so that two builds can be shown to reverse
** the same model (compare the scripts).  With an image path too, the last
** reversed project is saved there as a repository image: every value and
** link the reverse and its triggers wrote, for a byte-for-byte comparison.
*/
#include "bench/chargeur_schema.h"
#include "bench/programme_bench.h"
#include "modeller/shell/shell.h"
#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/cible_reverse.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "repository/api/bd.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using horloge = std::chrono::steady_clock;
double depuis(horloge::time_point t) { return std::chrono::duration<double>(horloge::now() - t).count(); }
/* Processor time of the process, in seconds: comparable on a busy machine. */
double processeur()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

long memoire_max_ko()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

/* The catalogue's view of a generator type: type name, length in bytes, precision, scale. */
struct type_srv {
    std::string nom;
    int longueur, precision, echelle;
};
type_srv traduire(const std::string& t)
{
    auto entre = [&](size_t o) { return std::atoi(t.c_str() + o); };
    if (t == "integer") return {"int", 4, 10, 0};
    if (t.rfind("varchar(", 0) == 0) return {"varchar", entre(8), 0, 0};
    if (t.rfind("numeric(", 0) == 0) return {"decimal", 9, entre(8), entre(t.find(',') + 1)};
    if (t == "date") return {"date", 3, 10, 0};
    if (t == "timestamp") return {"datetime2", 8, 27, 7};
    if (t.rfind("char(", 0) == 0) return {"char", entre(5), 0, 0};
    return {"varchar", -1, 0, 0};
}

void ecrire(std::ofstream& f, const char* enreg, std::initializer_list<std::pair<const char*, std::string>> items)
{
    f << "vq_occurrence " << enreg << "\n";
    for (const auto& [nom, v] : items) f << nom << ' ' << v << " _vq_e_o_t_\n";
}

void extraction_ecrire(const schema_json& s, const std::string& chemin)
{
    std::ofstream f(chemin, std::ios::binary);
    f << "--***** DO NOT MODIFY HEADER *****\n--Interface: QOR-SQL-Server interface\n--Version:  2.9.2.0\n"
         "--Database: bench\n--DBMSID:   115\n--DBMS:     Microsoft SQL Server 2019\n"
         "--******** END OF HEADER *********\n";
    ecrire(f, "user", {{"name", "dbo"}});
    for (const schema_table& t : s.tables) ecrire(f, "table", {{"name", t.nom}, {"owner", "dbo"}});
    for (const schema_table& t : s.tables) {
        int seq = 0;
        std::vector<std::string> vus;
        auto colonne = [&](const std::string& nom, const std::string& type, bool nul) {
            type_srv x = traduire(type);
            vus.push_back(nom);
            ecrire(f, "column", {{"table_name", t.nom}, {"name", nom}, {"seq", std::to_string(seq += 10)},
                                 {"type_name", x.nom}, {"length", std::to_string(x.longueur)},
                                 {"prec", std::to_string(x.precision)}, {"scale", std::to_string(x.echelle)},
                                 {"null_poss", nul ? "1" : "0"}, {"ident", "0"}});
        };
        for (const schema_colonne& c : t.colonnes) colonne(c.nom, c.type, c.nullable);
        for (const schema_cle_etrangere& k : t.cles_etrangeres)
            for (const std::string& c : k.colonnes)
                if (std::find(vus.begin(), vus.end(), c) == vus.end()) colonne(c, "integer", true);
    }
    for (const schema_table& t : s.tables) {
        if (t.cle_primaire.empty()) continue;
        std::string nom = t.nom + ".pk_" + t.nom;
        ecrire(f, "pk_sysindexe", {{"table_name", t.nom}, {"name", nom}, {"col1", t.cle_primaire[0]}});
        ecrire(f, "pidx_sysindexe", {{"name", nom}, {"owner", "dbo"}, {"table_name", t.nom}, {"unique", "1"}, {"clust", "1"}});
    }
    int id = 1000;
    for (const schema_table& t : s.tables)
        for (const schema_cle_etrangere& k : t.cles_etrangeres)
            ecrire(f, "fk_sysreference", {{"c_tab_name", t.nom}, {"name", k.nom + "." + std::to_string(++id)},
                                          {"parent_owner", "dbo"}, {"p_tab_name", k.reference},
                                          {"delete_action", "0"}, {"update_action", "0"}, {"col1", k.colonnes[0]}});
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s schema.json [runs] [script] [image]\n", argv[0]);
        return 2;
    }
    std::string json = argv[1];
    int essais = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::string script = argc > 3 ? argv[3] : "";
    std::string image = argc > 4 ? argv[4] : "";
    /* One file per process: two runs on one machine must not write over each other's input. */
    std::string fichier =
        (std::filesystem::temp_directory_path() / ("bench_reverse_" + std::to_string(getpid()) + ".txt")).string();
    int statut = bench_dans_le_programme("bench_reverse", [&] {
        cibles_dossier_poser(QOR_BIN_DIR_PARENT);
        cible_mode_lot(1);
        schema_json s = schema_lire(json);
        extraction_ecrire(s, fichier);
        long avant = memoire_max_ko();
        std::vector<double> temps, cpu;
        ii schema{};
        for (int i = 0; i < essais; ++i) {
            double c0 = processeur();
            auto t0 = horloge::now();
            if (!cible_reverse_fichier(fichier.c_str(), 0, nullptr, &schema)) throw std::runtime_error("reverse failed");
            temps.push_back(depuis(t0));
            cpu.push_back(processeur() - c0);
        }
        if (!script.empty() && ddl_generer_fichier(data_base_courante(qor_ctx()), &schema, script.c_str()) != 0)
            throw std::runtime_error("forward engineering of the reversed schema failed");
        if (!image.empty()) {
            bd_base* db = data_base_courante(qor_ctx());
            ii projet{};
            bd_get_ii_projet_from_ii(db, &projet, &schema);
            bd_selection sel{};
            bd_select_begin(db, &sel);
            bd_select_one(&sel, &projet, 1);
            ::fichier* f = fic_ouvrir_nom(qor_ctx(), image.c_str(), FIC_CREER);
            bd_sauver(db, f, 0, 0, &sel, nullptr);
            fic_fermer(qor_ctx(), f);
            bd_select_end(&sel);
        }
        std::vector<double> tri = temps;
        std::sort(tri.begin(), tri.end());
        std::printf("tables %zu, columns %zu, extraction file %ju bytes\n", s.tables.size(), s.nb_colonnes(),
                    std::uintmax_t(std::filesystem::file_size(fichier)));
        for (size_t i = 0; i < temps.size(); ++i) std::printf("reverse engineering: %.3f s (processor %.3f s)\n", temps[i], cpu[i]);
        std::vector<double> tri_cpu = cpu;
        std::sort(tri_cpu.begin(), tri_cpu.end());
        std::printf("median processor time %.3f s\n", tri_cpu[tri_cpu.size() / 2]);
        std::printf("median %.3f s\n", tri[tri.size() / 2]);
        std::printf("peak resident memory: %ld MB before the runs, %ld MB at the end\n", avant / 1024,
                    memoire_max_ko() / 1024);
    });
    std::error_code ignore;
    std::filesystem::remove(fichier, ignore);
    return statut;
}
