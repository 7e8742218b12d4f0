/*
** repository/api/bdut_copie.cpp  --  copying occurrences: a pair of query programs per concept, or attribute by attribute
**
** Copies, integrations and transfers copy thousands of occurrences of a
** few concepts: the pair of programs is compiled once per concept and run
** per occurrence, reading every copyable attribute into one argument
** vector and writing them from it.  The vector is a movable block of the
** base library, so its addresses are put right whenever it is locked.
**
** Values read by the read program belong to its run, which ends before the
** write; each write of the write program takes a reference of its own
** (bd_prog_executer.cpp), so the destination holds its handles whatever
** becomes of the source.
**
** Interface (bd.h):  bdut_build_prog, bdut_build_prog2, bdut_free_prog, bdut_lock_val,
**                    bdut_copy_occ, bdut_copy_hollow, bdut_copy_hollow2
** Calls:  bd_prog_*.cpp, bdut_acces.cpp, bdut_hier.cpp, bd_log (values before the transaction),
**         platform/base (mm)
*/
#include "repository/api/bd_int.h"
#include "repository/api/bd_occ_int.h"
#include "repository/api/bdut_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

size_t entete(uint32_t nb_args) { return offsetof(bdut_valeurs, args) + sizeof(void*) * nb_args; }

bool copiable(contexte_module* ctx, const meta_comp* comp, const meta_attr* a)
{
    return bd_passe(a->tool_filter, bd_tool_filter(ctx)) && !(a->sequence & SEQ_SANS_DONNEE) &&
           !(a->pmtype && (a->pmtype->flags & TYPE_LIEN)) && !(a->nom && std::strcmp(a->nom, "sequence") == 0) &&
           a != comp->pmcle;
}

/* The pair of programs and the buffer for the attributes, in order. */
void construire(contexte_module* ctx, bdut_prog_copie* desc, const std::vector<const meta_attr*>& attrs, uint32_t tag)
{
    uint32_t nb = uint32_t(attrs.size()) + 1;
    try {
        erreur_cadre cadre(ctx);
        bd_ouvrir(ctx, &desc->lire);
        for (uint32_t i = 0; i < attrs.size(); ++i) bd_global(ctx, BD_OP_CONSULTER, bd_arg(0), attrs[i], bd_arg(i + 1));
        bd_fermer(ctx);
        bd_ouvrir(ctx, &desc->ecrire);
        bd_prog_de_maj(ctx);
        for (uint32_t i = 0; i < attrs.size(); ++i) bd_global(ctx, BD_OP_MODIFIER, bd_arg(0), attrs[i], bd_arg(i + 1));
        bd_fermer(ctx);

        size_t t_entete = entete(nb);
        desc->valeurs = mm_alloc(ctx, tag, t_entete + sizeof(ii) + sizeof(bd_valeur) * attrs.size(), 1);
        auto* b = static_cast<char*>(mm_lock(ctx, desc->valeurs));
        auto* v = reinterpret_cast<bdut_valeurs*>(b);
        v->nb = nb;
        v->args[0] = b + t_entete;
        ii_poser(static_cast<ii*>(v->args[0]), 0);
        for (uint32_t i = 0; i < attrs.size(); ++i) {
            auto* r = reinterpret_cast<bd_valeur*>(b + t_entete + sizeof(ii) + sizeof(bd_valeur) * i);
            r->type = attrs[i]->pmtype;
            r->flags = BD_VAL_NUL;
            v->args[i + 1] = r;
        }
        mm_unlock(ctx, desc->valeurs);
    } catch (const erreur_qor&) {
        bdut_free_prog(ctx, desc);
        throw;
    }
}

