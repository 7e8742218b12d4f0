/*
** repository/api/bd.h  --  the repository API, by family
**
** What the program, the add-ins and the target libraries call.  Every export
** takes the caller's module context first (or a repository database, which
** knows it).  Meta records are the typed records of meta_image.h: a concept is
** a meta_comp*, an attribute a meta_attr*, and so on.
**
** Families, in this order (a new family adds its own section):
**   context and traps          bd_init, bd_exit, bd_tool_filter_set, bd_trap_*
**   meta-model module          meta_load, meta_trap_add, ... (store/meta_module.h)
**   repository databases       data_base_creer, data_base_switch, ... (store/data_base.h)
**   schema tables, filters     nb_meta_filtre, ptr_meta_filtre, ..., bd_meta_map_n
**   meta-model lookups         bd_pmcomp_*, bd_pmattr_*, bd_pmtype_*, bd_find_pmcoll*, ...
**   values and occurrences     bd_valeur, ii, bd_trans_ouvrir, ph_bd_*, bd_get, bd_put, ...
**   value records, validation  bd_compare, bd_bd_like, bdut_prep_buf, ..., valid_domain, str_cvt, str_to_code
**   occurrence access          bdut_add, bdut_consulter, bdut_modifier, bdut_join, bdut_get_ii_hier, ...
**   collection keys            bdut_coll_allouer, bdut_coll_info_to_str, bdut_pmcoll_to_str, ...
**   calculated attributes      calc_get_info, calc_consulter, calc_modifier, calc_trig
**   dynamic attributes         bd_attr_*, bd_info_get/set, bd_pii_*_info, bd_zero_info, bd_dirty_*
**   enumerations               ii_enum_debut, ii_enum_suivant, ii_enum_fin, ii_enum_find, ii_enum_sort
**   progress and wait          bd_init_progress2, bd_test_progress, ..., bd_progress_garde
**   named transactions         bd_log_debut_nommer, bd_log_fin2, bd_log_rollback, bd_log_undo, ...,
**                              bd_log_garde
**   the transaction's log      bd_log_enum_*, bd_log_join_*, bd_log_add_err_warn, ...
**   chunks and locks           bd_get_nb_projet, bd_add_ii_chunk2, bd_lock_ii_chunk, ...
**   triggers and validation    bd_trig_add, bd_trig_del, bd_trig_upd, vl_bd_log_fin, ...
**   query programs             bd_ouvrir, bd_global, bd_fermer, bd_exec, bd_suivant, bd_fin, ...
**   selection sets             bd_select_begin, bd_select_one, bd_select_enum_*, bd_select_end
**   navigation                 bd_get_ii_projet_from_ii, bd_modele_from_repvlq, bd_cu_*, ...
**   search, names, sequences   bdut_find_occ_by_id, bdut_gen_nom_unique, bdut_renum*, bd_virtualise
**   error display, naming      afficher_erreurs, bdut_fmt_msg_erreur, bon_pmobject_to_str, bdut_coll_fmt*
**   copies                     bdut_build_prog, bdut_copy_occ, bdut_copy_hollow, ...
**   repository image           bd_sauver, bd_sauver_dic, bd_charger, bdls_* (the loaded image)
*/
#pragma once

#include "platform/base/vqbs.h"
#include "repository/api/bd_contexte.h"
#include "repository/store/meta_image.h"
#include "repository/store/data_base.h"
#include "repository/store/meta_module.h"

#include "platform/base/erreur.h"

#include <cstddef>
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
/* Values and occurrences                                                  */
/* ======================================================================= */

/* Flags of a value record.  Every operation rewrites only the bits it sets
** and keeps the others as the caller left them. */
enum : uint32_t {
    BD_VAL_CHANGE = 0x1,        /* a write changed the stored value; a read found it changed in the transaction */
    BD_VAL_NUL = 0x2,           /* no value */
    BD_VAL_ANCIEN_NUL = 0x4,    /* no old value */
};

/* The longest value of any type (RECT); a value record holds two. */
constexpr uint32_t BD_LONGUEUR_MAX = 16;

/* One attribute value: the value, then the old value (the one stored
** before a write, or before the transaction), each `type->longueur` bytes
** long.  Callers own the record.  A value whose type holds memory handles
** owns one reference to each: a write consumes it (the store takes it over,
** or drops it when nothing changes), a read hands one to the caller. */
struct bd_valeur {
    uint32_t flags;
    const meta_type* type;
    alignas(8) uint8_t octets[2 * BD_LONGUEUR_MAX];
};
inline void* bd_val(bd_valeur* v) { return v->octets; }
inline const void* bd_val(const bd_valeur* v) { return v->octets; }
inline void* bd_val_ancien(bd_valeur* v) { return v->octets + (v->type ? v->type->longueur : 0); }
inline const void* bd_val_ancien(const bd_valeur* v) { return v->octets + (v->type ? v->type->longueur : 0); }

/* An occurrence identifier: a value record of the occurrence type whose
** value is the engine object that stores the occurrence (one level of its
** specialisation hierarchy).  Zero-filled, it names no occurrence. */
struct ii {
    uint32_t flags;             /* II_NUL: no occurrence; other bits are the caller's */
    const meta_type* type;      /* bd_type_ii() */
    db_objet objet;
    db_objet ancien;            /* the old-value half; not used by the occurrence operations */
};
constexpr uint32_t II_NUL = BD_VAL_NUL;
static_assert(offsetof(ii, objet) == offsetof(bd_valeur, octets), "an ii is a value record of the occurrence type");

/* The built-in 4-byte value type of occurrence identifiers. */
const meta_type* bd_type_ii();
/* 1 when the identifier names no occurrence (null pointer, null bit or no object). */
inline int ii_est_nul(const ii* p) { return !p || (p->flags & II_NUL) || !p->objet ? 1 : 0; }
/* Makes `p` name `objet` (null when 0); other flag bits stay. */
void ii_poser(ii* p, db_objet objet);
/* The value record of a link attribute whose target is `cible` (null when it names none). */
bd_valeur bd_valeur_lien(const meta_attr* lien, const ii* cible);

/* Transaction states of a database (bd_base::trans_etat). */
enum : uint32_t {
    BD_ETAT_AUCUNE = 0,         /* no engine transaction */
    BD_ETAT_MOTEUR = 1,         /* an engine transaction, no named one */
    BD_ETAT_NOMMEE = 2,         /* a named transaction is open */
    BD_ETAT_FIN = 3,            /* the end of the outermost one has begun */
    BD_ETAT_TRIGGERS = 4,
    BD_ETAT_VALIDATION = 5,
    BD_ETAT_COMMIT = 6,
    BD_ETAT_NOTIFICATION = 7,
    BD_ETAT_ECHEC = 8,          /* the end failed; reads see the state before the transaction */
};

/* Makes sure the database has an engine transaction open: in state 0 begins
** one (in load mode while the context's load flag is set), names it with
** the pending name, counts it in the context and sets state 1.  Every read
** and write of occurrences calls it.  Answers the current engine context.
** Inline: all but the first call of a transaction find it open. */
db_contexte* bd_trans_commencer(bd_base* base);
inline db_contexte* bd_trans_ouvrir(bd_base* base)
{
    return base->trans_etat != BD_ETAT_AUCUNE ? base->bd : bd_trans_commencer(base);
}

/* The handlers of the occurrence traps, in the shape of each code. */
using bd_trap_ajouter = void (*)(bd_base* base, ii* sortie, const meta_comp* comp);                        /* 0 */
using bd_trap_detruire = void (*)(bd_base* base, const ii* occ);                                           /* 1 */
using bd_trap_consulter = uint32_t (*)(bd_base* base, const ii* occ, const meta_attr* a, bd_valeur* v);   /* 2, 3 */
using bd_trap_is_chunk = uint32_t (*)(bd_base* base, const ii* occ);                                      /* 4 */
using bd_trap_get_chunk = void (*)(bd_base* base, const ii* occ, ii* sortie);                             /* 5 */
using bd_trap_modifier = void (*)(bd_base* base, const ii* occ, const meta_attr* a, bd_valeur* v);        /* 6 */

/* The library's own handlers (the physical layer), installed when the
** library initialises; a caller's hook chains to them.  They expect a
** non-null occurrence. */
/* Reads one attribute at the occurrence's level of its component; answers the value's flags. */
uint32_t ph_bd_consulter(bd_base* base, const ii* occ, const meta_attr* a, bd_valeur* v);
/* Only the null bit; a value present leaves the value bytes zero-filled. */
uint32_t ph_bd_is_null(bd_base* base, const ii* occ, const meta_attr* a, bd_valeur* v);
/* Writes one attribute; the old value goes to the record's old half (for
** comparison only: its handles are not the caller's), the changed bit tells
** whether the stored value changed.  The value is consumed. */
void ph_bd_modifier(bd_base* base, const ii* occ, const meta_attr* a, bd_valeur* v);
/* A new occurrence of one level: stamped with a fresh time stamp, and a
** concept without owner attribute (a project) listed by the database. */
void ph_bd_ajouter(bd_base* base, ii* sortie, const meta_comp* comp);
void ph_bd_detruire(bd_base* base, const ii* occ);
uint32_t ph_bd_is_chunk(bd_base* base, const ii* occ);
void ph_bd_get_chunk(bd_base* base, const ii* occ, ii* sortie);
/* Installs the handlers above on traps 0 to 6 (from ph_bd_init). */
void ph_bd_occ_poser(contexte_module* ctx);

/* Reads the current value into the value and the value before the engine
** transaction into the old value, and sets the changed bit when they
** differ.  Both halves hand their handles to the caller.  1 when the
** current value is null. */
uint32_t bd_log_consulter_pii(bd_base* base, const ii* occ, const meta_attr* a, bd_valeur* v);
/* Raw read of one attribute of an engine object, no level resolution: the
** stored bytes (their handles stay the store's).  1 when not null. */
uint32_t bd_get(bd_base* base, db_objet objet, const meta_attr* a, void* octets);
/* Raw write of the attribute's slot (null: no value); only while a named
** transaction is open and not committing (states 2 to 5), or for an
** attribute that is not transactioned.  The engine's answer, 0 when it did
** nothing. */
uint32_t bd_put(bd_base* base, db_objet objet, const meta_attr* a, const void* octets);

/* ---- value records ---- */

