/*
** repository/api/bd_occ_int.h  --  private to the occurrence files of repository/api/
**
** What the physical layer, the access operations, the enumerations and the
** utilities share: the bits of the meta records they read, the engine class
** and slot of a meta record in a database, the state of an engine object in
** a context, the kinds an attribute argument may be, and the physical read
** and write of one attribute.
*/
#pragma once

#include "repository/api/bd.h"
#include "repository/api/bd_attr_int.h"
#include "repository/api/bd_contexte.h"
#include "repository/store/meta_lier.h"
#include "repository/store/store.h"

#include <vector>

/* Bits of an attribute's `sequence` (computed when a meta-model is loaded). */
enum : uint16_t {
    SEQ_SANS_DONNEE = 0x01,     /* no plain stored value of its own */
    SEQ_LIEN = 0x02,
    SEQ_SANS_CLE = 0x04,        /* a link without key partner */
    SEQ_MAX_1 = 0x20,           /* at most one target */
};
/* Bits of a value type's `flags`. */
enum : uint16_t {
    TYPE_HANDLE = 0x01,         /* the value is a memory handle */
    TYPE_LIEN = 0x02,
    TYPE_COMPOSE = 0x04,        /* made of the values of the type's own attributes */
    TYPE_LONG = 0x08,           /* kept in a value object of its own; may be cut */
    TYPE_TEXTE = 0x10,          /* a text converted to the database's character set */
};
/* Bits of an attribute's `flags`. */
enum : uint16_t {
    ATTR_DYNAMIQUE = 0x04,
    ATTR_COURT = 0x80,
    ATTR_NON_TRANSACTIONNE = 0x400,
};
/* Component `flags`: the concept carries the universal attribute "le_role". */
constexpr uint16_t COMP_ROLE = 0x20;
/* Engine status of a destroyed object (DB_DOB_DETRUIT). */
constexpr uint16_t STATUT_DETRUIT = 4;

/* Defines of the types the value operations single out. */
enum : uint16_t {
    DEF_UINT = 1, DEF_INT = 2, DEF_UDINT = 3, DEF_DINT = 4, DEF_BOOL = 5, DEF_DREAL = 6, DEF_CONN_1 = 7,
    DEF_CHAINE = 8, DEF_IDENT = 9, DEF_TEXTE = 10, DEF_CONN_N = 11, DEF_DOMAINE = 12, DEF_HM = 13,
    DEF_COORD_X = 14, DEF_COORD_Y = 15, DEF_RECT = 16, DEF_POINT = 17, DEF_FONTE = 18, DEF_COULEUR = 19,
    DEF_ROLE = 20, DEF_NOCASE = 21, DEF_PRINT = 22, DEF_CHOIX = 23, DEF_HM_HIERAR = 24, DEF_TS = 25,
    DEF_PKDATE = 26, DEF_CODE = 27, DEF_HPINT = 28, DEF_HPOINT = 29, DEF_HIMAGE = 30, DEF_ID_NS = 31,
};

/* Codes of the occurrence operations. */
enum : int32_t {
    BD_ERR_ATTRIBUT = 267,      /* no attribute (null, or no such dynamic attribute) */
    BD_ERR_OBJET_INCONNU = 285, /* the engine never gave that object */
};

/* ---- engine structure of a database ---- */

inline meta_lien* lien_de(const bd_base* base) { return base->lien; }
/* The engine class of a concept (0 when the concept has none in this database). */
db_objet bd_classe_de(const bd_base* base, const meta_comp* comp);
/* The engine slot of an attribute (bd_slot_de, below) or collection (0 when none). */
db_objet bd_slot_coll(const bd_base* base, const meta_coll* c);

/* The engine status of an object in a context: 0 when the context sees no
** such object, else the status of the version it sees (1 created, 2
** changed, 4 destroyed, 9 base state). */
inline uint16_t bd_obj_statut(db_contexte* ctx, db_objet objet) { return db_obj_statut(ctx, objet); }
inline bool bd_obj_vivant(db_contexte* ctx, db_objet objet)
{
    uint16_t s = bd_obj_statut(ctx, objet);
    return s && s != STATUT_DETRUIT;
}
/* A change (a write, an occurrence made or deleted) belongs to a named
** transaction that has not begun its commit: one made outside would ride
** along with whatever transaction commits next (an undo, which takes what
** lies under it for reads alone), unchecked and without triggers.  A failed
** transaction's changes wait for its rollback. */
inline bool bd_changement_permis(const bd_base* base)
{
    return base->trans_etat >= BD_ETAT_NOMMEE && base->trans_etat <= BD_ETAT_VALIDATION;
}
/* Refuses a change the state does not take (256), about `nom` when given. */
[[noreturn]] void bd_changement_refuser(bd_base* base, const char* nom);
/* The context where an object still lives: the current one, else the
** nearest enclosing transaction level that sees it alive (an object
** destroyed in the current transaction), else null. */
db_contexte* bd_contexte_vivant(const bd_base* base, db_objet objet);
/* The concept an engine object stores, read where it still lives. */
const meta_comp* bd_comp_objet(const bd_base* base, db_objet objet);

