/*
** repository/api/bdut_chercher.cpp  --  an occurrence by an identifying value, or its match in another database
**
** Imports, integrations and the target libraries look up one occurrence at
** a time, by name under an owner or by time stamp and semantic key in
** another database: through an index when the meta-model keeps one, else by
** walking the owner's members (tens to a few thousands).
**
** Interface (bd.h):  bdut_find_occ_by_id, bdut_find_occ_ts_sem
** Interface (bdut_int.h):  bdut_coll_de_cle, bdut_cles_de
** Calls:  bdut_find.cpp, ii_enum.cpp, bdut_acces.cpp, bd_valeur.cpp, lookups
*/
#include "repository/api/bd_occ_int.h"
#include "repository/api/bdut_int.h"

#include "platform/base/erreur.h"

#include <cstring>

namespace {

/* Equal for the search: identifiers without regard to case. */
bool egales(contexte_module* ctx, const bd_valeur& lue, const bd_valeur& cherchee)
{
    bd_valeur a = lue, b = cherchee;
    if (a.type && a.type->define == DEF_IDENT) a.type = b.type = bd_contexte_de(ctx)->types[DEF_NOCASE - 1];
    return bd_compare(ctx, &a, &b) == 0;
}

/* The owner's link to the concept's occurrences. */
const meta_attr* lien_vers(bd_base* base, const ii* proprietaire, const meta_comp* comp)
{
    const meta_comp* p = ii_est_nul(proprietaire) ? nullptr : ii_to_pmcomp(base, proprietaire->objet);
    for (; p; ) {
        for (const meta_dir* d : p->ppmdir_orig)
            if (d->pmcomp_dest == comp && d->pmattr && !(d->pmattr->sequence & SEQ_MAX_1)) return d->pmattr;
        /* The owner may be a specialised level: look at the general ones too. */
        const meta_coll* sem = bd_find_pmcoll_type_ordre(base->ctx, p, 1, 2);
        const meta_attr* g = sem && sem->ppmattr_coll.nb() ? sem->ppmattr_coll[0]->pmattr : nullptr;
        p = g && g->pmdir && g->pmdir->pmcoll_dir ? g->pmdir->pmcomp_dest : nullptr;
    }
    return nullptr;
}

} // namespace

std::vector<const meta_attr*> bdut_cles_de(const meta_coll* coll)
{
    std::vector<const meta_attr*> r;
    if (coll)
        for (const meta_attr_coll* m : coll->ppmattr_coll)
            if (m->ordre_tri && m->pmattr) r.push_back(m->pmattr);
    return r;
}

const meta_coll* bdut_coll_de_cle(bd_base* base, const meta_comp* comp, const meta_attr* cle, const ii* proprietaire)
{
    if (!comp) return nullptr;
    const meta_comp* p = ii_est_nul(proprietaire) ? nullptr : ii_to_pmcomp(base, proprietaire->objet);
    for (const meta_coll* c : comp->ppmcoll) {
        std::vector<const meta_attr*> cles = bdut_cles_de(c);
        if (cles.size() != 1 || cles[0] != cle) continue;
        const meta_comp* dest = c->pmdir_tri ? c->pmdir_tri->pmcomp_dest : nullptr;
        if (!dest || (p && bd_is_descendent_of(base, p, dest))) return c;
    }
    return nullptr;
}

uint32_t bdut_find_occ_by_id(bd_base* base, const ii* proprietaire, const meta_comp* comp, const meta_attr* attribut,
                             bd_valeur* valeur, ii* sortie)
{
    data_base_switch(base);
    contexte_module* ctx = base->ctx;
    ii trouve{};
    ii_poser(&trouve, 0);
    valeur->type = attribut->pmtype;
    const meta_coll* coll = comp ? bdut_coll_de_cle(base, comp, attribut, proprietaire) : nullptr;
    if (coll && coll->duplicate != 1) {
        bdut_find_in_index(base, proprietaire, coll, &trouve, (valeur->flags & BD_VAL_NUL) ? nullptr : bd_val(valeur));
    } else {
        ii_enum e;
        ii x{};
        const meta_attr* lien = comp ? lien_vers(base, proprietaire, comp) : nullptr;
        if (lien) ii_enum_debut(base, &e, 0, proprietaire, lien, &x);
        else ii_enum_debut(base, &e, II_ENUM_COMP, proprietaire, comp ? comp : attribut->pmcomp, &x);
        while (ii_est_nul(&trouve) && ii_enum_suivant(&e)) {
            bd_valeur lue{};
            bdut_consulter(base, &x, attribut, &lue);
            if (egales(ctx, lue, *valeur)) trouve = x;
            bd_mem_incr_decr(ctx, &lue, 0);
        }
        ii_enum_fin(&e);
    }
    if (sortie) *sortie = trouve;
    return ii_est_nul(&trouve) ? 0 : 1;
}

uint32_t bdut_find_occ_ts_sem(bd_base* base, const ii* occ, bd_base* autre, const ii* proprio_ts,
                              const ii* proprio_sem, ii* sortie)
{
    data_base_switch(base);
    contexte_module* ctx = base->ctx;
    ii_poser(sortie, 0);
    const meta_comp* comp = ii_est_nul(occ) ? nullptr : ii_to_pmcomp(base, occ->objet);
    if (!comp) return 0;
    if (proprio_ts && comp->pmcle) {
        const meta_coll* ts = bd_find_pmcoll_type_ordre(ctx, comp, 1, 1);
        uint64_t stamp = bd_get_ts(base, occ);
        if (ts && bdut_find_in_index(autre, proprio_ts, ts, sortie, &stamp)) return 1;
        data_base_switch(base);
    }
    if (!proprio_sem) return 0;
    const meta_coll* sem = bd_find_pmcoll_type_ordre(ctx, comp, 1, 2);
    std::vector<const meta_attr*> cles = bdut_cles_de(sem);
    if (!sem || cles.empty()) return 0;
    if (cles.size() > 4) raise_erreur_avec_msg(ctx, BD_ERR_CLE_SEMANTIQUE, "a semantic key of more than four attributes");
    for (const meta_attr* a : cles)
        if (a->sequence & SEQ_LIEN) raise_erreur_avec_msg(ctx, BD_ERR_CLE_SEMANTIQUE, "a link in a semantic key", a->nom);
    bd_valeur valeurs[4] = {};
    const void* ptrs[4] = {};
    a_la_sortie liberer([&] {
        for (bd_valeur& v : valeurs) bd_mem_incr_decr(ctx, &v, 0);
    });
    for (size_t i = 0; i < cles.size(); ++i) {
        bdut_consulter(base, occ, cles[i], &valeurs[i]);
        ptrs[i] = (valeurs[i].flags & BD_VAL_NUL) ? nullptr : bd_val(&valeurs[i]);
    }
    uint32_t r = bdut_find_in_index_indirect(autre, proprio_sem, sem, sortie, ptrs);
    data_base_switch(base);
    return r;
}
