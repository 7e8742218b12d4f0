/*
** modeller/diagram/occ_ensemble.cpp  --  sets of repository occurrences, one sorted vector per concept
**
** A selection reaches a few hundred objects; a schema copy or an
** integration scope tens of thousands, so each comp's handles are kept
** sorted (binary search, chunks of 4096) rather than hashed: the sets are
** walked in order by every consumer and united slot by slot.
**
** The block is "ZSET": a header {slot count, context, own handle}, then the
** slots.  The block stays locked while the set lives, so the slot address
** the callers hold does not move.
**
** Interface (occ_ensemble.h):  occ_ensemble_creer, occ_ensemble_liberer,
**     occ_ensemble_ajouter, occ_ensemble_contient, occ_ensemble_combiner,
**     occ_ensemble_transformer, occ_ensemble_compter, occ_ensemble_nb,
**     occ_ensemble_vecteur, occ_vecteur_unir, occ_vecteur_oter,
**     occ_vecteur_copier, occ_vecteur_ajouter, occ_vecteur_contient
** Calls:  platform/base (mm, vec), the repository API (tool filters, ii_to_pmcomp)
*/
#include "modeller/diagram/occ_ensemble.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"
#include "repository/api/bd.h"
#include "repository/store/meta_image.h"

#include <cassert>
#include <cstddef>

