/*
** modeller/behaviour/dates.cpp  --  creation and modification dates stamped by triggers
**
** Dates are written when the transaction ends, so that one user action
** stamps each occurrence once, whatever number of writes it made.  A value
** the transaction gave itself (a copy, an import) wins over the stamp.
**
** Interface (comportement.h):  dates_estampiller, date_modif_estampiller
*/
#include "modeller/behaviour/comportement.h"
#include "modeller/shell/shell.h"

#include "platform/base/sys_temps.h"

#include <vector>

namespace {

/* The concept's own attributes that carry the two universal dates. */
struct dates_concept {
    const meta_comp* c;
    const meta_attr* creation;
    const meta_attr* modif;
};

/* The universal attributes and each stamped concept's, resolved once per
** meta-model: an import stamps thousands of occurrences of a few concepts. */
struct universels {
    const meta_modele* mm = nullptr;
    uint32_t generation = 0;
    const meta_attr_uniq* creation = nullptr;
    const meta_attr_uniq* modif = nullptr;
    std::vector<dates_concept> concepts;
};

universels& dates_universelles()
{
    static universels u;
    contexte_module* ctx = qor_ctx();
    if (u.mm != meta_courant(ctx) || u.generation != comportement_generation()) {
        u.generation = comportement_generation();
        u.creation = bd_find_pmattr_uniq_tf(ctx, "date_creation", bd_tool_filter(ctx));
        u.modif = bd_find_pmattr_uniq_tf(ctx, "date_modif", bd_tool_filter(ctx));
        u.mm = meta_courant(ctx);
        u.concepts.clear();
    }
    return u;
}

/* The concept's own attribute that carries a universal one, any tool's. */
const meta_attr* attribut_de(const meta_comp* c, const meta_attr_uniq* u)
{
    return c && u ? bd_find_pmattr_tf(qor_ctx(), c, u, BD_FILTRE_TOUS) : nullptr;
}

const dates_concept& dates_de(const meta_comp* c)
{
    universels& u = dates_universelles();
    for (const dates_concept& x : u.concepts)
        if (x.c == c) return x;
    u.concepts.push_back({c, attribut_de(c, u.creation), attribut_de(c, u.modif)});
    return u.concepts.back();
}

void aujourdhui_ecrire(bd_base* base, const ii* occ, const meta_attr* a)
{
    cpt::ecrire_entier(base, occ, a, today_to_pkdate(base->ctx));
}

/* True when the occurrence changed an attribute of the meta-model's table,
** not only attributes added to the database at run time. */
bool attribut_du_metamodele_change(bd_base* base, const ii* occ)
{
    bd_log_enum e{};
    bd_log_enum_attr_begin(base, &e, occ);
    bool trouve = false;
    while (!trouve && bd_log_enum_attr_suivant(&e))
        trouve = e.attribut && is_good_pm(base->ctx, e.attribut, MC_attr);
    bd_log_enum_attr_fin(&e);
    return trouve;
}

}  // namespace

void dates_estampiller(trig_appel* t)
{
    if (dico_synchro_en_cours) return;
    /* The walk gives the occurrence's concept with the event: no lookup. */
    const dates_concept d = dates_de(t->comp ? t->comp : ii_to_pmcomp(t->base, t->occurrence->objet));
    const meta_attr* creation = d.creation;
    if (!creation) return;
    /* One date for both stamps: reading the clock costs as much as a read of the store. */
    const uint32_t aujourdhui = today_to_pkdate(t->base->ctx);
    if (!cpt::ecrire_si_nul(t->base, t->occurrence, creation, aujourdhui)) return;
    /* The guarded write compares with the stored date itself. */
    if (const meta_attr* modif = d.modif) cpt::ecrire_entier(t->base, t->occurrence, modif, aujourdhui);
}

void date_modif_estampiller(trig_appel* t)
{
    if (dico_synchro_en_cours) return;
    if (!t->attribut && t->statut == BD_STATUT_MODIFIE && !attribut_du_metamodele_change(t->base, t->occurrence))
        return;
    const meta_attr* modif = dates_de(ii_to_pmcomp(t->base, t->occurrence->objet)).modif;
    if (!modif) return;
    bd_valeur v{};
    bd_log_consulter_pii(t->base, t->occurrence, modif, &v);
    bool change = (v.flags & BD_VAL_CHANGE) != 0;
    bd_log_liberer(t->base->ctx, &v);
    if (change) return;
    aujourdhui_ecrire(t->base, t->occurrence, modif);
}
