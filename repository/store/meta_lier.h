/*
** repository/store/meta_lier.h  --  the meta-model bound to the engine classes of a repository database
**
** When a repository database opens, its current meta-model becomes engine
** structure: value types become atom classes, every concept of a product's
** tools an engine class, every attribute a slot, every link a relation with
** its link slots, every collection an index.  The binding record that
** results is kept with the database (bd_base::lien); it also holds the
** database's character set and the length limits that value checks use.
**
** Numbering writes into the meta records (shared by every database made
** under the meta-model, which all number it the same way): `idb_class` of
** each concept, `idb_slot` of each attribute and collection, and bits 7 and
** 15 of attribute `flags`.
**
** Interface:  meta_lien, meta_limite, meta_lier_numeroter, meta_lien_limite,
**             bd_meta_lier_classes, meta_lien_creer, meta_lier_types, meta_lien_de, meta_base_de, meta_lien_liberer,
**             meta_lier_atomes, meta_lier_pfns, meta_lier_type_de, meta_lier_type_indice, meta_lier_ordre, meta_comparer_octets,
**             meta_lier_longs,
**             meta_lier_concepts, meta_lier_attributs, meta_lier_collections,
**             meta_lier_connus, meta_stockage_ouvrir, meta_stockage_fermer, meta_stocker_* (and meta_stocker_jeu),
**             bd_info_class_creer, bd_ii_diagramme_flags, bd_cvt_table_init, bd_hm_init, bd_hm_exit,
**             bd_hm_lire, bd_hm_compter, bd_hm_compteurs
*/
#pragma once

#include "repository/store/db.h"
#include "repository/store/meta_image.h"

#include <cstdint>
#include <string>

struct bd_base;

/* Length limits of a value type: the shortest and longest value accepted. */
struct meta_limite {
    uint32_t minimum;
    uint32_t maximum;
    uint32_t maximum_origine;   /* the maximum before the storage reduced it */
};

constexpr int META_NB_TYPES = 31;   /* value types, by define 1 to 31 */

/* The binding of one database.  A base-library block owned by the database. */
struct meta_lien {
    hmem h_propre;
    meta_modele* mm;
    /* one engine class per concept, by idb_class; one slot per attribute and
    ** collection, by idb_slot */
    db_objet* classes;
    uint32_t nb_classes;
    db_objet* slots;
    uint32_t nb_slots;
    db_objet* les_projet;                   /* by idb_class: the database's list of a root concept */
    hmem h_classes, h_slots, h_les_projet;

    /* character set: when `jeu_restreint`, code c >= 128 is stored as jeu[c - 128] */
    uint32_t jeu_restreint;
    uint8_t jeu[128];
    /* by define - 1: [0] every attribute, [1] attributes whose flags have bit 7 */
    meta_limite limites[META_NB_TYPES][2];

    meta_type* types[META_NB_TYPES];        /* the meta-model's value types, by define - 1 */
    const meta_proc* cmp_chaine;            /* the ordering of CHAINE, which NOCASE values keep too */
    const meta_proc* cmp_type[META_NB_TYPES];  /* each type's ordering, NOCASE's decided at binding */
    /* The atom class last asked for and its type's index: an index search
    ** compares values of one class many times in a row. */
    mutable db_objet type_classe_vue;
    mutable int type_vu;

    /* the engine classes of the binding */
    db_objet c_bd_atom, bd_atom, c_vq, vq;
    db_objet slot_pmtype, slot_pmcomp;      /* an atom class's meta type, a concept class's concept */
    db_objet atomes[META_NB_TYPES];         /* "BD_<type>", by define - 1 */
    db_objet atomes_courts[META_NB_TYPES];  /* "BD_<type>2" for short values, where there is one */
    db_objet longval[META_NB_TYPES];        /* "longval_<type>" for types whose values may be long */
    db_objet longval_rel[META_NB_TYPES];
    db_objet longval_le_role[META_NB_TYPES];
    db_objet longval_valeur[META_NB_TYPES];

