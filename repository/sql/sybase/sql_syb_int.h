/*
** repository/sql/sybase/sql_syb_int.h  --  private to the Sybase System 10 driver
**
** The driver talks to the server through CT-Lib and CS-Lib, whose types and
** constants come from the client's headers but whose functions are only
** called through the entry points the library loader resolved: nothing of
** the client is linked at build time.  One exchange with the server is a
** small state machine over the client library's result loop; statements
** keep theirs in their data area.
**
** Interface:  sql_syb_echange*, sql_syb_resultats, sql_syb_transact,
**             sql_syb_texte*, sql_syb_param, sql_syb_colonne, sql_syb_stmt, sql_syb_*,
**             SYB_*, sql_syb_texte_params
*/
#pragma once

#include "repository/sql/oracle/sql_ora_int.h"

#include <ctpublic.h>

#include <string>

/* ---- the client library's entry points, in the loader's order -------------------- */

struct sql_syb_cs {
    decltype(&::cs_config) cs_config;
    decltype(&::cs_convert) cs_convert;
    decltype(&::cs_ctx_alloc) cs_ctx_alloc;
    decltype(&::cs_ctx_drop) cs_ctx_drop;
    decltype(&::cs_dt_crack) cs_dt_crack;
    decltype(&::cs_dt_info) cs_dt_info;
    decltype(&::cs_loc_alloc) cs_loc_alloc;
    decltype(&::cs_loc_drop) cs_loc_drop;
    decltype(&::cs_locale) cs_locale;
};
static_assert(sizeof(sql_syb_cs) == 9 * sizeof(void*), "the loader's CS-Lib names");

struct sql_syb_ct {
    decltype(&::ct_bind) ct_bind;
    decltype(&::ct_callback) ct_callback;
    decltype(&::ct_cancel) ct_cancel;
    decltype(&::ct_capability) ct_capability;
    decltype(&::ct_close) ct_close;
    decltype(&::ct_cmd_alloc) ct_cmd_alloc;
    decltype(&::ct_cmd_drop) ct_cmd_drop;
    decltype(&::ct_command) ct_command;
    decltype(&::ct_con_alloc) ct_con_alloc;
    decltype(&::ct_con_drop) ct_con_drop;
    decltype(&::ct_con_props) ct_con_props;
    decltype(&::ct_config) ct_config;
    decltype(&::ct_connect) ct_connect;
    decltype(&::ct_cursor) ct_cursor;
    decltype(&::ct_data_info) ct_data_info;
    decltype(&::ct_exit) ct_exit;
    decltype(&::ct_fetch) ct_fetch;
    decltype(&::ct_get_data) ct_get_data;
    decltype(&::ct_init) ct_init;
    decltype(&::ct_options) ct_options;
    decltype(&::ct_param) ct_param;
    decltype(&::ct_res_info) ct_res_info;
    decltype(&::ct_results) ct_results;
    decltype(&::ct_send) ct_send;
    decltype(&::ct_send_data) ct_send_data;
};
static_assert(sizeof(sql_syb_ct) == 25 * sizeof(void*), "the loader's CT-Lib names");

inline const sql_syb_cs& syb_cs() { return *reinterpret_cast<const sql_syb_cs*>(sql_syb_entrees_cs()); }
inline const sql_syb_ct& syb_ct() { return *reinterpret_cast<const sql_syb_ct*>(sql_syb_entrees_ct()); }

/* ---- environment and connection ----------------------------------------------------- */

struct sql_syb_env {
    CS_CONTEXT* contexte;
    CS_LOCALE* locale;
    CS_DATAFMT format_char, format_date;
    hmem bloc;
};
inline sql_syb_env* syb_env(sql_env* e) { return static_cast<sql_syb_env*>(e->pilote_sybase[0]); }

enum : uint32_t { SYB_CAP_CURSEURS = 1, SYB_CAP_PARAMS = 2 };

