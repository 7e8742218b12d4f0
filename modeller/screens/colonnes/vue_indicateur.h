/*
** modeller/screens/colonnes/vue_indicateur.h  --  the "View" indicator of table, column and action pages
**
** Pages of a table and of what belongs to it (columns, actions) show whether
** the table is a view: a set, disabled check box and its label appear, and
** the field beside them is shortened to make room.  The table pages and the
** column pages share this rule.
**
** Interface:  vue_indicateur_maj, vue_table_de_page
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

/* The table the page's primary occurrence is, or belongs to (its `le_table`
** under the unified attribute name); false and a null *table when none. */
bool vue_table_de_page(fenetre page, ii* table);

/*
** vue_indicateur_maj -- show or hide the "View" indicator of a page.
**
**   page       the page dialog
**   coche      the "View" check box (shown, set and disabled for a view)
**   libelle    its label, shown and hidden with it
**   champ      with `deplacer`: the item shortened for a view (its right edge
**              200 pixels left of the check box) ...
**   repere     ... and otherwise given the right edge of this item
**   deplacer   nonzero to move `champ`; zero where the page has no such item
**
** Does nothing to the items' values beyond the check box's state: the check
** box is no field of the screen on the pages of columns and actions.  A page's
** template has the check box and its label hidden and `champ` at its full
** width: a table that is no view then leaves the page as it is.
** Answers 1 when the page's table is a view, else 0.
*/
int vue_indicateur_maj(fenetre page, int32_t coche, int32_t libelle, int32_t champ, int32_t repere, int deplacer);
