/*
** platform/base/gui/fen_requetes.cpp  --  the object path and help context questions
**
** Interface (fen_requetes.h):  fen_chemin_objet, fen_aide_contexte
*/
#include "platform/base/gui/fen_requetes.h"
#include "platform/base/gui/fen.h"

int fen_chemin_objet(fenetre f, uint32_t niveau, const char* chemin, str_dyn sortie)
{
    fen_evt e;
    e.w[0] = EV_CHEMIN_OBJET;
    e.w[1] = intptr_t(niveau);
    // The path goes as a bare address with no copy made here.
    e.w[2] = reinterpret_cast<intptr_t>(chemin);
    e.w[3] = intptr_t(sortie);
    return fm_send(f, &e);
}

int32_t fen_aide_contexte(fenetre f, int32_t item, int32_t menu_id)
{
    fen_evt e;
    e.w[0] = EV_AIDE_CONTEXTE;
    e.w[1] = item;
    e.w[2] = menu_id;
    // The window writes the context into w[3] of this same event, so that word counts only after
    // an answer of exactly 1.
    return fm_send(f, &e) == 1 ? int32_t(e.w[3]) : 0;
}
