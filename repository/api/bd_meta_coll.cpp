/*
** repository/api/bd_meta_coll.cpp  --  keys, link directions and specialisation in the meta-model
**
** The structural questions the repository asks of the meta-model: which
** collection is a concept's semantic key or sorts a given key, which
** direction a role link takes from a concept, and which concept a concept
** specialises.  Lists are short (a concept has a few collections, a role a few
** directions); hierarchies are at most five deep, and a climb never runs
** longer than that, whatever the image holds.
**
** Interface (bd.h):  bd_find_pmcoll_type_ordre, bd_find_pmcoll, bd_find_pmcoll_v,
**     bd_is_pmattr_semantique, bd_pmdir_from_pmattr_tf, bd_pmdir_from_numero_tf,
**     bd_pmcomp_is_under_pmc2, bd_get_spec_hier, bdut_is_pmcomp_in_same_hier
*/
#include "repository/api/bd.h"
#include "repository/api/bd_int.h"
#include "repository/store/data_base.h"

#include "platform/base/erreur.h"

#include <cstdarg>
#include <vector>

namespace {

constexpr int TYPE_CLE = 1;
constexpr uint32_t RANG_SEMANTIQUE = 2;
constexpr uint32_t PROFONDEUR_MAX = 5;

/* The concept that `comp` specialises: its semantic key's first member is a
** role link whose direction leads to the ancestor. */
meta_comp* ancetre(contexte_module* ctx, const meta_comp* comp)
{
    meta_coll* cle = bd_find_pmcoll_type_ordre(ctx, comp, TYPE_CLE, RANG_SEMANTIQUE);
    if (!cle || !cle->ppmattr_coll.nb()) return nullptr;
    const meta_attr* premier = cle->ppmattr_coll[0]->pmattr;
    if (!premier || !premier->pmdir || !premier->pmdir->pmcoll_dir) return nullptr;
    return premier->pmdir->pmcomp_dest;
}

} // namespace

meta_coll* bd_find_pmcoll_type_ordre(contexte_module* ctx, const meta_comp* comp, int type, uint32_t rang)
{
    if (type != TYPE_CLE || rang == 0)
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a collection is asked for by key type 1 and a rank from 1");
    if (!comp || rang > comp->ppmcoll.nb()) return nullptr;
    meta_coll* c = comp->ppmcoll[rang - 1];
    return c->type == type ? c : nullptr;
}

meta_coll* bd_find_pmcoll_v(contexte_module*, const meta_attr* lien, const bd_cle_coll* cles, uint32_t nb)
{
    if (!nb || !cles[0].pmattr) return nullptr;
    const meta_dir* dir = (lien && lien->pmdir) ? lien->pmdir->pmdir_dest : nullptr;
    for (meta_attr_coll* membre : cles[0].pmattr->ppmattr_coll) {
        meta_coll* c = membre->pmcoll;
        if (!c || c->pmdir_tri != dir) continue;
        uint32_t i = 0;
        bool egal = true;
        for (meta_attr_coll* k : c->ppmattr_coll) {
            if (!k->ordre_tri) continue;
            if (i >= nb || k->pmattr != cles[i].pmattr || k->ordre_tri != cles[i].ordre_tri) {
                egal = false;
                break;
            }
            ++i;
        }
        if (egal && i == nb) return c;
    }
    return nullptr;
}

meta_coll* bd_find_pmcoll(contexte_module* ctx, const meta_attr* lien, ...)
{
    std::vector<bd_cle_coll> cles;
    va_list ap;
    va_start(ap, lien);
    while (const meta_attr* a = va_arg(ap, const meta_attr*)) {
        uint32_t ordre = uint32_t(va_arg(ap, int));
        cles.push_back({a, ordre});
    }
    va_end(ap);
    return bd_find_pmcoll_v(ctx, lien, cles.data(), uint32_t(cles.size()));
}

int bd_is_pmattr_semantique(contexte_module*, const meta_attr* attr)
{
    if (!attr) return 0;
    const meta_attr* a = attr->pmconn_cle ? attr->pmconn_cle : attr;
    for (meta_attr_coll* m : a->ppmattr_coll)
        if (m->pmcoll && m->pmcoll->ordre == 2) return 1;
    return 0;
}

meta_dir* bd_pmdir_from_pmattr_tf(bd_base*, const meta_attr* role, const meta_comp* origine, uint32_t filtre)
{
    if (!role || !role->pmcoll_dir_role) return nullptr;
    for (meta_dir* d : role->pmcoll_dir_role->ppmdir)
        if (d->pmcomp_orig == origine && bd_passe(d->tool_filter, filtre)) return d;
    return nullptr;
}

meta_dir* bd_pmdir_from_numero_tf(bd_base* base, const meta_attr* role, uint32_t no_origine, uint32_t filtre)
{
    meta_comp* origine = bd_pmcomp_from_numero_tf(base->ctx, no_origine, filtre);
    return origine ? bd_pmdir_from_pmattr_tf(base, role, origine, filtre) : nullptr;
}

int bd_pmcomp_is_under_pmc2(contexte_module* ctx, const meta_comp* comp, const meta_comp* anc)
{
    for (uint32_t n = 0; comp && n <= PROFONDEUR_MAX; ++n, comp = ancetre(ctx, comp))
        if (comp == anc) return 1;
    return 0;
}

uint32_t bd_get_spec_hier(contexte_module* ctx, const meta_comp* comp, meta_comp* sortie[5])
{
    uint32_t n = 0;
    for (meta_comp* c = const_cast<meta_comp*>(comp); c; c = ancetre(ctx, c)) {
        if (n == PROFONDEUR_MAX)
            raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a concept specialises more than five levels deep");
        sortie[n++] = c;
    }
    return n;
}

int bdut_is_pmcomp_in_same_hier(contexte_module* ctx, const meta_comp* a, const meta_comp* b)
{
    return bd_pmcomp_is_under_pmc2(ctx, a, b) || bd_pmcomp_is_under_pmc2(ctx, b, a);
}
