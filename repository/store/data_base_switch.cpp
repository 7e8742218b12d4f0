/*
** repository/store/data_base_switch.cpp  --  the current database, the open ones, time stamps, reserved regions
**
** data_base_switch runs at the head of every repository export: its store
** and compare are inline in data_base.h, and only a database made under
** another meta-model than the current one comes here.
**
** Interface (data_base.h):  data_base_switch_meta, data_base_courante, data_base_nb,
**     data_base_de, ts_generer, db_creer_alloc_init, db_creer_alloc_begin,
**     db_creer_alloc_end
** Calls:  repository/api/bd_contexte.h, platform/base (vec, sys_temps)
*/
#include "repository/store/data_base.h"
#include "repository/api/bd_contexte.h"

#include "platform/base/erreur.h"
#include "platform/base/sys_temps.h"
#include "platform/base/vec.h"

bd_base* data_base_switch_meta(bd_base* base)
{
    bd_contexte* bd = bd_contexte_de(base->ctx);
    bd_base** c = data_base_cellule(bd);
    bd_base* avant = *c;
    *c = base;
    if (base->meta && base->meta != bd->meta_courant)
        reinterpret_cast<meta_hook_switch>(bd->meta_hooks[META_HOOK_SWITCH])(base->ctx, base->meta);
    return avant;
}

bd_base* data_base_courante(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_ou_nul(ctx);
    return bd ? *data_base_cellule(bd) : nullptr;
}

void data_base_courante_effacer(contexte_module* ctx)
{
    *data_base_cellule(bd_contexte_de(ctx)) = nullptr;
}

uint32_t data_base_nb(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_ou_nul(ctx);
    return bd ? vec_get_nb(ctx, bd->bases) : 0;
}

bd_base* data_base_de(contexte_module* ctx, uint32_t i)
{
    bd_base* b;
    vec_trf(ctx, bd_contexte_de(ctx)->bases, i, &b);
    return b;
}

bd_ts ts_generer(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    bd_ts ts{today_to_pkdate(ctx), bd->ts_compteur};
    bd->ts_compteur = uint16_t(bd->ts_compteur + 1);
    return ts;
}

void db_creer_alloc_init(contexte_module*, uint32_t* numero)
{
    *numero = 0xFFFFFFFF;
}

uint32_t db_creer_alloc_begin(contexte_module* ctx, uint32_t* numero, uint32_t taille)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    bd->taille_regions += taille;
    *numero = ++bd->nb_regions;
    return *numero;
}

void* db_creer_alloc_end(bd_base* base, uint32_t numero, uint32_t taille)
{
    if (numero == 0 || numero > base->nb_regions)
        raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION, "no region of that number in the database");
    /* Called in reservation order: each region lies past the one before. */
    char* p = base->region_precedente + base->region_courue;
    base->regions[numero - 1] = p;
    base->region_precedente = p;
    base->region_courue = taille;
    return p;
}
