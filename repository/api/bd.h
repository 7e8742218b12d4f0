/*
** repository/api/bd.h  --  the repository API, by family
**
** What the program, the add-ins and the target libraries call.  Every export
** takes the caller's module context first (or a repository database, which
** knows it).  Meta records are the typed records of meta_image.h: a concept is
** a meta_comp*, an attribute a meta_attr*, and so on.
**
** Families, in this order (each later issue adds its own section):
**   context and traps          bd_init, bd_exit, bd_tool_filter_set, bd_trap_*
**   meta-model module          meta_load, meta_trap_add, ... (store/meta_module.h)
**   repository databases       data_base_creer, data_base_switch, ... (store/data_base.h)
**   schema tables, filters     nb_meta_filtre, ptr_meta_filtre, ..., bd_meta_map_n
**   meta-model lookups         bd_pmcomp_*, bd_pmattr_*, bd_pmtype_*, bd_find_pmcoll*, ...
**   progress and wait          bd_init_progress2, bd_test_progress, ..., bd_progress_garde
*/
#pragma once

#include "platform/base/vqbs.h"
#include "repository/api/bd_contexte.h"
#include "repository/store/meta_image.h"
#include "repository/store/data_base.h"
#include "repository/store/meta_module.h"

#include <cstdint>

struct bd_base;
struct task_rec;

/* ======================================================================= */
/* Context and traps                                                       */
/* ======================================================================= */

/* Trap codes.  0 to 30 are the operation codes of query programs; only those
** named here have a handler. */
enum : int32_t {
    BD_TRAP_AJOUTER = 0,
    BD_TRAP_DETRUIRE = 1,
    BD_TRAP_CONSULTER = 2,
    BD_TRAP_IS_NULL = 3,
    BD_TRAP_IS_CHUNK = 4,
    BD_TRAP_GET_CHUNK = 5,
    BD_TRAP_MODIFIER = 6,
    BD_TRAP_LIKE = 20,
    BD_TRAP_DUPL = 28,
    BD_TRAP_LOG_DEBUT = 31,         /* a transaction begins */
    BD_TRAP_LOG_VALIDER = 32,       /* validation at the end of the outermost transaction */
    BD_TRAP_UNDO = 33,
    BD_TRAP_REDO = 34,
    BD_TRAP_LOG_MAJ = 35,           /* after the commit */
    BD_TRAP_LOG_RESET = 36,
    BD_TRAP_ROLLBACK = 37,
    BD_TRAP_BASE_CREER = 38,        /* data_base_creer */
    BD_TRAP_BASE_LIBERER = 39,      /* release of a database */
    BD_TRAP_CHUNK_AJOUTER = 40,
    BD_TRAP_CHUNK_ENLEVER = 41,
    BD_TRAP_CHUNK_VERROU = 42,
    BD_TRAP_LOG_FIN_DEBUT = 43,     /* the end of the outermost transaction begins */
    BD_TRAP_LOG_FIN_ECHEC = 44,     /* the end of the outermost transaction failed */
};

/* Makes the caller's repository context and runs the library's module inits;
** `courante` is the caller's cell that holds the current database.  Raises
** 256 when the context cannot be allocated. */
void bd_init(contexte_module* ctx, bd_base** courante);
/* Runs the module exits in reverse order and frees the context. */
void bd_exit(contexte_module* ctx);

/* Registers `handler` on trap `code`: the handler current until now goes to
** `*cellule` (when given), through which the new one chains to it; a null
** handler only records the entry.  Answers the handler now current.  Codes
** without a handler raise 256. */
bd_trap_proc bd_trap_add(contexte_module* ctx, int32_t code, bd_trap_proc handler, bd_trap_proc* cellule);
/* Removes, disables or enables the registration made with `cellule`; the
** following registrations' cells and the current handler follow, so that
** every handler finds in its cell the nearest enabled one before it.  Raises
** 256 for a code that has no registration or a cell not registered for it. */
void bd_trap_del(contexte_module* ctx, int32_t code, bd_trap_proc* cellule);
void bd_trap_disable(contexte_module* ctx, int32_t code, bd_trap_proc* cellule);
void bd_trap_enable(contexte_module* ctx, int32_t code, bd_trap_proc* cellule);
/* The context's tool filter: which tools' records the program sees when a
** concept is given by name or number and when its arrays are filled after a
** load.  0 after bd_init; the program sets it before it loads the meta-model. */
void bd_tool_filter_set(contexte_module* ctx, uint32_t filtre);
uint32_t bd_tool_filter(contexte_module* ctx);

/* The current handler of a code (null when none). */
bd_trap_proc bd_trap_courant(contexte_module* ctx, int32_t code);
/* The same, in the shape of its code. */
template <class F>
F bd_trap(contexte_module* ctx, int32_t code)
{
    return reinterpret_cast<F>(bd_trap_courant(ctx, code));
}
/* A handler of any shape, as bd_trap_add takes it. */
template <class F>
bd_trap_proc bd_trap_fn(F f)
{
    return reinterpret_cast<bd_trap_proc>(f);
}

