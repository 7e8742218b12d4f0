/*
** repository/sql/multiuser/xvq.h  --  the multi-user module XVQ of a repository kept in a relational database
**
** Several running copies of the program (sessions) share one repository
** database.  They never talk to each other: they meet in the control tables
** (zControl, zConnect, zChkUsed, zChkTran, zModule, zChkUpd), and every
** change of those tables happens inside the control transaction, which
** claims the one row of zControl and holds it until its commit or rollback.
** The module stands on X (objects loaded from their tables on demand), which
** stands on RDBMS and RAM.
**
** Interface:  db_module_xvq, xvq_rappels, xvq_requete, xvq_contexte, xvq_de,
**             db_xvq_depot_ouvrir and the repository's tables (xvq_depot.cpp),
**             db_xvq_* (control tables, rows, version, sessions, chunk use
**             and locks, refresh, merge, the commit's transaction end),
**             db_xvq_keep_alive_task, xvq_detail_* (zDetail)
** Raises:     RDBMS errors (7 to 10) from the storage, the opener's error
**             words of xvq_rappels, XVQ_ERR_* of the module
*/
#pragma once

#include "platform/base/erreur.h"
#include "platform/base/task.h"
#include "repository/sql/storage/stockage.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

/* ---- what the opener hands to the module -------------------------------- */

/* The opener's error codes and procedures through which the module reports
** (13 words; a null procedure is not called). */
struct xvq_rappels {
    int32_t err_refus_trans;        /* 0: the engine's transaction end refused the commit */
    int32_t err_chunk_utilise;      /* 1: a chunk to be changed exclusively is used by another session */
    int32_t err_chunk_verrouille;   /* 2: a changed chunk is locked by another session */
    int32_t err_session_perdue;     /* 3: this session's zConnect row is gone */
    void (*version_refusee)(rdbms_contexte* s);                                 /* 4 */
    /* 5: tables of the repository are missing; `noms` lists them, each ended by a NUL, then an empty one */
    void (*tables_inaccessibles)(rdbms_contexte* s, const char* noms);
    void (*trans_appliquee)(rdbms_contexte* s, db_contexte* trans);             /* 6 */
    void (*verrou_change)(rdbms_contexte* s, uint32_t cle_chunk);               /* 7 */
    void (*commit_debut)(contexte_module* ctx, uint32_t nb_objets);             /* 8 */
    void (*attente)(contexte_module* ctx);                                      /* 9: idle step, may raise */
    void (*objet_ecrit)(contexte_module* ctx);                                  /* 10 */
    void (*commit_fin)(contexte_module* ctx);                                   /* 11 */
    void (*session_morte)(rdbms_contexte* s, uint32_t uid, uint32_t own_uid, uint32_t secondes);   /* 12 */
};

/* The storage version record: the component version, a second number, the
** state (1 while a repository is being created, 2 once created), and the
** keys of the chunks marked as updated (read from zChkUpd at creation). */
struct xvq_version {
    int16_t numeros[3];
    std::vector<uint32_t>* chunks_maj;
};

/* One component of the meta-model image as its header names it. */
struct xvq_composant {
    const char* nom;
    int16_t version;
    int16_t second;
};

/* What the opener puts in rdbms_requete::suite. */
struct xvq_requete {
    const xvq_rappels* rappels;
    xvq_composant composants[2];    /* in header order */
    xvq_version version;            /* filled by the version check */
    uint16_t creation;              /* nonzero: the repository is being created, its control tables with it */
    /* The repository database the engine database belongs to (db_contexte::proprietaire), when a
    ** repository opens it: the module then binds the meta-model to its tables, makes the repository
    ** when the data source has none, and otherwise refuses it when tables are missing. */
    void* proprietaire;
    /* Handed back by the module: how a meta-model value type gets its storage type. */
    void (*type_stockage)(rdbms_contexte* s, uint32_t numero, db_objet type, uint32_t taille);
};

/* ---- the storage context of a shared repository ------------------------- */

/* Session flags beyond those module X knows (xvq_session::flags). */
enum : uint16_t { XSF_REFRESH = 0x10 };