/* -1, 0, 1: nulls first, then the type's ordering (its own procedure, parts
** of a composite in turn, numbers by sign, blocks byte by byte with the
** shorter first).  Both of a's type. */
int bd_compare(contexte_module* ctx, const bd_valeur* a, const bd_valeur* b);
/* 1 when alike: both null, or the type's likeness, or equal (trap 20's own handler). */
uint32_t bd_bd_like(contexte_module* ctx, const bd_valeur* a, const bd_valeur* b);
/* Copies flags, type, value and old value (trap 28's own handler). */
void bd_bd_dupl(contexte_module* ctx, bd_valeur* destination, const bd_valeur* source);
/* The source's old value as the destination's value (both may be one record). */
void bd_new_from_old(contexte_module* ctx, bd_valeur* destination, const bd_valeur* source);
/* The value's handles (and its composite parts'): 0 drop one reference, 1
** and 2 add one (the base library never hands back another handle). */
void bd_mem_incr_decr(contexte_module* ctx, bd_valeur* v, uint32_t mode);
/* Drops what bd_log_consulter_pii handed: the references of both halves, the
** value before the transaction too.  The record's flags stay readable. */
void bd_log_liberer(contexte_module* ctx, bd_valeur* v);
/* The value (the old one when `ancien`) for a message, into STR_TAILLE_VALEUR
** bytes: "NULL", "x0 y0 x1 y1" for RECT, "x y" for POINT, the type's text,
** or "???" for texts and types without one. */
void bdut_prep_buf(contexte_module* ctx, char* sortie, const bd_valeur* v, uint32_t ancien);

/* ---- value validation and conversion ---- */

/* A type's procedures by role, through its `type` record: to text (the
** empty text without one), from text (0, nothing done, without one), check
** of one character and of a whole text (0 without one). */
int to_str(contexte_module* ctx, char* sortie, const meta_type* type, const void* valeur);
int from_str(contexte_module* ctx, void* valeur, const meta_type* type, const char* texte);
int valid_car(contexte_module* ctx, const meta_type* type, const char* car);
int valid_str(contexte_module* ctx, const meta_type* type, const char* texte);
/* The character and text checks of the text types, against the current
** database's character set: a character of several bytes always passes; a
** byte standing alone must be printable (the blank included) and, from 128
** up, stored as itself by a database that restricts characters.  A text
** must not be empty; an identifier must hold something else than blanks. */
int valid_chaine_car(contexte_module* ctx, const char* car);
int valid_ident_car(contexte_module* ctx, const char* car);
int valid_id_ns_car(contexte_module* ctx, const char* car);
int valid_chaine(contexte_module* ctx, const char* texte);
int valid_ident(contexte_module* ctx, const char* texte);
int valid_id_ns(contexte_module* ctx, const char* texte);
/* Replaces in place each byte standing alone from 128 up by the one the
** current database stores for it (nothing when it does not restrict). */
void str_cvt(contexte_module* ctx, char* texte);
/* Checks the value at `valeur` (the type given, else the attribute's):
** 0 valid, 291 a UINT or INT out of range, 276 a handle value's length
** outside the current database's limits, 277 a converted text with a
** character the database cannot store, or a CODE value that is not one of
** our password hashes.  With `reparer`, an over-long text that may be cut is
** cut (a point list keeps the whole points that fit), converted texts are
** converted in place and a CODE text is replaced by its hash.  A repaired
** value always passes the check. */
int32_t valid_domain(contexte_module* ctx, const meta_attr* a, const meta_type* t, void* valeur, uint32_t reparer);

/* A password typed: checked against the length limits of CODE (276) and
** the characters (277), then kept as a new text handle holding its salted
** hash; 0 when done.  The value written is null on failure. */
int str_to_code(contexte_module* ctx, void* valeur, const char* mot_de_passe);
/* 1 when the password typed is the one the CODE value keeps. */
int code_verifier(contexte_module* ctx, const void* valeur, const char* mot_de_passe);
/* 1 when the handle holds a password hash of ours, with a work factor in
** bounds (a stored hash names its iteration count). */
int code_est_empreinte(contexte_module* ctx, hmem h);
/* Replaces the text the handle holds by its hash; 0 when done. */
int code_hacher(contexte_module* ctx, hmem h);

/* ======================================================================= */
/* Occurrence access                                                       */
/* ======================================================================= */

/* An attribute argument (`attribut`) is a meta_attr*, a meta_attr_uniq* (the
** attribute of the occurrence's concept that carries it) or, where said, a
** meta_attr_calc*; the table the pointer lies in tells which.  Every call
** makes its database current and opens an engine transaction when none is
** open. */

/* Through trap 0: a new occurrence of one level. */
void bdut_add(bd_base* base, ii* sortie, const meta_comp* comp);
/* Through trap 1. */
void bdut_detruire(bd_base* base, const ii* occ);
/* Through trap 2 (a calculated attribute: calc_consulter).  A null occurrence
** gives a null value; a null attribute raises 267.  Answers the value's flags. */
uint32_t bdut_consulter(bd_base* base, const ii* occ, const void* attribut, bd_valeur* v);
/* Through trap 6 (a calculated attribute: calc_modifier).  The value is
** consumed.  The library's handler writes only inside a named transaction
** before its commit (or to an attribute marked not transactioned); any
** other write, a failed transaction's among them, raises 256. */
void bdut_modifier(bd_base* base, const ii* occ, const void* attribut, bd_valeur* v);
/* bdut_modifier that writes only where the occurrence holds no value of the
** attribute (a default): the library's handler finds the level, the stored
** value and the place to write in one resolution.  The changed bit tells
** whether it wrote.  The value is consumed.  Meant for a named transaction:
** outside one, a value kept whole in its own slot raises as bdut_modifier
** does, whatever is stored. */
void bdut_modifier_si_nul(bd_base* base, const ii* occ, const meta_attr* a, bd_valeur* v);
/* Through traps 4 and 5.  A null occurrence: 0, and a null chunk. */
uint32_t bdut_is_chunk(bd_base* base, const ii* occ);
void bdut_get_chunk(bd_base* base, const ii* occ, ii* sortie);
uint32_t bdut_is_chunk2(bd_base* base, const ii* occ);
/* 1 when null, without trap 3. */
uint32_t bdut_is_null(bd_base* base, const ii* occ, const void* attribut);

/* An occurrence with all its generalisation levels; with a parent, each
** level's owner attribute names it.  `sortie` names the most specialised level. */
void bdut_add_hier(bd_base* base, ii* sortie, const meta_comp* comp, const ii* parent);
/* Follows a link from the occurrence (the first target of a link to many);
** 1 when there is a target.  `sortie` may be `occ`. */
uint32_t bdut_join(bd_base* base, const ii* occ, const void* lien, ii* sortie);
/* The number of occurrences linked through an attribute, or of a concept's
** occurrences under an owner (`occ` null: the first project, or its first
** model for a concept of another tool than the dictionary). */
void bdut_nb_voisins(bd_base* base, const ii* occ, const void* attribut_ou_comp, uint32_t* nb);

/* The occurrence's level at `comp`; 1, or 256 raised when it has none.
** `sortie` may be `occ`. */
uint32_t bdut_get_ii_hier(bd_base* base, const ii* occ, const meta_comp* comp, ii* sortie);
/* The same answering 0 (and a null `sortie`, which may be null itself) when there is none. */
uint32_t bdut_get_ii_hier2(bd_base* base, const ii* occ, const meta_comp* comp, ii* sortie);
/* The most specialised level (read before the transaction when it was
** destroyed in it); answers its concept.  `sortie` may be null. */
const meta_comp* bd_get_ii_leaf(bd_base* base, const ii* occ, ii* sortie);

/* Finds an occurrence by its key in a collection under `proprietaire`: one
** key value per key attribute of the collection (non-zero `ordre_tri`), in
** order: a pointer to the value bytes, to an ii for a link, or null for a
** null key.  1 when found; `sortie` (may be null) is null otherwise. */
uint32_t bdut_find_in_index_indirect(bd_base* base, const ii* proprietaire, const meta_coll* coll, ii* sortie,
                                     const void* const* cles);
uint32_t bdut_find_in_index(bd_base* base, const ii* proprietaire, const meta_coll* coll, ii* sortie, ...);

/* 1 for a null occurrence, or an object of a proxy class not loaded yet. */
uint32_t bdut_is_foreign(bd_base* base, const ii* occ);
/* 0 for null or a dead handle; 285 raised for a handle the engine never
** gave; else 1 unless the occurrence is destroyed. */
uint32_t bd_pii_existe(bd_base* base, const ii* occ);
/* The raw time stamp of the occurrence (its concept's key attribute). */
uint64_t bd_get_ts(bd_base* base, const ii* occ);
/* The concept of an engine object's class (the `objet` of an ii), or null. */
const meta_comp* ii_to_pmcomp(bd_base* base, db_objet objet);
/* The open database that holds the engine object: the current one first,
** since engine handles are numbered per database. */
bd_base* ii_to_db(contexte_module* ctx, db_objet objet);
uint32_t bd_is_descendent_of(bd_base* base, const meta_comp* comp, const meta_comp* ancetre);
/* A read lock on the occurrence's engine object. */
void bd_pii_rlock(bd_base* base, const ii* occ);

/* ======================================================================= */
/* Collection keys                                                         */
/* ======================================================================= */

/* A collection-key record ("BDSI"): the values that name an occurrence, its
** key attributes' in order, each link replaced by the key of the occurrence
** it leads to (one level deeper).  Values are those before the transaction
** for an occurrence that existed then, else the current ones. */
constexpr uint32_t BD_CLE_NB_SLOTS = 20;
struct bd_cle_slot {
    uint32_t profondeur;        /* 1 for the occurrence keyed, one more per link followed */
    const meta_attr* attribut;
    bd_valeur valeur;           /* holds one reference to its handles */
    ii occurrence;              /* the occurrence that holds the value */
};
struct bd_cle_info {
    hmem h_propre;
    uint32_t nb;
    const meta_comp* comp;
    const meta_coll* coll;      /* the key used: a specialised occurrence is named by its general level's */
    bd_cle_slot slots[BD_CLE_NB_SLOTS];
};
/* A new key record of the occurrence on the collection (at most 20 slots). */
hmem bdut_coll_allouer(bd_base* base, const ii* occ, const meta_coll* coll);
void bdut_coll_liberer(contexte_module* ctx, hmem h);
/* The key's values as text, separated by blanks, cut to `taille`; the slots
** of depth 2 (of the first slot's depth when it is not 1) are left out. */
void bdut_coll_info_to_str(contexte_module* ctx, hmem h, char* sortie, size_t taille);
/* The text of the occurrence's key on the collection (null: its semantic key). */
void bdut_pmcoll_to_str(bd_base* base, const ii* occ, const meta_coll* coll, char* sortie, size_t taille);
/* The text of its semantic key through err_print with the caller's format. */
void bdut_print_semantique(bd_base* base, const ii* occ, const char* format);
/* The first non-zero comparison of the two occurrences' values of the
** collection's sort keys, in order; 0 when all are equal. */
int bdut_pmcoll_compare(bd_base* base, const ii* a, const ii* b, const meta_coll* coll);
/* 1 when the error log holds a duplicate (279) on the collection. */
uint32_t bdut_err_duplicat(bd_base* base, const meta_coll* coll);
/* The error log through err_print, one block per entry: "    <code> pour
** <concept>.", the attribute, or the collection's sort keys with the two
** duplicates' keys, or "*", then " (<the occurrence's key>)". */
void bdut_print_errors(bd_base* base);

