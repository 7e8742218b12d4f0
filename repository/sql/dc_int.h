/*
** repository/sql/dc_int.h  --  private to the SQL call layer and its drivers
**
** The records behind the handles, the error queues, the driver contract
** (a table of 53 functions in ODBC 2 order, four hooks and a registry row)
** and the layer's context.  Drivers rely on the header words of every
** handle: its driver table first, so that dispatch is one indirect call.
**
** Interface:  sql_erreur_liste, sql_erreur_rec, sql_env, sql_connexion, sql_stmt,
**             sql_pilote_table, sql_pilote_hooks, sql_pilote_registre, dc_contexte,
**             sql_erreurs_*, sql_erreur_poster, sql_erreur_texte, dc_*
*/
#pragma once

#include "repository/sql/dc.h"

#include <cstddef>
#include <string>
#include <vector>

/* ---- error queues ---------------------------------------------------------- */

constexpr size_t SQL_MESSAGE_MAX = 512;

struct sql_erreur_rec {
    char signature[2];          /* 'O','F' */
    sql_erreur_rec* suivant;
    int32_t natif;
    char etat[6];
    char message[SQL_MESSAGE_MAX + 1];
    hmem bloc;
};

struct sql_erreur_liste {
    contexte_module* ctx;       /* allocates and frees the records */
    char signature[2];          /* 'O','L' */
    sql_erreur_rec* tete;       /* the oldest */
    sql_erreur_rec* fin;        /* the newest, where posts append */
    int32_t resume;             /* what the posted records add up to: 0, 1 or -1 */
    int32_t nb_perdus;          /* records whose allocation failed */
    int32_t nb;                 /* records posted and not read, lost ones included */
    char etat_perdu[6];
    int32_t natif_perdu;
};

void sql_erreurs_init(contexte_module* ctx, sql_erreur_liste* l);
void sql_erreurs_vider_tout(sql_erreur_liste* l);
/* Every call empties its handle's queue first: the usual case, an empty one, costs a test. */
inline void sql_erreurs_vider(sql_erreur_liste* l)
{
    if (l->nb || l->resume || l->tete) sql_erreurs_vider_tout(l);
}
/* Appends a record; answers the code it stands for (0, 1 or -1).  A null
** SQLSTATE is "00000"; `longueur` SQL_NTS measures the message. */
sql_retour sql_erreur_poster(sql_erreur_liste* l, const char* etat, int32_t natif, const char* message,
                             int32_t longueur);
void sql_erreurs_copier(sql_erreur_liste* vers, const sql_erreur_liste* de);
/* The text of a record that came without one (string list 1600). */
void sql_erreur_texte(contexte_module* ctx, char* sortie, size_t max, const char* etat);
/* Hides the values of PWD= and PASSWORD= pairs in a text about to be queued. */
void sql_masquer_mots_de_passe(char* texte, size_t taille);

/* ---- handles ----------------------------------------------------------------- */

struct sql_pilote_table;

/* Words of the drivers' data areas.  The pass-through keeps the driver
** manager's handle in word 0 of each record. */
constexpr int SQL_PILOTE_MOTS = 8;

struct sql_env {
    contexte_module* ctx;
    char signature[2];               /* 'O','E' */
    sql_erreur_liste erreurs;
    sql_connexion* connexions;       /* ring head, the newest */
    void* pilote_odbc[2];            /* the pass-through: driver manager's environment */
    void* pilote_oracle[2];
    void* pilote_sybase[2];
    uint32_t charges;                /* drivers whose environment was allocated */
    uint32_t enumeration;            /* drivers that still have data sources to list */
    hmem profil_cles;                /* the private profile's keys with their descriptions, and the next key */
    uint32_t profil_curseur;
    hmem bloc;
};

struct sql_connexion {
    const sql_pilote_table* table;   /* null until a driver connects it */
    char signature[2];               /* 'O','D' */
    sql_erreur_liste erreurs;
    sql_env* env;
    sql_connexion* suivant;
    sql_connexion* precedent;
    sql_stmt* stmts;                 /* ring head */
    uint32_t pilote;                 /* flag of the driver holding connection resources, 0 when none */
    uint32_t connecte;
    void* donnees[SQL_PILOTE_MOTS];
    hmem bloc;
};