/* One attribute read for a copy: the value before the transaction for a
** source the transaction destroyed; false when there is nothing to copy. */
bool lire_pour_copie(bd_base* base, const ii* source, const meta_attr* a, bool detruite, bd_valeur* v)
{
    if (!detruite) {
        bdut_consulter(base, source, a, v);
        return true;
    }
    bd_valeur deux{};
    bd_log_consulter_pii(base, source, a, &deux);
    bd_valeur courant = deux;
    bd_mem_incr_decr(base->ctx, &courant, 0);
    *v = bd_valeur{};
    bd_new_from_old(base->ctx, v, &deux);
    if ((a->sequence & SEQ_LIEN) && !(v->flags & BD_VAL_NUL)) {
        ii cible{};
        std::memcpy(&cible.objet, bd_val(v), sizeof cible.objet);
        ii_poser(&cible, cible.objet);
        if (!bd_pii_existe(base, &cible)) return false;
    }
    return true;
}

/* The occurrence of `autre` that stands for `occ` of `base`: found by time
** stamp, else by semantic key, each in its index under the match of the
** index's owner (itself found the same way, up to the project).  A handle of
** one database means nothing in another. */
constexpr int PROPRIETAIRES_MAX = 8;

bool correspondant(bd_base* base, const ii* occ, bd_base* autre, ii* sortie, int profondeur = 0)
{
    ii_poser(sortie, 0);
    if (ii_est_nul(occ) || profondeur > PROPRIETAIRES_MAX) return false;
    const meta_comp* comp = ii_to_pmcomp(base, occ->objet);
    if (!comp) return false;
    ii proprietaires[2]{};
    const ii* p[2] = {};
    for (int k = 0; k < 2; ++k) {
        const meta_coll* c = bd_find_pmcoll_type_ordre(base->ctx, comp, 1, uint16_t(k + 1));
        if (!c) continue;
        if (k == 1) {
            /* A semantic key the search cannot take (a link in it, more than
            ** four parts) finds nothing rather than failing the copy. */
            std::vector<const meta_attr*> cles = bdut_cles_de(c);
            if (cles.empty() || cles.size() > 4 ||
                std::any_of(cles.begin(), cles.end(), [](const meta_attr* a) { return a->sequence & SEQ_LIEN; }))
                continue;
        }
        if (!comp->pmetoile) {
            /* A concept without owner keeps its index on the database's root. */
            ii_poser(&proprietaires[k], 0);
            p[k] = &proprietaires[k];
        } else if (c->pmdir_tri && c->pmdir_tri->pmattr) {
            ii o{};
            if (bdut_join(base, occ, c->pmdir_tri->pmattr, &o) &&
                correspondant(base, &o, autre, &proprietaires[k], profondeur + 1))
                p[k] = &proprietaires[k];
        }
    }
    return (p[0] || p[1]) && bdut_find_occ_ts_sem(base, occ, autre, p[0], p[1], sortie);
}

} // namespace

void bdut_build_prog(contexte_module* ctx, bdut_prog_copie* desc)
{
    const meta_comp* comp = desc->comp;
    if (!comp) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "the copy programs' concept is not set");
    std::vector<const meta_attr*> attrs;
    for (const meta_attr* a : comp->ppmattr)
        if (copiable(ctx, comp, a)) attrs.push_back(a);
    construire(ctx, desc, attrs, tag4("BDZT"));
}

void bdut_build_prog2(contexte_module* ctx, bdut_prog_copie* desc, const meta_attr* const* const* attributs, uint32_t nb)
{
    std::vector<const meta_attr*> attrs;
    for (uint32_t i = 0; i < nb; ++i) attrs.push_back(*attributs[i]);
    desc->comp = attrs.empty() ? nullptr : attrs[0]->pmcomp;
    construire(ctx, desc, attrs, tag4("BDUT"));
}

void bdut_free_prog(contexte_module* ctx, bdut_prog_copie* desc)
{
    bd_libere(ctx, desc->lire);
    bd_libere(ctx, desc->ecrire);
    desc->lire = desc->ecrire = nullptr;
    if (desc->valeurs) mm_decr_refc(ctx, desc->valeurs);
    desc->valeurs = 0;
}

bdut_valeurs* bdut_lock_val(contexte_module* ctx, hmem valeurs)
{
    auto* b = static_cast<char*>(mm_lock(ctx, valeurs));
    auto* v = reinterpret_cast<bdut_valeurs*>(b);
    char* attendu = b + entete(uint32_t(v->nb));
    if (v->nb && v->args[0] != attendu) {
        /* The block moved since the addresses were written. */
        ptrdiff_t ecart = attendu - static_cast<char*>(v->args[0]);
        for (uint64_t i = 0; i < v->nb; ++i) v->args[i] = static_cast<char*>(v->args[i]) + ecart;
    }
    return v;
}

