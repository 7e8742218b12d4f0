/*
** repository/api/bd_select.cpp  --  selection sets: the occurrences an image will hold
**
** A model-file save selects every occurrence of its chunks, tens of
** thousands, most of them by following what depends on a project or a
** model; the writers then walk them concept by concept and test membership
** for every link they write.  So a selected occurrence is marked in its
** scratch word (a constant-time test), each concept keeps a vector of its
** selected occurrences in selection order, and the slot of a concept is
** found by its table index through a map made when the set begins.
**
** Selecting with dependants is a depth-first walk (preorder, as the
** occurrences are numbered in the image) kept on an explicit stack, so that
** a long chain of dependants cannot exhaust the machine's stack.
**
** Interface (bd.h):  bd_select_begin, bd_select_one, bd_deselect_one, bd_select_find,
**                    bd_select_get_nb, bd_select_enum_begin, bd_select_enum_next,
**                    bd_select_enum_end, bd_select_end
** Calls:  bd_attr_info.cpp (scratch words), ii_enum.cpp, lookups, platform/base (vec, mm)
*/
#include "repository/api/bd_int.h"
#include "repository/api/bd_occ_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"

#include <memory>
#include <vector>

namespace {

constexpr uint32_t TAG_SELECTION = tag4("BDSL");
constexpr uint32_t PAS_VECTEUR = 4096;
constexpr uint32_t AUCUN = 0xFFFFFFFF;

/* The slot of each concept, by its index in the concept table. */
uint32_t* index_de(bd_selection* sel) { return reinterpret_cast<uint32_t*>(sel->slots + sel->nb_slots); }

bd_selection_slot* slot_de(bd_selection* sel, const meta_comp* comp)
{
    if (!comp || !sel->slots) return nullptr;
    meta_modele* mm = bd_contexte_de(sel->base->ctx)->meta_courant;
    if (!mm || !meta_is_good_pm(mm, comp, MC_comp)) return nullptr;
    uint32_t i = index_de(sel)[meta_ind_base(mm, MC_comp, comp)];
    return i == AUCUN ? nullptr : &sel->slots[i];
}

bool marque(bd_base* base, const ii* occ) { return bd_pii_get_info(base, occ) == BD_SELECT_MARQUE; }

/* Marks and appends one occurrence; false when its concept has no slot. */
bool selectionner(bd_selection* sel, const ii* occ)
{
    bd_base* base = sel->base;
    bd_selection_slot* s = slot_de(sel, ii_to_pmcomp(base, occ->objet));
    if (!s) return false;
    bd_pii_set_info(base, occ, BD_SELECT_MARQUE);
    if (!s->vecteur) vec_allouer(base->ctx, &s->vecteur, 0, sizeof(db_objet), PAS_VECTEUR, 0);
    vec_inserer(base->ctx, s->vecteur, -1, &occ->objet);
    return true;
}

void deselectionner(bd_selection* sel, const ii* occ)
{
    bd_base* base = sel->base;
    bd_pii_set_info(base, occ, 0);
    bd_selection_slot* s = slot_de(sel, ii_to_pmcomp(base, occ->objet));
    if (s && s->vecteur) vec_trouver_et_enlever(base->ctx, s->vecteur, &occ->objet);
}

/* The link a dependant is reached by along a direction, or null when the
** direction leads to no dependant. */
const meta_attr* lien_dependant(const meta_dir* d, uint32_t filtre)
{
    if (!bd_passe(d->tool_filter, filtre) || !(d->flags & 0x1)) return nullptr;
    const meta_dir* retour = d->pmdir_dest;
    if (!d->pmcoll_dir && !(retour && retour->card_min == 1)) return nullptr;
    if (d->pmattr) return d->pmattr;
    return retour && retour->pmcoll_dir ? retour->pmcoll_dir->pmattr_role : nullptr;
}

/* One occurrence being walked: its concept's directions, one enumeration open. */
struct etape {
    ii occ;
    const meta_comp* comp;
    uint32_t dir = 0;
    ii lie{};
    std::unique_ptr<ii_enum> e;
};

/* Depth first from `depart`, already handled: `prendre` decides for each
** occurrence reached whether the walk goes on through it. */
template <class Prendre>
void dependants(bd_selection* sel, const ii* depart, Prendre prendre)
{
    bd_base* base = sel->base;
    uint32_t filtre = bd_tool_filter(base->ctx);
    /* Each step on the heap: its enumeration writes into it. */
    std::vector<std::unique_ptr<etape>> pile;
    auto empiler = [&](const ii& o) {
        etape& x = *pile.emplace_back(std::make_unique<etape>());
        x.occ = o;
        x.comp = ii_to_pmcomp(base, o.objet);
    };
    /* Enumerations end in the reverse order of their beginning, on both paths. */
    a_la_sortie fermer([&] {
        while (!pile.empty()) {
            if (pile.back()->e) ii_enum_fin(pile.back()->e.get());
            pile.pop_back();
        }
    });
    empiler(*depart);
    while (!pile.empty()) {
        etape& x = *pile.back();
        if (x.e) {
            if (ii_enum_suivant(x.e.get())) {
                if (!ii_est_nul(&x.lie) && prendre(x.lie)) empiler(x.lie);
                continue;
            }
            ii_enum_fin(x.e.get());
            x.e.reset();
            ++x.dir;
            continue;
        }
        meta_vec<meta_dir> dirs = x.comp ? x.comp->ppmdir_orig : meta_vec<meta_dir>{};
        const meta_attr* lien = nullptr;
        while (x.dir < dirs.nb() && !(lien = lien_dependant(dirs[x.dir], filtre))) ++x.dir;
        if (!lien) {
            pile.pop_back();
            continue;
        }
        x.e = std::make_unique<ii_enum>();
        ii_enum_debut(base, x.e.get(), 0, &x.occ, lien, &x.lie);
    }
}

} // namespace

