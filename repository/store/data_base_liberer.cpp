/*
** repository/store/data_base_liberer.cpp  --  release of a repository database
**
** Once per closed model or connection.  What the database holds is given back
** in the reverse order of its making, and the current database moves to the
** first one left when the released one was current.  A shared database whose
** connection is lost is released all the same: the server cannot be told what
** the session lets go, and the other sessions sweep its rows as a dead one's.
**
** Interface (data_base.h):  dbase_liberer, data_base_liberer, data_base_abort
** Interface (data_base_int.h):  data_base_detacher, data_base_connexion_perdue
** Calls:  repository/api (context, traps, progress), db (modules), the storage table
**         (data_base_stockage.h), platform/base (mm, vec)
*/
#include "repository/store/data_base.h"
#include "repository/api/bd.h"
#include "repository/api/bd_log_int.h"
#include "repository/store/data_base_int.h"
#include "repository/store/data_base_stockage.h"
#include "repository/store/meta_lier.h"
#include "repository/store/vq.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/task.h"
#include "platform/base/vec.h"

#include <exception>
#include <optional>

void data_base_detacher(contexte_module* ctx, bd_base* base)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    bd_occ_liberer(base);
    meta_lien_liberer(ctx, base->lien);
    base->lien = nullptr;
    bd_log_erreurs_liberer(base, 0);
    bd_log_erreurs_liberer(base, 1);
    for (uint32_t i = 0; i < vec_get_nb(ctx, bd->bases); ++i) {
        bd_base* b;
        vec_trf(ctx, bd->bases, i, &b);
        if (b == base) {
            vec_enlever(ctx, bd->bases, i);
            break;
        }
    }
    mm_unlock(ctx, base->h_propre);
    mm_decr_refc(ctx, base->h_propre);
}

bd_base* data_base_liberer(bd_base* base)
{
    if (!base) return nullptr;
    return bd_trap<bd_trap_liberer>(base->ctx, BD_TRAP_BASE_LIBERER)(base);
}

bool data_base_connexion_perdue(bd_base* base)
{
    const bd_stockage* st = bd_stockage_de(base->ctx);
    return base->partage && base->racine && st && st->connexion_active && !st->connexion_active(base->racine);
}

bd_base* dbase_liberer(bd_base* base)
{
    contexte_module* ctx = base->ctx;
    bd_contexte* bd = bd_contexte_de(ctx);
    bd_base* avant = data_base_switch(base);
    /* Once the engine database is closed the handle must go, whatever the close raised. */
    std::exception_ptr echec_fermeture;
    {
        bd_curseur_attente_debut(ctx);
        a_la_sortie fin_attente([ctx] { bd_curseur_attente_fin(ctx); });
        /* A server slow to let go keeps the user waiting: past five seconds he is told why,
        ** until the engine database is closed. */
        std::optional<bd_progress_garde> fermeture;
        if (base->partage) fermeture.emplace(ctx, BD_TXT_DECONNEXION, 0, 5000);
        try {
            erreur_cadre cadre(ctx);
            /* What is open goes back, the projects close, and the history with them. */
            bd_log_rollback(base);
            while (bd_get_nb_projet(base)) {
                ii projet{};
                bd_get_ii_projet(base, 0, &projet);
                bd_remove_ii_chunk2(base, &projet, 1);
            }
            bd_log_rollback(base);
            bd_log_reset(base);
        } catch (const erreur_qor&) {
            /* Nothing reaches a lost server: what is left goes with the engine database. */
            if (!data_base_connexion_perdue(base)) throw;
        }
        if (base->nom_attente) db_obj_release(base->racine, base->nom_attente);
        base->nom_attente = 0;
        bool perdue = data_base_connexion_perdue(base);
        /* A shared database's chunk table is kept beside it, by its heap, which goes with it. */
        vq_etat_detacher(base->racine);
        try {
            erreur_cadre cadre(ctx);
            db_module_fermer(base->racine);
        } catch (const erreur_qor&) {
            if (!perdue) echec_fermeture = std::current_exception();
        }
        base->racine = base->bd = nullptr;
        fermeture.reset();
        if (base->tache_refresh) task_stop(ctx, base->tache_refresh);
        if (base->refresh_attente && bd->nb_refresh) --bd->nb_refresh;
        /* A transaction a failed release left open is counted no more. */
        if (base->trans_etat != BD_ETAT_AUCUNE && bd->nb_trans_ouvertes) --bd->nb_trans_ouvertes;
    }

    data_base_detacher(ctx, base);
    data_base_courante_effacer(ctx);

    bd_base* courante = avant;
    if (avant == base) courante = data_base_nb(ctx) ? data_base_de(ctx, 0) : nullptr;
    data_base_switch(courante);
    if (echec_fermeture) std::rethrow_exception(echec_fermeture);
    return courante;
}

void data_base_abort(contexte_module* ctx)
{
    if (!data_base_courante(ctx)) return;
    /* Databases in memory hold nothing outside the process; a shared one may
    ** hold half a commit on its server, which must not stay. */
    const bd_stockage* st = bd_stockage_de(ctx);
    if (st && st->annuler)
        for (uint32_t i = 0, n = data_base_nb(ctx); i < n; ++i) {
            bd_base* b = data_base_de(ctx, i);
            if (b->partage && b->racine) st->annuler(b->racine);
        }
    data_base_courante_effacer(ctx);
}
