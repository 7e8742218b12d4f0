/*
** repository/api/bd_log_rollback.cpp  --  rollback of a named transaction, and the values of a failed one
**
** Every caught error inside a user action ends here, as does every
** transaction a failed end left aside: the engine levels are cancelled from
** the innermost to the top-level one, whatever state the transaction was in.
**
** Interface (bd.h):  bd_log_rollback, ph_bd_log_rollback, bd_log_rollback_refresh,
**                    bd_set_consult_erreur, bd_log_undo_pii, bd_log_undo_pii_statut
** Interface (bd_log_int.h):  bd_log_annuler_niveaux, bd_log_refresh_partage
** Calls:  repository/store (db_trans_annuler), the multi-user storage (its refresh), occurrence access, dirty sets, progress
**         (busy cursor), traps
*/
#include "repository/api/bd.h"
#include "repository/api/bd_log_int.h"
#include "repository/api/bd_occ_int.h"
#include "repository/sql/multiuser/xvq.h"
#include "repository/store/db_trans.h"

#include "platform/base/erreur.h"

void bd_log_annuler_niveaux(bd_base* base, db_contexte* depuis)
{
    db_contexte* c = depuis;
    while (c && c != base->racine && c->trans_courante != c->trans_racine) c = db_trans_annuler(c);
    base->bd = base->racine;
    base->trans_echec = nullptr;
    base->trans_profondeur = 0;
}

void bd_log_rollback(bd_base* base)
{
    if (!base) return;
    data_base_switch(base);
    bd_trap_base(base, BD_TRAP_ROLLBACK);
}

void ph_bd_log_rollback(bd_base* base)
{
    if (!base || base->trans_etat == BD_ETAT_AUCUNE) return;
    contexte_module* ctx = base->ctx;
    bd_contexte* bd = bd_contexte_de(ctx);
    bool curseur = base->trans_etat > BD_ETAT_MOTEUR;
    if (curseur) bd_curseur_attente_debut(ctx);
    /* In state 8 the failed transaction is aside; the current context is its parent. */
    db_contexte* a_annuler = base->trans_etat == BD_ETAT_ECHEC && base->trans_echec ? base->trans_echec : base->bd;
    /* A chunk use the storage lost belonged to the work now given up: the next transaction
    ** may commit. */
    if (xvq_contexte* s = bd_partage_session(base)) s->etat->base->flags &= uint16_t(~XSF_CTRL_ROLLBACK);
    bd_log_annuler_niveaux(base, a_annuler);
    base->trans_etat = BD_ETAT_AUCUNE;
    base->trans_rejeu = 0;
    if (bd->nb_trans_ouvertes) --bd->nb_trans_ouvertes;
    bd->chargement = 0;
    bd->trans.premiere_passe = nullptr;
    bd->trans.arg_premiere_passe = nullptr;
    /* A repair a nested end left for the outermost one goes with the transaction. */
    bd->trans.reparer = nullptr;
    bd->trans.arg_reparer = nullptr;
    bd_dirty_exit(base);
    if (curseur) bd_curseur_attente_fin(ctx);
}

uint32_t bd_log_refresh_partage(bd_base* base)
{
    xvq_contexte* s = bd_partage(base);
    if (!s) return 0;
    uint32_t applique = 0;
    for (;;) {
        try {
            erreur_cadre cadre(base->ctx);
            bd_trans_ouvrir(base);
            base->trans_etat = BD_ETAT_COMMIT;
            applique = uint32_t(db_xvq_refresh(s, 0));
            break;
        } catch (const erreur_qor& e) {
            ph_bd_log_rollback(base);
            if (!xvq_est_erreur(s, e, RDBMS_ERR_SERIALISATION)) throw;
        }
    }
    ph_bd_log_rollback(base);
    /* Written in the database's own level, with no transaction of this layer open. */
    db_xvq_racine_lire(s);
    return applique;
}

void bd_log_rollback_refresh(bd_base* base)
{
    bd_log_rollback(base);
    /* A database in memory has no other connection whose changes it would read. */
    if (!base || !base->partage) return;
    bd_progress_garde progress(base->ctx, BD_TXT_REFRESH, 0, 0);
    bd_log_refresh_partage(base);
    bd_contexte* bd = bd_contexte_de(base->ctx);
    if (base->refresh_attente) {
        base->refresh_attente = 0;
        if (bd->nb_refresh) --bd->nb_refresh;
    }
}

uint32_t bd_set_consult_erreur(bd_base* base, uint32_t nouvelles)
{
    if (!base || base->trans_etat != BD_ETAT_ECHEC || !base->trans_echec) return 0;
    data_base_switch(base);
    uint32_t avant = base->bd == base->trans_echec ? 1 : 0;
    base->bd = nouvelles ? base->trans_echec : base->racine;
    return avant;
}

void bd_log_undo_pii(bd_base* base, const ii* occ)
{
    data_base_switch(base);
    bd_log_undo_pii_statut(base, occ, bd_log_get_statut(base, occ));
}

void bd_log_undo_pii_statut(bd_base* base, const ii* occ, uint32_t statut)
{
    data_base_switch(base);
    switch (statut) {
    case BD_STATUT_CREE:
        bdut_detruire(base, occ);
        break;
    case BD_STATUT_DETRUIT:
        raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION, "a destroyed occurrence cannot be given back here");
    case BD_STATUT_MODIFIE: {
        const meta_comp* comp = bd_comp_objet(base, occ->objet);
        for (const meta_attr* a : comp->ppmattr) {
            if (!a->tool_filter || (a->sequence & 0x01)) continue;
            bd_valeur v{};
            bd_log_consulter_pii(base, occ, a, &v);
            bd_valeur ancienne{};
            bd_new_from_old(base->ctx, &ancienne, &v);
            bd_mem_incr_decr(base->ctx, &v, 0);
            if (v.flags & BD_VAL_CHANGE) bdut_modifier(base, occ, a, &ancienne);
            else bd_mem_incr_decr(base->ctx, &ancienne, 0);
        }
        break;
    }
    default:
        break;
    }
}
