/*
** modeller/commands/menu_etat_int.h  --  private to the menu state files
*/
#pragma once

#include "platform/base/erreur.h"
#include "platform/base/gui/gui_types.h"

#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"

struct fen_repres;

/* The submenu of `groupe` below `menu`; raises when the menu lacks it. */
menu_h sous_menu(menu_h menu, int32_t groupe);
/* The submenu of a command group of the diagram window menu; raises when missing. */
menu_h sous_menu_groupe(int32_t groupe);
/* True when the window's drawing control is the active one. */
bool dessin_actif(const fen_repres* f);

/* Runs a step whose failure (a missing menu or item) is dropped. */
template <class F>
void en_cadre(F f)
{
    erreur_ignorer(qor_ctx(), f);
}