struct sql_syb_connexion {
    uint32_t compteur_noms;
    CS_CONNECTION* con;
    uint32_t sans_transaction;   /* 1 while no transaction is open */
    CS_COMMAND* cmd;             /* transactions, session settings, the version */
    uint32_t capacites;
    char* texte;                 /* the growing text buffer */
    hmem texte_bloc;
    uint32_t texte_taille, texte_long;
    int32_t version_tds;
    hmem bloc;
};
inline sql_syb_connexion* syb_cnx(sql_connexion* c) { return static_cast<sql_syb_connexion*>(c->donnees[0]); }


/* ---- exchanges ------------------------------------------------------------------------ */

constexpr int SYB_ENTREES = 5;
struct sql_syb_echange;
using sql_syb_rappel = CS_INT (*)(sql_syb_echange*);

struct sql_syb_entree {
    uint32_t garder;        /* a command done does not move to the next entry */
    uint32_t echec;
    uint32_t etat_lignes;   /* 0 new, 1 fetching, 2 done */
    CS_INT lignes;          /* of the last fetch, or affected */
    CS_INT total;
    sql_syb_rappel lier;    /* once when the rows start; 1 to go on */
    sql_syb_rappel ligne;   /* after each fetch; any value but 1 stops and is returned */
};

enum : uint32_t { SYB_ECH_ENVOYER = 0, SYB_ECH_RESULTATS = 1, SYB_ECH_LIGNES = 2, SYB_ECH_FINI = 3 };

struct sql_syb_echange {
    sql_connexion* c;
    sql_stmt* s;
    CS_COMMAND* cmd;
    uint32_t erreurs;
    uint32_t etat;
    uint32_t courant;
    sql_syb_entree entrees[SYB_ENTREES];
};

/* Points the callbacks at the queue of `s` (or of `c`), checks that the
** connection is free and alive, and zeroes the exchange; false after posting. */
bool sql_syb_echange_debut(sql_syb_echange* e, sql_connexion* c, sql_stmt* s, CS_COMMAND* cmd);
/* One step: CS_END_RESULTS once the exchange is over, CS_ROW_RESULT when rows start, else 1. */
CS_INT sql_syb_resultats(sql_syb_echange* e);
/* Runs the exchange to its end. */
void sql_syb_echange_finir(sql_syb_echange* e);
/* The queue the callbacks post on. */
void sql_syb_file_pointer(sql_connexion* c, sql_erreur_liste* l);
/* A language command on the connection's own command; false when it failed. */
bool sql_syb_commande(sql_connexion* c, const char* texte);
/* SQLTransact, with the driver's own type 100 for "begin transaction". */
constexpr uint16_t SYB_BEGIN = 100;
sql_retour sql_syb_transact(sql_env* env, sql_connexion* c, uint16_t type);

/* The connection's text buffer. */
void sql_syb_texte_vider(sql_connexion* c);
bool sql_syb_texte_ajouter(sql_connexion* c, const char* texte, size_t n);

/* CS_DATETIME <-> TIMESTAMP_STRUCT. */
CS_DATETIME sql_syb_date_vers(const sql_timestamp& t);
sql_timestamp sql_syb_date_depuis(const CS_DATETIME& d);

/* The DBMS name and version read from a "select @@version" text. */
void sql_syb_version_lire(const char* texte, std::string* nom, std::string* version);

/* ---- statements ----------------------------------------------------------------------- */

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
    CS_DATETIME date;       /* a timestamp's value as sent */
    CS_IODESC io;           /* a long value's column descriptor */
    char colonne[32];       /* read from the column list when long values are written */
};

/* A column binding: the Oracle driver's, so that the canned rows are read into it alike. */
using sql_syb_colonne = sql_ora_colonne;

enum : uint32_t {
    SYB_ENVOYE = 0x1, SYB_A_LIER = 0x4, SYB_LECTURE = 0x8, SYB_OUVERT = 0x10, SYB_RESULTAT = 0x1c, SYB_FINI = 0x20,
    SYB_ERREUR = 0x40, SYB_CURSEUR = 0x80, SYB_POUR_MAJ = 0x100, SYB_DECLARE = 0x200, SYB_CURSEUR_OUVERT = 0x400,
    SYB_LONGS = 0x800,
};

