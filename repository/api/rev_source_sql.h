/*
** repository/api/rev_source_sql.h  --  rows of live catalogue queries
**
** In live mode the reverse block's queries run over the block's SQL
** connection: "SELECT " and the query's column expressions, then its tail
** with every "$" handed to the block's substitution callback; the columns
** are bound as text and fetched a rowset at a time when the driver can.
** The SQL call layer is reached through `sql_appels`, the table of the
** ODBC-shaped statement functions this source uses, which the SQL call
** layer installs (rev_sql_appels_poser) and tests replace.  Query texts are
** the target library's; names from the model reach them only through the
** substitution callback, whose owner quotes them.
**
** Interface:  sql_appels, REV_SQL_* values, rev_sql_appels_poser, rev_sql_appels,
**             rev_sql_etat, rev_sql_debut, rev_sql_lire, rev_sql_fin,
**             rev_sql_litteral, REV_SQL_LITTERAL_*, rev_sql_identifiant
*/
#pragma once

#include "repository/api/rev.h"

#include <cstdint>
#include <vector>

using sql_retour = int16_t;

/* The ODBC 2 values the live source uses (prefixed: the driver manager's
** headers define the bare names as macros). */
enum : int16_t {
    REV_SQL_SUCCESS = 0,
    REV_SQL_SUCCESS_WITH_INFO = 1,
    REV_SQL_NO_DATA_FOUND = 100,
    REV_SQL_ERROR = -1,
    REV_SQL_C_CHAR = 1,
    REV_SQL_NULL_DATA = -1,
};
enum : uint16_t {
    REV_SQL_CLOSE = 0,
    REV_SQL_DROP = 1,
    REV_SQL_UNBIND = 2,
    REV_SQL_FETCH_NEXT = 1,
    REV_SQL_CONCUR_READ_ONLY = 1,
    REV_SQL_ROWSET_SIZE = 9,
    REV_SQL_API_SQLEXTENDEDFETCH = 59,
    REV_SQL_ROW_ERROR = 5,
};
constexpr int32_t REV_SQL_SCROLL_FORWARD_ONLY = 0;

/* The statement functions of the SQL call layer, with their ODBC 2 shapes. */
struct sql_appels {
    sql_retour (*alloc_stmt)(void* hdbc, void** hstmt);
    sql_retour (*free_stmt)(void* hstmt, uint16_t option);
    sql_retour (*exec_direct)(void* hstmt, const char* texte, int32_t longueur);
    sql_retour (*bind_col)(void* hstmt, uint16_t colonne, int16_t type_c, void* tampon, int32_t taille,
                           int32_t* indicateur);
    sql_retour (*fetch)(void* hstmt);
    sql_retour (*extended_fetch)(void* hstmt, uint16_t sens, int32_t rang, uint32_t* nb_lignes, uint16_t* statuts);
    sql_retour (*set_scroll_options)(void* hstmt, uint16_t concurrence, int32_t keyset, uint16_t rowset);
    sql_retour (*set_stmt_option)(void* hstmt, uint16_t option, uint32_t valeur);
    sql_retour (*get_functions)(void* hdbc, uint16_t fonction, uint16_t* existe);
    /* The code when it is 0 or 1; otherwise raises the handles' queued errors. */
    sql_retour (*raise_error)(contexte_module* ctx, void* henv, void* hdbc, void* hstmt, sql_retour code);
};

/* Installs the SQL call layer's table (null: none); answers the previous one. */
const sql_appels* rev_sql_appels_poser(const sql_appels* appels);
const sql_appels* rev_sql_appels();

/* The live source's state, kept in the run state of the reverse engine. */
struct rev_sql_etat {
    int32_t requete = 0;             /* index of the query being read */
    bool active = false;             /* its statement holds a result */
    int32_t taille_rowset = 1;
    uint32_t lues = 0;               /* rows of the last fetch */
    uint32_t rang = 0;               /* the next of them to deliver */
    hmem tampon = 0;                 /* the shared bind buffer (tag "REV ") */
    std::vector<hmem> separes;       /* the bind buffers of long columns */
    std::vector<char*> valeurs;      /* per column: its first row's bytes */
    std::vector<int32_t*> indicateurs;
    std::vector<uint16_t> statuts;   /* the row statuses of an extended fetch */
};

/* Allocates the block's statement and asks whether the driver has
** extended fetch (REV_FETCH_ETENDU). */
void rev_sql_debut(contexte_module* ctx, rev_bloc* bloc, rev_sql_etat* etat);
/* The next row into `ligne`: 1, or 0 when every query was read. */
int rev_sql_lire(contexte_module* ctx, rev_bloc* bloc, rev_sql_etat* etat, rev_ligne* ligne);
/* Releases the bind buffers and the statement (REV_SQL_DROP); never raises. */
void rev_sql_fin(contexte_module* ctx, rev_bloc* bloc, rev_sql_etat* etat);

/* How a DBMS reads a string literal: as the SQL standard has it (a quote
** doubled stands for one, a backslash for itself), or with backslash escapes
** (a backslash takes the next character as it is), where a value ending in a
** backslash would otherwise run the literal on past its closing quote. */
enum : uint32_t { REV_SQL_LITTERAL_STANDARD = 0, REV_SQL_LITTERAL_ANTISLASH = 1 };

/* For substitution callbacks, which put names of the model into queries:
** appends `texte` as an SQL string literal ('...', quotes doubled, and
** backslashes doubled for a DBMS that reads them as escapes), or `nom` as a
** quoted identifier ("...", or [...] when `guillemet` is '['), so that a
** name never changes what the query does.  The statement table has no
** parameter binding, so values go into the text, quoted for the target. */
void rev_sql_litteral(contexte_module* ctx, str_dyn sd, const char* texte,
                      uint32_t lecture = REV_SQL_LITTERAL_STANDARD);
void rev_sql_identifiant(contexte_module* ctx, str_dyn sd, const char* nom, char guillemet = '"');
