/*
** repository/sql/dc.h  --  the SQL call layer: one ODBC-shaped interface over every driver
**
** Every part of the system that talks to a database (the relational storage,
** catalogue reverse engineering, the target libraries, the connection
** commands) calls these `sql_` functions.  Each has the ODBC 2 argument list
** in the same order, returns the ODBC 2 codes and queues ODBC 2 SQLSTATEs on
** its handle; only `sql_alloc_env` and `sql_error` take the task context
** first, so that the errors of calls made without a handle can be read.
**
** Lengths: on 64-bit Linux the driver manager's lengths and indicators are
** 8 bytes (`sql_len`, `sql_ulen`); string lengths stay 16-bit and statement
** texts 32-bit, as ODBC 2 has them.  A caller that binds with 4-byte
** indicators gets its neighbouring memory overwritten, so there is no such
** shape here.
**
** The constants carry the ODBC names.  A file that also includes the driver
** manager's own headers includes this one first: theirs are macros with the
** same values.
**
** Interface:  dc_config, dc_init, dc_exit, sql_alloc_env ... sql_table_privileges
**             (the ODBC 2 functions), sql_error, sql_all_errors, sql_raise_error,
**             sql_display_error, sql_get_connect_key, sql_driver_connect,
**             sql_info_entier16, sql_info_entier32, sql_info_chaine,
**             sql_lot_ouvrir, sql_lot_ajouter, sql_lot_poser, sql_lot_fermer
*/
#pragma once

#include "platform/base/vqbs.h"

#include <cstdint>
#include <string>

using sql_retour = int16_t;   /* an ODBC code */
using sql_len = int64_t;      /* SQLLEN of the 64-bit driver manager */
using sql_ulen = uint64_t;    /* SQLULEN */

struct sql_env;
struct sql_connexion;
struct sql_stmt;

/* ---- ODBC 2 values ------------------------------------------------------ */

enum : sql_retour {
    SQL_SUCCESS = 0,
    SQL_SUCCESS_WITH_INFO = 1,
    SQL_NO_DATA_FOUND = 100,
    SQL_ERROR = -1,
    SQL_INVALID_HANDLE = -2,
};

enum : int32_t {
    SQL_NTS = -3,          /* a length meaning: the text ends at its NUL */
    SQL_NULL_DATA = -1,    /* an indicator: the value is null */
};

enum : uint16_t {
    SQL_FETCH_NEXT = 1, SQL_FETCH_FIRST = 2,
    SQL_CLOSE = 0, SQL_DROP = 1, SQL_UNBIND = 2, SQL_RESET_PARAMS = 3,
    SQL_COMMIT = 0, SQL_ROLLBACK = 1,
    SQL_DRIVER_NOPROMPT = 0, SQL_DRIVER_COMPLETE = 1, SQL_DRIVER_PROMPT = 2, SQL_DRIVER_COMPLETE_REQUIRED = 3,
    SQL_PARAM_INPUT = 1,
    SQL_ROWSET_SIZE = 9,
    SQL_AUTOCOMMIT = 102, SQL_TXN_ISOLATION = 108,
    SQL_ROW_SUCCESS = 0, SQL_ROW_NOROW = 3, SQL_ROW_ERROR = 5,
    SQL_CONCUR_READ_ONLY = 1,
    SQL_INDEX_UNIQUE = 0, SQL_INDEX_ALL = 1, SQL_QUICK = 0, SQL_ENSURE = 1,
    SQL_API_SQLEXTENDEDFETCH = 59,
    SQL_DBMS_NAME = 17, SQL_DATA_SOURCE_NAME = 2, SQL_USER_NAME = 47,
};

/* C and SQL types of bindings. */
enum : int16_t {
    SQL_C_CHAR = 1, SQL_C_LONG = 4, SQL_C_SHORT = 5, SQL_C_DOUBLE = 8, SQL_C_DEFAULT = 99,
    SQL_C_SLONG = -16,
    SQL_CHAR = 1, SQL_NUMERIC = 2, SQL_DECIMAL = 3, SQL_INTEGER = 4, SQL_SMALLINT = 5, SQL_FLOAT = 6,
    SQL_REAL = 7, SQL_DOUBLE = 8, SQL_VARCHAR = 12, SQL_LONGVARCHAR = -1, SQL_ALL_TYPES = 0,
};

constexpr sql_len SQL_SCROLL_FORWARD_ONLY = 0;
constexpr sql_ulen SQL_AUTOCOMMIT_OFF = 0;

/* ---- the layer's context ------------------------------------------------- */

