/*
** repository/store/db.h  --  the engine kernel: objects, handler tables, modules, errors
**
** Every engine object is a heap block (mo_tas.h) whose master entry's user
** word names the handler table of its class: the id of the table in the
** kernel's table of handler tables (db_tables), so that an entry keeps its
** three words and a table is one array index away.  All generic
** operations (release, duplicate, read a vector, find, print, load ...) are
** calls through that table.
**
** Values in object bodies are 32 bits: object handles are heap
** ids, memory values (PMEMP) are base-library handles (hmem), pointer values
** (dbPVOID) are ids in the engine's pointer table (db_ptr_*).
**
** A handler receives (engine context, object, arguments): the arguments are
** machine words in a db_args cursor, so that an init can run its base init
** first and let it take the leading creation arguments.
**
** Interface:  db_noyau_*, db_module_*, db_pfns_*, db_pfn_*, db_obj_*,
**             db_vec_*, db_type_*, db_enum_*, db_erreur, db_erreur_msg,
**             db_new*, db_class_is_a, db_hstring_creer, db_fid_*, db_vob_*,
**             db_print_unreachables, db_marquer, db_classes_print
** Raises:     module error base + code ("Error %d in DB_%s"); RAM codes below.
*/
#pragma once

#include "platform/base/vqbs.h"
#include "repository/store/mo_tas.h"

#include <cstddef>
#include <cstdint>

using db_objet = uint32_t;   /* 0: no object */
using db_arg = uintptr_t;

struct db_contexte;
struct db_module;
struct db_noyau;
struct db_pfns;
struct db_commande;

/* ------------------------------------------------------------------ */
/* Handler calls                                                      */
/* ------------------------------------------------------------------ */

/* The arguments of a handler after (context, object).  `suivant` takes the
** next one (0 past the end), so that an init that first runs its base init
** reads the arguments the base left. */
struct db_args {
    const db_arg* v;
    uint32_t n;
    uint32_t i;
    db_arg suivant() { return i < n ? v[i++] : 0; }
    db_arg operator[](uint32_t k) const { return k < n ? v[k] : 0; }
};

using db_pfn = db_arg (*)(db_contexte* ctx, db_objet obj, db_args* a);

/* Handler slots. */
enum : uint32_t {
    DB_PFN_INIT = 0,
    DB_PFN_RELEASE = 1,
    DB_PFN_DUPLIQUER = 2,
    DB_PFN_GET_REL = 3,
    DB_PFN_CONTENU = 4,
    DB_PFN_NB = 5,
    DB_PFN_TAILLE_ELEM = 6,
    DB_PFN_LIRE = 7,
    DB_PFN_SPLICE = 8,
    DB_PFN_ENUM = 9,
    DB_PFN_SORT = 10,
    DB_PFN_FIND = 11,
    DB_PFN_TO_STR = 12,
    DB_PFN_COMPARE = 14,
    DB_PFN_COMPARE_ORDRE = 15,
    DB_PFN_CHARGER = 16,
    DB_PFN_DECHARGER = 17,
    DB_PFN_CHUNK = 18,
    DB_NB_PFN_COMMUNS = 19,
};

/* Class handler table (a base-library block tagged "PFNS"). */
constexpr uint32_t DB_PFNS_MARQUEUR = 0x12345678;

struct db_pfns {
    uint32_t marqueur;
    db_objet classe;         /* the class whose instances use the table */
    db_pfns* base;           /* the base class's table, or null */
    db_pfns* herite;         /* the base as it was, completed: slot i = nearest differing ancestor handler */
    uint16_t nb_pfn;
    uint16_t nb_slots;
    uint16_t taille_elem;    /* 0 record, n fixed vector, 32768 per-vector */
    uint16_t offset_bits;
    uint16_t longueur;
    uint16_t flags;
    db_objet* cellules;      /* the class's run in the built-in slot table, or null */
    hmem h;                  /* the table's own block */
    uint32_t id;             /* its index in db_tables (the master entries' user word) */
    db_pfn pfn[];
};

/* Handler-table flags. */
enum : uint16_t {
    DB_PF_ATOME = 0x000F,         /* atom kind bits */
    DB_PF_LEGER = 0x0010,         /* light class (status 0x20) */
    DB_PF_SCHEMA = 0x0020,        /* class status 0x10 */
    DB_PF_BITS = 0x0040,          /* the body carries two slot bit planes */
    DB_PF_DELTA = 0x0080,         /* delta object: its value is in hlob */
    DB_PF_DELTA_HERITE = 0x0100,
};
inline uint32_t db_pf_octets_plan(const db_pfns* t) { return t->flags >> 9; }
inline bool db_pf_delta(const db_pfns* t) { return (t->flags & (DB_PF_DELTA | DB_PF_DELTA_HERITE)) == DB_PF_DELTA; }

