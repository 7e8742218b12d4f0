/*
** repository/sql/storage/stockage.h  --  the relational storage of the object store
**
** A repository kept in a relational database opens through the module stack
** RAM <- RDBMS <- X (<- XVQ, the multi-user module): RDBMS owns the
** connection, the storage schema (how engine classes map to tables and
** their columns to SQL types chosen from what the data source offers) and
** the statement objects; X makes engine objects load themselves from their
** tables on demand.  Values cross between engine slots and column buffers
** through the column codecs of their value types.
**
** The storage schema is kept as plain records owned by the storage context
** (xvq_schema), found from engine classes, slots and value types by handle:
** nothing in it is versioned or logged, and a database closes it whole.
**
** Interface:  db_module_rdbms, db_module_x, rdbms_de, db_xvq_* (connection
**             services, schema declarations, texts, statements), db_stmt_*,
**             db_x_* (class statements, loads), xvq_codec_* (codecs)
** Raises:     RDBMS module errors 2 to 10 (texts: string list 1700)
*/
#pragma once

#include "repository/sql/dc.h"
#include "repository/store/db.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

/* ---- ODBC 2 values the storage needs beyond dc.h ----------------------- */

enum : int16_t {
    XVQ_SQL_BIT = -7, XVQ_SQL_TINYINT = -6, XVQ_SQL_BIGINT = -5, XVQ_SQL_LONGVARBINARY = -4,
    XVQ_SQL_VARBINARY = -3, XVQ_SQL_BINARY = -2, XVQ_SQL_DATE = 9, XVQ_SQL_TIME = 10, XVQ_SQL_TIMESTAMP = 11,
    XVQ_C_BINARY = -2, XVQ_C_FLOAT = 7, XVQ_C_DATE = 9, XVQ_C_TIME = 10, XVQ_C_TIMESTAMP = 11,
    XVQ_SQL_WCHAR = -8, XVQ_SQL_WVARCHAR = -9, XVQ_SQL_WLONGVARCHAR = -10,
};
enum : uint16_t {
    XVQ_INFO_DRIVER_NAME = 6, XVQ_INFO_ODBC_API_CONFORMANCE = 9, XVQ_INFO_TXN_CAPABLE = 46,
    XVQ_INFO_TIMEDATE_FUNCTIONS = 52, XVQ_INFO_MAX_ROW_SIZE = 104,
    XVQ_API_SQLPARAMOPTIONS = 64, XVQ_API_SQLSETSCROLLOPTIONS = 69,
    XVQ_OPT_QUERY_TIMEOUT = 0, XVQ_OPT_MAX_ROWS = 1, XVQ_ATTR_CONNECTION_DEAD = 1209,
    XVQ_ROW_DELETED = 1,
};

/* ODBC's TIMESTAMP_STRUCT, DATE_STRUCT and TIME_STRUCT. */
struct xvq_timestamp {
    int16_t annee;
    uint16_t mois, jour, heure, minute, seconde;
    uint32_t fraction;      /* nanoseconds */
};
static_assert(sizeof(xvq_timestamp) == 16);
struct xvq_date_sql { int16_t annee; uint16_t mois, jour; };
struct xvq_heure_sql { uint16_t heure, minute, seconde; };

/* ---- capabilities, server family, errors ------------------------------- */

enum : uint16_t {
    CAP_EXTENDED_FETCH = 0x0001,
    CAP_PARAM_OPTIONS = 0x0002,
    CAP_NULL_EXPLICITE = 0x0004,
    CAP_SANS_VARBINARY = 0x0008,
    CAP_SANS_LONGVARBINARY = 0x0010,
    CAP_QUERY_TIMEOUT = 0x0040,
    CAP_SCROLL_OPTIONS = 0x0080,
    CAP_MAX_ROWS = 0x0100,
    CAP_NOW = 0x0200,
    CAP_CURDATE_CURTIME = 0x0400,
};
enum : uint16_t { DIALECTE_ORACLE = 1, DIALECTE_SQLSERVER = 2, DIALECTE_INFORMIX = 4 };

