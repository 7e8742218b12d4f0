/*
** platform/jd/jd.h  --  the design-extract exchange library (a stand-in): its entries and the records it is handed
**
** The program loads this library by name and calls its three entries.  The
** library never sees the program's types: databases, schemas, tables and
** columns are opaque pointers, and it reaches a model only through the
** functions of the record it is handed (reading for an export, creating for
** an import), as a library written apart from the program would.  Texts
** travel in the value's text form of the program (numbers in decimal, a
** flag as "1" or "0"), so that the program converts them with its own types.
**
** Interface:  JD_VERSION, JD_*, jd_lecture, jd_table, jd_colonne, jd_import,
**             zoq_ooj, ooj_zoq, getSGBD_ID (extern "C")
*/
#pragma once

#include <cstddef>
#include <cstdint>

/* The records' version: a record of another version is refused. */
constexpr uint32_t JD_VERSION = 1;

/* What the entries answer: JD_OK, or why nothing (or not everything) was done. */
enum : int32_t {
    JD_OK = 0,
    JD_ERR_FICHIER = 1,     /* the file could not be opened, read or written */
    JD_ERR_ENTETE = 2,      /* the file is not a design extract of this library */
    JD_ERR_LIGNE = 3,       /* a line that is not valid; the import record gives its number */
    JD_ERR_REFUS = 4,       /* the program refused a read or a creation */
    JD_ERR_VERSION = 5,     /* a record of another version, or one without its functions */
};

/* The export's view of a schema: the program's repository interface behind
** five functions.  Words are the interface's ("tables", "colonnes", "nom"...). */
struct jd_lecture {
    uint32_t version;                   /* JD_VERSION */
    void* interface;                    /* the program's repository interface record (opaque here) */
    void* user;                         /* handed back to each function */
    int32_t sgbd;                       /* the schema's target system number */
    /* The field number of a word (`connecteur` nonzero: a connector), -1 when the interface has none. */
    int32_t (*champ)(void* user, const char* mot, int connecteur);
    /* Field `champ` of `occ` as text into `sortie` (cut to `taille`, zero-ended):
    ** 1 when set, 0 when null, -1 when the read failed. */
    int (*texte)(void* user, int32_t champ, const void* occ, char* sortie, size_t taille);
    /* A walk of the occurrences connected to `occ` through connector `champ`; null when it failed. */
    void* (*parcours_debut)(void* user, int32_t champ, const void* occ);
    /* The next occurrence (valid until the next call), null at the end or on a failure. */
    const void* (*parcours_suivant)(void* user, void* parcours);
    /* Ends a walk, also one left early: 0 when it met no failure. */
    int (*parcours_fin)(void* user, void* parcours);
};

/* A table read from an extract; absent texts are null. */
struct jd_table {
    const char* nom;
    const char* nom_code;
};

/* A column read from an extract, in the table's order; absent texts are null. */
struct jd_colonne {
    const char* nom;
    const char* nom_code;
    const char* domaine;                /* the domain's coded name */
    const char* type;                   /* the base type's coded name */
    const char* longueur;               /* decimal digits */
    const char* nb_decimale;            /* decimal digits */
    const char* null_poss;              /* "1" nulls allowed, "0" not */
};

/* What the import is handed: the new database and schema, and the program's
** creators.  A creation the program refuses stops the import. */
struct jd_import {
    void* base;                         /* the new database */
    void* const* meta_attributs;        /* the program's attribute records (not read here) */
    uint32_t version;                   /* JD_VERSION */
    void* user;                         /* handed back to each creator */
    /* A table of the schema: its handle for its columns, null when refused. */
    void* (*table_creer)(void* user, const jd_table* table);
    /* A column of `table`, after those made before it: 0 when refused. */
    int (*colonne_creer)(void* user, void* table, const jd_colonne* colonne);
    uint32_t ligne;                     /* out: the line of the error (JD_ERR_LIGNE, JD_ERR_REFUS) */
    const void* schema;                 /* the new root schema */
};

extern "C" {
/* Writes `schema` to `fichier` (through a temporary file renamed over it). */
int32_t zoq_ooj(void* base,                    /* the current database (opaque) */
                const jd_lecture* lecture,     /* the program's reading functions */
                void* bibliotheque,            /* this library's handle */
                const void* schema,            /* the schema written */
                const char* fichier);          /* the extract's path */
/* Reads `fichier` whole, then creates its tables and columns through `import`;
** a file refused creates nothing. */
int32_t ooj_zoq(void* contexte, jd_import* import, const char* fichier);
/* The target system number of an extract's header, -1 when `fichier` is not one. */
int32_t getSGBD_ID(void* contexte, const char* fichier);
}