/* Atom kinds (low four bits of a class status and of table flags). */
enum : uint16_t {
    DB_ATOME = 0x01,
    DB_ATOME_POINTEUR = 0x02,
    DB_ATOME_HANDLE = 0x04,
    DB_ATOME_PROPRIETAIRE = 0x08,   /* the value owns memory */
};

/* The kernel's table of handler tables; id 0 is "no table". */
extern db_pfns** db_tables;
inline db_pfns* db_pfns_de_id(uint32_t id) { return db_tables[id]; }

/* Static description row of a handler module (16 bytes). */
struct db_pfns_ligne {
    uint16_t kind;
    uint16_t zero;
    uint32_t tag;
    uint16_t offset_cellules;    /* byte offset in the built-in slot table, 0xFFFF none */
    uint16_t nb_pfn_ajoutes;
    uint16_t nb_slots_ajoutes;
    uint16_t zero2;
};

/* Makes the table of `tag` from the module's rows (null when the tag is
** not among them); *kind receives the row's kind index. */
db_pfns* db_pfns_creer(db_contexte* ctx, const db_pfns_ligne* lignes, uint32_t nb_lignes, uint32_t tag,
                       db_pfns* base, uint16_t* kind);
/* A copy of `base` with no added handler (a tag no module knows). */
db_pfns* db_pfns_copier(db_contexte* ctx, db_pfns* base);
/* Fills the inherited copy once the table's own handlers are set. */
void db_pfns_completer(db_pfns* t);
/* Frees the table, its inherited copy first, and forgets its id. */
void db_pfns_liberer(contexte_module* ctx, db_pfns* t);
/* The table held by a PMEMP value, or null when the block is not one. */
db_pfns* db_pfns_de_hmem(contexte_module* ctx, hmem h);

/* The handler that no module filled: "Unimplemented function", RAM 254. */
db_arg db_pfn_defaut(db_contexte* ctx, db_objet obj, db_args* a);

/* Known engine functions (index <-> function), for graph files. */
uint16_t db_fn_index(const void* fn);
const void* db_fn_par_index(uint16_t index);

/* Pointer values of dbPVOID slots: a 32-bit id per distinct pointer. */
uint32_t db_ptr_enregistrer(const void* p);
const void* db_ptr(uint32_t id);

/* ------------------------------------------------------------------ */
/* Modules and the engine context                                     */
/* ------------------------------------------------------------------ */

using db_module_fn = void (*)(db_commande* cmd);
/* A handler module: answers the table of a tag it knows, else null. */
using db_module_pfns_fn = db_pfns* (*)(db_contexte* bd, uint32_t tag, db_pfns* base);

enum : uint16_t {
    DB_CMD_DECLARER = 0,
    DB_CMD_LIBERER = 1,
    DB_CMD_OUVRIR = 2,
    DB_CMD_FERMER = 3,
    DB_CMD_PFNS = 10,
};

/* Open request (the engine's part of a creation record).  Sizes in bytes,
** 0 for the module's defaults; `bd` receives the database made. */
struct db_requete {
    uint16_t taille_contexte;
    uint16_t mode;
    uint16_t taille_trans_racine;
    uint16_t taille_classes;     /* 4 bytes a class */
    uint16_t taille_slots;       /* 4 bytes a slot */
    uint16_t reouvrir;
    uint16_t sauter_classes;     /* nonzero: do not build the built-in classes */
    db_contexte* bd;
    void* suite;                 /* the storage modules' part of the record */
};

struct db_commande {
    contexte_module* ctx;
    uint16_t commande;
    db_module* destinataire;
    db_module* courant;
    db_arg valeur;
    db_arg resultat;             /* the engine context (2, 3) or the table (10) */
    db_requete* requete;         /* command 2 */
    db_contexte* bd;             /* commands 3 and 10 */
    uint32_t tag;                /* command 10 */
    db_pfns* base;               /* command 10 */
};

struct db_noyau {
    contexte_module* ctx;
    db_module** modules;
    uint32_t nb_modules;
    hmem h_liste;
    hmem h_self;
};

struct db_module {
    db_noyau* noyau;
    char nom[16];
    char version[8];
    uint16_t base_erreur;
    db_module* base;
    db_module_fn fn;             /* also the module's identity */
    db_arg valeur;
    db_contexte** bases;         /* open databases; a closed one leaves null */
    uint32_t nb_bases;
    hmem h_bases;
    hmem h_self;
};