enum : int32_t {
    RDBMS_ERR_OUVERTURE = 2,      /* logon cancelled, or the data source cannot serve */
    RDBMS_ERR_NIVEAU1 = 3,
    RDBMS_ERR_TRANSACTIONS = 4,
    RDBMS_ERR_TYPES = 6,
    RDBMS_ERR_GENERALE = 7,
    RDBMS_ERR_DELAI = 8,
    RDBMS_ERR_LIEN = 9,
    RDBMS_ERR_SERIALISATION = 10, /* the retryable conflict */
};
constexpr uint32_t RDBMS_LISTE_TEXTES = 1700;

/* ---- column codecs ------------------------------------------------------ */

/* The pair of column handlers (21 writer, 22 reader) a value type gets. */
enum xvq_codec : uint16_t {
    XC_DEFAUT,          /* the atom's own: the value's bytes as they are */
    XC_DBBOOL,          /* '0'/'1', 16-bit value */
    XC_BOOL,            /* '0'/'1', 32-bit value */
    XC_UINT,            /* low 16 bits, zero-extended back */
    XC_INT,             /* low 16 bits, sign-extended back */
    XC_RIEN,            /* writes nothing, reads nothing */
    XC_CHAINE,          /* text handle, read back with str_to_chaine */
    XC_IDENT,           /* text handle, read back with str_to_ident */
    XC_TTXT,            /* 'TTXT' block of text */
    XC_TEXTE,           /* 'TTXT' block of text (long text) */
    XC_GRAF_BINAIRE,    /* 'GRAF' block, bytes as they are */
    XC_GRAF_CAR,        /* 'GRAF' block, encoded as text */
    XC_CODE_BINAIRE,    /* 'TPWD' block; on the SQL Server family its last byte is 0xFF in the column */
    XC_CODE_CAR,
    XC_HPOINT_BINAIRE,  /* 'YLIG' block of 32-bit words, little-endian in the column */
    XC_HPOINT_CAR,
    XC_TS_STRUCT,       /* 8-byte time stamp <-> TIMESTAMP_STRUCT */
    XC_TS_CAR,
    XC_PKDATE_STRUCT,   /* packed date <-> TIMESTAMP_STRUCT */
    XC_PKDATE_CAR,
    XC_NB
};

/* The SQL type and precision a repository value type asks for. */
struct xvq_type_demande {
    int16_t type_sql;
    int32_t precision;      /* -1: the type's maximum */
};
/* `precision_texte` is the meta-model's precision of the string-like types;
** `a_timestamp` whether the data source has the TIMESTAMP type. */
xvq_type_demande xvq_codec_type_sql(uint32_t numero_type, uint16_t dialecte, int32_t precision_texte,
                                    bool a_timestamp);
/* The pair for a value type stored with transfer type `c_type`. */
xvq_codec xvq_codec_de_type(uint32_t numero_type, int16_t c_type);
/* Installs the pair on the value type's handler table (nothing for XC_DEFAUT). */
void xvq_codec_installer(db_contexte* ctx, db_objet type, xvq_codec codec);

/* The codecs themselves, apart from the engine: `valeur` is the engine
** value (its size by codec: 2 dbBOOL, 8 time stamps, 4 otherwise).  The
** writer answers false when it writes nothing.  The reader accepts any
** bytes: what is not a valid value gives an empty or zero one. */
bool xvq_codec_ecrire(contexte_module* ctx, xvq_codec codec, uint16_t dialecte, const void* valeur,
                      std::string& octets);
void xvq_codec_lire(contexte_module* ctx, xvq_codec codec, uint16_t dialecte, void* valeur, const uint8_t* octets,
                    uint32_t n);
/* Encoding of a memory block as text (two hexadecimal digits a byte), and back;
** decoding stops at the first pair that is not two hexadecimal digits. */
std::string xvq_bloc_encoder(const uint8_t* octets, size_t n);
std::vector<uint8_t> xvq_bloc_decoder(const char* texte, size_t n);
/* The longest column text the 244-byte readers take. */
constexpr uint32_t XVQ_TAMPON_TEXTE = 244;

/* ---- the storage schema ------------------------------------------------- */

