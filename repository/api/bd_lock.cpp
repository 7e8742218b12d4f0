/*
** repository/api/bd_lock.cpp  --  locks of chunks, who holds and uses them, the refresh timer
**
** A user locks a project or model to be its only writer; the storage says
** which connection holds a lock and who else uses a chunk.  A database in
** memory is its storage's only connection: its locks are granted at once
** and nobody else uses its chunks.  A handful of calls per session.
**
** Interface (bd.h):  bd_lock_ii_chunk, bd_get_ii_chunk_lock_mode, bd_get_chunk_locker,
**     bd_is_chunk_used_by_other, bd_get_vec_chunk_used, bd_refresh_vec_chunk_used,
**     bd_free_vec_chunk_used, bd_timer_refresh, bd_get_delay_refresh, bd_set_delay_refresh
** Calls:  vq (the chunk table and the storage's connections), the control tables' usage rows
**         (bdvq_navigateur_usages.cpp), bd_log (rollback),
**         traps, progress, platform/base (task, vec, mm, erreur)
*/
#include "repository/api/bd.h"
#include "repository/api/bd_log_int.h"
#include "repository/api/bdvq_int.h"
#include "repository/sql/multiuser/xvq.h"
#include "repository/store/vq.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/task.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t TAILLE_NOM = 241;
constexpr uint32_t DELAI_MIN = 1, DELAI_MAX = 300;

using trap_verrou = void (*)(bd_base* base, const ii* chunk, uint32_t mode);

void exiger_chunk(bd_base* base, const ii* chunk)
{
    if (ii_est_nul(chunk)) raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION, "no chunk given");
}

/* The refusal shown to the user: the chunk and who holds it. */
void refuser(bd_base* base, db_objet chunk, const char* detenteur)
{
    vq_chunk_refuse_poser(base->racine, chunk);
    char qui[TAILLE_NOM + 8];
    std::snprintf(qui, sizeof qui, "%s", detenteur && *detenteur ? detenteur : "???");
    erreur_rapporter(base->ctx, BD_ERR_VERROUILLE, bd_chunk_est_projet(base, chunk) ? "project" : "model", qui);
}

} // namespace

uint32_t bd_lock_ii_chunk(bd_base* base, const ii* chunk, uint32_t mode)
{
    data_base_switch(base);
    exiger_chunk(base, chunk);
    contexte_module* ctx = base->ctx;
    bd_progress_garde progress(ctx, mode == BD_CHUNK_VERROU ? BD_TXT_CHUNK_VERROUILLER : BD_TXT_CHUNK_DEVERROUILLER, 0,
                               5000);
    bd_log_rollback(base);
    db_objet c = chunk->objet;
    if (vq_chunk_index(base->racine, c) == DB_FIN) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "the chunk is not loaded");
    const vq_connexions* cx = vq_connexions_de(base->racine);
    if (mode == BD_CHUNK_ECRITURE) {
        cx->verrouiller(base->racine, c, 0, cx->arg);
    } else if (mode == BD_CHUNK_VERROU) {
        uint32_t detenteur = cx->verrouiller(base->racine, c, 1, cx->arg);
        if (detenteur != vq_connexion(base->racine)) {
            char nom[TAILLE_NOM] = "";
            cx->detenteur(base->racine, c, nom, cx->arg);
            refuser(base, c, nom);
            return 0;
        }
        /* The chunk's latest data, now that nobody else may change it. */
        bd_log_rollback_refresh(base);
    }
    vq_chunk_set_lock(base->racine, c, mode);
    if (trap_verrou p = bd_trap<trap_verrou>(ctx, BD_TRAP_CHUNK_VERROU)) p(base, chunk, mode);
    return 1;
}

uint32_t bd_get_ii_chunk_lock_mode(bd_base* base, const ii* chunk)
{
    data_base_switch(base);
    if (ii_est_nul(chunk)) return 0;
    uint32_t i = vq_chunk_index(base->racine, chunk->objet);
    if (i == DB_FIN) return 0;
    vq_chunk_info info;
    vq_chunk_info_lire(base->racine, i, &info);
    return info.mode;
}

uint32_t bd_get_chunk_locker(bd_base* base, const ii* chunk, char* utilisateur)
{
    data_base_switch(base);
    if (utilisateur) utilisateur[0] = 0;
    if (ii_est_nul(chunk)) return 0;
    const vq_connexions* cx = vq_connexions_de(base->racine);
    char nom[TAILLE_NOM] = "";
    uint32_t detenteur = cx->detenteur(base->racine, chunk->objet, nom, cx->arg);
    if (!detenteur) return 0;
    if (detenteur == vq_connexion(base->racine)) return 1;
    if (utilisateur) std::snprintf(utilisateur, TAILLE_NOM, "%s", nom);
    return 2;
}

