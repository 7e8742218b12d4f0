/*
** repository/api/repi_plan.cpp  --  a connector path compiled into a query program
**
** A connector word names up to four steps from an occurrence: links to
** follow, a collection to walk in its order, a role to follow when it leads
** to a given concept.  They are checked and compiled once, when the tables
** are built, into a query program that a walk runs per occurrence: argument
** 0 is the occurrence, argument 1 receives each one reached.  The whole path
** is checked first, so that nothing is left half compiled.
**
** A link step followed by a plain attribute walks the owner's collection
** ordered by that attribute (by the semantic key when it is the concept's
** key attribute); a role step followed by a plain attribute keeps only the
** targets of that attribute's concept.
**
** Interface (repi_int.h):  repi_prog_construire
** Calls:                   bd_ouvrir, bd_global, bd_constant, bd_fermer,
**                          bd_find_pmcoll, bd_find_pmcoll_type_ordre
*/
#include "repository/api/repi_int.h"

#include "platform/base/erreur.h"

#include <cstring>
#include <vector>

namespace {

/* Temporaries of the role filters, apart from those of the steps. */
constexpr uint32_t TMP_FILTRE = 1000;

const meta_attr* attribut(contexte_module* ctx, const repi_entree& e, const void* metas, uint32_t i)
{
    auto a = static_cast<const meta_attr*>(repi_meta(metas, e.pas[i]));
    if (!a) raise_erreur_avec_msg(ctx, REPI_ERR_CHEMIN, "no attribute at this step of the path", e.nom);
    return a;
}

bool est_role(const meta_attr* a) { return a->pmcoll_dir_role != nullptr; }
bool est_lien(const meta_attr* a) { return a->pmdir != nullptr && !est_role(a); }
bool est_simple(const meta_attr* a) { return !a->pmdir && !a->pmcoll_dir_role; }

[[noreturn]] void refuser(contexte_module* ctx, const repi_entree& e, const char* pourquoi)
{
    raise_erreur_avec_msg(ctx, REPI_ERR_CHEMIN, pourquoi, e.nom);
}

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
    if (!c) refuser(ctx, e, "no collection of the link sorted by the attribute");
    return c;
}

/* One step of the walk, checked before anything is compiled. */
struct pas_compile {
    int32_t code;                /* BD_OP_JOIN or BD_OP_SJOIN */
    const void* meta;            /* the link, its universal attribute, or the collection */
    const meta_attr* type_role;  /* a role kept for one concept: its type attribute */
    uint32_t numero;             /* and the concept's number */
};

std::vector<pas_compile> verifier(contexte_module* ctx, const repi_entree& e, const void* metas)
{
    uint32_t n = e.mot.chemin & REPI_CHEMIN_NB;
    bool uniq = e.mot.chemin & REPI_CHEMIN_UNIQ;
    if (n < 1 || n > 4) refuser(ctx, e, "a path has 1 to 4 steps");
    std::vector<pas_compile> pas;
    for (uint32_t i = 0; i < n;) {
        const meta_attr* a = attribut(ctx, e, metas, i);
        const meta_attr* suivant = i + 1 < n ? attribut(ctx, e, metas, i + 1) : nullptr;
        if (suivant && !est_simple(suivant)) suivant = nullptr;
        bool par_uniq = uniq && i == 0;
        i += suivant ? 2 : 1;
        pas_compile p{BD_OP_JOIN, a, nullptr, 0};
        if (est_role(a)) {
            if (par_uniq) refuser(ctx, e, "a role step cannot go through a universal attribute");
            if (suivant) {
                p.type_role = a->pmcoll_dir_role->pmattr_type;
                if (!p.type_role || !suivant->pmcomp) refuser(ctx, e, "a role without type attribute");
                p.numero = suivant->pmcomp->numero;
            }
        } else if (est_lien(a)) {
            if (suivant) {
                if (par_uniq) refuser(ctx, e, "a sorted step cannot go through a universal attribute");
                p = {BD_OP_SJOIN, collection(ctx, e, a, suivant), nullptr, 0};
            } else if (par_uniq) {
                p.meta = a->pmattr_uniq;
                if (!p.meta) refuser(ctx, e, "no universal attribute");
            }
        } else {
            refuser(ctx, e, "a step that is neither a link nor a role");
        }
        pas.push_back(p);
    }
    return pas;
}

/* Argument 0 is the occurrence; each step writes temporary i, the last argument 1. */
void compiler(contexte_module* ctx, const std::vector<pas_compile>& pas)
{
    uintptr_t entree = bd_arg(0);
    uint32_t filtres = 0;
    for (size_t t = 0; t < pas.size(); t++) {
        const pas_compile& p = pas[t];
        uintptr_t sortie = t + 1 == pas.size() ? bd_arg(1) : bd_tmp(uint32_t(t));
        if (p.type_role) {
            bd_valeur numero{};
            numero.type = p.type_role->pmtype;
            std::memcpy(bd_val(&numero), &p.numero, sizeof p.numero);
            uintptr_t lu = bd_tmp(TMP_FILTRE + filtres++);
            bd_global(ctx, BD_OP_CONSULTER, entree, p.type_role, lu);
            bd_global(ctx, BD_OP_EQ, lu, bd_constant(ctx, &numero));
            bd_global(ctx, BD_OP_CONTINUE);
        }
        bd_global(ctx, p.code, entree, p.meta, sortie);
        entree = sortie;
    }
}

} // namespace

bd_programme* repi_prog_construire(contexte_module* ctx, const repi_entree& e, const void* metas)
{
    std::vector<pas_compile> pas = verifier(ctx, e, metas);
    bd_programme* p = nullptr;
    bd_ouvrir(ctx, &p);
    compiler(ctx, pas);
    bd_fermer(ctx);
    return p;
}