struct xvq_odbc_type {
    int16_t number = 0;         /* the ODBC SQL type code */
    uint16_t flags = 0;         /* 0x01 creation parameters, 0x02 two of them, 0x04 money */
    std::string hname;
    bool precision_connue = false;
    uint32_t max_precision = 0;
    bool a_prefixe = false, a_suffixe = false;
    std::string hprefix, hsuffix;
};

struct xvq_xtype {
    uint32_t number = 0;
    std::string hname;
    const xvq_odbc_type* hxodbc_type = nullptr;
    uint32_t precision = 0;
    uint16_t scale = 0;
    int16_t c_type = 0;
    uint32_t c_prec = 0;
};

enum xvq_genre_slot : uint16_t {
    XS_BASE, XS_DELTA, XS_GROUP, XS_ITEM, XS_KEY, XS_PKEY, XS_CLASS_ID, XS_FKEY, XS_FKEY_ANY,
};
/* XSLOT_BASE flags. */
enum : uint16_t { XSB_ECRIT = 0x01, XSB_PKEY = 0x02, XSB_FKEY = 0x04, XSB_NOT_NULL = 0x08 };
/* XCLASS flags. */
enum : uint16_t { XCL_EXISTE = 0x01, XCL_LONGUE = 0x10 };

struct xvq_xclass;
struct xvq_xslot {
    uint16_t genre = XS_BASE;
    xvq_xclass* hxclass = nullptr;
    db_objet hmap_slot = 0;             /* the engine slot stored, or 0 */
    /* a column (XSLOT_BASE and its kinds) */
    uint32_t number = 0;
    std::string hname;
    db_objet htype = 0;                 /* the engine value type */
    const xvq_xtype* hxtype = nullptr;
    uint32_t precision = 0;
    uint16_t scale = 0;
    uint16_t flags = 0;
    /* XSLOT_ITEM */
    xvq_xslot* hxslot_group = nullptr;
    uint16_t offset = 0;
    /* XSLOT_GROUP */
    std::vector<xvq_xslot*> hvec_xslot_item;
    /* XSLOT_FKEY: the table referred to; XSLOT_FKEY_ANY: its class-id column */
    xvq_xclass* hxclass_to = nullptr;
    xvq_xslot* hxslot_class_id = nullptr;
    /* XSLOT_DELTA */
    xvq_xslot *hxslot_fid = nullptr, *hxslot_transno = nullptr, *hxslot_status = nullptr;
    bool est_colonne() const { return genre != XS_DELTA && genre != XS_GROUP; }
};

struct xvq_xindex_slot {
    uint16_t sequence;
    uint16_t a2z;
    xvq_xslot* hxslot;
};
struct xvq_xindex {
    std::string hname;
    uint16_t duplicate = 0;
    xvq_xclass* hxclass = nullptr;
    std::vector<xvq_xindex_slot> hvec_xindex_slot;
};

struct xvq_xclass {
    uint32_t number = 0;
    std::string hname;
    uint16_t flags = 0;
    db_objet hclass = 0;
    std::vector<xvq_xslot*> hvec_xslot;                 /* every storage slot, in declaration order */
    std::vector<xvq_xslot*> hvec_xslot_base_by_name;    /* the columns, by name */
    xvq_xslot* hxslot_pkey = nullptr;
    xvq_xslot* delta = nullptr;
    std::vector<xvq_xindex*> hvec_xindex;
};

/* The text builder (STREAM): appending first runs and clears the one-shot
** header callback. */
struct xvq_flux {
    std::string texte;
    void (*pfn_header)(xvq_flux* f, void* extra) = nullptr;
    void* pextra = nullptr;
    void ajouter(const char* t, size_t n);
    void ajouter(const std::string& t) { ajouter(t.data(), t.size()); }
    void vider() { texte.clear(); }
};

