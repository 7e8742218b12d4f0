/*
** repository/sql/oracle/sql_ora_catalogue.cpp  --  the Oracle 7 driver's catalogue functions
**
** Four fixed queries over the data dictionary run on the caller's statement
** like any other statement (the table name is a bound parameter, never
** text), and SQLGetTypeInfo answers from the driver's type table with a
** canned result set that the fetch serves from memory.
**
** Interface (sql_ora_int.h):  sql_ora_tables, sql_ora_columns, sql_ora_primary_keys,
**                             sql_ora_foreign_keys, sql_ora_get_type_info
*/
#include "repository/sql/oracle/sql_ora_int.h"

#include <cstring>

namespace {

const sql_type_info_ligne types_oracle[] = {
    {"LONG RAW", -4, 2097151, "'", "'", nullptr, 1, 0, 0, -1, 0, -1},
    {"RAW", -3, 255, "'", "'", "MAX LENGTH", 1, 0, 3, -1, 0, -1},
    {"LONG", -1, 2097151, "'", "'", nullptr, 1, 1, 0, -1, 0, -1},
    {"CHAR", 1, 255, "'", "'", "MAX LENGTH", 1, 1, 3, -1, 0, -1},
    {"NUMBER", 2, 38, nullptr, nullptr, "PRECISION,SCALE", 1, 0, 3, 0, 0, 0},
    {"FLOAT", 6, 15, nullptr, nullptr, nullptr, 1, 0, 3, 0, 0, 0},
    {"DATE", 11, 19, "'", "'", nullptr, 1, 0, 3, -1, 0, -1},
    {"VARCHAR2", 12, 2000, "'", "'", "MAX LENGTH", 1, 1, 3, -1, 0, -1},
};

const char* const requete_tables = "select null, null, table_name, 'TABLE', null from all_tables";
const char* const requete_colonnes =
    "select null, null, table_name, column_name, \tdecode(data_type, \t\t'LONG RAW', -4, \t\t'RAW', -3, \t\t'LONG', "
    "-1, \t\t'CHAR', 1, \t\t'NUMBER', 2, \t\t'FLOAT', 6, \t\t'DATE', 11, \t\t'VARCHAR2', 12, \t\t\t\t12), "
    "\tdata_type, data_precision, data_length, \tdata_scale, '10', nullable, null from user_tab_columns where "
    "table_name = ?";
const char* const requete_cles =
    "select null, null, uc.table_name, ucc.column_name, ucc.position from user_constraints uc, user_cons_columns ucc "
    "where uc.table_name = ?   and uc.constraint_type = 'P'   and uc.constraint_name = ucc.constraint_name order by "
    "ucc.position";
const char* const requete_etrangeres =
    "select null, null, null, null, \t   null, null, ucc.table_name, ucc.column_name, ucc.position, \t   null, null "
    "from user_constraints uc, user_cons_columns ucc where uc.table_name = ?   and uc.constraint_type = 'R'   and "
    "uc.constraint_name = ucc.constraint_name order by ucc.position";

/* The query with the table name as parameter 1. */
sql_retour avec_table(sql_stmt* s, const char* requete, const char* table, int16_t longueur)
{
    sql_retour code = sql_ora_prepare(s, requete, SQL_NTS);
    if (code < 0) return code;
    if (longueur < 0) longueur = 0;
    code = sql_ora_set_param(s, 1, SQL_C_CHAR, SQL_VARCHAR, sql_ulen(longueur), 0, const_cast<char*>(table), nullptr);
    if (code < 0) return code;
    /* The name is bound as a string that ends at its NUL, and read when the
    ** query runs, at its first fetch: the statement keeps a copy until then. */
    sql_ora_stmt* d = ora_st(s);
    contexte_module* ctx = s->connexion->env->ctx;
    if (d->nom_bloc) dc_liberer(ctx, d->nom_bloc);
    d->nom_bloc = 0;
    auto* copie = static_cast<char*>(dc_allouer(ctx, size_t(longueur) + 1, &d->nom_bloc));
    if (!copie) return sql_poster(&s->erreurs, "S1001");
    if (table && longueur) std::memcpy(copie, table, size_t(longueur));
    d->params[0].tampon = copie;
    d->params[0].max = longueur + 1;
    return sql_ora_execute(s);
}

sql_retour tables_fetch(sql_stmt* s, uint16_t, sql_len, sql_ulen* lues, uint16_t*)
{
    sql_ora_stmt* d = ora_st(s);
    return sql_natif_fige_lire(&s->erreurs, &d->fige, d->colonnes, d->nb_colonnes, d->rowset, lues);
}

} // namespace

sql_retour sql_ora_tables(sql_stmt* s, const char*, int16_t, const char*, int16_t, const char*, int16_t, const char*,
                          int16_t)
{
    return sql_ora_exec_direct(s, requete_tables, SQL_NTS);
}

sql_retour sql_ora_columns(sql_stmt* s, const char*, int16_t, const char*, int16_t, const char* table, int16_t l,
                           const char*, int16_t)
{
    return avec_table(s, requete_colonnes, table, l);
}

sql_retour sql_ora_primary_keys(sql_stmt* s, const char*, int16_t, const char*, int16_t, const char* table, int16_t l)
{
    return avec_table(s, requete_cles, table, l);
}

sql_retour sql_ora_foreign_keys(sql_stmt* s, const char*, int16_t, const char*, int16_t, const char*, int16_t,
                                const char*, int16_t, const char*, int16_t, const char* table, int16_t l)
{
    return avec_table(s, requete_etrangeres, table, l);
}

sql_retour sql_ora_get_type_info(sql_stmt* s, int16_t type)
{
    sql_ora_stmt* d = ora_st(s);
    sql_retour code = sql_natif_type_info(&s->erreurs, &d->fige, types_oracle,
                                          int(sizeof types_oracle / sizeof *types_oracle), type);
    if (code < 0) return code;
    d->fige.fetch = tables_fetch;
    /* The statement's earlier query, finished or not, is no longer what a fetch reads. */
    d->flags &= ~(ORA_REQUETE | ORA_FINI);
    return SQL_SUCCESS;
}