/* ======================================================================= */
/* Meta-model schema tables and tool filters                               */
/* ======================================================================= */

/* A record passes a filter when its `tool_filter` shares a bit with it; the
** filter with all bits set passes everything, classes without `tool_filter`
** too. */
constexpr uint32_t BD_FILTRE_TOUS = 0xFFFFFFFF;

/* The schema's descriptors, from the context. */
const bd_meta_classe* bd_meta_classe_de(contexte_module* ctx, int table);
/* The field of that name of a class, or null. */
const bd_meta_champ* bd_meta_champ_de(contexte_module* ctx, int table, const char* nom);

uint32_t nb_meta_filtre(contexte_module* ctx, uint32_t filtre, const bd_meta_classe* classe);
/* The record of rank `index` among those that pass (index below nb_meta_filtre). */
void* ptr_meta_filtre(contexte_module* ctx, uint32_t filtre, const bd_meta_classe* classe, uint32_t index);
/* The rank of a record among those that pass. */
uint32_t ind_meta_filtre(contexte_module* ctx, uint32_t filtre, const bd_meta_classe* classe, const void* record);
/* The entries of a list field whose target passes (all of them for a list
** that is not filtered by tool). */
uint32_t nb_voisins_filtre(contexte_module* ctx, uint32_t filtre, const void* record, const bd_meta_champ* champ);
/* Writes, in table order, every record of `table` that passes; screen tables
** (`table`) pass by the filter of their screen.  Answers how many. */
uint32_t bd_meta_map(contexte_module* ctx, int table, uint32_t filtre, void** sortie);
/* bd_meta_map for each {table, array} of a list ended by table 0. */
void bd_meta_map_n(contexte_module* ctx, uint32_t filtre, const meta_global* liste);

/* ======================================================================= */
/* Meta-model lookups (current meta-model)                                 */
/* ======================================================================= */

meta_comp* bd_pmcomp_from_nom_tf(contexte_module* ctx, const char* nom, uint32_t filtre);
meta_comp* bd_pmcomp_from_numero_tf(contexte_module* ctx, uint32_t numero, uint32_t filtre);

/* A concept's attribute by name; filter 0 is the concept's own tool filter.
** Given by name, the concept is first found with the context's filter. */
meta_attr* bd_pmattr_from_nom_tf(contexte_module* ctx, const meta_comp* comp, const char* nom, uint32_t filtre);
meta_attr* bd_pmattr_from_nom_tf(contexte_module* ctx, const char* nom_comp, const char* nom, uint32_t filtre);
/* A concept's attribute by number (filter 0: the concept's own); with no
** concept, or a concept number not found, the first such attribute of the
** whole table. */
meta_attr* bd_pmattr_from_numero_tf(contexte_module* ctx, const meta_comp* comp, uint32_t numero, uint32_t filtre);
meta_attr* bd_pmattr_from_numero_tf(contexte_module* ctx, uint32_t no_comp, uint32_t numero, uint32_t filtre);

meta_attr_uniq* bd_find_pmattr_uniq_tf(contexte_module* ctx, const char* nom, uint32_t filtre);
/* The concept's attribute among those that carry the universal attribute. */
meta_attr* bd_find_pmattr_tf(contexte_module* ctx, const meta_comp* comp, const meta_attr_uniq* uniq,
                             uint32_t filtre);
meta_attr_calc* bd_pmattr_calc_from_nom_tf(contexte_module* ctx, const meta_comp* comp, const char* nom,
                                           uint32_t filtre);
/* Among the concept's calculated attributes, or the whole table without concept. */
meta_attr_calc* bd_pmattr_calc_from_numero(contexte_module* ctx, const meta_comp* comp, uint32_t numero);

meta_type* bd_pmtype_from_nom(contexte_module* ctx, const char* nom);
/* By type number (`type_oracle`, 9501 to 9537), not by `define`. */
meta_type* bd_pmtype_from_numero(contexte_module* ctx, uint32_t numero);

/* The concept's collection of rank `rang` (from 1) when its `type` is `type`;
** 0 past the last.  Only type 1 is asked for: another raises 256, as does rank 0. */
meta_coll* bd_find_pmcoll_type_ordre(contexte_module* ctx, const meta_comp* comp, int type, uint32_t rang);

/* One (attribute, order) pair of a collection key. */
struct bd_cle_coll {
    const meta_attr* pmattr;
    uint32_t ordre_tri;
};
/* The first collection of the first pair's attribute that sorts along the
** reverse of `lien`'s direction (no direction without link) and whose sort
** keys are exactly the pairs, in order. */
meta_coll* bd_find_pmcoll_v(contexte_module* ctx, const meta_attr* lien, const bd_cle_coll* cles, uint32_t nb);
/* The same with the pairs as arguments (meta_attr*, int), ended by a null attribute. */
meta_coll* bd_find_pmcoll(contexte_module* ctx, const meta_attr* lien, ...);
/* 1 when the attribute (or its pmconn_cle) belongs to a semantic collection (ordre 2). */
int bd_is_pmattr_semantique(contexte_module* ctx, const meta_attr* attr);