/* ======================================================================= */
/* Calculated attributes                                                   */
/* ======================================================================= */

/* What a calculated attribute's procedure is asked. */
enum : uint32_t {
    CALC_INFO = 0,              /* describe: answer in `argument` */
    CALC_LIRE = 1,              /* fill `valeur` (and its null bit) for `occurrence` */
    CALC_ECRIRE = 2,            /* set it from `valeur` */
    CALC_ENREGISTRER = 3,       /* register `argument` (a screen element) for its changes */
};
/* The request record, zero-filled before use. */
struct calc_requete {
    uint32_t requete;
    contexte_module* ctx;
    bd_base* base;              /* null for requests 0 and 3 */
    const meta_attr_calc* attribut;
    const ii* occurrence;       /* requests 1 and 2 */
    uintptr_t argument;         /* request 3: the caller's argument; request 0: the answer */
    bd_valeur* valeur;          /* requests 1 and 2 */
};
/* The program's procedure a calculated attribute's `pmproc` names. */
using calc_procedure = uint32_t (*)(calc_requete* r);

uint32_t calc_get_info(contexte_module* ctx, const meta_attr_calc* a);
/* The value's type is the attribute's afterwards, whatever the procedure did. */
uint32_t calc_consulter(bd_base* base, const ii* occ, const meta_attr_calc* a, bd_valeur* v);
uint32_t calc_modifier(bd_base* base, const ii* occ, const meta_attr_calc* a, bd_valeur* v);
uint32_t calc_trig(contexte_module* ctx, const meta_attr_calc* a, uintptr_t argument);
void ec_calc_init();
void ec_calc_exit();

/* ======================================================================= */
/* Dynamic attributes, scratch words and dirty sets                        */
/* ======================================================================= */

/* The concept's dynamic attribute of that number, made (named "info<n>",
** of the type given) on first use; each call adds a reference.  Its values
** behave like any attribute's: transactions, undo, destruction with the
** occurrence.  Raises 256 for a type no value can be kept of. */
meta_attr* bd_attr_alloc(bd_base* base, const meta_comp* comp, uint32_t numero, const meta_type* type);
meta_attr* bd_attr_find(bd_base* base, const meta_comp* comp, uint32_t numero);
/* Drops one reference and the dirty entries of the attribute; the last one
** removes the attribute and, in the current transaction, every value it has.
** 256 for an attribute that is not one of the database's. */
void bd_attr_free(bd_base* base, meta_attr* a);
/* Frees every dynamic attribute of the database, concept by concept. */
void bd_attr_liberer_tout(bd_base* base);
/* Lets bd_put write the attribute outside a named transaction (oui) or not.
** A dynamic one then keeps its values in place, written at once in any
** state and never logged, undone or saved: set before its first value (256 after). */
void bd_attr_set_is_not_transactioned(bd_base* base, meta_attr* a, uint32_t oui);
/* Reads the value of dynamic attribute `numero` of the occurrence's concept
** into `tampon` (its type's length): 1, or 0 with the bytes zeroed when
** null.  267 when the concept has no such attribute. */
uint32_t bd_info_get(bd_base* base, const ii* occ, uint32_t numero, void* tampon);
/* Writes it from the BD_LONGUEUR_MAX bytes at `valeur`, or null. */
void bd_info_set(bd_base* base, const ii* occ, uint32_t numero, const void* valeur);

/* The caller's 4-byte word on an occurrence: no trap, no log, kept through
** commits, rollbacks and undo; 0 until set, and on a new occurrence. */
void bd_pii_set_info(bd_base* base, const ii* occ, uint32_t mot);
uint32_t bd_pii_get_info(bd_base* base, const ii* occ);
/* Every scratch word of the database back to 0. */
void bd_zero_info(bd_base* base);

/* Slots to fetch again: bd_dirty_add empties the slot (bd_put) and records
** the pair once; bd_dirty_pull reads each recorded slot of a live object
** again, newest first (285 for an object the engine does not hold), and
** forgets them; bd_dirty_exit forgets them. */
void bd_dirty_init(bd_base* base);
void bd_dirty_exit(bd_base* base);
void bd_dirty_add(bd_base* base, db_objet objet, const meta_attr* a);
void bd_dirty_del(bd_base* base, db_objet objet, const meta_attr* a);
void bd_dirty_pull(bd_base* base);

/* ======================================================================= */
/* Enumerations                                                            */
/* ======================================================================= */

/* Caller flags of ii_enum_debut. */
enum : uint32_t {
    II_ENUM_COMP = 0x01,        /* the meta object is a concept: its occurrences under the owner */
    II_ENUM_COLL = 0x02,        /* the meta object is a collection: in its order (before 0x01) */
    II_ENUM_ARRIERE = 0x04,     /* backwards */
    II_ENUM_NUL_SI_VIDE = 0x08, /* an enumeration that finds nothing yields one null occurrence */
};
/* State bits (bits 8 to 15); bits 16 and up are the caller's and stay. */
enum : uint32_t {
    II_ENUM_OUVERT = 0x100,
    II_ENUM_UNIQUE = 0x200,     /* a link to one: no engine enumeration */
    II_ENUM_RENDU = 0x400,      /* an element was returned */
    II_ENUM_FINI = 0x800,
};

/* An enumeration: the caller's record, opaque to it.  It lives from
** ii_enum_debut to ii_enum_fin with an error frame pushed for that time,
** so enumerations nest strictly; kept on the caller's stack, it is ended by
** its destructor when an error leaves the caller's scope, and the error
** goes on. */
struct ii_enum {
    bd_base* base = nullptr;
    ii courant{};
    const void* meta = nullptr;
    ii* resultat = nullptr;
    db_objet element = 0;       /* the engine enumeration writes here */
    db_objet slot = 0;
    db_objet enumerateur = 0;
    hmem proprietaires = 0;     /* owners walked one after the other */
    uint32_t indice = 0;
    hmem tri = 0;               /* the order asked with ii_enum_sort: {slot, direction} pairs */
    db_objet repris = 0;        /* the element a search positioned on: the next one returned */
    uint32_t flags = 0;
    alignas(erreur_cadre) unsigned char cadre[sizeof(erreur_cadre)];

    ii_enum() = default;
    ~ii_enum();
    ii_enum(const ii_enum&) = delete;
    ii_enum& operator=(const ii_enum&) = delete;
};

/* Begins: `meta` is a link attribute of the owner's concept (flags 0), a
** concept (II_ENUM_COMP) or a collection (II_ENUM_COLL); each element goes
** to `resultat`. */
void ii_enum_debut(bd_base* base, ii_enum* e, uint32_t flags, const ii* proprietaire, const void* meta, ii* resultat);
/* 1 with the next element in the result, 0 at the end. */
uint32_t ii_enum_suivant(ii_enum* e);
/* Ends an open enumeration; answers its flags word (state bits cleared).
** Enumerations end in the reverse order of their beginning (256 otherwise). */
uint32_t ii_enum_fin(ii_enum* e);
/* On a collection's enumeration: positions it on the element whose key
** values (pointers to value bytes, null for a null key) are given; the
** engine object goes to `*objet` (may be null).  1 when found. */
uint32_t ii_enum_find_indirect(ii_enum* e, db_objet* objet, const void* const* cles);
uint32_t ii_enum_find(ii_enum* e, db_objet* objet, ...);

/* One sort key: an attribute and its direction (1 ascending, 0 descending). */
struct ii_enum_tri {
    const meta_attr* attribut;
    uint32_t ordre;
};
constexpr uint32_t II_ENUM_TRI_MAX = 25;
/* Fills `tri` (room for II_ENUM_TRI_MAX + 1) from (meta_attr*, int order)
** pairs ended by a null attribute. */
void ii_enum_sort_prepare(ii_enum_tri* tri, ...);
/* Has the engine walk the open enumeration in that order from its start;
** an enumeration of a link to one is left as it is. */
void ii_enum_sort(ii_enum* e, const ii_enum_tri* tri);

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
/* The wait procedure (db_attente_fn) of a shared database's statements: hands
** the start (8) and the end (10) of a statement's wait to bd_wait_sql; between
** them the wait record's argument keeps what bd_wait_sql saved.  A wait object
** released while its wait runs (2) ends it too. */
int bd_wait_sql_moteur(contexte_module* ctx, db_attente* w, int commande, db_arg valeur);

/* What the storage of a shared database calls back (its callback record):
** the transaction-end notifier, after a refresh applied other connections'
** transactions in `trans` (ended, not yet validated): `trans` is made the
** database's current level while the dirty sets are pulled and trap 35 fires,
** then the level before is put back and an error of either raised again; the
** chunk-lock notifier, when the storage learned that the lock of the loaded
** chunk of storage key `cle` changed: trap 42 fires with the chunk and mode 3
** in a transaction of its own whose errors are absorbed. */
struct rdbms_contexte;
void bd_log_fin_notifier(rdbms_contexte* s, db_contexte* trans);
void bd_chunk_lock_notifier(rdbms_contexte* s, uint32_t cle);
/* A shared database just opened: its statements' waits reach bd_wait_sql and
** its storage reports through the two notifiers (where its opener gave none). */
void bd_partage_rappels_poser(bd_base* base);

/* ======================================================================= */
/* Named transactions, undo and redo                                       */
/* ======================================================================= */

/* Codes the end of a transaction raises. */
enum : int32_t {
    BD_ERR_VALIDATION = 272,    /* validation left errors that no repair resolved */
    BD_ERR_LECTURE_SEULE = 284, /* the commit changed a chunk opened read-only */
    BD_ERR_CONFLIT = 283,       /* data conflict: another transaction changed the same data first */
};
/* Bounds of the end of a transaction: trigger passes, and rounds of
** validation and repair.  Rules that keep undoing each other's work would
** otherwise never let the end return; past a bound it fails with 256. */
constexpr uint32_t BD_PASSES_MAX = 1000;
constexpr uint32_t BD_VALIDATIONS_MAX = 16;
/* Replay mode of a transaction (bd_base::trans_rejeu) and revert directions. */
enum : uint32_t { BD_REJEU_UNDO = 1, BD_REJEU_REDO = 2 };
/* Status of an occurrence in a transaction, as an operation code. */
enum : uint32_t {
    BD_STATUT_CREE = 0,
    BD_STATUT_DETRUIT = 1,
    BD_STATUT_MODIFIE = 6,
    BD_STATUT_INTACT = 45,
};


