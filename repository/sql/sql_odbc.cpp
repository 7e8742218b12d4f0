/*
** repository/sql/sql_odbc.cpp  --  the ODBC pass-through driver: each slot is the driver manager's function
**
** Each slot replaces the layer's handle by the driver manager's (the first
** word of the record's driver data area), calls the same-named function,
** and, when the code is neither 0 nor 100, moves the manager's records to
** the layer's queue of that handle.  A fetch that succeeds costs one call
** more than the manager's own.
**
** Interface (dc_int.h):       sql_odbc_table
** Interface (sql_odbc_int.h): sql_odbc_erreurs_lire, sql_odbc_connect, sql_odbc_connexion_assurer
*/
#include "repository/sql/sql_odbc_int.h"

#include <algorithm>

namespace {

// Both overloads climb the parent links (statement, connection, environment) to the context, so
// those links must be set before an error can be read through this record.
inline contexte_module* ctx_de(sql_stmt* s) { return s->connexion->env->ctx; }
inline contexte_module* ctx_de(sql_connexion* c) { return c->env->ctx; }

// The callers fetch f from the bound table on each call and pass the remaining arguments on
// unchanged. The layer's statement is swapped for the manager's handle here, so a slot never hands
// a layer pointer to the manager.
template <class F, class... A>
inline sql_retour sur_stmt(sql_stmt* s, F f, A... a)
{
    sql_retour r = f(odbc_stmt(s), a...);
    // Neither code needs the manager's records read, which keeps the common path, such as a long
    // run of fetches, down to one manager call.
    if (r == SQL_SUCCESS || r == SQL_NO_DATA_FOUND) return r;
    // Codes such as SQL_SUCCESS_WITH_INFO and SQL_NEED_DATA come here as well as failures. The
    // records land on the statement's queue and the code comes back as it was, so a warning stays
    // a warning.
    return sql_odbc_erreurs_lire(ctx_de(s), nullptr, nullptr, s, r);
}

// Connection counterpart of sur_stmt: same filter, but the records go to the connection's queue.
template <class F, class... A>
inline sql_retour sur_dbc(sql_connexion* c, F f, A... a)
{
    sql_retour r = f(odbc_dbc(c), a...);
    if (r == SQL_SUCCESS || r == SQL_NO_DATA_FOUND) return r;
    return sql_odbc_erreurs_lire(ctx_de(c), nullptr, c, nullptr, r);
}

// Returns a reference, not a copy: the table is filled when the manager is loaded and zeroed when
// it is released, and each slot must see its present state.
const sql_odbc_entrees& dm() { return sql_odbc_dm; }

sql_retour alloc_connect(sql_env* env, sql_connexion** c)
{
    // The manager writes its handle straight into the first data word, so *c must already point to
    // a layer record.
    sql_retour r = dm().SQLAllocConnect(odbc_env(env), &odbc_dbc(*c));
    // The new connection has no usable manager handle if the call failed, so the records are asked
    // of the environment and queued there.
    r = sql_odbc_erreurs_lire(env->ctx, env, nullptr, nullptr, r);
    // The slot table is attached only on success, so a failed allocation leaves the record's table
    // as it was.
    if (r >= 0) (*c)->table = &sql_odbc_table;
    return r;
}

sql_retour alloc_stmt(sql_connexion* c, sql_stmt** s)
{
    sql_retour r = dm().SQLAllocStmt(odbc_dbc(c), &odbc_stmt(*s));
    // As in alloc_connect, the records belong to the parent: a statement that was not allocated
    // cannot be asked for its errors.
    r = sql_odbc_erreurs_lire(ctx_de(c), nullptr, c, nullptr, r);
    if (r >= 0) (*s)->table = &sql_odbc_table;
    return r;
}

// The driver keeps the addresses of tampon and ind and writes to them at each later fetch, so both
// must outlive the binding, not just this call.
sql_retour bind_col(sql_stmt* s, uint16_t col, int16_t type, void* tampon, sql_len taille, sql_len* ind)
{
    return sur_stmt(s, dm().SQLBindCol, col, type, tampon, taille, ind);
}

// The value and its indicator are read when the statement is executed, not here, so v and ind must
// stay valid until then.
sql_retour bind_parameter(sql_stmt* s, uint16_t p, int16_t sens, int16_t tc, int16_t ts, sql_ulen prec, int16_t ech,
                          void* v, sql_len taille, sql_len* ind)
{
    return sur_stmt(s, dm().SQLBindParameter, p, sens, tc, ts, prec, ech, v, taille, ind);
}

sql_retour cancel(sql_stmt* s) { return sur_stmt(s, dm().SQLCancel); }

sql_retour col_attributes(sql_stmt* s, uint16_t col, uint16_t att, void* t, int16_t max, int16_t* l, sql_len* v)
{
    return sur_stmt(s, dm().SQLColAttributes, col, att, t, max, l, v);
}

sql_retour describe_col(sql_stmt* s, uint16_t col, char* nom, int16_t max, int16_t* l, int16_t* type, sql_ulen* prec,
                        int16_t* ech, int16_t* nul)
{
    return sur_stmt(s, dm().SQLDescribeCol, col, nom, max, l, type, prec, ech, nul);
}

sql_retour disconnect(sql_connexion* c)
{
    // The connection string noted by driver_connect is dropped before the manager is called, so it
    // is gone even if the disconnect is refused.
    sql_lot_chaine_oublier(c);
    return sur_dbc(c, dm().SQLDisconnect);
}

// Fills the table's error slot. The other slots have already moved the manager's records to the
// layer's queues, so there is nothing left to fetch; the output arguments are not written.
sql_retour sans_erreurs(sql_env*, sql_connexion*, sql_stmt*, char*, int32_t*, char*, int16_t, int16_t*) { return SQL_SUCCESS; }

sql_retour exec_direct(sql_stmt* s, const char* t, int32_t l) { return sur_stmt(s, dm().SQLExecDirect, t, l); }
sql_retour execute(sql_stmt* s) { return sur_stmt(s, dm().SQLExecute); }
sql_retour fetch(sql_stmt* s) { return sur_stmt(s, dm().SQLFetch); }

sql_retour free_connect(sql_connexion* c)
{
    sql_lot_chaine_oublier(c);
    sql_retour r = sur_dbc(c, dm().SQLFreeConnect);
    // On a refusal the handle and the driver mark stay, so the connection can still be used or
    // freed again. On success both are cleared, and a later sql_odbc_connexion_assurer sees no
    // driver and allocates a fresh handle.
    if (r >= 0) {
        odbc_dbc(c) = nullptr;
        c->pilote = 0;
    }
    return r;
}

sql_retour free_stmt(sql_stmt* s, uint16_t option) { return sur_stmt(s, dm().SQLFreeStmt, option); }

sql_retour get_cursor_name(sql_stmt* s, char* n, int16_t max, int16_t* l)
{
    return sur_stmt(s, dm().SQLGetCursorName, n, max, l);
}

sql_retour num_result_cols(sql_stmt* s, int16_t* n) { return sur_stmt(s, dm().SQLNumResultCols, n); }
sql_retour prepare(sql_stmt* s, const char* t, int32_t l) { return sur_stmt(s, dm().SQLPrepare, t, l); }
sql_retour row_count(sql_stmt* s, sql_len* n) { return sur_stmt(s, dm().SQLRowCount, n); }
sql_retour set_cursor_name(sql_stmt* s, const char* n, int16_t l) { return sur_stmt(s, dm().SQLSetCursorName, n, l); }

// The older form of bind_parameter: it carries neither a direction nor a buffer size. The
// addresses are kept until execution in the same way.
sql_retour set_param(sql_stmt* s, uint16_t p, int16_t tc, int16_t ts, sql_ulen prec, int16_t ech, void* v,
                     sql_len* ind)
{
    return sur_stmt(s, dm().SQLSetParam, p, tc, ts, prec, ech, v, ind);
}

// Written out rather than sent through sur_dbc because the manager takes two handles and either
// may be absent. With an environment alone, the request covers its connections.
sql_retour transact(sql_env* env, sql_connexion* c, uint16_t type)
{
    sql_retour r = dm().SQLTransact(env ? odbc_env(env) : nullptr, c ? odbc_dbc(c) : nullptr, type);
    if (r == SQL_SUCCESS || r == SQL_NO_DATA_FOUND) return r;
    // The connection's queue is preferred when both are given. Without a connection, env must be
    // non-null, since its context and queue are used next.
    if (c) return sql_odbc_erreurs_lire(ctx_de(c), nullptr, c, nullptr, r);
    return sql_odbc_erreurs_lire(env->ctx, env, nullptr, nullptr, r);
}

// Like the other catalogue slots below, this leaves a result set on the statement, read with the
// ordinary fetch calls. The name and length pairs keep the manager's argument order.
sql_retour columns(sql_stmt* s, const char* c1, int16_t l1, const char* c2, int16_t l2, const char* c3, int16_t l3,
                   const char* c4, int16_t l4)
{
    return sur_stmt(s, dm().SQLColumns, c1, l1, c2, l2, c3, l3, c4, l4);
}

sql_retour driver_connect(sql_connexion* c, uint32_t fenetre, const char* in, int16_t len_in, char* out,
                          int16_t max_out, int16_t* len_out, uint16_t completion)
{
    dc_contexte* dc = dc_contexte_de(ctx_de(c));
    // With a profile section configured, the sources come from the private profile file, so the
    // whole connection is handed over before any manager handle is allocated here. data_sources
    // makes the same test, which keeps listing and connecting in agreement.
    if (dc && dc->config.profil_section)
        return sql_odbc_profil_connect(c, fenetre, in, len_in, out, max_out, len_out, completion);
    // The record may have no manager handle yet, or belong to another driver. On failure the
    // records are already on the environment's queue, so the code is just passed up.
    sql_retour r = sql_odbc_connexion_assurer(c);
    if (r < 0) return r;
    /* The manager prompts through a window of its own toolkit, which this
    ** program does not have: it gets no window. */
    r = sur_dbc(c, dm().SQLDriverConnect, nullptr, in, len_in, out, max_out, len_out, completion);
    /* The manager cannot prompt here, so what connected once connects again: batches of catalogue
    ** calls repeat it. */
    if (r >= 0 && r != SQL_NO_DATA_FOUND) sql_lot_chaine_noter(c, in, len_in);
    // SQL_NO_DATA_FOUND is 100, so it passes a test for r >= 0, yet it means no connection was
    // made; that is why the string is not noted for it.
    return r;
}

// No buffer size is passed: v must be large enough for whatever the option returns, an integer or
// a string.
sql_retour get_connect_option(sql_connexion* c, uint16_t o, void* v) { return sur_dbc(c, dm().SQLGetConnectOption, o, v); }

// A value longer than taille gives SQL_SUCCESS_WITH_INFO. Its truncation record is queued and the
// code kept, so the caller can tell that more calls are needed for the rest.
sql_retour get_data(sql_stmt* s, uint16_t col, int16_t type, void* t, sql_len taille, sql_len* ind)
{
    return sur_stmt(s, dm().SQLGetData, col, type, t, taille, ind);
}

// When f asks for all functions at once, e must point to an array of 100 entries rather than a
// single one.
sql_retour get_functions(sql_connexion* c, uint16_t f, uint16_t* e) { return sur_dbc(c, dm().SQLGetFunctions, f, e); }

sql_retour get_info(sql_connexion* c, uint16_t type, void* t, int16_t max, int16_t* l)
{
    return sur_dbc(c, dm().SQLGetInfo, type, t, max, l);
}

sql_retour get_stmt_option(sql_stmt* s, uint16_t o, void* v) { return sur_stmt(s, dm().SQLGetStmtOption, o, v); }
sql_retour get_type_info(sql_stmt* s, int16_t type) { return sur_stmt(s, dm().SQLGetTypeInfo, type); }
// SQL_NEED_DATA is the normal answer while parameters await their data. It is neither 0 nor 100,
// so the error queue is also read, and the code is returned for put_data to follow.
sql_retour param_data(sql_stmt* s, void** v) { return sur_stmt(s, dm().SQLParamData, v); }
sql_retour put_data(sql_stmt* s, void* v, sql_len l) { return sur_stmt(s, dm().SQLPutData, v, l); }
sql_retour set_connect_option(sql_connexion* c, uint16_t o, sql_ulen v) { return sur_dbc(c, dm().SQLSetConnectOption, o, v); }
sql_retour set_stmt_option(sql_stmt* s, uint16_t o, sql_ulen v) { return sur_stmt(s, dm().SQLSetStmtOption, o, v); }

sql_retour special_columns(sql_stmt* s, uint16_t g, const char* c1, int16_t l1, const char* c2, int16_t l2,
                           const char* c3, int16_t l3, uint16_t portee, uint16_t nul)
{
    return sur_stmt(s, dm().SQLSpecialColumns, g, c1, l1, c2, l2, c3, l3, portee, nul);
}

sql_retour statistics(sql_stmt* s, const char* c1, int16_t l1, const char* c2, int16_t l2, const char* c3, int16_t l3,
                      uint16_t u, uint16_t p)
{
    return sur_stmt(s, dm().SQLStatistics, c1, l1, c2, l2, c3, l3, u, p);
}

sql_retour tables(sql_stmt* s, const char* c1, int16_t l1, const char* c2, int16_t l2, const char* c3, int16_t l3,
                  const char* c4, int16_t l4)
{
    return sur_stmt(s, dm().SQLTables, c1, l1, c2, l2, c3, l3, c4, l4);
}

sql_retour browse_connect(sql_connexion* c, const char* in, int16_t l, char* out, int16_t max, int16_t* lo)
{
    return sur_dbc(c, dm().SQLBrowseConnect, in, l, out, max, lo);
}

sql_retour column_privileges(sql_stmt* s, const char* c1, int16_t l1, const char* c2, int16_t l2, const char* c3,
                             int16_t l3, const char* c4, int16_t l4)
{
    return sur_stmt(s, dm().SQLColumnPrivileges, c1, l1, c2, l2, c3, l3, c4, l4);
}

// The direction argument is ignored: the manager is asked for the next source each time, and its
// environment handle holds the position in the list.
sql_retour data_sources(sql_env* env, uint16_t, char* dsn, int16_t dsn_max, int16_t* dsn_len, char* descr,
                        int16_t descr_max, int16_t* descr_len)
{
    dc_contexte* dc = dc_contexte_de(env->ctx);
    if (dc && dc->config.profil_section)
        return sql_odbc_profil_sources(env, dsn, dsn_max, dsn_len, descr, descr_max, descr_len);
    sql_retour r =
        dm().SQLDataSources(odbc_env(env), SQL_FETCH_NEXT, dsn, dsn_max, dsn_len, descr, descr_max, descr_len);
    // The end of the manager's list clears only this driver's bit; the other bits of the
    // enumeration mask are kept.
    if (r == SQL_NO_DATA_FOUND) env->enumeration &= ~DC_ODBC;
    // Called without a filter because the function itself returns at once for 0 and 100.
    return sql_odbc_erreurs_lire(env->ctx, env, nullptr, nullptr, r);
}

sql_retour describe_param(sql_stmt* s, uint16_t p, int16_t* t, sql_ulen* prec, int16_t* ech, int16_t* nul)
{
    return sur_stmt(s, dm().SQLDescribeParam, p, t, prec, ech, nul);
}

// statuts receives one entry per row of the rowset, so it must be as long as the rowset size set
// on the statement.
sql_retour extended_fetch(sql_stmt* s, uint16_t sens, sql_len rang, sql_ulen* nb, uint16_t* statuts)
{
    return sur_stmt(s, dm().SQLExtendedFetch, sens, rang, nb, statuts);
}

// The first three name pairs describe the table holding the primary key, the last three the table
// holding the foreign key.
sql_retour foreign_keys(sql_stmt* s, const char* c1, int16_t l1, const char* c2, int16_t l2, const char* c3, int16_t l3,
                        const char* c4, int16_t l4, const char* c5, int16_t l5, const char* c6, int16_t l6)
{
    return sur_stmt(s, dm().SQLForeignKeys, c1, l1, c2, l2, c3, l3, c4, l4, c5, l5, c6, l6);
}

sql_retour more_results(sql_stmt* s) { return sur_stmt(s, dm().SQLMoreResults); }

sql_retour native_sql(sql_connexion* c, const char* in, int32_t l, char* out, int32_t max, int32_t* lo)
{
    return sur_dbc(c, dm().SQLNativeSql, in, l, out, max, lo);
}

sql_retour num_params(sql_stmt* s, int16_t* n) { return sur_stmt(s, dm().SQLNumParams, n); }
// The address i is kept and updated while the statement executes, so it must remain valid beyond
// this call.
sql_retour param_options(sql_stmt* s, sql_ulen n, sql_ulen* i) { return sur_stmt(s, dm().SQLParamOptions, n, i); }

sql_retour primary_keys(sql_stmt* s, const char* c1, int16_t l1, const char* c2, int16_t l2, const char* c3, int16_t l3)
{
    return sur_stmt(s, dm().SQLPrimaryKeys, c1, l1, c2, l2, c3, l3);
}

sql_retour procedure_columns(sql_stmt* s, const char* c1, int16_t l1, const char* c2, int16_t l2, const char* c3,
                             int16_t l3, const char* c4, int16_t l4)
{
    return sur_stmt(s, dm().SQLProcedureColumns, c1, l1, c2, l2, c3, l3, c4, l4);
}

sql_retour procedures(sql_stmt* s, const char* c1, int16_t l1, const char* c2, int16_t l2, const char* c3, int16_t l3)
{
    return sur_stmt(s, dm().SQLProcedures, c1, l1, c2, l2, c3, l3);
}

sql_retour set_pos(sql_stmt* s, sql_ulen ligne, uint16_t op, uint16_t verrou) { return sur_stmt(s, dm().SQLSetPos, ligne, op, verrou); }

sql_retour set_scroll_options(sql_stmt* s, uint16_t conc, sql_len keyset, uint16_t rowset)
{
    return sur_stmt(s, dm().SQLSetScrollOptions, conc, keyset, rowset);
}

sql_retour table_privileges(sql_stmt* s, const char* c1, int16_t l1, const char* c2, int16_t l2, const char* c3,
                            int16_t l3)
{
    return sur_stmt(s, dm().SQLTablePrivileges, c1, l1, c2, l2, c3, l3);
}

} // namespace

