/*
** modeller/diagram/forms/formes_rapides.h  --  the Quick Edit forms of the diagram windows
**
** A double-click on a symbol opens a small form at the mouse to edit the few
** attributes that matter most for it.  Each opener takes the window record,
** the mouse position (screen pixels, or null to let the window place it) and
** the occurrence, and answers the engine's code: 0 after OK, 2818 after Cancel.
** The name items edit the name the window shows (name, coded name or alias).
**
** Interface:  table_edition_rapide, action_edition_rapide, index_edition_rapide,
**             colonne_edition_rapide, connecteur_edition_rapide, connectivite_choisir_dlg,
**             direction_edition_rapide, choix_edition_rapide, fen_mode_nommage,
**             commentaire_edition_rapide, direction_radio_choisir, connectivite_cellule_initiale
*/
#pragma once

#include "modeller/diagram/diagramme.h"

/* Dialogs of the forms. */
enum : int32_t {
    DLG_CONNECTEUR_RAPIDE = 21040,  /* + naming mode: 21040 name, 21041 coded name, 21042 alias */
    DLG_CONNECTIVITE = 21043,
    DLG_COMMENTAIRE_RAPIDE = 21044,
    DLG_DIRECTION_RAPIDE = 21050,
    DLG_CHOIX_RAPIDE = 21060,
    DLG_TABLE_RAPIDE = 21070,
    DLG_COLONNE_RAPIDE = 21080,
    DLG_ACTION_RAPIDE = 21090,
    DLG_INDEX_RAPIDE = 21095,
};
/* The referential rules offered by the Direction form's popups. */
constexpr uint32_t LISTE_REGLES = 21150;

/* The window's naming mode: 0 name, 1 coded name, 2 alias. */
int fen_mode_nommage(const fen_repres* f);

int table_edition_rapide(fen_repres* f, const point* position, const ii* table);
int action_edition_rapide(fen_repres* f, const point* position, const ii* action);
int index_edition_rapide(fen_repres* f, const point* position, const ii* index);
int colonne_edition_rapide(fen_repres* f, const point* position, const ii* colonne);
int connecteur_edition_rapide(fen_repres* f, const point* position, const ii* connecteur);
int connectivite_choisir_dlg(fen_repres* f, const point* position, const ii* direction);
int direction_edition_rapide(fen_repres* f, const point* position, const ii* direction);
int choix_edition_rapide(fen_repres* f, const point* position, const ii* choix);
/* The Comment tool's form: the occurrence's comment (`notice`) under the name the window shows
** for it.  2818 without opening anything when its concept keeps no comment. */
int commentaire_edition_rapide(fen_repres* f, const point* position, const ii* occ);

/* The Direction form's radio (14 "0, 1" .. 17 "1, N") for Min and Max texts, 0 for none. */
int32_t direction_radio_choisir(const char* min, const char* max);
/* The chooser's cell (0 "0,1" .. 4 "N,N") for Min and Max texts. */
int32_t connectivite_cellule_initiale(const char* min, const char* max);
