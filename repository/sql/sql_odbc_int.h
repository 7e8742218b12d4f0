/*
** repository/sql/sql_odbc_int.h  --  private to the ODBC pass-through: the driver manager's entry points
**
** The driver manager (unixODBC's libodbc.so.2) is bound by name at run time,
** never linked, so that the program starts without it.  Its prototypes are
** written here with the 64-bit manager's widths (SQLLEN and SQLULEN are 8
** bytes, SQLINTEGER 4, handles pointers); a test checks them against the
** manager's own headers.
**
** Interface:  odbc_h, sql_odbc_entrees, sql_odbc_dm, sql_odbc_erreurs_lire, sql_odbc_*
*/
#pragma once

#include "repository/sql/dc_int.h"

using odbc_h = void*;   /* a handle of the driver manager */
using odbc_ret = int16_t;

/* In the order of the entry list of sql_odbc_lib.cpp. */
struct sql_odbc_entrees {
    odbc_ret (*SQLAllocConnect)(odbc_h, odbc_h*);
    odbc_ret (*SQLAllocEnv)(odbc_h*);
    odbc_ret (*SQLAllocStmt)(odbc_h, odbc_h*);
    odbc_ret (*SQLBindCol)(odbc_h, uint16_t, int16_t, void*, sql_len, sql_len*);
    odbc_ret (*SQLCancel)(odbc_h);
    odbc_ret (*SQLColAttributes)(odbc_h, uint16_t, uint16_t, void*, int16_t, int16_t*, sql_len*);
    odbc_ret (*SQLConnect)(odbc_h, const char*, int16_t, const char*, int16_t, const char*, int16_t);
    odbc_ret (*SQLDescribeCol)(odbc_h, uint16_t, char*, int16_t, int16_t*, int16_t*, sql_ulen*, int16_t*, int16_t*);
    odbc_ret (*SQLDisconnect)(odbc_h);
    odbc_ret (*SQLError)(odbc_h, odbc_h, odbc_h, char*, int32_t*, char*, int16_t, int16_t*);
    odbc_ret (*SQLExecDirect)(odbc_h, const char*, int32_t);
    odbc_ret (*SQLExecute)(odbc_h);
    odbc_ret (*SQLFetch)(odbc_h);
    odbc_ret (*SQLFreeConnect)(odbc_h);
    odbc_ret (*SQLFreeEnv)(odbc_h);
    odbc_ret (*SQLFreeStmt)(odbc_h, uint16_t);
    odbc_ret (*SQLGetCursorName)(odbc_h, char*, int16_t, int16_t*);
    odbc_ret (*SQLNumResultCols)(odbc_h, int16_t*);
    odbc_ret (*SQLPrepare)(odbc_h, const char*, int32_t);
    odbc_ret (*SQLRowCount)(odbc_h, sql_len*);
    odbc_ret (*SQLSetCursorName)(odbc_h, const char*, int16_t);
    odbc_ret (*SQLSetParam)(odbc_h, uint16_t, int16_t, int16_t, sql_ulen, int16_t, void*, sql_len*);
    odbc_ret (*SQLTransact)(odbc_h, odbc_h, uint16_t);
    odbc_ret (*SQLColumns)(odbc_h, const char*, int16_t, const char*, int16_t, const char*, int16_t, const char*,
                           int16_t);
    odbc_ret (*SQLDriverConnect)(odbc_h, void*, const char*, int16_t, char*, int16_t, int16_t*, uint16_t);
    odbc_ret (*SQLGetConnectOption)(odbc_h, uint16_t, void*);
    odbc_ret (*SQLGetData)(odbc_h, uint16_t, int16_t, void*, sql_len, sql_len*);
    odbc_ret (*SQLGetFunctions)(odbc_h, uint16_t, uint16_t*);
    odbc_ret (*SQLGetInfo)(odbc_h, uint16_t, void*, int16_t, int16_t*);
    odbc_ret (*SQLGetStmtOption)(odbc_h, uint16_t, void*);
    odbc_ret (*SQLGetTypeInfo)(odbc_h, int16_t);
    odbc_ret (*SQLParamData)(odbc_h, void**);
    odbc_ret (*SQLPutData)(odbc_h, void*, sql_len);
    odbc_ret (*SQLSetConnectOption)(odbc_h, uint16_t, sql_ulen);
    odbc_ret (*SQLSetStmtOption)(odbc_h, uint16_t, sql_ulen);
    odbc_ret (*SQLSpecialColumns)(odbc_h, uint16_t, const char*, int16_t, const char*, int16_t, const char*, int16_t,
                                  uint16_t, uint16_t);
    odbc_ret (*SQLStatistics)(odbc_h, const char*, int16_t, const char*, int16_t, const char*, int16_t, uint16_t,
                              uint16_t);
    odbc_ret (*SQLTables)(odbc_h, const char*, int16_t, const char*, int16_t, const char*, int16_t, const char*,
                          int16_t);
    odbc_ret (*SQLBrowseConnect)(odbc_h, const char*, int16_t, char*, int16_t, int16_t*);
    odbc_ret (*SQLColumnPrivileges)(odbc_h, const char*, int16_t, const char*, int16_t, const char*, int16_t,
                                    const char*, int16_t);
    odbc_ret (*SQLDataSources)(odbc_h, uint16_t, char*, int16_t, int16_t*, char*, int16_t, int16_t*);
    odbc_ret (*SQLDescribeParam)(odbc_h, uint16_t, int16_t*, sql_ulen*, int16_t*, int16_t*);
    odbc_ret (*SQLExtendedFetch)(odbc_h, uint16_t, sql_len, sql_ulen*, uint16_t*);
    odbc_ret (*SQLForeignKeys)(odbc_h, const char*, int16_t, const char*, int16_t, const char*, int16_t, const char*,
                               int16_t, const char*, int16_t, const char*, int16_t);
    odbc_ret (*SQLMoreResults)(odbc_h);
    odbc_ret (*SQLNativeSql)(odbc_h, const char*, int32_t, char*, int32_t, int32_t*);
    odbc_ret (*SQLNumParams)(odbc_h, int16_t*);
    odbc_ret (*SQLParamOptions)(odbc_h, sql_ulen, sql_ulen*);
    odbc_ret (*SQLPrimaryKeys)(odbc_h, const char*, int16_t, const char*, int16_t, const char*, int16_t);
    odbc_ret (*SQLProcedureColumns)(odbc_h, const char*, int16_t, const char*, int16_t, const char*, int16_t,
                                    const char*, int16_t);
    odbc_ret (*SQLProcedures)(odbc_h, const char*, int16_t, const char*, int16_t, const char*, int16_t);
    odbc_ret (*SQLSetPos)(odbc_h, sql_ulen, uint16_t, uint16_t);
    odbc_ret (*SQLSetScrollOptions)(odbc_h, uint16_t, sql_len, uint16_t);
    odbc_ret (*SQLTablePrivileges)(odbc_h, const char*, int16_t, const char*, int16_t, const char*, int16_t);
    odbc_ret (*SQLBindParameter)(odbc_h, uint16_t, int16_t, int16_t, int16_t, sql_ulen, int16_t, void*, sql_len,
                                 sql_len*);
};
constexpr int SQL_ODBC_NB_ENTREES = 55;
static_assert(sizeof(sql_odbc_entrees) == SQL_ODBC_NB_ENTREES * sizeof(void*), "one word per entry");