/* The engine context: one open engine database, or one transaction level
** (a transaction's context is a copy of its parent's).  Storage modules
** append their own words after these (a larger context size). */
struct db_contexte {
    contexte_module* ctx;
    db_module* module;
    db_requete* requete;         /* only during the open */
    db_objet* classes;           /* "DB_C": one handle per built-in class */
    db_objet* slots;             /* "DB_S": one handle per built-in slot */
    mo_tas* tas;
    db_contexte* courant;        /* the current database context */
    db_contexte* parent;         /* the context a transaction was begun from */
    db_contexte* conflit;        /* the context of the sibling that invalidated this one */
    db_objet racine;             /* the DATABASE object */
    db_objet trans_racine;
    db_objet trans_courante;
    db_objet reutiliser;         /* a handle the next transactional creation takes over */
    db_objet travail;            /* 32-byte work block */
    uint32_t nb_classes;
    uint32_t nb_slots;
    uint32_t taille;             /* size of this block */
    hmem h_self, h_classes, h_slots;
    void* proprietaire;          /* the repository's database handle */
    db_arg attente;              /* the repository's wait procedure */
};

db_noyau* db_noyau_creer(contexte_module* ctx);
void db_noyau_detruire(db_noyau* noyau);
db_module* db_module_declarer(db_noyau* noyau, db_module_fn fn);
void db_module_set(db_module* m, db_module_fn base, const char* nom, const char* version, db_arg valeur);
void db_module_detruire(db_module* m);
/* Opens a database through the module: command 2 in mode 0 (make the
** context), then in mode 2 (build the classes); null when none was made. */
db_contexte* db_module_ouvrir(db_module* m, db_requete* requete);
void db_module_fermer(db_contexte* bd);
/* Sends a command to the module (fills the block's routing words). */
void db_module_envoyer(db_module* m, db_commande* cmd);
void db_module_appel_base(db_commande* cmd);
void db_module_essayer(db_commande* cmd, const db_module_pfns_fn* fns);
db_module* db_module_trouver(db_noyau* noyau, db_module_fn fn);
/* Asks the database's module stack for the table of `tag` (command 10). */
db_pfns* db_pfns_demander(db_contexte* bd, uint32_t tag, db_pfns* base);

/* The RAM module: root of every stack. */
void db_module_ram(db_commande* cmd);

/* RAM module codes (raised as 32768 + code). */
enum : int32_t {
    DB_ERR_TRANS_ARRET = 1,       /* a transaction that cannot be stopped was committed */
    DB_ERR_TRANS_ENFANTS = 4,     /* change in a transaction that has open children */
    DB_ERR_VEC_PLEIN = 240,       /* a plain vector would exceed 8191 elements or 1023-byte elements */
    DB_ERR_INDEX = 241,           /* a vector index or count beyond the elements */
    DB_ERR_NON_OBJET = 242,       /* a value that is not a live engine object */
    DB_ERR_CLASSE = 243,          /* a built-in class the module stack does not know */
    DB_ERR_NON_IMPLEMENTE = 254,
};
constexpr int32_t DB_BASE_ERREUR = 32768;

[[noreturn]] void db_erreur(db_contexte* ctx, db_module_fn module, int32_t code);
[[noreturn]] void db_erreur_msg(db_contexte* ctx, db_module_fn module, int32_t code, const char* a,
                                const char* b);

/* ------------------------------------------------------------------ */
/* Objects                                                            */
/* ------------------------------------------------------------------ */

inline mo_bloc* db_entree(const db_contexte* ctx, db_objet o) { return mo_entree(ctx->tas, o); }
inline void* db_corps(const db_contexte* ctx, db_objet o) { return mo_data(ctx->tas, o); }
/* The object's own table (null for a bare heap block). */
inline db_pfns* db_obj_pfns(const db_contexte* ctx, db_objet o) { return db_tables[mo_entree(ctx->tas, o)->user]; }
/* 1 when `o` is a live heap block with a handler table.  Inline: every
** slot read and every walk asks it. */
inline int db_est_objet(const db_contexte* ctx, db_objet o)
{
    return mo_est_vivant(ctx->tas, o) && db_obj_pfns(ctx, o) != nullptr;
}

/* Calls handler `no` of the object's own table.  Raises RAM 242 when the
** object is not live or has no table, RAM 254 when the table has no such slot. */
db_arg db_pfn_appeler(db_contexte* ctx, db_objet obj, uint32_t no, const db_arg* a, uint32_t n);
/* Calls the handler that the nearest base table holds at `no` and that
** differs from `moi` (the caller's own handler): "run the inherited behaviour". */
db_arg db_pfn_appeler_herite(db_contexte* ctx, db_objet obj, uint32_t no, db_pfn moi, const db_arg* a, uint32_t n);

