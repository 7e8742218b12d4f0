/*
** addins/uniface/uni_progres.cpp  --  the progress bracket of the three runs, and the reverse run's report
**
** Validation, forward and reverse runs show the one progress window inside a
** dialog transaction; each run opens it once and ends it exactly once, well
** or on its error path.  The reverse run's records (options, counters, the
** subtypes seen) live in the module and start afresh with every run.
*/
#include "addins/uniface/uni_int.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/tr.h"

inverse_etat g_inverse;

void progres_debut(const char* titre, int32_t drapeau)
{
    contexte_module* ctx = g_uni.ctx;
    tr_debutt(ctx, 0, 0);
    try {
        progress_cmd(ctx, PROGRESS_OUVRIR, 1, drapeau);
        progress_cmd(ctx, PROGRESS_TEXTE, titre ? titre : "");
    } catch (...) {
        progress_cmd(ctx, PROGRESS_ABANDON);
        tr_abort(ctx);
        throw;
    }
}

void progres_fin()
{
    contexte_module* ctx = g_uni.ctx;
    try {
        progress_cmd(ctx, PROGRESS_FERMER);
    } catch (...) {
        tr_abort(ctx);
        throw;
    }
    tr_fin(ctx);
}

void progres_abandon()
{
    contexte_module* ctx = g_uni.ctx;
    tr_abort(ctx);
    progress_cmd(ctx, PROGRESS_ABANDON);
}

void cif_rapport_ligne(const char* texte)
{
    if (texte) es_ecrire_str(g_uni.ctx, &g_inverse.rapport, texte);
    es_ecrire_fmt(g_uni.ctx, &g_inverse.rapport, "$n");
}

void cif_rapport_texte(const char* texte)
{
    if (texte) es_ecrire_str(g_uni.ctx, &g_inverse.rapport, texte);
}