/* ---- attribute arguments ---- */

/* What an attribute argument turned out to be. */
struct bd_attribut {
    const meta_attr* attr;          /* a component's attribute (a universal one resolved) */
    const meta_attr_calc* calc;     /* or a calculated one */
};
/* The kinds of attribute argument, as bd_occ_etat::attrs_resolus keeps them. */
enum : int { BD_ATTR_AUCUN, BD_ATTR_PROPRE, BD_ATTR_UNIVERSEL, BD_ATTR_CALCULE };
/* The entry of the answers kept for (argument, concept).  Records lie at a
** fixed stride in their tables: the address bits are mixed, and the high
** ones taken. */
inline bd_occ_etat::attr_resolu& bd_attr_resolu(bd_occ_etat* e, const void* attribut, const meta_comp* comp)
{
    uint64_t h = uint64_t(uintptr_t(attribut)) * 0x9E3779B97F4A7C15ull + uint64_t(uintptr_t(comp)) * 0xC2B2AE3D27D4EB4Full;
    static_assert(sizeof(bd_occ_etat::attrs_resolus) / sizeof(bd_occ_etat::attr_resolu) == 128);
    return e->attrs_resolus[h >> 57];
}
/* Whether the entry answers for (argument, concept) under the current meta-model. */
inline bool bd_attr_resolu_garde(const bd_occ_etat::attr_resolu& r, const void* attribut, const meta_comp* comp,
                                 const bd_contexte* bd)
{
    return r.attribut == attribut && r.comp == comp && r.mm == bd->meta_courant && r.serie == bd->meta_serie &&
           r.mm;
}
/* bd_attribut_resoudre past the common case below. */
bd_attribut bd_attribut_resoudre_lent(bd_base* base, const ii* occ, const void* attribut);
/* Resolves an attribute argument for an occurrence's concept; a universal
** attribute that the concept does not carry resolves to nothing.  Inline:
** nearly every occurrence read and write passes here, and nearly every
** argument is an attribute of its own concept found before, whose answer
** costs less than the call did. */
inline bd_attribut bd_attribut_resoudre(bd_base* base, const ii* occ, const void* attribut)
{
    if (bd_occ_etat* e = base->occ) {
        const bd_contexte* bd = bd_contexte_ou_nul(base->ctx);
        const bd_occ_etat::attr_resolu& k = bd_attr_resolu(e, attribut, nullptr);
        if (bd && k.genre == BD_ATTR_PROPRE && bd_attr_resolu_garde(k, attribut, nullptr, bd))
            return {static_cast<const meta_attr*>(attribut), nullptr};
    }
    return bd_attribut_resoudre_lent(base, occ, attribut);
}
/* 1 when the record is a dynamic attribute (outside the meta-model): it
** carries the marker's address as its tool.  Asked on every read. */
extern const char BD_ATTR_DYN_MARQUE[];
inline int bd_attr_est_dynamique(const void* record)
{
    return record && static_cast<const meta_attr*>(record)->outil == BD_ATTR_DYN_MARQUE ? 1 : 0;
}
/* The engine slot of an attribute (0 when none, and for a dynamic one).
** Inline: every stored read asks it. */
inline db_objet bd_slot_de(const bd_base* base, const meta_attr* a)
{
    const meta_lien* l = lien_de(base);
    if (!l || !a || bd_attr_est_dynamique(a)) return 0;
    return a->tool_filter && a->idb_slot < l->nb_slots ? l->slots[a->idb_slot] : 0;
}

/* ---- values ---- */

/* Whether a value of the type may hold memory handles (a handle type, or a
** composite one whose parts may): most hold none, and have no reference to
** take or drop. */
inline bool bd_valeur_a_refs(const meta_type* type)
{
    return type && (type->flags & (TYPE_HANDLE | TYPE_COMPOSE));
}
/* Adds (+1) or drops (-1) one reference to each memory handle a value of the
** type holds (handle types, and the handle parts of composite ones). */
void bd_valeur_refs(contexte_module* ctx, const meta_type* type, void* octets, int sens);
/* The parts of a composite type, in order; their offsets relative to the first. */
meta_vec<meta_attr> bd_type_parties(const meta_type* type);

/* ---- the physical read and write ---- */

