/*
** repository/store/data_base_creer.cpp  --  creation of a repository database
**
** Once per opened model or repository connection.  The engine database opens
** through VQ, or for a shared repository through XVQ (reached through the
** storage table of the context, data_base_stockage.h), either of which binds
** the meta-model; that meta-model must therefore be
** current while it opens, so a database asked for under another meta-model
** switches to it first, and back if the open fails.
**
** Interface (data_base.h):  data_base_creer, dbase_creer
** Interface (data_base_int.h):  data_base_pm_chercher
** Calls:  repository/api (context, traps, progress, lookups), db (modules), platform/base (mm, vec)
*/
#include "repository/store/data_base.h"
#include "repository/api/bd.h"
#include "repository/store/data_base_int.h"
#include "repository/store/data_base_stockage.h"
#include "repository/store/db_trans.h"
#include "repository/store/vq.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "platform/base/task.h"
#include "platform/base/vec.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t TAG_BASE = tag4("BDAS");

/* The graph cache of a meta-model: the first letter of its second tag, "3", its version. */
void nommer_cache(const meta_modele* mm, bd_creation* c)
{
    std::snprintf(c->fichier_cache, sizeof c->fichier_cache, "%c3%u.bin", mm && mm->tag_mmc[0] ? mm->tag_mmc[0] : 'M',
                  mm ? unsigned(mm->version_mmc) : 0u);
}

meta_modele* basculer(contexte_module* ctx, meta_modele* mm)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    return reinterpret_cast<meta_hook_switch>(bd->meta_hooks[META_HOOK_SWITCH])(ctx, mm);
}

bd_base* allouer(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    size_t taille = sizeof(bd_base) + sizeof(void*) * bd->nb_regions + bd->taille_regions;
    hmem h = mm_alloc(ctx, TAG_BASE, taille, 1);
    bd_base* b = new (mm_lock(ctx, h)) bd_base();
    b->h_propre = h;
    b->ctx = ctx;
    b->nb_regions = bd->nb_regions;
    b->regions = reinterpret_cast<void**>(b + 1);
    b->region_precedente = reinterpret_cast<char*>(b->regions + b->nb_regions);
    return b;
}

/* A creation that asked for a connection only: the session opens, the
** repository's data-upgrade check runs with whether the user may upgrade,
** and the storage ends the creation with its answer; the database goes in
** every case, so the user connects again to work. */
void connexion_seule(bd_base* b)
{
    contexte_module* ctx = b->ctx;
    const bd_stockage* st = bd_stockage_de(ctx);
    try {
        erreur_cadre cadre(ctx);
        if (b->partage && st && st->session_ouvrir && st->maj && st->maj_installee && st->maj_installee(ctx)) {
            st->session_ouvrir(b->racine);
            uint16_t permis = st->maj_permise ? st->maj_permise(b->racine) : 0;
            int reponse = st->maj(b, permis);
            if (st->creer_fin) st->creer_fin(b->racine, uint16_t(reponse ? 1 : 0));
        }
    } catch (const erreur_qor&) {
        bd_trap<bd_trap_liberer>(ctx, BD_TRAP_BASE_LIBERER)(b);
        throw;
    }
    bd_trap<bd_trap_liberer>(ctx, BD_TRAP_BASE_LIBERER)(b);
}

} // namespace

void data_base_pm_chercher(contexte_module* ctx, bd_base_pm* pm)
{
    uint32_t f = bd_contexte_de(ctx)->tool_filter;
    *pm = {};
    pm->projet = bd_pmcomp_from_numero_tf(ctx, 1200, f);
    pm->represent = bd_pmcomp_from_numero_tf(ctx, 2100, f);
    pm->repres_velq = bd_pmcomp_from_numero_tf(ctx, 1100, f);
    pm->caracter_cplt = bd_pmcomp_from_numero_tf(ctx, 3000, f);
    pm->val_car_cplt = bd_pmcomp_from_numero_tf(ctx, 3100, f);
    if (pm->val_car_cplt) {
        pm->le_caracter_cplt = bd_pmattr_from_numero_tf(ctx, pm->val_car_cplt, 3103, f);
        pm->le_choix = bd_pmattr_from_numero_tf(ctx, pm->val_car_cplt, 3108, f);
        pm->valeur = bd_pmattr_from_numero_tf(ctx, pm->val_car_cplt, 3102, f);
    }
    if (pm->repres_velq) {
        pm->est_diagramme = bd_pmattr_from_numero_tf(ctx, pm->repres_velq, 1125, f);
        pm->le_repres_velq_su = bd_pmattr_from_numero_tf(ctx, pm->repres_velq, 22946, BD_FILTRE_TOUS);
    }
    if (pm->represent) pm->le_role = bd_pmattr_from_numero_tf(ctx, pm->represent, 2145, f);
    pm->uniq_le_role = bd_find_pmattr_uniq_tf(ctx, "le_role", f);
}

