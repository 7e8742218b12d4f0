/*
** repository/api/bd_log_revert.cpp  --  undo, redo and the end of the history
**
** The engine keeps the logs of the last committed transactions (five for a
** repository database); undo and redo each replay one log in a transaction
** of their own, which the end commits without triggers or validation, so
** that the windows hear of the change through trap 35 like any other.
**
** Interface (bd.h):  bd_log_undo, bd_log_redo, ph_bd_log_undo, ph_bd_log_redo,
**                    bd_log_revert_possible, bd_log_reset, ph_bd_log_reset
** Calls:  repository/store (db_trans_revert, db_trans_compter_revert,
**         db_trans_liberer_logs), progress, traps, bdvq (a refusal told to the user),
**         the multi-user storage (the locks of other sessions)
*/
#include "repository/api/bd.h"
#include "repository/api/bd_log_int.h"
#include "repository/api/bdvq.h"
#include "repository/sql/multiuser/xvq.h"
#include "repository/store/db_trans.h"
#include "repository/store/vq.h"

#include "platform/base/erreur.h"

namespace {

/* A chunk of `chunks` whose lock another session of a shared database holds, noted as the one
** that refused; 0 none.  The storage would refuse the replay's commit for it, too late: the
** step is out of the history by then. */
int32_t refus_verrou(bd_base* base, const std::vector<db_objet>& chunks)
{
    xvq_contexte* s = bd_partage_session(base);
    if (!s || !s->etat->base->uid) return 0;
    for (db_objet chunk : chunks) {
        uint32_t cle = xvq_chunk_cle(s, chunk);
        if (cle == 1) continue;
        uint32_t detenteur = db_xvq_chunk_locker_uid(s, cle);
        if (!detenteur || detenteur == s->etat->base->uid) continue;
        vq_chunk_refuse_poser(base->racine, chunk);
        return s->rappels && s->rappels->err_chunk_verrouille ? s->rappels->err_chunk_verrouille
                                                               : int32_t(BD_ERR_VERROUILLE);
    }
    return 0;
}

bool revertible(bd_base* base, uint32_t direction)
{
    uint32_t normaux = 0, annules = 0;
    db_trans_compter_revert(base->racine, &normaux, &annules);
    return direction == BD_REJEU_UNDO ? normaux > 0 : direction == BD_REJEU_REDO ? annules > 0 : false;
}

void rejouer(bd_base* base, uint32_t direction)
{
    data_base_switch(base);
    contexte_module* ctx = base->ctx;
    /* Only a transaction left open by reads may lie under a replay. */
    if (base->trans_etat > BD_ETAT_MOTEUR || !revertible(base, direction)) return;
    /* A read-only chunk or model, or a chunk another session locked, is
    ** refused before the replay starts: a replay refused at its commit has
    ** already handed the log's values to its writes, and the rollback would
    ** take the step out of the history. */
    const int undo = direction == BD_REJEU_UNDO ? 1 : 0;
    std::vector<db_objet> chunks;
    db_trans_revert_cible(base->racine, undo, &chunks, nullptr);
    uint32_t refus = bd_log_refus_lecture(base->racine, chunks, [&](std::vector<db_objet>* objets) {
        db_trans_revert_cible(base->racine, undo, &chunks, objets);
    });
    if (!refus) refus = uint32_t(refus_verrou(base, chunks));
    if (refus) {
        if (!bdvq_process_db_error(ctx, refus, nullptr)) raise_erreur_avec_msg(ctx, refus);
        return;
    }
    bd_progress_garde progress(ctx, BD_TXT_UPDATE, 0, 0);
    try {
        erreur_cadre cadre(ctx);
        bd_log_debut_nommer(base, nullptr);
        base->trans_rejeu = direction;
        db_trans_revert(base->bd, undo);
        bd_log_fin2(base, 0);
        base->trans_rejeu = 0;
    } catch (const erreur_qor& e) {
        /* Nothing else would take the database out of the failed replay. */
        bd_log_rollback(base);
        /* A refusal the user is told of (a read-only chunk, a lock) ends here. */
        if (!bdvq_process_db_error(ctx, e.code, nullptr)) throw;
    }
}

} // namespace

void bd_log_undo(bd_base* base)
{
    data_base_switch(base);
    bd_trap_base(base, BD_TRAP_UNDO);
}

void bd_log_redo(bd_base* base)
{
    data_base_switch(base);
    bd_trap_base(base, BD_TRAP_REDO);
}

void ph_bd_log_undo(bd_base* base)
{
    rejouer(base, BD_REJEU_UNDO);
}

void ph_bd_log_redo(bd_base* base)
{
    rejouer(base, BD_REJEU_REDO);
}

uint32_t bd_log_revert_possible(bd_base* base, uint32_t direction)
{
    if (!base) return 0;
    data_base_switch(base);
    bd_log_rollback_refresh(base);
    return revertible(base, direction) ? 1 : 0;
}

void bd_log_reset(bd_base* base)
{
    data_base_switch(base);
    bd_trap_base(base, BD_TRAP_LOG_RESET);
}

void ph_bd_log_reset(bd_base* base)
{
    if (!base) return;
    uint32_t normaux = 0, annules = 0;
    db_trans_compter_revert(base->racine, &normaux, &annules);
    if (!normaux && !annules) return;
    bd_curseur_attente_debut(base->ctx);
    a_la_sortie fin([base] { bd_curseur_attente_fin(base->ctx); });
    db_trans_liberer_logs(base->racine);
}
