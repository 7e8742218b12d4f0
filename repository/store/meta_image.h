/*
** repository/store/meta_image.h  --  the meta-model image in memory: typed records of the 40 tables
**
** The image stores 4-byte references (table + 1, 24-bit offset) that cannot
** hold an address on 64 bits.  So when an image is locked, each of its 40
** record tables becomes an array of plain structs with the image's field
** names, in the image's order, whose references are real pointers: a
** VOISIN_1 field points at the record, a STRING field at the text in the name
** pool (its length byte just before it), a VOISIN_N field at the first element
** of a pointer vector whose count is the word before it.  Records are
** writable: the repository numbers classes and slots in them, and hangs its
** trigger lists on `trig_read`.
**
** Load in two steps, as the meta-model module drives them: `meta_image_charger`
** copies the resources, puts them in host order and checks every reference;
** `meta_image_verrouiller` builds the typed tables and binds record i of `proc`
** to procedure i of the caller.  Lookups by table and index are O(1).
**
** Interface:  meta_<table> records (meta_attr, meta_comp, ...), meta_vec,
**             meta_procedure, meta_modele, meta_desc_table, meta_source,
**             meta_source_module, meta_image_charger, meta_image_verrouiller,
**             meta_image_liberer, meta_ptr_base, meta_ind_base, meta_is_good_pm,
**             meta_table_de, meta_map, meta_records, meta_classe_de
** Raises:     META_ERR_IMAGE with the reason as first argument when an image
**             cannot be loaded (missing resource, bad magic, broken layout or
**             reference).
*/
#pragma once

#include "platform/base/erreur.h"
#include "platform/base/vqbs.h"
#include "repository/store/meta_image_format.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

/* The code a failed load raises, with the reason as first argument: the base
** library's damaged-resource error, which every reporter shows (a code 0
** would be taken for no error and the reason lost). */
constexpr int32_t META_ERR_IMAGE = ERR_RESSOURCE;

/* A procedure of the caller, bound to a `proc` record.  Callers cast it to
** the signature of its family. */
using meta_procedure = void (*)();

/* A VOISIN_N field: the address of a vector's first element; the count is
** the word before it.  Null for a null reference (count 0). */
template <class T>
struct meta_vec {
    void** elements;

    uint32_t nb() const { return elements ? uint32_t(reinterpret_cast<uintptr_t>(elements[-1])) : 0; }
    T* operator[](uint32_t i) const { return static_cast<T*>(elements[i]); }

    struct iterateur {
        void** p;
        T* operator*() const { return static_cast<T*>(*p); }
        iterateur& operator++() { ++p; return *this; }
        bool operator!=(const iterateur& o) const { return p != o.p; }
    };
    iterateur begin() const { return {elements}; }
    iterateur end() const { return {elements ? elements + nb() : elements}; }
};

#define META_TABLE(t, taille) struct meta_##t;
#define META_CHAMP(t, c, type, cible)
#define META_FIN(t)
#include "repository/store/meta_image_tables.h"
#undef META_TABLE
#undef META_CHAMP
#undef META_FIN

/* The type in memory of a field of each image type. */
#define META_CT_vqCHAR(cible) int8_t
#define META_CT_vqUCHAR(cible) uint8_t
#define META_CT_MINT(cible) int16_t
#define META_CT_MUINT(cible) uint16_t
#define META_CT_DINT(cible) int32_t
#define META_CT_UDINT(cible) uint32_t
#define META_CT_REAL(cible) float
#define META_CT_DREAL(cible) double
#define META_CT_STRING(cible) const char*
#define META_CT_VOISIN_1(cible) meta_##cible*
#define META_CT_VOISIN_N(cible) meta_vec<meta_##cible>
#define META_CT_HM(cible) void*
#define META_CT_vqPROC(cible) meta_procedure
#define META_CT_MBOOL(cible) uint16_t
#define META_CT_VOISIN_ROLE(cible) void*
#define META_CT_vqPCHAR(cible) const char*
#define META_CT_STRING_N(cible) const char*

#define META_TABLE(T_, taille) struct meta_##T_ {
#define META_CHAMP(T_, C_, TY_, CI_) META_CT_##TY_(CI_) C_;
#define META_FIN(T_) };
#include "repository/store/meta_image_tables.h"
#undef META_TABLE
#undef META_CHAMP
#undef META_FIN

/* meta_classe_de<meta_attr>::index is MC_attr. */
template <class T>
struct meta_classe_de;
#define META_TABLE(T_, taille) \
    template <> struct meta_classe_de<meta_##T_> { static constexpr int index = MC_##T_; };
