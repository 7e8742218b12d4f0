/*
** modeller/shell/depot_aides.h  --  small services on occurrences of the current database
**
** Shared by many subsystems: finding or creating an occurrence through a
** collection index, the next `sequence` value of a new member, unique names,
** the defaults of new projects, models, schemas and diagrams, linked
** occurrences, the dialog and notice fonts, the application's overridable
** hook, the default object-screen procedure and the integrity verification
** context.  Each works on the database given (the caller makes it current).
**
** Interface:  cc_no_comp_to_str, occ_index_trouver, occ_index_consulter,
**             occ_index_creer_maj, repres_fen_assurer, sequence_suivante,
**             sequence_suivante_defaut, occ_defauts_base_init, nom_unique_generer,
**             occ_nouvelle_init, nom_unique_contexte, nom_unique_contexte_init,
**             nom_unique_rendre, pmcoll_vers_trouver, occ_lien_existe,
**             occ_lien_trouver, fonte_defaut_set, fonte_notice_set,
**             liste_str_dedoublonner, appli_hook, appli_hook_set, ecran_page_exec,
**             verif_contexte, verif_contexte_init, env_modeleur, env
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "platform/base/val_types.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>

struct fen_repres;

/* What the program keeps of its environment for new occurrences. */
struct env_modeleur {
    val_fonte fonte_dialogue;       /* the face name is a text handle the environment owns */
    val_fonte fonte_titre;
    val_fonte fonte_defaut;
    val_couleur couleur_defaut;
    uint32_t style_defaut;
    uint32_t unite;                 /* 1 metric, 2 imperial (from the locale) */
    hmem dossier_defaut;            /* preference 10074, a text handle or 0 */
};
env_modeleur& env();
/* Releases the handles the environment holds. */
void env_liberer();

/* A stored concept number as the concept's name (nothing for a null value). */
int cc_no_comp_to_str(contexte_module* ctx, char* sortie, const void* valeur);

/* The value of a user-defined characteristic for an occurrence: the
** `val_car_cplt` found under the characteristic by the occurrence it is
** attached to. */
uint32_t occ_index_trouver(bd_base* base, const ii* caracteristique, const ii* occ, ii* sortie);
/* Its `valeur`, null when there is none. */
void occ_index_consulter(bd_base* base, bd_valeur* sortie, const ii* caracteristique, const ii* occ);
/* Finds it or adds it under the project, then writes its links and the value (consumed). */
void occ_index_creer_maj(bd_base* base, bd_valeur* valeur, const ii* caracteristique, const ii* occ,
                         const ii* projet);

fenetre repres_fen_assurer(fen_repres* f);

/* The next `sequence` value of a new member of `collection` (a link
** attribute of the owner's concept to its members): after the member whose
** member attribute equals `apres`, or after the last; `debut` when there is
** none.  Past 65534 the collection is renumbered first. */
void sequence_suivante(bd_base* base,
                       const ii* proprietaire,          /* the owner */
                       const meta_attr* collection,     /* its link to the members */
                       const meta_attr* membre,         /* second key of the order, or null */
                       const bd_valeur* apres,          /* the member to follow, or null */
                       const meta_attr* sequence,       /* the members' `sequence`, or null */
                       uint32_t debut, uint32_t pas,
                       bd_valeur* sortie);              /* an unsigned value */
void sequence_suivante_defaut(bd_base* base, const ii* proprietaire, const meta_attr* collection, bd_valeur* sortie);

/* Defaults of a new project, model, schema or diagram: only null attributes
** are filled. */
void occ_defauts_base_init(bd_base* base, const ii* occ, uint32_t liste_noms, uint32_t liste_produit);
/* The first name "<list entry 0><n>" (n from 1) that no occurrence of the
** concept under the owner has; the name goes to `sortie` (the caller's). */
void nom_unique_generer(bd_base* base, const ii* proprietaire, const meta_comp* comp, uint32_t liste,
                        bd_valeur* sortie);
/* Defaults of a new project, model, schema or diagram (the trigger's work). */
void occ_nouvelle_init(bd_base* base, const ii* occ);

/* Making one name unique. */
using nom_unique_test = int (*)(bd_base* base, const ii* occ, const meta_attr* a, const bd_valeur* nom);
struct nom_unique_contexte {
    const meta_attr* attribut;
    const meta_comp* comp;
    intptr_t donnees[2];
    nom_unique_test test;           /* nonzero when the name is free */
    bd_valeur proprietaire;
    char extension[11];
};
/* 0, or 256 for an attribute that is not an identifier (type 9). */
int nom_unique_contexte_init(const meta_attr* a, const meta_comp* comp, const bd_valeur* proprietaire,
                             const char* extension, nom_unique_contexte* c);
/* Writes a unique form of `nom` (consumed) into the occurrence; 1 when the
** name had to change. */
int nom_unique_rendre(bd_base* base, nom_unique_contexte* c, const ii* occ, bd_valeur* nom);

/* The first ordered collection of `comp` that leads to `cible` (its first
** key follows a link to it), or null. */
const meta_coll* pmcoll_vers_trouver(contexte_module* ctx, const meta_comp* cible, const meta_comp* comp);
/* 1 when `valeur` is null or an occurrence of `autre` with that key exists
** under `proprietaire`. */
int occ_lien_existe(bd_base* base, const meta_comp* comp, const ii* proprietaire, const meta_comp* autre,
                    const bd_valeur* valeur);
uint32_t occ_lien_trouver(bd_base* base, const meta_comp* comp, const ii* proprietaire, const meta_comp* autre,
                          const bd_valeur* cle, ii* sortie);

/* The font stored in the occurrence becomes the environment's dialog font;
** the notice form also gives it to the notice fields of the open screens. */
void fonte_defaut_set(bd_base* base, const ii* occ, const meta_attr* fonte);
void fonte_notice_set(bd_base* base, const ii* occ, const meta_attr* fonte);

/* Removes later duplicates from a list of NUL-separated strings ended by an
** empty one, in place. */
void liste_str_dedoublonner(char* liste);

/* The application's hook (message record, object): the default of the
** object screens until a work mode replaces it. */
using appli_hook_fn = int (*)(intptr_t* message, void* objet);
int appli_hook(intptr_t* message, void* objet);
appli_hook_fn appli_hook_set(appli_hook_fn f);

/* The default procedure of object screens. */
int ecran_page_exec(fenetre page, fen_evt* e);

/* The integrity verification context. */
struct verif_contexte {
    uint32_t zero[2];
    uint32_t severite;              /* 67 */
    uint32_t drapeau;               /* 1 */
    ii schema;
    uint8_t reglages[88];
};
void verif_contexte_init(verif_contexte* v, const ii* schema, const void* reglages);