/* Among the directions of a role attribute, the first from `origine` that passes. */
meta_dir* bd_pmdir_from_pmattr_tf(bd_base* base, const meta_attr* role, const meta_comp* origine, uint32_t filtre);
meta_dir* bd_pmdir_from_numero_tf(bd_base* base, const meta_attr* role, uint32_t no_origine, uint32_t filtre);

/* 1 when `comp` is `ancetre` or specialises it, directly or not. */
int bd_pmcomp_is_under_pmc2(contexte_module* ctx, const meta_comp* comp, const meta_comp* ancetre);
/* The concept and its ancestors, nearest first; answers how many.  A sixth
** level raises 256. */
uint32_t bd_get_spec_hier(contexte_module* ctx, const meta_comp* comp, meta_comp* sortie[5]);
/* 1 when equal or one specialises the other. */
int bdut_is_pmcomp_in_same_hier(contexte_module* ctx, const meta_comp* a, const meta_comp* b);

/* Paths of key links that identify an occurrence: entries are key-link
** attributes (meta_attr*), the last one the concept reached (meta_comp*). */
constexpr int BD_CHEMIN_MAX = 10;
struct bd_enum_chemin {
    contexte_module* ctx;
    const meta_comp* depart;
    int32_t profondeur;
    uint32_t reprise[BD_CHEMIN_MAX];
    const void* chemin[BD_CHEMIN_MAX];
    const void** sortie;
    uint8_t premier[BD_CHEMIN_MAX];
    uint8_t fini;
};
void bd_enum_path_begin(contexte_module* ctx, bd_enum_chemin* e, const meta_comp* depart, const void** sortie);
/* The length of the next path, copied to the output array; 0 at the end. */
uint32_t bd_enum_path_suivant(bd_enum_chemin* e);

/* ======================================================================= */
/* Progress and wait                                                       */
/* ======================================================================= */

/* Texts of the progress window: a string id of the program below 0x10000,
** else list * 0x10000 + index. */
enum : uint32_t {
    BD_TXT_INITIALISER = 3030,
    BD_TXT_REFRESH = 3031,
    BD_TXT_UPDATE = 3032,           /* a nested bracket does not put it in place of the outer text */
    BD_TXT_CONNEXION = 3033,
    BD_TXT_DECONNEXION = 3034,
};
constexpr uint32_t BD_PROGRESS_ANNULABLE = 1;

/* Begins a bracket; the window opens once `delai` ms have passed, the busy
** cursor after 250 ms.  Nested brackets share the outer indicator. */
void bd_init_progress2(contexte_module* ctx, uint32_t texte, uint32_t flags, uint32_t delai);
/* Lets the indicator run once; 1 when the user asked to cancel. */
uint32_t bd_test_progress(contexte_module* ctx);
/* Ends one bracket (the indicator with the outermost); nothing when none is open. */
void bd_exit_progress(contexte_module* ctx);
int32_t bd_progress_get_cnt(contexte_module* ctx);
/* From now on the user cannot cancel this progress. */
void bd_progress_disable_cancel(contexte_module* ctx);
/* Raises 2818, which nobody shows. */
[[noreturn]] void bd_progress_raise_erreur(contexte_module* ctx);

/* A bracket held by scope: ends it on the normal path; an error leaving the
** scope ends the whole indicator, nested brackets included, before it goes on,
** so that no window stays open behind an error. */
class bd_progress_garde {
public:
    bd_progress_garde(contexte_module* ctx, uint32_t texte, uint32_t flags, uint32_t delai);
    ~bd_progress_garde();
    bd_progress_garde(const bd_progress_garde&) = delete;
    bd_progress_garde& operator=(const bd_progress_garde&) = delete;
private:
    contexte_module* ctx_;
    int exceptions_;
};

/* The indicator's task procedure (given to task_start; the base library calls it). */
intptr_t bd_progress_exec(task_rec* tache, int32_t evenement, const intptr_t* args);

/* The gauge callbacks that a database hands to its storage. */
void bd_progress_debut_jauge(contexte_module* ctx, uint32_t total);
void bd_progress_compter(contexte_module* ctx);
void bd_progress_fin_jauge(contexte_module* ctx);

/* Nested busy cursor around short waits; reinit puts the standard cursor back. */
void bd_curseur_attente_debut(contexte_module* ctx);
void bd_curseur_attente_fin(contexte_module* ctx);
void bd_curseur_reinit(contexte_module* ctx);
/* Loads the cursor shown during long SQL waits (resource 1600 of the program). */
void bd_curseur_charger(contexte_module* ctx);

/* A long SQL wait: the context in its first word; the callback shows the
** SQL wait cursor from event 8 to event 10 and always answers 1. */
struct bd_attente_sql {
    contexte_module* ctx;
    uint32_t reserve;
    uint32_t marque;
    uint32_t reserve2[2];
    uint32_t curseur_sauve;
};
uint32_t bd_wait_sql(bd_attente_sql* attente, int32_t evenement);
