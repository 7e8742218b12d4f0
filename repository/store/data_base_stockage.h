/*
** repository/store/data_base_stockage.h  --  what repository databases need of the relational storage
**
** A shared repository opens through the storage modules RDBMS, X and XVQ,
** and its binding declares storage tables and columns: all of it lives above
** the object store, which may not call it.  The layer that may (the shared
** repository's connection, repository/api/bdvq_*) hands the context this
** table at bd_init; the database layer declares the modules and opens shared
** databases through it, the binding declares its tables through it, and the
** abort and the closing task reach the connections through it.
** Without the table a repository opens in memory only.
**
** Interface:  bd_stockage, bd_stockage_cols, bd_stockage_de
*/
#pragma once

#include "repository/api/bd_contexte.h"
#include "repository/store/db.h"

#include <cstdint>
#include <utility>
#include <vector>

struct bd_base;
struct bd_creation;
struct xvq_xclass;
struct xvq_xslot;

/* The columns of an index: {column, 1 ascending / 0 descending}, in order. */
using bd_stockage_cols = std::vector<std::pair<xvq_xslot*, uint16_t>>;

struct bd_stockage {
    /* RDBMS, X, XVQ: declared after VQ, in this order. */
    db_module_fn modules[3];

    /* Opens the shared repository that the creation record names through
    ** `xvq` (the record's data source, storage callbacks and handle); null
    ** when the open made no database. */
    db_contexte* (*ouvrir)(db_module* xvq, bd_creation* creation);
    /* A creation that only asks for a connection: the session opened (1, or
    ** 0 when the storage version could not be written), whether the user may
    ** upgrade the repository's data, and the end of the creation with the
    ** upgrade check's answer. */
    uint32_t (*session_ouvrir)(db_contexte* bd);
    uint16_t (*maj_permise)(db_contexte* bd);
    void (*creer_fin)(db_contexte* bd, uint16_t reponse);
    /* Whether the repository's data-upgrade check is installed, and the check: 1 upgraded, 0 refused. */
    int (*maj_installee)(contexte_module* ctx);
    int (*maj)(bd_base* base, uint16_t permis);

    /* The declarations of the binding in storage mode (their records are the storage's). */
    /* The storage type of a value type (its define) and its column handlers; `precision` -1: the longest. */
    void (*type)(db_contexte* bd, uint32_t numero, db_objet type, int32_t precision);
    xvq_xclass* (*table)(db_contexte* bd, db_objet classe, uint32_t numero, const char* nom);
    xvq_xslot* (*colonne)(db_contexte* bd, xvq_xclass* xc, db_objet slot, uint32_t numero, const char* nom,
                          db_objet type);
    /* The table's own key K. */
    xvq_xslot* (*cle)(db_contexte* bd, xvq_xclass* xc, uint32_t numero, const char* nom, db_objet type);
    /* The key of a row of `vers`. */
    xvq_xslot* (*fkey)(db_contexte* bd, xvq_xclass* xc, db_objet slot, uint32_t numero, const char* nom,
                       db_objet type, xvq_xclass* vers);
    /* A key of a row of any table, beside the column that numbers the table. */
    xvq_xslot* (*class_id)(db_contexte* bd, xvq_xclass* xc, uint32_t numero, const char* nom, db_objet type);
    xvq_xslot* (*fkey_any)(db_contexte* bd, xvq_xclass* xc, db_objet slot, uint32_t numero, const char* nom,
                           db_objet type, xvq_xslot* class_id);
    /* The columns of a composite value: the group, then one item per part at its offset. */
    xvq_xslot* (*groupe)(db_contexte* bd, xvq_xclass* xc, db_objet slot);
    xvq_xslot* (*item)(db_contexte* bd, xvq_xclass* xc, uint32_t numero, const char* nom, db_objet type,
                       xvq_xslot* groupe, uint16_t offset);
    /* K, the transaction number and the status bound to the class's transno slot. */
    void (*delta)(db_contexte* bd, xvq_xclass* xc, db_objet slot, xvq_xslot* k, xvq_xslot* transno,
                  xvq_xslot* statut);
    void (*index)(db_contexte* bd, xvq_xclass* xc, const char* nom, uint16_t duplicate, const bd_stockage_cols& cols);
    /* What the data source asks of the binding before it numbers: the wide-character mode
    ** (0, 1 or 2) and whether strings are short. */
    void (*caracteres)(db_contexte* bd, int* mode_large, bool* courtes);

    /* The connection of a shared database: 0 once the storage found it lost
    ** (the server out of reach, or the session swept by the others). */
    int (*connexion_active)(db_contexte* bd);
    /* Rolls back what the connection has open on the server (a fatal abort: only the call returning counts). */
    void (*annuler)(db_contexte* bd);
    /* Releases a shared database whose connection is lost (the closing task's answer): the
    ** program's active connection through its own release, which forgets it; any other alone. */
    void (*connexion_liberer)(bd_base* base);
};

/* The context's storage table, or null. */
inline const bd_stockage* bd_stockage_de(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_ou_nul(ctx);
    return bd ? bd->stockage : nullptr;
}