struct xvq_schema {
    std::map<int16_t, std::unique_ptr<xvq_odbc_type>> odbc_types;   /* C_XODBC_TYPE.HVEC_XODBC_TYPE */
    std::vector<std::unique_ptr<xvq_xtype>> xtypes;
    std::vector<std::unique_ptr<xvq_xclass>> xclasses;
    std::vector<std::unique_ptr<xvq_xslot>> xslots;
    std::vector<std::unique_ptr<xvq_xindex>> xindexes;
    std::map<db_objet, xvq_xclass*> par_classe;     /* CLASS.HXCLASS */
    std::map<db_objet, xvq_xslot*> par_slot;        /* MAP_SLOT.HXSLOT */
    std::map<db_objet, const xvq_xtype*> par_type;  /* C_ATOM.HXTYPE */
    std::map<uint32_t, xvq_xclass*> par_numero;     /* C_XCLASS.HVEC_XCLASS_BY_NUMBER */
    const xvq_xtype* basiques[5] = {};              /* XTYPEs 1 dbBOOL .. 4 HSTRING */
    bool xdatabase = false;
};

/* ---- the storage context ------------------------------------------------ */

/* The RDBMS module's value: one environment for every database it opens. */
struct rdbms_partage {
    sql_env* env;
    uint16_t nb_connexions;
    sql_connexion* connexion;   /* of the database being opened */
    sql_stmt* stmt;
    db_module* module;
    hmem h_self;
};

/* What the opener of a relational storage puts in db_requete::suite. */
struct rdbms_requete {
    const char* connexion;      /* connection string, "" for none */
    uint16_t invite;            /* nonzero: let the driver ask for what the string lacks */
    const char* fichier_graphe; /* a graph cache file the storage classes come from, or null */
    void* suite;                /* the modules above's part */
};

/* The session fields of the multi-user module that loading reads and sets. */
struct xvq_session {
    uint16_t ctrl_tenu;         /* the control transaction is held */
    uint32_t uid;
    uint32_t z_last_uid;
    uint32_t z_trans_upd;       /* the baseline: the transaction number it reads at */
    uint16_t flags;             /* XSF_* */
};
enum : uint16_t { XSF_ALIVE_DU = 0x01, XSF_CHARGEMENT = 0x02, XSF_VECTEUR = 0x04, XSF_CTRL_ROLLBACK = 0x08 };

constexpr uint32_t RDBMS_MARQUE = 0x52444253;   /* 'RDBS' */

struct rdbms_contexte : db_contexte {
    uint32_t marque;
    db_module* module_rdbms;
    sql_connexion* connexion;
    sql_stmt* stmt_defaut;
    xvq_schema* schema;         /* XDATABASE and the storage classes' objects */
    xvq_flux* flux;
    db_attente_fn attente;      /* handed to every statement's wait object */
    db_arg attente_arg;
    uint16_t capacites;
    uint16_t dialecte;
    /* module X */
    xvq_session* session;
    /* The multi-user module's services that loads call (null without it):
    ** the chunk of a loaded object made used by the session, the session's
    ** keep-alive written, the control transaction ended. */
    db_objet (*session_chunk_assurer)(rdbms_contexte* s, db_objet chunk, db_objet obj);
    void (*session_alive_ecrire)(rdbms_contexte* s);
    /* Ends the control transaction (0: without commit). */
    void (*session_ctrl_fin)(rdbms_contexte* s, int valider);
    /* The binding's hook on the objects rows are applied to (null without one): called before
    ** a row's values go onto an object (`apres` 0), then after them with what it answered, so
    ** that what each session keeps of its own in an object survives a row another wrote. */
    uint32_t (*objet_lu)(db_contexte* bd, db_objet obj, int apres, uint32_t garde);
    /* What the data source's text types ask of the binding (db_xvq_odbc_types_lire): the
    ** wide-character mode (0 none, 1 its strings are wide, 2 its long texts too) and short strings
    ** (its strings hold fewer characters than the repository's 240). */
    uint16_t mode_large;
    uint16_t chaines_courtes;
    /* Set once a call on the connection failed for want of the server (the link
    ** broke, or the multi-user module found this session swept as dead): nothing
    ** this connection does can reach the repository any more. */
    uint16_t connexion_perdue;
};

