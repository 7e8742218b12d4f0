/*
** repository/store/db_corps.h  --  bodies of the built-in engine classes
**
** The engine describes itself with 57 built-in classes; their bodies are
** plain structs with the slot names as fields, laid out by the engine's rule
** (values of 4 bytes aligned to 4, 2-byte values packed), which is also C's
** rule for these fields: the bootstrap checks that the offsets it computes
** from the slot declarations are the ones below.  Light records (classes,
** slots, relations ...) carry two slot bit planes after the body.
**
** Interface:  DBC_* class numbers, db_corps_* bodies, db_classe_desc
*/
#pragma once

#include "repository/store/db.h"

/* Class numbers: indexes of the class table "DB_C". */
enum : uint16_t {
    DBC_C_ATOM, DBC_ATOM, DBC_BOOL, DBC_CLASS, DBC_CVOB, DBC_DATABASE, DBC_DOB, DBC_DSVEC, DBC_DVEC,
    DBC_ENUMERATOR, DBC_FVOB, DBC_FVVEC, DBC_FVSVEC, DBC_HOB, DBC_HSTRING, DBC_INDEX, DBC_INDEX_SLOT,
    DBC_LINK, DBC_LINK_1, DBC_LINK_N, DBC_LOB, DBC_LBSVEC, DBC_LBVEC, DBC_LSVEC, DBC_LVEC, DBC_LVEC_BASE,
    DBC_LVEC_DUPL, DBC_MAP_SLOT, DBC_META, DBC_OB, DBC_PBSVEC, DBC_PBVEC, DBC_PMEMP, DBC_PSTR, DBC_PSVEC,
    DBC_PVEC, DBC_PVOID, DBC_REL, DBC_RLOCK, DBC_SLOT, DBC_SLOT_BASE, DBC_SLOT_COMP, DBC_SLOT_LINK,
    DBC_SLOT_LINK_1, DBC_SLOT_LINK_N, DBC_SLOT_SVEC, DBC_SLOT_VEC, DBC_TRANS, DBC_TRANS_LOG, DBC_UDINT,
    DBC_USINT, DBC_VOB, DBC_VSVEC, DBC_VVEC, DBC_VVEC_BASE, DBC_VVEC_DUPL, DBC_WAIT,
    DBC_NB
};
constexpr uint16_t DBC_AUCUNE = 0xFFFF;
constexpr uint32_t DBS_NB = 440;           /* cells of the built-in slot table */
constexpr uint32_t DB_NB_RELATIONS = 18;

/* A row of the built-in class table. */
struct db_classe_desc {
    const char* nom;
    uint32_t tag;
    uint16_t base;
    uint16_t meta;
    uint16_t corps;
    uint16_t longueur;
    uint16_t nb_slots;
    uint16_t status;
    uint16_t is_vector;
};
extern const db_classe_desc db_classes_desc[DBC_NB];
/* First cell of each class's run in the built-in slot table. */
uint16_t db_classe_premiere_cellule(uint16_t no);
/* The class number of a built-in tag, or DBC_AUCUNE. */
uint16_t db_classe_no_de_tag(uint32_t tag);

/* Class status bits. */
enum : uint16_t {
    DB_CS_ATOME = 0x000F,
    DB_CS_SCHEMA = 0x0010,
    DB_CS_LEGER = 0x0020,
};

/* Slot status bits. */
enum : uint16_t {
    DB_SS_MARQUE = 0x0001,
    DB_SS_STOCKE = 0x0002,
    DB_SS_NON_LOGUE = 0x0004,
    DB_SS_NUL_INDEX = 0x0008,
};

/* Transaction status bits. */
enum : uint16_t {
    DB_TS_ARRETE = 0x001,
    DB_TS_VALIDE = 0x002,
    DB_TS_COURANT = 0x004,
    DB_TS_TOP = 0x008,
    DB_TS_RACINE = 0x010,
    DB_TS_R = 0x020,
    DB_TS_CHARGEMENT = 0x040,
    DB_TS_K = 0x080,
    DB_TS_SANS_LOG = 0x100,
    DB_TS_UNDO = 0x200,
    DB_TS_REDO = 0x400,
    DB_TS_SANS_HOOK = 0x800,
};

#define DB_CHAMPS_LOB db_objet hc_xxx, hdob;
#define DB_CHAMPS_VOB DB_CHAMPS_DOB db_objet htrans_rlock, hnext_rlocked_vob_in_trans;
#define DB_CHAMPS_SLOT DB_CHAMPS_LOB db_objet hmap_slot, hname, htype; uint16_t sequence, status; \
    db_objet hclass, hvec_index_slot;
#define DB_CHAMPS_SLOT_BASE DB_CHAMPS_SLOT uint16_t offset, length;
#define DB_CHAMPS_LINK DB_CHAMPS_LOB uint32_t card_min, card_max; uint16_t status; \
    db_objet hlink_dest, hclass, hrel_child, hrel_parent;

struct db_corps_lob { DB_CHAMPS_LOB };