namespace {

constexpr uint32_t TAG_ENSEMBLE = tag4("ZSET");
/* The modeller's own tools: the filter the comp table is seen through. */
constexpr uint32_t FILTRE_OUTILS = 3;
constexpr uint32_t PAS_VECTEUR = 4096;

struct entete {
    uint32_t nb_slots;
    contexte_module* ctx;
    hmem bloc;
};
/* The slots start right after the header, at a hmem's alignment. */
constexpr size_t DEBUT_SLOTS = (sizeof(entete) + alignof(hmem) - 1) / alignof(hmem) * alignof(hmem);

entete* entete_de(occ_ensemble e)
{
    return reinterpret_cast<entete*>(reinterpret_cast<char*>(e) - DEBUT_SLOTS);
}

int comparer(const void* a, const void* b)
{
    const uint32_t x = *static_cast<const uint32_t*>(a), y = *static_cast<const uint32_t*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

hmem vecteur_nouveau(contexte_module* ctx) { return vec_allouer(ctx, nullptr, 0, sizeof(uint32_t), PAS_VECTEUR, 16); }

/* The slot of an occurrence's comp, -1 when null or not seen by the tools. */
int32_t slot_de(occ_ensemble e, const ii* occ)
{
    if (ii_est_nul(occ)) return -1;
    contexte_module* ctx = entete_de(e)->ctx;
    bd_base* base = ii_to_db(ctx, occ->objet);
    const meta_comp* c = base ? ii_to_pmcomp(base, occ->objet) : nullptr;
    return c ? occ_ensemble_slot(e, c) : -1;
}

/* The result of an operation kept only when it holds something. */
hmem garder(contexte_module* ctx, hmem v)
{
    if (v && !vec_get_nb(ctx, v)) {
        vec_liberer(ctx, v);
        return 0;
    }
    return v;
}

}  // namespace

occ_ensemble occ_ensemble_creer(contexte_module* ctx)
{
    const uint32_t nb = nb_meta_filtre(ctx, FILTRE_OUTILS, bd_meta_classe_de(ctx, MC_comp));
    const hmem h = mm_alloc(ctx, TAG_ENSEMBLE, DEBUT_SLOTS + size_t(nb) * sizeof(hmem), 1);
    auto* t = static_cast<entete*>(mm_lock(ctx, h));
    t->nb_slots = nb;
    t->ctx = ctx;
    t->bloc = h;
    return reinterpret_cast<occ_ensemble>(reinterpret_cast<char*>(t) + DEBUT_SLOTS);
}

void occ_ensemble_liberer(occ_ensemble e)
{
    if (!e) return;
    entete* t = entete_de(e);
    contexte_module* ctx = t->ctx;
    const hmem h = t->bloc;
    for (uint32_t i = t->nb_slots; i-- > 0;)
        if (e[i]) vec_liberer(ctx, e[i]);
    mm_unlock(ctx, h);
    mm_decr_refc(ctx, h);
}

contexte_module* occ_ensemble_ctx(occ_ensemble e) { return entete_de(e)->ctx; }
uint32_t occ_ensemble_nb_slots(occ_ensemble e) { return entete_de(e)->nb_slots; }

int32_t occ_ensemble_slot(occ_ensemble e, const meta_comp* comp)
{
    if (!comp) return -1;
    contexte_module* ctx = entete_de(e)->ctx;
    const bd_meta_classe* classe = bd_meta_classe_de(ctx, MC_comp);
    if (!(comp->tool_filter & FILTRE_OUTILS)) return -1;
    const uint32_t i = ind_meta_filtre(ctx, FILTRE_OUTILS, classe, comp);
    return i < entete_de(e)->nb_slots ? int32_t(i) : -1;
}

int occ_ensemble_ajouter(occ_ensemble e, const ii* occ)
{
    const int32_t s = slot_de(e, occ);
    return s < 0 ? 0 : occ_vecteur_ajouter(entete_de(e)->ctx, &e[s], occ->objet);
}

int occ_ensemble_contient(occ_ensemble e, const ii* occ)
{
    const int32_t s = slot_de(e, occ);
    return s < 0 ? 0 : occ_vecteur_contient(entete_de(e)->ctx, e[s], occ->objet);
}

occ_ensemble occ_ensemble_combiner(occ_operation2 op, occ_ensemble a, occ_ensemble b)
{
    contexte_module* ctx = entete_de(a)->ctx;
    assert(entete_de(b)->nb_slots == entete_de(a)->nb_slots);
    occ_ensemble r = occ_ensemble_creer(ctx);
    for (uint32_t i = entete_de(r)->nb_slots; i-- > 0;)
        if (a[i] || b[i]) r[i] = garder(ctx, op(ctx, a[i], b[i]));
    return r;
}

occ_ensemble occ_ensemble_transformer(occ_operation1 op, occ_ensemble a)
{
    contexte_module* ctx = entete_de(a)->ctx;
    occ_ensemble r = occ_ensemble_creer(ctx);
    for (uint32_t i = entete_de(r)->nb_slots; i-- > 0;)
        if (a[i]) r[i] = garder(ctx, op(ctx, a[i]));
    return r;
}

uint32_t occ_ensemble_compter(occ_ensemble e)
{
    contexte_module* ctx = entete_de(e)->ctx;
    uint64_t n = 0;
    for (uint32_t i = 0; i < entete_de(e)->nb_slots; ++i) n += vec_get_nb(ctx, e[i]);
    return n > UINT32_MAX ? UINT32_MAX : uint32_t(n);
}

uint32_t occ_ensemble_nb(occ_ensemble e, const meta_comp* comp)
{
    const int32_t s = occ_ensemble_slot(e, comp);
    return s < 0 ? 0 : vec_get_nb(entete_de(e)->ctx, e[s]);
}

hmem occ_ensemble_vecteur(occ_ensemble e, const meta_comp* comp)
{
    const int32_t s = occ_ensemble_slot(e, comp);
    return s < 0 ? 0 : e[s];
}

/* ---- vectors ---------------------------------------------------------- */

int occ_vecteur_ajouter(contexte_module* ctx, hmem* vec, uint32_t objet)
{
    if (!*vec) *vec = vecteur_nouveau(ctx);
    uint32_t place = 0;
    if (vec_trouver_dicho(ctx, *vec, &objet, comparer, &place)) return 0;
    vec_inserer(ctx, *vec, int32_t(place), &objet);
    return 1;
}

int occ_vecteur_contient(contexte_module* ctx, hmem vec, uint32_t objet)
{
    uint32_t place = 0;
    return vec && vec_trouver_dicho(ctx, vec, &objet, comparer, &place) ? 1 : 0;
}

hmem occ_vecteur_copier(contexte_module* ctx, hmem a) { return a ? vec_copier(ctx, a) : 0; }

hmem occ_vecteur_unir(contexte_module* ctx, hmem a, hmem b)
{
    if (vec_get_nb(ctx, a) < vec_get_nb(ctx, b)) std::swap(a, b);
    hmem r = occ_vecteur_copier(ctx, a);
    vec_enum e = vec_enum_debut(ctx, b);
    uint32_t x = 0;
    while (vec_enum_suivant(ctx, e, &x)) occ_vecteur_ajouter(ctx, &r, x);
    vec_enum_fin(ctx, e);
    return r;
}

hmem occ_vecteur_oter(contexte_module* ctx, hmem a, hmem b)
{
    hmem r = occ_vecteur_copier(ctx, a);
    if (!r) return 0;
    vec_enum e = vec_enum_debut(ctx, b);
    uint32_t x = 0, place = 0;
    while (vec_enum_suivant(ctx, e, &x))
        if (vec_trouver_dicho(ctx, r, &x, comparer, &place)) vec_enlever(ctx, r, place);
    vec_enum_fin(ctx, e);
    return r;
}