struct sql_syb_stmt {
    char nom[20];                 /* first: the statement names are looked up there */
    CS_COMMAND* cmd;
    char* texte;
    hmem texte_bloc;
    uint32_t texte_taille;
    sql_syb_param* params;
    hmem params_bloc;
    sql_syb_colonne* colonnes;
    hmem colonnes_bloc;
    uint16_t nb_params, nb_colonnes;
    uint8_t* scratch;             /* the columns' lengths, indicators and dates */
    hmem scratch_bloc;
    size_t scratch_taille;
    uint8_t* valeurs;             /* binary parameter values with their marker byte */
    hmem valeurs_bloc;
    size_t valeurs_taille;
    uint32_t flags;
    int premier;                  /* keyword code of the first token, 0 when another */
    sql_stmt* positionne;
    char table[20];
    uint16_t rowset;
    uint32_t nb_lignes;
    sql_natif_fige fige;
    uint32_t param_lignes;
    sql_ulen* ligne_ptr;
    sql_syb_echange echange;
    uint32_t entree;              /* the result entry of the statement's own command */
    hmem bloc;
};
inline sql_syb_stmt* syb_st(sql_stmt* s) { return static_cast<sql_syb_stmt*>(s->donnees[0]); }

sql_retour sql_syb_alloc_stmt(sql_connexion*, sql_stmt**);
sql_retour sql_syb_bind_col(sql_stmt*, uint16_t, int16_t, void*, sql_len, sql_len*);
sql_retour sql_syb_bind_parameter(sql_stmt*, uint16_t, int16_t, int16_t, int16_t, sql_ulen, int16_t, void*, sql_len,
                                  sql_len*);
sql_retour sql_syb_set_param(sql_stmt*, uint16_t, int16_t, int16_t, sql_ulen, int16_t, void*, sql_len*);
sql_retour sql_syb_cancel(sql_stmt*);
sql_retour sql_syb_exec_direct(sql_stmt*, const char*, int32_t);
sql_retour sql_syb_execute(sql_stmt*);
sql_retour sql_syb_fetch(sql_stmt*);
sql_retour sql_syb_free_stmt(sql_stmt*, uint16_t);
sql_retour sql_syb_get_cursor_name(sql_stmt*, char*, int16_t, int16_t*);
sql_retour sql_syb_prepare(sql_stmt*, const char*, int32_t);
sql_retour sql_syb_row_count(sql_stmt*, sql_len*);
sql_retour sql_syb_set_cursor_name(sql_stmt*, const char*, int16_t);
sql_retour sql_syb_set_stmt_option(sql_stmt*, uint16_t, sql_ulen);
sql_retour sql_syb_extended_fetch(sql_stmt*, uint16_t, sql_len, sql_ulen*, uint16_t*);
sql_retour sql_syb_param_options(sql_stmt*, sql_ulen, sql_ulen*);
sql_retour sql_syb_set_scroll_options(sql_stmt*, uint16_t, sql_len, uint16_t);

/* Catalogue functions (sql_syb_catalogue.cpp). */
sql_retour sql_syb_tables(sql_stmt*, const char*, int16_t, const char*, int16_t, const char*, int16_t, const char*,
                          int16_t);
sql_retour sql_syb_get_type_info(sql_stmt*, int16_t);
extern const sql_type_info_ligne sql_syb_types[14];

/* The statement text with its markers ("?" in order, or "@pN") replaced by
** the literal of each row's values, the texts of the rows joined by a line
** feed, into `sortie`.  A long value (flag 2, 256 bytes or more) is written
** as null and marked to go after the statement; `*longs_apres` tells
** whether one did.  Null, or the SQLSTATE of a refusal (S1C00 for a C type
** without a literal form, 07001 for a marker without a bound parameter). */
const char* sql_syb_texte_params(const char* texte, size_t longueur, sql_syb_param* params, uint16_t nb_params,
                                 uint32_t lignes, std::string* sortie, bool* longs_apres);
