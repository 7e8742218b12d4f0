/*
** repository/api/bd_progress.cpp  --  the progress indicator of long operations
**
** One indicator for the whole system, run as a cooperative task: working code
** polls it between units of work (often, so a poll is one task pass and a
** flag test), and the base library's loop runs it too.  The window opens only
** once the caller's delay has passed and the busy cursor only after 250 ms,
** so short operations cost no window.  Gauge steps are only counted between
** ticks and shown in one operation at the next.
**
** An error that leaves a bracket ends the whole indicator before it travels
** on, so that no window, depth or cancel request stays behind it: a bracket
** held by bd_progress_garde through the guard, one opened by the begin call
** through the base library's escape on the frame that was innermost at the
** begin.
**
** Interface (bd.h):  bd_init_progress2, bd_test_progress, bd_exit_progress,
**     bd_progress_get_cnt, bd_progress_disable_cancel, bd_progress_raise_erreur,
**     bd_progress_garde, bd_progress_debut_jauge, bd_progress_compter,
**     bd_progress_fin_jauge, bd_progress_exec
** Calls:  bd_progress_ihm (the window), platform/base (task, sys_temps, sys_str, tr, erreur)
*/
#include "repository/api/bd.h"
#include "repository/api/bd_int.h"
#include "repository/api/bd_progress_ihm.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/sys_str.h"
#include "platform/base/sys_temps.h"
#include "platform/base/task.h"
#include "platform/base/tr.h"

#include <exception>