/* What the main program gives dc_init (copied, not referenced). */
struct dc_config {
    uint32_t pilotes = 7;          /* drivers to load: 1 ODBC pass-through, 2 Oracle 7, 4 Sybase System 10 */
    uint32_t odbc_toujours = 0;    /* the data-source choice always offers "ODBC Connection" */
    uint32_t odbc_si_vide = 0;     /* ... only when no ODBC data source is listed */
    /* Nonzero hides an ODBC data source from the choice; may be null. */
    int (*source_filtre)(contexte_module* ctx, const char* source) = nullptr;
    int32_t dlg_oracle = 0;        /* dialogs replacing login dialogs 1600, 1601, 1602 when nonzero */
    int32_t dlg_sybase = 0;
    int32_t dlg_odbc = 0;
    /* A private profile (INI) file listing ODBC data sources, and its section:
    ** with a section, the pass-through lists its sources from the file and
    ** logs in through the layer's own dialog. */
    const char* profil_fichier = nullptr;
    const char* profil_section = nullptr;
};

/* Creates the context of the layer for `ctx`.  Raises 0x1100 when it cannot. */
void dc_init(contexte_module* ctx, const dc_config* config);
/* Unloads the client libraries and frees the context; an environment still
** allocated is not freed. */
void dc_exit(contexte_module* ctx);

/* ---- handles ------------------------------------------------------------- */

sql_retour sql_alloc_env(contexte_module* ctx, sql_env** henv);
sql_retour sql_alloc_connect(sql_env* henv, sql_connexion** hdbc);
sql_retour sql_alloc_stmt(sql_connexion* hdbc, sql_stmt** hstmt);
sql_retour sql_free_stmt(sql_stmt* hstmt, uint16_t option);
sql_retour sql_free_connect(sql_connexion* hdbc);
sql_retour sql_free_env(sql_env* henv);

/* ---- connections --------------------------------------------------------- */

sql_retour sql_connect(sql_connexion* hdbc, const char* dsn, int16_t dsn_len, const char* uid, int16_t uid_len,
                       const char* pwd, int16_t pwd_len);
sql_retour sql_driver_connect(sql_connexion* hdbc,
                              uint32_t fenetre,     /* handed to the driver; the layer's dialogs use the top window */
                              const char* conn_in,  /* KEY=value pairs separated by ";" */
                              int16_t len_in,       /* or SQL_NTS */
                              char* conn_out,       /* receives the completed string */
                              int16_t max_out,
                              int16_t* len_out,     /* its full length */
                              uint16_t completion); /* SQL_DRIVER_NOPROMPT ... */
sql_retour sql_browse_connect(sql_connexion* hdbc, const char* in, int16_t len_in, char* out, int16_t max_out,
                              int16_t* len_out);
sql_retour sql_disconnect(sql_connexion* hdbc);
/* With a connection: that one; without: every connected one of the environment. */
sql_retour sql_transact(sql_env* henv, sql_connexion* hdbc, uint16_t type);
sql_retour sql_data_sources(sql_env* henv, uint16_t direction, char* dsn, int16_t dsn_max, int16_t* dsn_len,
                            char* description, int16_t descr_max, int16_t* descr_len);

sql_retour sql_get_connect_option(sql_connexion* hdbc, uint16_t option, void* valeur);
sql_retour sql_set_connect_option(sql_connexion* hdbc, uint16_t option, sql_ulen valeur);
sql_retour sql_get_functions(sql_connexion* hdbc, uint16_t fonction, uint16_t* existe);
sql_retour sql_get_info(sql_connexion* hdbc, uint16_t type, void* tampon, int16_t max, int16_t* longueur);
sql_retour sql_native_sql(sql_connexion* hdbc, const char* in, int32_t len_in, char* out, int32_t max_out,
                          int32_t* len_out);

/* ---- statements ---------------------------------------------------------- */

sql_retour sql_exec_direct(sql_stmt* hstmt, const char* texte, int32_t longueur);
sql_retour sql_prepare(sql_stmt* hstmt, const char* texte, int32_t longueur);
sql_retour sql_execute(sql_stmt* hstmt);
sql_retour sql_cancel(sql_stmt* hstmt);
sql_retour sql_num_result_cols(sql_stmt* hstmt, int16_t* nb);
sql_retour sql_row_count(sql_stmt* hstmt, sql_len* nb);
sql_retour sql_describe_col(sql_stmt* hstmt, uint16_t colonne, char* nom, int16_t nom_max, int16_t* nom_len,
                            int16_t* type_sql, sql_ulen* precision, int16_t* echelle, int16_t* nullable);
sql_retour sql_col_attributes(sql_stmt* hstmt, uint16_t colonne, uint16_t attribut, void* tampon, int16_t max,
                              int16_t* longueur, sql_len* valeur);