db_arg db_obj_init(db_contexte* ctx, db_objet obj, const db_arg* a, uint32_t n);
void db_obj_release(db_contexte* ctx, db_objet obj);
/* Moves when the destruction of a versioned object begins and when it
** ends, whatever asked for it (a program, a link's removal letting go of
** its partner, a collection cleared with its members): what was learnt of
** which occurrences exist stays true while it stays. */
extern uint64_t db_destructions;
db_objet db_obj_dupliquer(db_contexte* ctx, db_objet obj);
/* Related objects: 0 version (loads), 1 version of the current transaction,
** 2 version without loading, 3 record, 4 identity, 5 value, 6 class,
** 7 handler table (as a db_pfns*). */
db_arg db_obj_get_rel(db_contexte* ctx, db_objet obj, uint32_t code);
void db_obj_to_str(db_contexte* ctx, db_objet obj, char* buf, uint32_t len, const void* valeur);
void db_obj_decharger(db_contexte* ctx, db_objet obj, uint32_t mode);
db_objet db_obj_get_chunk(db_contexte* ctx, db_objet obj);
void db_vob_charger(db_contexte* ctx, db_objet obj);
db_arg db_pfn19_appeler(db_contexte* ctx, db_objet obj, db_arg arg);
db_arg db_pfn20_appeler(db_contexte* ctx, db_objet obj);
db_arg db_pfn21_appeler_stmt(db_contexte* ctx, db_objet obj);
db_arg db_pfn_appeler_1(db_contexte* ctx, db_objet obj, db_arg arg);

/* Delta statuses and nb_lock bits. */
enum : uint16_t {
    DB_DOB_CREE = 1,
    DB_DOB_CHANGE = 2,
    DB_DOB_DETRUIT = 4,
    DB_DOB_BASE = 9,
    DB_LOCK_NB = 0x1FFF,
    DB_LOCK_NON_CHARGE = 0x2000,
    DB_LOCK_EFFACER_SLOT = 0x4000,
    DB_LOCK_DESTRUCTION = 0x8000,
};

/* The head of every delta object's body (db_corps.h lays out the bodies
** that extend it): here, for the inline answers below. */
#define DB_CHAMPS_DOB db_objet hvob, hnext_in_vob, htrans, hnext_in_trans, hlob; uint16_t status, nb_lock;
struct db_corps_dob { DB_CHAMPS_DOB };

/* The handler table of a live object `o`, its entry in *b; null when `o`
** is no live object or has none (the general answers then raise). */
inline const db_pfns* db_table_vivante(const mo_tas* tas, db_objet o, const mo_bloc** b)
{
    if (!mo_est_vivant(tas, o)) return nullptr;
    *b = mo_entree(tas, o);
    return db_tables[(*b)->user];
}
/* The record of an object (code 3) and its class (code 6).  Inline for
** the answers that need no version look-up (a plain object; a loaded
** versioned object alone in its ring, of the base state or of the current
** transaction): the engine asks millions of times per model loaded. */
inline db_objet db_obj_record(db_contexte* ctx, db_objet o)
{
    const mo_bloc* b;
    if (const db_pfns* t = db_table_vivante(ctx->tas, o, &b)) {
        uint16_t f = t->flags & (DB_PF_DELTA | DB_PF_DELTA_HERITE);
        if (!f) return o;
        const auto* d = static_cast<const db_corps_dob*>(b->data);
        if (f == DB_PF_DELTA && !(d->nb_lock & DB_LOCK_NON_CHARGE) && d->hnext_in_vob == o &&
            (d->htrans == ctx->trans_racine || (d->htrans && d->htrans == ctx->trans_courante)))
            return d->hlob;
    }
    return db_objet(db_obj_get_rel(ctx, o, 3));
}
/* The identity obj's links hold (db_obj_get_rel code 4): every creation
** and link write asks it.  Its common cases inline, as that call answers
** them; the rest, errors included, goes the whole way. */
inline db_objet db_obj_identite(db_contexte* ctx, db_objet o)
{
    const mo_bloc* b;
    if (const db_pfns* t = db_table_vivante(ctx->tas, o, &b)) {
        uint16_t f = t->flags & (DB_PF_DELTA | DB_PF_DELTA_HERITE);
        if (!f && !(t->flags & DB_PF_LEGER)) return o;
        const auto* d = static_cast<const db_corps_dob*>(b->data);
        if (f == DB_PF_DELTA && !(d->nb_lock & DB_LOCK_NON_CHARGE)) return d->hvob;
    }
    return db_objet(db_obj_get_rel(ctx, o, 4));
}
/* Whether `o` is a versioned object's own handle, the one its links hold
** and its creator was given: not one of its versions, nor the record a
** version keeps, which carry its class too.  A handle kept past its object
** can name either once the heap hands the entry out again. */
inline bool db_est_tete(const db_contexte* ctx, db_objet o)
{
    const mo_bloc* b;
    const db_pfns* t = db_table_vivante(ctx->tas, o, &b);
    return t && (t->flags & (DB_PF_DELTA | DB_PF_DELTA_HERITE)) == DB_PF_DELTA &&
           static_cast<const db_corps_dob*>(b->data)->hvob == o;
}
inline db_objet db_obj_classe(db_contexte* ctx, db_objet o)
{
    const mo_tas* tas = ctx->tas;
    const mo_bloc* b;
    if (const db_pfns* t = db_table_vivante(tas, o, &b)) {
        uint16_t f = t->flags & (DB_PF_DELTA | DB_PF_DELTA_HERITE);
        if (!f) return t->classe;
        /* A loaded versioned object's class is its value's (a link
        ** write asks it of its partner): what code 6 answers, a value
        ** that is not a live object left to it, which raises. */
        const auto* d = static_cast<const db_corps_dob*>(b->data);
        if (f == DB_PF_DELTA && !(d->nb_lock & DB_LOCK_NON_CHARGE)) {
            if (!d->hlob) return 0;
            const mo_bloc* bv;
            if (const db_pfns* tv = db_table_vivante(tas, d->hlob, &bv)) return tv->classe;
        }
    }
    return db_objet(db_obj_get_rel(ctx, o, 6));
}
/* The body of an object's record. */
inline void* db_record_corps(db_contexte* ctx, db_objet o) { return db_corps(ctx, db_obj_record(ctx, o)); }