struct sql_stmt {
    const sql_pilote_table* table;
    char signature[2];               /* 'O','S' */
    sql_erreur_liste erreurs;
    sql_connexion* connexion;
    sql_stmt* suivant;
    sql_stmt* precedent;
    void* donnees[SQL_PILOTE_MOTS];
    hmem bloc;
};

/* ---- the driver contract ----------------------------------------------------- */

/* One function per ODBC 2 function but SQLAllocEnv and SQLFreeEnv: core,
** then level 1, then level 2, each alphabetical.  A driver receives the
** export's arguments and posts its problems on the handle it was given. */
struct sql_pilote_table {
    sql_retour (*alloc_connect)(sql_env*, sql_connexion**);                                  /* 0 */
    sql_retour (*alloc_stmt)(sql_connexion*, sql_stmt**);                                    /* 1 */
    sql_retour (*bind_col)(sql_stmt*, uint16_t, int16_t, void*, sql_len, sql_len*);          /* 2 */
    sql_retour (*bind_parameter)(sql_stmt*, uint16_t, int16_t, int16_t, int16_t, sql_ulen, int16_t, void*,
                                 sql_len, sql_len*);                                         /* 3 */
    sql_retour (*cancel)(sql_stmt*);                                                         /* 4 */
    sql_retour (*col_attributes)(sql_stmt*, uint16_t, uint16_t, void*, int16_t, int16_t*, sql_len*); /* 5 */
    sql_retour (*connect)(sql_connexion*, const char*, int16_t, const char*, int16_t, const char*, int16_t); /* 6 */
    sql_retour (*describe_col)(sql_stmt*, uint16_t, char*, int16_t, int16_t*, int16_t*, sql_ulen*, int16_t*,
                               int16_t*);                                                    /* 7 */
    sql_retour (*disconnect)(sql_connexion*);                                                /* 8 */
    sql_retour (*error)(sql_env*, sql_connexion*, sql_stmt*, char*, int32_t*, char*, int16_t, int16_t*); /* 9 */
    sql_retour (*exec_direct)(sql_stmt*, const char*, int32_t);                              /* 10 */
    sql_retour (*execute)(sql_stmt*);                                                        /* 11 */
    sql_retour (*fetch)(sql_stmt*);                                                          /* 12 */
    sql_retour (*free_connect)(sql_connexion*);                                              /* 13 */
    sql_retour (*free_stmt)(sql_stmt*, uint16_t);                                            /* 14 */
    sql_retour (*get_cursor_name)(sql_stmt*, char*, int16_t, int16_t*);                      /* 15 */
    sql_retour (*num_result_cols)(sql_stmt*, int16_t*);                                      /* 16 */
    sql_retour (*prepare)(sql_stmt*, const char*, int32_t);                                  /* 17 */
    sql_retour (*row_count)(sql_stmt*, sql_len*);                                            /* 18 */
    sql_retour (*set_cursor_name)(sql_stmt*, const char*, int16_t);                          /* 19 */
    sql_retour (*set_param)(sql_stmt*, uint16_t, int16_t, int16_t, sql_ulen, int16_t, void*, sql_len*); /* 20 */
    sql_retour (*transact)(sql_env*, sql_connexion*, uint16_t);                              /* 21 */
    sql_retour (*columns)(sql_stmt*, const char*, int16_t, const char*, int16_t, const char*, int16_t,
                          const char*, int16_t);                                             /* 22 */
    sql_retour (*driver_connect)(sql_connexion*, uint32_t, const char*, int16_t, char*, int16_t, int16_t*,
                                 uint16_t);                                                  /* 23 */
    sql_retour (*get_connect_option)(sql_connexion*, uint16_t, void*);                       /* 24 */
    sql_retour (*get_data)(sql_stmt*, uint16_t, int16_t, void*, sql_len, sql_len*);          /* 25 */
    sql_retour (*get_functions)(sql_connexion*, uint16_t, uint16_t*);                        /* 26 */
    sql_retour (*get_info)(sql_connexion*, uint16_t, void*, int16_t, int16_t*);              /* 27 */
    sql_retour (*get_stmt_option)(sql_stmt*, uint16_t, void*);                               /* 28 */
    sql_retour (*get_type_info)(sql_stmt*, int16_t);                                         /* 29 */
    sql_retour (*param_data)(sql_stmt*, void**);                                             /* 30 */
    sql_retour (*put_data)(sql_stmt*, void*, sql_len);                                       /* 31 */
    sql_retour (*set_connect_option)(sql_connexion*, uint16_t, sql_ulen);                    /* 32 */
    sql_retour (*set_stmt_option)(sql_stmt*, uint16_t, sql_ulen);                            /* 33 */
    sql_retour (*special_columns)(sql_stmt*, uint16_t, const char*, int16_t, const char*, int16_t, const char*,
                                  int16_t, uint16_t, uint16_t);                              /* 34 */
    sql_retour (*statistics)(sql_stmt*, const char*, int16_t, const char*, int16_t, const char*, int16_t,
                             uint16_t, uint16_t);                                            /* 35 */
    sql_retour (*tables)(sql_stmt*, const char*, int16_t, const char*, int16_t, const char*, int16_t,
                         const char*, int16_t);                                              /* 36 */
    sql_retour (*browse_connect)(sql_connexion*, const char*, int16_t, char*, int16_t, int16_t*); /* 37 */
    sql_retour (*column_privileges)(sql_stmt*, const char*, int16_t, const char*, int16_t, const char*, int16_t,
                                    const char*, int16_t);                                   /* 38 */
    sql_retour (*data_sources)(sql_env*, uint16_t, char*, int16_t, int16_t*, char*, int16_t, int16_t*); /* 39 */
    sql_retour (*describe_param)(sql_stmt*, uint16_t, int16_t*, sql_ulen*, int16_t*, int16_t*); /* 40 */
    sql_retour (*extended_fetch)(sql_stmt*, uint16_t, sql_len, sql_ulen*, uint16_t*);        /* 41 */
    sql_retour (*foreign_keys)(sql_stmt*, const char*, int16_t, const char*, int16_t, const char*, int16_t,
                               const char*, int16_t, const char*, int16_t, const char*, int16_t); /* 42 */
    sql_retour (*more_results)(sql_stmt*);                                                   /* 43 */
    sql_retour (*native_sql)(sql_connexion*, const char*, int32_t, char*, int32_t, int32_t*); /* 44 */
    sql_retour (*num_params)(sql_stmt*, int16_t*);                                           /* 45 */
    sql_retour (*param_options)(sql_stmt*, sql_ulen, sql_ulen*);                             /* 46 */
    sql_retour (*primary_keys)(sql_stmt*, const char*, int16_t, const char*, int16_t, const char*, int16_t); /* 47 */
    sql_retour (*procedure_columns)(sql_stmt*, const char*, int16_t, const char*, int16_t, const char*, int16_t,
                                    const char*, int16_t);                                   /* 48 */
    sql_retour (*procedures)(sql_stmt*, const char*, int16_t, const char*, int16_t, const char*, int16_t); /* 49 */
    sql_retour (*set_pos)(sql_stmt*, sql_ulen, uint16_t, uint16_t);                          /* 50 */
    sql_retour (*set_scroll_options)(sql_stmt*, uint16_t, sql_len, uint16_t);                /* 51 */
    sql_retour (*table_privileges)(sql_stmt*, const char*, int16_t, const char*, int16_t, const char*, int16_t); /* 52 */
};
static_assert(sizeof(sql_pilote_table) == 53 * sizeof(void*), "one slot per ODBC 2 function");

