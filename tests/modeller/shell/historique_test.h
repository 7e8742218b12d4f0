/*
** The newest step of a database's undo history, for tests that undo what a
** command they ran may have done: compared before and after the command,
** it tells whether the command left a step (an undo's own step counts).
*/
#pragma once

#include "repository/api/bd.h"
#include "repository/store/db.h"
#include "repository/store/db_corps.h"
#include "repository/store/db_trans.h"

/* The newest step of the history (0: none). */
inline db_objet derniere_etape(bd_base* b)
{
    db_contexte* c = b->bd;
    db_objet logs = db_brut<db_corps_trans>(c, c->trans_racine)->hvec_log;
    uint32_t nb = logs ? db_vec_get_nb(c, logs) : 0;
    db_objet l = 0;
    if (nb) db_vec_lire(c, logs, nb - 1, 1, &l);
    return l;
}
