/*
** repository/store/db_trans.h  --  engine transactions, object versions, read locks, logs
**
** Every change runs inside nested optimistic transactions.  A transaction
** has its own engine context (a copy of its parent's); an object changed in
** it gets a version of its own, visible only through that context.  Ending
** a transaction makes its versions visible to the siblings that come after
** it; committing hands them to the parent; cancelling drops them.  Siblings
** that read or wrote what a stopping transaction changed are invalidated
** and must be cancelled.  A top-level transaction leaves a log of old
** values, from which undo and redo work.
**
** Interface:  db_trans_debut, db_trans_fin, db_trans_chunks_changes, db_trans_valider,
**             db_trans_annuler, db_trans_revert, db_trans_set_flags,
**             db_trans_get_flag_40, db_trans_set_flag_800,
**             db_trans_marquer, db_trans_dump, db_trans_compter_revert,
**             db_trans_revert_cible,
**             db_trans_max_log, db_trans_dernier_log,
**             db_trans_liberer_logs, db_vob_version_remplir, db_vob_bit_lire, db_vob_bit_ecrire,
**             db_vob_plan_change, db_slot_rang_bit,
**             db_obj_rlock_cible, db_rlock_prendre, db_rlock_rendre,
**             db_rlock_tient, db_versions_devancer_pas
** Raises:     RAM 1 (a commit that cannot stop), RAM 4 (a change in a
**             transaction that has open children)
*/
#pragma once

#include <vector>

#include "repository/store/db.h"

/* A step of a walk along a transaction's list of versions (linked by
** hnext_in_trans): the scout moves to `v` and hints go ahead for the
** versions it meets next, their objects and records, and with `avant` the
** records of the state before them (db_version.cpp).  For the walks of a
** heap the caches do not hold (mo_devancer_utile); out of line, so that a
** walk that sends none costs what it did before the hints. */
void db_versions_devancer_pas(const db_contexte* ctx, mo_eclaireur* eclaireur, db_objet v, bool avant = true);

/* Begin flags (they become the new transaction's status). */
enum : uint32_t {
    DB_TF_COURANT = 0x004,     /* the new transaction is the parent's current one, stopped and committed */
    DB_TF_TOP = 0x008,         /* top level: has its own database context */
    DB_TF_SANS_VERROU = 0x010,
    DB_TF_CHARGEMENT = 0x040,  /* load mode (implies no log) */
    DB_TF_SANS_LOG = 0x100,
    DB_TF_UNDO = 0x200,
    DB_TF_REDO = 0x400,
};

/* A check run at a top-level stop; nonzero keeps the transaction open. */
using db_trans_check_fn = db_arg (*)(db_contexte* ctx, void* arg);

db_contexte* db_trans_debut(db_contexte* ctx, uint32_t flags);
/* 0 when stopped; else the check's answer, or the context of the sibling
** that invalidated this transaction (then it can only be cancelled). */
db_arg db_trans_fin(db_contexte* ctx, db_trans_check_fn check, void* arg);
/* For a check run by db_trans_fin: the chunks of every object the stopping
** transaction changed, in the order of its list of changes, as the making
** of its log found them.  False when no log was made by a walk of the whole
** list (no history kept): the caller walks the list itself. */
bool db_trans_chunks_changes(db_contexte* ctx, std::vector<db_objet>* r);
/* Both answer the parent's context (or, when the parent had been committed
** already and is folded along, the context that parent was begun from);
** the transaction's own context is gone. */
db_contexte* db_trans_valider(db_contexte* ctx);
db_contexte* db_trans_annuler(db_contexte* ctx);
/* Undo (1) or redo (0) the newest matching log, in the context of a
** top-level transaction begun for it. */
void db_trans_revert(db_contexte* ctx, int undo);

void db_trans_set_flags(db_contexte* ctx, uint16_t code, uint8_t bits);
uint16_t db_trans_get_flag_40(db_contexte* ctx);
void db_trans_set_flag_800(db_contexte* ctx);
void db_trans_marquer(db_contexte* ctx);
/* Dump of a transaction through err_print: mask 1 schema versions, 2
** records, 4 vectors, 8 the transactions after it, 0x10 zombies, 0x20 read
** locks; `trans` 0 for the context's current one. */
void db_trans_dump(contexte_module* module, db_contexte* ctx, db_objet trans, uint32_t masque, uint32_t profondeur);

/* Kept logs: those an undo can revert and those a redo can. */
uint32_t db_trans_compter_revert(db_contexte* ctx, uint32_t* normaux, uint32_t* annules);
/* What the next undo (1) or redo (0) would change: the chunks its log
** noted and, when `objets` is given, the objects it writes.  False when no
** log is there to revert. */
bool db_trans_revert_cible(db_contexte* ctx, int undo, std::vector<db_objet>* chunks, std::vector<db_objet>* objets);
void db_trans_max_log(db_contexte* ctx, uint32_t n);
db_objet db_trans_dernier_log(db_contexte* ctx);
void db_trans_liberer_logs(db_contexte* ctx);

/* A version db_vob_version_ecriture made (a change deferred until storage has
** read the object: no value) given its value once storage has: replaced by a
** version of the object's delta class holding `valeur`, in the same
** transaction, as db_version_ecriture makes one.  Answers the new version (the
** one given when it held a value already). */
db_objet db_vob_version_remplir(db_contexte* ctx, db_objet version, db_objet valeur);

/* Per-slot bits of the current transaction's version: plane 1 (presence)
** when `plan1` is nonzero, else plane 2 (changed). */
uint16_t db_vob_bit_lire(db_contexte* ctx, db_objet obj, db_objet slot, int plan1);
void db_vob_bit_ecrire(db_contexte* ctx, db_objet obj, db_objet slot, int plan1, int valeur);
/* The same plane 2 read once for many slots: the bytes of the record the
** context sees (null when it keeps no bits), valid until the next
** allocation, and the bit of a slot in them. */
const uint8_t* db_vob_plan_change(db_contexte* ctx, db_objet obj);
uint32_t db_slot_rang_bit(db_contexte* ctx, db_objet slot);

/* What carries a read of `obj`: `valeur` when it is a deleted versioned
** object; the current transaction as a whole when its reads lock at that
** level (status 0x20 on the transaction its hcurrent names); else the
** object, through its versions. */
db_objet db_obj_rlock_cible(db_contexte* ctx, db_objet obj, db_objet valeur);
/* A read lock of `trans` on `obj`; on `trans` itself, on everything. */
void db_rlock_prendre(db_contexte* ctx, db_objet obj, db_objet trans);
void db_rlock_rendre(db_contexte* ctx, db_objet obj, db_objet trans);
uint16_t db_rlock_tient(db_contexte* ctx, db_objet obj, db_objet trans);