#define META_CHAMP(T_, C_, TY_, CI_)
#define META_FIN(T_)
#include "repository/store/meta_image_tables.h"
#undef META_TABLE
#undef META_CHAMP
#undef META_FIN

/* One table of a loaded meta-model.  Until the image is locked, `debut` and
** `fin` frame the image bytes in host order; afterwards the records in memory. */
struct meta_desc_table {
    uint16_t nb_champs;         /* fields of a record as the image lists them */
    uint16_t nb_records;
    uint16_t taille_record;     /* record size in the image */
    uint16_t pas;               /* distance between two records where debut points */
    uint32_t taille_ressource;  /* size of the table's resource */
    hmem bloc;                  /* the block that holds the table, 0 when empty */
    void* debut;                /* the first record (text, vector word) */
    void* fin;                  /* just past the table */
};

/* A loaded meta-model.  Its first four words are those the repository
** knows a meta-model by; the rest is the header of its image. */
struct meta_modele {
    hmem h_propre;              /* the block that holds this record */
    hmem h_entete;              /* the header resource, in host order */
    uint32_t nb_tables;         /* 40 record tables */
    meta_desc_table* tables;    /* META_NB_TABLES descriptors: the 40 tables, the name pool, the vectors */

    uint32_t stamp;             /* of the compiled meta-model; ties a graph cache to it */
    char tag_outil[META_TAILLE_TAG];
    uint16_t version_outil;
    char tag_mmc[META_TAILLE_TAG];
    uint16_t version_mmc;
    int permute;                /* the image was stored in the other byte order */
    int verrouille;             /* the typed records exist */
    meta_desc_table desc[META_NB_TABLES];
    /* This load's number in the process: a look-up kept for a meta-model by
    ** its record's address alone would take a later one, loaded where a
    ** freed one was, for it. */
    uint64_t serie;
};

/* Where the resources come from: sets the bytes and size of resource (type
** 1000, id) and answers nonzero, or answers 0 when there is none.  The bytes
** need only live until the call returns to the loader. */
using meta_source = int (*)(void* arg, uint32_t id, const void** octets, size_t* taille);

/* The source of the calling program: the resources of `arg`, a
** contexte_module*, in the module that context reads (null: the main program). */
int meta_source_module(void* arg, uint32_t id, const void** octets, size_t* taille);

/* Copies resource `id` (the header) and the table resources id + 1 to id + 42
** that the header gives a size, puts them in host order and checks them.
** Nothing is kept on failure.  The result is not yet locked. */
meta_modele* meta_image_charger(contexte_module* ctx, meta_source source, void* arg, uint32_t id);

/* Builds the typed records of the 40 tables, turns every reference into an
** address and binds record i of `proc` to procs[i] (null beyond nb_procs).
** The image's record tables are released; the name pool stays, as the texts
** live there. */
void meta_image_verrouiller(contexte_module* ctx, meta_modele* mm, const meta_procedure* procs, size_t nb_procs);

/* Frees every block of the meta-model, the record itself included. */
void meta_image_liberer(contexte_module* ctx, meta_modele* mm);

/* Record `index` of `table` (index below the table's count). */
void* meta_ptr_base(const meta_modele* mm, int table, uint32_t index);
/* Index of a record of `table`. */
uint32_t meta_ind_base(const meta_modele* mm, int table, const void* record);
/* 1 when `adresse` lies in `table`, from its first record up to its end (excluded). */
int meta_is_good_pm(const meta_modele* mm, const void* adresse, int table);
/* The record table (0 to 39) that holds `adresse`, or -1: the kind of the
** record a VOISIN_ROLE field points at. */
int meta_table_de(const meta_modele* mm, const void* adresse);
/* Writes the address of every record of `table`, in order, into `sortie`. */
void meta_map(contexte_module* ctx, const meta_modele* mm, int table, void** sortie);

/* The records of one table of a locked meta-model, for walks in table order. */
template <class T>
struct meta_plage {
    T* debut;
    uint32_t nb;
    T* begin() const { return debut; }
    T* end() const { return debut + nb; }
    T& operator[](uint32_t i) const { return debut[i]; }
};
template <class T>
meta_plage<T> meta_records(const meta_modele* mm)
{
    assert(mm->verrouille);
    const meta_desc_table& d = mm->desc[meta_classe_de<T>::index];
    return {static_cast<T*>(d.debut), d.nb_records};
}
