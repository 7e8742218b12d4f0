/*
** platform/base/gui/menu.h  --  menus (bars, submenus, context menus) and toolbars
**
** A menu is a list of items {id, text, enabled, checked, extra word} and
** separators; an item may carry a submenu.  A command id's high byte names
** its submenu's group (the command id with its low byte cleared is the
** submenu's resource id), and menu templates are compiled resources found
** by module and id.  Operations by id search the submenus too.
**
** Interface:  menu_get, menu_creer_avec_texte, menu_detruire, menu_ajouter,
**             menu_enlever, menu_retirer, menu_valid_id, menu_existe, menu_activer,
**             menu_est_actif, menu_activer_tous_les_item, menu_marquer,
**             menu_est_marque, menu_get_menu, menu_set_menu, menu_get_style,
**             menu_get_extra, menu_set_extra, menu_get_nb_item, menu_get_id,
**             menu_get_texte, menu_set_texte, fen_menu_contexte,
**             fen_tooltip_from_menu, menu_modele, toolbar_*
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "platform/base/vqbs.h"

#include <string>
#include <vector>

/* Item kinds of menu_ajouter. */
enum : int { MENU_ITEM = 1, MENU_SEPARATEUR = 2 };

/* Style bits of menu_get_style. */
enum : uint32_t {
    MENU_STYLE_INACTIF = 0x1,
    MENU_STYLE_SEPARATEUR = 0x2,
    MENU_STYLE_POPUP = 0x4,       /* the item carries a submenu */
    MENU_STYLE_MARQUE = 0x8,
};

/* A menu template: items in order; an item with children is a submenu whose
** group is `id`. */
struct menu_modele {
    int32_t id = 0;
    int genre = MENU_ITEM;
    std::string texte;
    bool inactif = false, coche = false;
    std::vector<menu_modele> enfants;
};

/* Registers a template for (module, id) and loads menus from bytes
** compiled by the resource compiler ("MNU1", or "MNU2" for a titled menu,
** whose title becomes the root's `texte`). */
void menu_modele_enregistrer(void* module, int32_t id, const menu_modele& m);
int menu_modele_decoder(const uint8_t* octets, size_t taille, menu_modele* m);

/* Loads menu resource `id` of `module` (null: the main program). */
int menu_get(contexte_module* ctx, menu_h* menu, void* module, int32_t id);
/* An empty menu titled `texte`. */
int menu_creer_avec_texte(contexte_module* ctx, menu_h* menu, const char* texte, int options);
void menu_detruire(menu_h menu);

/* Inserts at `position` (-1: the end) an item or a separator. */
void menu_ajouter(menu_h menu, int position, int32_t id, int genre, int coche, const char* texte,
                  menu_h sous_menu = 0, intptr_t extra = 0);
/* Removes the item `id` (a submenu item goes with its submenu). */
int menu_enlever(menu_h menu, int32_t id);
/* Removes the item at `position` of this menu. */
int menu_retirer(menu_h menu, int position);
int menu_valid_id(menu_h menu, int32_t id);
/* 1 while the menu exists (a submenu goes with the item that held it). */
int menu_existe(menu_h menu);
void menu_activer(menu_h menu, int32_t id, int actif);
int menu_est_actif(menu_h menu, int32_t id);
/* Enables or disables every item of the submenu of `groupe`. */
void menu_activer_tous_les_item(menu_h menu, int32_t groupe, int actif);
void menu_marquer(menu_h menu, int32_t id, int coche);
int menu_est_marque(menu_h menu, int32_t id);
/* The submenu standing for `groupe` (id with the low byte cleared). */
int menu_get_menu(menu_h menu, int32_t groupe, menu_h* sous_menu);
/* Hangs `sous_menu` under the item `id`. */
int menu_set_menu(menu_h menu, int32_t id, menu_h sous_menu);
uint32_t menu_get_style(menu_h menu, int32_t id);
intptr_t menu_get_extra(menu_h menu, int32_t id);
void menu_set_extra(menu_h menu, int32_t id, intptr_t extra);
/* Items of this menu (not of its submenus), by position. */
int menu_get_nb_item(menu_h menu);
int32_t menu_get_id(menu_h menu, int position);
int menu_get_texte(menu_h menu, int32_t id, char* tampon, size_t taille);
void menu_set_texte(menu_h menu, int32_t id, const char* texte);

/* Shows `menu` as a context menu at `pos` (pixels of the screen; null: the
** mouse) and sends EV_POPUP_COMMANDE {17, item, chosen id} to `f`; answers
** the chosen id, 0 when none was chosen. */
int32_t fen_menu_contexte(fenetre f, int32_t item, const point* pos, int options, menu_h menu, int options2);
/* The tooltip of a toolbar button: the text of its menu item, without the
** '&' marks and the shortcut, into the event's buffer (w3, size w4). */
int fen_tooltip_from_menu(fenetre f, fen_evt* e);

/* ---- toolbars ---------------------------------------------------------- */

enum : uint32_t { TOOLBAR_ACTIF = 0x4, TOOLBAR_COCHE = 0x1 };

/* The desktop's toolbar with buttons for `ids` (0 ends the list when nb < 0). */
int toolbar_create_default(contexte_module* ctx, toolbar_h* tb, const int32_t* ids, int nb = -1);
void toolbar_detruire(toolbar_h tb);
void toolbar_montrer(toolbar_h tb, int montrer);
int toolbar_est_montre(toolbar_h tb);
int toolbar_get_nb_item(toolbar_h tb);
int32_t toolbar_get_id(toolbar_h tb, int position);
/* Sets the bits of `masque` to `etat` (TOOLBAR_ACTIF enabled). */
void toolbar_set_etat(toolbar_h tb, int32_t id, uint32_t masque, uint32_t etat);
uint32_t toolbar_get_etat(toolbar_h tb, int32_t id);
/* Adds a strip of square button images (height x height each). */
int toolbar_add_bitmap(toolbar_h tb, uint32_t pixmap);
void toolbar_add_items(toolbar_h tb, const int32_t* ids, int nb, uint32_t style);