/* Opens a named transaction, or a nested one inside it; `nom` (or null) names
** the undo step.  Does nothing at all while the end of a transaction runs
** (triggers and handlers that begin and end transactions of their own). */
void bd_log_debut_nommer(bd_base* base, const char* nom);
/* Names the current transaction, or the next one when none is open. */
void bd_log_nommer(bd_base* base, const char* nom);
/* Ends a named transaction.  Only the outermost end works: update triggers
** pass after pass, validation, the commit, then trap 35.  With
** `garder_ouvert` the triggers and the validation run but nothing is
** committed: the transaction stays open.  Raises 272 (the error log holds
** why), 284, 283 (another transaction changed the same data first), or
** whatever a trigger or a trap raised; the database is then in
** state 8 (reads see the state before the transaction) until the caller
** rolls back.  An error raised by trap 35 comes after the commit: the
** changes stay. */
void bd_log_fin2(bd_base* base, uint32_t garder_ouvert);
/* bd_log_fin2 with a repair procedure called once when validation finds
** errors; a nonzero answer runs the trigger passes and the validation again. */
void bd_log_fin_avec_recuperation(bd_base* base, int (*reparer)(void* arg), void* arg);

/* Rolls back whatever is open (trap 37); nothing for a null handle. */
void bd_log_rollback(bd_base* base);
void ph_bd_log_rollback(bd_base* base);
/* The same, then, in a shared database, what other connections changed. */
void bd_log_rollback_refresh(bd_base* base);
/* Undoes the current transaction's work on one occurrence: a created one is
** destroyed, a modified one gets back the values its stored attributes had;
** a destroyed one raises 256. */
void bd_log_undo_pii(bd_base* base, const ii* occ);
/* The same for an occurrence whose status in the transaction (BD_STATUT_*)
** the caller knows: a validation repair runs in a trigger level of its own,
** where the occurrence looks untouched, and takes it from the error record. */
void bd_log_undo_pii_statut(bd_base* base, const ii* occ, uint32_t statut);
/* In state 8, makes reads see the failed transaction's values (nonzero) or
** the values before it (0); answers 1 when the failed values were seen. */
uint32_t bd_set_consult_erreur(bd_base* base, uint32_t nouvelles);

/* Undo and redo one step of the history (traps 33, 34): each is a
** transaction of its own that runs no trigger and no validation, only trap
** 35.  Nothing happens when there is nothing to revert, or while a named
** transaction is open; a replay that fails is rolled back and its error
** raised. */
void bd_log_undo(bd_base* base);
void bd_log_redo(bd_base* base);
void ph_bd_log_undo(bd_base* base);
void ph_bd_log_redo(bd_base* base);
/* Rolls back, then answers 1 when a step can be undone (direction 1) or
** redone (2). */
uint32_t bd_log_revert_possible(bd_base* base, uint32_t direction);
/* Forgets the whole history (trap 36). */
void bd_log_reset(bd_base* base);
void ph_bd_log_reset(bd_base* base);

/* 1 when the current engine transaction has changed nothing. */
uint32_t bd_log_is_empty(bd_base* base);
/* The occurrence's status in the current transaction level: BD_STATUT_*. */
uint32_t bd_log_get_statut(bd_base* base, const ii* occ);
/* The same while the update triggers run, as it was before their levels. */
uint32_t bd_log_get_statut_avant_trig(bd_base* base, const ii* occ);

/* A named transaction held by scope: begins it; `fin` ends it.  An error
** leaving the scope (or a scope left without `fin`) rolls the whole
** transaction back when this guard opened the outermost one, and only
** closes its own level otherwise, so that a caller that catches an error
** inside an outer transaction keeps the outer one open.  Guards nest
** strictly. */
class bd_log_garde {
public:
    bd_log_garde(bd_base* base, const char* nom);
    ~bd_log_garde();
    void fin(uint32_t garder_ouvert = 0);
    bd_log_garde(const bd_log_garde&) = delete;
    bd_log_garde& operator=(const bd_log_garde&) = delete;
private:
    bd_base* base_;
    bool exterieure_;
    bool ouverte_;
};

/* ======================================================================= */
/* The error log and the warning log of a transaction                      */
/* ======================================================================= */

/* One entry: what is wrong (or, in the warning log, what was repaired) with
** an occurrence.  The keys are collection-key records of the occurrences
** (their semantic key; `cle_collection` in the collection of the entry). */
struct bd_erreur {
    uint32_t numero;                /* 1 for a log's first entry, then the last one's plus 1 */
    int32_t code;
    ii occurrence;
    uint32_t statut;                /* BD_STATUT_* in the transaction */
    const meta_comp* feuille;       /* the concept of its most specialised level */
    const meta_coll* collection;
    const meta_attr* attribut;      /* the attribute or role concerned */
    ii autre;                       /* the other occurrence (a duplicate), null when none */
    uint32_t autre_statut;
    hmem cle, autre_cle, cle_collection;
    uintptr_t valeur1;              /* codes 276, 277: a reference to the faulty value; else the caller's */
    uintptr_t valeur2;              /* the caller's */
};
/* Codes the validation and the value checks record. */
enum : int32_t {
    BD_ERR_NUL = 273,               /* no value for a mandatory attribute */
    BD_ERR_CARD_MIN = 274,
    BD_ERR_CARD_MAX = 275,
    BD_ERR_LONGUEUR = 276,
    BD_ERR_CARACTERE = 277,
    BD_ERR_DOUBLON = 279,
    BD_ERR_DOMAINE = 291,
};

/* Adds an entry to the error log (`avertissement` 0) or the warning log;
** `autre` may be null.  Answers the entry's number. */
uint32_t bd_log_add_err_warn(bd_base* base, uint32_t avertissement, int32_t code, const ii* occ, const meta_comp* comp,
                             const meta_attr* attr, const meta_coll* coll, const ii* autre, uintptr_t valeur1,
                             uintptr_t valeur2);
/* Removes the entry of the same number, freeing what it holds. */
void bd_log_del_err_warn(bd_base* base, uint32_t avertissement, const bd_erreur* entree);
/* Moves an error to the warning log: the caller's copy is renumbered there. */
void bd_log_erreur2warning(bd_base* base, bd_erreur* entree);
/* The entries of a log (a base-library vector of bd_erreur), 0 when empty. */
inline hmem bd_log_erreurs(const bd_base* base, uint32_t avertissement)
{
    return avertissement ? base->log_avertissements : base->log_erreurs;
}

/* ======================================================================= */
/* The log of the current transaction                                      */
/* ======================================================================= */

/* A walk over what the current transaction level changed: the touched
** occurrences, then, for one of them, its changed attributes.  While the
** update triggers run nested, the level walked is the one whose changes
** they process.  The caller owns the record; it reads the fields marked. */
struct bd_log_enum {
    bd_base* base;
    ii occurrence;                  /* read: the touched occurrence */
    const meta_comp* comp;          /* read: its concept */
    const meta_attr* attribut;      /* read: the changed attribute (attribute walk) */
    bd_valeur valeur;               /* read: its value now, before the transaction, and the changed bit */
    uint32_t statut;                /* read: BD_STATUT_CREE, _MODIFIE or _DETRUIT */
    uint32_t statut_moteur;         /* 1 created, 2 changed, 3 changed after being created by the transaction, 4 destroyed */
    uint32_t chunk_absent;          /* read: during a commit, its project or model is not in the chunk table */
    db_contexte* ctx;               /* the level walked */
    db_objet version;               /* the current entry's version */
    db_objet suivante;              /* the next version of the walk */
    uint32_t zombies;               /* walking the objects the level created and destroyed */
    uint32_t attr_ouvert;           /* the attribute walk is open */
    uint32_t indice;                /* its place in the concept's attributes */
    uint32_t dynamiques;            /* the entry is there for its dynamic attributes' values alone */
    void* porteurs;                 /* the occurrences so entered (freed by bd_log_enum_fin) */
};

void bd_log_enum_debut(bd_base* base, bd_log_enum* e);
/* 1 with the next touched occurrence, 0 at the end.  An occurrence whose
** dynamic attributes alone changed is entered once, as modified. */
uint32_t bd_log_enum_suivant(bd_log_enum* e);
void bd_log_enum_fin(bd_log_enum* e);
/* The changed attributes of the current occurrence, or of a given one of the level. */
void bd_log_enum_attr_debut(bd_log_enum* e);
void bd_log_enum_attr_begin(bd_base* base, bd_log_enum* e, const ii* occ);
/* 1 with the next changed attribute and its values, 0 at the end.  The
** value's handles are the caller's until the next call, which drops them. */
uint32_t bd_log_enum_attr_suivant(bd_log_enum* e);
void bd_log_enum_attr_fin(bd_log_enum* e);

/* A walk over the targets a link lost in the current transaction. */
struct bd_log_join {
    bd_base* base;
    db_objet objet;                 /* the occurrence's level at the link's concept */
    ii* resultat;
    const meta_attr* lien;
    db_objet slot;                  /* the link's slot */
    db_objet slot_retour;           /* the reverse attribute's slot */
    db_objet enumerateur;           /* the targets before the transaction (link to many), 0 else */
    db_objet cellule;               /* where that walk writes */
    uint32_t fini;
};
void bd_log_join_debut(bd_base* base, bd_log_join* j, const ii* occ, const void* lien, ii* resultat);
/* 1 with the next target lost, 0 at the end. */
uint32_t bd_log_join_suivant(bd_log_join* j);
void bd_log_join_fin(bd_log_join* j);

/* ======================================================================= */
/* Triggers and end-of-transaction validation                              */
/* ======================================================================= */

