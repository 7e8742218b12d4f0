/*
** modeller/screens/occ_liste.h  --  occurrence lists and the selection dialog
**
** An occurrence list fills a list control with repository occurrences, one
** row each, and shows chosen values of each row in columns.  The caller
** describes it once (occ_liste_descripteur); the list builds what the caller
** leaves out: a program that yields the rows, and one that reads a row's
** column values.  Rows may also be fixed records of the caller's (no query).
** The list record is a memory block (tag "ECSL"); a list control holds its
** handle as item data and releases it with the dialog.
**
** The selection dialog lets the user pick one occurrence, or several, out of
** such a list; it is the chooser of the whole program.
**
** Interface:  occ_liste_descripteur, occ_colonne_def, OCC_LISTE_*, occ_liste_creer,
**             occ_liste_remplir, occ_liste_args_set, occ_liste_arg_set,
**             occ_liste_arg_get, occ_liste_executer, occ_liste_lignes_vec,
**             occ_liste_item_lignes_vec, occ_liste_item_ligne_get,
**             occ_liste_item_lignes_remplacer, occ_liste_descripteur_get,
**             occ_liste_colonnes, occ_liste_lignes, occ_liste_redessiner,
**             occ_liste_liberer, occ_liste_item_liberer, colonne_format_get,
**             coche_to_str, selection_options, selection_un_dlg, selection_n_dlg,
**             selection_dlg, occ_liste_dlg_proc
** Raises:     5632 for a link of the rows' ordered attributes without direction;
**             repository codes from the queries.
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <vector>

/* Descriptor flags. */
enum : uint32_t {
    OCC_LISTE_DISTINCT = 0x01,      /* rows are the next-to-last argument's values, grouped */
    OCC_LISTE_FIXES = 0x02,         /* rows are the caller's records (field `fixes`) */
    OCC_LISTE_PRESELECT = 0x04,     /* preselect once when filled */
    OCC_LISTE_PREMIERE = 0x08,      /* with 0x04: the first row */
    OCC_LISTE_BRUT = 0x10,          /* the selection dialog answers its raw count */
    OCC_LISTE_SANS_COLONNES = 0x20,
};

/* A column: every word is optional. */
using occ_texte_fn = int (*)(contexte_module* ctx, char* sortie, const void* valeur);
using occ_dessin_fn = void (*)(port_h port, const bd_valeur* valeur, const rect* cellule, occ_texte_fn texte);
struct occ_colonne_def {
    uint32_t flags;             /* 1 check box, 2 check box without frame, 4 owner-drawn */
    const void* attribut;       /* attribute, dynamic, calculated or universal attribute, or its name */
    const meta_type* type;
    uint32_t poids;             /* width weight */
    int32_t entete;             /* the static item above the list that labels the column */
    occ_texte_fn texte;
    occ_dessin_fn dessin;
    uint32_t decalage;          /* fixed records: the value's offset in a row */
};

struct occ_liste_descripteur {
    bd_base* base;              /* 0: the current database */
    const void* comp_entree;    /* the query's input concept: meta_comp* or its name */
    const void* lien;           /* attribute, universal attribute, collection or name */
    const void* lignes;         /* the rows' concept: meta_comp*, meta_coll* or a name */
    const void* const* exclus;  /* columns left out: attributes, concepts or names */
    uint32_t nb_exclus;
    uint32_t flags;
    bd_programme* prog;         /* the caller's query; never freed by the list */
    int (*comparer)(const void* a, const void* b);      /* row order (vec_trier) */
    const void* tri;            /* the sort data handed to `comparer` */
    uint32_t taille_tri;        /* nonzero: the data is copied into the list */
    int (*filtre)(const ii* ligne, const void* donnees);
    const void* donnees_filtre;
    hmem fixes;                 /* the caller's rows (never freed by the list) */
    ii preselection;
    int32_t ligne_preselection;
    bd_programme* prog_colonnes;
    const occ_colonne_def* colonnes;
    uint32_t nb_colonnes;
    uint32_t poids_ecart;       /* 0 = 1 */
    int32_t hauteur_ligne;
};

/* The sort data handed to a row comparison while a list sorts (vec_trier
** takes no data of its own). */
const void* occ_liste_tri_donnees();

hmem occ_liste_creer(const occ_liste_descripteur* d);
/* Creates the list of the control, sets its input arguments (value records,
** in order) and fills it; the number of rows. */
uint32_t occ_liste_remplir(fenetre dlg, int32_t item, const occ_liste_descripteur* d,
                           const std::vector<const bd_valeur*>& args);
void occ_liste_args_set(hmem liste, bd_base* base, const std::vector<const bd_valeur*>& args);
void occ_liste_arg_set(hmem liste, uint32_t no, bd_base* base, const bd_valeur* valeur);
void occ_liste_arg_get(hmem liste, uint32_t no, bd_valeur* valeur);
uint32_t occ_liste_executer(hmem liste);
/* The rows: a vector of db_objet. */
hmem occ_liste_lignes_vec(hmem liste);
hmem occ_liste_item_lignes_vec(fenetre dlg, int32_t item);
void occ_liste_item_ligne_get(fenetre dlg, int32_t item, uint32_t ligne, ii* occ);
void occ_liste_item_lignes_remplacer(fenetre dlg, int32_t item, hmem vecteur);
void occ_liste_descripteur_get(hmem liste, occ_liste_descripteur* d);
uint32_t occ_liste_nb_args(hmem liste);
/* Answers to the list control (events 52, 53, 7). */
void occ_liste_colonnes(fenetre dlg, const fen_evt* e);
void occ_liste_lignes(fenetre dlg, const fen_evt* e);
int occ_liste_redessiner(fenetre dlg, const fen_evt* e);
void occ_liste_liberer(hmem liste);
void occ_liste_item_liberer(fenetre dlg, int32_t item);
/* The default width weight of a type. */
uint32_t colonne_format_get(const meta_type* type);
/* A nonzero value as the base library's check text, zero as nothing. */
int coche_to_str(contexte_module* ctx, char* sortie, const void* valeur);

/* ---- the selection dialog ---------------------------------------------- */

enum : uint32_t {
    SEL_UN = 1, SEL_N = 2, SEL_INDICES = 4, SEL_OK_LISTE = 8, SEL_TITRE_LISTE = 0x10,
};
struct selection_options {
    uint32_t flags;
    int32_t dialogue;           /* 0: the defaults (5001 single, 5002 several) */
    uint32_t modal;
    int32_t liste;
    int32_t ok;
    uint32_t ok_texte, ok_index;
    int32_t annuler;
    fen_proc proc;
    intptr_t donnees;
    uint32_t titre, titre_index;
};
/* A single choice: the chosen occurrence in *occ (null when none); 0 or 1. */
uint32_t selection_un_dlg(ii* occ, const occ_liste_descripteur* d, const std::vector<const bd_valeur*>& args = {});
/* Several: a new vector of ii (the caller's) in *vecteur, 0 when none. */
uint32_t selection_n_dlg(hmem* vecteur, const occ_liste_descripteur* d, const std::vector<const bd_valeur*>& args = {});
/* Explicit options: `sortie` is an ii*, an int32_t* (row index) or an hmem*. */
uint32_t selection_dlg(void* sortie, const selection_options* options, const occ_liste_descripteur* d,
                       const std::vector<const bd_valeur*>& args = {});
int occ_liste_dlg_proc(fenetre dlg, fen_evt* e);
