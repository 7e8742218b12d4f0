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
** Interface:  repi, repi_entree, repi_enum, repi_conn_args, the callback
**             types, repi_get_fno
*/
#pragma once

#include "platform/base/vqbs.h"

#include <cstdint>

struct bd_base;
struct bd_programme;
struct bd_valeur;
struct ii;

enum : int16_t { REPI_RAPPEL = -2, REPI_PROGRAMME = -1 };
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
