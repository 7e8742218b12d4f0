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

void suivre(syb_descripteur* sd, fenetre dlg, int32_t item, uint32_t bit)
{
    if (dlg_get_porte(dlg, item)) sd->sql_options |= bit;
    else sd->sql_options &= ~bit;
}

}  // namespace

int32_t syb_main_forward_proc(cible_descripteur* d, fenetre, fen_evt* e)
{
    if (e->w[0] == EV_CREER) d->gen_flags &= ~cible_bit(CIBLE_SYSKEYS);
    return 0;
}

int32_t syb_forward_option_proc(cible_descripteur* d, fenetre dlg, fen_evt* e)
{
    syb_descripteur* sd = syb_de(d);
    if (e->w[0] == EV_CREER) {
        initialiser(sd, dlg);
        return 0;
    }
    if (e->w[0] != EV_ITEM || !dlg) return 0;
    switch (e->w[1]) {
    case I_DEFAUT:
        initialiser(sd, dlg);
        break;
    case I_PRINT: suivre(sd, dlg, I_PRINT, SYB_PRINT); break;
    case I_BIND_DEFAULT: suivre(sd, dlg, I_BIND_DEFAULT, SYB_BIND_DEFAULT); break;
    case I_BIND_RULE: suivre(sd, dlg, I_BIND_RULE, SYB_BIND_RULE); break;
    case I_BIND_MESSAGE: suivre(sd, dlg, I_BIND_MESSAGE, SYB_BIND_MESSAGE); break;
    case I_TYPES_USER: suivre(sd, dlg, I_TYPES_USER, SYB_TOUS_TYPES_USER); break;
    case I_INDEX_CLES:
        if (dlg_get_porte(dlg, I_INDEX_CLES)) d->options2 &= ~CIBLE_OPT2_SANS_INDEX_CLE;
        else d->options2 |= CIBLE_OPT2_SANS_INDEX_CLE;
        break;
    default:
        break;
    }
    return 0;
}

int32_t syb_reverse_option_proc(cible_descripteur* d, fenetre, fen_evt* e)
{
    if (e->w[0] == EV_CREER) d->rev.genres &= ~cible_bit(CIBLE_SYSKEYS);
    return 0;
}

int32_t syb_synchro_option_proc(cible_descripteur* d, fenetre dlg, fen_evt* e)
{
    syb_descripteur* sd = syb_de(d);
    if (e->w[0] == EV_CREER) {
        cocher(dlg, I_RECREER, 0);
        sd->recreer_tables = 0;
        sd->synchro = 1;
        d->rev.genres &= ~cible_bit(CIBLE_SYSKEYS);
        return 0;
    }
    if (e->w[0] != EV_ITEM || !dlg) return 0;
    if (e->w[1] == I_SYNCHRO_DEFAUT) {
        cocher(dlg, I_RECREER, 0);
        sd->recreer_tables = 0;
    } else if (e->w[1] == I_RECREER) {
        sd->recreer_tables = dlg_get_porte(dlg, I_RECREER);
    }
    return 0;
}
