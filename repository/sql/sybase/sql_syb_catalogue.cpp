/*
** repository/sql/sybase/sql_syb_catalogue.cpp  --  the Sybase System 10 driver's catalogue functions
**
** SQLTables is one fixed query over the current database's objects, run
** like any statement; SQLGetTypeInfo answers from the driver's type table
** with a canned result set.  Columns and keys have no catalogue function
** here: their callers query the system tables themselves.
**
** Interface (sql_syb_int.h):  sql_syb_types, sql_syb_tables, sql_syb_get_type_info
*/
#include "repository/sql/sybase/sql_syb_int.h"

const sql_type_info_ligne sql_syb_types[14] = {
    {"bit", -7, 1, nullptr, nullptr, nullptr, 0, 0, 0, -1, 0, -1},
    {"tinyint", -6, 3, nullptr, nullptr, nullptr, 1, 0, 0, -1, 0, -1},
    {"image", -4, 2147483647, "0x", nullptr, nullptr, 1, 0, 0, -1, 0, -1},
    {"varbinary", -3, 255, "0x", nullptr, "max length", 1, 0, 3, -1, 0, -1},
    {"binary", -2, 255, "0x", nullptr, "length", 1, 0, 3, -1, 0, -1},
    {"text", -1, 2147483647, "'", "'", nullptr, 1, 1, 0, -1, 0, -1},
    {"char", 1, 255, "'", "'", "length", 1, 1, 3, -1, 0, -1},
    {"money", 3, 19, "$", nullptr, nullptr, 1, 0, 0, -1, 1, -1},
    {"int", 4, 10, nullptr, nullptr, nullptr, 1, 0, 0, -1, 0, -1},
    {"smallint", 5, 5, nullptr, nullptr, nullptr, 1, 0, 0, -1, 0, -1},
    {"float", 6, 15, nullptr, nullptr, nullptr, 1, 0, 3, 0, 0, 0},
    {"real", 7, 7, nullptr, nullptr, nullptr, 1, 0, 3, 0, 0, 0},
    {"datetime", 11, 23, "'", "'", nullptr, 1, 0, 3, -1, 0, -1},
    {"varchar", 12, 255, "'", "'", "max length", 1, 1, 3, -1, 0, -1},
};

namespace {

sql_retour types_fetch(sql_stmt* s, uint16_t, sql_len, sql_ulen* lues, uint16_t*)
{
    sql_syb_stmt* d = syb_st(s);
    return sql_natif_fige_lire(&s->erreurs, &d->fige, d->colonnes, d->nb_colonnes, d->rowset, lues);
}

} // namespace

sql_retour sql_syb_tables(sql_stmt* s, const char*, int16_t, const char*, int16_t, const char*, int16_t, const char*,
                          int16_t)
{
    return sql_syb_exec_direct(s, "select \tnull, null, name, 'TABLE', null from sysobjects where type = 'U'", SQL_NTS);
}

sql_retour sql_syb_get_type_info(sql_stmt* s, int16_t type)
{
    sql_syb_stmt* d = syb_st(s);
    sql_retour code = sql_natif_type_info(&s->erreurs, &d->fige, sql_syb_types, 14, type);
    if (code < 0) return code;
    d->fige.fetch = types_fetch;
    /* The statement's earlier query, finished or not, is no longer what a fetch reads. */
    d->premier = 0;
    d->flags &= ~SYB_FINI;
    return SQL_SUCCESS;
}
