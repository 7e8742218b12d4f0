/*
** repository/api/repi_init.cpp  --  the value interface's tables: built once, freed once
**
** A vocabulary holds a few hundred words and is built once per target driver
** or generation command, then searched by bisection at every name a template
** parser reads; insertion by bisection keeps the build simple and sorted.
**
** Interface (repi.h):  repi_init, repi_exit
** Calls:               mm_*, repi_prog_construire, bd_libere
*/
#include "repository/api/repi_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t TAG = tag4("REPI");

/* Position where `nom` goes among the first `nb` entries: after equal names. */
int32_t position(const repi_entree* t, int32_t nb, const char* nom)
{
    int32_t bas = 0, haut = nb;
    while (bas < haut) {
        int32_t m = bas + (haut - bas) / 2;
        if (std::strcmp(t[m].nom ? t[m].nom : "", nom ? nom : "") <= 0) bas = m + 1;
        else haut = m;
    }
    return bas;
}

/* A sorted copy of the caller's array in a new block; its address through *adresse. */
hmem trier(contexte_module* ctx, const repi_entree* source, int32_t nb, repi_entree** adresse)
{
    *adresse = nullptr;
    if (nb < 0 || (nb > 0 && !source)) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "repi_init: table");
    hmem h = mm_alloc(ctx, TAG, sizeof(repi_entree) * size_t(nb ? nb : 1), 1);
    auto* t = static_cast<repi_entree*>(mm_lock(ctx, h));
    for (int32_t i = 0; i < nb; i++) {
        int32_t p = position(t, i, source[i].nom);
        std::memmove(t + p + 1, t + p, sizeof(repi_entree) * size_t(i - p));
        t[p] = source[i];
    }
    *adresse = t;
    return h;
}

/* Releases what one table holds, then the table. */
void liberer_table(contexte_module* ctx, hmem h, repi_entree* t, int32_t nb)
{
    if (!h) return;
    for (int32_t i = 0; t && i < nb; i++) {
        if (t[i].pas[0] == REPI_PROGRAMME && t[i].mot.programme) bd_libere(ctx, t[i].mot.programme);
        t[i].pas[0] = 0;
    }
    mm_unlock(ctx, h);
    mm_decr_refc(ctx, h);
}

/* Every query-program entry takes the program its index names. */
void programmes_poser(contexte_module* ctx, repi_entree* t, int32_t nb, bd_programme* const* programmes)
{
    for (int32_t i = 0; i < nb; i++) {
        if (t[i].pas[0] != REPI_PROGRAMME) continue;
        if (!programmes || t[i].mot.index < 0) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "repi_init: program", t[i].nom);
        t[i].mot.programme = programmes[t[i].mot.index];
    }
}

} // namespace

void repi_init(contexte_module* ctx, repi* r, const repi_entree* attributs, int32_t nb_attributs,
               const repi_entree* connecteurs, int32_t nb_connecteurs, bd_programme* const* programmes,
               const void* metas, void* user)
{
    *r = repi{};
    r->metas = metas;
    r->user = user;
    std::vector<bd_programme*> compiles;
    try {
        erreur_cadre cadre(ctx);
        r->h_attributs = trier(ctx, attributs, nb_attributs, &r->attributs);
        r->nb_attributs = nb_attributs;
        r->h_connecteurs = trier(ctx, connecteurs, nb_connecteurs, &r->connecteurs);
        r->nb_connecteurs = nb_connecteurs;
        programmes_poser(ctx, r->attributs, nb_attributs, programmes);
        programmes_poser(ctx, r->connecteurs, nb_connecteurs, programmes);
        for (int32_t i = 0; i < nb_connecteurs; i++) {
            repi_entree& e = r->connecteurs[i];
            if (e.pas[0] < 0) continue;
            e.mot.programme = repi_prog_construire(ctx, e, metas);
            e.pas[0] = REPI_PROGRAMME;
            compiles.push_back(e.mot.programme);
        }
    } catch (const erreur_qor&) {
        for (bd_programme* p : compiles)
            bd_libere(ctx, p);
        /* The programs taken from the caller stay the caller's when nothing was built. */
        for (repi_entree* t : {r->attributs, r->connecteurs}) {
            int32_t n = t == r->attributs ? r->nb_attributs : r->nb_connecteurs;
            for (int32_t i = 0; t && i < n; i++)
                if (t[i].pas[0] == REPI_PROGRAMME) t[i].pas[0] = 0;
        }
        repi_exit(ctx, r);
        throw;
    }
}

void repi_exit(contexte_module* ctx, repi* r)
{
    if (!r || !r->h_attributs) return;
    liberer_table(ctx, r->h_attributs, r->attributs, r->nb_attributs);
    liberer_table(ctx, r->h_connecteurs, r->connecteurs, r->nb_connecteurs);
    *r = repi{};
}
