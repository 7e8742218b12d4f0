/*
** modeller/tools/structures/structures.h  --  data structures: walk, composition, changes, imported rows
**
** A project's dictionary of data structures: named records composed of data
** elements and substructures (`sous_struct`), nested to any depth through
** structure nodes (`noeud_struct`).  This header is the folder's whole
** interface: the breadth-first walk that other tools build tables from, the
** operations that keep a composition acyclic and free of duplicate names,
** the kind and reference changes of a component, and the conversion of the
** flat rows a text import brings (`struct_ext`).
**
** Interface:  structure_parcourir, structure_visiteur,
**             sous_struct_creer, structure_trouver_creer, item_commun_trouver_creer,
**             structure_noeud_assurer, sous_struct_lier_structure, sous_struct_lier_item,
**             composition_contient, composition_lignes_construire, composition_ligne,
**             sequences_renumeroter, sequence_entre, sous_struct_nom_unique, trig_structures_init,
**             dez_obj_structure, structures_procedures_enregistrer,
**             changement_etat, descripteurs_copier, changement_code, changement_appliquer,
**             changement_nettoyer, composition_perte_confirmer, composition_copier,
**             composition_deplacer, composition_detruire,
**             structure_composition_dlg, structure_desc_page, sous_struct_desc_page,
**             composition_pages_ouvertes, composition_page_rafraichir, composition_info_additionnelle,
**             structures_import_convertir
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <vector>

/* ---- the walk ------------------------------------------------------------ */

/* What the walk hands each structure, element and link to.  The walk reads
** only; the callbacks build what they want from it.  Values given to the
** callbacks are the walk's and live for the call only. */
struct structure_visiteur {
    void* donnees;                          /* passed back to every callback */
    const meta_attr* attr1;                 /* the caller's, not read by the walk */
    const meta_attr* attr2;
    const meta_attr* notice_structure;      /* receives a structure's comment (structure callback's occurrence) */
    const meta_attr* notice_element;        /* receives an element's comment (element callback's occurrence) */
    void (*structure)(ii* sortie, void* donnees, const bd_valeur* nom, const bd_valeur* nom_code,
                      const bd_valeur* alias);
    void (*element)(ii* sortie, void* donnees, const ii* parent, const bd_valeur* texte, const ii* item,
                    const bd_valeur* nom_code, const bd_valeur* alias, const ii* domaine, const bd_valeur* longueur,
                    const bd_valeur* decimales, const bd_valeur* valeur_nulle, const bd_valeur* prefix_min,
                    const bd_valeur* prefix_max, const bd_valeur* prefix_ident);
    void (*lien)(bd_valeur* sortie, bd_valeur* a, bd_valeur* b, void* donnees, const bd_valeur* qualificatif,
                 const ii* parent, const bd_valeur* prefix_min, const bd_valeur* prefix_max,
                 const bd_valeur* prefix_ident, const ii* enfant, const bd_valeur* suffix_min,
                 const bd_valeur* suffix_max, const bd_valeur* suffix_dep);
    /* 0 makes values A and B null before the link callback. */
    int (*lien_verifier)(bd_valeur* sortie, bd_valeur* a, bd_valeur* b, void* donnees, const bd_valeur* qualificatif,
                         const ii* parent, const bd_valeur* prefix_min, const bd_valeur* prefix_max,
                         const bd_valeur* faux1, const ii* enfant, const bd_valeur* suffix_min,
                         const bd_valeur* suffix_max, const bd_valeur* faux2);
};

/* Walks level by level from `noeud` (a data structure's root node) until
** every node is handed over.  A link that would lead back into a node the
** path already went through is left out: a damaged model never makes the
** walk run forever. */
void structure_parcourir(bd_base* base, const ii* noeud, const structure_visiteur* visiteur);

/* ---- the composition ------------------------------------------------------ */

enum : uint32_t { SS_ELEMENT = 1, SS_SOUS_STRUCTURE = 2 };
/* Kinds of a component. */
enum : uint32_t { SS_GENRE_REF_STRUCTURE = 0, SS_GENRE_REF_ITEM = 1, SS_GENRE_PROPRE = 2, SS_GENRE_SEUL = 3 };

/* One row of a composition as the page shows it, depth first. */
struct composition_ligne {
    ii composant;
    uint32_t profondeur;        /* 1 for the root's children */
    uint32_t herite;            /* 1: part of a structure referenced from above, not editable here */
    ii reference;               /* the common item or data structure, null when none */
};

/* Creates a component under `parent` (sequence 0: the trigger appends it).
** 0 when the parent has a child of that name (case ignored) and category:
** that child is in `sortie` and nothing is created; else 1. */
int sous_struct_creer(bd_base* base, const ii* projet, const ii* parent, uint32_t sequence, const char* nom,
                      uint32_t categorie, ii* sortie);
