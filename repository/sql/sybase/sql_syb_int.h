/*
** repository/sql/sybase/sql_syb_int.h  --  private to the Sybase System 10 driver
**
** The driver itself is not built yet: what is here is the writing of
** parameter values into a statement's text as literals, for the servers
** that take no named parameters and for arrays of parameter rows, which are
** sent as one batch of statements.
**
** Interface:  sql_syb_param, SYB_PARAM_*, sql_syb_texte_params
*/
#pragma once

#include "repository/sql/oracle/sql_ora_int.h"

#include <string>

enum : uint32_t {
    SYB_PARAM_CLE = 1,      /* a key column of a statement whose long values are written after it */
    SYB_PARAM_LONG = 2,     /* bound as SQL_LONGVARCHAR or SQL_LONGVARBINARY */
    SYB_PARAM_APRES = 4,    /* this execution's value goes after the statement */
};

struct sql_syb_param {
    void* tampon;
    sql_len* longueurs;     /* one a row, or null */
    sql_len max;            /* bytes between two rows */
    int16_t type_c, type_sql, echelle;
    uint32_t flags;
};

/* The statement text with its markers ("?" in order, or "@pN") replaced by
** the literal of each row's values, the texts of the rows joined by a line
** feed, into `sortie`.  A long value (flag 2, 256 bytes or more) is written
** as null and marked to go after the statement; `*longs_apres` tells
** whether one did.  Null, or the SQLSTATE of a refusal (S1C00 for a C type
** without a literal form, 07001 for a marker without a bound parameter). */
const char* sql_syb_texte_params(const char* texte, size_t longueur, sql_syb_param* params, uint16_t nb_params,
                                 uint32_t lignes, std::string* sortie, bool* longs_apres);
