/*
** platform/base/gui/menu_position.cpp  --  positions of items, detaching a submenu
**
** Interface (menu_position.h):  menu_get_no_item, menu_detacher
*/
#include "platform/base/gui/menu_position.h"
#include "platform/base/gui/gui_int.h"
#include "platform/base/erreur.h"

using namespace gui;

// Finds an item by id anywhere in a menu tree, then works on the menu that directly holds it,
// either to give the item's position there, separators included, or to remove the item while
// keeping its submenu.
int menu_get_no_item(menu_h menu, int32_t id)
{
    menu_h contenant = 0;
    menu_item* i = menu_item_trouver(menu, id, &contenant);
    if (!i) raise_erreur_avec_msg(nullptr, ERR_PRECONDITION, "menu item", std::to_string(id).c_str());
    return int(i - men(contenant).items.data());
}

menu_h menu_detacher(menu_h menu, int32_t id)
{
    menu_h contenant = 0;
    menu_item* i = menu_item_trouver(menu, id, &contenant);
    if (!i || !i->sous_menu) return 0;
    // Read before the erase invalidates `i`. The submenu's record stays in the table, so the
    // caller must attach or destroy it.
    menu_h sous = i->sous_menu;
    menu_rec& r = men(contenant);
    r.items.erase(r.items.begin() + (i - r.items.data()));
    be().menu_maj(r);
    /* The bar the changed menu hangs from redraws too. */
    for (auto& [h, m] : k().menus)
        if (m->fen)
            for (auto& x : m->items)
                if (x.sous_menu == contenant) be().menu_maj(*m);
    return sous;
}