/* Event bits: a trigger's mask and the event of each call.  A trigger fires
** for an event when its mask holds every bit of the event. */
enum : uint32_t {
    BD_TRIG_LISTE_COMPS = 0x8000,   /* registration: concepts follow */
    BD_TRIG_LISTE_ATTRS = 0x4000,   /* registration: attributes follow */
    BD_TRIG_COMP = 0x2000,          /* a concept trigger; every concept event carries it */
    BD_TRIG_ATTR = 0x1000,          /* an attribute trigger; every attribute event carries it */
    BD_TRIG_CHUNK_ABSENT = 0x0800,  /* during a commit, the occurrence's chunk is not loaded */
    BD_TRIG_ATTR_DETRUIT = 0x0400,  /* attribute event of a destroyed occurrence */
    BD_TRIG_ATTR_CREE = 0x0200,     /* attribute event of a created occurrence */
    BD_TRIG_NOTIFICATION = 0x0100,  /* after the commit (added to every mask without 0x0080) */
    BD_TRIG_MAJ = 0x0080,           /* update: while the transaction ends */
    BD_TRIG_DONNEES = 0x0040,       /* registration: a data block follows */
    BD_TRIG_VALEUR_APPELANT = 0x0020, /* registration: links, then the caller's value record */
    BD_TRIG_VALEUR_COPIE = 0x0010,  /* registration: links, then a value to copy */
    BD_TRIG_CHANGE = 0x0008,        /* an attribute changed */
    BD_TRIG_MODIFIE = 0x0004,       /* concept event: modified */
    BD_TRIG_DETRUIT = 0x0002,       /* concept event: destroyed */
    BD_TRIG_CREE = 0x0001,          /* concept event: created */
    /* Registration only, in no event: the procedure never looks at the event's
    ** value, so that a walk whose firing triggers all say so reads none. */
    BD_TRIG_SANS_VALEUR = 0x10000,
};

/* What a trigger procedure is called with. */
struct trig_appel {
    bd_base* base;
    hmem trigger;
    const ii* occurrence;
    uint32_t statut;                /* BD_STATUT_CREE, _MODIFIE or _DETRUIT */
    const meta_comp* comp;
    const meta_attr* attribut;      /* null for a concept trigger */
    bd_valeur* valeur;              /* attribute triggers: now, before the transaction, changed bit */
    uint32_t evenement;
    void* donnees;                  /* the trigger's data block, null when none */
};
using bd_trig_proc = void (*)(trig_appel* appel);

/* Registers a trigger; after the procedure, in this order: with 0x8000 a
** count (int) and that many concepts (meta_comp*), or a negative count and
** the address of an array of them; with 0x4000 the same for attributes;
** with 0x0010 or 0x0020 the same for the value list (link attributes, then
** a value record address); with 0x0040 the data size (uint32_t) and its
** address.  Answers the trigger's handle. */
hmem bd_trig_add(contexte_module* ctx, uint32_t masque, bd_trig_proc proc, ...);
/* Removes a trigger from every chain; one that is running is freed when it returns. */
void bd_trig_del(contexte_module* ctx, hmem trigger);
/* With 0x0020, replaces the data block (size, address); then with 0x8000
** and 0x4000 appends concepts and attributes, hooked in the phase of `masque`. */
void bd_trig_upd(contexte_module* ctx, hmem trigger, uint32_t masque, ...);
/* The data block's size, copied into `tampon` when given. */
uint32_t bd_trig_get_data(contexte_module* ctx, hmem trigger, void* tampon);

/* The validation (trap 32): records in the error log what the transaction
** breaks of the meta-model's rules.  Never raises but to cancel. */
void vl_bd_log_fin(bd_base* base);
/* Trap 35: the notification triggers over the committed transaction. */
void ph_bd_log_maj(bd_base* base);

/* ======================================================================= */
/* Chunks, projects, models and locks                                      */
/* ======================================================================= */

/* A database holds its data by chunks: projects and their models.  Its
** chunk table lists those loaded, each with a lock mode. */
enum : uint32_t {
    BD_CHUNK_LECTURE = 1,       /* read-only here: a commit that changes it is refused (284) */
    BD_CHUNK_ECRITURE = 2,      /* writable, not locked */
    BD_CHUNK_VERROU = 3,        /* locked by this connection */
};
/* A lock refused: another connection holds it. */
constexpr int32_t BD_ERR_VERROUILLE = 282;
/* Progress texts of chunk operations. */
enum : uint32_t {
    BD_TXT_CHUNK_OUVRIR = 3035,
    BD_TXT_CHUNK_FERMER = 3036,
    BD_TXT_CHUNK_VERROUILLER = 3037,
    BD_TXT_CHUNK_DEVERROUILLER = 3038,
};

/* Loaded projects and their loaded models, in the order they came. */
uint32_t bd_get_nb_projet(bd_base* base);
void bd_get_ii_projet(bd_base* base, uint32_t index, ii* sortie);
uint32_t bd_get_nb_modele(bd_base* base, const ii* projet);
void bd_get_ii_modele(bd_base* base, const ii* projet, uint32_t index, ii* sortie);

/* Loads a chunk: a model brings its project when that is not loaded.  With
** `lancer`, trap 40 fires for the project when it came with the model, then
** for the chunk, inside a transaction of its own (nested in the caller's
** when one is open) whose errors are absorbed.  The undo history is reset.
** 1 loaded, 0 when the chunk no longer exists. */
uint32_t bd_add_ii_chunk2(bd_base* base, const ii* chunk, uint32_t lancer);
/* Unloads a chunk, a project's models first; trap 41 for each with `lancer`. */
void bd_remove_ii_chunk2(bd_base* base, const ii* chunk, uint32_t lancer);
/* The library's handlers of traps 40 and 41: project numbers for display. */
void ph_bd_trap_add_chunk(bd_base* base, const ii* chunk);
void ph_bd_trap_remove_chunk(bd_base* base, const ii* chunk);
/* 1 when the chunk is known to the storage but not in the chunk table. */
uint32_t bd_is_chunk_tmp(bd_base* base, const ii* chunk);
/* Type 0 makes the chunk temporary (its data stays), 1 permanent again. */
void bd_change_chunk_type(bd_base* base, const ii* chunk, uint32_t type, uint32_t lancer);

/* Sets the chunk's lock mode (BD_CHUNK_*); any open transaction is rolled
** back first.  Locking a chunk that another connection holds is refused:
** the user is told and 0 is answered.  Trap 42 fires with the new mode. */
uint32_t bd_lock_ii_chunk(bd_base* base, const ii* chunk, uint32_t mode);
/* The chunk's lock mode, 0 when it is not loaded. */
uint32_t bd_get_ii_chunk_lock_mode(bd_base* base, const ii* chunk);
/* 0 nobody holds the chunk's lock, 1 this connection, 2 another (its user's
** name into `utilisateur`, 241 bytes, when given). */
uint32_t bd_get_chunk_locker(bd_base* base, const ii* chunk, char* utilisateur);
/* 1 when another connection uses the chunk (its user's name into `utilisateur`). */
uint32_t bd_is_chunk_used_by_other(bd_base* base, const ii* chunk, char* utilisateur);

/* Who uses which chunk: rows of a base-library vector. */
struct bd_chunk_usage {
    db_objet objet;                 /* 0 when this connection has not loaded it */
    uint32_t cle_chunk;
    uint32_t cle_connexion;
    hmem utilisateur;               /* the user's name; one reference held by the row */
    uint32_t verrouille;
};
hmem bd_get_vec_chunk_used(bd_base* base);
void bd_refresh_vec_chunk_used(bd_base* base, hmem usages);
void bd_free_vec_chunk_used(contexte_module* ctx, hmem usages);

/* Display numbers: a project's (from 1, given by trap 40; 256 raised when it
** has none), a model's within its project (and its project's, when asked). */
uint32_t bd_get_no_projet(bd_base* base, const ii* projet);
uint32_t bd_get_no_modele(bd_base* base, const ii* modele, uint32_t* no_projet);
/* The chunk's semantic key as text (at most 241 bytes with its zero); a
** model's key holds its project's, so it reads "project, model". */
void bd_get_chunk_name(bd_base* base, const ii* chunk, char* sortie);

/* Whether a chunk changed since it was loaded or last marked unchanged. */
void bd_chunk_has_changed_reset(bd_base* base, const ii* chunk);
uint32_t bd_chunk_has_changed(bd_base* base, const ii* chunk);
void bd_chunk_has_changed_simulate(bd_base* base, const ii* chunk);
/* Moves an occurrence to another chunk: writes its owner attribute when its
** chunk is not that one. */
void bdut_switch_chunk(bd_base* base, const ii* occ, const ii* chunk);

/* The refresh timer of a shared database (a task procedure), and its
** interval in seconds, kept between 1 and 300. */
intptr_t bd_timer_refresh(task_rec* tache, int32_t evenement, const intptr_t* args);
uint32_t bd_get_delay_refresh(contexte_module* ctx);
void bd_set_delay_refresh(contexte_module* ctx, uint32_t secondes);

/* ======================================================================= */
/* Query programs                                                          */
/* ======================================================================= */

/* A compiled sequence of repository operations, run as a backtracking
** search: every enumerating operation is a choice point, and each
** bd_suivant gives the next combination that satisfies the program's
** conditions, with its results in the caller's variables.  Compiled once
** (bd_ouvrir, bd_global ..., bd_fermer), run many times (bd_exec,
** bd_suivant ..., bd_fin).  A running program is also its run. */
struct bd_programme;

/* Operation codes (also the trap codes of the operations that have one). */
enum : int32_t {
    BD_OP_AJOUTER = 0,      /* (output, concept)                 create, when the condition holds */
    BD_OP_DETRUIRE = 1,     /* (input)                           destroy, when the condition holds */
    BD_OP_CONSULTER = 2,    /* (input, attribute, output)        read; a link becomes a join */
    BD_OP_IS_NULL = 3,      /* (input, attribute, output)        null test into the output's null bit */
    BD_OP_IS_CHUNK = 4,     /* (input)                           pushes whether it is a chunk */
    BD_OP_GET_CHUNK = 5,    /* (input, output) */
    BD_OP_MODIFIER = 6,     /* (input, attribute, input)         write, when the condition holds */
    BD_OP_JOIN = 7,         /* (input, attribute, output)        follow a link; a link to many enumerates */
    BD_OP_OUTER = 8,        /* ()                                the previous operation also yields a null */
    BD_OP_REVERSE = 9,      /* ()                                the previous enumeration runs backwards */
    BD_OP_SJOIN = 10,       /* (input, collection, output)       the owner's members in the collection's order */
    BD_OP_STABLE = 11,      /* (collection, output)              every member of a collection */
    BD_OP_TABLE = 12,       /* (input, concept, output)          the concept's occurrences under the owner */
    BD_OP_CMP = 13,         /* (procedure, input, input)         pushes the procedure's answer (bd_prog_cmp) */
    BD_OP_EQ = 14,          /* (input, input)                    push bd_compare == 0 */
    BD_OP_NE = 15,
    BD_OP_GE = 16,
    BD_OP_GT = 17,
    BD_OP_LE = 18,
    BD_OP_LT = 19,
    BD_OP_LIKE = 20,        /* (input, input)                    pushes trap 20's answer */
    BD_OP_AND = 21,         /* ()                                the two top conditions become one */
    BD_OP_OR = 22,
    BD_OP_NOT = 23,
    BD_OP_ASC = 24,         /* (input)                           sort markers: nothing at run time */
    BD_OP_DESC = 25,
    BD_OP_SERA_MAJ = 26,    /* ()                                the program runs in a named transaction of its own */
    BD_OP_CAST = 27,        /* (output, type, input)             copy through trap 28, then retype */
    BD_OP_DUPL = 28,        /* (output, input)                   copy through trap 28 */
    BD_OP_CONTINUE = 29,    /* ()                                go on when the condition holds, else backtrack */
    BD_OP_GET_II_HIER = 30, /* (input, concept, output)          the occurrence's level; pushes whether it exists */
    BD_NB_OPERATIONS = 31,
};