sql_retour sql_bind_col(sql_stmt* hstmt,
                        uint16_t colonne,     /* from 1 */
                        int16_t type_c,       /* SQL_C_CHAR ... */
                        void* tampon,         /* the first row's value; rows follow every `taille` bytes */
                        sql_len taille,
                        sql_len* indicateur); /* a length or SQL_NULL_DATA per row; may be null */
sql_retour sql_bind_parameter(sql_stmt* hstmt,
                              uint16_t parametre,  /* from 1 */
                              int16_t sens,        /* SQL_PARAM_INPUT ... */
                              int16_t type_c,
                              int16_t type_sql,
                              sql_ulen precision,
                              int16_t echelle,
                              void* valeur,
                              sql_len taille,
                              sql_len* indicateur);
sql_retour sql_set_param(sql_stmt* hstmt, uint16_t parametre, int16_t type_c, int16_t type_sql, sql_ulen precision,
                         int16_t echelle, void* valeur, sql_len* indicateur);
sql_retour sql_fetch(sql_stmt* hstmt);
sql_retour sql_extended_fetch(sql_stmt* hstmt, uint16_t sens, sql_len rang, sql_ulen* nb_lignes, uint16_t* statuts);
sql_retour sql_get_data(sql_stmt* hstmt, uint16_t colonne, int16_t type_c, void* tampon, sql_len taille,
                        sql_len* indicateur);
sql_retour sql_param_data(sql_stmt* hstmt, void** valeur);
sql_retour sql_put_data(sql_stmt* hstmt, void* valeur, sql_len longueur);
sql_retour sql_more_results(sql_stmt* hstmt);
sql_retour sql_num_params(sql_stmt* hstmt, int16_t* nb);
sql_retour sql_describe_param(sql_stmt* hstmt, uint16_t parametre, int16_t* type_sql, sql_ulen* precision,
                              int16_t* echelle, int16_t* nullable);
sql_retour sql_param_options(sql_stmt* hstmt, sql_ulen nb_lignes, sql_ulen* ligne);
sql_retour sql_get_cursor_name(sql_stmt* hstmt, char* nom, int16_t max, int16_t* longueur);
sql_retour sql_set_cursor_name(sql_stmt* hstmt, const char* nom, int16_t longueur);
sql_retour sql_get_stmt_option(sql_stmt* hstmt, uint16_t option, void* valeur);
sql_retour sql_set_stmt_option(sql_stmt* hstmt, uint16_t option, sql_ulen valeur);
sql_retour sql_set_pos(sql_stmt* hstmt, sql_ulen ligne, uint16_t operation, uint16_t verrou);
sql_retour sql_set_scroll_options(sql_stmt* hstmt, uint16_t concurrence, sql_len keyset, uint16_t rowset);

/* ---- catalogue functions (names are arguments, never SQL text) ------------ */

sql_retour sql_tables(sql_stmt* hstmt, const char* catalogue, int16_t l1, const char* schema, int16_t l2,
                      const char* table, int16_t l3, const char* types, int16_t l4);
sql_retour sql_columns(sql_stmt* hstmt, const char* catalogue, int16_t l1, const char* schema, int16_t l2,
                       const char* table, int16_t l3, const char* colonne, int16_t l4);
sql_retour sql_statistics(sql_stmt* hstmt, const char* catalogue, int16_t l1, const char* schema, int16_t l2,
                          const char* table, int16_t l3, uint16_t unique, uint16_t precision);
sql_retour sql_primary_keys(sql_stmt* hstmt, const char* catalogue, int16_t l1, const char* schema, int16_t l2,
                            const char* table, int16_t l3);
sql_retour sql_foreign_keys(sql_stmt* hstmt, const char* pk_catalogue, int16_t l1, const char* pk_schema,
                            int16_t l2, const char* pk_table, int16_t l3, const char* fk_catalogue, int16_t l4,
                            const char* fk_schema, int16_t l5, const char* fk_table, int16_t l6);
sql_retour sql_special_columns(sql_stmt* hstmt, uint16_t genre, const char* catalogue, int16_t l1,
                               const char* schema, int16_t l2, const char* table, int16_t l3, uint16_t portee,
                               uint16_t nullable);
sql_retour sql_get_type_info(sql_stmt* hstmt, int16_t type_sql);
sql_retour sql_column_privileges(sql_stmt* hstmt, const char* catalogue, int16_t l1, const char* schema,
                                 int16_t l2, const char* table, int16_t l3, const char* colonne, int16_t l4);
sql_retour sql_table_privileges(sql_stmt* hstmt, const char* catalogue, int16_t l1, const char* schema,
                                int16_t l2, const char* table, int16_t l3);
sql_retour sql_procedures(sql_stmt* hstmt, const char* catalogue, int16_t l1, const char* schema, int16_t l2,
                          const char* procedure, int16_t l3);