/* The bound entries; valid while the driver manager is loaded. */
extern sql_odbc_entrees sql_odbc_dm;

/* Moves the driver manager's records of the last call to the queue of the
** most specific layer handle given; answers `code` unchanged. */
sql_retour sql_odbc_erreurs_lire(contexte_module* ctx, sql_env* env, sql_connexion* c, sql_stmt* s, sql_retour code);

/* The driver manager's handles in the layer's records. */
inline odbc_h& odbc_env(sql_env* e) { return e->pilote_odbc[0]; }
inline odbc_h& odbc_dbc(sql_connexion* c) { return c->donnees[0]; }
inline odbc_h& odbc_stmt(sql_stmt* s) { return s->donnees[0]; }

sql_retour sql_odbc_connect(sql_connexion* c, const char* dsn, int16_t dsn_len, const char* uid, int16_t uid_len,
                            const char* pwd, int16_t pwd_len);
/* Gives the connection a driver-manager handle when it has none (another
** driver's resources are released first). */
sql_retour sql_odbc_connexion_assurer(sql_connexion* c);

/* Data sources listed in a private profile file, and the connection to them. */
sql_retour sql_odbc_profil_sources(sql_env* env, char* dsn, int16_t dsn_max, int16_t* dsn_len, char* description,
                                   int16_t descr_max, int16_t* descr_len);
sql_retour sql_odbc_profil_connect(sql_connexion* c, uint32_t fenetre, const char* conn_in, int16_t len_in,
                                   char* conn_out, int16_t max_out, int16_t* len_out, uint16_t completion);
