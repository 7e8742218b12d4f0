/*
** modeller/diagram/menus/popup_schema.h  --  the right-click menus of the diagram windows
**
** A right-click opens the menu of what lies under the mouse (a table box, a
** connector, a choice, a label, a picture, a drawing, a free text, the stamp,
** or the empty sheet), trimmed for that object and that window; the command
** chosen runs on the object of that click.  The window procedure hands both
** events (48 request, 17 command) to schema_popup.
**
** Interface:  schema_popup, schema_popup_construire, schema_popup_desactiver,
**             popup_listes_get, popup_contexte_get, popup_table_ajouter,
**             popup_colonne_ajouter, popup_action_ajouter, connecteur_forme_appliquer,
**             connecteur_type_appliquer, popup_libelles_cacher
**   shared commands (popup_objet.cpp):  popup_objet_commande, popup_objet_type,
**             objet_couleur_editer, objet_drapeau_set
*/
#pragma once

#include "modeller/diagram/diagramme.h"
#include "platform/base/gui/gui_types.h"

/* What the latest popup request hit; the next command uses it. */
struct popup_contexte {
    point pt;                       /* drawing units */
    ii objet;                       /* the graphic occurrence hit, null when nothing */
    ii role;                        /* the occurrence it shows (rg_table, rg_connecteur ...) */
    uint32_t code;                  /* the role's concept number, 0 when nothing */
};

/* The items removed, disabled and check-marked for the latest request. */
struct popup_listes {
    uint32_t nb_enleves;
    int32_t enleves[7];
    uint32_t nb_inactifs;
    int32_t inactifs[5];
    uint32_t nb_marques;
    int32_t marques[4];
    int32_t menu;
};

/* Events 48 and 17 of a diagram window: 1 when handled. */
int schema_popup(fen_repres* f, fen_evt* e);
/* The menu a request at `pt` shows, with its submenus and trimmed (0 when
** the object gets none); the caller destroys it.  Sets the context. */
menu_h schema_popup_construire(fen_repres* f, const point& pt);
/* Disables, check-marks and removes the items of the lists, in that order. */
void schema_popup_desactiver(bd_base* base, menu_h menu, const popup_listes* listes);
const popup_listes& popup_listes_get();
const popup_contexte& popup_contexte_get();

/* The commands with a body of their own, each one undo step. */
void popup_table_ajouter(fen_repres* f, const point& pt, ii* table);
void popup_colonne_ajouter(fen_repres* f, const ii* boite);
void popup_action_ajouter(fen_repres* f, const ii* boite);
/* kind 0 angular, 2 curved, 1 right-angled */
void connecteur_forme_appliquer(fen_repres* f, const ii* ligne, uint32_t genre);
/* 0 regular, 1 join */
void connecteur_type_appliquer(fen_repres* f, const ii* ligne, uint32_t genre);
void popup_libelles_cacher(fen_repres* f, const ii* ligne);

/* ---- the commands every object's menu shares (popup_objet.cpp) ---------------- */

/* The action type of a menu item, 0 when the shared commands do not know it. */
int32_t popup_objet_type(int32_t id);
/* Event 17 on `objet` (a graphic occurrence, or null) at `pt`: 1 when handled. */
int popup_objet_commande(fen_repres* f, const fen_evt* e, const point& pt, const ii* objet);
/* The colour dialog on one colour attribute of the object's graphic occurrence
** (coul_bgd_acti: the flag inverted instead); one undo step. */
void objet_couleur_editer(fen_repres* f, const ii* objet, const meta_attr* a);
/* Writes a flag of the object's graphic occurrence when its concept answers
** `evenement` with non-zero; 1 when written. */
int objet_drapeau_set(bd_base* base, const meta_attr* a, uint32_t valeur, int evenement, const ii* objet);
