/*
** modeller/modelfile/copie_occ.h  --  copying a set of occurrences from one repository database to another
**
** The schema operations (detach, attach, move, copy, copies through files),
** the schema integration and the sub-schema commands copy a few thousand
** occurrences at a time, with their links, between two databases or inside
** one.  The caller names the starting occurrences; the engine completes the
** set along the links (steered by a handler), creates one counterpart per
** occurrence that has none yet, then writes every counterpart's values with
** each link translated to the counterpart of its target.
**
** No mapping table: the correspondence lives in the scratch word the
** repository keeps on every occurrence (bd_pii_get_info / bd_pii_set_info).
** In the source, 0 means no counterpart yet, COPIE_A_SUIVRE and
** COPIE_VU mark the closure's progress, anything else is the engine handle
** of the counterpart.  In the target, a nonzero word says the counterpart's
** values were written (it holds the source's handle).  A copy therefore
** owns the scratch words of both databases from copie_occ_init to
** copie_occ_liberer, which clears them all.
**
** Every phase (closure, creation, each concept's values) runs under an
** error frame of its own: a caught error sets `echec` and the following
** phases do nothing.  Nothing is raised to the caller, who reads `echec` and
** rolls its transactions back.  Writes need the caller's named transaction
** on the target.
**
** Interface:  copie_occ_init, copie_occ_ajouter, copie_occ_ajouter_nouveau,
**             copie_occ_fermeture, copie_occ_garder_cle, copie_occ_garder_cle_dez,
**             copie_occ_executer, copie_occ_pii_get, copie_occ_enum_*,
**             copie_occ_parcours_*, copie_occ_compter, copie_occ_marquer,
**             copie_occ_remarquer, copie_occ_liberer, copie_occ_ligne_de,
**             copie_valeurs_preparer, copie_valeurs_occ, copie_valeurs_liberer,
**             colls_ordre_cles, apparieur_init, apparieur_chercher,
**             apparieur_liberer, liens_inverses_rediriger
** Calls:      repository/ (vqdb40), platform/base (mm, vec, wait objects, error frames),
**             modeller/shell (chaine_concatener)
*/
#pragma once

#include "repository/api/bd.h"

#include <cstdint>

struct wait_rec;
struct copie_occ;

/* Scratch-word marks of a source occurrence during the closure. */
constexpr uint32_t COPIE_A_SUIVRE = 0xFFFFFFFFu;   /* collected, its links still to follow */
constexpr uint32_t COPIE_VU = 0xFFFFFFFEu;         /* collected, not to be followed */

/* Bits of a closure handler's answer. */
enum : uint32_t {
    COPIE_AJOUTER = 0x1,        /* add the linked occurrence to the copy */
    COPIE_SUIVRE = 0x2,         /* and follow its links too */
};

/* Closure handler: what to do with `lie`, reached from `source` (of
** concept `comp`) through link attribute `lien`. */
struct copie_occ_gestionnaire {
    uint32_t (*fn)(const ii* source, const meta_attr* lien, const ii* lie, const meta_comp* comp, void* donnees);
    void* donnees;
};

/* Attribute filter: nonzero when the attribute must not be copied. */
struct copie_attr_filtre {
    int (*fn)(const meta_attr* attribut, void* donnees);
    void* donnees;
};

/* Progress callback used when the copy has no wait object: code 1 starts a
** phase (with its total, -2 when unknown), 2 is one step, 3 ends it. */
using copie_occ_progres = void (*)(uint32_t code, int32_t total, uintptr_t donnees);

/* One row per concept that passes the tool filter, in concept order. */
struct copie_occ_ligne {
    copie_occ* copie;
    const meta_comp* comp;
    uint32_t actif;             /* 0: collected, but no counterpart and no values */
    uint32_t garder_cle;        /* a created counterpart takes the source's key */
    hmem collectes;             /* vector of db_objet, in the order of addition; 0 until the first */
};

/* The copy record: the caller's, usually on its stack. */
struct copie_occ {
    bd_base* source = nullptr;
    bd_base* cible = nullptr;           /* may be the source */
    hmem h_lignes = 0;                  /* "BDU0" */
    copie_occ_ligne* lignes = nullptr;  /* the same block, locked from init to liberer */
    uint32_t nb_lignes = 0;
    uint32_t option = 0;                /* the caller's, not read here */
    uint32_t fusion_textes = 0;         /* texts are appended to the target's instead of replacing them */
    wait_rec* attente = nullptr;        /* set by the caller, or null */
    copie_occ_progres progres = nullptr;/* used without a wait object; may be null */
    uintptr_t progres_donnees = 0;
    uint32_t echec = 0;                 /* 0 -> 1 only; a caller may preset it */
    const copie_attr_filtre* filtre = nullptr;
};

/* Walks of the collected occurrences. */
struct copie_occ_enum {
    copie_occ* copie = nullptr;
    uint32_t ligne = 0;         /* the row walked */
    uint32_t fin_ligne = 0;     /* one past the last row to walk */
    uint32_t indice = 0;        /* the next element of the row's vector */
    ii* sortie = nullptr;
};

void copie_occ_init(copie_occ* c,
                    bd_base* source,            /* occurrences taken from */
                    bd_base* cible,             /* counterparts created in; may be `source` */
                    uint32_t option,            /* kept for the caller */
                    uint32_t fusion_textes);    /* nonzero: merge texts */