struct xvq_ctrl_classes {
    xvq_xclass *control, *connect, *chkused, *chktran, *module;
    /* the columns, by table */
    xvq_xslot *c_uid, *c_connectk, *c_lastuid, *c_lasttrans, *c_timeclean, *c_charset;
    xvq_xslot *n_uid, *n_needupd, *n_needlupd, *n_transupd, *n_datealive, *n_userid;
    xvq_xslot *u_connectk, *u_chunkk, *u_locked, *u_tmp;
    xvq_xslot *t_uid, *t_connectk, *t_chunkk, *t_transno, *t_nbupdate, *t_transname, *t_detail;
    xvq_xslot *m_name, *m_version;
    db_objet htrans_detail;         /* the value type of zDetail */
};

/* A collection to drop: its owner, its link slot, the class of its members. */
struct xvq_vecteur_perime {
    db_objet owner, slot, membres;
};

/* The session record ("DBXI"): what the control transaction and the
** sessions need beyond module X's xvq_session (which it points to). */
struct xvq_etat {
    xvq_session* base;              /* ctrl_tenu, uid, z_last_uid, z_trans_upd (baseline), flags */
    int64_t decalage;               /* seconds to add to local seconds to get server time */
    /* Local milliseconds since boot, carried past the 32-bit clock's wrap (every 49.7 days),
    ** and the clock's last reading they were carried to. */
    int64_t ms_local;
    uint32_t ms_lu;
    uint32_t z_last_trans, z_time_clean;     /* as read from zControl, written back at its release */
    uint32_t echappement;           /* the control transaction's escape while it is held */
    /* Keys of the chunks this session has in its chunk table, and of those it
    ** uses outside it (reached by links, or left as temporary chunks). */
    std::vector<uint32_t> table;
    std::vector<uint32_t> verrous;  /* the lock holder of each chunk of the table */
    std::vector<uint32_t> chunks;
    bool chunks_cree;
    xvq_stmt *st_claim, *st_lire, *st_release, *st_needupd;
    /* their bound values */
    uint32_t p_uid, p_last_uid, p_last_trans, p_time_clean;
    uint16_t p_needupd, p_needlupd;
    uint32_t p_transupd;
    /* The components of the meta-model and the two numbers of each that a version write keeps. */
    std::string composants[2];
    int16_t numeros[2][2];
    /* A refused commit: the opener's error word and the chunk found locked. */
    int32_t code_refus;
    uint32_t chunk_refus;
    uint32_t chunk_exclusif;        /* key of a chunk the next commit must find used by nobody else, or 0 */
    /* How this connection carries the characters 128 to 255 (the probe at registration). */
    bool cvt_besoin, cvt_sonde;
    uint8_t cvt_table[129];
    /* Collections a refresh found changed by others: dropped once the refresh's engine
    ** transaction is validated (db_xvq_vecteurs_perimer). */
    std::vector<xvq_vecteur_perime> vecteurs_perimes;
};

constexpr uint32_t XVQ_MARQUE = 0x58565153;   /* 'XVQS' */

struct xvq_contexte : rdbms_contexte {
    uint32_t marque_xvq;
    xvq_etat* etat;
    xvq_rappels* rappels;           /* the module's copy ("BDI") */
    uint32_t tache;                 /* the keep-alive task */
    xvq_ctrl_classes* ctrl;
    db_objet chunk_exclusif;        /* the chunk a commit must find used by nobody else */
    db_objet chunk_verrouille;      /* the chunk a refused commit named (locked, or used by another session); 0 none */
    int32_t code_refus;
    /* The project and the top model the last commit made, made used by this session: the
    ** repository layer takes them (and clears them) to enter them in the chunk table. */
    db_objet nouveau_projet, nouveau_modele;
    db_objet racine_chunk;          /* what stands for the chunk of key 1 */
    int16_t version[3];             /* the storage version written back (db_xvq_version_ecrire) */
    std::vector<uint32_t>* chunks_maj;   /* keys of the chunks marked as updated, while a creation runs */
};

/* The context of a database opened through XVQ, or null. */
xvq_contexte* xvq_de(db_contexte* ctx);

/* Module errors (added to the module's error base). */
enum : int32_t {
    XVQ_ERR_VERSION = 1,            /* the storage version does not match the meta-model */
    XVQ_ERR_TABLES = 2,             /* tables of the repository are missing */
};
/* Raised when the own zConnect row no longer matches the session's baseline. */
constexpr int32_t XVQ_ERR_BASELINE = 65530;