/* The storage context of a database opened through RDBMS, or null. */
rdbms_contexte* rdbms_de(db_contexte* ctx);
/* The storage of the database's own level (the root of ctx's transaction levels), where loads land. */
rdbms_contexte* rdbms_niveau_base(db_contexte* ctx);

/* ---- module RDBMS and its services -------------------------------------- */

void db_module_rdbms(db_commande* cmd);
void db_module_x(db_commande* cmd);

/* Raises on a failed call on the storage's connection (errors 7 to 10, or 2). */
void db_xvq_sql_verifier(rdbms_contexte* s, sql_stmt* stmt, sql_retour code);
void db_rdbms_sql_verifier(contexte_module* ctx, db_module* m, sql_env* env, sql_connexion* c, sql_stmt* stmt,
                           sql_retour code, rdbms_contexte* s);
/* The error code a -1 on these handles stands for (7 to 10), its text in *texte. */
int32_t db_rdbms_code_erreur(contexte_module* ctx, sql_env* env, sql_connexion* c, sql_stmt* stmt,
                             uint16_t dialecte, std::string* texte);
/* Raises the module's error `code` with its text of list 1700. */
[[noreturn]] void db_rdbms_erreur(rdbms_contexte* s, int32_t code);
/* Runs a text on a statement of its own; failures are printed, not raised. */
void db_xvq_exec_direct(rdbms_contexte* s, const char* texte);
void db_xvq_heure_serveur(rdbms_contexte* s, sql_stmt* stmt, xvq_timestamp* sortie);
void db_xvq_valeur_lire(rdbms_contexte* s, sql_stmt* stmt, const char* texte, int16_t c_type, void* tampon,
                        sql_len taille);
void db_xvq_dialecte_detecter(rdbms_contexte* s);
/* The server family of a driver or DBMS name (DIALECTE_*, 0 for none). */
uint16_t db_xvq_dialecte_de_nom(const char* nom);
/* A UDINT as its INTEGER column holds it, for a value written into an SQL text: the
** column is signed and the value travels as SQL_C_LONG, so from 2^31 on it is stored
** negative, and a literal printed unsigned would never equal it (a time past 2038, a key). */
inline long db_xvq_sql_udint(uint32_t v) { return long(int32_t(v)); }

/* ---- storage schema: declarations (stockage_schema.cpp) ---------------- */

void db_xvq_schema_creer(rdbms_contexte* s);
void db_xvq_types_creer(rdbms_contexte* s);
void db_xvq_odbc_types_lire(rdbms_contexte* s);
/* The wide-character mode and the short strings that the data source's types ask for. */
struct xvq_caracteres {
    uint16_t mode_large;
    bool courtes;
};
xvq_caracteres xvq_caracteres_de(const std::map<int16_t, std::unique_ptr<xvq_odbc_type>>& types);
xvq_xclass* db_xvq_xclass_creer(rdbms_contexte* s, db_objet classe, uint32_t numero, const char* nom);
xvq_xslot* db_xvq_xslot_base_creer(rdbms_contexte* s, xvq_xclass* xc, db_objet slot, uint32_t numero,
                                   const char* nom, db_objet type);
xvq_xslot* db_xvq_xslot_item_creer(rdbms_contexte* s, xvq_xclass* xc, db_objet slot, uint32_t numero,
                                   const char* nom, db_objet type, xvq_xslot* groupe, uint16_t offset);
xvq_xslot* db_xvq_xslot_key_creer(rdbms_contexte* s, xvq_xclass* xc, db_objet slot, uint32_t numero,
                                  const char* nom, db_objet type, uint16_t genre);
xvq_xslot* db_xvq_xslot_fkey_creer(rdbms_contexte* s, xvq_xclass* xc, db_objet slot, uint32_t numero,
                                   const char* nom, db_objet type, xvq_xclass* vers);
xvq_xslot* db_xvq_xslot_class_id_creer(rdbms_contexte* s, xvq_xclass* xc, db_objet slot, uint32_t numero,
                                       const char* nom, db_objet type);
xvq_xslot* db_xvq_xslot_fkey_any_creer(rdbms_contexte* s, xvq_xclass* xc, db_objet slot, uint32_t numero,
                                       const char* nom, db_objet type, xvq_xslot* class_id);
