/*
** repository/api/bd_progress_curseur.cpp  --  the busy cursor of short waits and the cursor of long SQL waits
**
** Short waits (releasing a database, a rollback) nest: the outermost one
** saves the cursor and the last one to end puts it back.
**
** Interface (bd.h):  bd_curseur_attente_debut, bd_curseur_attente_fin,
**                    bd_curseur_reinit, bd_curseur_charger, bd_wait_sql,
**                    bd_wait_sql_moteur
** Calls:  bd_progress_ihm (the window layer)
*/
#include "repository/api/bd.h"
#include "repository/api/bd_progress_ihm.h"

enum : int32_t { ATTENTE_LIBEREE = 2, ATTENTE_DEBUT = 8, ATTENTE_FIN = 10 };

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

int bd_wait_sql_moteur(contexte_module* ctx, db_attente* w, int commande, db_arg)
{
    /* The record's argument: the cursor bd_wait_sql saved (above bit 0) and its marker (bit 0). */
    bd_attente_sql a{ctx, 0, uint32_t(w->arg & 1), {0, 0}, uint32_t(w->arg >> 1)};
    if (commande == ATTENTE_DEBUT) {
        /* A statement run again before its wait ended keeps the cursor saved at the first start. */
        if (w->arg & 1) return 1;
        bd_wait_sql(&a, ATTENTE_DEBUT);
        w->arg = (db_arg(a.curseur_sauve) << 1) | (a.marque ? 1 : 0);
    } else if (commande == ATTENTE_FIN || commande == ATTENTE_LIBEREE) {
        if (w->arg & 1) bd_wait_sql(&a, ATTENTE_FIN);
        w->arg = 0;
    }
    return 1;
}
