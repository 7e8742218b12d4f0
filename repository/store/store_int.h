/*
** repository/store/store_int.h  --  private to repository/store/
**
** Helpers shared by the files of the object store and by nothing else:
** spare master entries and free blocks of the heap, handler modules' tables,
** the bootstrap's raw access to bodies.
*/
#pragma once

#include "repository/store/mo_tas.h"

/* ---- heap (mo_tas.cpp, mo_compacter.cpp) ---- */

/* A spare master entry, marked allocated, data null. */
uint32_t mo_entree_prendre(mo_tas* t);
/* Back to the spare list. */
void mo_entree_rendre(mo_tas* t, uint32_t id);
/* Pushes a free block of rounded size r (its entry's data already set). */
void mo_libre_pousser(mo_tas* t, uint32_t id, uint32_t r);

inline char* mo_chunk_data(mo_chunk* c) { return reinterpret_cast<char*>(c) + sizeof(mo_chunk); }

/* First set bit at index `i` or above, up to `dernier`; ~0u when none. */
uint32_t mo_bits_chercher(const uint32_t* bitmap, uint32_t nb_mots, uint32_t i, uint32_t dernier);
/* The large list's stack of rounded size r (above thresh_len). */
inline uint32_t mo_grand_index(const mo_tas* t, uint32_t r) { return (r - t->thresh_len) / 4; }
inline uint32_t mo_grand_dernier(const mo_tas* t) { return (t->chunk_len - t->thresh_len) / 4; }
/* Takes the top of stack `i` of the free stacks (grand: of the large list). */
uint32_t mo_pile_depiler(mo_tas* t, uint32_t i, bool grand);
/* The large list's bitmap: mark stack i (non-empty) or unmark it, and the
** first non-empty stack at index j or above (~0u when none). */
void mo_grand_marquer(mo_tas* t, uint32_t i);
void mo_grand_demarquer(mo_tas* t, uint32_t i);
uint32_t mo_grand_chercher(const mo_tas* t, uint32_t j);
inline uint32_t mo_nb_mots_resume(const mo_tas* t) { return t->nb_mots_grands / 32 + 1; }

/* ---- engine kernel ---- */

#include "repository/store/db.h"
#include "repository/store/db_corps.h"

#include <cstring>

/* Known engine functions (db_fn_index). */
enum : uint8_t {
    DB_FN_DEFAUT = 0,
    DB_FN_INSTANCE = 1,
    DB_FN_ALL_INSTANCE = 2,
    DB_FN_ALL_ANC = 3,
    DB_FN_ALL_DESC = 4,
    DB_FN_ALL_SLOT = 5,
    DB_FN_CMP_SEQUENCE = 6,
    DB_FN_CLASSE = 7,
    DB_FN_TRANS_CHAINE = 8,
    DB_FN_RLOCK = 9,
    DB_NB_FN = 10,
};

/* Procedures of computed slots: a value read, or an enumerator begun. */
using db_calc_get_fn = uint16_t (*)(db_contexte* ctx, db_objet slot, db_objet obj, void* valeur);
using db_calc_enum_fn = db_objet (*)(db_contexte* ctx, db_objet slot, db_objet obj, void* sortie);

/* Kinds of the built-in slots. */
enum : uint8_t {
    DBG_U16, DBG_U32, DBG_BOOL, DBG_HANDLE, DBG_STRING, DBG_POINTEUR, DBG_MEMOIRE,
    DBG_LIEN_1, DBG_LIEN_N, DBG_CALCUL, DBG_SVEC,
};

struct db_slot_desc {
    uint16_t classe;
    const char* nom;
    uint8_t genre;
    int8_t rel;          /* relation of a link slot, else -1 */
    uint8_t parent;      /* 1: the slot is the relation's parent end */
    uint8_t fn;          /* known function of a computed slot or comparator */
    uint16_t status;     /* 0: the kind's status */
};
struct db_rel_desc {
    const char* nom;
    uint16_t parent;
    uint32_t parent_min, parent_max;
    uint16_t enfant;
    uint32_t enfant_min, enfant_max;
};
extern const db_slot_desc db_slots_desc[];
extern const uint32_t db_nb_slots_desc;
extern const db_rel_desc db_rels_desc[DB_NB_RELATIONS];
extern const uint16_t db_ordre_creation[DBC_NB];

