/*
** targets/db2m/db2_pages.cpp  --  qor_db2m's scope page: the host's users and their tables, views and
**                                procedures, and the sequences the library adds
**
** The scope page lists, per user, the schema's sequences as a class of its
** own (the host's list 3 of each user row), shown under the library's word
** "Sequence" in the page's class popup; the host enumerates and generates
** them like its own lists.  Without windows the procedure only builds the
** lists.
**
** Interface (db2_int.h):  db2_user_scope_proc
*/
#include "targets/db2m/db2_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"
#include "platform/base/sys_str.h"
#include "platform/base/vec.h"

#include <algorithm>

namespace {

enum : int32_t { I_TEMPORAIRES = 16, I_COLONNES_TEMP = 23 };

void activer(fenetre dlg, int32_t item, int etat)
{
    if (dlg && dlg_item_existe(dlg, item)) dlg_enable_item(dlg, item, etat);
}

}  // namespace

int32_t db2_user_scope_proc(cible_descripteur* d, fenetre dlg, fen_evt* e)
{
    if (e->w[0] == EV_ACTIVER) {
        activer(dlg, I_TEMPORAIRES, !d->gen_other_pass);
        activer(dlg, I_COLONNES_TEMP, !d->gen_other_pass);
        cible_classes_refaire(d, dlg);
    }
    /* Without windows the host builds its rows before the pages set their defaults. */
    if (e->w[0] == EV_ACTIVER || e->w[0] == EV_CREER)
        cible_sequences_construire(d, db2_attr(d->ctx, "repres_velq", "les_sequence"),
                                   db2_attr(d->ctx, "sequence", "le_user"), db2_attr(d->ctx, "sequence", "nom_code"));
    return 0;
}