/* Reads attribute `a` of engine object `objet` as context `ctx` sees it,
** without level resolution; the value's handles stay the store's.  true
** when not null.  `octets` has room for the type's length. */
bool bd_lire(bd_base* base, db_contexte* ctx, db_objet objet, const meta_attr* a, void* octets);
/* The same for an object the caller knows `ctx` sees alive: many reads of
** one object check that once. */
bool bd_lire_vivant(bd_base* base, db_contexte* ctx, db_objet objet, const meta_attr* a, void* octets);
/* The attributes of one object read one after another (an image's
** record): whether `ctx` sees the object alive, and the version its reads
** see, are found once instead of at each read.  Each read answers as
** bd_lire would; the object must not change while the reader is in use
** (other objects may be read meanwhile).  Opening looks at nothing. */
struct bd_lecteur {
    db_contexte* ctx = nullptr;
    db_objet objet = 0;
    bool pret = false;      /* liveness and the view looked for */
    bool vivant = false;
    bool vu = false;        /* `vue` holds what db_obj_voir found */
    bool relu = false;      /* the view was looked for again after a full read */
    db_obj_vue vue{};
};
inline void bd_lecteur_ouvrir(bd_lecteur* l, db_contexte* ctx, db_objet objet) { *l = {ctx, objet}; }
/* What the reads of the i-th attribute of a list need of it, found at its
** first read for the objects that follow (a save writes the records of one
** concept after another): its slot's record when the read is one stored
** slot.  An entry made for another attribute is made again.  A plan stays
** right while no transaction begins or ends and no slot changes: it lives
** for one save, and starts again when a reader opens with it in another
** context or transaction. */
struct bd_lecteur_plan {
    struct entree {
        const meta_attr* attr = nullptr;
        db_objet slot = 0;
        const mo_bloc* bs = nullptr;    /* null: the read goes bd_lecteur_lire's way */
        bool lien = false;              /* a link to one: no target reads null */
    };
    std::vector<entree> entrees;
    db_contexte* ctx = nullptr;         /* where the entries were made */
    db_objet trans = 0;
};
/* Opens a reader whose reads go through `plan`: the plan starts again when
** its entries were made in another context or transaction. */
void bd_lecteur_ouvrir(bd_lecteur* l, db_contexte* ctx, db_objet objet, bd_lecteur_plan* plan);
/* bd_lecteur_lire of the i-th attribute of the list `plan` is kept for,
** with a reader opened with that plan. */
bool bd_lecteur_lire(bd_base* base, bd_lecteur* l, const meta_attr* a, void* octets, bd_lecteur_plan* plan,
                     size_t i);
bool bd_lecteur_lire(bd_base* base, bd_lecteur* l, const meta_attr* a, void* octets);
/* Reads attribute `a` of occurrence `occ` at the level of its concept, in
** the current context (the level walk raises when the occurrence has none);
** *niveau, when asked, gets the level read.  One status and one class
** look-up when the occurrence is itself the level and alive. */
/* `garde`, for an attribute stored as it is in its own slot (no link, no
** value object, no part of another), keeps what the read looked up for the
** write of the same slot that follows (bd_ecrire_slot); it stays empty when
** the read took the level walk. */
bool bd_lire_niveau(bd_base* base, const ii* occ, const meta_attr* a, void* octets, db_objet* niveau,
                    db_slot_garde* garde = nullptr);
/* Writes the attribute's slot of the object in the current context (null:
** no value); a type kept in value objects gets a new one.  The engine's answer. */
/* `garde`: what the read of the same slot found (bd_lire_niveau). */
uint32_t bd_ecrire_slot(bd_base* base, db_objet objet, const meta_attr* a, const void* octets,
                        const db_slot_garde* garde = nullptr);
/* Whether `objet` is already the level of the concept `destination`, as
** the level walk would find it: alive to the current transaction, seen
** without a new lock, of a class whose concept is known.  Most links are
** given their target's own level; false leaves it to the walk. */
bool bd_est_niveau(bd_base* base, db_objet objet, const meta_comp* destination);
/* An image load's record of the values its transaction gave: every write
** of a plain attribute of an engine object of the database being loaded is
** noted, so that the validation after the load reads only those (a fresh
** occurrence has no other).  bd_charger_donnees gives the slot numbers
** (`idb_slot`) of the values given to an object, false when no load of that
** database keeps the record. */
void bd_charger_noter(bd_base* base, db_objet objet, const meta_attr* a);
bool bd_charger_donnees(bd_base* base, db_objet objet, std::vector<uint32_t>* slots);
/* Compares two values, neither null, by the rules of writes: true when equal. */
bool bd_valeurs_egales_non_nulles(contexte_module* ctx, const meta_type* type, const void* a, const void* b);
/* Compares a stored value with a new one by the rules of writes: true when
** equal.  The null cases answer inline: most defaults are written over a null. */
inline bool bd_valeurs_egales(contexte_module* ctx, const meta_type* type, bool nul_a, const void* a, bool nul_b,
                              const void* b)
{
    if (nul_a != nul_b) return false;
    if (nul_a) return true;
    return bd_valeurs_egales_non_nulles(ctx, type, a, b);
}
