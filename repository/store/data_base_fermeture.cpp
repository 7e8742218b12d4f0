/*
** repository/store/data_base_fermeture.cpp  --  the task that closes what transactions are left open
**
** Reading a repository opens an engine transaction, and a shared database's
** refresh task only marks a refresh due: what other sessions committed is
** read back at the next rollback with refresh.  This task, started at
** bd_init, runs when the message loop is idle (never from working code's
** task_next): it rolls back what is open, carries out the pending refreshes,
** and goes over the databases again while its last pass met one, since a
** refresh may meet more work.  A database whose named transaction is under way
** belongs to working code further down the stack (a dry loop or a dialog
** pumping messages): it is left alone.  A refresh that finds the shared
** connection lost releases it (the program's active connection, through the
** storage table, since this layer may not call the connection's) and the pass
** starts over on the databases left: nothing will ever reach that server again,
** and a lost connection kept open would fail at every refresh.
**
** Interface (data_base.h):  data_base_close_all_trans
** Calls:  repository/api (bd_log_rollback, bd_log_rollback_refresh), the storage table
**         (data_base_stockage.h), platform/base (task)
*/
#include "repository/store/data_base.h"
#include "repository/api/bd.h"
#include "repository/store/data_base_int.h"
#include "repository/store/data_base_stockage.h"

#include "platform/base/erreur.h"
#include "platform/base/task.h"

namespace {

/* The mode word the task declares: idle only, set by the procedure itself. */
constexpr uint32_t MODE_FERMETURE = TASK_MODE_PROPRE | TASK_MODE_REPOS;

bool en_cours(const bd_base* b)
{
    return b->trans_etat >= BD_ETAT_NOMMEE && b->trans_etat < BD_ETAT_ECHEC;
}

bool encore_ouvert(const bd_contexte* bd)
{
    return bd->nb_trans_ouvertes || bd->nb_refresh;
}

void remettre_courante(contexte_module* ctx, bd_base* avant)
{
    if (avant) data_base_switch(avant);
    else data_base_courante_effacer(ctx);
}

bool ouverte(contexte_module* ctx, const bd_base* b)
{
    for (uint32_t i = 0, n = data_base_nb(ctx); i < n; ++i)
        if (data_base_de(ctx, i) == b) return true;
    return false;
}

/* The pending refresh carried out; false when it found the connection lost. */
bool rafraichir(bd_contexte* bd, bd_base* b)
{
    try {
        bd_log_rollback_refresh(b);
    } catch (...) {
        /* Not tried again at every idle pass (a failing server would raise at
        ** each): the refresh task marks it due again. */
        if (b->refresh_attente) {
            b->refresh_attente = 0;
            if (bd->nb_refresh) --bd->nb_refresh;
        }
        if (!data_base_connexion_perdue(b)) throw;
    }
    return !data_base_connexion_perdue(b);
}

/* The program's active connection goes through its own layer, which forgets it. */
void liberer_perdue(bd_base* b)
{
    const bd_stockage* st = bd_stockage_de(b->ctx);
    if (st && st->connexion_liberer) st->connexion_liberer(b);
    else data_base_liberer(b);
}

void fermer_tout(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_ou_nul(ctx);
    /* Most idle passes find nothing open: two counters answer. */
    if (!bd || !bd->bases || !encore_ouvert(bd)) return;
    bd_base* avant = data_base_courante(ctx);
    a_la_sortie remettre([ctx, &avant] { remettre_courante(ctx, avant); });
    while (encore_ouvert(bd)) {
        bool refresh = false, perdue = false;
        /* Released databases leave the vector: its count is read again each turn. */
        for (uint32_t i = data_base_nb(ctx); i-- > 0 && !perdue;) {
            if (i >= data_base_nb(ctx)) continue;
            bd_base* b = data_base_de(ctx, i);
            if (en_cours(b)) continue;
            if (b->trans_etat != BD_ETAT_AUCUNE) bd_log_rollback(b);
            if (!b->refresh_attente) continue;
            refresh = true;
            if (rafraichir(bd, b)) continue;
            perdue = true;
            remettre_courante(ctx, avant);
            liberer_perdue(b);
            /* The release made the first database left current when it took the one before. */
            if (avant && !ouverte(ctx, avant)) avant = data_base_courante(ctx);
        }
        remettre_courante(ctx, avant);
        if (!refresh) break;
    }
}

} // namespace

intptr_t data_base_close_all_trans(task_rec* tache, int32_t commande, const intptr_t*)
{
    switch (commande) {
    case TASK_DECLARER: tache->mode = MODE_FERMETURE; break;
    case TASK_EXECUTER: fermer_tout(tache->ctx); break;
    default: break;
    }
    return 0;
}
