/*
** modeller/targethost/ddl_rappels.h  --  the host's services to templates and libraries (slots 1 to 5, 25, 53 to 60)
**
** Interface:  the functions below; their slots in cible_hote_services.cpp.
*/
#pragma once

#include "targets/common/cible.h"

#include <string>

/* Template functions: (output, database, occurrence, value, text, descriptor). */
int32_t templ_proprietaire_nom(str_dyn sortie, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t templ_base_nom(str_dyn sortie, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t templ_type_longueur(str_dyn sortie, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
int32_t templ_check_plage(str_dyn sortie, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);
/* Writes the value (or, without one, the text `p`) quoted when the object's type is a character type. */
int32_t templ_valeur_literale(str_dyn sortie, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user);

/* The first whole-word occurrence (letter case ignored) of `mot` in the first `longueur` bytes. */
const char* texte_mot_chercher(const char* texte, size_t longueur, const char* mot);
/* The word of an object kind (the library's, else its list 21690); answers the row's digit. */
int32_t cible_mot_objet(cible_descripteur* d, char* sortie, size_t taille, int32_t genre, int32_t pluriel);
/* The display name of an object for comments and messages. */
std::string ddl_objet_nom(bd_base* db, const ii* objet);
void ddl_commentaire_ecrire(cible_descripteur* d, str_dyn sortie, const char* texte, int32_t largeur, uint32_t flags);
void ddl_commentaire_sortir(cible_descripteur* d, const char* texte, int32_t largeur, uint32_t flags, int32_t force);
void ddl_objet_commentaire(cible_descripteur* d, ii* objet, int32_t genre);
int32_t templ_type_colonne(cible_descripteur* d, bd_base* db, const ii* colonne);
int32_t cible_type_base_get(cible_descripteur* d, bd_base* db, const ii* type);
/* The script's comment header. */
void ddl_entete_construire(cible_descripteur* d, str_dyn sortie, uint32_t liste);

/* Forgets what the services read of the model (at each driver's open and close). */
void ddl_rappels_oublier();
/* While a script is written (actif nonzero) the services also keep the
** latest column's domain: the type, the range check and the library each
** ask for it in turn.  Turning it off forgets it. */
void ddl_rappels_ecriture(int actif);
/* The library's data-type row of a type name (letter case ignored), or null. */
const cible_type_donnee* cible_type_donnee_trouver(const cible_descripteur* d, const char* nom);
/* 1 when the value, up to its first "(", is one of the library's reserved values. */
int cible_valeur_reservee(const cible_descripteur* d, const char* valeur);