    /* well-known classes and slots */
    db_objet cl_projet, cl_represent, cl_repres_velq, cl_caracter_cplt, cl_val_car_cplt;
    db_objet sl_le_role, sl_le_projet, sl_le_projet_repres, sl_est_diagramme, sl_le_represent;
    db_objet sl_le_repres_velq_su, sl_le_caracter_cplt, sl_le_choix;

    /* the values of dynamic attributes: INFO objects tied to their occurrence */
    db_objet cl_info, sl_les_info, sl_info_porteur, sl_info_numero;
    db_objet info[META_NB_TYPES];           /* "info_<type>", by define - 1 */
    db_objet info_valeur[META_NB_TYPES];

    /* In storage mode, while the binding runs: the tables declared so far (meta_lier_stocker.cpp). */
    struct meta_lier_stockage* stockage;

    /* The display flags each session keeps for itself in stored occurrences (`est_montre` of
    ** a diagram, `est_select` of a graphic representation); null when the tool has none.
    ** Meta records, not engine cells: a database reopened through its graph cache finds
    ** their classes and slots by their numbers all the same. */
    const meta_attr* est_montre;
    const meta_attr* est_select;
};

/* Numbers the meta-model for the engine and fills the record's limits.
** `mode_large` (0, 1 or 2) is the storage's wide-character mode; `courtes`
** asks for short strings (both only for a database kept in a relational
** storage). */
void meta_lier_numeroter(meta_modele* mm, meta_lien* lien, int mode_large, bool courtes);

/* The limits of a type (by define) for an attribute with or without flag bit 7. */
const meta_limite& meta_lien_limite(const meta_lien* lien, uint32_t define, bool court);

/* The binding of an engine database (any of its transaction levels), or null. */
meta_lien* meta_lien_de(db_contexte* bd);
/* The repository database an engine database belongs to, or null. */
bd_base* meta_base_de(db_contexte* bd);

/* Binds the current meta-model to a database being opened (the VQ module's
** open): creates its classes, slots, relations and indexes.  `classe_vec` is
** the vector class of its collections, `tag_vob` the tag of its versioned
** objects.  The record goes to the database handle (db_contexte::proprietaire). */
void bd_meta_lier_classes(db_contexte* bd, db_objet classe_vec, uint32_t tag_vob);
/* The binding record of a database being opened, numbered, with its value
** types and limits but no engine class yet; hung on the database handle. */
meta_lien* meta_lien_creer(db_contexte* bd);
/* The atom classes of the value types (in the binding's order of work). */
void meta_lier_atomes(db_contexte* bd, meta_lien* lien);
/* The record's value types and their orderings, from its meta-model. */
void meta_lier_types(meta_lien* lien);
/* The handler tables of the binding's atom classes (a handler module of VQ). */
db_pfns* meta_lier_pfns(db_contexte* bd, uint32_t tag, db_pfns* base);
/* The meta type of an atom class of the binding, or null. */
const meta_type* meta_lier_type_de(const meta_lien* lien, db_objet classe);
/* The index (define - 1) of the type whose atom class `classe` is, or -1. */
int meta_lier_type_indice(const meta_lien* lien, db_objet classe);
/* How the order comparison `fn` of the binding's atom class `classe`
** compares two values, worked out once for a sort that compares many:
** false when `fn` is not that handler.  Otherwise `genre` says whether it
** compares `longueur` bytes (4 bytes as one unsigned word), calls `proc`,
** or orders texts with letter case folded (cmp_nocase), in which case a
** sort may read each value's text once.  The result's sign is the
** handler's. */
struct meta_ordre {
    enum { OCTETS, PROC, TEXTE } genre;
    uint32_t longueur;
    int (*proc)(contexte_module* ctx, const void* a, const void* b);
};
bool meta_lier_ordre(db_contexte* bd, db_objet classe, db_pfn fn, meta_ordre* r);
/* The order of values compared as their `n` bytes (4 bytes as one unsigned
** word), as meta_ordre::OCTETS says: -1, 0 or 1. */
int meta_comparer_octets(const void* x, const void* y, uint32_t n);

