/*
** repository/api/bd_dirty.cpp  --  dirty sets: slots whose value must be fetched again before the transaction ends
**
** A storage that learns a slot changed elsewhere empties it and records it
** here; the end of the outermost transaction and the loading of a chunk
** read each one again, which lets the storage fetch it anew.  A handful of
** pairs at a time: a vector, newest last, searched from the end.
**
** Interface (bd.h):  bd_dirty_init, bd_dirty_exit, bd_dirty_add, bd_dirty_del, bd_dirty_pull
** Calls:  ph_bd_ecrire.cpp (bd_put), ph_bd_lire.cpp (bd_get), bd_attr_dyn.cpp (state)
*/
#include "repository/api/bd_attr_int.h"
#include "repository/api/bd_occ_int.h"

#include "platform/base/erreur.h"

#include <algorithm>

void bd_dirty_init(bd_base* base)
{
    bd_occ_etat_de(base)->dirty_ouvert = true;
}

void bd_dirty_exit(bd_base* base)
{
    if (!base->occ) return;
    base->occ->dirty.clear();
    base->occ->dirty.shrink_to_fit();
    base->occ->dirty_ouvert = false;
}

void bd_dirty_add(bd_base* base, db_objet objet, const meta_attr* a)
{
    bd_put(base, objet, a, nullptr);
    bd_occ_etat* e = bd_occ_etat_de(base);
    e->dirty_ouvert = true;
    auto paire = std::make_pair(objet, a);
    if (std::find(e->dirty.rbegin(), e->dirty.rend(), paire) == e->dirty.rend()) e->dirty.push_back(paire);
}

void bd_dirty_del(bd_base* base, db_objet objet, const meta_attr* a)
{
    if (!base->occ) return;
    auto& d = base->occ->dirty;
    auto paire = std::make_pair(objet, a);
    d.erase(std::remove(d.begin(), d.end(), paire), d.end());
}

void bd_dirty_pull(bd_base* base)
{
    bd_occ_etat* e = base->occ;
    if (!e || !e->dirty_ouvert) return;
    data_base_switch(base);
    db_contexte* ctx = bd_trans_ouvrir(base);
    const mo_tas* tas = ctx->tas;
    /* Taken from the newest; the store is gone once they are all read. */
    while (!e->dirty.empty()) {
        auto [objet, a] = e->dirty.back();
        e->dirty.pop_back();
        if ((objet >> tas->nb_bits) >= tas->nb_sub_cur || !mo_est_vivant(tas, objet))
            raise_erreur_avec_msg(base->ctx, BD_ERR_OBJET_INCONNU, "a dirty slot of an object the engine does not hold");
        uint8_t octets[BD_LONGUEUR_MAX];
        if (bd_obj_vivant(ctx, objet)) bd_get(base, objet, a, octets);
    }
    bd_dirty_exit(base);
}