void db_module_xvq(db_commande* cmd);

/* ---- control tables, HTRANS_DETAIL, storage types (xvq_module.cpp) ----- */

void db_xvq_ctrl_tables_creer(xvq_contexte* s);
/* Runs the DDL of the control tables and zChkUpd (a repository's creation). */
void db_xvq_ctrl_tables_sql(xvq_contexte* s);
/* Runs the DDL of one declared table and of its indexes. */
void db_xvq_table_sql(xvq_contexte* s, xvq_xclass* xc);
/* Runs one DDL text on a statement of its own (checked). */
void db_xvq_ddl_executer(xvq_contexte* s, const std::string& texte);

/* ---- the repository's own tables (xvq_depot.cpp) ------------------------ */

/* Opens a shared repository for the repository layer: the storage version is
** checked against the meta-model's two components, `proprietaire` is the
** repository database.  Null when the open made no database. */
struct meta_modele;
db_contexte* db_xvq_depot_ouvrir(db_module* xvq, const char* source, const xvq_rappels* rappels,
                                 const meta_modele* mm, void* proprietaire);
/* The root's lists of the projects (and of every concept without an owner) made
** to hold every such occurrence the session's baseline sees in their tables: a
** session comes to know the projects others committed at its open and at each
** refresh.  Those it already lists stay. */
void db_xvq_racine_lire(xvq_contexte* s);
/* The names of the data source's tables, in lower case (identifiers fold to it on most servers). */
std::vector<std::string> db_xvq_tables_lire(xvq_contexte* s);
/* Whether the data source has no repository yet (no zModule). */
bool db_xvq_depot_neuf(xvq_contexte* s);
/* The DDL of every table the binding declared (the control tables apart), with their indexes. */
void db_xvq_tables_creer(xvq_contexte* s);
/* The declared tables the data source lacks (the others are marked as existing). */
std::vector<std::string> db_xvq_tables_manquantes(xvq_contexte* s);
void db_xvq_type_stockage_creer(rdbms_contexte* s, uint32_t numero, db_objet type, uint32_t taille);
db_pfns* db_xvq_pfns_creer(db_contexte* bd, uint32_t tag, db_pfns* base);

/* zDetail: n entries of {class or slot number, key K, flags}, each word
** least significant byte first in the column.  A remainder of less than an
** entry is ignored. */
struct xvq_detail_entree {
    uint32_t numero, cle, flags;
};
std::vector<uint8_t> xvq_detail_encoder(const std::vector<xvq_detail_entree>& entrees);
std::vector<xvq_detail_entree> xvq_detail_decoder(const uint8_t* octets, size_t n);

/* ---- rows of one table (xvq_lignes.cpp) --------------------------------- */

/* A column and the address of a variable of its engine type. */
struct xvq_col {
    xvq_xslot* col;
    void* valeur;
};
using xvq_cols = std::initializer_list<xvq_col>;

/* The texts the row operations run. */
std::string db_xvq_texte_lire(xvq_xclass* xc, xvq_cols cles, xvq_cols sorties);
std::string db_xvq_texte_inserer(xvq_xclass* xc, xvq_cols cols);
std::string db_xvq_texte_modifier(xvq_xclass* xc, xvq_cols cles, xvq_cols cols);
std::string db_xvq_texte_supprimer(xvq_xclass* xc, xvq_cols cles);

/* With `st` null the statement is built, prepared and released here. */
int db_xvq_ligne_lire(xvq_contexte* s, xvq_stmt* st, xvq_xclass* xc, xvq_cols cles, xvq_cols sorties);
void db_xvq_ligne_inserer(xvq_contexte* s, xvq_stmt* st, xvq_xclass* xc, xvq_cols cols);
sql_len db_xvq_ligne_modifier(xvq_contexte* s, xvq_stmt* st, xvq_xclass* xc, xvq_cols cles, xvq_cols cols);
sql_len db_xvq_ligne_supprimer(xvq_contexte* s, xvq_stmt* st, xvq_xclass* xc, xvq_cols cles);
sql_len db_xvq_stmt_executer(xvq_contexte* s, xvq_stmt* st);
/* A text with UDINT parameters run once; answers the rows changed. */
sql_len db_xvq_texte_executer(xvq_contexte* s, const std::string& texte, std::initializer_list<uint32_t> params);

