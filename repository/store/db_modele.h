/*
** repository/store/db_modele.h  --  the data model of the engine: classes, slots, relations, indexes
**
** The repository defines one engine class per concept, one slot per
** attribute, one relation per link and one index per key collection
** through these calls; every read and write of an object's field then goes
** through the slot's class (db_slot_get / db_slot_put in db.h and the
** vector operations below), which keeps inverse links, indexes and
** transaction versions up to date.
**
** Layout changes (a slot added to or removed from a class) rewrite every
** instance in place: they are made at the database's root level, never
** inside an engine transaction (RAM error DB_ERR_SCHEMA_TRANS otherwise).
**
** Interface:  db_class_creer, db_obj_get_classe, db_obj_statut, db_obj_statut_record, db_classe_parcourir,
**             db_classe_extent_poser, db_classe_collection,
**             db_slot_base_creer, db_slot_vadd, db_slot_vdel, db_slln_premier,
**             db_slot_get_nb, db_slot_venum_debut, db_slot_vfind,
**             db_slot_vec_get_ou_creer, db_slot_vec_genre, db_slot_vec_creer, db_slot_effacer_val,
**             db_slot_detruire, db_fvob_creer, db_trace_cle, db_obj_nomme_creer,
**             db_link_creer, db_slot_link_creer, db_lien_marquer,
**             db_lien_trouver, db_obj_select_vec, db_lien_statut_teste,
**             db_index_creer, db_find_in_index_cmp, db_index_differer,
**             db_index_differes_finir, db_index_differes_abandonner, db_index_differe_nb,
**             db_cellule_noyau
*/
#pragma once

#include "repository/store/db.h"

/* Slot status bits (db_corps.h holds the first four). */
enum : uint16_t {
    DB_SS_LOG_INUTILE = 0x0010,   /* a change of this slot alone does not make a log worth keeping */
    DB_SS_HOOK_LIRE = 0x0020,     /* after reading, call the database's get/put hook */
    DB_SS_HOOK_ECRIRE = 0x0040,   /* after writing, call the database's get/put hook */
    DB_SS_SUR_PLACE = 0x0080,     /* written in place: no transaction copy */
    DB_SS_ECART = 0x8000,         /* a two-byte gap precedes the value (cleared once inserted) */
};

/* Relation end status bits. */
enum : uint16_t {
    DB_LS_ENFANT = 0x0001,
    DB_LS_PARENT = 0x0002,
    DB_LS_UN = 0x0004,
    DB_LS_N = 0x0008,
    DB_LS_EXACT = 0x0010,         /* exactly one partner */
    DB_LS_AMBIGU = 0x0020,
    DB_LS_CLASSE_EXACTE = 0x0040,
    DB_LS_MARQUE_80 = 0x0080,
    DB_LS_MARQUE_100 = 0x0100,
    DB_LS_MIN = 0x0200,           /* many end with card_min > 0 */
    DB_LS_MAX = 0x0400,           /* many end with a bounded card_max */
    DB_LS_DOUBLONS = 0x0800,      /* many end ordered by an index that records runs of equal keys */
};

/* Index option bits (the `duplicate` word). */
enum : uint16_t {
    DB_IX_DOUBLONS = 0x01,        /* record the runs of equal keys */
    DB_IX_SANS_MANQUANT = 0x04,   /* with exactly 0x05: a member with a missing key part opens no run */
    DB_IX_NOMME = 0x08,           /* members print as their key */
    DB_IX_CLASSE = 0x10,          /* re-position only in owners of the collection slot's class */
};

/* More RAM codes (db.h holds the kernel's). */
enum : int32_t {
    DB_ERR_SCHEMA_TRANS = 244,    /* a class layout changed inside an engine transaction */
    DB_ERR_CLE = 245,             /* an index key wider than the engine's limits */
    DB_ERR_INVISIBLE = 246,       /* an object that the current transaction cannot see */
};

/* ---- classes ---- */