sql_retour sql_procedure_columns(sql_stmt* hstmt, const char* catalogue, int16_t l1, const char* schema,
                                 int16_t l2, const char* procedure, int16_t l3, const char* colonne, int16_t l4);

/* ---- errors -------------------------------------------------------------- */

/* The oldest record of the most specific handle given (the context's own
** queue when none): 0, 1 when the message was cut, 100 when none is left. */
sql_retour sql_error(contexte_module* ctx, sql_env* henv, sql_connexion* hdbc, sql_stmt* hstmt,
                     char etat[6],          /* receives the SQLSTATE */
                     int32_t* natif,        /* may be null */
                     char* message, int16_t message_max, int16_t* message_len);
/* Every pending record as lines "message (SQLSTATE, native)" in a text
** handle the caller frees; the first record's SQLSTATE and native code go
** to `etat` and `natif` (left alone when there is none). */
hmem sql_all_errors(contexte_module* ctx, sql_env* henv, sql_connexion* hdbc, sql_stmt* hstmt, char etat[6],
                    int32_t* natif);
/* 0 and 1 come back; -1 raises 0x1101 with "DBMS error:" and the records;
** any other code raises 0x1100. */
sql_retour sql_raise_error(contexte_module* ctx, sql_env* henv, sql_connexion* hdbc, sql_stmt* hstmt,
                           sql_retour code);
/* 1 for 0 and 1; -1 shows the records in an alert and answers 0; any other
** code raises 0x1100. */
int sql_display_error(contexte_module* ctx, sql_env* henv, sql_connexion* hdbc, sql_stmt* hstmt, sql_retour code);

/* Installs this layer as the statement table of live catalogue reverse
** (rev_sql_appels_poser); dc_init does it. */
void sql_rev_appels_installer();

/* ---- catalogue calls run ahead --------------------------------------------- */

/* A batch of catalogue calls run ahead, in order, on `nb_connexions` more
** connections to the data source of `hdbc` (the ODBC pass-through, connected
** with sql_driver_connect); null when the connection cannot be repeated.
** Each call is put on a statement of `hdbc` with sql_lot_poser, in any
** order: it answers the call's code with its records on the statement, and
** the reverse engine's statement table (sql_rev_appels_installer) then
** fetches its rows as the driver gives them to text columns.  A call no
** connection of the batch has started yet runs on the statement itself. */
struct sql_lot;
enum : int32_t { SQL_LOT_COLUMNS = 1, SQL_LOT_STATISTICS, SQL_LOT_PRIMARY_KEYS, SQL_LOT_FOREIGN_KEYS };
sql_lot* sql_lot_ouvrir(sql_connexion* hdbc, int32_t nb_connexions);
/* Appends a call of no catalogue, the owner (null: none) and the table: SQLColumns of every
** column, SQLStatistics of every index (quick), SQLPrimaryKeys, SQLForeignKeys with the table as
** foreign-key table.  Answers its number, from 0. */
int32_t sql_lot_ajouter(sql_lot* lot, int32_t fonction, const char* owner, int16_t owner_len, const char* table,
                        int16_t table_len);
sql_retour sql_lot_poser(sql_lot* lot, int32_t rang, sql_stmt* hstmt);
/* Stops the batch's connections (each ends the call it is running) and frees it; null is allowed. */
void sql_lot_fermer(sql_lot* lot);

/* Repository errors the layer raises. */
enum : int32_t { DC_ERR_SQL = 0x1100, DC_ERR_SGBD = 0x1101 };

/* ---- connection strings -------------------------------------------------- */

/* The trimmed value of `cle` into `tampon`: 0, 1 when cut, -1 when the string
** is empty, malformed or has no such key with a value. */
int sql_get_connect_key(contexte_module* ctx, const char* chaine, char* tampon, int16_t taille, const char* cle);

/* A name as a search-pattern argument of the catalogue functions: the
** driver's escape (SQLGetInfo 14) before "_", "%" and itself, so that "A_B"
** does not match "AXB" too.  Without a connection or an escape, the name as it is. */
std::string sql_motif(sql_connexion* hdbc, const std::string& nom);

/* ---- answers of SQLGetInfo, for drivers ------------------------------------ */

sql_retour sql_info_entier16(sql_connexion* hdbc, uint16_t type, void* tampon, int16_t max, int16_t* longueur,
                             uint16_t valeur);
sql_retour sql_info_entier32(sql_connexion* hdbc, uint16_t type, void* tampon, int16_t max, int16_t* longueur,
                             uint32_t valeur);
sql_retour sql_info_chaine(sql_connexion* hdbc, uint16_t type, void* tampon, int16_t max, int16_t* longueur,
                           const char* texte);