/* The handler modules the RAM module tries for command 10, in order. */
db_pfns* db_module_objets(db_contexte* bd, uint32_t tag, db_pfns* base);
db_pfns* db_module_classes(db_contexte* bd, uint32_t tag, db_pfns* base);
db_pfns* db_module_pagines(db_contexte* bd, uint32_t tag, db_pfns* base);
db_pfns* db_module_atomes(db_contexte* bd, uint32_t tag, db_pfns* base);
db_pfns* db_module_trans(db_contexte* bd, uint32_t tag, db_pfns* base);
db_pfns* db_module_etrangers(db_contexte* bd, uint32_t tag, db_pfns* base);


/* Raises RAM `code` with a text. */
[[noreturn]] void db_erreur_ram(db_contexte* ctx, int32_t code, const char* a = nullptr, const char* b = nullptr);

/* Raw body access: a 4- or 2-byte word at a byte offset. */
inline uint32_t db_lire32(const void* corps, uint32_t off)
{
    uint32_t v;
    std::memcpy(&v, static_cast<const char*>(corps) + off, 4);
    return v;
}
inline void db_ecrire32(void* corps, uint32_t off, uint32_t v) { std::memcpy(static_cast<char*>(corps) + off, &v, 4); }
inline uint16_t db_lire16(const void* corps, uint32_t off)
{
    uint16_t v;
    std::memcpy(&v, static_cast<const char*>(corps) + off, 2);
    return v;
}


/* A plain vector's elements: its record (resolved), header word, start. */
struct db_vec_vue {
    db_objet rec;
    uint32_t nb;
    uint32_t taille;
    char* elems;
};
/* The elements of a vector object (PVEC family, resolved through versions);
** false when the object is not a plain vector. */
bool db_vec_voir(db_contexte* ctx, db_objet vec, db_vec_vue* v);

/* Sorting and searching over raw elements (the base library's m_qsort2,
** m_bsearch2 and m_lsearch2 are not there yet). */
void db_tri(void* elems, uint32_t nb, uint32_t taille, db_cmp_fn cmp, db_tri_arg* arg);
/* Binary search: 1 when found; *index = first equal element or insertion point. */
uint16_t db_bsearch(const void* cle, const void* elems, uint32_t debut, uint32_t nb, uint32_t taille, db_cmp_fn cmp,
                    db_tri_arg* arg, uint32_t* index);
uint16_t db_lsearch(const void* cle, const void* elems, uint32_t debut, uint32_t nb, uint32_t taille, db_cmp_fn cmp,
                    db_tri_arg* arg, uint32_t* index);

/* Version helpers used by the bootstrap and the foreign objects. */
/* Moves a version's {htrans, hnext_in_trans} pair to the transaction list its
** value calls for (vectors, schema records, other records). */
void db_version_chainer(db_contexte* ctx, db_objet version, db_objet trans);
/* Takes a version off its transaction's list. */
void db_version_dechainer(db_contexte* ctx, db_objet version);

/* The class number of a built-in class handle, or DBC_AUCUNE. */
uint16_t db_classe_no(const db_contexte* ctx, db_objet classe);
/* An enumerator record (ENUMERATOR instance) with `propre` bytes of its own. */
db_objet db_enum_creer(db_contexte* ctx, uint32_t propre, db_enum_suivant_fn suivant, db_enum_fin_fn fin, void* sortie);
/* The handler-table entry used by the known-function table. */
extern const void* const db_fns_connues[DB_NB_FN];

