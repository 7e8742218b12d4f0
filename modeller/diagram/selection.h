/*
** modeller/diagram/selection.h  --  selecting diagram objects by criteria (Edit > Select...)
**
** A run computes, from a start set, what selection criteria reach (the
** neighbours of tables, key dependencies, parents and children, the next
** duplicate box, all objects of a kind...), completes the result both ways
** between graphic objects and the model objects they show, combines it with
** the target's current selection by the chosen operation and marks the
** graphic objects' `est_select` (or updates the open data entry windows).
**
** Interface:  selection_commande, selection_sous_schemas, selection_super_schema,
**             selection_critere_valeur, selection_depuis_vecteur,
**             selection_voisins_au_point, selection_calculer,
**             selection_ensemble_init, selection_ensemble_liberer,
**             selection_appliquer, selection_dialogue, menu_depuis_liste
*/
#pragma once

#include "modeller/diagram/diagramme.h"
#include "modeller/diagram/occ_ensemble.h"

#include <cstdint>

struct meta_attr;
struct meta_comp;

/* Criterion codes (bit k of the criteria word). */
enum : int32_t {
    CRIT_VOISINS = 0,
    CRIT_SANS_CLE = 1,
    CRIT_CLE_UN_NIVEAU = 2,
    CRIT_CLE_TOUS_NIVEAUX = 3,
    CRIT_COLONNES_DERIVEES = 4,
    CRIT_PARENTS_OPTIONNELS = 5,
    CRIT_PARENTS_OBLIGATOIRES = 6,
    CRIT_ENFANTS_OPTIONNELS = 7,
    CRIT_ENFANTS_OBLIGATOIRES = 8,
    CRIT_DUPLICATA_SUIVANT = 9,
    CRIT_SCHEMA_DONNE = 10,
    CRIT_SOUS_SCHEMAS = 11,
    CRIT_SUPER_SCHEMA = 12,
    CRIT_TOUTES_TABLES = 13,
    CRIT_CONNECTEURS_LIES = 25,
    CRIT_COPIE = 26,
    NB_CRITERES = 27,
};

/* Operations (list 21035). */
enum : int32_t {
    SEL_AJOUTER = 0,
    SEL_REMPLACER = 1,
    SEL_OTER = 2,
    SEL_VIDER = 3,
    SEL_INVERSER = 4,
    SEL_TOUT = 5,
    SEL_COPIER = 6,
};

/* Select from / into. */
enum : int32_t { SEL_FENETRE_GRAPHIQUE = 0, SEL_ECRANS = 1 };

struct selection_voisin;

/* One row per concept of the modeller's tools, in concept-table order: how
** its occurrences in the schema are reached (from the owner through the
** link) and its row of the neighbour table. */
struct selection_ligne {
    const meta_comp* comp;
    const ii* proprietaire;         /* inside the record: the project or the representation */
    const meta_attr* lien;          /* null when the schema holds no list of the concept */
    const selection_voisin* voisin; /* null when the concept has no neighbours */
};

struct selection_ensemble {
    fen_repres* fen;
    int32_t depuis;                 /* SEL_FENETRE_GRAPHIQUE or SEL_ECRANS */
    int32_t vers;
    uint32_t criteres;              /* bit k for criterion k */
    int32_t operation;
    int32_t dans_selection;         /* search within current selection */
    int32_t dans_transaction;       /* the caller's transaction is open */
    int32_t annule;
    bd_base* base;
    ii projet, repres;
    hmem lignes_bloc;               /* "ZSEL" */
    selection_ligne* lignes;
    uint32_t nb_lignes;
    occ_ensemble depart;
    occ_ensemble depart_voisins;
    /* The dialog's list data. */
    hmem liste_textes;
    hmem codes;                     /* "ZSOP": one int per entry of list 21032 */
    hmem entrees;                   /* entry texts, 241 bytes each */
    const ii* schema_donne;         /* criterion 10's argument while it runs */
};

/* ---- the commands ----------------------------------------------------- */

void selection_commande(fen_repres* f);
void selection_sous_schemas(fen_repres* f);
void selection_super_schema(fen_repres* f);
void selection_critere_valeur(fen_repres* f, const ii* schema);
void selection_depuis_vecteur(fen_repres* f, occ_ensemble e);
void selection_voisins_au_point(fen_repres* f, const point& pt, int ajouter);

/* A new set: `depart` united with what criterion `code` reaches from it. */
occ_ensemble selection_calculer(fen_repres* f, int32_t code, occ_ensemble depart);

void selection_ensemble_init(selection_ensemble* s, fen_repres* f);
void selection_ensemble_liberer(selection_ensemble* s);
void selection_appliquer(selection_ensemble* s);
/* The dialog "Selection": 1 when the user chose Select. */
int selection_dialogue(selection_ensemble* s);

/* ---- parts the dialog and the tests share ------------------------------ */

/* The default operation of a criterion, and the concept its pre-selection
** must hold (null: none needed; see selection_pre_requise). */
int32_t selection_operation_defaut(int32_t code);
/* 0 no pre-selection needed, 1 any object, 2 an occurrence of *comp. */
int selection_pre_requise(int32_t code, const meta_comp** comp);
/* The current selection of the graphic window or of the data entry windows, completed. */
occ_ensemble selection_courante(selection_ensemble* s, int32_t cote);
/* What the criteria of s->criteres reach from the start set, completed both ways. */
occ_ensemble selection_criteres_calculer(selection_ensemble* s, occ_ensemble depart);

/* Fills a popup menu from a string list of "text;number" entries: id = premier + number. */
void menu_depuis_liste(menu_h menu, int32_t premier, uint32_t liste);
