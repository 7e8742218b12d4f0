/*
** repository/store/meta_image_format.h  --  the meta-model image on disk: layout, schema, byte order
**
** The image is 43 resources of type 1000: the header and directory (1000),
** the 40 record tables (1001 to 1040), the name pool (1041) and the pointer
** vectors (1042).  This header holds what the reader of the repository
** library, the compiler and the dumper (tools/metac) share: the constants of
** the layout, the 17 field types, the static schema of the 40 tables, and the
** checked byte-order conversion of raw resources.  It depends on nothing but
** the standard library, so that the build-time tools compile it without
** linking the product.
**
** Interface:  META_* constants, meta_tc, meta_classe (MC_*), meta_schema_*,
**             meta_desc_image, meta_desc_lire, meta_brute, meta_entete_preparer,
**             meta_tables_preparer, meta_image_verifier, meta_ref_*
*/
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

constexpr uint32_t META_MAGIC = 0x1234567C;
constexpr uint32_t META_TYPE_RESSOURCE = 1000;
constexpr uint32_t META_ID_IMAGE = 1000;        /* the header; table k is META_ID_IMAGE + 1 + k */
constexpr int META_NB_CLASSES = 40;             /* record tables */
constexpr int META_NB_TABLES = 42;              /* the record tables, the name pool, the vectors */
constexpr int META_NB_RESSOURCES = 43;
constexpr int META_NB_CHAMPS = 245;
constexpr uint32_t META_OFF_DESC = 20;          /* first table descriptor; field-list offsets count from here */
constexpr uint32_t META_TAILLE_DESC = 24;
constexpr uint32_t META_OFF_CHAMPS = META_OFF_DESC + META_NB_TABLES * META_TAILLE_DESC;   /* 1028 */
constexpr uint32_t META_OFFSET_MAX = 0xFFFFFF;  /* a reference carries a 24-bit offset */
constexpr uint32_t META_TAILLE_TEXTE_MAX = 255; /* a text's length is one byte */
constexpr uint32_t META_TAILLE_TAG = 4;         /* "DEZ" and "MMC" with their zero byte */

/* Field types, numbered as the image numbers them. */
enum class meta_tc : uint16_t {
    vqCHAR = 0, vqUCHAR = 1, MINT = 2, MUINT = 3, DINT = 4, UDINT = 5, REAL = 6, DREAL = 7,
    STRING = 8, VOISIN_1 = 9, VOISIN_N = 10, HM = 11, vqPROC = 12, MBOOL = 13, VOISIN_ROLE = 14,
    vqPCHAR = 15, STRING_N = 16,
};
constexpr int META_NB_TYPES_CHAMP = 17;

/* Size in the image of a field of that type; 0 for a number that is no type. */
uint32_t meta_tc_taille(uint16_t type);
const char* meta_tc_nom(uint16_t type);
/* 1 for the types whose value is a reference (STRING, VOISIN_*, STRING_N). */
int meta_tc_est_reference(meta_tc type);

/* Table indexes: the 40 meta classes in image order, then the two pools. */
enum meta_classe : int {
#define META_TABLE(t, taille) MC_##t,
#define META_CHAMP(t, c, type, cible)
#define META_FIN(t)
#include "repository/store/meta_image_tables.h"
#undef META_TABLE
#undef META_CHAMP
#undef META_FIN
    MC_noms,        /* 40: the name pool */
    MC_voisins,     /* 41: the pointer vectors */
};
static_assert(MC_noms == META_NB_CLASSES, "the table list holds 40 record tables");

/* Static schema of the image: one entry per class, one per field. */
struct meta_schema_champ {
    const char* nom;
    meta_tc type;
    int16_t cible;              /* target class of a VOISIN_1 or VOISIN_N field, else 0 */
    uint16_t classe;            /* the class the field belongs to */
    uint16_t offset_image;      /* byte offset in the image record */
    uint16_t offset_memoire;    /* byte offset in the record in memory (meta_image.h) */
};

struct meta_schema_classe {
    const char* nom;
    uint16_t taille_image;      /* record size in the image */
    uint16_t taille_memoire;    /* size of the record in memory */
    uint16_t premier_champ;     /* index of its first field in meta_schema_champs() */
    uint16_t nb_champs;
};

const meta_schema_classe* meta_schema_classes();   /* META_NB_CLASSES entries */
const meta_schema_champ* meta_schema_champs();     /* META_NB_CHAMPS entries, class by class */
int meta_schema_classe_de_nom(const char* nom);    /* -1 when no class has that name */
/* Index (in meta_schema_champs()) of the field of that name in the class, or -1. */
int meta_schema_champ_de_nom(int classe, const char* nom);
/* Field `i` (from 0) of a class. */
inline const meta_schema_champ& meta_schema_champ_de(int classe, int i)
{
    return meta_schema_champs()[meta_schema_classes()[classe].premier_champ + i];
}

/* Words of the image once it is in host order. */
inline uint16_t meta_lire16(const uint8_t* p) { uint16_t v; std::memcpy(&v, p, 2); return v; }
inline uint32_t meta_lire32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }

/* A reference: table + 1 in the high byte, byte offset in the low 24 bits. */
inline int meta_ref_table(uint32_t ref) { return int(ref >> 24) - 1; }
inline uint32_t meta_ref_offset(uint32_t ref) { return ref & META_OFFSET_MAX; }
inline uint32_t meta_ref(int table, uint32_t offset) { return (uint32_t(table + 1) << 24) | offset; }

/* One table descriptor of a header in host order. */
struct meta_desc_image {
    uint16_t nb_champs;
    uint32_t off_champs;        /* from byte META_OFF_DESC of the header */
    uint16_t nb_records;
    uint16_t taille_record;
    uint32_t taille_ressource;
};
meta_desc_image meta_desc_lire(const uint8_t* entete, int table);

/* The resources of one image in memory: res[0] the header, res[1 + k] table
** k (null with size 0 when the table has none).  Not owned. */
struct meta_brute {
    uint8_t* res[META_NB_RESSOURCES] = {};
    uint32_t taille[META_NB_RESSOURCES] = {};
};

/* Puts the header in host order when its magic does not read META_MAGIC in
** that order (`permute` tells), then checks the header's own layout.  Returns
** an empty text when it is sound, else why it is not. */
std::string meta_entete_preparer(uint8_t* entete, size_t taille, bool* permute);

/* With the header prepared and every resource that it gives a size present:
** checks each resource against its descriptor and, when `permuter`, puts the
** records and the pointer vectors in host order (the name pool has no order).
** Returns an empty text, or why the image cannot be read. */
std::string meta_tables_preparer(meta_brute& image, bool permuter);

/* With the image in host order: checks that every table is laid out as the
** schema says and that every reference lands where its field says it must (a
** record of the right table, the start of a text, the start of a vector whose
** elements are all records of the right table).  Returns an empty text, or the
** first fault found. */
std::string meta_image_verifier(const meta_brute& image);