/* Operands: a meta record (or an attribute's name, for the attribute of
** operations 2, 3, 6 and 7), or a variable code: argument n of the run
** (from 0), a temporary, a constant (from bd_constant).  Values from
** 0xFFF00000 to 0xFFFFFFFF are variable codes, never addresses. */
constexpr uintptr_t BD_VAR_ARG = 0xFFFF0000u;
constexpr uintptr_t BD_VAR_TMP = 0xFFFE0000u;
constexpr uintptr_t BD_VAR_CTE = 0xFFFD0000u;
inline uintptr_t bd_arg(uint32_t n) { return BD_VAR_ARG + n; }
inline uintptr_t bd_tmp(uint32_t n) { return BD_VAR_TMP + n; }
inline bool bd_est_variable(uintptr_t op) { return (op >> 20) == 0xFFF; }
/* The procedure operand of BD_OP_CMP: nonzero for true. */
using bd_prog_cmp = uint32_t (*)(contexte_module* ctx, const bd_valeur* a, const bd_valeur* b);

/* Begins a program (one under construction at a time; one left behind by an
** error is dropped).  With a cell, the program is kept by the caller: its
** address goes into the cell, and bd_fermer leaves it for bd_exec.  An
** error raised by bd_global, bd_constant or bd_fermer abandons it (the cell
** is cleared) before it goes on; so does any error that unwinds the frame
** that was innermost when bd_ouvrir was called. */
void bd_ouvrir(contexte_module* ctx, bd_programme** cellule);
/* Records one operation, its operands after the code (as many as the code
** takes; uintptr_t or pointers); answers 0.  With no program under
** construction, does it at once on the current database: 1 and 6 inside a
** nested named transaction (256 outside a transaction), 2, 3, 5, 28 as
** they are; answers trap 4's or 20's answer, or for 14 and 15 the test. */
uintptr_t bd_global(contexte_module* ctx, int32_t code, ...);
/* A constant operand: a copy of the value record (the program keeps a
** reference to its handles). */
uintptr_t bd_constant(contexte_module* ctx, const bd_valeur* valeur);
/* The program under construction changes the repository: it runs to its
** end inside a nested named transaction of bd_exec. */
void bd_prog_de_maj(contexte_module* ctx);
/* Ends the construction: 256 when conditions are left unbalanced.  A kept
** program is left in its cell (null answered); another is started at once
** on the current database and its run answered (null when it was an
** updating program, which has then run). */
bd_programme* bd_fermer(contexte_module* ctx);
/* Closes the program under construction on the database, reads its first
** result and ends the run: 1 when there was one. */
uint32_t bd_fermer_et_lire(bd_base* base);

/* Starts a run: the arguments are addresses (an ii, a value record, or a
** meta record given as an operand).  A program already running runs on a
** copy.  An updating program runs to its end at once (256 outside a
** transaction) and null is answered.  Values the run reads into its
** outputs are the run's: the caller borrows them until the next
** bd_suivant or bd_fin (bd_mem_incr_decr mode 1 to keep one). */
bd_programme* bd_exec(bd_base* base, bd_programme* prog, ...);
bd_programme* bd_exec_indirect(bd_base* base, bd_programme* prog, void* const* args);
/* Start, one bd_suivant, end: 1 when there was a result. */
uint32_t bd_exec_et_lire(bd_base* base, bd_programme* prog, void* arg0, void* arg1);
uint32_t bd_exec_indirect_et_lire(bd_base* base, bd_programme* prog, void* const* args);
/* The number of results. */
uint32_t bdut_count(bd_base* base, bd_programme* prog, ...);
/* 1 with the next result in the outputs, 0 when there is none.  An error
** ends the run's enumerations before it goes on; bd_fin is still due. */
uint32_t bd_suivant(bd_programme* run);
/* Ends the run: enumerations closed, its transaction ended, a program the
** caller did not keep released.  Nothing for null. */
void bd_fin(bd_programme* run);
/* A run held by scope: bd_fin when the scope ends, on both paths. */
class bd_run_garde {
public:
    explicit bd_run_garde(bd_programme* run) : run_(run) {}
    ~bd_run_garde() { bd_fin(run_); }
    bd_run_garde(const bd_run_garde&) = delete;
    bd_run_garde& operator=(const bd_run_garde&) = delete;
    bd_programme* get() const { return run_; }
private:
    bd_programme* run_;
};

/* Releases a program and its copies. */
void bd_libere(contexte_module* ctx, bd_programme* prog);
/* 1 when there is no program, or when it was compiled under another
** meta-model than the current one (it is then released); else 0. */
uint32_t bd_prog_invalide(contexte_module* ctx, bd_programme* prog);
uint32_t bd_prog_nb_arg(contexte_module* ctx, const bd_programme* prog);
/* The meta record the program pairs with an argument: the operand just
** before it in the first operation that names it (0 when none, or when it
** is an operation's first operand). */
const void* bd_prog_pm_from_arg(contexte_module* ctx, const bd_programme* prog, uintptr_t argument);
/* Writes the program through err_print, one line per operation. */
void bd_prog_print(contexte_module* ctx, const bd_programme* prog);
/* The program itself (nothing is copied). */
bd_programme* bd_copie(contexte_module* ctx, bd_programme* prog);
bd_programme* bd_append(contexte_module* ctx, bd_programme* prog);

/* The four programs bd_init compiles: ajouter(arg 0, arg 1),
** consulter(arg 0, arg 1, arg 2), join(arg 0, arg 1, arg 2), sjoin(...). */
enum : uint32_t { BD_PROG_AJOUTER = 0, BD_PROG_CONSULTER = 1, BD_PROG_JOIN = 2, BD_PROG_SJOIN = 3 };
bd_programme* bd_prog_standard(contexte_module* ctx, uint32_t quel);

/* bd_global 2 (read) or 6 (write) for each (attribute, value) pair after
** the occurrence, up to a null attribute; the bdut_ forms go through
** bdut_consulter and bdut_modifier on the database. */
void bd_consulter_n(contexte_module* ctx, const ii* occ, ...);
void bd_modifier_n(contexte_module* ctx, const ii* occ, ...);
void bdut_consulter_n(bd_base* base, const ii* occ, ...);
void bdut_modifier_n(bd_base* base, const ii* occ, ...);

/* ======================================================================= */
/* Selection sets                                                          */
/* ======================================================================= */

/* The occurrences of one database that an image will hold, concept by
** concept.  A selected occurrence carries 0xFFFFFFFF in its scratch word
** (bd_pii_get_info), so membership is one lookup; two sets on one database
** at once would share the marks.  The caller owns the records. */
constexpr uint32_t BD_SELECT_MARQUE = 0xFFFFFFFF;
struct bd_selection;
struct bd_selection_slot {
    bd_selection* selection;
    const meta_comp* pmcomp;
    hmem vecteur;               /* the selected occurrences' engine objects, 0 before the first */
};
struct bd_selection {
    bd_base* base;
    hmem h_slots;               /* "BDSL": the slots, then the slot of each concept by its table index */
    bd_selection_slot* slots;   /* one per concept that passes the tool filter, in table order */
    uint32_t nb_slots;
};
struct bd_select_enum {
    uint32_t etat;              /* 0 not started, 1 running, 2 ended */
    bd_selection* selection;
    const meta_comp* pmcomp;
    bd_selection_slot* slot;
    ii* sortie;
    uint32_t en;                /* the base library's vector enumeration */
};

/* Makes the database current and prepares an empty set on it. */
void bd_select_begin(bd_base* base, bd_selection* sel);
/* Selects the occurrence (nothing when it is already), and with
** `dependants` what depends on it, recursively.  An occurrence of a concept
** that the tool filter hides is not selected (no image would hold it). */
void bd_select_one(bd_selection* sel, const ii* occ, uint32_t dependants);
/* Clears the mark (even of an occurrence not selected) and removes the
** occurrence, with `dependants` those selected that depend on it. */
void bd_deselect_one(bd_selection* sel, const ii* occ, uint32_t dependants);
uint32_t bd_select_find(bd_selection* sel, const ii* occ);
uint32_t bd_select_get_nb(bd_selection* sel, const meta_comp* comp);
/* The selected occurrences of a concept, in the order they were selected. */
void bd_select_enum_begin(bd_select_enum* e, bd_selection* sel, const meta_comp* comp, ii* sortie);
uint32_t bd_select_enum_next(bd_select_enum* e);
void bd_select_enum_end(bd_select_enum* e);
/* Clears the scratch word of every selected occurrence and frees the set. */
void bd_select_end(bd_selection* sel);

/* ======================================================================= */
/* Navigation and user-defined field values                                */
/* ======================================================================= */

/* The project that contains the occurrence, up its owner links (a project
** is its own); null when a link on the way is empty. */
void bd_get_ii_projet_from_ii(bd_base* base, ii* sortie, const ii* occ);
/* The topmost representation above a representation (itself when none). */
void bd_modele_from_repvlq(bd_base* base, ii* sortie, const ii* occ);
/* A vector of 4-byte engine objects: the representation, then depth first
** every representation below it.  The caller frees it (vec_liberer). */
hmem bd_allouer_vec_repvlq(bd_base* base, const ii* occ);
/* Loads what lies under the occurrence ahead of use (a shared database
** fetches it then): its members of every concept it owns, and for a
** representation its user-defined values and, with `recursif`, the
** representations below it. */
void bd_preload(bd_base* base, const ii* occ, uint32_t recursif);
/* The definition of the user-defined field `nom` (an IDENT value) of a
** concept under an owner (its project): 1 with it in `sortie`; with
** `creer`, made when absent (the name's handles get a reference of the
** definition's own). */
uint32_t bd_cu_find_from_nom(bd_base* base, const ii* proprietaire, const meta_comp* comp, const bd_valeur* nom,
                             ii* sortie, uint32_t creer);