xvq_xslot* db_xvq_xslot_group_creer(rdbms_contexte* s, xvq_xclass* xc, db_objet slot);
xvq_xslot* db_xvq_xslot_delta_creer(rdbms_contexte* s, xvq_xclass* xc, db_objet slot, xvq_xslot* k,
                                    xvq_xslot* transno, xvq_xslot* statut);
/* {column, ascending} pairs in the order given. */
xvq_xindex* db_xvq_xindex_creer(rdbms_contexte* s, xvq_xclass* xc, const char* nom, uint16_t duplicate,
                                const std::vector<std::pair<xvq_xslot*, uint16_t>>& colonnes);
/* Chooses the column type of a value type; raises RDBMS 6 when none fits. */
const xvq_xtype* db_xvq_xtype_creer(rdbms_contexte* s, uint32_t numero, const char* nom, int16_t type_sql,
                                    int32_t precision, uint16_t echelle);
xvq_xclass* db_xvq_get_xclass(rdbms_contexte* s, db_objet classe);
xvq_xslot* db_xvq_get_xslot(rdbms_contexte* s, db_objet slot);
const xvq_xtype* db_xvq_get_xtype(rdbms_contexte* s, db_objet type);
/* Binds an engine value type to the XTYPE that stores it. */
void db_xvq_type_lier(rdbms_contexte* s, db_objet type, const xvq_xtype* xt);

/* ---- storage schema: SQL texts (stockage_textes.cpp) ------------------- */

void db_xvq_texte_ddl(rdbms_contexte* s, xvq_xclass* xc, xvq_flux* f);
void db_xvq_texte_drop(xvq_xclass* xc, xvq_flux* f);
void db_xvq_texte_select(xvq_xclass* xc, xvq_xslot* cle, xvq_flux* f);
void db_xvq_texte_select_cle(xvq_xclass* xc, xvq_xslot* cle, xvq_flux* f);
void db_xvq_texte_insert(xvq_xclass* xc, xvq_flux* f);
void db_xvq_texte_update(xvq_xclass* xc, xvq_flux* f);
void db_xvq_texte_delete(xvq_xclass* xc, xvq_flux* f);
void db_xvq_texte_grant(xvq_xclass* xc, xvq_flux* f);
void db_xvq_texte_index(xvq_xindex* ix, xvq_flux* f);
/* Column DDL of one column (nothing once written). */
void db_xvq_texte_colonne(rdbms_contexte* s, xvq_xslot* col, xvq_flux* f);
/* Printable texts of the schema objects. */
std::string db_xvq_xslot_to_str(const xvq_xslot* x);

/* ---- storage statements (stockage_stmt.cpp) ---------------------------- */

/* One bound parameter or result column: its value type and XTYPE, the
** engine value and null flag it is copied from or into, and its buffer of
** one indicator and one C_PREC-byte slot per row (column-wise binding). */
struct xvq_stmt_entree {
    db_objet type = 0;
    uint16_t taille_valeur = 0;
    const xvq_xtype* xtype = nullptr;
    uint16_t* nul = nullptr;
    void* valeur = nullptr;
    std::unique_ptr<sql_len[]> indicateurs;
    std::unique_ptr<uint8_t[]> lignes;
    uint32_t c_prec() const { return xtype ? xtype->c_prec : 0; }
};

enum : uint16_t {
    XST_HANDLE_PROPRE = 0x0001,
    XST_PREPARE = 0x0002,
    XST_LIE = 0x0004,
    XST_LIMITE = 0x8000,
};
constexpr uint16_t XST_LIGNES_LIMITE = 0x8000;   /* bit 15 of the fetch rows: the result is limited */