void bd_select_begin(bd_base* base, bd_selection* sel)
{
    data_base_switch(base);
    contexte_module* ctx = base->ctx;
    meta_modele* mm = bd_meta_exiger(ctx);
    uint32_t filtre = bd_tool_filter(ctx);
    auto comps = meta_records<meta_comp>(mm);
    uint32_t n = 0;
    for (const meta_comp& c : comps) n += bd_passe(c.tool_filter, filtre);
    sel->base = base;
    sel->nb_slots = n;
    sel->h_slots = mm_alloc(ctx, TAG_SELECTION, sizeof(bd_selection_slot) * n + sizeof(uint32_t) * comps.nb, 1);
    sel->slots = static_cast<bd_selection_slot*>(mm_lock(ctx, sel->h_slots));
    uint32_t* index = index_de(sel);
    uint32_t k = 0;
    for (uint32_t i = 0; i < comps.nb; ++i) {
        if (!bd_passe(comps[i].tool_filter, filtre)) {
            index[i] = AUCUN;
            continue;
        }
        sel->slots[k] = {sel, &comps[i], 0};
        index[i] = k++;
    }
}

void bd_select_one(bd_selection* sel, const ii* occ, uint32_t avec_dependants)
{
    bd_base* base = sel->base;
    if (ii_est_nul(occ) || marque(base, occ)) return;
    if (!selectionner(sel, occ) || !avec_dependants) return;
    dependants(sel, occ, [&](const ii& o) { return !marque(base, &o) && selectionner(sel, &o); });
}

void bd_deselect_one(bd_selection* sel, const ii* occ, uint32_t avec_dependants)
{
    bd_base* base = sel->base;
    if (ii_est_nul(occ)) return;
    deselectionner(sel, occ);
    if (!avec_dependants) return;
    dependants(sel, occ, [&](const ii& o) {
        if (!marque(base, &o)) return false;
        deselectionner(sel, &o);
        return true;
    });
}

uint32_t bd_select_find(bd_selection* sel, const ii* occ)
{
    return !ii_est_nul(occ) && marque(sel->base, occ) ? 1 : 0;
}

uint32_t bd_select_get_nb(bd_selection* sel, const meta_comp* comp)
{
    data_base_switch(sel->base);
    bd_selection_slot* s = slot_de(sel, comp);
    return s ? vec_get_nb(sel->base->ctx, s->vecteur) : 0;
}

void bd_select_enum_begin(bd_select_enum* e, bd_selection* sel, const meta_comp* comp, ii* sortie)
{
    *e = bd_select_enum{0, sel, comp, nullptr, sortie, 0};
}

uint32_t bd_select_enum_next(bd_select_enum* e)
{
    if (e->etat == 2) return 0;
    bd_base* base = e->selection->base;
    contexte_module* ctx = base->ctx;
    data_base_switch(base);
    if (e->etat == 0) {
        e->sortie->type = bd_contexte_de(ctx)->types[DEF_CONN_1 - 1];
        e->sortie->flags &= ~II_NUL;
        e->slot = slot_de(e->selection, e->pmcomp);
        if (!e->slot || !e->slot->vecteur) {
            e->etat = 2;
            return 0;
        }
        e->en = vec_enum_debut(ctx, e->slot->vecteur);
        e->etat = 1;
    }
    db_objet o = 0;
    if (vec_enum_suivant(ctx, e->en, &o)) {
        e->sortie->objet = o;
        return 1;
    }
    bd_select_enum_end(e);
    return 0;
}

void bd_select_enum_end(bd_select_enum* e)
{
    if (e->etat == 1) vec_enum_fin(e->selection->base->ctx, e->en);
    e->etat = 2;
}

void bd_select_end(bd_selection* sel)
{
    bd_base* base = sel->base;
    if (!base || !sel->h_slots) return;
    contexte_module* ctx = base->ctx;
    data_base_switch(base);
    for (uint32_t i = 0; i < sel->nb_slots; ++i) {
        bd_selection_slot& s = sel->slots[i];
        if (!s.vecteur) continue;
        uint32_t n = vec_get_nb(ctx, s.vecteur);
        for (uint32_t k = 0; k < n; ++k) {
            ii o{};
            vec_trf(ctx, s.vecteur, k, &o.objet);
            bd_pii_set_info(base, &o, 0);
        }
        vec_liberer(ctx, s.vecteur);
        s.vecteur = 0;
    }
    mm_unlock(ctx, sel->h_slots);
    mm_decr_refc(ctx, sel->h_slots);
    sel->h_slots = 0;
    sel->slots = nullptr;
}