/* The field's value for an occurrence: 1 when not null.  The value's
** handles are the caller's, as a read gives them. */
uint32_t bd_cu_get_valeur(bd_base* base, const ii* occ, const ii* definition, bd_valeur* sortie);
/* Sets it: a null value removes the value occurrence; the value is consumed. */
void bd_cu_set_valeur(bd_base* base, const ii* occ, const ii* definition, bd_valeur* valeur);

/* ======================================================================= */
/* Occurrence search, unique names and sequence numbers                    */
/* ======================================================================= */

/* A semantic key that cannot be searched in another database (more than
** four attributes, or a link among them). */
constexpr int32_t BD_ERR_CLE_SEMANTIQUE = 290;
/* The longest generated name, in bytes. */
constexpr uint32_t BD_NOM_UNIQUE_MAX = 241;
/* Sequence numbers are 16-bit; this one is never written. */
constexpr uint32_t BD_SEQ_MAX = 65535;
/* gen_nom_unique's separator: the base itself is tried first. */
constexpr uint32_t BD_NOM_BASE_D_ABORD = 0x80;

/* An occurrence whose attribute holds the value: among the concept's
** occurrences under the owner (through the collection keyed by the
** attribute when it refuses duplicates), or with no concept among every
** occurrence of the attribute's concept (the enumeration compares
** identifiers without case).  The value takes the attribute's type.  1 with
** it in `sortie` (may be null), else 0 and a null `sortie`. */
uint32_t bdut_find_occ_by_id(bd_base* base, const ii* proprietaire, const meta_comp* comp, const meta_attr* attribut,
                             bd_valeur* valeur, ii* sortie);
/* The occurrence of `autre` that matches `occ`: by time stamp under
** `proprio_ts`, then by the semantic key's values under `proprio_sem`
** (either may be null).  290 for a key that cannot be searched. */
uint32_t bdut_find_occ_ts_sem(bd_base* base, const ii* occ, bd_base* autre, const ii* proprio_ts,
                              const ii* proprio_sem, ii* sortie);
/* A name no occurrence of the concept under the owner has: the base when
** `separateur` has BD_NOM_BASE_D_ABORD, else base + separator + n for the
** counter's next values (`compteur` keeps the last one; null counts from 0).
** The base is cut so that a name never exceeds what the attribute stores in
** the current database (240 bytes for an identifier, 100 for a short one;
** never more than BD_NOM_UNIQUE_MAX).
** The name goes to `sortie` (IDENT, one reference of the caller's); 0. */
uint32_t bdut_gen_nom_unique(bd_base* base, const ii* proprietaire, const meta_comp* comp, const meta_attr* attribut,
                             const char* texte_base, uint32_t separateur, uint32_t* compteur, bd_valeur* sortie);
/* The same unique in a collection: the name is its last key; the other
** keys' values (pointers to value bytes, or ii* for links) follow, in order. */
uint32_t bdut_gen_nom_unique_pmcoll(bd_base* base, const ii* proprietaire, const meta_coll* coll,
                                    const char* texte_base, uint32_t separateur, uint32_t* compteur,
                                    bd_valeur* sortie, ...);
/* Numbers the owner's occurrences of the concept start, start + step ... in
** the order of the collection keyed by the sequence attribute. */
void bdut_renum(bd_base* base, const ii* proprietaire, const meta_comp* comp, const meta_attr* sequence,
                uint32_t debut, uint32_t pas);
/* The same in a collection's order; with `sauter_nuls` a null number stays
** null and its place is counted.  The step is halved until the numbers fit
** below BD_SEQ_MAX; a step of 0 numbers nothing. */
void bdut_renum_aux(bd_base* base, const ii* proprietaire, const meta_coll* coll, const meta_attr* sequence,
                    uint32_t debut, uint32_t pas, uint32_t sauter_nuls);
/* Gives the occurrence the number that puts it right after *precedent
** (first when *precedent is null), or with no `precedent` after the last
** of its siblings (those with the same leading keys); the siblings are
** renumbered when no number is free. */
void bdut_renum_move(bd_base* base, const ii* proprietaire, const meta_coll* coll, const ii* precedent,
                     const ii* occ, uint32_t debut, uint32_t pas);
/* Marks the concept virtual (flags bit 64) in the loaded meta-model, and
** the concepts that reach it through role links, until nothing changes. */
void bd_virtualise(contexte_module* ctx, meta_comp* comp);

/* ======================================================================= */
/* Error display and object naming                                         */
/* ======================================================================= */

struct es_flux;

/* The five replaceable steps of the error display (bdut_trap_add). */
enum : int32_t {
    BD_HOOK_AFFICHER = 0,       /* the whole display: 1, then 2 when there is a log, then 3 */
    BD_HOOK_AFFICHER_DEBUT = 1, /* sorts the log */
    BD_HOOK_AFFICHER_ENUM = 2,  /* one message per entry, a blank line between concepts */
    BD_HOOK_AFFICHER_FIN = 3,
    BD_HOOK_NOM = 4,            /* the display name of a meta record */
};
/* Hooks 0 to 3; `exclus` is a null-ended list of attributes whose values
** are left out of the keys. */
using bd_hook_afficher = void (*)(bd_base* base, es_flux* flux, const meta_attr* const* exclus);
/* Hook 4: what bit 0 a concept (bit 3 its plural), bit 1 an attribute (bit
** 2 its short name). */
using bd_hook_nom = void (*)(contexte_module* ctx, char* sortie, size_t taille, uint32_t quoi, const void* meta,
                             const meta_attr* const* exclus);
enum : uint32_t { BD_NOM_COMP = 0x1, BD_NOM_ATTR = 0x2, BD_NOM_COURT = 0x4, BD_NOM_PLURIEL = 0x8 };
/* An error-log entry of a code the repository has no text for may carry
** in `valeur2` the procedure that writes its message (or 0). */
using bd_erreur_fmt = void (*)(const bd_erreur* entree, char* sortie, size_t taille, uintptr_t reserve);

/* Stores the hook current until now in `*precedent` (when given), installs
** `proc` (when given) and answers the hook's cell.  256 for another kind. */
bd_trap_proc* bdut_trap_add(contexte_module* ctx, int32_t genre, bd_trap_proc proc, bd_trap_proc* precedent);

/* Writes the database's error log to the stream as the user reads it: the
** excluded attributes follow the stream, ended by a null one.  Through hook 0. */
void afficher_erreurs(bd_base* base, es_flux* flux, ...);
/* The library's hooks. */
void afficher_erreurs_liste(bd_base* base, es_flux* flux, const meta_attr* const* exclus);
void afficher_erreurs_debut(bd_base* base, es_flux* flux, const meta_attr* const* exclus);
void afficher_erreurs_enum(bd_base* base, es_flux* flux, const meta_attr* const* exclus);
void afficher_erreurs_fin(bd_base* base, es_flux* flux, const meta_attr* const* exclus);
void bon_pmobject_to_str(contexte_module* ctx, char* sortie, size_t taille, uint32_t quoi, const void* meta,
                         const meta_attr* const* exclus);
/* The order of the display: by concept, code, then attribute or collection. */
int bdut_cmp_erreurs(const void* a, const void* b);
/* One entry's message, from the string table's texts 5101 to 5124. */
void bdut_fmt_msg_erreur(bd_base* base, es_flux* flux, const meta_attr* const* exclus, const bd_erreur* entree);

/* The name of what an attribute links to: its direction's concept, or the
** concepts a role may lead to, joined by ", ". */
void bdut_attr_fmt_comps(contexte_module* ctx, char* sortie, size_t taille, const meta_attr* attribut,
                         const meta_attr* const* exclus);
/* The names of a collection's key attributes, joined by ", ". */
void bdut_coll_fmt_nom(contexte_module* ctx, char* sortie, size_t taille, const meta_coll* coll,
                       const meta_attr* const* exclus);
/* The values of a key record (bdut_coll_allouer) joined by ", ": bits 0-14
** of `taille_flag` the output's size, BD_FMT_ANCIEN the values before the
** transaction.  A value with possible values shows its label. */
constexpr uint32_t BD_FMT_ANCIEN = 0x8000;
void bdut_coll_fmt_indirect(contexte_module* ctx, char* sortie, uint32_t taille_flag, hmem cle,
                            const meta_attr* const* exclus);
/* The same with the excluded attributes as arguments, ended by a null one. */
void bdut_coll_fmt(contexte_module* ctx, char* sortie, uint32_t taille_flag, hmem cle, ...);

/* ======================================================================= */
/* Copy programs and occurrence copying                                    */
/* ======================================================================= */

/* A concept's pair of programs: one reads every copyable attribute of an
** occurrence into the value buffer, the other writes them to another
** occurrence.  The caller owns the record; bdut_build_prog fills it for
** the concept the caller set, bdut_free_prog empties it. */
struct bdut_prog_copie {
    const meta_comp* comp;
    bd_programme* lire;
    bd_programme* ecrire;
    hmem valeurs;       /* the argument vector (bdut_lock_val), "BDZT" or "BDUT" */
};
/* The value buffer, locked: the count of arguments, their addresses
** (argument 0 the occurrence, then one value record per attribute), then
** the arguments themselves. */
struct bdut_valeurs {
    uint64_t nb;
    void* args[1];      /* nb of them */
};
/* Flags of the copies. */
enum : uint32_t {
    BDUT_COPIE_CREER = 0x1,     /* create the destination (with its levels, for the hollow copy) */
    BDUT_COPIE_TS = 0x2,        /* copy the time stamp as well */
    BDUT_COPIE_LIENS = 0x4,     /* hollow copy: links whose direction has no direction collection */
    BDUT_COPIE_SEQUENCE = 0x8,  /* hollow copy: the attribute named "sequence" */
};

/* The pair for every copyable attribute of the concept (one that passes the
** tool filter, has a stored value, is no link, is not "sequence" nor the
** time stamp). */
void bdut_build_prog(contexte_module* ctx, bdut_prog_copie* desc);
/* The pair for the attributes given (addresses of cells that hold them);
** the concept is the first one's. */
void bdut_build_prog2(contexte_module* ctx, bdut_prog_copie* desc, const meta_attr* const* const* attributs,
                      uint32_t nb);
void bdut_free_prog(contexte_module* ctx, bdut_prog_copie* desc);
/* The buffer locked, its addresses put right if the block has moved. */
bdut_valeurs* bdut_lock_val(contexte_module* ctx, hmem valeurs);
/* Copies the attributes of `source` in one database to `destination` in
** another (or the same), inside the destination's transaction. */
void bdut_copy_occ(bd_base* base_source, const ii* source, bd_base* base_dest, ii* destination,
                   bdut_prog_copie* desc, uint32_t flags);
