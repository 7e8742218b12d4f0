/*
** repository/api/bd_nav.cpp  --  navigation along the structural links every model shares
**
** Up the owner links to a project, up the super-representation links to a
** model, down to every representation below one, and the preload of a
** representation's members before a long walk.  A few link reads per call.
**
** Interface (bd.h):  bd_get_ii_projet_from_ii, bd_modele_from_repvlq, bd_allouer_vec_repvlq, bd_preload
** Calls:  bdut_join.cpp, ii_enum.cpp (bd_vec_repvlq), lookups
*/
#include "repository/api/bd_int.h"
#include "repository/api/ii_enum_int.h"

#include "platform/base/erreur.h"
#include "platform/base/vec.h"

#include <unordered_set>

namespace {

/* The attribute on the other end of a link. */
const meta_attr* retour(const meta_attr* a)
{
    return a && a->pmdir && a->pmdir->pmdir_dest ? a->pmdir->pmdir_dest->pmattr : nullptr;
}

void precharger(bd_base* base, const ii* occ, const meta_attr* lien)
{
    if (!lien || !lien->pmcomp) return;
    ii niveau{};
    if (!bdut_get_ii_hier2(base, occ, lien->pmcomp, &niveau)) return;
    uint32_t nb = 0;
    bdut_nb_voisins(base, &niveau, lien, &nb);
}

void precharger_un(bd_base* base, const ii* occ)
{
    contexte_module* ctx = base->ctx;
    const meta_comp* comp = ii_to_pmcomp(base, occ->objet);
    if (!comp) return;
    uint32_t filtre = bd_tool_filter(ctx);
    for (const meta_comp& c : meta_records<meta_comp>(bd_meta_exiger(ctx))) {
        if (!bd_passe(c.tool_filter, filtre) || !c.pmetoile || !c.pmetoile->pmdir) continue;
        const meta_comp* dest = c.pmetoile->pmdir->pmcomp_dest;
        if (dest && bd_is_descendent_of(base, comp, dest)) precharger(base, occ, retour(c.pmetoile));
    }
    const bd_base_pm& pm = base->pm;
    if (pm.repres_velq && comp == pm.repres_velq && pm.val_car_cplt)
        precharger(base, occ, retour(pm.val_car_cplt->pmetoile));
}

} // namespace

void bd_get_ii_projet_from_ii(bd_base* base, ii* sortie, const ii* occ)
{
    data_base_switch(base);
    *sortie = *occ;
    if (ii_est_nul(occ)) return;
    const meta_comp* comp = ii_to_pmcomp(base, occ->objet);
    const meta_attr* a = comp ? comp->pmetoile : nullptr;
    /* Owner links never loop: each leads to a more general concept, up to projet. */
    for (uint32_t pas = 0; a && pas < 64; ++pas) {
        bdut_join(base, sortie, a, sortie);
        const meta_comp* suivant = a->pmdir ? a->pmdir->pmcomp_dest : nullptr;
        a = suivant ? suivant->pmetoile : nullptr;
    }
}

void bd_modele_from_repvlq(bd_base* base, ii* sortie, const ii* occ)
{
    data_base_switch(base);
    *sortie = *occ;
    const meta_attr* su = base->pm.le_repres_velq_su;
    if (!su) return;
    ii haut{};
    /* Representations linked in a ring have no top: the climb stops at
    ** the last one it meets before coming round. */
    std::unordered_set<db_objet> vues{sortie->objet};
    while (!ii_est_nul(sortie) && bdut_join(base, sortie, su, &haut) && !ii_est_nul(&haut) &&
           vues.insert(haut.objet).second)
        *sortie = haut;
}

hmem bd_allouer_vec_repvlq(bd_base* base, const ii* occ)
{
    data_base_switch(base);
    bd_trans_ouvrir(base);
    return bd_vec_repvlq(base, ii_est_nul(occ) ? 0 : occ->objet);
}

void bd_preload(bd_base* base, const ii* occ, uint32_t recursif)
{
    data_base_switch(base);
    if (ii_est_nul(occ)) return;
    const bd_base_pm& pm = base->pm;
    bool repres = pm.repres_velq && ii_to_pmcomp(base, occ->objet) == pm.repres_velq;
    if (!repres || !recursif) {
        precharger_un(base, occ);
        return;
    }
    /* The representation, then every one below it. */
    hmem v = bd_allouer_vec_repvlq(base, occ);
    a_la_sortie liberer([&] { vec_liberer(base->ctx, v); });
    for (uint32_t i = 0; i < vec_get_nb(base->ctx, v); ++i) {
        ii r{};
        db_objet o;
        vec_trf(base->ctx, v, i, &o);
        ii_poser(&r, o);
        precharger_un(base, &r);
    }
}