/* The entry points bound by a driver's flag. */
struct sql_pilote_hooks {
    void (*lib_charger)(contexte_module* ctx);
    void (*lib_liberer)(contexte_module* ctx);
    sql_retour (*env_allouer)(sql_env** henv);   /* posts on the new environment's queue */
    sql_retour (*env_liberer)(sql_env* henv);
};

/* Driver flags. */
enum : uint32_t { DC_ODBC = 1, DC_ORACLE = 2, DC_SYBASE = 4, DC_CHOIX = 0x1000 };

struct sql_pilote_registre {
    uint32_t flag;
    const char* nom;
    const sql_pilote_table* table;
};
constexpr int DC_NB_PILOTES = 4;
/* The rows in search order: "VQANY", "VQORACLE7", "VQSYBASE10", "VQODBC". */
const sql_pilote_registre* dc_registre();
/* The row named `nom` (case aside, up to `longueur` bytes), or null. */
const sql_pilote_registre* dc_registre_chercher(const char* nom, size_t longueur, int depuis = 0);
const sql_pilote_registre* dc_registre_flag(uint32_t flag);
const sql_pilote_hooks* dc_hooks(uint32_t flag);
/* Tests put stand-ins of a native driver (Oracle 2, Sybase 4) in place; a null
** table brings back the built-in driver, null hooks the library loaders. */
void dc_pilote_installer(uint32_t flag, const sql_pilote_table* table, const sql_pilote_hooks* hooks);

