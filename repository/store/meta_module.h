/*
** repository/store/meta_module.h  --  the meta-model module: loaded meta-models, the current one, hooks
**
** The repository context (repository/api/bd_contexte.h) keeps the loaded
** meta-models and the current one.  Loading, locking, unloading, unlocking
** and switching go through five hooks of that context, so that the database
** layer and the main program can add their own steps and chain to the hook
** they replaced (meta_trap_add).  The defaults (bon_meta_*) read the image
** through meta_image.h.
**
** The caller's procedures: a table by position (record i of `proc` gets entry
** i, up to the table's null terminator), or `meta_callbacks`, the process's
** registry of procedures by name.  The registry is resolved against each
** record's `nom` when the image is locked, so that procedures can be added one
** by one as the subsystems that own them are built; a name that has no
** procedure yet binds to one that raises META_ERR_NON_CONSTRUIT, naming it,
** if it is ever called.  A name ending in "(zoq)" or "(flq)" is the procedure
** of the name without that ending.
**
** Interface:  meta_load, bon_meta_load, bon_meta_lock, bon_meta_unlock,
**             bon_meta_unload, bon_meta_switch, bon_meta_init, bon_meta_exit,
**             meta_trap_add, ptr_meta_base, ind_meta_base, is_good_pm,
**             chk_good_pm, meta_courant, meta_global, meta_callbacks,
**             meta_callbacks_enregistrer, meta_callbacks_chercher,
**             meta_callbacks_non_construits, meta_proc_est_construite,
**             meta_callbacks_lier, meta_charges
** Raises:     META_ERR_IMAGE for an image that cannot be loaded;
**             META_ERR_NON_CONSTRUIT from a procedure not built yet.
*/
#pragma once

#include "repository/store/meta_image.h"

#include <string>
#include <vector>

/* Raised, with the procedure's name, by a procedure the program does not have yet. */
constexpr int32_t META_ERR_NON_CONSTRUIT = 256;

/* One entry of the caller's class-array list: the records of meta class
** `classe` that pass the context's tool filter go to `tableau`.  The list
** ends with class 0 (so `action` cannot be asked for). */
struct meta_global {
    int classe;
    void** tableau;
};

/* Hook kinds of meta_trap_add, in the order the context keeps them. */
enum : int {
    META_HOOK_CHARGER = 0,
    META_HOOK_VERROUILLER = 1,
    META_HOOK_DECHARGER = 2,
    META_HOOK_DEVERROUILLER = 3,
    META_HOOK_SWITCH = 4,
    META_NB_HOOKS = 5,
};

/* The shapes of the five hooks; meta_trap_add stores them as meta_procedure. */
using meta_hook_charger = meta_modele* (*)(contexte_module* ctx, uint32_t id, const meta_procedure* procs,
                                           const meta_global* globaux);
using meta_hook_verrouiller = void (*)(contexte_module* ctx, meta_modele* mm, const meta_procedure* procs,
                                       const meta_global* globaux);
using meta_hook_decharger = void (*)(contexte_module* ctx, meta_modele* mm);
using meta_hook_deverrouiller = void (*)(contexte_module* ctx, meta_modele* mm);
/* Answers the meta-model that was current before. */
using meta_hook_switch = meta_modele* (*)(contexte_module* ctx, meta_modele* mm);

/* Loads the image of resource `id` (the header; tables follow it) through the
** load hook, then makes it current through the switch hook, whatever a
** replaced load hook made current meanwhile.  Answers the new meta-model. */
meta_modele* meta_load(contexte_module* ctx, uint32_t id, const meta_procedure* procs, const meta_global* globaux);

/* The default hooks. */
meta_modele* bon_meta_load(contexte_module* ctx, uint32_t id, const meta_procedure* procs,
                           const meta_global* globaux);
void bon_meta_lock(contexte_module* ctx, meta_modele* mm, const meta_procedure* procs, const meta_global* globaux);
void bon_meta_unlock(contexte_module* ctx, meta_modele* mm);
/* Frees the meta-model and forgets it; the current one is not changed. */
void bon_meta_unload(contexte_module* ctx, meta_modele* mm);
meta_modele* bon_meta_switch(contexte_module* ctx, meta_modele* mm);

/* Creates the list of loaded meta-models and installs the default hooks;
** the exit frees the list (not the meta-models: unloading is the caller's). */
void bon_meta_init(contexte_module* ctx);
void bon_meta_exit(contexte_module* ctx);

/* Installs `proc` (when not null) as hook `kind`, storing the hook it
** replaces in `*cellule` (when given) so that the new one can chain to it.
** Answers the context's cell of that hook; raises 256 for an unknown kind. */
meta_procedure* meta_trap_add(contexte_module* ctx, int kind, meta_procedure proc, meta_procedure* cellule);

/* The current meta-model, or null. */
meta_modele* meta_courant(contexte_module* ctx);
/* The loaded meta-models, in load order. */
std::vector<meta_modele*> meta_charges(contexte_module* ctx);

/* Records of the current meta-model by table and index, and back. */
void* ptr_meta_base(contexte_module* ctx, int table, uint32_t index);
uint32_t ind_meta_base(contexte_module* ctx, int table, const void* record);
/* 1 when `adresse` lies within `table` of the current meta-model (end excluded). */
int is_good_pm(contexte_module* ctx, const void* adresse, int table);
/* is_good_pm, raising `code` when it answers 0. */
void chk_good_pm(contexte_module* ctx, const void* adresse, int table, int32_t code);

/* ---- the procedures of the program, by name ---------------------------- */

/* Handed to meta_load as the procedure table: bind by name, through the registry. */
extern const meta_procedure meta_callbacks[1];

/* Adds (or replaces) the procedure of a name, process-wide.  The repository
** registers the value procedures of the base library itself. */
void meta_callbacks_enregistrer(const char* nom, meta_procedure proc);
/* The procedure of a name ("(zoq)" and "(flq)" endings aside), or null. */
meta_procedure meta_callbacks_chercher(const char* nom);
/* The names of the `proc` records of a locked meta-model that no procedure
** is registered for, in record order. */
std::vector<std::string> meta_callbacks_non_construits(const meta_modele* mm);
/* 0 for the stand-in that a name without procedure was bound to. */
int meta_proc_est_construite(meta_procedure proc);
/* Binds every `proc` record of a locked meta-model to the procedure of its
** name, or to a stand-in that names it (bon_meta_lock, with meta_callbacks). */
void meta_callbacks_lier(meta_modele* mm);
