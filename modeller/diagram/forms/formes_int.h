/*
** modeller/diagram/forms/formes_int.h  --  private to the forms: the procedures of the forms with
**                                          behaviour of their own, and the name attributes of a window
*/
#pragma once

#include "modeller/diagram/forms/formes_rapides.h"

#include "platform/base/gui/gui_types.h"

namespace fqr {

/* The attribute the window names occurrences of `comp` with (nom, nom_code or alias). */
const meta_attr* nom_fenetre(const fen_repres* f, const char* comp);

int colonne_edition_proc(fenetre dlg, fen_evt* e);
/* Asks for columns of the edited column's table and inserts their names at the caret of `item`. */
void noms_colonnes_coller(fenetre dlg, int32_t item);
int direction_edition_proc(fenetre dlg, fen_evt* e);
int connectivite_proc(fenetre dlg, fen_evt* e);
/* The window and direction the chooser opening now draws for (null after). */
void chooser_fenetre_poser(fen_repres* f, const ii* direction);

}  // namespace fqr
