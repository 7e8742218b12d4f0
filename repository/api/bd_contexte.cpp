/*
** repository/api/bd_contexte.cpp  --  the repository context: creation and the library's module inits
**
** Runs once per caller, at start-up and at shut-down.  The inits run in a
** fixed order, each module finding in the context what the ones before it
** made; the exits run in reverse.  A failed init undoes the ones that ran.
**
** Interface (bd.h):  bd_init, bd_exit, bd_tool_filter_set, bd_tool_filter
** Interface (bd_contexte.h):  bd_contexte_absent (the raise of bd_contexte_de)
** Calls:             store/meta_module, store/data_base (ph_bd_init),
**                    bd_meta_schema, bd_log (transactions' traps), bd_valider, bd_prog (standard programs),
**                    bdut_erreur (the error display's hooks),
**                    bd_progress, platform/base (mm, erreur)
*/
#include "repository/api/bd.h"
#include "repository/api/bd_int.h"
#include "repository/api/bd_log_int.h"
#include "repository/api/bd_prog_int.h"
#include "repository/api/bdut_erreur_int.h"
#include "repository/api/bdvq_int.h"
#include "repository/api/db_hidcom.h"
#include "repository/store/data_base.h"
#include "repository/store/meta_lier.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"

#include <new>
#include <type_traits>

static_assert(std::is_trivially_destructible_v<bd_contexte>, "the context is freed as a plain block");

namespace {

constexpr uint32_t TAG_CONTEXTE = tag4("BDCX");

void liberer_contexte(contexte_module* ctx, bd_contexte* bd)
{
    hmem h = bd->h_propre;
    ctx->bd = nullptr;
    mm_unlock(ctx, h);
    mm_decr_refc(ctx, h);
}

/* "^N" of every message, report line and script takes a repository value
** for as long as the library is up; the writer it replaced comes back at exit. */
void ecrire_valeur(contexte_module* ctx, const void* valeur, std::string& sortie)
{
    const bd_valeur* v = static_cast<const bd_valeur*>(valeur);
    if ((v->flags & BD_VAL_NUL) || !v->type) return;
    char t[STR_TAILLE_VALEUR] = {};
    to_str(ctx, t, v->type, bd_val(v));
    sortie += t;
}

str_fmt_ecrivain ecrivain_avant = nullptr;

} // namespace

void bd_contexte_absent(contexte_module* ctx)
{
    raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "the repository library is not initialised");
}

void bd_init(contexte_module* ctx, bd_base** courante)
{
    if (ctx->bd) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "the repository library is already initialised");
    hmem h = 0;
    try {
        erreur_cadre cadre(ctx);
        h = mm_alloc(ctx, TAG_CONTEXTE, sizeof(bd_contexte), 1);
    } catch (const erreur_qor&) {
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no memory for the repository context");
    }
    bd_contexte* bd = new (mm_lock(ctx, h)) bd_contexte();
    bd->h_propre = h;
    bd->ctx = ctx;
    bd->cellule_courante = courante;
    ctx->bd = bd;

    /* Each step that completed is undone if a later one fails. */
    int etape = 0;
    try {
        erreur_cadre cadre(ctx);
        bon_meta_init(ctx);
        etape = 1;
        bd_meta_schema_init(ctx);
        etape = 2;
        bdvq_stockage_poser(ctx);
        ph_bd_init(ctx);
        etape = 3;
        bd_log_init(ctx);
        bd_valider_init(ctx);
        bd_prog_init(ctx);
        etape = 4;
        bd_hm_init(ctx);
        bdut_erreur_init(ctx);
        ecrivain_avant = str_fmt_set_valeur(&ecrire_valeur);
        /* The developer menu, reached by a typed sequence wherever the caller hands keys on. */
        db_hidcom_init(ctx);
    } catch (const erreur_qor&) {
        if (etape >= 4) bd_prog_exit(ctx);
        if (etape >= 3) ph_bd_exit(ctx);
        if (etape >= 1) bon_meta_exit(ctx);
        liberer_contexte(ctx, bd);
        throw;
    }
}

void bd_exit(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_ou_nul(ctx);
    if (!bd) return;
    str_fmt_set_valeur(ecrivain_avant);
    db_hidcom_exit(ctx);
    bdvq_exit(ctx);
    bd_hm_exit(ctx);
    bd_prog_exit(ctx);
    ph_bd_exit(ctx);
    bd_trap_exit(ctx);
    bd_progress_exit(ctx);
    bon_meta_exit(ctx);
    liberer_contexte(ctx, bd);
}

void bd_tool_filter_set(contexte_module* ctx, uint32_t filtre)
{
    bd_contexte_de(ctx)->tool_filter = filtre;
}

uint32_t bd_tool_filter(contexte_module* ctx)
{
    return bd_contexte_de(ctx)->tool_filter;
}
