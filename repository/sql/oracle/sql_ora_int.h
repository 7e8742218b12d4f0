/*
** repository/sql/oracle/sql_ora_int.h  --  private to the native drivers (Oracle 7 and Sybase System 10)
**
** The Oracle 7 driver's records (connection data with its pool of five
** cursors, statement data with its binding arrays), the OCI entry points as
** the loader resolved them, and what the Sybase System 10 driver shares with
** it: statement names, growth of the binding arrays, escape clauses,
** SQLDriverConnect, SQLGetFunctions and the canned result sets of
** SQLGetTypeInfo.
**
** Interface:  sql_ora_pilote, sql_ora_erreur, sql_ora_*, sql_natif_*, sql_type_info_ligne
*/
#pragma once

#include "repository/sql/dc_int.h"

#include <cstdint>
#include <string>

/* ---- ODBC 2 values the native drivers use besides dc.h's --------------------- */

enum : int16_t {
    SQL_C_FLOAT = 7, SQL_C_TIMESTAMP = 11, SQL_C_BINARY = -2, SQL_C_SSHORT = -15,
    SQL_TIMESTAMP = 11, SQL_BINARY = -2, SQL_VARBINARY = -3, SQL_LONGVARBINARY = -4,
};

struct sql_timestamp {
    int16_t annee, mois, jour, heure, minute, seconde;
    uint32_t fraction;   /* billionths of a second */
};
static_assert(sizeof(sql_timestamp) == 16, "TIMESTAMP_STRUCT is 16 bytes");

/* ---- OCI 7 ---------------------------------------------------------------------- */

/* A cursor or logon data area; the driver reads the return code, the rows
** processed and the row identifier of the last row processed, at their
** published places. */
struct alignas(8) sql_ora_zone {   /* the library keeps pointers in its part */
    int16_t rc;
    uint16_t fc;
    uint32_t rpc;
    uint8_t rid[8];
    uint8_t reste[64 - 16];
};
static_assert(sizeof(sql_ora_zone) == 64, "a data area is 64 bytes");

struct sql_ora_oci {
    int (*obndrn)(sql_ora_zone*, int, uint8_t*, int, int, int, int16_t*, const char*, int, int);
    int (*ocan)(sql_ora_zone*);
    int (*oclose)(sql_ora_zone*);
    int (*ocof)(sql_ora_zone*);
    int (*ocom)(sql_ora_zone*);
    int (*ocon)(sql_ora_zone*);
    int (*odefin)(sql_ora_zone*, int, uint8_t*, int, int, int, int16_t*, const char*, int, int, uint16_t*, uint16_t*);
    int (*odescr)(sql_ora_zone*, int, int32_t*, int16_t*, char*, int32_t*, int32_t*, int16_t*, int16_t*, int16_t*);
    int (*oerhms)(sql_ora_zone*, int16_t, char*, int);
    int (*oexfet)(sql_ora_zone*, uint32_t, int, int);
    int (*oexn)(sql_ora_zone*, int, int);
    int (*ofen)(sql_ora_zone*, int);
    int (*ologof)(sql_ora_zone*);
    int (*oopen)(sql_ora_zone*, sql_ora_zone*, const char*, int, int, const char*, int);
    int (*oopt)(sql_ora_zone*, int, int);
    int (*oparse)(sql_ora_zone*, const char*, int32_t, int, uint32_t);
    int (*orlon)(sql_ora_zone*, uint8_t*, const char*, int, const char*, int, int);
    int (*orol)(sql_ora_zone*);
};
static_assert(sizeof(sql_ora_oci) == 18 * sizeof(void*), "the loader's 18 names, in order");
/* The entry points the loader resolved. */
inline const sql_ora_oci& sql_oci() { return *reinterpret_cast<const sql_ora_oci*>(sql_ora_entrees()); }

/* ---- connection ------------------------------------------------------------------- */

constexpr int SQL_ORA_CURSEURS = 5;
enum : uint32_t { ORA_CURSEUR_OUVERT = 1, ORA_CURSEUR_OCCUPE = 2 };

struct sql_ora_curseur {
    sql_ora_zone cda;
    uint32_t flags;
    uint32_t tampon;     /* stamp of the execution that last parsed on it */
};

struct sql_ora_connexion {
    uint32_t compteur_noms;
    uint8_t hda[256];
    sql_ora_zone lda;
    sql_ora_curseur curseurs[SQL_ORA_CURSEURS];
    int32_t taille_rowid;
    uint32_t tampons;
    hmem bloc;
};
inline sql_ora_connexion* ora_cnx(sql_connexion* c) { return static_cast<sql_ora_connexion*>(c->donnees[0]); }

