/*
** modeller/diagram/edit/edition_texte.h  --  renaming in place in table boxes, table tooltips, the edit cursor
**
** The window procedure calls in on hover, press, key and end-of-edit
** events; the Table tool calls libelle_edition_suivant to edit a new
** table's name at once.
**
** Interface:  survol_traiter, infobulle_table, infobulle_oublier, edition_armer, clic_traiter,
**             edition_demarrer, edition_terminer, edition_touche, libelle_edition_suivant,
**             editable_trouver, edition_attribut, edition_erreur, edition_texte_etat, infobulle_courante
*/
#pragma once

#include "modeller/diagram/diagramme.h"

#include "platform/base/gui/gui_types.h"

/* The one edit of the program. */
struct edition_texte {
    bool arme = false, active = false;
    bd_base* base = nullptr;
    ii occurrence{};                /* what is renamed */
    ii boite{}, graphique{};        /* the table box and its graphic occurrence */
    const meta_attr* attribut = nullptr;
    ::fenetre fenetre = 0;          /* the window holding the text field */
    int options = 0;                /* the row's, | 0x20 reached by keyboard, | 0x40 given to the field */
    fonte police{};
    rect r{};
    bool cree_par_retour = false;
    hmem trigger = 0;
};
const edition_texte& edition_texte_etat();

/* Hover: arms an edit at full size (answers 1 then), else updates the table tooltip (answers 0). */
int survol_traiter(fen_repres* f, const fen_evt* e);
/* 1 when the point is over a table box; `etat` bit 2 says the tooltip may show. */
int infobulle_table(fen_repres* f, const point& pt, uint32_t etat);
void infobulle_oublier();
/* The tooltip window shown now, 0 when none. */
::fenetre infobulle_courante();
int edition_armer(fen_repres* f, const point& pt);
/* A press: starts an armed edit under the point; 1 when the press was the edit's. */
int clic_traiter(fen_repres* f, const point& pt, int genre);
/* Drops the edit armed or open in the window, before the window goes. */
void edition_oublier(fen_repres* f);
void edition_demarrer(fen_repres* f, const point& pt, int genre);
/* Ends the edit (`pas` then moves, `retour` adds the next column or action,
** `annule` cancels); 1 when an edit was active. */
int edition_terminer(fen_repres* f, bool* traite, int pas, bool retour, bool annule);
/* A key while an edit is active: 1 when the key was the edit's (Tab, Return, Escape). */
int edition_touche(fen_repres* f, const fen_evt* e, int* resultat);
/* Edits the item `pas` places from `item` among the box's editable items (0: the item itself). */
void libelle_edition_suivant(fen_repres* f, const ii* boite, const ii* item, int pas);
/* The row of the editable table for the item in the box, or -1; fills what it edits. */
int editable_trouver(fen_repres* f, const ii* boite, const ii* item, uint32_t* partie, int* options,
                     const meta_attr** attribut);
/* The attribute to edit by the window's naming mode. */
const meta_attr* edition_attribut(fen_repres* f, const meta_attr* a);
int edition_erreur(bd_base* base, int32_t code);
