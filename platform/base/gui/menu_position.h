/*
** platform/base/gui/menu_position.h  --  where an item stands in its menu, and taking a submenu off
**
** Menus that change with the program's mode move whole submenus: a submenu
** is taken off the bar while a mode is on and put back, at the same place,
** when it ends.  These two operations complete menu.h for that.
**
** Interface:  menu_get_no_item, menu_detacher
** Raises:     ERR_PRECONDITION (menu_get_no_item) for an item the menu lacks.
*/
#pragma once

#include "platform/base/gui/gui_types.h"

/* The position of item `id` in the menu that holds it (the menu or one of
** its submenus), counting separators. */
int menu_get_no_item(menu_h menu, int32_t id);

/* Removes item `id` but keeps its submenu, which the caller then owns
** (menu_ajouter puts it back; menu_detruire frees it).  Answers the
** submenu, 0 when the item is missing or carries none (nothing changes). */
menu_h menu_detacher(menu_h menu, int32_t id);