/* 0 with the project's data structure (common item) of that name, case
** ignored; else 1 with a new one. */
int structure_trouver_creer(bd_base* base, const ii* projet, const char* nom, ii* sortie);
int item_commun_trouver_creer(bd_base* base, const ii* projet, const char* nom, ii* sortie);
/* The structure's root node, made in a nested transaction when missing. */
void structure_noeud_assurer(bd_base* base, const ii* structure, ii* noeud);
/* With `verifier`, 0 when the component already occurs in the structure's
** composition; else links it and answers 1. */
int sous_struct_lier_structure(bd_base* base, const ii* ss, const ii* structure, int verifier);
int sous_struct_lier_item(bd_base* base, const ii* ss, const ii* item);
/* 1 when `ss` is a child of `noeud` or of a node reached from it through own
** compositions and referenced structures. */
int composition_contient(bd_base* base, const ii* noeud, const ii* ss);
/* Inserts the rows of the node's composition at `position`; the count in
** `nb` and as the answer. */
uint32_t composition_lignes_construire(bd_base* base, std::vector<composition_ligne>* lignes, const ii* noeud,
                                       uint32_t herite, uint32_t profondeur, size_t position, uint32_t* nb);
/* The kind (SS_GENRE_*) of a component. */
uint32_t sous_struct_genre(bd_base* base, const ii* ss, ii* reference = nullptr);
void sequences_renumeroter(bd_base* base, const ii* noeud);
/* The sequence of a component put between two siblings of `noeud` (either
** null): the midpoint, renumbering the siblings first when no gap is left. */
uint32_t sequence_entre(bd_base* base, const ii* noeud, const ii* precedent, const ii* suivant);
/* 1 when no child of `parent` other than `ignorer` has exactly that name
** and category; else shows the duplicate message and answers 0. */
int sous_struct_nom_unique(bd_base* base, const char* nom, uint32_t categorie, const ii* parent,
                           const ii* ignorer = nullptr);

/* The concept `structure`'s dispatch: event 1 registers the triggers. */
int dez_obj_structure(const ii* occ, intptr_t* message);
int trig_structures_init(intptr_t evenement);
/* Binds the procedures the meta-model names for data structures. */
void structures_procedures_enregistrer();

/* ---- kind and reference changes ------------------------------------------ */

struct changement_etat {
    std::string nom;            /* the component's name */
    std::string reference;      /* the referenced item's or structure's name, empty when none */
    int sous_structure = 0;     /* 1 for category 2 */
};
enum : uint32_t {
    DESC_STRUCTURE_VERS_SS = 20, DESC_ITEM_VERS_SS = 21, DESC_SS_VERS_STRUCTURE = 22, DESC_SS_VERS_ITEM = 23,
};
int descripteurs_copier(bd_base* base, const ii* source, const ii* ss, uint32_t direction);
uint32_t changement_code(const changement_etat& ancien, const changement_etat& nouveau);
int changement_appliquer(bd_base* base, const ii* ss, uint32_t code, const char* reference, const ii* projet);
void changement_nettoyer(bd_base* base, const ii* ss, uint32_t code);
int composition_perte_confirmer(bd_base* base, const ii* ss);
int composition_copier(bd_base* base, const ii* source, const ii* cible);
void composition_deplacer(bd_base* base, const ii* ss, const ii* structure);
void composition_detruire(bd_base* base, const ii* ss);

/* ---- the screens' pages and operation ------------------------------------------ */

/* The Data Structure Composition page (dialog 8285) and the description
** pages of a data structure (8281) and of a component (8361): 1 for the
** events they handle, else the default page procedure's answer. */
int structure_composition_dlg(fenetre page, fen_evt* e);
int structure_desc_page(fenetre page, fen_evt* e);
int sous_struct_desc_page(fenetre page, fen_evt* e);
/* The page's "Additional Data Elem./Substruct. Info." setting of this run:
** reports of data structures write their lines the same way. */
bool& composition_info_additionnelle();
/* How many composition pages are open; their refresh, as the triggers run it. */
uint32_t composition_pages_ouvertes();
void composition_page_rafraichir(fenetre page);

/* ---- imported rows ---------------------------------------------------------- */

/* Turns the project's `struct_ext` rows into compositions and deletes them,
** inside the caller's transaction.  statut[0]: 1 when there were rows;
** statut[1]: 1 when a row without a category (or without a parent) stopped
** the pass.  Answers 1. */
int structures_import_convertir(uint32_t statut[2], const ii* projet);