/* Creation (through handler 20 of the class's class). */
db_objet db_new_v(db_contexte* ctx, db_objet classe, uint32_t taille, const db_arg* a, uint32_t n);
template <class... A>
inline db_objet db_new(db_contexte* ctx, db_objet classe, A... args)
{
    db_arg v[sizeof...(A) + 1] = {db_arg(args)...};
    return db_new_v(ctx, classe, 0, v, sizeof...(A));
}
template <class... A>
inline db_objet db_new_taille(db_contexte* ctx, db_objet classe, uint32_t taille, A... args)
{
    db_arg v[sizeof...(A) + 1] = {db_arg(args)...};
    return db_new_v(ctx, classe, taille, v, sizeof...(A));
}
inline db_objet db_new_1(db_contexte* ctx, db_objet classe, db_arg arg) { return db_new_v(ctx, classe, 0, &arg, 1); }
template <class... A>
inline db_objet db_new_28(db_contexte* ctx, db_objet classe, A... args)
{
    return db_new_taille(ctx, classe, 28, args...);
}

uint16_t db_class_is_a(db_contexte* ctx, db_objet classe, db_objet ancetre);
/* The name of a class (its hname text), "" when none. */
const char* db_classe_nom(db_contexte* ctx, db_objet classe);
/* A class's instance table (its pfns slot). */
db_pfns* db_classe_pfns(db_contexte* ctx, db_objet classe);
/* The handle of built-in class `no` (db_corps.h) and of built-in slot `no`. */
inline db_objet db_classe(const db_contexte* ctx, uint32_t no) { return ctx->classes[no]; }

/* ------------------------------------------------------------------ */
/* Utilities on whole objects                                         */
/* ------------------------------------------------------------------ */