bd_base* data_base_creer(contexte_module* ctx, meta_modele* meta, uint32_t partage, bd_creation* creation)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    if (!meta) meta = bd->meta_courant;
    bd_creation vide{};
    if (!creation) creation = &vide;
    bd_base* b = bd_trap<bd_trap_creer>(ctx, BD_TRAP_BASE_CREER)(ctx, meta, partage, creation);
    if (!b) return nullptr;
    if (creation->connexion_seule) {
        connexion_seule(b);
        return nullptr;
    }
    /* The record is the caller's. */
    if (b->racine) b->racine->requete = nullptr;
    return b;
}

bd_base* dbase_creer(contexte_module* ctx, meta_modele* meta, uint32_t partage, bd_creation* creation)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    if (!meta) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no meta-model to create a database under");
    const bd_stockage* stockage = bd->stockage;
    if (!bd->modules[1] || (partage && !(stockage && stockage->ouvrir && bd->modules[4])))
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no storage module can open a shared repository");

    bd_progress_garde progress(ctx, partage ? BD_TXT_CONNEXION : BD_TXT_INITIALISER, 0, 0);
    nommer_cache(meta, creation);
    /* Shift held while a model opens asks for the engine graph to be cached;
    ** a caller without a keyboard (a batch run) asks through the record. */
    creation->cache = (!partage && (creation->cache || (fen_get_key_state(ctx) & MOD_MAJ))) ? 1 : 0;

    meta_modele* avant = bd->meta_courant;
    bool bascule = meta != avant;
    if (bascule) basculer(ctx, meta);
    /* The handle exists before the engine database, which the binding hangs on it. */
    bd_base* b = allouer(ctx);
    db_contexte* racine = nullptr;
    try {
        erreur_cadre cadre(ctx);
        b->meta = meta;
        b->partage = partage;
        /* Read by VQ, which hangs the engine database on the handle before binding. */
        creation->base = b;
        creation->requete.suite = creation;
        /* A shared repository opens through XVQ, which binds the meta-model to its tables. */
        racine = partage ? stockage->ouvrir(bd->modules[4], creation) : db_module_ouvrir(bd->modules[1], &creation->requete);
        if (racine) {
            b->bd = b->racine = racine;
            if (partage && creation->source) std::snprintf(b->source, sizeof b->source, "%s", creation->source);
            data_base_pm_chercher(ctx, &b->pm);
            vec_inserer(ctx, bd->bases, -1, &b);
        }
    } catch (const erreur_qor&) {
        if (racine) {
            vq_etat_detacher(racine);
            db_module_fermer(racine);
        }
        data_base_detacher(ctx, b);
        if (bascule) basculer(ctx, avant);
        throw;
    }
    bd_curseur_reinit(ctx);
    if (!racine) {
        data_base_detacher(ctx, b);
        if (bascule) basculer(ctx, avant);
        return nullptr;
    }
    data_base_switch(b);
    if (partage) {
        /* The storage's long waits show the SQL wait cursor; what its refreshes
        ** apply and the locks they learn of reach the traps. */
        bd_partage_rappels_poser(b);
        /* What other sessions commit is looked for every few seconds. */
        bd->delai_refresh = 5;
        b->tache_refresh = task_start(ctx, &bd_timer_refresh, intptr_t(b));
    }
    /* Undo and redo reach back five transactions. */
    db_trans_max_log(racine, 5);
    return b;
}
