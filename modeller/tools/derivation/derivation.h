/*
** modeller/tools/derivation/derivation.h  --  derived columns: by copy through a direction, by function
**
** A derivation is held in the model only as combinations of categories 5
** (derivation by function), 6 (copy source) and 7 (copy target), their
** members and two flags of the derived column.  The context below holds the
** prepared programs that read and write them and the state of the operation
** in progress; it is made on first use and kept for the run.
**
** Interface:  derivation_ctx, derivation_ctx_get, derivation_ctx_rendre, derivation_prog_preparer,
**             derivation_prog, derivation_prog_get, derivation_propagation_set, colonne_origine_trouver,
**             colonnes_liees_collecter, connectivite_max_lire, connectivite_min_lire,
**             trig_derivation_init, colonne_deriver_copie_outil, colonne_deriver_fn_outil,
**             derivation_outil_action, colonne_deriver, colonne_deriver_copie,
**             derivation_paire_copie_creer, derivation_appliquer, fk_colonne_deriver,
**             derivation_import_reparer, derivation_procedures_enregistrer, DERIVATION_ERR_*,
**             copie_en_cours
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>

struct fen_repres;
struct colonnes_suivi;

/* Derivation errors: the text of code c is entry c - 10752 of list 21701. */
enum : int32_t {
    DERIVATION_ERR_PREMIER = 10752,
    DERIVATION_ERR_DEJA_COPIEE = 10752,     /* a picked column is already copied through the direction */
    DERIVATION_ERR_DEJA_SOURCE = 10753,     /* a picked column already feeds the function */
    DERIVATION_ERR_CIBLE_COPIE = 10754,     /* the function tool dropped on a column derived by copy */
    DERIVATION_ERR_SANS_DIRECTION = 10756,  /* no direction from the target table to the source table */
    DERIVATION_ERR_ANNULEE = 10758,         /* the user gave up: nothing is shown */
    DERIVATION_ERR_DERNIER = 10851,
};
/* Kinds of derivation: the categories of their combinations. */
enum : uint32_t { DERIVATION_FONCTION = 5, DERIVATION_COPIE = 6 };

constexpr uint32_t DERIVATION_NB_PROGRAMMES = 21;

struct derivation_ctx {
    uint32_t genre;                 /* DERIVATION_FONCTION or DERIVATION_COPIE */
    ii schema, projet;
    ii copie_source;                /* category 6 */
    ii cible;                       /* category 7, or the function's category 5 */
    ii direction_inverse;           /* from the source table to the target table */
    ii direction;                   /* from the target table to the source table; null inside one table */
    bd_programme* programmes[DERIVATION_NB_PROGRAMMES];
    bdut_prog_copie copies[3];      /* svw_colext, svw_format, valeur_col: built for one copy, freed after */
    uint32_t suspendu;              /* nonzero: the column trigger stays still */
    uint32_t generation;            /* the run the programs belong to */
};

/* Set while a derivation by copy or a foreign-key tool runs (names written
** then are calculated ones); the relational column triggers read it. */
extern uint32_t& copie_en_cours;

/* The context (made on the first call of a run), held until the caller
** hands it back with derivation_ctx_rendre. */
derivation_ctx* derivation_ctx_get();
void derivation_ctx_rendre(derivation_ctx* c);
/* The prepared program of a number 0 to 20, recorded again when missing or
** built for another meta-model. */
bd_programme* derivation_prog_preparer(derivation_ctx* c, uint32_t numero);
bd_programme* derivation_prog(uint32_t numero);
/* For other subsystems: 0 program 6 (user-defined values of P0 copied to
** P1), 1 program 8 (copy source of P0), 2 program 9 (function sources of
** P0), 3 program 7 (P0's members in combinations of category P2). */
bd_programme* derivation_prog_get(uint32_t selecteur);
/* Maintenance of copies on (nonzero) or off. */
void derivation_propagation_set(int32_t marche);
/* Follows copies up to the column they come from: 1 when the walk ends on
** a column not derived by copy (or on a cycle), 0 when a column flagged as
** a copy has no copy source (it is then in *sortie). */
int colonne_origine_trouver(const ii* colonne, ii* sortie);
/* A new vector (4-byte words, growth 16) of the object words of the column
** and of every column copied from it, at any depth, without repeats. */
hmem colonnes_liees_collecter(const ii* colonne);
/* Connectivity texts: as a maximum, null or below 1 gives -1, "N" (not a
** number) 999999999; as a minimum, null or not a number gives -1. */
int32_t connectivite_max_lire(bd_base* base, const ii* direction);
int32_t connectivite_min_lire(bd_base* base, const ii* direction);

/* The four maintenance triggers and the context (at modeller start). */
void trig_derivation_init();

/* Palette tools 2017 (by copy) and 2006 (by function). */
int colonne_deriver_copie_outil(fen_repres* f, const point& pt, int32_t clic);
int colonne_deriver_fn_outil(fen_repres* f, const point& pt, int32_t clic);
/* The tracker's action at the release. */
void derivation_outil_action(colonnes_suivi* s);

/* Derives one column without dialogs through a direction that departs from
** the derived column's table and arrives at the source column's table. */
void colonne_deriver(uint32_t genre, const ii* source, const ii* direction);
/* A copy inside the caller's transaction (temporary column). */
void colonne_deriver_copie(const ii* direction, const ii* source, ii* nouvelle);
/* The copy pair of a direction, in a named unit. */
void derivation_paire_copie_creer(ii* copie_source, ii* copie_cible, const ii* direction_inverse, const ii* direction);
/* Adds a source column to a function combination, in a named unit. */
void derivation_appliquer(const ii* combinaison, const ii* source, const ii* direction);
/* The column of a direction's table that migrates a parent column: kind 1
** a foreign-key column, kind 7 an inherited copy. */
void fk_colonne_deriver(uint32_t genre, const ii* parent, const ii* direction, ii* nouvelle);

/* Repairs the derivations of a schema whose links an import has just written. */
void derivation_import_reparer(const ii* schema);

/* The procedures other folders reach by name. */
void derivation_procedures_enregistrer();
