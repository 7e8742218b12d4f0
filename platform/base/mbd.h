/*
** platform/base/mbd.h  --  the keyed record store: small in-memory sets of typed records
**
** A store holds records of a few types that its owner describes once
** (mbd_type_def): each record has a fixed part (a plain struct of the owner),
** optionally a name, and variable-size fields.  Records are found
**   - by (type, name), for types keyed by name, names compared exactly;
**   - by (parent, key), through a link: a child's link field names its
**     parent, and the parent keeps its children of that link in the order
**     they were connected, each with its key (none, a 32-bit number or a
**     text) unique under that parent.
** A variable-size field is a memory handle slot in the fixed part: the
** store allocates its block (tag "MBDV") and frees it with the record, so
** that a reader may hold the handle (a shared expression) while the store
** lives.  A field set to no bytes holds the handle 0.
**
** Records are numbered from 1 (mbd_rec); 0 is none.  Records of a type are
** enumerated in the order they were added.  Records are never removed one
** by one: the store is freed whole.
**
** Interface:  mbd_alloc, mbd_add, mbd_find, mbd_find_child, mbd_conn2,
**             mbd_disconn, mbd_set_var, mbd_get_ptr2, mbd_get_type,
**             mbd_enum_init, mbd_enum_child_init, mbd_enum_next, mbd_free
** Raises:     ERR_PRECONDITION for a type, record, link or field that the
**             store does not have, ERR_MEMOIRE.
*/
#pragma once

#include "platform/base/vqbs.h"

#include <cstddef>
#include <cstdint>

struct mbd;
using mbd_rec = uint32_t;

/* Keys of the children of a link. */
enum : int32_t { MBD_CLE_AUCUNE = 0, MBD_CLE_ENTIER = 1, MBD_CLE_TEXTE = 2 };

/* A link of a record type: the mbd_rec word at `offset` of the child's
** fixed part names its parent. */
struct mbd_lien_def {
    uint32_t offset;
    int32_t genre_cle;   /* MBD_CLE_* */
};

struct mbd_type_def {
    uint32_t taille;               /* size of the fixed part, cleared at creation */
    int32_t par_nom;               /* nonzero: records have a name, found by mbd_find */
    const uint32_t* vars;          /* offsets of the hmem slots of the variable fields */
    uint32_t nb_vars;
    const mbd_lien_def* liens;
    uint32_t nb_liens;
};

/* A key given to mbd_conn2 and mbd_find_child; `texte` ends at `longueur`. */
struct mbd_cle {
    int32_t entier = 0;
    const char* texte = nullptr;
    size_t longueur = 0;
};

/* A store of the record types types[0..nb_types), numbered from 0. */
mbd* mbd_alloc(contexte_module* ctx, const mbd_type_def* types, uint32_t nb_types);
/* Frees every record, its name, its keys and its variable fields.  Null is ignored. */
void mbd_free(contexte_module* ctx, mbd* store);

/* A new record of `type`, its fixed part cleared.  A type keyed by name
** needs a name not yet taken (else ERR_PRECONDITION: find first). */
mbd_rec mbd_add(contexte_module* ctx, mbd* store, int32_t type, const char* nom);
/* The record of `type` with that name, or 0. */
mbd_rec mbd_find(contexte_module* ctx, const mbd* store, int32_t type, const char* nom);

/* Connects `enfant` through its link `lien` to `parent` with `cle` (null for
** a link without key): 1 when done, 0 when a child of that link already
** holds the key under that parent (nothing changes).  A connected link is
** disconnected first. */
int mbd_conn2(contexte_module* ctx,
              mbd* store,
              mbd_rec enfant,        /* the record whose link is set */
              uint32_t lien,         /* which of its type's links */
              mbd_rec parent,
              const mbd_cle* cle);   /* its key under the parent, or null */
/* Disconnects `enfant`'s link `lien` (its word becomes 0); nothing when not connected. */
void mbd_disconn(contexte_module* ctx, mbd* store, mbd_rec enfant, uint32_t lien);
/* The child of `parent` with `cle` through link `lien` of records of `type`, or 0. */
mbd_rec mbd_find_child(contexte_module* ctx,
                       const mbd* store,
                       mbd_rec parent,
                       int32_t type,         /* the type of the child */
                       uint32_t lien,        /* the child type's link to the parent */
                       const mbd_cle* cle);

/* Replaces variable field `var` of `rec` by a copy of `taille` bytes (0: no block). */
void mbd_set_var(contexte_module* ctx,
                 mbd* store,
                 mbd_rec rec,
                 uint32_t var,               /* index in the type's variable fields */
                 const void* donnees,
                 size_t taille);

/* What mbd_get_ptr2 reads. */
enum : int32_t {
    MBD_FIXE = -1,   /* the fixed part */
    MBD_NOM = -2,    /* the name, zero-ended ("" for a type without names) */
    MBD_CLE = -3,    /* the key of link 0: a text, or the 4 bytes of the number */
};
/* Address of the fixed part, the name, the key, or (champ >= 0) the bytes of
** variable field `champ` (null when it holds none); its size into *taille
** when given.  Good until the record is changed. */
void* mbd_get_ptr2(contexte_module* ctx,
                   const mbd* store,
                   mbd_rec rec,
                   int32_t champ,            /* MBD_FIXE, MBD_NOM, MBD_CLE or a variable field */
                   size_t* taille = nullptr);
int32_t mbd_get_type(contexte_module* ctx, const mbd* store, mbd_rec rec);

/* Enumerations: every record of a type in the order of creation, or the
** children of one parent through one link in the order of connection.
** Records added meanwhile are delivered too; the children of the parent
** enumerated must not be connected or disconnected meanwhile (collect
** them first). */
struct mbd_enum {
    const mbd* store = nullptr;
    mbd_rec parent = 0;         /* 0: the records of `type` */
    int32_t type = 0;
    uint32_t lien = 0;
    size_t position = 0;
};
void mbd_enum_init(mbd_enum* e, const mbd* store, int32_t type);
void mbd_enum_child_init(mbd_enum* e, const mbd* store, mbd_rec parent, int32_t type, uint32_t lien);
/* The next record, or 0 at the end. */
mbd_rec mbd_enum_next(contexte_module* ctx, mbd_enum* e);