/* Rows of a handler module, built from the class table: {kind, tag, added handlers}. */
struct db_genre_def {
    uint16_t kind;
    uint32_t tag;
    uint16_t nb_pfn;
};
void db_lignes_construire(const db_genre_def* defs, uint32_t n, db_pfns_ligne* lignes);

/* Fills the header of a class's table from the class body. */
void db_pfns_entete(db_pfns* t, db_objet classe, const db_corps_classe* c);

/* ---- enumerators (db_enum.cpp) ---- */

/* An enumerator's body; its own fields follow.  Packed to 4 bytes because
** heap blocks are 4-byte aligned. */
#pragma pack(push, 4)
struct db_enum_corps {
    db_contexte* ctx;
    db_objet htrans, hnext_in_trans;    /* owner transaction and next enumerator of it */
    uint32_t reserve1;
    db_enum_find_fn find;
    db_enum_ordre_fn set_ordre;
    db_enum_skip_fn skip;
    void* reserve2;
    db_enum_suivant_fn suivant;
    db_enum_fin_fn fin;
    uint32_t flags;
    uint32_t etat;
    db_objet objet;                     /* the walked object */
    db_objet a_relacher;                /* unpinned (handler 20) at the end */
    db_arg cle_ordre;                   /* set: the walked object was made for the walk */
    uint32_t position;
    void* sortie;
};
#pragma pack(pop)

inline db_enum_corps* db_enum_c(db_contexte* ctx, db_objet e) { return static_cast<db_enum_corps*>(db_corps(ctx, e)); }
template <class T>
inline T* db_enum_propre(db_contexte* ctx, db_objet e)
{
    return reinterpret_cast<T*>(static_cast<char*>(db_corps(ctx, e)) + sizeof(db_enum_corps));
}
inline uint32_t db_enum_etat_bas(const db_enum_corps* c) { return c->etat & DB_ENUM_ETAT; }
inline void db_enum_poser_etat(db_enum_corps* c, uint32_t e) { c->etat = (c->etat & ~DB_ENUM_ETAT) | e; }

/* Element enumerator over a plain vector record, from an index. */
db_objet db_pvec_enum_creer(db_contexte* ctx, db_objet vec, void* sortie, uint32_t depuis, uint32_t flags);

#define DB_HANDLER(nom) db_arg nom(db_contexte* ctx, db_objet obj, db_args* a)
DB_HANDLER(db_pvec_init);
DB_HANDLER(db_pvec_release);
DB_HANDLER(db_pvec_nb);
DB_HANDLER(db_pvec_taille_elem);
DB_HANDLER(db_pvec_lire);
DB_HANDLER(db_pvec_splice);
DB_HANDLER(db_pvec_enum);
DB_HANDLER(db_pvec_sort);
DB_HANDLER(db_pvec_find);
DB_HANDLER(db_pvec_to_str);
DB_HANDLER(db_psvec_find);
DB_HANDLER(db_vvb_nb);
DB_HANDLER(db_vvb_lire);
DB_HANDLER(db_vvb_splice);
DB_HANDLER(db_vvb_enum);
DB_HANDLER(db_vvb_sort);
DB_HANDLER(db_vvb_find);
DB_HANDLER(db_vvb_decharger);
DB_HANDLER(db_vvec_to_str);
DB_HANDLER(db_ob_enum);
DB_HANDLER(db_vob_enum);
DB_HANDLER(db_enum_init);
DB_HANDLER(db_enum_release);
DB_HANDLER(db_wait_init);
DB_HANDLER(db_wait_release);
DB_HANDLER(db_wait_pas_h);
DB_HANDLER(db_wait_tester_h);
DB_HANDLER(db_wait_fin_h);

/* An enumerator over the vector stored in `slot` of `obj` (read in place). */
db_objet db_slot_vec_enum_brut(db_contexte* ctx, db_objet slot, db_objet obj, void* sortie);
/* The stored value of a slot, read in place (no versioning, no handler). */
uint32_t db_slot_lire_brut(db_contexte* ctx, db_objet slot, db_objet obj);