/* A dbPSTR value (a text block of the base library) and back. */
uint32_t xvq_pstr_creer(contexte_module* ctx, const std::string& texte);
std::string xvq_pstr_prendre(contexte_module* ctx, uint32_t& h);

/* Whether an error is the RDBMS module's error `code`. */
bool xvq_est_erreur(rdbms_contexte* s, const erreur_qor& e, int32_t code);
/* Commits on the storage's connection (checked). */
void xvq_commit(rdbms_contexte* s);

/* ---- storage version, zControl, server time (xvq_lignes.cpp) ----------- */

sql_len db_xvq_version_ecrire(xvq_contexte* s, int16_t etat);
int16_t db_xvq_version_lire(xvq_contexte* s, const char* composant, int16_t numeros[3]);
/* Whether the numbers read for the components of the header are accepted. */
bool xvq_version_acceptee(const xvq_composant& c, const int16_t numeros[3], bool second_composant);
void db_xvq_creer_fin(xvq_contexte* s, int drapeau);
int db_xvq_chunk_is_updated(xvq_contexte* s, uint32_t cle_chunk);
void db_xvq_chunk_set_is_updated(xvq_contexte* s, uint32_t cle_chunk);
void db_xvq_control_init(xvq_contexte* s);
/* Seconds since 1970 of a server timestamp taken as it stands; before 1970 counts as 1970. */
uint32_t xvq_secondes(const xvq_timestamp& t);
uint32_t db_xvq_maintenant(xvq_contexte* s);

/* ---- the control transaction and the sessions (xvq_session.cpp) -------- */

/* One zConnect row as the session queries deliver it. */
struct xvq_connect_ligne {
    uint32_t uid;
    uint16_t need_upd, need_lupd;
    uint32_t trans_upd;
    uint32_t date_alive;
    char user_id[128];
};
struct xvq_connect_curseur {
    std::vector<xvq_connect_ligne> lignes;
    size_t suivant = 0;
};

constexpr uint32_t XVQ_CLAIM_INTERVALLE_MS = 1000;
constexpr uint32_t XVQ_SWEEP_FENETRE_MS = 120000;
constexpr uint32_t XVQ_KEEP_ALIVE_MS = 120000;
constexpr uint32_t XVQ_SWEEP_INTERVALLE_S = 120;
constexpr uint32_t XVQ_VIVANT_S = 600;
constexpr size_t XVQ_USER_MAX = 127;

/* Local seconds plus the offset taken at open. */
uint32_t xvq_maintenant_local(xvq_contexte* s);
/* The user name of a connection string: after the first "UID=" up to ";". */
std::string xvq_user_de_chaine(const char* chaine);

void db_xvq_ctrl_preparer(xvq_contexte* s);
void db_xvq_ctrl_liberer(xvq_contexte* s);
void db_xvq_ctrl_debut(xvq_contexte* s);
void db_xvq_ctrl_fin(xvq_contexte* s, int valider);
void db_xvq_session_enregistrer(xvq_contexte* s, const char* chaine);
void db_xvq_charset_verifier(xvq_contexte* s);
void db_xvq_session_supprimer(xvq_contexte* s, uint32_t uid);
void db_xvq_connect_lire(xvq_contexte* s, xvq_connect_curseur* c, const char* condition);
int db_xvq_connect_suivant(xvq_contexte* s, xvq_connect_curseur* c, xvq_connect_ligne* ligne);
void db_xvq_connect_fin(xvq_contexte* s, xvq_connect_curseur* c);
std::string db_xvq_get_locker(xvq_contexte* s, uint32_t uid);
intptr_t db_xvq_keep_alive_task(task_rec* tache, int32_t evenement, const intptr_t* args);
void db_xvq_alive_ecrire(xvq_contexte* s);
void db_xvq_sessions_mortes(xvq_contexte* s);
int db_xvq_session_ouvrir(xvq_contexte* s, xvq_version* version);
/* Calls the idle procedure when there is one. */
void xvq_attendre(xvq_contexte* s);
/* Raises the opener's error word 3 (the session is gone); the connection counts as lost from then on. */
[[noreturn]] void xvq_session_perdue(xvq_contexte* s);

