/*
** modeller/reports/rapport_contenu_dlg.h  --  the Report Contents dialog
**
** Edits a record's content in place: which concepts and descriptors print,
** their order, their options and fonts.  Nothing to confirm: every change
** is made in the record's lists as it happens.
**
** Interface:  DLG_RAPPORT_CONTENU, rapport_contenu_dlg, rapport_contenu_proc, rapport_contenu_deplacer
*/
#pragma once

#include "modeller/reports/rapport.h"
#include "platform/base/gui/gui_types.h"

constexpr int32_t DLG_RAPPORT_CONTENU = 1000;

/* The modal dialog on the record; returns when it is closed. */
void rapport_contenu_dlg(rapport_params* p);
int rapport_contenu_proc(fenetre dlg, fen_evt* e);
/* Moves row `de` of the concept list (item 9) or of the shown descriptor
** list (item 18) to row `vers`, as a drag does. */
void rapport_contenu_deplacer(fenetre dlg, int32_t item, int32_t de, int32_t vers);
