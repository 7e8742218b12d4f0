/*
** targets/common/cible_tsql_pages.cpp  --  the wizard pages' hooks the SQL Server and Sybase libraries share
**
** Syskeys are neither generated nor reversed by default; the forward-options
** page keeps the library's SQL options in step with its check boxes (the
** items and the option bits are the library's); the synchronisation page
** rebuilds no table through a temporary one unless asked.  Every procedure
** also runs with dialog 0 when a command has no windows.
**
** Interface (cible_tsql.h):  cible_tsql_main_forward_proc, cible_tsql_forward_option_proc,
**                            cible_tsql_reverse_option_proc, cible_tsql_synchro_option_proc
*/
#include "targets/common/cible_tsql.h"

#include "platform/base/gui/dlg.h"

namespace {

void cocher(fenetre dlg, int32_t item, int etat)
{
    if (dlg && dlg_item_existe(dlg, item)) dlg_set_porte(dlg, item, etat);
}

}  // namespace

int32_t cible_tsql_main_forward_proc(cible_descripteur* d, fen_evt* e)
{
    if (e->w[0] == EV_CREER) d->gen_flags &= ~cible_bit(CIBLE_SYSKEYS);
    return 0;
}

int32_t cible_tsql_forward_option_proc(cible_descripteur* d, fenetre dlg, fen_evt* e, uint32_t& sql_options,
                                       const cible_tsql_case* cases, size_t nb_cases, int32_t item_defaut,
                                       int32_t item_index_cles, void (*initialiser)(cible_descripteur*, fenetre))
{
    if (e->w[0] == EV_CREER) {
        initialiser(d, dlg);
        return 0;
    }
    if (e->w[0] != EV_ITEM || !dlg) return 0;
    const int32_t item = e->w[1];
    if (item == item_defaut) {
        initialiser(d, dlg);
    } else if (item == item_index_cles) {
        if (dlg_get_porte(dlg, item_index_cles)) d->options2 &= ~CIBLE_OPT2_SANS_INDEX_CLE;
        else d->options2 |= CIBLE_OPT2_SANS_INDEX_CLE;
    } else {
        for (size_t i = 0; i < nb_cases; i++) {
            if (cases[i].item != item) continue;
            if (dlg_get_porte(dlg, item)) sql_options |= cases[i].option;
            else sql_options &= ~cases[i].option;
            break;
        }
    }
    return 0;
}

int32_t cible_tsql_reverse_option_proc(cible_descripteur* d, fen_evt* e)
{
    if (e->w[0] == EV_CREER) d->rev.genres &= ~cible_bit(CIBLE_SYSKEYS);
    return 0;
}

int32_t cible_tsql_synchro_option_proc(cible_descripteur* d, fenetre dlg, fen_evt* e, int32_t& recreer_tables,
                                       int32_t& synchro, int32_t item_defaut, int32_t item_recreer)
{
    if (e->w[0] == EV_CREER) {
        cocher(dlg, item_recreer, 0);
        recreer_tables = 0;
        synchro = 1;
        d->rev.genres &= ~cible_bit(CIBLE_SYSKEYS);
        return 0;
    }
    if (e->w[0] != EV_ITEM || !dlg) return 0;
    if (e->w[1] == item_defaut) {
        cocher(dlg, item_recreer, 0);
        recreer_tables = 0;
    } else if (e->w[1] == item_recreer) {
        recreer_tables = dlg_get_porte(dlg, item_recreer);
    }
    return 0;
}
