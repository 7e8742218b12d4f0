/*
** repository/sql/sql_odbc_lib.cpp  --  the client libraries, bound by name at run time
**
** The program starts and works without any client library: a missing one is
** not an error when the libraries are loaded, it shows when an environment
** is allocated, as the driver's "not installed" record (Z1001, Z1003, Z1004)
** on the environment's queue, and the driver stays out of the loaded mask.
**
** On this platform the driver manager is unixODBC's libodbc.so.2, bound by
** name (the export ordinals of other platforms mean nothing here).  The
** Sybase client is FreeTDS, whose CT-Lib carries the CS-Lib entries too.
** The Oracle 7 client has no Linux build: its names are looked for beside
** the program, where a stand-in would be installed.
**
** Interface (dc_int.h):      sql_odbc_hooks, sql_ora_hooks, sql_syb_hooks, sql_odbc_lib_nommer,
**                            sql_ora_entrees, sql_syb_entrees_cs, sql_syb_entrees_ct
** Interface (sql_odbc_int.h): sql_odbc_dm
*/
#include "repository/sql/sql_odbc_int.h"

#include "platform/base/fic_lib.h"

#include <dlfcn.h>
#include <string>

sql_odbc_entrees sql_odbc_dm;

namespace {

const char* const noms_odbc[SQL_ODBC_NB_ENTREES] = {
    "SQLAllocConnect", "SQLAllocEnv", "SQLAllocStmt", "SQLBindCol", "SQLCancel", "SQLColAttributes",
    "SQLConnect", "SQLDescribeCol", "SQLDisconnect", "SQLError", "SQLExecDirect", "SQLExecute", "SQLFetch",
    "SQLFreeConnect", "SQLFreeEnv", "SQLFreeStmt", "SQLGetCursorName", "SQLNumResultCols", "SQLPrepare",
    "SQLRowCount", "SQLSetCursorName", "SQLSetParam", "SQLTransact", "SQLColumns", "SQLDriverConnect",
    "SQLGetConnectOption", "SQLGetData", "SQLGetFunctions", "SQLGetInfo", "SQLGetStmtOption", "SQLGetTypeInfo",
    "SQLParamData", "SQLPutData", "SQLSetConnectOption", "SQLSetStmtOption", "SQLSpecialColumns",
    "SQLStatistics", "SQLTables", "SQLBrowseConnect", "SQLColumnPrivileges", "SQLDataSources",
    "SQLDescribeParam", "SQLExtendedFetch", "SQLForeignKeys", "SQLMoreResults", "SQLNativeSql", "SQLNumParams",
    "SQLParamOptions", "SQLPrimaryKeys", "SQLProcedureColumns", "SQLProcedures", "SQLSetPos",
    "SQLSetScrollOptions", "SQLTablePrivileges", "SQLBindParameter",
};

const char* const noms_oci[] = {"obndrn", "ocan",  "oclose", "ocof",  "ocom",   "ocon",  "odefin", "odescr", "oerhms",
                                "oexfet", "oexn",  "ofen",   "ologof", "oopen", "oopt",  "oparse", "orlon",  "orol"};
/* Our stand-in over SQLite first (platform/oci7), then the client's own names. */
const char* const fichiers_oci[] = {"libqor_oci7.so", "ociw32.dll", "ora73.dll", "ora72.dll", "ora71.dll", "ora7nt.dll"};
void* entrees_oci[sizeof noms_oci / sizeof *noms_oci];

const char* const noms_cs[] = {"cs_config", "cs_convert", "cs_ctx_alloc", "cs_ctx_drop", "cs_dt_crack",
                               "cs_dt_info", "cs_loc_alloc", "cs_loc_drop", "cs_locale"};
const char* const noms_ct[] = {"ct_bind",      "ct_callback", "ct_cancel",     "ct_capability", "ct_close",
                               "ct_cmd_alloc", "ct_cmd_drop", "ct_command",    "ct_con_alloc",  "ct_con_drop",
                               "ct_con_props", "ct_config",   "ct_connect",    "ct_cursor",     "ct_data_info",
                               "ct_exit",      "ct_fetch",    "ct_get_data",   "ct_init",       "ct_options",
                               "ct_param",     "ct_res_info", "ct_results",    "ct_send",       "ct_send_data"};
constexpr const char* FICHIER_CS = "libct.so.4";
constexpr const char* FICHIER_CT = "libct.so.4";
void* entrees_cs[sizeof noms_cs / sizeof *noms_cs];
void* entrees_ct[sizeof noms_ct / sizeof *noms_ct];

std::string& nom_dm()
{
    static std::string n = "libodbc.so.2";
    return n;
}

/* sys_load_library takes {file, entry 1 ... entry n}. */
template <size_t N>
void* charger(contexte_module* ctx, const char* fichier, const char* const (&noms)[N], void** entrees)
{
    const char* liste[N + 1];
    liste[0] = fichier;
    for (size_t i = 0; i < N; ++i) liste[i + 1] = noms[i];
    return sys_load_library(ctx, liste, int(N), entrees);
}

dc_contexte* dc_de(contexte_module* ctx) { return dc_contexte_de(ctx); }

/* ---- ODBC ---- */

/* The driver manager and its installer library keep caches (the parsed
** ini files, the drivers' list) in their globals and never free them:
** unmapped by the last unload, that memory is lost.  They stay mapped for
** the life of the process; the layer's own load and unload still pair up. */
void garder_en_memoire(const char* fichier)
{
    if (fichier && *fichier) dlopen(fichier, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

void odbc_charger(contexte_module* ctx)
{
    dc_contexte* dc = dc_de(ctx);
    dc->lib_odbc = charger(ctx, nom_dm().c_str(), noms_odbc, reinterpret_cast<void**>(&sql_odbc_dm));
    if (dc->lib_odbc) {
        garder_en_memoire(fic_library_chemin(dc->lib_odbc));
        garder_en_memoire("libodbcinst.so.2");
    }
}

void odbc_liberer(contexte_module* ctx)
{
    dc_contexte* dc = dc_de(ctx);
    if (!dc->lib_odbc) return;
    fic_unload_library(ctx, dc->lib_odbc);
    dc->lib_odbc = nullptr;
    sql_odbc_dm = {};
}

sql_retour verifier(sql_env** henv, void* lib, const char* etat)
{
    if (lib) return SQL_SUCCESS;
    return sql_erreur_poster(&(*henv)->erreurs, etat, 0, nullptr, 0);
}

sql_retour odbc_verifier(sql_env** henv) { return verifier(henv, dc_de((*henv)->ctx)->lib_odbc, "Z1001"); }

sql_retour odbc_env_allouer(sql_env** henv)
{
    sql_retour code = odbc_verifier(henv);
    if (code < 0) return code;
    sql_env* env = *henv;
    code = sql_odbc_dm.SQLAllocEnv(&odbc_env(env));
    /* A failed SQLAllocEnv has no environment to ask: its records are the context's. */
    return sql_odbc_erreurs_lire(env->ctx, nullptr, nullptr, nullptr, code);
}

sql_retour odbc_env_liberer(sql_env* env)
{
    if (env->profil_cles) {
        dc_liberer(env->ctx, env->profil_cles);
        env->profil_cles = 0;
    }
    sql_retour code = sql_odbc_dm.SQLFreeEnv(odbc_env(env));
    code = sql_odbc_erreurs_lire(env->ctx, env, nullptr, nullptr, code);
    if (code < 0) return code;
    odbc_env(env) = nullptr;
    return SQL_SUCCESS;
}

/* ---- Oracle 7 ---- */

void ora_charger(contexte_module* ctx)
{
    dc_contexte* dc = dc_de(ctx);
    for (const char* f : fichiers_oci)
        if ((dc->lib_oracle = charger(ctx, f, noms_oci, entrees_oci))) return;
}

void ora_liberer(contexte_module* ctx)
{
    dc_contexte* dc = dc_de(ctx);
    if (dc->lib_oracle) fic_unload_library(ctx, dc->lib_oracle);
    dc->lib_oracle = nullptr;
}

/* A native driver counts as present only with its client library and its
** driver table: until the driver is built in, its environment is refused
** with the same "not installed" record. */
sql_retour natif_env_allouer(sql_env** henv, uint32_t flag, void* lib, const char* etat)
{
    sql_retour code = verifier(henv, lib, etat);
    if (code < 0) return code;
    const sql_pilote_registre* r = dc_registre_flag(flag);
    if (!r || !r->table) return sql_erreur_poster(&(*henv)->erreurs, etat, 0, nullptr, 0);
    return SQL_SUCCESS;
}

sql_retour ora_env_allouer(sql_env** henv)
{
    return natif_env_allouer(henv, DC_ORACLE, dc_de((*henv)->ctx)->lib_oracle, "Z1003");
}

/* ---- Sybase System 10 ---- */

void syb_charger(contexte_module* ctx)
{
    dc_contexte* dc = dc_de(ctx);
    dc->lib_cslib = charger(ctx, FICHIER_CS, noms_cs, entrees_cs);
    if (!dc->lib_cslib) return;
    dc->lib_ctlib = charger(ctx, FICHIER_CT, noms_ct, entrees_ct);
    if (!dc->lib_ctlib) {
        fic_unload_library(ctx, dc->lib_cslib);
        dc->lib_cslib = nullptr;
    }
}

void syb_liberer(contexte_module* ctx)
{
    dc_contexte* dc = dc_de(ctx);
    if (dc->lib_ctlib) fic_unload_library(ctx, dc->lib_ctlib);
    if (dc->lib_cslib) fic_unload_library(ctx, dc->lib_cslib);
    dc->lib_ctlib = dc->lib_cslib = nullptr;
}

sql_retour syb_env_allouer(sql_env** henv)
{
    dc_contexte* dc = dc_de((*henv)->ctx);
    sql_retour code =
        natif_env_allouer(henv, DC_SYBASE, dc->lib_cslib && dc->lib_ctlib ? dc->lib_ctlib : nullptr, "Z1004");
    if (code < 0) return code;
    return sql_syb_env_allouer(*henv);
}

sql_retour syb_env_liberer(sql_env* env) { return sql_syb_env_liberer(env); }

sql_retour natif_env_liberer(sql_env*) { return SQL_SUCCESS; }

} // namespace

const sql_pilote_hooks sql_odbc_hooks = {odbc_charger, odbc_liberer, odbc_env_allouer, odbc_env_liberer};
const sql_pilote_hooks sql_ora_hooks = {ora_charger, ora_liberer, ora_env_allouer, natif_env_liberer};
const sql_pilote_hooks sql_syb_hooks = {syb_charger, syb_liberer, syb_env_allouer, syb_env_liberer};

void sql_odbc_lib_nommer(const char* nom) { nom_dm() = nom ? nom : "libodbc.so.2"; }

void* const* sql_ora_entrees() { return entrees_oci; }
void* const* sql_syb_entrees_cs() { return entrees_cs; }
void* const* sql_syb_entrees_ct() { return entrees_ct; }