/* ---- catalogue calls run ahead (sql_catalogue_lot.cpp) ---------------------- */

/* The string a pass-through connection was made with, kept for the batches
** that repeat it, and wiped when the connection ends. */
void sql_lot_chaine_noter(const sql_connexion* c, const char* chaine, int16_t longueur);
void sql_lot_chaine_oublier(const sql_connexion* c);

/* A text column bound by the reverse engine: its buffer of `taille` bytes a
** row, and its 4-byte indicators. */
struct sql_lot_liaison {
    uint16_t colonne;
    int16_t type;
    void* tampon;
    sql_len taille;
    int32_t* indicateurs;
};
/* The next rowset of the result a batch put on `s`, into the bindings: true
** and the fetch's code in `*code` when there is such a result, false when
** the driver holds the statement's cursor. */
bool sql_lot_servir(sql_stmt* s, const sql_lot_liaison* liaisons, size_t nb_liaisons, uint32_t rowset, sql_ulen* lues,
                    uint16_t* statuts, sql_retour* code);
/* Whether any statement has such a result: every other fetch is spared the lookup. */
bool sql_lot_resultats_poses();
/* Forgets the result put on `s` (its cursor closed, or the statement dropped). */
void sql_lot_retirer(const sql_stmt* s);

/* ---- the context ----------------------------------------------------------------- */

struct dc_contexte {
    dc_config config;
    contexte_module* ctx;
    sql_erreur_liste* erreurs;       /* errors of sql_alloc_env and of calls without a handle */
    hmem erreurs_bloc;
    sql_env* env;
    uint16_t env_utilisations;
    uint16_t libs_chargees;
    void* lib_odbc;                  /* module handles of the client libraries */
    void* lib_oracle;
    void* lib_cslib;
    void* lib_ctlib;
    std::string profil_fichier, profil_section;   /* the config's texts, owned */
};

/* The context of `ctx` (or of another context sharing its environment); null before dc_init. */
dc_contexte* dc_contexte_de(contexte_module* ctx);

/* Blocks of the layer (tag "DCQL", zeroed, locked for their life); null when
** memory is short. */
void* dc_allouer(contexte_module* ctx, size_t taille, hmem* bloc);
void dc_liberer(contexte_module* ctx, hmem bloc);
/* Tests: the allocation after `n` more succeed fails, once (-1: never). */
void dc_echec_allocation(int n);

/* Ring links. */
void dc_anneau_lier_connexion(sql_env* env, sql_connexion* c);
void dc_anneau_delier_connexion(sql_env* env, sql_connexion* c);

/* The pass-through (sql_odbc*.cpp). */
extern const sql_pilote_table sql_odbc_table;
/* The native drivers (oracle/, sybase/). */
extern const sql_pilote_table sql_ora_pilote;
extern const sql_pilote_table sql_syb_pilote;
/* The Sybase driver's environment data (the CS-Lib context), made once its library is found. */
sql_retour sql_syb_env_allouer(sql_env* env);
sql_retour sql_syb_env_liberer(sql_env* env);
extern const sql_pilote_hooks sql_odbc_hooks;
extern const sql_pilote_hooks sql_ora_hooks;
extern const sql_pilote_hooks sql_syb_hooks;
/* Tests: the file name of the driver manager (null: the usual one). */
void sql_odbc_lib_nommer(const char* nom);
/* The client libraries' entry points as the loaders resolved them, in the
** order of their name lists (null when not loaded). */
void* const* sql_ora_entrees();
void* const* sql_syb_entrees_cs();
void* const* sql_syb_entrees_ct();