/* ---- chunk use and chunk locks (xvq_chunks.cpp) ------------------------- */

struct xvq_chkused_ligne {
    uint32_t connect_k, chunk_k;
    uint16_t locked, tmp;
};
struct xvq_chkused_curseur {
    std::vector<xvq_chkused_ligne> lignes;
    size_t suivant = 0;
};

/* The key K of a chunk occurrence (1 for the root chunk). */
uint32_t xvq_chunk_cle(xvq_contexte* s, db_objet chunk);
void db_xvq_chkused_lire(xvq_contexte* s, xvq_chkused_curseur* c, const char* condition);
int db_xvq_chkused_suivant(xvq_contexte* s, xvq_chkused_curseur* c, xvq_chkused_ligne* ligne);
void db_xvq_chkused_fin(xvq_contexte* s, xvq_chkused_curseur* c);
void db_xvq_chkused_ajouter(xvq_contexte* s, uint32_t cle, uint16_t tmp);
void db_xvq_chkused_enlever(xvq_contexte* s, uint32_t uid, uint32_t cle, uint32_t baseline);
void db_xvq_chkused_tmp_ecrire(xvq_contexte* s, uint32_t cle, uint16_t valeur);
uint32_t db_xvq_chunk_verrouiller(xvq_contexte* s, uint32_t cle, int verrouiller);
uint32_t db_xvq_chunk_locker_uid(xvq_contexte* s, uint32_t cle);
int db_xvq_chunk_used_by(xvq_contexte* s, uint32_t cle, std::string* user);
void db_xvq_needlupd_signaler(xvq_contexte* s, uint32_t cle, int tous);
/* A text whose one parameter is a flag column's value; answers the rows changed. */
sql_len db_xvq_texte_drapeau(xvq_contexte* s, const std::string& texte, uint16_t valeur);
/* Answers bit 1 zNeedUpd, bit 2 zNeedLUpd of this session; 0 without uid. */
uint16_t db_xvq_needupd_lire(xvq_contexte* s);
int db_xvq_cmp_vec_lock(const void* a, const void* b, db_tri_arg* arg);
/* A chunk enters or leaves this session's chunk table (`garder`: it stays as a temporary use). */
void db_xvq_chunk_utiliser(xvq_contexte* s, uint32_t cle);
void db_xvq_chunk_liberer(xvq_contexte* s, uint32_t cle, int garder);
/* 1 root chunk or in the chunk table, 2 used temporarily, 0 not used. */
uint32_t db_xvq_chunk_est_charge(xvq_contexte* s, uint32_t cle);
/* Makes sure a chunk reached by an access (of `obj` when given) is used by this session; `cle` 0:
** no chunk.  An object of a class that links into other chunks registers nothing: the answer is
** then where its last such link leads (db_xvq_chunk_est_charge of that object's chunk). */
uint32_t db_xvq_chunk_assurer(xvq_contexte* s, uint32_t cle, db_objet obj);

/* Class status the binding leaves (db_lien_marquer): a class whose objects link into other
** chunks (a child end marked 0x100), and one at the many side of an end marked 0x80, whose new
** objects get their collections made empty. */
enum : uint16_t { XVQ_CLASSE_AUTRES_CHUNKS = 0x40, XVQ_CLASSE_VECTEURS_VIDES = 0x100 };
/* The link slots of a class whose end carries every bit of `marques` (db_obj_select_vec). */
std::vector<db_objet> db_xvq_slots_marques(db_contexte* ctx, db_objet classe, uint16_t marques);
/* Ends the temporary uses (`supprimes_seuls`: only those of the keys given); answers whether there were any. */
int db_xvq_chunk_vec_purger(xvq_contexte* s, const std::vector<uint32_t>* supprimes_seuls);
/* Ends the temporary uses of the projects and top models destroyed as `ctx` sees them (a
** transaction that deleted them, before it is folded in); answers whether it ended any. */
int db_xvq_chunk_vec_purger_detruits(xvq_contexte* s, db_contexte* ctx);
/* The lock holders of the chunk table read again; procedure 7 for each that changed. */
void db_xvq_verrous_rafraichir(xvq_contexte* s);
/* The holder recorded for a chunk of the table (0 none). */
uint32_t db_xvq_chunk_verrou_partage(xvq_contexte* s, uint32_t cle);

