/*
** repository/store/meta_module.cpp  --  loaded meta-models, the current one, and the five hooks
**
** A meta-model is loaded once at start-up and switched when a database made
** under another one becomes current; lookups by table and index run on every
** meta access, so they are one-line calls into meta_image_acces.cpp on the
** current meta-model kept in the context.
**
** Interface (meta_module.h):  meta_load, bon_meta_load, bon_meta_lock,
**     bon_meta_unlock, bon_meta_unload, bon_meta_switch, bon_meta_init,
**     bon_meta_exit, meta_trap_add, meta_courant, meta_charges, ptr_meta_base,
**     ind_meta_base, is_good_pm, chk_good_pm
** Calls:  meta_image*.cpp, meta_module_procs.cpp, repository/api/bd_contexte.h,
**         platform/base (vec, erreur)
*/
#include "repository/store/meta_module.h"
#include "repository/api/bd_contexte.h"

#include "platform/base/erreur.h"
#include "platform/base/vec.h"

#include <vector>

namespace {

template <class F>
F hook(bd_contexte* bd, int kind)
{
    return reinterpret_cast<F>(bd->meta_hooks[kind]);
}

void oublier(contexte_module* ctx, bd_contexte* bd, meta_modele* mm)
{
    uint32_t n = vec_get_nb(ctx, bd->meta_modeles);
    for (uint32_t i = 0; i < n; ++i) {
        meta_modele* m;
        vec_trf(ctx, bd->meta_modeles, i, &m);
        if (m == mm) {
            vec_enlever(ctx, bd->meta_modeles, i);
            return;
        }
    }
}

meta_modele* exiger(contexte_module* ctx)
{
    meta_modele* mm = bd_contexte_de(ctx)->meta_courant;
    if (!mm) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no meta-model is loaded");
    return mm;
}

} // namespace

meta_modele* meta_load(contexte_module* ctx, uint32_t id, const meta_procedure* procs, const meta_global* globaux)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    meta_modele* avant = bd->meta_courant;
    meta_modele* mm;
    try {
        erreur_cadre cadre(ctx);
        mm = hook<meta_hook_charger>(bd, META_HOOK_CHARGER)(ctx, id, procs, globaux);
    } catch (const erreur_qor&) {
        bd->meta_courant = avant;
        throw;
    }
    /* The switch hook sees the change, whatever a load hook made current meanwhile. */
    bd->meta_courant = avant;
    hook<meta_hook_switch>(bd, META_HOOK_SWITCH)(ctx, mm);
    return mm;
}

meta_modele* bon_meta_load(contexte_module* ctx, uint32_t id, const meta_procedure* procs,
                           const meta_global* globaux)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    meta_modele* mm = meta_image_charger(ctx, meta_source_module, ctx, id);
    ++bd->meta_serie;
    meta_modele* avant = bd->meta_courant;
    try {
        erreur_cadre cadre(ctx);
        vec_inserer(ctx, bd->meta_modeles, -1, &mm);
        bd->meta_courant = mm;
        hook<meta_hook_verrouiller>(bd, META_HOOK_VERROUILLER)(ctx, mm, procs, globaux);
    } catch (const erreur_qor&) {
        /* A failed load leaves nothing behind. */
        oublier(ctx, bd, mm);
        bd->meta_courant = avant;
        meta_image_liberer(ctx, mm);
        throw;
    }
    return mm;
}

void bon_meta_lock(contexte_module* ctx, meta_modele* mm, const meta_procedure* procs, const meta_global*)
{
    if (procs == meta_callbacks) {
        meta_image_verrouiller(ctx, mm, nullptr, 0);
        meta_callbacks_lier(mm);
        return;
    }
    /* A table by position ends with a null entry. */
    size_t n = 0;
    size_t nb_procs = mm->desc[MC_proc].nb_records;
    while (procs && n < nb_procs && procs[n]) ++n;
    meta_image_verrouiller(ctx, mm, procs, n);
}

void bon_meta_unlock(contexte_module*, meta_modele*) {}

void bon_meta_unload(contexte_module* ctx, meta_modele* mm)
{
    if (!mm) return;
    bd_contexte* bd = bd_contexte_de(ctx);
    oublier(ctx, bd, mm);
    ++bd->meta_serie;
    meta_image_liberer(ctx, mm);
}

meta_modele* bon_meta_switch(contexte_module* ctx, meta_modele* mm)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    meta_modele* avant = bd->meta_courant;
    bd->meta_courant = mm;
    return avant;
}

void bon_meta_init(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    vec_allouer(ctx, &bd->meta_modeles, 0, sizeof(meta_modele*), 4096 / sizeof(meta_modele*), 0);
    bd->meta_hooks[META_HOOK_CHARGER] = reinterpret_cast<meta_procedure>(&bon_meta_load);
    bd->meta_hooks[META_HOOK_VERROUILLER] = reinterpret_cast<meta_procedure>(&bon_meta_lock);
    bd->meta_hooks[META_HOOK_DECHARGER] = reinterpret_cast<meta_procedure>(&bon_meta_unload);
    bd->meta_hooks[META_HOOK_DEVERROUILLER] = reinterpret_cast<meta_procedure>(&bon_meta_unlock);
    bd->meta_hooks[META_HOOK_SWITCH] = reinterpret_cast<meta_procedure>(&bon_meta_switch);
}

void bon_meta_exit(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    /* The program unloads its meta-model at shut-down; one it left is freed
    ** here, since nothing can reach it once the context is gone. */
    while (vec_get_nb(ctx, bd->meta_modeles)) {
        meta_modele* mm;
        vec_trf(ctx, bd->meta_modeles, 0, &mm);
        bon_meta_unload(ctx, mm);
    }
    vec_liberer(ctx, bd->meta_modeles);
    bd->meta_modeles = 0;
    bd->meta_courant = nullptr;
}

meta_procedure* meta_trap_add(contexte_module* ctx, int kind, meta_procedure proc, meta_procedure* cellule)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    if (kind < 0 || kind >= META_NB_HOOKS) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no meta-model hook of that kind");
    if (cellule) *cellule = bd->meta_hooks[kind];
    if (proc) bd->meta_hooks[kind] = proc;
    return &bd->meta_hooks[kind];
}

meta_modele* meta_courant(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_ou_nul(ctx);
    return bd ? bd->meta_courant : nullptr;
}

std::vector<meta_modele*> meta_charges(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    std::vector<meta_modele*> v(vec_get_nb(ctx, bd->meta_modeles));
    for (uint32_t i = 0; i < v.size(); ++i) vec_trf(ctx, bd->meta_modeles, i, &v[i]);
    return v;
}

void* ptr_meta_base(contexte_module* ctx, int table, uint32_t index)
{
    return meta_ptr_base(exiger(ctx), table, index);
}

uint32_t ind_meta_base(contexte_module* ctx, int table, const void* record)
{
    return meta_ind_base(exiger(ctx), table, record);
}

int is_good_pm(contexte_module* ctx, const void* adresse, int table)
{
    return meta_is_good_pm(exiger(ctx), adresse, table);
}

void chk_good_pm(contexte_module* ctx, const void* adresse, int table, int32_t code)
{
    if (!is_good_pm(ctx, adresse, table)) raise_erreur_avec_msg(ctx, code);
}
