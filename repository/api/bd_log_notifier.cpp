/*
** repository/api/bd_log_notifier.cpp  --  what the storage of a shared database tells this layer
**
** Other sessions change what a session shows: a refresh applies their
** transactions, and a lock one of them takes or gives back changes what the
** user may do with a loaded chunk.  The storage learns both inside its own
** work (a refresh, the control transaction) and calls back; the program hears
** of them through the same traps as of its own changes: 35 once a transaction
** is applied, 42 for a lock.  Its statements' waits show the SQL wait cursor.
**
** Interface (bd.h):  bd_log_fin_notifier, bd_chunk_lock_notifier, bd_partage_rappels_poser
** Interface (bd_log_int.h):  bd_partage, bd_partage_session
** Calls:  the multi-user storage (its context and callback record, the chunks' keys),
**         vq (the chunk table), dirty sets, traps, bd_log (a transaction of its own)
*/
#include "repository/api/bd.h"
#include "repository/api/bd_log_int.h"
#include "repository/sql/multiuser/xvq.h"
#include "repository/store/vq.h"

#include "platform/base/erreur.h"

#include <exception>

namespace {

bd_base* base_de(rdbms_contexte* s) { return s ? static_cast<bd_base*>(s->proprietaire) : nullptr; }

/* The loaded chunk (project or model) with that storage key, or 0. */
db_objet chunk_de_cle(bd_base* base, rdbms_contexte* s, uint32_t cle)
{
    db_contexte* r = base->racine;
    for (uint32_t i = 0, n = vq_nb_projet(r); i < n; ++i) {
        db_objet projet = vq_ii_projet(r, i);
        if (db_x_cle_objet(s, projet) == cle) return projet;
        for (uint32_t k = 0, m = vq_nb_modele(r, projet); k < m; ++k) {
            db_objet modele = vq_ii_modele(r, projet, k);
            if (db_x_cle_objet(s, modele) == cle) return modele;
        }
    }
    return 0;
}

} // namespace

void bd_log_fin_notifier(rdbms_contexte* s, db_contexte* trans)
{
    bd_base* base = base_de(s);
    if (!base || !trans) return;
    /* The handlers read the applied changes as those of a commit: from the
    ** log of the current level, in the notification state. */
    db_contexte* avant = base->bd;
    uint32_t etat = base->trans_etat;
    base->bd = trans;
    base->trans_etat = BD_ETAT_NOTIFICATION;
    std::exception_ptr erreur;
    try {
        erreur_cadre cadre(base->ctx);
        bd_dirty_pull(base);
        bd_trap_base(base, BD_TRAP_LOG_MAJ);
    } catch (const erreur_qor&) {
        erreur = std::current_exception();
    }
    base->bd = avant;
    base->trans_etat = etat;
    if (erreur) std::rethrow_exception(erreur);
}

void bd_chunk_lock_notifier(rdbms_contexte* s, uint32_t cle)
{
    using trap_verrou = void (*)(bd_base* base, const ii* chunk, uint32_t mode);
    bd_base* base = base_de(s);
    if (!base || !base->racine) return;
    db_objet chunk = chunk_de_cle(base, s, cle);
    if (!chunk) return;
    try {
        erreur_cadre cadre(base->ctx);
        /* Inside a refresh (which is where the storage learns of locks) the
        ** guard opens nothing: a failing handler must not take the refresh's
        ** work with it, so its error stops here. */
        bd_log_garde transaction(base, nullptr);
        ii c{};
        ii_poser(&c, chunk);
        if (trap_verrou p = bd_trap<trap_verrou>(base->ctx, BD_TRAP_CHUNK_VERROU)) p(base, &c, BD_CHUNK_VERROU);
        transaction.fin();
    } catch (const erreur_qor&) {
        /* The lock is what it is whatever its listeners made of it. */
    }
}

xvq_contexte* bd_partage(bd_base* base)
{
    return base && base->partage && base->racine ? xvq_de(base->racine) : nullptr;
}

xvq_contexte* bd_partage_session(bd_base* base)
{
    xvq_contexte* s = bd_partage(base);
    return s && s->etat && s->etat->base ? s : nullptr;
}

void bd_partage_rappels_poser(bd_base* base)
{
    xvq_contexte* s = bd_partage(base);
    if (!s) return;
    s->attente = &bd_wait_sql_moteur;
    s->attente_arg = 0;
    if (!s->rappels) return;
    if (!s->rappels->trans_appliquee) s->rappels->trans_appliquee = &bd_log_fin_notifier;
    if (!s->rappels->verrou_change) s->rappels->verrou_change = &bd_chunk_lock_notifier;
}