/* Copies attribute by attribute along the specialisation levels of the
** source's most specialised level.  Into another database, a copied link
** names the occurrence there that matches its target (by time stamp, else
** by semantic key, under the match of the index's owner), and stays empty
** when there is none. */
void bdut_copy_hollow(bd_base* base_source, const ii* source, bd_base* base_dest, ii* destination, uint32_t flags);
void bdut_copy_hollow2(bd_base* base_source, const ii* source, bd_base* base_dest, const ii* destination,
                       const meta_comp* niveau, uint32_t flags);

/* ======================================================================= */
/* The repository image: save, load, the loaded image                      */
/* ======================================================================= */

/* The image is the binary form of a set of occurrences (the "DB" payload of
** a model file): a header, a dictionary of the value types, concepts and
** attributes as the meta-model had them when it was written, then one
** record per occurrence.  Concepts and attributes are matched by number on
** load, so that an image written under an older meta-model reads under a
** newer one. */

struct fichier;
struct wait_rec;
struct bd_selection;

/* What a damaged image raises: a bad marker or version, a count or index
** that does not fit what the file holds, a file that ends too early. */
constexpr int32_t BD_ERR_IMAGE = 256;

/* Writes, at the file's current position, the image (version 3) of the
** occurrences the selection set names (a file of the base library open for
** writing).  `mot1` and `mot2` are the caller's and are not read.  The wait
** object, when given, receives the progress (8 total, 7 steps, 10 end).
** Raises what fails (a write, the repository, a cancel); the file then
** holds part of an image, so the caller writes to a temporary file and puts
** it in place only when the save returned.  Afterwards every scratch word
** of the database is 0 and the file is positioned just after the image. */
void bd_sauver(bd_base* base, fichier* f, uint32_t mot1, uint32_t mot2, bd_selection* selection,
               wait_rec* attente);
/* The same in version 2, the form the dictionary link reads; while the
** dictionary-exchange flag is set, shaped for it (some occurrences left out,
** older value forms, extra attributes of four concepts).  A value of
** 0xFFFE bytes or more cannot be written in version 2 and raises 256. */
void bd_sauver_dic(bd_base* base, fichier* f, uint32_t mot1, uint32_t mot2, bd_selection* selection,
                   wait_rec* attente);
/* The dictionary-exchange flag: set by the commands that hand a model to the
** dictionary link, cleared by the model-file writer. */
void bd_set_echange_dic(contexte_module* ctx, uint32_t oui);
uint32_t bd_get_echange_dic(contexte_module* ctx);

/* Requests of a load's conversion callback. */
enum : uint32_t {
    BD_CVT_DICTIONNAIRE = 1,    /* the dictionary is read: renumber entries now (bdls_*_changer_numero) */
    BD_CVT_FIN = 2,             /* every record is read: record buffers can be read (bdls_consulter) */
    BD_CVT_TYPE = 3,            /* `type`: nonzero when its values need a load conversion */
    BD_CVT_VALEUR = 4,          /* `type`, `valeur`: convert in place; nonzero drops the value */
    BD_CVT_ATTR = 5,            /* `type` (the image's), `type_courant`: nonzero converts the values one by one */
    BD_CVT_ATTR_VALEUR = 6,     /* `type`, `type_courant`, `valeur`: convert in place; nonzero drops it */
};
/* The conversion callback; the arguments a request does not use are null.
** The value's handles are the load's: a callback that replaces one drops
** the one it replaced. */
using bd_charger_cvt = int32_t (*)(uint32_t requete,         /* BD_CVT_* */
                                   void* donnees,            /* the caller's data */
                                   const meta_type* type,    /* requests 3 to 6 */
                                   const meta_type* type_courant, /* requests 5 and 6 */
                                   bd_valeur* valeur);       /* requests 4 and 6 */

/* Reads the image at the file's current position into the database, in one
** transaction whose triggers do not run and which cannot be undone (the
** undo history is reset).  The callback (or null) takes part as its
** requests say.  On return the file is positioned just after the image.
** Raises 256 for a damaged image, or what fails (the file, the repository,
** the validation, the callback, a cancel); the database is then as it was
** before the call. */
void bd_charger(bd_base* base, fichier* f, bd_charger_cvt cvt, void* donnees, wait_rec* attente);
/* 1 when the last image read was written in the other byte order, for
** callbacks that swap data of their own. */
uint32_t bd_image_permutee(contexte_module* ctx);

/* ---- the loaded image, during the callback's requests ---- */

/* A value type of the image. */
struct bdls_type {
    const meta_type* pmtype;    /* the meta-model's type of that number (legacy numbers remapped), or null */
    uint32_t numero;            /* as the image has it: it decides how values are decoded */
    uint32_t mot;               /* BDLS_TYPE_* and the size */
};
constexpr uint32_t BDLS_TYPE_TAILLE = 0x3FFF;    /* the value size in the image */
constexpr uint32_t BDLS_TYPE_HANDLE = 0x4000;
constexpr uint32_t BDLS_TYPE_COMPOSE = 0x8000;

/* An attribute of a concept of the image. */
struct bdls_attr {
    const meta_attr* pmattr;    /* matched by number, or null */
    uint32_t numero;
    const bdls_type* type;
    uint32_t flags;             /* BDLS_ATTR_*, and the index among the buffered ones */
    uint32_t offset;            /* in the data of a record buffer */
};
constexpr uint32_t BDLS_ATTR_STOCKE = 0x1;     /* its values are in the records */
constexpr uint32_t BDLS_ATTR_LISIBLE = 0x2;    /* and they can be read into the meta-model */
constexpr uint32_t BDLS_ATTR_TAMPON = 0x4;     /* they go to record buffers instead of occurrences */
constexpr uint32_t BDLS_ATTR_COMPOSE = 0x8;    /* its value completes a composite attribute */
inline uint32_t bdls_attr_indice(const bdls_attr* a) { return (a->flags >> 4) & 0xFFF; }

/* A concept of the image. */
struct bdls_comp {
    const meta_comp* pmcomp;    /* matched by number, or null */
    uint32_t numero;
    uint32_t nb_enreg;          /* its records */
    uint32_t premier;           /* the number of its first record */
    uint32_t nb_attr;
    uint32_t nb_stockes;
    uint32_t flags;             /* BDLS_COMP_*, and the number of buffered attributes */
    uint32_t taille;            /* the data of its record buffers */
    bdls_attr* attrs;           /* its first attribute entry */
    const uint8_t* code;        /* version 1: its code string */
};
constexpr uint32_t BDLS_COMP_NON_CREE = 0x1;   /* no occurrence is made of its records */
constexpr uint32_t BDLS_COMP_HANDLES = 0x2;    /* a buffered attribute holds memory handles */
inline uint32_t bdls_comp_nb_tampon(const bdls_comp* c) { return (c->flags >> 2) & 0x3FFF; }

/* The values of one record that have no place in the meta-model. */
struct bdls_enreg {
    const bdls_comp* comp;
    uint32_t numero;            /* the record's number in the image */
    uint8_t* donnees;           /* comp->taille bytes */
    uint8_t* nuls;              /* one bit per buffered attribute (bit i: byte i/8, 0x80 >> i%8), set: null */
};

/* Walks over the entries: the cell names each entry in turn. */
struct bdls_enum {
    uint32_t restant;
    uint32_t suivant;
    void* cellule;              /* bdls_type**, bdls_comp**, bdls_attr** or bdls_enreg** */
    uint32_t selection;         /* attributes: 2 written to occurrences, 3 buffered, else readable */
    const bdls_comp* comp;      /* records */
};
constexpr uint32_t BDLS_SEL_OCCURRENCES = 2, BDLS_SEL_TAMPON = 3;

void bdls_enum_type_debut(contexte_module* ctx, bdls_enum* e, bdls_type** cellule);
uint32_t bdls_enum_type_suivant(contexte_module* ctx, bdls_enum* e);
void bdls_enum_comp_debut(contexte_module* ctx, bdls_enum* e, bdls_comp** cellule);
uint32_t bdls_enum_comp_suivant(contexte_module* ctx, bdls_enum* e);
void bdls_enum_attr_debut(contexte_module* ctx, bdls_enum* e, bdls_comp* comp, bdls_attr** cellule,
                          uint32_t selection);
uint32_t bdls_enum_attr_suivant(contexte_module* ctx, bdls_enum* e);
/* The records of the concept that have a record buffer. */
void bdls_enum_rec_debut(contexte_module* ctx, bdls_enum* e, const bdls_comp* comp, bdls_enreg** cellule);
uint32_t bdls_enum_rec_suivant(contexte_module* ctx, bdls_enum* e);

bdls_comp* bdls_comp_from_pmcomp(contexte_module* ctx, const meta_comp* pmcomp);
bdls_comp* bdls_comp_from_numero(contexte_module* ctx, uint32_t numero);
bdls_attr* bdls_attr_from_pmattr(contexte_module* ctx, const bdls_comp* comp, const meta_attr* pmattr);
bdls_attr* bdls_attr_from_numero(contexte_module* ctx, const bdls_comp* comp, uint32_t numero);
/* Renumbers the first entry of the old number (request 1 only: entries are
** matched afterwards); answers it, or null. */
bdls_comp* bdls_comp_changer_numero(contexte_module* ctx, uint32_t ancien, uint32_t nouveau);
bdls_attr* bdls_attr_changer_numero(contexte_module* ctx, bdls_comp* comp, uint32_t ancien, uint32_t nouveau);
/* Asks that the concept's records, or the attribute's values, go to record
** buffers: in request 1, before the entries are matched. */
void bdls_charger_comp_dans_rec(contexte_module* ctx, bdls_comp* comp);
void bdls_charger_attr_dans_rec(contexte_module* ctx, bdls_attr* attr);
/* The occurrence made of the buffer's record: 1, or 0 with a null `sortie`. */
uint32_t bdls_ii_from_rec(contexte_module* ctx, ii* sortie, const bdls_enreg* enreg);
/* A value of the record: from the buffer for a buffered attribute (typed
** as the image's type), else from the record's occurrence.  The value's
** handles are the caller's, as any read hands them. */
void bdls_consulter(contexte_module* ctx, const bdls_enreg* enreg, const bdls_attr* attr, bd_valeur* valeur);
/* The file position of the image's next byte, during a load's requests. */
int64_t bdls_position(contexte_module* ctx);
/* Asks request 3 of every value type of the meta-model (nothing without a
** callback) and keeps the answers for the load; 1 when one was nonzero. */
uint32_t bdls_cvt_a_faire(contexte_module* ctx, bd_charger_cvt cvt, void* donnees);