/* ---- refresh from other sessions (xvq_refresh.cpp) ---------------------- */

struct xvq_chktran_ligne {
    uint32_t uid, connect_k, chunk_k, trans_no;
    uint16_t nb_update;
    char trans_name[128];
    std::vector<xvq_detail_entree> detail;
};
struct xvq_chktran_curseur {
    std::vector<xvq_chktran_ligne> lignes;
    size_t suivant = 0;
};

/* Without a condition: the rows of `cle_chunk` (0: of the chunks this session uses) after `trans_no`. */
void db_xvq_chktran_lire(xvq_contexte* s, xvq_chktran_curseur* c, uint32_t cle_chunk, uint32_t trans_no,
                         const char* condition);
int db_xvq_chktran_suivant(xvq_contexte* s, xvq_chktran_curseur* c, xvq_chktran_ligne* ligne);
void db_xvq_chktran_fin(xvq_contexte* s, xvq_chktran_curseur* c);
void db_xvq_detail_appliquer(xvq_contexte* s, db_contexte* trans, const xvq_chktran_ligne& ligne);
/* 1 when every row no session still has to apply was merged, 0 when it stopped at its size limit. */
int db_xvq_chktran_purger(xvq_contexte* s);
void db_xvq_transaction_consolider(xvq_contexte* s, const xvq_chktran_ligne& ligne);
/* Applies what other sessions committed; 1 when a transaction was applied.  In commit mode it
** returns with the control transaction held and the caller's transaction number reserved. */
int db_xvq_refresh(xvq_contexte* s, int commit);

/* ---- commit to the shared storage (xvq_commit.cpp) ----------------------- */

/* Handler 20 of XTRANS: the end of a transaction of the repository layer. */
db_arg db_xvq_trans_fin(db_contexte* ctx, db_objet obj, db_args* a);
/* A vector entry of a detail (flags 0x4000: the number of the key column that keeps a
** collection's membership, the key of the collection's owner), applied in `t`: the owner's
** collections through that link, when the session holds the owner loaded, are dropped and read
** again from the storage when next used.  The commit writes these entries; the refresh applies them. */
void db_xvq_detail_vecteur(xvq_contexte* s, rdbms_contexte* t, const xvq_detail_entree& e);
/* The collections the applied vector entries named, dropped in the database itself after the
** refresh's engine transaction is validated (`appliquer`), or forgotten when it is cancelled. */
void db_xvq_vecteurs_perimer(xvq_contexte* s, bool appliquer);

/* ---- handlers of the module's proxies (xvq_objets.cpp) ------------------ */

db_arg db_xvq_vob_creer(db_contexte* ctx, db_objet obj, db_args* a);
db_arg db_xvq_vob_acceder(db_contexte* ctx, db_objet obj, db_args* a);
db_arg db_xvq_vob_liberer(db_contexte* ctx, db_objet obj, db_args* a);
/* The chunk an object belongs to: the one it was given, else for a repository's occurrence the
** project its owners lead to, else the database's root. */
db_arg db_xvq_vob_chunk(db_contexte* ctx, db_objet obj, db_args* a);
/* Handler 16 of the collection proxies: module X's load in its steps, with the chunk the read must
** hear of made sure of first, and a collection that memory already holds filled from it. */
db_arg db_xvq_vec_charger(db_contexte* ctx, db_objet obj, db_args* a);
/* A collection being loaded filled from the collection of the same members that its owner's
** enclosing container keeps, when that one is loaded: kind 1 when the container's is empty, kind 2
** with those members whose link back leads to the owner.  1 when filled (`resultat` then holds
** the members), 0 when the tables must be read. */
int db_xvq_vec_depuis_cache(xvq_contexte* s, db_x_chargement_vec* c, int genre);
/* Module X's hook: the chunk of an object it loaded made used by the session. */
db_objet db_xvq_chunk_assurer_objet(rdbms_contexte* s, db_objet chunk, db_objet obj);

/* The module's classes take the class-table cells after module X's. */
enum : uint16_t { XVQC_TRANS = XVC_NB, XVQC_LSVEC, XVQC_LVEC, XVQC_VSVEC, XVQC_VVEC, XVQC_VOB, XVQC_HTRD, XVQC_NB };
