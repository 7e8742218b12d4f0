/*
** targets/syb/syb_pages.cpp  --  qor_syb's hooks on the wizards' pages
**
** The forward-options page (dialog 21682) carries the library's own SQL
** options beside the host's, the same for every Sybase version.  Every
** procedure also runs with dialog 0 when a command has no windows: it then
** sets its defaults in the descriptor and touches no item.
**
** Interface (syb_int.h):  syb_main_forward_proc, syb_forward_option_proc,
**                         syb_reverse_option_proc, syb_synchro_option_proc
*/
#include "targets/syb/syb_int.h"

#include "platform/base/gui/dlg.h"

#include <iterator>

namespace {

enum : int32_t {
    I_DEFAUT = 21, I_PRINT = 22, I_BIND_DEFAULT = 23, I_BIND_RULE = 24, I_BIND_MESSAGE = 25, I_TYPES_USER = 26,
    I_INDEX_CLES = 27, I_SYNCHRO_DEFAUT = 19, I_RECREER = 20,
};

void cocher(fenetre dlg, int32_t item, int etat)
{
    if (dlg && dlg_item_existe(dlg, item)) dlg_set_porte(dlg, item, etat);
}

/* The page's defaults: the bind statements on, print statements, user types for every domain and
** indexes of their own for key combinations off. */
void initialiser(syb_descripteur* sd, fenetre dlg)
{
    cocher(dlg, I_PRINT, 0);
    for (int32_t i : {I_BIND_DEFAULT, I_BIND_RULE, I_BIND_MESSAGE}) cocher(dlg, i, 1);
    cocher(dlg, I_TYPES_USER, 0);
    cocher(dlg, I_INDEX_CLES, 0);
    sd->sql_options |= SYB_BIND_RULE | SYB_BIND_DEFAULT | SYB_BIND_MESSAGE;
    sd->sql_options &= ~(SYB_PRINT | SYB_TOUS_TYPES_USER);
    sd->d.options2 |= CIBLE_OPT2_SANS_INDEX_CLE;
}

}  // namespace

int32_t syb_main_forward_proc(cible_descripteur* d, fenetre, fen_evt* e) { return cible_tsql_main_forward_proc(d, e); }

int32_t syb_forward_option_proc(cible_descripteur* d, fenetre dlg, fen_evt* e)
{
    static const cible_tsql_case CASES[] = {
        {I_PRINT, SYB_PRINT}, {I_BIND_DEFAULT, SYB_BIND_DEFAULT}, {I_BIND_RULE, SYB_BIND_RULE},
        {I_BIND_MESSAGE, SYB_BIND_MESSAGE},
        {I_TYPES_USER, SYB_TOUS_TYPES_USER},
    };
    return cible_tsql_forward_option_proc(d, dlg, e, syb_de(d)->sql_options, CASES, std::size(CASES), I_DEFAUT, I_INDEX_CLES,
                                          [](cible_descripteur* x, fenetre f) { initialiser(syb_de(x), f); });
}

int32_t syb_reverse_option_proc(cible_descripteur* d, fenetre, fen_evt* e) { return cible_tsql_reverse_option_proc(d, e); }

int32_t syb_synchro_option_proc(cible_descripteur* d, fenetre dlg, fen_evt* e)
{
    syb_descripteur* sd = syb_de(d);
    return cible_tsql_synchro_option_proc(d, dlg, e, sd->recreer_tables, sd->synchro, I_SYNCHRO_DEFAUT, I_RECREER);
}
