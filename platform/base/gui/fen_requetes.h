/*
** platform/base/gui/fen_requetes.h  --  questions the window library asks a window
**
** Two events ask a window for something rather than tell it:
**   EV_CHEMIN_OBJET (77)  a textual reference to one of the objects the
**                         window shows, by a path of segments: words
**                         {77, level, path text (null reads as empty),
**                         output dynamic text}.  A window that answers 1
**                         wrote its answer into the output.
**   EV_AIDE_CONTEXTE (78) the help context of a popup menu entry of a
**                         dialog item: words {78, item, menu id, context};
**                         a window that answers 1 put the context in w3.
** Windows that do not know the question answer 0, as for any event.
**
** Interface:  EV_CHEMIN_OBJET, EV_AIDE_CONTEXTE, fen_chemin_objet, fen_aide_contexte
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "platform/base/str_dyn.h"
#include "platform/base/vqbs.h"

enum : int {
    EV_CHEMIN_OBJET = 77,
    EV_AIDE_CONTEXTE = 78,
};

/* Asks `f` for the object at `chemin`; answers the window's answer (1 when
** `sortie` received the reference). */
int fen_chemin_objet(fenetre f, uint32_t niveau, const char* chemin, str_dyn sortie);

/* Asks `f` for the help context of entry `menu_id` of the popup item
** `item`; answers the context, 0 when the window has none. */
int32_t fen_aide_contexte(fenetre f, int32_t item, int32_t menu_id);