/* A statement on the storage's connection (the class STMT's record). */
struct xvq_stmt {
    rdbms_contexte* s = nullptr;
    sql_stmt* hsql = nullptr;
    std::string hstmt;                  /* the text, when not prepared */
    std::vector<xvq_stmt_entree> pin, pout;
    std::vector<uint16_t> pstatus;      /* row statuses of a multi-row fetch */
    uint16_t nb_exec_max = 1, nb_fetch_max = 1, nb_fetch_buf = 1, flags = 0;
    db_objet hwait = 0;
    /* the open enumeration */
    uint16_t etat = 0;                  /* 0 not started, 1 running, 2 finished */
    uint32_t ligne = 0;
    sql_ulen nb_lues = 0;
    /* The driver writes the row it has reached here while a multi-row execute runs: it
    ** must outlive the call that names it. */
    sql_ulen rang_param = 0;
    const uint32_t* delai = nullptr;
    bool delai_pose = false;
};

/* `lignes_fetch` may carry XST_LIGNES_LIMITE. */
xvq_stmt* db_xvq_stmt_creer(rdbms_contexte* s, xvq_flux* texte, int preparer, sql_stmt* hsql, uint16_t lignes_exec,
                            uint16_t lignes_fetch);
void db_stmt_param_lier(rdbms_contexte* s, xvq_stmt* st, uint16_t index, db_objet type, uint16_t* nul, void* valeur);
void db_stmt_col_lier(rdbms_contexte* s, xvq_stmt* st, uint16_t index, db_objet type, uint16_t* nul, void* valeur);
void db_stmt_param_valeur(rdbms_contexte* s, xvq_stmt* st, uint16_t ligne, uint16_t index, const void* valeur);
void db_stmt_params_copier(rdbms_contexte* s, xvq_stmt* st, uint16_t ligne);
/* The row count of a statement without result columns, else 0. */
sql_len db_stmt_executer(rdbms_contexte* s, xvq_stmt* st, uint16_t lignes);
/* Enumeration of the result rows: each step delivers one row into the bound values. */
void db_stmt_enum_debut(rdbms_contexte* s, xvq_stmt* st, const uint32_t* delai);
int db_stmt_enum_suivant(rdbms_contexte* s, xvq_stmt* st);
void db_stmt_enum_fin(rdbms_contexte* s, xvq_stmt* st);
/* One column of the current row: 1, or 0 for NULL; the writer overwrites it (null: NULL). */
int db_stmt_col_lire(rdbms_contexte* s, xvq_stmt* st, uint16_t col, void* valeur);
void db_stmt_col_ecrire(rdbms_contexte* s, xvq_stmt* st, uint16_t col, const void* valeur);
void db_stmt_liberer(rdbms_contexte* s, xvq_stmt* st);

/* ---- module X: class statements and loads (stockage_x*.cpp) ------------ */

/* X's classes take the class-table cells after the built-in ones. */
enum : uint16_t { XVC_VOB = 57 /* DBC_NB */, XVC_VVEC, XVC_VSVEC, XVC_NB };

/* Column kinds of an engine slot (trace letters " NBFAGDL"). */
enum : uint16_t { XK_N = 1, XK_B, XK_F, XK_A, XK_G, XK_D, XK_L };
enum : uint16_t { XR_DELETE = 0, XR_INSERT = 1, XR_SELECT = 2, XR_UPDATE = 3 };

struct db_x_entree {
    db_objet slot;
    uint16_t genre;
    uint16_t premiere;          /* index of its first column */
    uint16_t nb;                /* its number of columns */
    xvq_xslot* xslot;
};

/* A statement on one class's table (db_x_requete). */
struct db_x_requete {
    db_objet classe;
    xvq_xclass* xclass;
    db_objet slot_transno;
    uint16_t genre;
    xvq_stmt* stmt;
    bool ouvert;
    std::vector<db_objet> charges;      /* objects loaded through it */
    std::vector<db_x_entree> entrees;
    uint16_t nb_slots_colonnes, nb_colonnes;
    /* column buffers of a SELECT's current row, one per column */
    std::vector<std::array<uint8_t, 16>> valeurs;
    std::vector<uint16_t> nuls;
};

/* The kind and columns of an engine slot. */
uint16_t db_x_slot_colonnes(rdbms_contexte* s, db_objet slot, xvq_xslot** xs);
db_x_requete* db_x_requete_creer(rdbms_contexte* s, db_objet classe, uint16_t genre, int preparer,
                                 const char* where, uint16_t lignes);