/* The steps of the binding, in order (meta_lier_classes.cpp). */
void meta_lier_longs(db_contexte* bd, meta_lien* lien);
void meta_lier_concepts(db_contexte* bd, meta_lien* lien);
void meta_lier_attributs(db_contexte* bd, meta_lien* lien);
void meta_lier_collections(db_contexte* bd, meta_lien* lien);
struct bd_base_pm;
void meta_lier_connus(db_contexte* bd, meta_lien* lien, const bd_base_pm& pm);

/* Storage mode (meta_lier_stocker.cpp): for a database kept in a relational
** storage, the binding also declares the storage of what it makes.  Opening
** answers whether the database is one (the storage table of the context is
** there and the database is not in memory); every step below does nothing
** otherwise.  `numero` and `nom` name a table; `vers` is the class a
** reference reaches, or 0 when it reaches any of several. */
bool meta_stockage_ouvrir(db_contexte* bd, meta_lien* lien);
void meta_stockage_fermer(meta_lien* lien);
void meta_stocker_type(db_contexte* bd, meta_lien* lien, const meta_type& t, db_objet atome, bool court);
void meta_stocker_table(db_contexte* bd, meta_lien* lien, db_objet classe, uint32_t numero, const std::string& nom);
void meta_stocker_colonne(db_contexte* bd, meta_lien* lien, const meta_attr& a, db_objet classe, db_objet slot,
                          db_objet type);
void meta_stocker_reference(db_contexte* bd, meta_lien* lien, const meta_attr& a, db_objet classe, db_objet slot,
                            db_objet vers);
void meta_stocker_long(db_contexte* bd, meta_lien* lien, uint32_t i, const std::string& nom);
/* The characters 128 to 255 as the storage's connection carries them (its probe, once the
** session is registered): `table` gives, by code - 128, the code stored for it; `restreint`
** when some differ, which value checks then refuse.  Nothing for a database without binding. */
void meta_stocker_jeu(db_contexte* bd, const uint8_t* table, bool restreint);

/* The INFO classes that hold the values of dynamic attributes, and the link
** from every concept to them (before the concepts' classes are made). */
void bd_info_class_creer(db_contexte* bd, meta_lien* lien);

/* The hook a shared database runs on each object it reads from storage (bd_ii_diagramme_flags):
** with `apres` 0, before a row's values go onto the object, it answers what it keeps of an object
** memory already held; with `apres` 1, after them, given that answer back, it puts the session's
** own display flags back on such an object, and resets them to 0 on an object read for the first
** time (a diagram is not shown, a symbol not selected, whatever the session that wrote the row
** had).  Nothing for objects of other concepts. */
uint32_t bd_ii_diagramme_flags(db_contexte* bd, db_objet obj, int apres, uint32_t garde);

/* Frees the binding record of a database being released. */
void meta_lien_liberer(contexte_module* ctx, meta_lien* lien);

/* A 129-byte character table: codes 128 to 255 mapped to themselves, then 0. */
void bd_cvt_table_init(uint8_t* table);

/* Memory counters of the handles that value slots hold: number and bytes,
** for handles with one reference and for shared ones. */
struct bd_hm_compteurs {
    uint32_t nb_simples;
    uint32_t octets_simples;
    uint32_t nb_partages;
    uint32_t octets_partages;
};
void bd_hm_init(contexte_module* ctx);
void bd_hm_exit(contexte_module* ctx);
bd_hm_compteurs bd_hm_lire(contexte_module* ctx);
/* A slot takes (+1) or releases (-1) a handle. */
void bd_hm_compter(contexte_module* ctx, hmem h, int sens);
