/*
** modeller/screens/genres.h  --  private: the procedures of the control kinds, for the kinds table
**
** Each kind file defines its procedures; genres.cpp puts them in the table
** at the moments the engine calls them.
*/
#pragma once

#include "modeller/screens/ecran_int.h"

/* text (6) */
void texte_init(ecran_donnees* s, void* ctl, void* z);
/* The descriptors hold these procedures as plain function pointers, one signature per slot.
   Changing the parameters of one means changing the slot and every kind that fills it. */
void texte_item_creer(ecran_donnees* s, void* ctl, const meta_item* i);
void texte_montrer(ecran_donnees* s, void* ctl, void* z, element_etat* ee);
void texte_prendre(ecran_donnees* s, void* ctl, void* z, element_etat* ee);
/* check box (28) */
void porte_init(ecran_donnees* s, void* ctl, void* z);
void porte_item_creer(ecran_donnees* s, void* ctl, const meta_item* i);
void porte_montrer(ecran_donnees* s, void* ctl, void* z, element_etat* ee);
/* The descriptor reserves a single uint32_t for this kind, so z points to no more than that. */
void porte_prendre(ecran_donnees* s, void* ctl, void* z, element_etat* ee);
/* combo box (40) */
void combo_init(ecran_donnees* s, void* ctl, void* z);
/* z is sized as a zone_vp, as for the value list, so a change to that structure concerns both
   kinds. */
void combo_item_creer(ecran_donnees* s, void* ctl, const meta_item* i);
void combo_montrer(ecran_donnees* s, void* ctl, void* z, element_etat* ee);
void combo_prendre(ecran_donnees* s, void* ctl, void* z, element_etat* ee);
/* label (19), button (0), popup (26), user item (36), list column (4) */
void libelle_item_creer(ecran_donnees* s, void* ctl, const meta_item* i);
/* Undoes at item tear-down what libelle_item_creer set up; the descriptor gives labels no value
   procedures. */
void libelle_item_detruire(ecran_donnees* s, void* ctl, const meta_item* i);
void action_item_creer(ecran_donnees* s, void* ctl, const meta_item* i);
void popup_item_creer(ecran_donnees* s, void* ctl, const meta_item* i);
void popup_item_detruire(ecran_donnees* s, void* ctl, const meta_item* i);
/* Works in a uint32_t, the size the descriptor asks for. */
void user_item_init(ecran_donnees* s, void* ctl, void* z);
void user_item_montrer(ecran_donnees* s, void* ctl, void* z, element_etat* ee);
void colonne_item_creer(ecran_donnees* s, void* ctl, const meta_item* i);
/* notice (23) */
void notice_init(ecran_donnees* s, void* ctl, void* z);
/* Counterpart of notice_init, called when the value is released. */
void notice_liberer(ecran_donnees* s, void* ctl, void* z);
void notice_item_creer(ecran_donnees* s, void* ctl, const meta_item* i);
void notice_page_desactiver(ecran_donnees* s, void* ctl, const meta_item* i);
void notice_montrer(ecran_donnees* s, void* ctl, void* z, element_etat* ee);
/* Sits in both the add and the modify slot, so it has to serve the two operations. */
void notice_ecrire(ecran_donnees* s, const meta_element* e, element_etat* ee, uint32_t flags);
uint32_t notice_etat(ecran_donnees* s, const meta_element* e, int validite);
/* choice (7) */
void choix_init(ecran_donnees* s, void* ctl, void* z);
void choix_item_creer(ecran_donnees* s, void* ctl, const meta_item* i);
void choix_montrer(ecran_donnees* s, void* ctl, void* z, element_etat* ee);
void choix_prendre(ecran_donnees* s, void* ctl, void* z, element_etat* ee);
/* Takes the place that partage_activer has for the text field. */
void choix_activer(ecran_donnees* s, void* ctl, int actif);
/* value list (39) */
void vp_init(ecran_donnees* s, void* ctl, void* z);
void vp_item_creer(ecran_donnees* s, void* ctl, const meta_item* i);
/* A value list is shown and taken but has no load or write slot filled. */
void vp_montrer(ecran_donnees* s, void* ctl, void* z, element_etat* ee);
void vp_prendre(ecran_donnees* s, void* ctl, void* z, element_etat* ee);
/* title (34) */
void titre_init(ecran_donnees* s, void* ctl, void* z);
/* The descriptor sets no value size for titles, so z has no area reserved by it. */
void titre_montrer(ecran_donnees* s, void* ctl, void* z, element_etat* ee);
/* neighbours (37, 38) */
void vinter_init(ecran_donnees* s, void* ctl, void* z);
/* Fills the add slot alone; modifying the same field goes to partage_ecrire. */
void vinter_ajouter(ecran_donnees* s, const meta_element* e, element_etat* ee, uint32_t flags);
void vintra_montrer(ecran_donnees* s, void* ctl, void* z, element_etat* ee);
/* With a zero low byte in flags it looks the key up, otherwise it writes the key. Bit 0x100 marks
   a modification. */
void vintra_ecrire(ecran_donnees* s, const meta_element* e, element_etat* ee, uint32_t flags);
/* Returns a mask of valid operations when validite is non-zero, and a mask of changes otherwise. */
uint32_t vintra_etat(ecran_donnees* s, const meta_element* e, int validite);
/* Enables or disables fields of the table the key points to. */
void vintra_activer(ecran_donnees* s, void* ctl, int actif);
/* multi-valued fields (21, 22) and parts without kind */
void multi_init(ecran_donnees* s, void* ctl, void* z);
/* Pairs with multi_init, at value release. */
void multi_liberer(ecran_donnees* s, void* ctl, void* z);
void multi_montrer(ecran_donnees* s, void* ctl, void* z, element_etat* ee);
void multi_prendre(ecran_donnees* s, void* ctl, void* z, element_etat* ee);
void multi_activer(ecran_donnees* s, void* ctl, int actif);
/* genre_item gives these items the kind written in their control, so the item's own type does not
   tell which kind is really shown. */
void multi_val_item_creer(ecran_donnees* s, void* ctl, const meta_item* i);
void multi_val_item_detruire(ecran_donnees* s, void* ctl, const meta_item* i);
