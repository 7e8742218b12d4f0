/*
** repository/api/repi_plan.cpp  --  a connector path compiled into a plan
**
** A connector word names up to four steps from an occurrence: links to
** follow, a collection to walk in its order, a role to follow when it leads
** to a given concept.  They are checked and resolved once, when the tables
** are built, so that walking them per occurrence looks nothing up.
**
** A link step followed by a plain attribute walks the owner's collection
** ordered by that attribute (by the semantic key when it is the concept's
** key attribute); a role step followed by a plain attribute keeps only the
** targets of that attribute's concept.
**
** Interface (repi_int.h):  repi_plan_construire, repi_plan_liberer
** Calls:                   bd_find_pmcoll, bd_find_pmcoll_type_ordre, mm_*
*/
#include "repository/api/repi_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

namespace {

const meta_attr* attribut(contexte_module* ctx, const repi_entree& e, const void* metas, uint32_t i)
{
    auto a = static_cast<const meta_attr*>(repi_meta(metas, e.pas[i]));
    if (!a) raise_erreur_avec_msg(ctx, REPI_ERR_CHEMIN, "no attribute at this step of the path", e.nom);
    return a;
}

bool est_role(const meta_attr* a) { return a->pmcoll_dir_role != nullptr; }
bool est_lien(const meta_attr* a) { return a->pmdir != nullptr && !est_role(a); }
bool est_simple(const meta_attr* a) { return !a->pmdir && !a->pmcoll_dir_role; }

/* The collection a link step walks, ordered by the plain attribute that follows it. */
const meta_coll* collection(contexte_module* ctx, const repi_entree& e, const meta_attr* lien, const meta_attr* cle)
{
    const meta_coll* c = nullptr;
    const meta_dir* retour = lien->pmdir ? lien->pmdir->pmdir_dest : nullptr;
    if (cle->pmcomp && cle == cle->pmcomp->pmcle) {
        c = bd_find_pmcoll_type_ordre(ctx, cle->pmcomp, 1, 2);
        if (c && c->pmdir_tri != retour) c = nullptr;
    } else {
        c = bd_find_pmcoll(ctx, lien, cle, 1, static_cast<const meta_attr*>(nullptr));
    }
    if (!c) raise_erreur_avec_msg(ctx, REPI_ERR_CHEMIN, "no collection of the link sorted by the attribute", e.nom);
    return c;
}

} // namespace

repi_plan* repi_plan_construire(contexte_module* ctx, const repi_entree& e, const void* metas)
{
    uint32_t n = e.mot.chemin & REPI_CHEMIN_NB;
    bool uniq = e.mot.chemin & REPI_CHEMIN_UNIQ;
    if (n < 1 || n > REPI_PAS_MAX) raise_erreur_avec_msg(ctx, REPI_ERR_CHEMIN, "a path has 1 to 4 steps", e.nom);
    repi_plan plan{};
    for (uint32_t i = 0; i < n;) {
        const meta_attr* a = attribut(ctx, e, metas, i);
        const meta_attr* suivant = i + 1 < n ? attribut(ctx, e, metas, i + 1) : nullptr;
        if (suivant && !est_simple(suivant)) suivant = nullptr;
        bool par_uniq = uniq && i == 0;
        repi_op op{};
        if (est_role(a)) {
            if (par_uniq) raise_erreur_avec_msg(ctx, REPI_ERR_CHEMIN, "a role step cannot go through a universal attribute", e.nom);
            op.genre = REPI_OP_JOIN;
            op.meta = a;
            if (suivant) {
                op.genre = REPI_OP_ROLE;
                op.type_role = a->pmcoll_dir_role->pmattr_type;
                op.numero = suivant->pmcomp ? suivant->pmcomp->numero : 0;
                if (!op.type_role) raise_erreur_avec_msg(ctx, REPI_ERR_CHEMIN, "a role without type attribute", e.nom);
            }
        } else if (est_lien(a)) {
            if (suivant) {
                if (par_uniq) raise_erreur_avec_msg(ctx, REPI_ERR_CHEMIN, "a sorted step cannot go through a universal attribute", e.nom);
                op.genre = REPI_OP_SJOIN;
                op.meta = collection(ctx, e, a, suivant);
            } else {
                op.genre = REPI_OP_JOIN;
                op.meta = par_uniq ? static_cast<const void*>(a->pmattr_uniq) : a;
                if (!op.meta) raise_erreur_avec_msg(ctx, REPI_ERR_CHEMIN, "no universal attribute", e.nom);
            }
        } else {
            raise_erreur_avec_msg(ctx, REPI_ERR_CHEMIN, "a step that is neither a link nor a role", e.nom);
        }
        plan.ops[plan.nb++] = op;
        i += suivant ? 2 : 1;
    }
    hmem h = mm_alloc(ctx, tag4("REPI"), sizeof(repi_plan), 1);
    auto* p = static_cast<repi_plan*>(mm_lock(ctx, h));
    *p = plan;
    p->propre = h;
    return p;
}

void repi_plan_liberer(contexte_module* ctx, repi_plan* plan)
{
    if (!plan) return;
    hmem h = plan->propre;
    mm_unlock(ctx, h);
    mm_decr_refc(ctx, h);
}
