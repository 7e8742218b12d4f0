/*
** repository/store/data_base_init.cpp  --  the database layer's init and exit; the physical layer's registration
**
** Once per caller, from bd_init and bd_exit: the engine kernel and its
** modules, the list of open databases, the meta-model hooks that adapt each
** loaded meta-model to the engine, the default handlers of database creation
** and release, and the library's own handlers of the repository traps, which
** every registration of the program chains to.
**
** Interface (data_base.h):  ph_bd_init, ph_bd_exit
** Calls:  repository/api (context, traps), meta_module, db (kernel), platform/base (vec, task)
*/
#include "repository/store/data_base.h"
#include "repository/api/bd.h"
#include "repository/store/data_base_int.h"

#include "platform/base/erreur.h"
#include "platform/base/task.h"
#include "platform/base/vec.h"

#include <ctime>
#include <sys/random.h>
#include <unistd.h>

namespace {

/* The library's handlers of the repository traps, installed before any
** registration.  Codes whose handler belongs to a module not built yet keep
** none until that module installs it. */
constexpr int32_t codes_neutres[] = {BD_TRAP_LOG_DEBUT, BD_TRAP_LOG_VALIDER, BD_TRAP_LOG_FIN_DEBUT,
                                     BD_TRAP_LOG_FIN_ECHEC};

} // namespace

void ph_bd_init(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    bd_curseur_reinit(ctx);
    bd_curseur_charger(ctx);

    bd->noyau = db_noyau_creer(ctx);
    data_base_modules_declarer(ctx);
    bd->nb_regions = bd->taille_regions = 0;
    /* Stamps name occurrences in repositories that users share: each process
    ** starts its counter elsewhere, from the system's random source. */
    uint16_t graine = 0;
    if (getrandom(&graine, sizeof graine, 0) != ssize_t(sizeof graine)) graine = uint16_t(getpid() ^ time(nullptr));
    bd->ts_compteur = graine;
    bd->delai_refresh = 5;
    vec_allouer(ctx, &bd->bases, 0, sizeof(bd_base*), 4096 / sizeof(bd_base*), 0);
    bd_trap_poser(ctx, BD_TRAP_BASE_CREER, bd_trap_fn(&dbase_creer));
    bd_trap_poser(ctx, BD_TRAP_BASE_LIBERER, bd_trap_fn(&dbase_liberer));
    meta_trap_add(ctx, META_HOOK_CHARGER, reinterpret_cast<meta_procedure>(&data_base_meta_load), &bd->hooks_sauves[0]);
    meta_trap_add(ctx, META_HOOK_DECHARGER, reinterpret_cast<meta_procedure>(&data_base_meta_unload),
                  &bd->hooks_sauves[1]);
    meta_trap_add(ctx, META_HOOK_SWITCH, reinterpret_cast<meta_procedure>(&data_base_meta_switch),
                  &bd->hooks_sauves[2]);

    ph_bd_occ_poser(ctx);
    for (int32_t code : codes_neutres) bd_trap_poser(ctx, code, bd_trap_fn(&ph_bd_dummy));
    bd_trap_poser(ctx, BD_TRAP_CHUNK_VERROU, bd_trap_fn(&ph_bd_dummy_verrou));
    /* What stays open after an event is rolled back, and pending refreshes carried out, when the loop is idle. */
    bd->tache_fermeture = task_start(ctx, &data_base_close_all_trans);
    /* A fatal end leaves no shared transaction open. */
    err_register_abort(ctx, &data_base_abort);
}

void ph_bd_exit(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    err_unregister_abort(ctx, &data_base_abort);
    data_base_abort(ctx);
    task_stop(ctx, bd->tache_fermeture);
    bd->tache_fermeture = 0;
    /* Databases the program left open go first: nothing reaches them once the context is gone. */
    while (data_base_nb(ctx)) dbase_liberer(data_base_de(ctx, data_base_nb(ctx) - 1));
    /* The engine's room on the meta-models goes with this layer. */
    for (meta_modele* mm : meta_charges(ctx)) data_base_ext_liberer(ctx, mm);
    vec_liberer(ctx, bd->bases);
    vec_liberer(ctx, bd->chunks);
    bd->bases = bd->chunks = 0;
    data_base_modules_liberer(ctx);
    db_noyau_detruire(bd->noyau);
    bd->noyau = nullptr;
}
