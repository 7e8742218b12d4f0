/*
** bench/bench_sql_fetch.cpp  --  what the SQL call layer costs over the driver manager it wraps
**
** Fetches the same 100,000 rows (an integer, a 30-character text and a
** real, into bound columns) from the private PostgreSQL that scripts/pg
** starts, once through the layer and once through a plain loop over the
** driver manager's own functions, row by row and then by rowsets of 100,
** each going first every other run so that the server's caches favour neither.  Prints
** the shortest time of each (the machine may be shared) for the whole query
** and for the fetch loop alone, and the layer's extra cost: the layer should
** cost under 10% more.
**
**   eval "$(scripts/pg start)"; build/bench/bench_sql_fetch [rows, 100000] [runs, 7]; scripts/pg stop
*/
#include "repository/sql/dc.h"   /* before the driver manager's headers, whose macros share its names */

#include "platform/base/edc.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

using horloge = std::chrono::steady_clock;

constexpr int ROWSET = 100;

struct lignes {
    SQLINTEGER id[ROWSET];
    char nom[ROWSET][31];
    double prix[ROWSET];
    SQLLEN l_id[ROWSET], l_nom[ROWSET], l_prix[ROWSET];
    SQLUSMALLINT statuts[ROWSET];
};

std::string env(const char* n)
{
    const char* v = std::getenv(n);
    return v ? v : "";
}

std::string pilote_psql()
{
    for (const char* d : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc", "/usr/lib/odbc"}) {
        std::string f = std::string(d) + "/psqlodbca.so";
        if (FILE* x = std::fopen(f.c_str(), "r")) {
            std::fclose(x);
            return f;
        }
    }
    return "";
}

const char* requete = "SELECT id, nom, prix FROM bench_fetch ORDER BY id";

/* ---- through the layer ---- */

struct couche {
    sql_env* henv = nullptr;
    sql_connexion* hdbc = nullptr;
    bool ouvrir(contexte_module* ctx, const std::string& chaine)
    {
        dc_config config;
        config.pilotes = 1;
        dc_init(ctx, &config);
        if (sql_alloc_env(ctx, &henv) < 0 || sql_alloc_connect(henv, &hdbc) < 0) return false;
        char sortie[512];
        int16_t l = 0;
        return sql_driver_connect(hdbc, 0, chaine.c_str(), SQL_NTS, sortie, sizeof sortie, &l, SQL_DRIVER_NOPROMPT) >= 0;
    }
    long lire(lignes& b, int rowset, double* ms_boucle)
    {
        sql_stmt* s = nullptr;
        sql_alloc_stmt(hdbc, &s);
        if (rowset > 1) sql_set_stmt_option(s, SQL_ROWSET_SIZE, sql_ulen(rowset));
        sql_exec_direct(s, requete, SQL_NTS);
        sql_bind_col(s, 1, SQL_C_SLONG, b.id, sizeof b.id[0], b.l_id);
        sql_bind_col(s, 2, SQL_C_CHAR, b.nom, sizeof b.nom[0], b.l_nom);
        sql_bind_col(s, 3, SQL_C_DOUBLE, b.prix, sizeof b.prix[0], b.l_prix);
        auto t = horloge::now();
        long n = 0;
        if (rowset > 1) {
            sql_ulen nb = 0;
            while (sql_extended_fetch(s, SQL_FETCH_NEXT, 0, &nb, b.statuts) == SQL_SUCCESS) n += long(nb);
        } else {
            while (sql_fetch(s) == SQL_SUCCESS) ++n;
        }
        *ms_boucle = std::chrono::duration<double, std::milli>(horloge::now() - t).count();
        sql_free_stmt(s, SQL_DROP);
        return n;
    }
};

/* ---- the plain loop ---- */

struct brut {
    SQLHENV henv = nullptr;
    SQLHDBC hdbc = nullptr;
    bool ouvrir(const std::string& chaine)
    {
        SQLAllocEnv(&henv);
        SQLAllocConnect(henv, &hdbc);
        SQLCHAR sortie[512];
        SQLSMALLINT l = 0;
        return SQL_SUCCEEDED(SQLDriverConnect(hdbc, nullptr, (SQLCHAR*)chaine.c_str(), SQL_NTS, sortie, sizeof sortie,
                                              &l, SQL_DRIVER_NOPROMPT));
    }
    long lire(lignes& b, int rowset, double* ms_boucle)
    {
        SQLHSTMT s = nullptr;
        SQLAllocStmt(hdbc, &s);
        if (rowset > 1) SQLSetStmtOption(s, SQL_ROWSET_SIZE, SQLULEN(rowset));
        SQLExecDirect(s, (SQLCHAR*)requete, SQL_NTS);
        SQLBindCol(s, 1, SQL_C_SLONG, b.id, sizeof b.id[0], b.l_id);
        SQLBindCol(s, 2, SQL_C_CHAR, b.nom, sizeof b.nom[0], b.l_nom);
        SQLBindCol(s, 3, SQL_C_DOUBLE, b.prix, sizeof b.prix[0], b.l_prix);
        auto t = horloge::now();
        long n = 0;
        if (rowset > 1) {
            SQLULEN nb = 0;
            while (SQLExtendedFetch(s, SQL_FETCH_NEXT, 0, &nb, b.statuts) == SQL_SUCCESS) n += long(nb);
        } else {
            while (SQLFetch(s) == SQL_SUCCESS) ++n;
        }
        *ms_boucle = std::chrono::duration<double, std::milli>(horloge::now() - t).count();
        SQLFreeStmt(s, SQL_DROP);
        return n;
    }
    void executer(const std::string& texte)
    {
        SQLHSTMT s = nullptr;
        SQLAllocStmt(hdbc, &s);
        SQLRETURN r = SQLExecDirect(s, (SQLCHAR*)texte.c_str(), SQL_NTS);
        if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) std::fprintf(stderr, "failed: %s\n", texte.c_str());
        SQLFreeStmt(s, SQL_DROP);
    }
};

double mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    long nb = argc > 1 ? std::atol(argv[1]) : 100000;
    int tours = argc > 2 ? std::atoi(argv[2]) : 7;
    if (env("QOR_PG_SOCKET").empty()) {
        std::fprintf(stderr, "bench_sql_fetch: no private PostgreSQL; run eval \"$(scripts/pg start)\" first\n");
        return 1;
    }
    std::string pilote = pilote_psql();
    if (pilote.empty()) {
        std::fprintf(stderr, "bench_sql_fetch: the PostgreSQL ODBC driver is not installed (scripts/setup)\n");
        return 1;
    }
    std::string chaine = "DRIVER=" + pilote + ";SERVERNAME=" + env("QOR_PG_SOCKET") + ";PORT=" + env("QOR_PG_PORT") +
                         ";DATABASE=" + env("QOR_PG_BASE") + ";UID=" + env("QOR_PG_UTILISATEUR") +
                         ";PWD=" + env("QOR_PG_MOT_DE_PASSE");

    contexte_module* ctx = edc_init(argc, argv);
    brut b;
    couche c;
    if (!b.ouvrir(chaine) || !c.ouvrir(ctx, chaine)) {
        std::fprintf(stderr, "bench_sql_fetch: cannot connect\n");
        return 1;
    }
    b.executer("DROP TABLE IF EXISTS bench_fetch");
    b.executer("CREATE TABLE bench_fetch (id INTEGER PRIMARY KEY, nom VARCHAR(30), prix DOUBLE PRECISION)");
    b.executer("INSERT INTO bench_fetch SELECT i, 'article ' || lpad(i::text, 20, '0'), i * 1.5 FROM "
               "generate_series(1, " + std::to_string(nb) + ") AS i");
    b.executer("ANALYZE bench_fetch");

    lignes tampon{};
    std::printf("fetching %ld rows (an integer, a text, a real into bound columns), %d runs each\n", nb, tours);
    std::printf("                 whole query (execute and fetch)          fetch loop alone\n");
    std::printf("                 driver manager   layer     extra          driver manager   layer     extra\n");
    for (int rowset : {1, ROWSET}) {
        std::vector<double> t_couche, t_brut, f_couche, f_brut;
        double f = 0;
        c.lire(tampon, rowset, &f);   /* warms the server's caches */
        for (int i = 0; i < tours; ++i) {
            double fb = 0, fc = 0, tb = 0, tc = 0;
            long n1 = 0, n2 = 0;
            /* Each goes first every other run, so that neither always finds the server warmer. */
            for (int k = 0; k < 2; ++k) {
                auto t0 = horloge::now();
                if ((i + k) % 2 == 0) {
                    n1 = b.lire(tampon, rowset, &fb);
                    tb = std::chrono::duration<double, std::milli>(horloge::now() - t0).count();
                } else {
                    n2 = c.lire(tampon, rowset, &fc);
                    tc = std::chrono::duration<double, std::milli>(horloge::now() - t0).count();
                }
            }
            if (n1 != nb || n2 != nb) {
                std::fprintf(stderr, "bench_sql_fetch: %ld and %ld rows instead of %ld\n", n1, n2, nb);
                return 1;
            }
            t_brut.push_back(tb);
            t_couche.push_back(tc);
            f_brut.push_back(fb);
            f_couche.push_back(fc);
        }
        /* The shortest run is the one the shared machine disturbed least. */
        double mb = *std::min_element(t_brut.begin(), t_brut.end());
        double mc = *std::min_element(t_couche.begin(), t_couche.end());
        double fb = *std::min_element(f_brut.begin(), f_brut.end());
        double fc = *std::min_element(f_couche.begin(), f_couche.end());
        std::printf("%s  %8.1f ms  %8.1f ms  %+6.1f%%      %8.2f ms  %8.2f ms  %+6.1f%%\n",
                    rowset > 1 ? "rowsets of 100" : "row by row    ", mb, mc, (mc - mb) / mb * 100.0, fb, fc,
                    (fc - fb) / fb * 100.0);
        std::printf("   (medians)    %8.1f ms  %8.1f ms\n", mediane(t_brut), mediane(t_couche));
    }
    b.executer("DROP TABLE bench_fetch");
    return 0;
}