void db_obj_free(db_contexte* ctx, db_objet obj, int vider);
void db_obj_vider(db_contexte* ctx, db_objet obj);
/* Raise RAM 242 when `obj` is not a live object (freed, or no handle). */
uint16_t db_slot_get(db_contexte* ctx, db_objet slot, db_objet obj, void* valeur);
uint16_t db_slot_put(db_contexte* ctx, db_objet slot, db_objet obj, const void* valeur);
/* A read of a slot followed by a write of the same slot of the same object
** (a write that compares with what is stored first): the object's entry
** and the slot's record are looked up once, by the read, and the write
** dispatches on them.  Nothing may free the object or the slot in between;
** an empty guard (no read made) sends the write the whole way. */
struct db_slot_garde {
    const mo_bloc* bo = nullptr;   /* the object's master entry */
    const mo_bloc* bs = nullptr;   /* the slot's record's master entry */
    db_objet reference = 0xFFFFFFFF;   /* a reference to one read before (0: none); all ones (DB_FIN): not read */
    /* Kept by db_slot_get_vue_ecriture when the write goes to a stored slot
    ** (`pret`): the version it writes (db_version_propre, found at the
    ** read), the status of the slot's type, and the record the read saw
    ** (`br`, a version's value when `versionne`). */
    db_objet version = 0;
    uint16_t statut_type = 0;
    bool pret = false;
    bool versionne = false;
    const mo_bloc* br = nullptr;
};
uint16_t db_slot_get_garde(db_contexte* ctx, db_objet slot, db_objet obj, void* valeur, db_slot_garde* g);
uint16_t db_slot_put_garde(db_contexte* ctx, db_objet slot, db_objet obj, const void* valeur, const db_slot_garde& g);
/* An object as the current transaction reads it, found once for several
** reads: its master entry, the record it reads (the object itself, or the
** value of the version it sees) and that record's class. */
struct db_obj_vue {
    const mo_bloc* bo = nullptr;
    const mo_bloc* br = nullptr;
    db_objet classe = 0;
    bool versionne = false;
};
/* The last view db_obj_voir found: half its look-ups ask again for the
** object and transaction of the one before (the attributes of one
** occurrence read in a row), and nothing a view rests on changed in
** between while db_generation stays.  Only a found view is kept: a lock
** taken turns "no view" into a view, never a found view into another. */
struct db_vue_memo {
    const db_contexte* ctx = nullptr;
    db_objet obj = 0;
    db_objet trans = 0;
    uint64_t generation = 0;
    db_obj_vue v;
};
extern db_vue_memo db_vue_derniere;
bool db_obj_voir_lent(db_contexte* ctx, db_objet obj, db_obj_vue* v);
/* Whether db_obj_voir answers for `obj` from the view it keeps. */
inline bool db_vue_retenue(db_contexte* ctx, db_objet obj)
{
    const db_vue_memo& m = db_vue_derniere;
    return m.obj == obj && m.generation == db_generation && m.ctx == ctx && m.trans == ctx->trans_courante;
}
/* true when `obj` is alive to the current transaction and its reads need
** neither a version walk nor a new read lock: a plain object, or the
** current transaction's own version, or a version it sees and holds the
** lock of already.  false: the caller goes db_slot_get's whole way. */
inline bool db_obj_voir(db_contexte* ctx, db_objet obj, db_obj_vue* v)
{
    if (db_vue_retenue(ctx, obj)) {
        *v = db_vue_derniere.v;
        return true;
    }
    return db_obj_voir_lent(ctx, obj, v);
}
/* db_slot_get (db_slot_get_garde when `g` is given) of the object seen by
** db_obj_voir, with nothing changed in between. */
uint16_t db_slot_get_vue(db_contexte* ctx, db_objet slot, db_objet obj, const db_obj_vue& v, void* valeur,
                         db_slot_garde* g);
/* db_slot_get_vue (with its guard) of a value about to be written: besides
** the entries, the guard keeps what the write would look up again (the
** version it goes to, the type's status), for a stored slot without a read
** hook.  Until the write of the same slot and object nothing may write to
** the store, begin or end a transaction (reads may run). */
uint16_t db_slot_get_vue_ecriture(db_contexte* ctx, db_objet slot, db_objet obj, const db_obj_vue& v, void* valeur,
                                  db_slot_garde* g);
/* The record of a slot whose reads go to the stored slots' own handler, or
** null (the slot is read the whole way): found once for the reads of many
** objects.  It stays right while no transaction begins or ends and the
** slot itself is not changed (a save's reads). */
const mo_bloc* db_slot_bloc_stocke(db_contexte* ctx, db_objet slot);
/* db_slot_get_vue of a slot whose record db_slot_bloc_stocke gave (not null). */
uint16_t db_slot_get_vue_bloc(db_contexte* ctx, db_objet slot, const mo_bloc* bs, db_objet obj, const db_obj_vue& v,
                              void* valeur);
/* The write of a reference to one (a link slot's) whose value `ancien` the
** caller has just read (0 when none): the link's other side is kept
** without reading it again.  Any other slot is written by db_slot_put. */
uint16_t db_reference_ecrire(db_contexte* ctx, db_objet slot, db_objet obj, const void* valeur, db_objet ancien);
/* {slot, &value} pairs up to a null slot. */
void db_slot_get_n(db_contexte* ctx, db_objet obj, ...);
/* {slot, value pointer} pairs up to a null slot. */
void db_slot_put_n(db_contexte* ctx, db_objet obj, ...);
using db_filtre_fn = int (*)(db_contexte* ctx, db_objet type, void* valeur, void* arg);
void db_obj_liberer_memoire(db_contexte* ctx, db_objet obj, db_filtre_fn filtre, void* arg);
void db_trace_obj(db_contexte* ctx, db_objet obj, const char* format);

/* ------------------------------------------------------------------ */
/* Atom types                                                         */
/* ------------------------------------------------------------------ */

using db_col_fn = void (*)(db_contexte* ctx, db_objet type, void* valeur, void* data, uint32_t longueur, void* arg);