namespace {

constexpr uint32_t MODE_TACHE = 0x80000002;   /* runs at every pass */
constexpr uint32_t DELAI_CURSEUR = 250;
constexpr uint32_t DELAI_POMPE = 500;
constexpr intptr_t PERIODE_ANIMATION = 500;
constexpr size_t TAILLE_TEXTE = 241;

bd_progress_etat& etat(contexte_module* ctx) { return bd_contexte_de(ctx)->progress; }

/* The escape of the running indicator (one for the whole system). */
uint32_t g_echappement = 0;

void echapper(contexte_module* ctx, void*)
{
    bd_progress_etat& p = etat(ctx);
    if (p.profondeur == 0) return;
    p.profondeur = 1;
    bd_exit_progress(ctx);
}

int cmd(contexte_module* ctx, int operation, intptr_t a = 0, intptr_t b = 0)
{
    return bd_progress_ihm_courante().progress_cmd(ctx, operation, a, b);
}

uint32_t& mot_sauve(contexte_module* ctx)
{
    vqbs_env* env = ctx->env ? ctx->env : vqbs_env_global();
    return env->erreur.saved;
}

void lire_texte(contexte_module* ctx, uint32_t texte, char* buf)
{
    if (texte < 0x10000) sys_get_str2(ctx, nullptr, buf, TAILLE_TEXTE, texte);
    else sys_get_str_ind2(ctx, nullptr, buf, TAILLE_TEXTE, texte >> 16, texte & 0xFFFF);
}

void demarrer(contexte_module* ctx, bd_progress_etat& p, const intptr_t* args)
{
    const bd_progress_ihm& ihm = bd_progress_ihm_courante();
    p.texte = uint32_t(args[0]);
    p.delai = uint32_t(args[2]);
    if (args[1]) p.flags |= BD_PROG_ANNULABLE;
    p.temps = sys_get_milliseconds();
    p.curseur_sauve = ihm.curseur_get(ctx);
    g_echappement = err_echappement_pousser(ctx, &echapper, nullptr);
    if (cmd(ctx, BD_PW_EST_OUVERTE)) {
        /* Another operation's window: this progress only borrows it. */
        p.flags |= BD_PROG_EMPRUNTEE;
        if (cmd(ctx, BD_PW_EST_ANIMEE)) p.flags |= BD_PROG_ANIMATION;
        if (!args[1]) cmd(ctx, BD_PW_ANNULABLE, 0);
        ihm.curseur_set(ctx, ihm.curseur_occupe(ctx));
        p.flags |= BD_PROG_CURSEUR;
    }
}

void ouvrir(contexte_module* ctx, bd_progress_etat& p)
{
    p.flags |= BD_PROG_FENETRE;
    tr_debutt(ctx, 0, 0);
    cmd(ctx, BD_PW_OUVRIR, 1, (p.flags & BD_PROG_ANNULABLE) ? 1 : 0);
    char texte[TAILLE_TEXTE] = {};
    lire_texte(ctx, p.texte, texte);
    cmd(ctx, BD_PW_TEXTE, reinterpret_cast<intptr_t>(texte));
    cmd(ctx, BD_PW_MONTRER);
    if (p.total) {
        p.flags |= BD_PROG_JAUGE;
        cmd(ctx, BD_PW_JAUGE, p.total, 0);
    } else {
        p.flags |= BD_PROG_ANIMATION;
        cmd(ctx, BD_PW_ANIMATION, PERIODE_ANIMATION);
    }
}

void avancer(contexte_module* ctx, bd_progress_etat& p)
{
    if (!(p.flags & (BD_PROG_EMPRUNTEE | BD_PROG_FENETRE))) {
        /* Only a window still to open needs the clock. */
        uint32_t ecoule = sys_get_milliseconds() - p.temps;
        if (ecoule > p.delai) ouvrir(ctx, p);
        if (ecoule > DELAI_CURSEUR && !(p.flags & BD_PROG_CURSEUR)) {
            const bd_progress_ihm& ihm = bd_progress_ihm_courante();
            ihm.curseur_set(ctx, ihm.curseur_occupe(ctx));
            p.flags |= BD_PROG_CURSEUR;
        }
    } else if (p.flags & BD_PROG_ANIMATION) {
        cmd(ctx, BD_PW_TOURNER);
    } else if (p.flags & BD_PROG_JAUGE) {
        uint32_t n = p.pas;
        p.pas = 0;
        cmd(ctx, BD_PW_AVANCER, n);
    } else {
        cmd(ctx, BD_PW_AVANCER, 0);
    }
}

void tick(contexte_module* ctx, bd_progress_etat& p)
{
    if (p.profondeur == 0) {
        /* Between brackets the indicator only keeps the messages moving. */
        uint32_t maintenant = sys_get_milliseconds();
        if (maintenant - p.temps > DELAI_POMPE) {
            bd_progress_ihm_courante().boucle_sec(ctx);
            p.temps = maintenant;
        }
        return;
    }
    uint32_t sauve = mot_sauve(ctx);
    try {
        erreur_cadre cadre(ctx);
        avancer(ctx, p);
    } catch (const erreur_qor&) {
        /* The window refuses an advance once the user pressed Cancel. */
        p.flags |= BD_PROG_ANNULE;
        mot_sauve(ctx) = sauve;
    }
}

void arreter(contexte_module* ctx, bd_progress_etat& p)
{
    err_echappement_retirer(ctx, g_echappement);
    g_echappement = 0;
    if ((p.flags & BD_PROG_EMPRUNTEE) && !(p.flags & BD_PROG_ANNULE)) {
        try {
            erreur_cadre cadre(ctx);
            cmd(ctx, BD_PW_ANNULABLE, 1);
        } catch (const erreur_qor&) {
        }
    }
    if (p.flags & BD_PROG_FENETRE) {
        tr_abort(ctx);
        cmd(ctx, BD_PW_FERMER);
    }
    if (p.flags & BD_PROG_CURSEUR) bd_progress_ihm_courante().curseur_set(ctx, p.curseur_sauve);
    p.flags = 0;
}

} // namespace

intptr_t bd_progress_exec(task_rec* tache, int32_t evenement, const intptr_t* args)
{
    contexte_module* ctx = tache->ctx;
    switch (evenement) {
    case TASK_DECLARER: tache->mode = MODE_TACHE; break;
    case TASK_DEMARRER: demarrer(ctx, etat(ctx), args); break;
    case TASK_EXECUTER: tick(ctx, etat(ctx)); break;
    case TASK_ARRETER: arreter(ctx, etat(ctx)); break;
    default: break;
    }
    return 0;
}

