/*
** repository/api/bd_meta_chemin.cpp  --  the chains of key links that identify an occurrence
**
** An occurrence is named by its semantic key, whose members may be links to
** occurrences that are named the same way.  The enumeration walks those
** links depth first, one path per call, at most ten levels deep; a link that
** would lead further is not followed.  Used when names are built or matched
** for copy and transfer, a few paths per concept.
**
** Interface (bd.h):  bd_enum_path_begin, bd_enum_path_suivant
*/
#include "repository/api/bd.h"
#include "repository/api/bd_int.h"

namespace {

/* The concept at level d: the start, or where the link chosen one level up leads. */
const meta_comp* comp_niveau(const bd_enum_chemin* e, int32_t d)
{
    if (d == 0) return e->depart;
    auto* lien = static_cast<const meta_attr*>(e->chemin[d - 1]);
    if (!is_good_pm(e->ctx, lien, MC_attr)) return nullptr;
    return lien->pmdir ? lien->pmdir->pmcomp_dest : nullptr;
}

} // namespace

void bd_enum_path_begin(contexte_module* ctx, bd_enum_chemin* e, const meta_comp* depart, const void** sortie)
{
    *e = {};
    e->ctx = ctx;
    e->depart = depart;
    e->sortie = sortie;
    e->premier[0] = 1;
    e->fini = depart ? 0 : 1;
}

uint32_t bd_enum_path_suivant(bd_enum_chemin* e)
{
    while (!e->fini) {
        int32_t d = e->profondeur;
        const meta_comp* comp = comp_niveau(e, d);
        meta_coll* cle = comp ? bd_find_pmcoll_type_ordre(e->ctx, comp, 1, 2) : nullptr;
        uint32_t nb = cle ? cle->ppmattr_coll.nb() : 0;
        bool suivi = false;
        while (e->reprise[d] < nb) {
            const meta_attr* a = cle->ppmattr_coll[e->reprise[d]++]->pmattr;
            if (a && a->pm_cle && d + 1 < BD_CHEMIN_MAX) {
                e->chemin[d] = a;
                suivi = true;
                break;
            }
        }
        bool premier = e->premier[d] && comp;
        e->premier[d] = 0;
        if (suivi) {
            e->profondeur = d + 1;
            e->reprise[d + 1] = 0;
            e->premier[d + 1] = 1;
            continue;
        }
        /* Backtrack first, so that the next call resumes one level up. */
        if (d == 0) e->fini = 1;
        else e->profondeur = d - 1;
        if (premier) {
            /* A level without key link ends a path with its concept. */
            e->chemin[d] = comp;
            for (int32_t i = 0; i <= d; ++i) e->sortie[i] = e->chemin[i];
            return uint32_t(d + 1);
        }
    }
    return 0;
}
