/*
** modeller/targethost/cible_valider.h  --  the validation services the libraries call (slots 33 to 50)
**
** Interface:  valid_executer, valid_nom_code, valid_nom_code_unique, valid_message_ecrire,
**             valid_type_drapeaux, the checks valid_* (slots 38 to 50), valid_entree
*/
#pragma once

#include "targets/common/cible.h"


/* Validation checks and generation services offered to the target libraries: each call takes the
   open driver's descriptor first, and all but two return nothing, so a caller gets no verdict back
   from a check. */
void valid_executer(cible_descripteur* d);
void valid_nom_code(cible_descripteur* d, ii* occ, int32_t genre, const cible_valid_regle* regle, const ii* proprietaire);
/* The name comes from the caller in nom, where valid_nom_code has no such parameter; occ is not
   const in either, so don't count on it staying unchanged. */
void valid_nom_code_unique(cible_descripteur* d, ii* occ, int32_t genre, const cible_valid_regle* regle,
                           const ii* proprietaire, const char* nom);
void valid_message_ecrire(cible_descripteur* d, const ii* occ, int32_t section, int32_t genre, int32_t message);
/* Gives two results: the flags as return value, and text in the caller's buffer sortie, bounded by
   taille. */
uint32_t valid_type_drapeaux(cible_descripteur* d, const ii* occ, char* sortie, size_t taille, int32_t liste);
void valid_domaines_type(cible_descripteur* d, int32_t liste);
void valid_tables_sans_colonne(cible_descripteur* d);
void valid_colonnes_domaine(cible_descripteur* d);
void valid_colonnes_longueur(cible_descripteur* d);
void valid_colonnes_defaut(cible_descripteur* d);
void valid_tables_type_unique(cible_descripteur* d);
/* The limit is the caller's, so each target can pass its own. */
void valid_index_nb_colonnes(cible_descripteur* d, int32_t maximum);
void valid_index_type_colonne(cible_descripteur* d);
void valid_procedures_vides(cible_descripteur* d);
void valid_triggers_vides(cible_descripteur* d);
void valid_checks_vides(cible_descripteur* d);
void valid_vues_selection(cible_descripteur* d);
void valid_tables_index_cluster(cible_descripteur* d, const char* categorie);

/* The forward engineering services the libraries call (slots 51, 52, 54). */
void cible_enum_debut(cible_descripteur* d, cible_enum* e, int32_t genre_liste);
/* The position between calls lives in e, so cible_enum_debut must have prepared that same e first;
   the occurrence comes out through sortie, apart from the return value. */
int32_t cible_enum_suivant(cible_descripteur* d, cible_enum* e, ii* sortie);
void cible_templ_exec(cible_descripteur* d, ii* objet, int32_t genre, int32_t creer);