/* A new class: a null metaclass means the ancestor's class; a nonzero atom
** size makes an atom class, an element size a vector class; `bitmaps`
** nonzero makes a light class whose records carry the two slot bitmaps. */
db_objet db_class_creer(db_contexte* ctx, db_objet metaclasse, uint32_t tag, const char* nom, db_objet ancetre,
                        uint16_t taille_atome, uint16_t taille_elem, uint16_t bitmaps);
/* The class that describes the object's storage. */
db_objet db_obj_get_classe(db_contexte* ctx, db_objet obj);
/* The status of the version of `obj` the current transaction sees (1
** created, 2 changed, 4 destroyed, DB_DOB_BASE for a plain object); 0 when
** `obj` is no object or has no version here.  One look-up of the handle
** where the ring holds a single version every reader here sees. */
uint16_t db_obj_statut(db_contexte* ctx, db_objet obj);
/* db_obj_statut, and in *rec the object's record (db_obj_record) when the
** status says it is alive here (1, 2 or 9), else 0: a read asks both, and
** the versions a trigger pass sees (its own newest, or a ring of one an
** enclosing level owns) answer both from one look-up of the handle. */
uint16_t db_obj_statut_record(db_contexte* ctx, db_objet obj, db_objet* rec);
/* Calls fn on the class, then depth first on each descendant. */
using db_classe_fn = void (*)(db_contexte* ctx, db_objet classe, uint32_t profondeur, void* arg);
void db_classe_parcourir(db_contexte* ctx, db_objet classe, uint32_t profondeur, void* arg, db_classe_fn fn);
/* Writes hc_vec and hc_vob on the class and all its descendants. */
void db_classe_extent_poser(db_contexte* ctx, db_objet classe, db_objet classe_vec, db_objet classe_vob);
/* The class's instance collection (its extent read on the class), or
** DB_FIN when the class keeps none. */
db_objet db_classe_collection(db_contexte* ctx, db_objet classe);

/* ---- slots ---- */

/* A stored slot; sequence DB_FIN (-1) appends it after the class's slots. */
db_objet db_slot_base_creer(db_contexte* ctx, db_objet classe, const char* nom, uint32_t sequence, uint16_t status,
                            db_objet type);
uint16_t db_slot_vadd(db_contexte* ctx, db_objet slot, db_objet obj, const void* element);
uint16_t db_slot_vdel(db_contexte* ctx, db_objet slot, db_objet obj, const void* element);
uint32_t db_slot_get_nb(db_contexte* ctx, db_objet slot, db_objet obj);
db_objet db_slot_venum_debut(db_contexte* ctx, db_objet slot, db_objet obj, void* sortie);
/* The first member, in the order an enumeration gives them, of obj's link
** collection through `slot` that `garder` keeps (0 when none), taking the
** locks an enumeration takes but making no enumerator; DB_FIN when `slot`
** is not a link to many (the caller then enumerates). */
using db_membre_filtre = bool (*)(db_contexte* ctx, db_objet membre);
db_objet db_slln_premier(db_contexte* ctx, db_objet slot, db_objet obj, db_membre_filtre garder);
/* The index of the element whose key is `cle` (an array of pointers to the
** key values in key order for a link collection; the element for a sorted
** vector slot), from `debut`; DB_FIN when not found. */
uint32_t db_slot_vfind(db_contexte* ctx, db_objet slot, db_objet obj, uint32_t debut, const void* cle);