int db_type_compare(db_contexte* ctx, db_objet type, const void* a, const void* b);
int db_type_compare_ordre(db_contexte* ctx, db_objet type, const void* a, const void* b);
void db_type_val_prendre(db_contexte* ctx, db_objet type, void* valeur);
void db_type_val_liberer(db_contexte* ctx, db_objet type, void* valeur);
void db_type_val_to_col(db_contexte* ctx, db_objet type, void* valeur, db_col_fn fn, void* arg);
void db_type_col_to_val(db_contexte* ctx, db_objet type, void* valeur, uint32_t longueur, db_col_fn fn, void* arg);

/* A new string object holding a copy of `texte`. */
db_objet db_hstring_creer(db_contexte* ctx, const char* texte);
/* The characters of a string object ("" for null). */
const char* db_hstring_texte(db_contexte* ctx, db_objet s);

/* ------------------------------------------------------------------ */
/* Vectors                                                            */
/* ------------------------------------------------------------------ */

constexpr uint32_t DB_FIN = 0xFFFFFFFF;      /* start: the end; count: up to the end */
constexpr uint32_t DB_VEC_NB_MAX = 8191;
constexpr uint32_t DB_VEC_TAILLE_MAX = 1023;

/* Header word of a plain vector. */
inline uint32_t db_vec_nb_h(uint32_t h) { return h & 0x1FFF; }
inline uint32_t db_vec_masque_h(uint32_t h) { return (h >> 13) & 0x1FF; }
inline uint32_t db_vec_taille_h(uint32_t h) { return h >> 22; }
inline uint32_t db_vec_entete(uint32_t nb, uint32_t masque, uint32_t taille)
{
    return (nb & 0x1FFF) | ((masque & 0x1FF) << 13) | (taille << 22);
}

/* The argument record given to a sort or find comparator. */
struct db_tri_arg {
    contexte_module* ctx_base;
    db_contexte* ctx;
    db_objet objet;
    void* arg;
};
/* Comparator: (key or element a, element b) -> -1, 0, 1. */
using db_cmp_fn = int (*)(const void* a, const void* b, db_tri_arg* arg);

uint32_t db_vec_get_nb(db_contexte* ctx, db_objet vec);
uint32_t db_vec_get_taille_elem(db_contexte* ctx, db_objet vec);
uint32_t db_vec_lire(db_contexte* ctx, db_objet vec, uint32_t debut, uint32_t nb, void* tampon);
/* Replaces `nb_enlever` elements from `debut` by `nb` elements of `tampon`
** (zeroes when null); DB_FIN as start appends, as count means "to the end". */
uint32_t db_vec_splice(db_contexte* ctx, db_objet vec, uint32_t debut, uint32_t nb_enlever, const void* tampon,
                       uint32_t nb);
void db_vec_sort(db_contexte* ctx, db_objet vec, db_cmp_fn cmp, void* arg);
/* Finds `cle`: 1 when found.  *index gives the start on input (0 normally);
** on output the element found (the first equal one), or, for a sorted
** vector searched with a comparator, the insertion point; DB_FIN when a
** linear search finds nothing.  Without comparator elements compare bytewise. */
uint16_t db_vec_find(db_contexte* ctx, db_objet vec, const void* cle, db_cmp_fn cmp, void* arg, uint32_t* index);
/* Removes the element found; 1 when there was one. */
uint16_t db_vec_find_remove(db_contexte* ctx, db_objet vec, const void* cle, db_cmp_fn cmp, void* arg);
void db_pvec_reinit(db_contexte* ctx, db_objet vec, uint32_t taille_elem, uint32_t masque);
void db_vec_changer_classe(db_contexte* ctx, db_objet vec);

/* ------------------------------------------------------------------ */
/* Enumerators                                                        */
/* ------------------------------------------------------------------ */

using db_enum_suivant_fn = uint16_t (*)(db_contexte* ctx, db_objet e);
using db_enum_fin_fn = void (*)(db_contexte* ctx, db_objet e);
using db_enum_find_fn = uint16_t (*)(db_contexte* ctx, db_objet e, const void* cle, uint32_t* resultat);
using db_enum_ordre_fn = void (*)(db_contexte* ctx, db_objet e, db_arg cle);
using db_enum_skip_fn = uint16_t (*)(db_contexte* ctx, db_objet e, db_arg a, uint32_t index);

enum : uint32_t {
    DB_ENUM_ARRIERE = 0x02,       /* walk backwards */
    DB_ENUM_ETAT = 0x1FFF,        /* low 13 bits of the state; the high 3 are the caller's */
    DB_ENUM_FINI = 3,
};