void bd_init_progress2(contexte_module* ctx, uint32_t texte, uint32_t flags, uint32_t delai)
{
    bd_progress_etat& p = etat(ctx);
    if (p.profondeur == 0) {
        p.total = 0;
        p.flags = 0;
        p.pas = 0;
        p.tache = task_start(ctx, &bd_progress_exec, intptr_t(texte), intptr_t(flags & BD_PROGRESS_ANNULABLE),
                             intptr_t(delai));
        p.profondeur = 1;
        return;
    }
    /* The window reads its text when it opens: a nested text shows only if it has not. */
    if (texte != BD_TXT_UPDATE) p.texte = texte;
    ++p.profondeur;
}

uint32_t bd_test_progress(contexte_module* ctx)
{
    task_next(ctx);
    return (etat(ctx).flags & BD_PROG_ANNULE) ? 1 : 0;
}

void bd_exit_progress(contexte_module* ctx)
{
    bd_progress_etat& p = etat(ctx);
    if (p.profondeur == 0) return;
    if (--p.profondeur == 0) {
        uint32_t t = p.tache;
        p.tache = 0;
        task_stop(ctx, t);
        p.temps = sys_get_milliseconds();
    }
}

int32_t bd_progress_get_cnt(contexte_module* ctx)
{
    return int32_t(etat(ctx).profondeur);
}

void bd_progress_disable_cancel(contexte_module* ctx)
{
    bd_progress_etat& p = etat(ctx);
    p.flags &= ~BD_PROG_ANNULABLE;
    if (p.flags & (BD_PROG_EMPRUNTEE | BD_PROG_FENETRE)) cmd(ctx, BD_PW_ANNULABLE, 0);
}

void bd_progress_raise_erreur(contexte_module* ctx)
{
    raise_erreur_avec_msg(ctx, ERR_ANNULE);
}

bd_progress_garde::bd_progress_garde(contexte_module* ctx, uint32_t texte, uint32_t flags, uint32_t delai)
    : ctx_(ctx), exceptions_(std::uncaught_exceptions())
{
    bd_init_progress2(ctx, texte, flags, delai);
}

bd_progress_garde::~bd_progress_garde()
{
    try {
        erreur_cadre cadre(ctx_);
        bd_progress_etat& p = etat(ctx_);
        /* An error on its way out ends the whole indicator, nested brackets too. */
        if (std::uncaught_exceptions() > exceptions_ && p.profondeur > 1) p.profondeur = 1;
        bd_exit_progress(ctx_);
    } catch (const erreur_qor&) {
    }
}

void bd_progress_debut_jauge(contexte_module* ctx, uint32_t total)
{
    bd_progress_etat& p = etat(ctx);
    p.pas = 0;
    p.total = total;
    if (p.flags & BD_PROG_ANIMATION) {
        p.flags = (p.flags & ~BD_PROG_ANIMATION) | BD_PROG_JAUGE;
        cmd(ctx, BD_PW_VERS_JAUGE, total, 0);
    }
}

void bd_progress_compter(contexte_module* ctx)
{
    ++etat(ctx).pas;
}

void bd_progress_fin_jauge(contexte_module* ctx)
{
    bd_progress_etat& p = etat(ctx);
    if (p.flags & BD_PROG_JAUGE) {
        p.flags = (p.flags & ~BD_PROG_JAUGE) | BD_PROG_ANIMATION;
        cmd(ctx, BD_PW_JAUGE_FIN);
        cmd(ctx, BD_PW_VERS_ANIMATION, PERIODE_ANIMATION);
    }
    p.total = 0;
}

void bd_progress_exit(contexte_module* ctx)
{
    bd_progress_etat& p = etat(ctx);
    if (p.profondeur) {
        p.profondeur = 1;
        bd_exit_progress(ctx);
    }
}