enum : uint32_t {
    DB_VEC_TWIN = 1,        /* the vector class's own twin (sorted) */
    DB_VEC_SANS_TWIN = 2,   /* not the twin even when the slot has an index */
    DB_VEC_NON_STOCKE = 4,  /* do not store the vector in the slot */
    DB_VEC_NON_VERSIONNE = 8,
};
db_objet db_slot_vec_get_ou_creer(db_contexte* ctx, db_objet obj, db_objet classe, db_objet slot, uint32_t flags);
/* The kind of vector db_slot_vec_get_ou_creer makes for members of a
** class in a slot: it depends on the classes and the slot alone, so that a
** caller making many (a load's link plan) finds it once. */
struct db_vec_genre {
    db_objet cree;   /* the class made */
    db_objet vc;     /* the class whose table the vector takes */
    bool pagine;
};
db_vec_genre db_slot_vec_genre(db_contexte* ctx, db_objet classe, db_objet slot, uint32_t flags);
/* db_slot_vec_get_ou_creer with the kind found already. */
db_objet db_slot_vec_creer(db_contexte* ctx, db_objet obj, const db_vec_genre& g, db_objet slot, uint32_t flags);
db_objet db_slot_effacer_val(db_contexte* ctx, db_objet slot, db_objet obj);
void db_slot_detruire(db_contexte* ctx, db_objet slot);
/* A link collection that storage has not read yet: a not-loaded versioned
** vector recording its target class, reference object and slot.  A storage
** whose collections read themselves gives its own proxy classes (plain and
** sorted), which then stand in for the vector class's versioned companion. */
db_objet db_fvob_creer(db_contexte* ctx, db_objet slot, db_objet classe_cible, db_objet reference,
                       db_objet proxy_vvec = 0, db_objet proxy_vsvec = 0);
/* Writes "(class.slot, K=key)" for such a vector (999999 for an object of no storage key). */
void db_trace_cle(db_contexte* ctx, db_objet fvob);

/* The cell in ctx->slots of a built-in slot by class number and name (the
** same in every database); callers keep it in a static. */
uint32_t db_cellule_noyau(uint16_t classe, const char* nom);
inline db_objet db_slot_noyau(const db_contexte* ctx, uint32_t cellule) { return ctx->slots[cellule]; }

/* ---- relations ---- */

db_objet db_obj_nomme_creer(db_contexte* ctx, const char* nom);
db_objet db_link_creer(db_contexte* ctx, db_objet relation, db_objet classe, uint16_t enfant, uint32_t card_min,
                       uint32_t card_max);
db_objet db_slot_link_creer(db_contexte* ctx, db_objet classe, const char* nom, uint32_t sequence, db_objet bout);
uint16_t db_lien_marquer(db_contexte* ctx, db_objet bout, uint16_t bits);
db_objet db_lien_trouver(db_contexte* ctx, db_objet proprietaire, db_objet bout, db_objet cible);
struct db_selection {
    db_objet vec;       /* a PVEC of slot handles (the caller releases it) */
    uint32_t offset;    /* where its elements start in the vector's body */
    uint32_t nb;
};
uint16_t db_obj_select_vec(db_contexte* ctx, db_selection* res, db_objet classe, uint16_t masque, uint16_t valeur);
uint16_t db_lien_statut_teste(db_contexte* ctx, db_objet slot, uint16_t masque);

/* ---- indexes ---- */

/* (slot_link_n, duplicate, key slot 1, a2z 1, key slot 2, a2z 2, ..., 0) */
db_objet db_index_creer(db_contexte* ctx, db_objet slot_link_n, uint16_t duplicate, ...);
int db_find_in_index_cmp(const void* a, const void* b, db_tri_arg* arg);
/* Indexes built once, for a load: from db_index_differer until
** db_index_differes_finir, a member added in the context's transaction to
** an indexed link collection that was empty is appended, and each such
** collection is sorted once at the end (equal keys in the order one by one
** insertion gives them) with its runs of equal keys made, as one insertion
** at a time would have left it.  A collection that is read by key, loses a
** member or takes one that opens no run is sorted there and then, and goes
** on one insertion at a time.  db_index_differes_abandonner forgets what is
** pending (the caller rolls the transaction back). */
void db_index_differer(db_contexte* ctx);
void db_index_differes_finir(db_contexte* ctx);
void db_index_differes_abandonner(db_contexte* ctx);
/* The members appended to `coll` since it was empty in this load while it
** is still to be sorted: nothing has read it by key, taken a member out or
** changed a member's key since.  DB_FIN for any other collection. */
uint32_t db_index_differe_nb(db_contexte* ctx, db_objet coll);
constexpr uint32_t DB_CLE_NB_MAX = 16;      /* key parts of an index */
constexpr uint32_t DB_CLE_TAILLE_MAX = 16;  /* bytes of one key value */
