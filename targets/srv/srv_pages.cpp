/*
** targets/srv/srv_pages.cpp  --  qor_srv's hooks on the wizards' pages
**
** The forward-options page (dialog 21682) carries the library's own SQL
** options beside the host's; its defaults depend on the DBMS id.  Every
** procedure also runs with dialog 0 when a command has no windows: it then
** sets its defaults in the descriptor and touches no item.
**
** Interface (srv_int.h):  srv_main_forward_proc, srv_forward_option_proc,
**                         srv_reverse_option_proc, srv_synchro_option_proc
*/
#include "targets/srv/srv_int.h"

#include "platform/base/gui/dlg.h"

#include <iterator>

namespace {

enum : int32_t {
    I_NOM_PROPRIETAIRE = 5, I_ENTETES = 10, I_COMMENTAIRES = 11,
    I_DEFAUT = 21, I_PRINT = 22, I_BIND_DEFAULT = 23, I_BIND_RULE = 24, I_TYPES_USER = 25, I_INDEX_CLES = 26,
    I_SYNCHRO_DEFAUT = 19, I_RECREER = 20,
};

void cocher(fenetre dlg, int32_t item, int etat)
{
    if (dlg && dlg_item_existe(dlg, item)) dlg_set_porte(dlg, item, etat);
}

void activer(fenetre dlg, int32_t item, int etat)
{
    if (dlg && dlg_item_existe(dlg, item)) dlg_enable_item(dlg, item, etat);
}

/* The page's state for the DBMS id: the items and the options they stand for. */
void initialiser(srv_descripteur* sd, fenetre dlg)
{
    int32_t id = sd->d.dbms_id;
    if (id == 109) {
        activer(dlg, I_NOM_PROPRIETAIRE, 0);
        cocher(dlg, I_ENTETES, 0);
        activer(dlg, I_ENTETES, 0);
        activer(dlg, I_COMMENTAIRES, 0);
    }
    if (id == 109 || id == 120) {
        for (int32_t i : {I_BIND_DEFAULT, I_BIND_RULE, I_TYPES_USER}) {
            cocher(dlg, i, 0);
            activer(dlg, i, 0);
        }
        cocher(dlg, I_PRINT, 0);
        sd->sql_options &= ~(SRV_BIND_RULE | SRV_BIND_DEFAULT | SRV_PRINT | SRV_TOUS_TYPES_USER);
    } else {
        cocher(dlg, I_PRINT, 0);
        cocher(dlg, I_BIND_DEFAULT, 1);
        cocher(dlg, I_BIND_RULE, 1);
        cocher(dlg, I_TYPES_USER, 0);
        sd->sql_options |= SRV_BIND_RULE | SRV_BIND_DEFAULT;
        sd->sql_options &= ~(SRV_PRINT | SRV_TOUS_TYPES_USER);
    }
    if (dlg && dlg_item_existe(dlg, I_INDEX_CLES)) {
        dlg_montrer_item(dlg, I_INDEX_CLES, 0);
        dlg_set_porte(dlg, I_INDEX_CLES, 0);
    }
    sd->d.options2 |= CIBLE_OPT2_SANS_INDEX_CLE;
}

}  // namespace

int32_t srv_main_forward_proc(cible_descripteur* d, fenetre, fen_evt* e) { return cible_tsql_main_forward_proc(d, e); }

int32_t srv_forward_option_proc(cible_descripteur* d, fenetre dlg, fen_evt* e)
{
    static const cible_tsql_case CASES[] = {
        {I_PRINT, SRV_PRINT}, {I_BIND_DEFAULT, SRV_BIND_DEFAULT}, {I_BIND_RULE, SRV_BIND_RULE},
        {I_TYPES_USER, SRV_TOUS_TYPES_USER},
    };
    return cible_tsql_forward_option_proc(d, dlg, e, srv_de(d)->sql_options, CASES, std::size(CASES), I_DEFAUT, I_INDEX_CLES,
                                          [](cible_descripteur* x, fenetre f) { initialiser(srv_de(x), f); });
}

int32_t srv_reverse_option_proc(cible_descripteur* d, fenetre, fen_evt* e) { return cible_tsql_reverse_option_proc(d, e); }

int32_t srv_synchro_option_proc(cible_descripteur* d, fenetre dlg, fen_evt* e)
{
    srv_descripteur* sd = srv_de(d);
    return cible_tsql_synchro_option_proc(d, dlg, e, sd->recreer_tables, sd->synchro, I_SYNCHRO_DEFAUT, I_RECREER);
}