/* Connection strings (sql_chaine_connexion.cpp, sql_login.cpp). */
constexpr size_t SQL_CHAINE_MAX = 240;    /* a connection string */
constexpr size_t SQL_ATTR_CHAINE_MAX = 224;
constexpr size_t SQL_VALEUR_MAX = 32;     /* a value or a name in a login string */

enum : int { SQL_CHAMP_USER = 0, SQL_CHAMP_PASSWORD = 1, SQL_CHAMP_SOURCE = 2, SQL_CHAMP_AUTRE = 3 };

struct sql_login_champ {
    int32_t controle;
    int genre;
    const char* cle;
};

struct sql_login_ligne {
    uint32_t flag;
    const char* nom;                      /* "*": any other name */
    int32_t dc_config::*remplacant;       /* the config word that may replace the dialog */
    int32_t dialogue;
    int nb_champs;
    sql_login_champ champs[5];
};
const sql_login_ligne* sql_login_table();
constexpr int SQL_NB_LOGIN = 3;

struct sql_connect_attr {
    int32_t ligne;
    char source[SQL_VALEUR_MAX + 1];
    char chaine[SQL_ATTR_CHAINE_MAX + 1];
    char valeurs[5][SQL_VALEUR_MAX + 1];
};

/* One KEY=value pair of a connection string: the text of the key and the
** value as written (blanks around both kept: callers trim), then the
** position after the pair's ";".  A value written in braces runs to its
** closing brace, ";" included, "}}" standing for "}". */
struct sql_paire {
    std::string cle, valeur;
    bool egal = false;       /* the pair had a "=" */
    bool accolade_ouverte = false;   /* a "{" without its "}" */
};
/* The next pair from `*p` (up to `fin`); false at the end. */
bool sql_paire_suivante(const char** p, const char* fin, sql_paire* paire);
/* A trimmed value without its braces. */
std::string sql_valeur_contenu(const std::string& valeur_taillee);
/* Trims blanks and tabs at both ends (the base library's mode 7). */
std::string sql_tailler(const std::string& s);

sql_retour sql_connect_attr_lire(sql_connexion* hdbc, sql_connect_attr* attr, const char* conn_in, int32_t len_in);
void sql_connect_attr_ajouter(sql_connexion* hdbc, sql_connect_attr* attr, int avec_dsn);

/* One entry of the data-source choice, and what the driver-selection dialog works on. */
struct sql_source_entree {
    char nom[SQL_VALEUR_MAX + 1];
    char description[241];
};
struct sql_choix_bloc {
    std::vector<sql_source_entree>* entrees;
    int32_t choisie;          /* the entry taken, -1 while none */
    int annule;
};

/* The choice of a data source, and the login dialog (sql_driver_connect.cpp, sql_login.cpp). */
sql_retour sql_source_choisir(sql_connexion* hdbc, uint32_t fenetre, char* nom, int16_t taille, int16_t* longueur,
                              int* dialogue_montre);
sql_retour sql_login_dialogue(sql_connexion* hdbc, uint32_t fenetre, const char* conn_in, int16_t len_in,
                              char* conn_out, int16_t max_out, int16_t* len_out);
/* Copies `texte` to a caller's buffer of `max` bytes with its full length to
** `longueur`; a cut text posts 01004 on `l` and answers 1. */
sql_retour sql_copier_sortie(sql_erreur_liste* l, const char* texte, char* sortie, int16_t max, int16_t* longueur);

/* Dialog procedures, called by the base library. */
struct fen_evt;
int sql_login_exec(uint32_t dlg, fen_evt* e);
int sql_select_driver_exec(uint32_t dlg, fen_evt* e);

/* Texts of the main program the layer reads. */
enum : uint32_t {
    DC_LISTE_MESSAGES = 1600,          /* string list: SQLSTATE texts */
    DC_TEXTE_ORACLE = 1600,            /* string table: descriptions */
    DC_TEXTE_SYBASE = 1601,
    DC_TEXTE_ODBC = 1602,
    DC_TEXTE_TITRE_ERREUR = 3040,      /* "DBMS error:" */
    DC_DLG_ORACLE = 1600, DC_DLG_SYBASE = 1601, DC_DLG_ODBC = 1602, DC_DLG_CHOIX = 1609,
};