// The slots are matched by position only. Several share a signature (execute, fetch, cancel and
// more_results, or columns, tables and procedure_columns), so swapping two of them still compiles
// and calls the wrong function. The environment calls are absent because the load hooks make them.
const sql_pilote_table sql_odbc_table = {
    alloc_connect,   alloc_stmt,        bind_col,          bind_parameter,  cancel,
    col_attributes,  sql_odbc_connect,  describe_col,      disconnect,      sans_erreurs,
    exec_direct,     execute,           fetch,             free_connect,    free_stmt,
    get_cursor_name, num_result_cols,   prepare,           row_count,       set_cursor_name,
    set_param,       transact,          columns,           driver_connect,  get_connect_option,
    get_data,        get_functions,     get_info,          get_stmt_option, get_type_info,
    param_data,      put_data,          set_connect_option, set_stmt_option, special_columns,
    statistics,      tables,            browse_connect,    column_privileges, data_sources,
    describe_param,  extended_fetch,    foreign_keys,      more_results,    native_sql,
    num_params,      param_options,     primary_keys,      procedure_columns, procedures,
    set_pos,         set_scroll_options, table_privileges,
};

sql_retour sql_odbc_erreurs_lire(contexte_module* ctx, sql_env* env, sql_connexion* c, sql_stmt* s, sql_retour code)
{
    if (code == SQL_SUCCESS || code == SQL_NO_DATA_FOUND) return code;
    odbc_h he = nullptr, hc = nullptr, hs = nullptr;
    sql_erreur_liste* q;
    // Just one of the three handles is set, the others stay null, so SQLError answers for that
    // level and the records go to the matching queue.
    if (s) {
        hs = odbc_stmt(s);
        q = &s->erreurs;
    } else if (c) {
        hc = odbc_dbc(c);
        q = &c->erreurs;
    } else if (env) {
        he = odbc_env(env);
        q = &env->erreurs;
    } else {
        // Reached when no handle is given, as after a failed SQLAllocEnv; the context's own queue
        // then takes the records.
        dc_contexte* dc = dc_contexte_de(ctx);
        if (!dc) return code;
        q = dc->erreurs;
    }
    // The table is all null while the manager is not loaded; the caller still gets its code.
    if (!sql_odbc_dm.SQLError) return code;
    // Each SQLError call removes the record it returns, so the loop drains the list and ends on
    // SQL_NO_DATA_FOUND or on an error.
    for (;;) {
        // Five characters of state and a terminator, cleared on each turn so that nothing remains
        // from the previous record.
        char etat[6] = {};
        int32_t natif = 0;
        char message[SQL_MESSAGE_MAX + 1];
        int16_t longueur = 0;
        sql_retour r = sql_odbc_dm.SQLError(he, hc, hs, etat, &natif, message, sizeof message, &longueur);
        if (r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) break;
        message[SQL_MESSAGE_MAX] = 0;
        // The manager reports the full length even when it cut the text. A length of
        // SQL_MESSAGE_MAX + 50 is therefore posted as SQL_MESSAGE_MAX, and a negative one as
        // SQL_NTS, which relies on the terminator set just above.
        sql_erreur_poster(q, etat, natif, message, longueur < 0 ? SQL_NTS : std::min<int32_t>(longueur, SQL_MESSAGE_MAX));
    }
    return code;
}