/* ---- statement ---------------------------------------------------------------------- */

struct sql_ora_param {
    void* tampon;
    sql_len* longueurs;
    sql_len max;
    int16_t type_c, type_sql, echelle;
    int16_t type_ora;
    int32_t long_ora;
};

struct sql_ora_colonne {
    void* tampon;
    sql_len* longueurs;
    sql_len max;
    int16_t type_c;
};

enum : uint32_t {
    ORA_PARSE = 0x1, ORA_LIES = 0x2, ORA_DEFINIES = 0x4, ORA_REQUETE = 0x8, ORA_EXECUTE = 0x10,
    ORA_LECTURE = 0x20, ORA_RESULTAT = 0x70, ORA_FINI = 0x80, ORA_LIGNE_A_LIGNE = 0x100,
};

struct sql_type_info_ligne;
struct sql_stmt;
/* A canned result set's fetch. */
using sql_fetch_fige = sql_retour (*)(sql_stmt*, uint16_t, sql_len, sql_ulen*, uint16_t*);

/* What both native drivers keep of a canned result set and of the caller's column bindings. */
struct sql_natif_fige {
    sql_fetch_fige fetch;
    const sql_type_info_ligne* ligne;   /* the next canned row */
    uint32_t reste;                     /* rows left */
    int16_t type;
};

struct sql_ora_stmt {
    char nom[20];
    char* texte;
    hmem texte_bloc;
    uint32_t texte_taille;
    sql_ora_param* params;
    hmem params_bloc;
    sql_ora_colonne* colonnes;
    hmem colonnes_bloc;
    uint16_t nb_params, nb_colonnes;
    uint8_t* lien;               /* bind scratch */
    hmem lien_bloc;
    size_t lien_taille;
    uint8_t* def;                /* define scratch */
    hmem def_bloc;
    size_t def_taille;
    uint32_t flags;
    sql_ora_curseur* curseur;
    uint32_t tampon;
    sql_stmt* positionne;        /* the statement named by WHERE CURRENT OF */
    uint16_t rowid_numero;
    uint16_t rowset;
    uint32_t max_lignes;
    uint32_t nb_lignes;
    uint32_t cumul;
    sql_natif_fige fige;
    uint32_t param_lignes;
    sql_ulen* ligne_ptr;
    uint32_t delai_ms;
    bool exact;
    hmem nom_bloc;               /* the table name a catalogue query reads at its first fetch */
    hmem bloc;
};
inline sql_ora_stmt* ora_st(sql_stmt* s) { return static_cast<sql_ora_stmt*>(s->donnees[0]); }

/* ---- the Oracle driver ---------------------------------------------------------------- */


/* An OCI return code as the ODBC code, posting the Oracle message on `l`. */
sql_retour sql_ora_erreur(sql_erreur_liste* l, sql_ora_zone* lda, int code);

/* Statements (sql_ora_stmt.cpp). */
sql_retour sql_ora_alloc_stmt(sql_connexion*, sql_stmt**);
sql_retour sql_ora_bind_col(sql_stmt*, uint16_t, int16_t, void*, sql_len, sql_len*);
sql_retour sql_ora_bind_parameter(sql_stmt*, uint16_t, int16_t, int16_t, int16_t, sql_ulen, int16_t, void*, sql_len,
                                  sql_len*);
sql_retour sql_ora_set_param(sql_stmt*, uint16_t, int16_t, int16_t, sql_ulen, int16_t, void*, sql_len*);
sql_retour sql_ora_cancel(sql_stmt*);
sql_retour sql_ora_exec_direct(sql_stmt*, const char*, int32_t);
sql_retour sql_ora_execute(sql_stmt*);
sql_retour sql_ora_fetch(sql_stmt*);
sql_retour sql_ora_free_stmt(sql_stmt*, uint16_t);
sql_retour sql_ora_get_cursor_name(sql_stmt*, char*, int16_t, int16_t*);
sql_retour sql_ora_prepare(sql_stmt*, const char*, int32_t);
sql_retour sql_ora_row_count(sql_stmt*, sql_len*);
sql_retour sql_ora_set_cursor_name(sql_stmt*, const char*, int16_t);
sql_retour sql_ora_set_stmt_option(sql_stmt*, uint16_t, sql_ulen);
sql_retour sql_ora_extended_fetch(sql_stmt*, uint16_t, sql_len, sql_ulen*, uint16_t*);
sql_retour sql_ora_param_options(sql_stmt*, sql_ulen, sql_ulen*);
sql_retour sql_ora_set_scroll_options(sql_stmt*, uint16_t, sql_len, uint16_t);