struct db_corps_classe {
    DB_CHAMPS_LOB
    db_objet hroot;
    uint32_t id;
    db_objet hname;
    hmem pfns;
    uint16_t status, is_vector, nb_slots, nb_slots_wam, length, offset_bits;
    db_objet hancestor, hvec_descendent, hvec_slot, hvec_slot_base, hvec_slot_wam, hvec_link, hvec_slot_type,
        hvec_fid, hvec_xxx, hs_hc_xxx, hs_hvec_xxx, hc_vec, hc_vob;
};

struct db_corps_database {
    uint16_t is_ram;
    db_objet hversion;
    uint32_t next_trans_no;
    db_objet hvec_class, hvec_trans;
    uint32_t trace;
    uint32_t pfn_db_get_put;
};

struct db_corps_vob { DB_CHAMPS_VOB };
struct db_corps_cvob { DB_CHAMPS_VOB db_objet hchunk; };
struct db_corps_fvob { DB_CHAMPS_VOB db_objet hchunk; uint32_t fid; };
struct db_corps_vvec { DB_CHAMPS_VOB db_objet hparent, hslot; };
struct db_corps_vvec_dupl { DB_CHAMPS_VOB db_objet hvsvec; };
struct db_corps_vsvec { DB_CHAMPS_VOB db_objet hparent, hslot, hvec_duplicates; };

struct db_corps_map_slot { db_objet hslot; };
struct db_corps_rlock { db_objet hvob, hnext_in_vob, htrans, hnext_in_trans; };

struct db_corps_trans {
    hmem pcontext;
    db_objet hroot, hname;
    uint32_t no;
    uint16_t status, nb_open;
    db_objet htrans_tree, hvec_trans_tree, htrans_chrono, hvec_trans_chrono, hcurrent, htrans_top,
        hnext_enum_in_trans, hnext_meta_in_trans, hnext_dob_in_trans, hnext_dvec_in_trans, hnext_zombie_in_trans,
        hnext_rlock_in_trans, hnext_rlocked_vob_in_trans, hvec_fvob_zombies, hlog;
    uint32_t max_nb_log;
    db_objet hvec_log;
};

struct db_corps_trans_log {
    db_objet htrans;
    uint32_t no;
    db_objet hname, hvec_dob, hvec_val, hvec_chunk;
    uint16_t status;
};

struct db_corps_index {
    DB_CHAMPS_LOB
    db_objet hslot_link_n, hslot_link_1;
    uint16_t duplicate;
    db_objet hvec_index_slot;
};
struct db_corps_index_slot { DB_CHAMPS_LOB uint16_t sequence, a2z; db_objet hindex, hslot; };

struct db_corps_link { DB_CHAMPS_LINK };
struct db_corps_link_1 { DB_CHAMPS_LINK db_objet hslot; };
struct db_corps_link_n { DB_CHAMPS_LINK db_objet hvec_slot; };
struct db_corps_rel { DB_CHAMPS_LOB db_objet hname, hvec_link_parent, hvec_link_child; };

struct db_corps_slot { DB_CHAMPS_SLOT };
struct db_corps_slot_base { DB_CHAMPS_SLOT_BASE };
struct db_corps_slot_comp { DB_CHAMPS_SLOT uint32_t pfn_get, pfn_put, pfn_venum_begin, pfn_vfind; };
struct db_corps_slot_link_1 { DB_CHAMPS_SLOT_BASE db_objet hlink; };
struct db_corps_slot_link_n { DB_CHAMPS_SLOT_BASE db_objet hlink, hindex; };
struct db_corps_slot_svec { DB_CHAMPS_SLOT_BASE uint32_t pfn; };

struct db_corps_pvec { uint32_t flags; };
struct db_corps_pbvec { uint32_t flags, nb, flags2; };

static_assert(sizeof(db_corps_classe) == 88);
static_assert(sizeof(db_corps_database) == 28);
static_assert(sizeof(db_corps_dob) == 24);
static_assert(sizeof(db_corps_fvob) == 40);
static_assert(sizeof(db_corps_vsvec) == 44);
static_assert(sizeof(db_corps_trans) == 88);
static_assert(offsetof(db_corps_trans, hnext_enum_in_trans) == 44);
static_assert(offsetof(db_corps_trans, hvec_log) == 84);
static_assert(sizeof(db_corps_trans_log) == 28);
static_assert(sizeof(db_corps_index) == 24);
static_assert(sizeof(db_corps_index_slot) == 20);
static_assert(sizeof(db_corps_link) == 36);
static_assert(sizeof(db_corps_rel) == 20);
static_assert(sizeof(db_corps_slot) == 32);
static_assert(sizeof(db_corps_slot_comp) == 48);
static_assert(sizeof(db_corps_slot_link_n) == 44);

/* Typed view of an object's record body. */
template <class T>
inline T* db_rec(db_contexte* ctx, db_objet o) { return static_cast<T*>(db_record_corps(ctx, o)); }
/* Typed view of the object's own block (no resolution through versions). */
template <class T>
inline T* db_brut(const db_contexte* ctx, db_objet o) { return static_cast<T*>(db_corps(ctx, o)); }
/* The body of a class (resolved through its versioned handle). */
inline db_corps_classe* db_classe_corps(db_contexte* ctx, db_objet c) { return db_rec<db_corps_classe>(ctx, c); }