sql_retour sql_odbc_connexion_assurer(sql_connexion* c)
{
    // Makes repeated calls harmless: a handle kept from an earlier failed connect is reused
    // instead of being overwritten.
    if (c->pilote == DC_ODBC) return SQL_SUCCESS;
    // Another driver's data must be released through its own table before the first data word is
    // overwritten below. Clearing table and pilote at once leaves the record owned by no driver if
    // the allocation then fails.
    if (c->table && c->table != &sql_odbc_table) {
        c->table->free_connect(c);
        c->table = nullptr;
        c->pilote = 0;
    }
    sql_env* env = c->env;
    sql_retour r = dm().SQLAllocConnect(odbc_env(env), &odbc_dbc(c));
    r = sql_odbc_erreurs_lire(env->ctx, env, nullptr, nullptr, r);
    if (r < 0) return r;
    // Set only after success, so DC_ODBC in pilote implies that a manager handle was allocated.
    c->table = &sql_odbc_table;
    c->pilote = DC_ODBC;
    return r;
}

sql_retour sql_odbc_connect(sql_connexion* c, const char* dsn, int16_t dsn_len, const char* uid, int16_t uid_len,
                            const char* pwd, int16_t pwd_len)
{
    sql_retour r = sql_odbc_connexion_assurer(c);
    if (r < 0) return r;
    // A refused connect leaves the handle allocated, with its records on the connection's queue,
    // so the caller can try again. Unlike driver_connect, this path notes no connection string.
    return sur_dbc(c, dm().SQLConnect, dsn, dsn_len, uid, uid_len, pwd, pwd_len);
}
