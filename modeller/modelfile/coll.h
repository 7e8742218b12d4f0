/*
** modeller/modelfile/coll.h  --  attribute values as display text; the repository dump
**
** Any value of an occurrence becomes the text the program shows in reports,
** comparisons, transfers and listings: plain values through their type's
** conversion, choice values through their domain's labels, links through
** the identification of the linked occurrence (its owner chain, then its key
** values).  A 'COLL' state keeps the options, so that many values are
** formatted with one set, into the caller's buffer (mode 0, cut to fit) or
** into a growing memory handle (mode 1).  The dump writes whole
** occurrences, concepts or a database to "bd_dump.txt".  Add-ins reach the
** same service through their service vector.
**
** Interface:  coll_etat, COLL_ARRETS_MAX, coll_ouvrir, coll_fermer, coll_valeur_texte,
**             coll_init, coll_init_standard, attr_valeur_lire, attr_valeur_texte,
**             attr_valeur_texte_alloc, base_dump, BASE_DUMP_*
*/
#pragma once

#include "platform/base/es.h"
#include "repository/api/bd.h"

#include <cstdint>

constexpr uint32_t COLL_ARRETS_MAX = 8;

/* The value-to-text state ("COLL" block, or a caller's local record). */
struct coll_etat {
    hmem propre;                        /* the block itself, 0 for a local record */
    uint32_t mode;                      /* 1: a growing handle; 0: the caller's buffer */
    hmem resultat;                      /* mode 1: the result handle, 0 until something is appended */
    char* tampon;                       /* mode 0: the caller's buffer */
    uint32_t pas;                       /* mode 1: growth step (255); mode 0: the buffer's size */
    uint32_t longueur;
    uint32_t alloue;                    /* mode 1: the result handle's size */
    uint32_t anciennes;                 /* nonzero: values as they were before the current transaction */
    uint32_t memoire_tr;                /* nonzero: blocks from transaction memory */
    const char* separateur1;            /* "; " before an occurrence's first key value */
    const char* separateur2;            /* ", " before each further one */
    const char* texte_nul;              /* "" for a null value */
    const char* texte_sans_valeur;      /* null; the dump's "----" for an attribute without a value */
    uint32_t dump_progress;
    uint32_t dump_sortie;
    uint32_t flux_ouvert;
    es_flux flux;
    uint32_t nb_arrets;
    const meta_attr* no_composante;     /* caracter_cplt.no_composante: a concept number shown as a name */
    const meta_attr* valeur, *cle_choix;/* val_car_cplt's */
    const meta_comp* arrets[COLL_ARRETS_MAX]; /* owner chains stop at these concepts */
};

/* Opens a state: the block's handle; the locked state in *etat.  The stop
** concepts follow as `const meta_comp*` arguments. */
hmem coll_ouvrir(coll_etat** etat, uint32_t memoire_tr, uint32_t mode, uint32_t nb_arrets, ...);
void coll_fermer(coll_etat* etat);
/* The text of a value (a bd_valeur, or an occurrence's ii) of attribute `a`
** (or null): mode 1 answers a new handle the caller owns (0 when nothing
** was appended), mode 0 leaves the text in the caller's buffer. */
hmem coll_valeur_texte(coll_etat* etat, const bd_valeur* v, const meta_attr* a);
void coll_init(coll_etat* etat, uint32_t memoire_tr, uint32_t mode);
/* coll_init with the stop concepts projet, represent and, when the
** meta-model has it, concept 1000 (sgbd). */
void coll_init_standard(coll_etat* etat, uint32_t memoire_tr, uint32_t mode);

/* Reads a value (the transaction's old one with `depuis_log`); an attribute
** without a value of its own gives null.  1 when not null. */
int attr_valeur_lire(const ii* occ, const meta_attr* a, bd_valeur* v, int depuis_log);
/* An occurrence's attribute (or a value, or an occurrence's identification
** when `a` is null) as text into the caller's buffer; with `projet_seul`
** owner chains stop at the project only.  Answers the buffer. */
char* attr_valeur_texte(char* tampon, size_t taille, const bd_valeur* v, const meta_attr* a, int projet_seul);
hmem attr_valeur_texte_alloc(hmem* sortie, uint32_t memoire_tr, const bd_valeur* v, const meta_attr* a,
                             int projet_seul);

/* What a dump writes: bits 0-1 one occurrence, a concept, the database;
** bit 2 the file "bd_dump.txt"; bit 3 progress. */
enum : uint32_t { BASE_DUMP_OCC = 0, BASE_DUMP_COMP = 1, BASE_DUMP_BASE = 2, BASE_DUMP_FICHIER = 4,
                  BASE_DUMP_PROGRESS = 8 };
void base_dump(coll_etat* etat, bd_base* base, uint32_t quoi, const void* objet);
