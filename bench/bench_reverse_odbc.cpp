/*
** bench/bench_reverse_odbc.cpp  --  live reverse engineering of a generated schema loaded into PostgreSQL
**
**     python3 ../shared/bench/genschema.py 2000 /tmp/s2000       # also 200 and 20000
**     eval "$(scripts/pg start)"
**     build/bench/bench_reverse_odbc /tmp/s200/schema.sql /tmp/s2000/schema.sql
**     scripts/pg stop "$QOR_PG_DOSSIER"
**
** For each schema.sql: loads it into a schema of its own in the private
** PostgreSQL (through the SQL layer and the PostgreSQL ODBC driver), then,
** inside the program, times the live reverse alone (qor_nosql's catalogue
** queries through the ODBC catalogue functions, into a new model, the
** host's passes and the commit).  Prints the tables, columns, keys and
** indexes the model got, the reverse's wall and processor time (the rest
** is the server's), the peak resident memory before and after, and each
** figure's growth per tenfold of tables.
**
** With QOR_BENCH_LISTE=1 the scope lists every table by name and leaves the
** last one out, as the wizard does when one table is unselected: the tables
** and their columns are then read one call per table.
*/
#include "bench/programme_bench.h"
#include "tests/targets/nosql/nosql_essai.h"

#include "platform/base/erreur.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using horloge = std::chrono::steady_clock;

long memoire_max_ko()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

/* Processor time of the whole process, every thread included. */
double processeur_s()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string pilote_pg()
{
    for (const char* d : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc", "/usr/lib/odbc"}) {
        std::string p = std::string(d) + "/psqlodbca.so";
        if (std::filesystem::exists(p)) return p;
    }
    throw std::runtime_error("the PostgreSQL ODBC driver (odbc-postgresql) is not installed");
}

std::string chaine()
{
    auto v = [](const char* n) { const char* s = std::getenv(n); return std::string(s ? s : ""); };
    if (v("QOR_PG_SOCKET").empty()) throw std::runtime_error("no private PostgreSQL: eval \"$(scripts/pg start)\" first");
    return "DRIVER=" + pilote_pg() + ";SERVERNAME=" + v("QOR_PG_SOCKET") + ";PORT=" + v("QOR_PG_PORT") +
           ";DATABASE=" + v("QOR_PG_BASE") + ";UID=" + v("QOR_PG_UTILISATEUR") + ";PWD=" + v("QOR_PG_MOT_DE_PASSE");
}

size_t compter(bd_base* b, const ii& o, const char* c, const char* a)
{
    size_t n = 0;
    ii_enum e;
    ii x{};
    ii_enum_debut(b, &e, 0, &o, nosql_essai::attr(c, a), &x);
    while (ii_enum_suivant(&e)) n++;
    ii_enum_fin(&e);
    return n;
}

struct mesure {
    size_t tables = 0, colonnes = 0, cles = 0;
    double secondes = 0, processeur = 0;
    long avant_ko = 0, apres_ko = 0;
};

mesure mesurer(const std::string& fichier, int rang)
{
    std::ifstream in(fichier, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + fichier);
    std::stringstream ss;
    ss << in.rdbuf();
    nosql_essai::connexion cx(chaine());
    if (!cx.c) throw std::runtime_error("connection: " + cx.erreur);
    std::string schema = "bench_odbc_" + std::to_string(::getpid()) + "_" + std::to_string(rang);
    auto executer = [&](const std::string& s) {
        std::string e = cx.executer(s);
        if (!e.empty()) throw std::runtime_error("loading " + fichier + ": " + e);
    };
    executer("CREATE SCHEMA " + schema);
    executer("SET search_path TO " + schema);
    /* A thousand statements a transaction: the server's lock table holds a
    ** few thousand objects a transaction, fewer than a 20,000-table schema. */
    std::istringstream lignes(ss.str());
    std::string lot, ligne;
    size_t nb = 0;
    auto envoyer = [&] {
        if (!lot.empty()) executer(lot);
        sql_transact(cx.env, cx.c, SQL_COMMIT);
        lot.clear();
        nb = 0;
    };
    while (std::getline(lignes, ligne)) {
        lot += ligne;
        lot += '\n';
        if (!ligne.empty() && ligne.back() == ';' && ++nb == 1000) envoyer();
    }
    envoyer();
    a_la_sortie nettoyer([&] {
        cx.executer("DROP SCHEMA " + schema + " CASCADE");
        sql_transact(cx.env, cx.c, SQL_COMMIT);
    });
    hmem portee = 0;
    const char* liste = std::getenv("QOR_BENCH_LISTE");
    if (liste && *liste == '1') {
        std::vector<std::pair<std::string, bool>> tables;
        std::regex creer(R"(CREATE TABLE ([A-Za-z_][A-Za-z0-9_]*))");
        std::string texte = ss.str();
        for (std::sregex_iterator it(texte.begin(), texte.end(), creer), fin; it != fin; ++it)
            tables.push_back({(*it)[1].str(), true});
        if (!tables.empty()) tables.back().second = false;
        portee = nosql_essai::portee_creer({{schema, false, tables}});
    } else {
        portee = nosql_essai::portee_creer({{schema, true, {}}});
    }
    mesure m;
    m.avant_ko = memoire_max_ko();
    ii racine{};
    auto t0 = horloge::now();
    double p0 = processeur_s();
    if (!nosql_essai::reverse_direct(128, cx.c, portee, 0, &racine)) throw std::runtime_error("reverse failed");
    m.secondes = std::chrono::duration<double>(horloge::now() - t0).count();
    m.processeur = processeur_s() - p0;
    m.apres_ko = memoire_max_ko();
    bd_base* b = data_base_courante(qor_ctx());
    ii_enum e;
    ii t{};
    ii_enum_debut(b, &e, 0, &racine, nosql_essai::attr("repres_velq", "les_table"), &t);
    while (ii_enum_suivant(&e)) {
        m.tables++;
        m.colonnes += compter(b, t, "table", "les_colonne");
        m.cles += compter(b, t, "table", "les_combinaison");
    }
    ii_enum_fin(&e);
    return m;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s schema.sql...\n", argv[0]);
        return 2;
    }
    std::vector<std::string> fichiers(argv + 1, argv + argc);
    int statut = bench_dans_le_programme("bench_reverse_odbc", [&] {
        std::filesystem::path dossier = std::filesystem::temp_directory_path() / ("bench_odbc_" + std::to_string(::getpid()));
        nosql_essai::dossier_cibles(QOR_BIN_DIR_PARENT, dossier);
        cible_mode_lot(1);
        std::vector<mesure> ms;
        for (size_t i = 0; i < fichiers.size(); i++) {
            mesure m = mesurer(fichiers[i], int(i));
            std::printf("%s: %zu tables, %zu columns, %zu keys and index keys; live reverse %.3f s "
                        "(processor %.3f s); peak resident memory %ld MB before, %ld MB after\n",
                        fichiers[i].c_str(), m.tables, m.colonnes, m.cles, m.secondes, m.processeur,
                        m.avant_ko / 1024, m.apres_ko / 1024);
            std::fflush(stdout);
            ms.push_back(m);
        }
        for (size_t i = 1; i < ms.size(); i++) {
            double f = std::log10(double(ms[i].tables) / double(ms[i - 1].tables));
            if (f <= 0) continue;
            std::printf("growth per tenfold of tables (%zu -> %zu): time x%.1f\n", ms[i - 1].tables, ms[i].tables,
                        std::pow(ms[i].secondes / ms[i - 1].secondes, 1 / f));
        }
        std::filesystem::remove_all(dossier);
    });
    return statut;
}