uint32_t bd_is_chunk_used_by_other(bd_base* base, const ii* chunk, char* utilisateur)
{
    data_base_switch(base);
    if (utilisateur) utilisateur[0] = 0;
    if (ii_est_nul(chunk)) return 0;
    const vq_connexions* cx = vq_connexions_de(base->racine);
    char nom[TAILLE_NOM] = "";
    uint32_t r = cx->utilise_par(base->racine, chunk->objet, nom, cx->arg);
    if (r && utilisateur) std::snprintf(utilisateur, TAILLE_NOM, "%s", nom);
    return r ? 1 : 0;
}

/* The rows of a shared storage's control tables, with the objects of the
** chunks loaded here; in memory there is no other user and no row. */
static void usages_remplir(bd_base* base, hmem usages)
{
    xvq_contexte* s = base->racine ? xvq_de(base->racine) : nullptr;
    if (!s) return;
    bdvq_usages_lire(base->ctx, s, usages);
    std::vector<db_objet> charges;
    for (uint32_t i = 0, n = bd_get_nb_projet(base); i < n; ++i) {
        ii projet{};
        bd_get_ii_projet(base, i, &projet);
        charges.push_back(projet.objet);
        for (uint32_t k = 0, m = bd_get_nb_modele(base, &projet); k < m; ++k) {
            ii modele{};
            bd_get_ii_modele(base, &projet, k, &modele);
            charges.push_back(modele.objet);
        }
    }
    bdvq_usages_objets(base->ctx, s, usages, charges);
}

hmem bd_get_vec_chunk_used(bd_base* base)
{
    data_base_switch(base);
    hmem v = 0;
    vec_allouer(base->ctx, &v, 0, sizeof(bd_chunk_usage), 64, 0);
    usages_remplir(base, v);
    return v;
}

void bd_refresh_vec_chunk_used(bd_base* base, hmem usages)
{
    data_base_switch(base);
    if (!usages || !base->racine || !xvq_de(base->racine)) return;
    /* Read again whole: the rows the caller holds go with their names. */
    contexte_module* ctx = base->ctx;
    for (uint32_t i = 0, n = vec_get_nb(ctx, usages); i < n; ++i) {
        auto* u = static_cast<bd_chunk_usage*>(vec_get_ptr(ctx, usages, i));
        if (u->utilisateur) mm_decr_refc(ctx, u->utilisateur);
    }
    if (uint32_t n = vec_get_nb(ctx, usages)) vec_enlever(ctx, usages, 0, n);
    usages_remplir(base, usages);
}

void bd_free_vec_chunk_used(contexte_module* ctx, hmem usages)
{
    uint32_t n = vec_get_nb(ctx, usages);
    for (uint32_t i = 0; i < n; ++i) {
        auto* u = static_cast<bd_chunk_usage*>(vec_get_ptr(ctx, usages, i));
        if (u->utilisateur) mm_decr_refc(ctx, u->utilisateur);
    }
    vec_liberer(ctx, usages);
}

/* ---- the refresh timer ---- */

intptr_t bd_timer_refresh(task_rec* tache, int32_t evenement, const intptr_t* args)
{
    contexte_module* ctx = tache->ctx;
    bd_contexte* bd = bd_contexte_de(ctx);
    switch (evenement) {
    case TASK_DECLARER:
        tache->periode = bd->delai_refresh * 1000;
        tache->mode = TASK_MODE_PERIODIQUE;
        break;
    case TASK_DEMARRER:
        tache->donnee = args ? args[0] : 0;
        break;
    case TASK_EXECUTER: {
        auto* base = reinterpret_cast<bd_base*>(tache->donnee);
        if (base && !base->refresh_attente) {
            base->refresh_attente = 1;
            ++bd->nb_refresh;
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

uint32_t bd_get_delay_refresh(contexte_module* ctx)
{
    return bd_contexte_de(ctx)->delai_refresh;
}

void bd_set_delay_refresh(contexte_module* ctx, uint32_t secondes)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    bd->delai_refresh = std::clamp(secondes, DELAI_MIN, DELAI_MAX);
    bd_base* base = data_base_courante(ctx);
    if (base && base->partage) {
        task_stop(ctx, base->tache_refresh);
        base->tache_refresh = task_start(ctx, &bd_timer_refresh, intptr_t(base));
    }
}