/* Appends the occurrence to its concept's row (making the source current);
** with a counterpart, the occurrence's scratch word names it.  Raises 256
** for an occurrence whose concept has no row. */
void copie_occ_ajouter(copie_occ* c, const ii* occ, const ii* homologue);
/* Without counterpart, and never followed by the closure. */
void copie_occ_ajouter_nouveau(copie_occ* c, const ii* occ);
/* Completes the set along the links (null handler: add and follow all).
** The source must be current.  Never raises. */
void copie_occ_fermeture(copie_occ* c, const copie_occ_gestionnaire* gestionnaire);
void copie_occ_garder_cle(copie_occ* c, const meta_comp* comp, uint32_t valeur);
/* Keep key for every concept of the "DEZ" tool. */
void copie_occ_garder_cle_dez(copie_occ* c);
/* The row of a concept, or null when it has none. */
copie_occ_ligne* copie_occ_ligne_de(copie_occ* c, const meta_comp* comp);
/* Creates the missing counterparts, then writes values and links.  Never raises. */
void copie_occ_executer(copie_occ* c, const copie_attr_filtre* filtre);
/* The counterpart of a source occurrence (null when it has none). */
void copie_occ_pii_get(copie_occ* c, ii* sortie, const ii* occ);

/* The collected occurrences of one concept, in order of addition. */
void copie_occ_enum_debut(copie_occ_enum* e, copie_occ* c, const meta_comp* comp, ii* sortie);
uint32_t copie_occ_enum_suivant(copie_occ_enum* e);
void copie_occ_enum_fin(copie_occ_enum* e);
/* Every collected occurrence, rows in concept order (inactive rows too). */
void copie_occ_parcours_debut(copie_occ_enum* e, copie_occ* c, ii* sortie);
uint32_t copie_occ_parcours_suivant(copie_occ_enum* e);
void copie_occ_parcours_fin(copie_occ_enum* e);

/* Collected occurrences of the active rows. */
uint32_t copie_occ_compter(copie_occ* c);
/* Scratch word := valeur where it is 0 (everywhere when forced). */
void copie_occ_marquer(copie_occ* c, uint32_t force, uint32_t valeur);
void copie_occ_remarquer(copie_occ* c, uint32_t ancien, uint32_t nouveau);
/* Frees the rows and clears every scratch word of both databases. */
void copie_occ_liberer(copie_occ* c);

/* ---- the value copy of one concept ------------------------------------------ */

constexpr uint32_t COPIE_TEXTES_MAX = 5;
struct copie_valeurs {
    copie_occ* copie = nullptr;
    const meta_comp* comp = nullptr;
    bd_programme* lire = nullptr;
    bd_programme* ecrire = nullptr;
    uint32_t nb_attr = 0;
    hmem h_args = 0;            /* "BDU2": nb_attr + 1 pointers */
    hmem h_valeurs = 0;         /* "BDU1": one value record per attribute */
    void** args = nullptr;
    bd_valeur* valeurs = nullptr;
    const meta_attr** attrs = nullptr; /* in "BDU1" after the values: the copied attributes */
    ii occ{};                   /* argument 0 of both programs */
    uint32_t nb_textes = 0;
    uint32_t texte_arg[COPIE_TEXTES_MAX] = {};
    const meta_attr* texte_attr[COPIE_TEXTES_MAX] = {};
};
/* Builds both programs for the concept's copied attributes (tool filter,
** not derived, not the key, not refused by the filter).  Raises what fails. */
void copie_valeurs_preparer(copie_occ* c, copie_valeurs* v, const meta_comp* comp, const copie_attr_filtre* filtre);
/* Writes the values of `source` (source database) onto `homologue` (target
** database), links translated through the scratch words; texts merged
** when the copy merges texts.  Raises what fails. */
void copie_valeurs_occ(copie_valeurs* v, const ii* source, const ii* homologue);
void copie_valeurs_liberer(copie_valeurs* v);

/* ---- key order and key matching --------------------------------------------- */

/* A new vector (rows: const meta_coll*) of the concepts' collections of
** that type and rank, in key-dependency order; collections caught in a
** cycle are left out.  The caller frees it (vec_liberer). */
hmem colls_ordre_cles(contexte_module* ctx, int type, uint32_t ordre);

/* May rewrite a key value before the lookup. */
using apparieur_cle_fn = void (*)(const meta_attr* cle, bd_valeur* valeur, void* donnees);

constexpr uint32_t APPARIEUR_CLES_MAX = 9;
struct apparieur {
    bd_base* source = nullptr;
    bd_base* cible = nullptr;
    uint32_t nb_cles = 0;
    const meta_coll* coll = nullptr;
    const meta_attr* cles[APPARIEUR_CLES_MAX] = {};
    apparieur_cle_fn rappel = nullptr;
    void* donnees = nullptr;
    bd_programme* prog = nullptr;
    ii occ{};                                   /* slot 0 */
    bd_valeur valeurs[APPARIEUR_CLES_MAX] = {}; /* slots 1 to 9 */
    void* slots[APPARIEUR_CLES_MAX + 1] = {};
};
/* Builds the key program of the collection.  Raises 256 for a collection
** with more keys than the matcher holds. */
void apparieur_init(apparieur* m, bd_base* source, bd_base* cible, const meta_coll* coll, apparieur_cle_fn rappel,
                    void* donnees);
/* 1 with the target occurrence whose keys are those of `occ` (their links
** translated through the scratch words), 0 and a null `sortie` otherwise. */
uint32_t apparieur_chercher(apparieur* m, const ii* occ, ii* sortie);
void apparieur_liberer(apparieur* m);

/* Writes `nouveau` into the back link of every occurrence reached from
** `occ` through its owning directions: what a duplicate owned moves to the
** occurrence that replaces it. */
void liens_inverses_rediriger(bd_base* base, const ii* occ, const ii* nouveau);