void bdut_copy_occ(bd_base* base_source, const ii* source, bd_base* base_dest, ii* destination,
                   bdut_prog_copie* desc, uint32_t flags)
{
    contexte_module* ctx = base_source->ctx;
    bdut_valeurs* v = bdut_lock_val(ctx, desc->valeurs);
    a_la_sortie deverrouiller([&] { mm_unlock(ctx, desc->valeurs); });
    auto* arg0 = static_cast<ii*>(v->args[0]);
    *arg0 = *source;
    bd_exec_indirect_et_lire(base_source, desc->lire, v->args);
    bd_valeur ts{};
    const meta_attr* cle = desc->comp ? desc->comp->pmcle : nullptr;
    if ((flags & BDUT_COPIE_TS) && cle) bdut_consulter(base_source, source, cle, &ts);
    if (flags & BDUT_COPIE_CREER) bdut_add(base_dest, destination, desc->comp);
    *arg0 = *destination;
    bd_exec_indirect(base_dest, desc->ecrire, v->args);
    if ((flags & BDUT_COPIE_TS) && cle) bdut_modifier(base_dest, destination, cle, &ts);
}

void bdut_copy_hollow(bd_base* base_source, const ii* source, bd_base* base_dest, ii* destination, uint32_t flags)
{
    ii feuille{};
    const meta_comp* comp = bd_get_ii_leaf(base_source, source, &feuille);
    if (!comp) return;
    meta_comp* niveaux[5] = {};
    uint32_t nb = bd_get_spec_hier(base_source->ctx, comp, niveaux);
    if (flags & BDUT_COPIE_CREER) bdut_add_hier(base_dest, destination, comp, nullptr);
    for (uint32_t i = 0; i < nb; ++i) {
        ii de{}, vers{};
        if (!bdut_get_ii_hier2(base_source, &feuille, niveaux[i], &de)) continue;
        if (!bdut_get_ii_hier2(base_dest, destination, niveaux[i], &vers)) continue;
        bdut_copy_hollow2(base_source, &de, base_dest, &vers, niveaux[i], flags);
    }
}

void bdut_copy_hollow2(bd_base* base_source, const ii* source, bd_base* base_dest, const ii* destination,
                       const meta_comp* niveau, uint32_t flags)
{
    contexte_module* ctx = base_source->ctx;
    uint32_t filtre = bd_tool_filter(ctx);
    bool detruite = bd_log_get_statut(base_source, source) == BD_STATUT_DETRUIT;
    for (const meta_attr* a : niveau->ppmattr) {
        if (!bd_passe(a->tool_filter, filtre) || (a->sequence & SEQ_SANS_DONNEE)) continue;
        if (a == niveau->pmcle && !(flags & BDUT_COPIE_TS)) continue;
        if ((a->sequence & SEQ_LIEN) && !((flags & BDUT_COPIE_LIENS) && a->pmdir && !a->pmdir->pmcoll_dir)) continue;
        if (a->nom && std::strcmp(a->nom, "sequence") == 0 && !(flags & BDUT_COPIE_SEQUENCE)) continue;
        bd_valeur v{};
        if (!lire_pour_copie(base_source, source, a, detruite, &v)) {
            bd_mem_incr_decr(ctx, &v, 0);
            continue;
        }
        if (base_source != base_dest && (a->sequence & SEQ_LIEN) && !(v.flags & BD_VAL_NUL)) {
            /* A link names its target's match over there, or nothing. */
            ii cible{}, la{};
            std::memcpy(&cible.objet, bd_val(&v), sizeof cible.objet);
            ii_poser(&cible, cible.objet);
            if (!correspondant(base_source, &cible, base_dest, &la)) continue;
            v = bd_valeur_lien(a, &la);
        }
        /* The read handed this value's reference: the write takes it. */
        bdut_modifier(base_dest, destination, a, &v);
    }
}
