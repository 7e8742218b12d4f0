/*
** targets/common/cible_rev.cpp  --  the reverse record table: offsets in the meta-handle array, records, cache
**
** A table is built once per meta-model: the offsets depend on the handles
** the host hands over, and only them.
**
** Interface (cible_rev.h):  cible_constructeur_rev, cible_rev_remplir, cible_champ_indice
*/
#include "targets/common/cible_rev.h"

#include "targets/common/cible_commun.h"

cible_constructeur_rev::cible_constructeur_rev(contexte_module* ctx, void* const* metas, cible_table_rev& t)
    : ctx(ctx), metas(metas), n(cible_nb_metas(ctx)), t(t)
{
}

int16_t cible_constructeur_rev::off(const char* c, const char* a) const
{
    int32_t rang = cible_rang_attr(ctx, metas, n, c, a);
    return rang < 0 ? int16_t(-1) : int16_t(size_t(rang) * sizeof(void*));
}

void cible_constructeur_rev::enreg(const char* nom, const char* notion, int16_t genre, uint16_t flags,
                                   std::vector<cible_champ_rev> ch, const void* rappel, uint32_t param)
{
    /* The record points into its fields: moving the list of lists keeps each list's block. */
    t.champs.push_back(std::move(ch));
    const std::vector<cible_champ_rev>& c = t.champs.back();
    t.enregs.push_back({nom, rappel, param, c.data(), int16_t(c.size()), off(notion, "cle"), genre, flags});
}

void cible_rev_remplir(cible_descripteur* d, contexte_module* ctx, void* const* metas,
                       std::unique_ptr<cible_table_rev>& cache,
                       void (*construire)(contexte_module* ctx, void* const* metas, cible_table_rev& t))
{
    if (!cache || cache->metas != metas) {
        auto neuve = std::make_unique<cible_table_rev>();
        neuve->metas = metas;
        if (metas) construire(ctx, metas, *neuve);
        cache = std::move(neuve);
    }
    d->rev.enregistrements = cache->enregs.data();
    d->rev.nb_enregistrements = int32_t(cache->enregs.size());
}

int32_t cible_champ_indice(const cible_enreg_rev& e, const char* nom)
{
    for (int32_t i = 0; i < e.nb_champs; ++i)
        if (std::strcmp(nom, e.champs[i].nom) == 0) return i;
    return -1;
}