/* An enumerator over the object's content (handler 4), its elements from
** an index (handler 9), walking backwards with DB_ENUM_ARRIERE. */
db_objet db_vec_enum_debut(db_contexte* ctx, db_objet obj, void* sortie);
db_objet db_vec_enum_depuis(db_contexte* ctx, db_objet obj, void* sortie, uint32_t depuis, uint32_t flags);
uint16_t db_enum_suivant(db_contexte* ctx, db_objet e);
void db_enum_fin(db_contexte* ctx, db_objet e);
uint16_t db_enum_find(db_contexte* ctx, db_objet e, const void* cle, uint32_t* resultat);
void db_enum_set_ordre(db_contexte* ctx, db_objet e, db_arg cle);
uint16_t db_enum_find_indirect(db_contexte* ctx, db_objet e, db_arg a, uint32_t index);
uint32_t db_enum_position(db_contexte* ctx, db_objet e);
uint32_t db_enum_etat(db_contexte* ctx, db_objet e);
/* An enumerator delivering nothing (an empty slot). */
db_objet db_enum_vide(db_contexte* ctx, void* sortie);

/* Procedures of the engine classes' computed slots (slot, object, output
** cell): CLASS's hvec_instance, hvec_all_instance, hvec_all_anc,
** hvec_all_desc and hvec_all_slot, OB's _class, TRANS's four chains of
** changed objects and its read locks.  The slot argument may be 0 where the
** procedure does not use it. */
uint16_t db_calc_classe(db_contexte* ctx, db_objet slot, db_objet obj, void* valeur);
db_objet db_calc_instance(db_contexte* ctx, db_objet slot, db_objet classe, void* sortie);
db_objet db_calc_all_instance(db_contexte* ctx, db_objet slot, db_objet classe, void* sortie);
db_objet db_calc_all_anc(db_contexte* ctx, db_objet slot, db_objet classe, void* sortie);
db_objet db_calc_all_desc(db_contexte* ctx, db_objet slot, db_objet classe, void* sortie);
db_objet db_calc_all_slot(db_contexte* ctx, db_objet slot, db_objet classe, void* sortie);
db_objet db_calc_trans_chaine(db_contexte* ctx, db_objet slot, db_objet trans, void* sortie);
db_objet db_calc_rlock(db_contexte* ctx, db_objet slot, db_objet trans, void* sortie);
/* Orders two slot handles by sequence (no first slot: the uint16_t at arg->arg). */
int db_slot_cmp_sequence(const void* a, const void* b, db_tri_arg* arg);

/* Wait objects: the execution function receives the base-library wait
** commands (2 end, 8 step, 9 poll, 10 phase end) and may set the record's
** cancel indicator. */
struct db_attente;
using db_attente_fn = int (*)(contexte_module* ctx, db_attente* w, int commande, db_arg valeur);
struct db_attente {
    db_attente_fn exec;
    db_arg arg;
    uint16_t annule;
};
int db_wait_exec_dummy(contexte_module* ctx, db_attente* w, int commande, db_arg valeur);
db_objet db_wait_creer(db_contexte* ctx, db_attente_fn exec, db_arg arg);
void db_wait_pas(db_contexte* ctx, db_objet w, db_arg valeur);
uint16_t db_wait_tester(db_contexte* ctx, db_objet w);
void db_wait_phase_fin(db_contexte* ctx, db_objet w);

/* ------------------------------------------------------------------ */
/* Foreign objects and file identifiers                               */
/* ------------------------------------------------------------------ */

db_objet db_fid_trouver(db_contexte* ctx, db_objet classe, uint32_t fid, uint32_t* index);
db_objet db_fid_trouver_ou_creer(db_contexte* ctx, db_objet classe, uint32_t fid, uint32_t* index);
void db_fid_inserer(db_contexte* ctx, db_objet classe, uint32_t fid, db_objet obj, uint32_t index);
void db_fid_enlever(db_contexte* ctx, db_objet classe, uint32_t fid);
db_objet db_vob_non_charge_creer(db_contexte* ctx, db_objet classe, uint32_t fid);
void db_vob_attacher_val(db_contexte* ctx, db_objet obj, db_objet valeur, db_objet* ancien);
void db_vob_decharger(db_contexte* ctx, db_objet obj);
db_objet db_vob_liberer_val(db_contexte* ctx, db_objet obj);
db_objet db_vob_version_ecriture(db_contexte* ctx, db_objet obj);
void db_pending_ajouter(db_contexte* ctx, db_objet obj);
void db_zombies_liberer(db_contexte* ctx);
/* 1 when the delta object's value is not loaded. */
int db_vob_non_charge(db_contexte* ctx, db_objet obj);

/* ------------------------------------------------------------------ */
/* Diagnostics                                                        */
/* ------------------------------------------------------------------ */

void db_print_unreachables(db_contexte* ctx);
void db_marquer(db_contexte* ctx, db_objet obj, int poser);
void db_classes_print(db_contexte* ctx);
