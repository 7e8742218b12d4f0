/*
** repository/api/repi.h  --  the repository value interface: words for attributes and connectors
**
** Templates name what they read from an occurrence by words ("nom",
** "colonnes"); a `repi` record maps each word to a way of reaching a value
** (attribute table) or a set of connected occurrences (connector table).
** Both tables are sorted by name, byte order, so that a word is found by
** bisection; its index is the field number a parsed template keeps.
**
** Entries come in three kinds, told by pas[0]:
**   REPI_RAPPEL (-2)     mot.fonction is called; pas[1] and pas[2] are its two
**                        parameters, packed as pas[1] << 16 | pas[2].
**   REPI_PROGRAMME (-1)  mot.programme is a query program run over the occurrence
**                        (in a caller's array, mot.index names it instead).
**   >= 0                 a path: mot.chemin holds the number of steps (1 to 4,
**                        REPI_CHEMIN_NB) and REPI_CHEMIN_UNIQ (the first step goes
**                        through the universal attribute); pas[i] is the byte
**                        offset of step i's attribute in the meta-handle array.
**
** The repository records named below (bd_base, ii, bd_valeur, bd_programme)
** belong to the repository API; this header only points at them.
**
** repi_init compiles every connector path into a query program (the entry
** becomes a REPI_PROGRAMME one): its steps are checked once, and an
** inconsistent path raises REPI_ERR_CHEMIN to the caller of repi_init.  Errors met while reading or
** enumerating are raised again with the message of string list 1820 naming
** the word and the occurrence's concept; the code stays the one caught.
**
** Interface:  repi, repi_entree, repi_enum, repi_conn_args, the callback
**             types, repi_init, repi_exit, repi_get_fno, repi_get_val,
**             repi_enum_begin, repi_enum_next, repi_enum_end, repi_get_udf_val,
**             repi_meta, REPI_ERR_*
*/
#pragma once

#include "platform/base/vqbs.h"

#include <cstdint>

struct bd_base;
struct bd_programme;
struct bd_valeur;
struct ii;

/* Kinds of entry, by pas[0]. */
enum : int16_t { REPI_RAPPEL = -2, REPI_PROGRAMME = -1 };

/* Codes raised. */
enum : int32_t {
    REPI_ERR_CHEMIN = 0x1001,    /* a path step that is neither a link nor a role where one is needed */
    REPI_ERR_FNO = 0x1002,       /* a field number outside the table */
};
constexpr uint32_t REPI_LISTE_MESSAGES = 1820;
enum : uint32_t { REPI_CHEMIN_NB = 0x0F, REPI_CHEMIN_UNIQ = 0x10 };

/* The word of an entry, read according to pas[0]. */
union repi_mot {
    void* fonction;
    bd_programme* programme;
    int32_t index;
    uint32_t chemin;
};

/* One entry, the same in a caller's arrays and in the tables. */
struct repi_entree {
    const char* nom;
    repi_mot mot;
    int16_t pas[4];
};

struct repi {
    hmem h_attributs;            /* tag "REPI", sorted by name */
    repi_entree* attributs;      /* its locked address */
    int32_t nb_attributs;
    hmem h_connecteurs;          /* tag "REPI", sorted by name */
    repi_entree* connecteurs;
    int32_t nb_connecteurs;
    const void* metas;           /* the meta-handle array the paths' offsets point into */
    void* user;                  /* handed to callback entries */
};

/* An attribute callback fills `sortie` as reading the attribute would. */
using repi_attr_rappel = void (*)(bd_base* db, ii* occ, const void* metas, bd_valeur* sortie, uint32_t parametres,
                                  void* user);

/* A connector callback: operation 0 starts with a repi_conn_args and answers
** the enumeration kind (REPI_ENUM_*); with kind REPI_ENUM_RAPPEL it is then
** called with (state, 1) for each next occurrence (nonzero when it put one in
** `sortie`) and (state, 2) at the end. */
struct repi_conn_args {
    void* etat;                  /* written by the callback */
    bd_base* db;
    ii* occ;
    ii* sortie;
    const void* metas;
    uint32_t parametres;
    void* user;
};
using repi_conn_rappel = intptr_t (*)(void* arguments, int32_t operation);

enum : uint32_t {
    REPI_ENUM_UNIQUE = 0,        /* the state is one engine handle, delivered once (0: none) */
    REPI_ENUM_RAPPEL = 1,        /* the callback enumerates */
    REPI_ENUM_PROGRAMME = 2,     /* a query program */
    REPI_ENUM_VECTEUR = 3,       /* the state is a vector of engine handles */
};

/* An enumeration of the occurrences reached through a connector entry. */
struct repi_enum {
    const repi_entree* entree;
    repi_conn_rappel rappel;
    void* etat;
    uint32_t genre;              /* REPI_ENUM_* */
    bd_base* db;
    ii* occ;
    ii* sortie;
    uint32_t position;
    uint32_t nb;
};

/* Index of the entry named `nom` in the connector table (connecteur nonzero)
** or the attribute table, found by bisection; -1 when absent.  Of two
** entries with the same name, either may be found. */
int32_t repi_get_fno(contexte_module* ctx, const repi* r, const char* nom, int connecteur);

/* The meta record at byte offset `offset` of a meta-handle array. */
inline const void* repi_meta(const void* metas, int32_t offset)
{
    const void* m = nullptr;
    if (metas && offset >= 0) m = *reinterpret_cast<const void* const*>(static_cast<const char*>(metas) + offset);
    return m;
}

/* Builds the two tables (tag "REPI", sorted by name) from the caller's
** arrays, which stay the caller's: a query-program entry's index is replaced
** by programmes[index], which the record owns from then on; every path of
** the connector table is compiled.  Raises REPI_ERR_CHEMIN for a connector
** path that cannot be walked, and nothing is kept then. */
void repi_init(contexte_module* ctx,
               repi* r,                         /* filled here */
               const repi_entree* attributs, int32_t nb_attributs,
               const repi_entree* connecteurs, int32_t nb_connecteurs,
               bd_programme* const* programmes, /* indexed by the query-program entries, or null */
               const void* metas,               /* the meta-handle array the paths point into */
               void* user);                     /* handed to the callback entries */
/* Frees the tables, their compiled paths and their query programs; nothing
** when the record holds no table. */
void repi_exit(contexte_module* ctx, repi* r);

/* The value of attribute entry `fno` for `occ` into `sortie`, which is first
** marked null; an unset or unreachable value leaves it null.  The value's
** handles are the caller's. */
void repi_get_val(repi* r, int32_t fno, bd_base* db, ii* occ, bd_valeur* sortie);

/* Enumerates the occurrences reached from `occ` through connector entry
** `fno`: each repi_enum_next puts the next one in `sortie` and answers 1, or
** answers 0 with `sortie` null.  repi_enum_end may come at any time, and
** must come, also when an error left the enumeration: enumerations nest
** strictly, as the occurrence enumerations they hold do. */
void repi_enum_begin(repi_enum* e, repi* r, int32_t fno, bd_base* db, ii* occ, ii* sortie);
int repi_enum_next(repi_enum* e);
void repi_enum_end(repi_enum* e);

/* The value of the user-defined property `nom` of `occ`'s concept in the
** project that holds `occ`, into `sortie` (null when there is none). */
void repi_get_udf_val(contexte_module* ctx, const char* nom, bd_base* db, ii* occ, bd_valeur* sortie);
