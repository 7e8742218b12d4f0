/*
** repository/api/bd_progress_curseur.cpp  --  the busy cursor of short waits and the cursor of long SQL waits
**
** Short waits (releasing a database, a rollback) nest: the outermost one
** saves the cursor and the last one to end puts it back.
**
** Interface (bd.h):  bd_curseur_attente_debut, bd_curseur_attente_fin,
**                    bd_curseur_reinit, bd_curseur_charger, bd_wait_sql
** Calls:  bd_progress_ihm (the window layer)
*/
#include "repository/api/bd.h"
#include "repository/api/bd_progress_ihm.h"

enum : int32_t { ATTENTE_DEBUT = 8, ATTENTE_FIN = 10 };

void bd_curseur_attente_debut(contexte_module* ctx)
{
    bd_progress_etat& p = bd_contexte_de(ctx)->progress;
    if (p.attente_profondeur++ == 0) {
        const bd_progress_ihm& ihm = bd_progress_ihm_courante();
        p.attente_sauve = ihm.curseur_get(ctx);
        ihm.curseur_set(ctx, ihm.curseur_occupe(ctx));
    }
}

void bd_curseur_attente_fin(contexte_module* ctx)
{
    bd_progress_etat& p = bd_contexte_de(ctx)->progress;
    if (p.attente_profondeur == 0) return;
    if (--p.attente_profondeur == 0) bd_progress_ihm_courante().curseur_set(ctx, p.attente_sauve);
}

void bd_curseur_reinit(contexte_module* ctx)
{
    bd_contexte_de(ctx)->progress.attente_profondeur = 0;
    bd_progress_ihm_courante().curseur_normal_set(ctx);
}

void bd_curseur_charger(contexte_module* ctx)
{
    bd_contexte_de(ctx)->progress.curseur_sql = bd_progress_ihm_courante().curseur_load(ctx, 1600);
}

uint32_t bd_wait_sql(bd_attente_sql* attente, int32_t evenement)
{
    contexte_module* ctx = attente->ctx;
    const bd_progress_ihm& ihm = bd_progress_ihm_courante();
    if (evenement == ATTENTE_DEBUT) {
        uint32_t sql = bd_contexte_de(ctx)->progress.curseur_sql;
        attente->curseur_sauve = ihm.curseur_get(ctx);
        /* Already shown by an outer wait, which will put the cursor back itself. */
        attente->marque = attente->curseur_sauve == sql ? 0 : 1;
        if (attente->marque) ihm.curseur_set(ctx, sql);
    } else if (evenement == ATTENTE_FIN) {
        if (attente->marque) ihm.curseur_set(ctx, attente->curseur_sauve);
    }
    return 1;
}
