/*
** modeller/relational/action_index_obj.cpp  --  behaviour of actions and indexes: the double-click
**
** A double-click on an action or index row of a table box reaches the
** row's own concept before the table's (the box hands the message to the
** row first); answering it here opens the row's Quick Edit form instead of
** the table's.  The NewEra work mode edits its objects elsewhere: there the
** double-click is taken and does nothing.  Their other codes (triggers,
** screens, pages) are their behaviour's, in modeller/behaviour/relationnel.
**
** Interface (relationnel.h):  zoq_obj_action, zoq_obj_index
** Calls:  modeller/diagram/forms (the Quick Edit forms), modeller/behaviour/relationnel
*/
#include "modeller/relational/relationnel.h"

#include "modeller/behaviour/relationnel/comportement_relationnel.h"
#include "modeller/commands/commandes.h"
#include "modeller/diagram/forms/formes_rapides.h"
#include "modeller/diagram/graphics/graphique.h"

namespace {

using ouvreur = int (*)(fen_repres* f, const point* position, const ii* occ);

int double_clic(const ii* occ, intptr_t* message, ouvreur ouvrir)
{
    const auto* m = reinterpret_cast<const msg_point*>(message);
    if ((mode_travail & MODE_NEWERA) || !occ || ii_est_nul(occ) || !m->fen) return 1;
    ouvrir(m->fen, &m->pt_ecran, occ);
    return 1;
}

}  // namespace

int zoq_obj_action(const ii* occ, intptr_t* message)
{
    return message[0] == MSG_POINT_1 ? double_clic(occ, message, &action_edition_rapide) : action_comportement(occ, message);
}

int zoq_obj_index(const ii* occ, intptr_t* message)
{
    return message[0] == MSG_POINT_1 ? double_clic(occ, message, &index_edition_rapide) : index_comportement(occ, message);
}