sql_len db_x_requete_executer(rdbms_contexte* s, db_x_requete* r, uint16_t lignes);
void db_x_requete_ouvrir(rdbms_contexte* s, db_x_requete* r);
int db_x_requete_suivant(rdbms_contexte* s, db_x_requete* r);
void db_x_requete_fermer(rdbms_contexte* s, db_x_requete* r, int rollback);
void db_x_requete_liberer(rdbms_contexte* s, db_x_requete* r);
void db_x_param_lier(rdbms_contexte* s, db_x_requete* r, uint16_t index, db_objet type);
void db_x_param_valeur(rdbms_contexte* s, db_x_requete* r, uint16_t ligne, uint16_t index, const void* valeur);
void db_x_params_objet(rdbms_contexte* s, db_x_requete* r, uint16_t ligne, db_objet obj, uint32_t transno);
uint32_t db_x_cle_lire(rdbms_contexte* s, db_x_requete* r);
uint32_t db_x_transno_lire(rdbms_contexte* s, db_x_requete* r);
uint16_t db_x_statut_lire(rdbms_contexte* s, db_x_requete* r);
void db_x_transno_ecrire(rdbms_contexte* s, db_x_requete* r, uint32_t v);
void db_x_statut_ecrire(rdbms_contexte* s, db_x_requete* r, uint16_t v);
db_objet db_x_ligne_appliquer(rdbms_contexte* s, db_x_requete* r, db_objet* trans);
int db_x_ligne_references(rdbms_contexte* s, db_x_requete* r);
db_objet db_x_objet_charger(rdbms_contexte* s, db_objet classe, uint32_t k, int rafraichir);
/* The members of a collection proxy loaded (handler 16 of XVVEC and XVSVEC): the three steps
** below in a row. */
db_objet db_x_vecteur_charger(rdbms_contexte* s, db_objet proxy);
/* One load of a collection proxy, step by step, for a module that fills some collections another
** way (the multi-user module, from what memory already holds): the preparation finds the link's
** two sides, prints the load trace, attaches a fresh value marked as being loaded and sets the
** session flag 0x04; the query appends the members storage holds to `resultat`; the application
** adds `resultat` to the value, whoever filled it, rebuilds the versions running transactions made
** before the read, and clears the marks.  After a failure between the preparation and the
** application, the abandonment clears the marks instead. */
struct db_x_chargement_vec {
    db_objet proxy, proprietaire, slot, classe_membre;
    db_objet slot_inverse;              /* the member's slot that leads back to the owner, or 0 */
    uint32_t cle_proprietaire;
    xvq_xslot* colonne_inverse;         /* its key column in the member table, or null */
    db_objet valeur;
    uint32_t debut;                     /* milliseconds, for the trace */
    std::vector<db_objet> resultat;
};
void db_x_vecteur_preparer(rdbms_contexte* s, db_objet proxy, db_x_chargement_vec* c);
void db_x_vecteur_interroger(rdbms_contexte* s, db_x_chargement_vec* c);
db_objet db_x_vecteur_appliquer(rdbms_contexte* s, db_x_chargement_vec* c);
void db_x_vecteur_abandonner(rdbms_contexte* s, db_x_chargement_vec* c);
/* Whether the database's load trace (trace flag 0x20) is on. */
bool db_x_trace_chargement(rdbms_contexte* s);
/* The versions of a just loaded collection proxy that running transactions made before it was
** read (no value yet): each rebuilt from the version before it, with its transaction's own
** changes of the members' reverse slot (`slot_inverse`, 0: none) made again on it. */
void db_x_vecteur_versions_rejouer(rdbms_contexte* s, db_objet proxy, db_objet slot_inverse, db_objet classe_membre);
/* Every object of a class's table that the session's baseline sees, not deleted, brought in, in key order. */
std::vector<db_objet> db_x_table_lire(rdbms_contexte* s, db_objet classe);
/* The key K of a stored object (0 when it has none). */
uint32_t db_x_cle_objet(rdbms_contexte* s, db_objet obj);