/* Catalogue functions (sql_ora_catalogue.cpp). */
sql_retour sql_ora_tables(sql_stmt*, const char*, int16_t, const char*, int16_t, const char*, int16_t, const char*,
                          int16_t);
sql_retour sql_ora_columns(sql_stmt*, const char*, int16_t, const char*, int16_t, const char*, int16_t, const char*,
                           int16_t);
sql_retour sql_ora_primary_keys(sql_stmt*, const char*, int16_t, const char*, int16_t, const char*, int16_t);
sql_retour sql_ora_foreign_keys(sql_stmt*, const char*, int16_t, const char*, int16_t, const char*, int16_t,
                                const char*, int16_t, const char*, int16_t, const char*, int16_t);
sql_retour sql_ora_get_type_info(sql_stmt*, int16_t);

/* ---- shared by both native drivers ------------------------------------------------------ */

/* One row of a driver's type table, in the order of SQLGetTypeInfo's columns. */
struct sql_type_info_ligne {
    const char* nom;
    int16_t type;
    int32_t precision;                    /* -1: null */
    const char* prefixe;                  /* null: none */
    const char* suffixe;
    const char* parametres;
    int16_t nullable, casse, cherchable, non_signe, monnaie, auto_incr;   /* -1: null */
};

/* SQLGetTypeInfo over `table` (`nb` rows): the canned rows chosen into `fige`. */
sql_retour sql_natif_type_info(sql_erreur_liste* l, sql_natif_fige* fige, const sql_type_info_ligne* table, int nb,
                               int16_t type);
/* The canned rows of one call into the bound columns; `rowset` rows at most. */
sql_retour sql_natif_fige_lire(sql_erreur_liste* l, sql_natif_fige* fige, const sql_ora_colonne* colonnes,
                               uint16_t nb_colonnes, uint32_t rowset, sql_ulen* lues);

/* Grows a binding array (elements of `taille` bytes) to hold element `numero`: by fives, at least ten. */
bool sql_natif_agrandir(contexte_module* ctx, void** tableau, hmem* bloc, uint16_t* nb, size_t taille, uint16_t numero);
/* Makes a scratch block at least `taille` bytes long (grown only). */
bool sql_natif_scratch(contexte_module* ctx, uint8_t** p, hmem* bloc, size_t* actuelle, size_t taille);

/* The C type a SQL type gives a binding of SQL_C_DEFAULT; 0 when none. */
int16_t sql_natif_type_c(int16_t type_sql);

/* Escape clauses: one scalar function table of a driver. */
struct sql_natif_fonction {
    const char* nom;
    const char* remplacement;
};
/* The clause whose name the lexer just read (after "{"): checked, and its
** replacement written to `sortie` when not null; the SQLSTATE of a fault. */
const char* sql_natif_echappement(const char* nom, const sql_natif_fonction* fonctions, int nb, std::string* sortie);

/* SQLDriverConnect of a native driver. */
sql_retour sql_natif_driver_connect(sql_connexion* hdbc, uint32_t fenetre, const char* conn_in, int16_t len_in,
                                    char* conn_out, int16_t max_out, int16_t* len_out, uint16_t completion,
                                    const sql_pilote_table* table, uint32_t flag, bool mot_de_passe_requis);
/* A connection another driver held (its first driver word is that driver's data): that driver
** frees what it keeps there first, as SQLDriverConnect has it do. */
void sql_natif_prendre(sql_connexion* hdbc, const sql_pilote_table* table);
/* SQLGetFunctions from a driver's 73-character table. */
sql_retour sql_natif_get_functions(sql_connexion* hdbc, const char* table, uint16_t fonction, uint16_t* existe);
/* A statement of the connection named `nom` (case aside), other than `sauf`. */
sql_stmt* sql_natif_stmt_nomme(sql_connexion* c, const char* nom, const sql_stmt* sauf);
/* SetCursorName of a native driver: the name checked (at most 19 characters, no open result, not
** another statement's) and copied into `destination` (20 bytes). */
sql_retour sql_natif_nom_curseur(sql_stmt* s, char* destination, bool resultat_ouvert, const char* nom,
                                 int16_t longueur);
/* DataSources of a native driver: its one pseudo data source `dsn`, described by the string
** `texte`, listed once per enumeration (bit `drapeau` of the environment's enumeration). */
sql_retour sql_natif_source(sql_env* e, uint32_t drapeau, const char* dsn_nom, uint32_t texte, char* dsn,
                            int16_t dsn_max, int16_t* dsn_len, char* descr, int16_t descr_max, int16_t* descr_len);

inline sql_retour sql_poster(sql_erreur_liste* l, const char* etat) { return sql_erreur_poster(l, etat, 0, nullptr, 0); }
