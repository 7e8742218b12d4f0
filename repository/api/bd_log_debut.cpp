/*
** repository/api/bd_log_debut.cpp  --  named transactions: begin, names, the scope guard, statuses in a level
**
** Every user action opens one named transaction; reads open the engine
** transaction underneath on their own, so a begin usually finds it open.
** Nested begins only count: the work is all at the outermost end.
**
** Interface (bd.h):  bd_log_debut_nommer, bd_log_nommer,
**                    bd_log_garde
** Interface (bd_log_int.h):  bd_log_init, bd_trap_base, bd_log_statut_moteur,
**                    bd_log_statut_de, bd_log_ctx_vide, bd_log_ctx_journal
** Calls:  bd_trans_ouvrir, repository/store (versions), bd_erreur_log, traps
*/
#include "repository/api/bd.h"
#include "repository/api/bd_log_int.h"
#include "repository/api/bd_occ_int.h"
#include "repository/store/db_corps.h"
#include "repository/store/db_trans.h"

#include "platform/base/erreur.h"


namespace {

/* Writes an engine text into a transaction's name, dropping the one it had. */
void nommer_trans(db_contexte* ctx, db_objet trans, db_objet nom)
{
    auto* t = db_brut<db_corps_trans>(ctx, trans);
    db_objet ancien = t->hname;
    t->hname = nom;
    if (ancien) db_obj_release(ctx, ancien);
}

/* The top-level transaction the database works in (its name is the undo step's). */
db_objet trans_nommee(db_contexte* ctx)
{
    db_objet t = ctx->trans_courante;
    db_objet top = db_brut<db_corps_trans>(ctx, t)->htrans_top;
    return top ? top : t;
}

} // namespace

void bd_log_init(contexte_module* ctx)
{
    bd_trap_poser(ctx, BD_TRAP_LOG_MAJ, bd_trap_fn(&ph_bd_log_maj));
    bd_trap_poser(ctx, BD_TRAP_LOG_RESET, bd_trap_fn(&ph_bd_log_reset));
    bd_trap_poser(ctx, BD_TRAP_ROLLBACK, bd_trap_fn(&ph_bd_log_rollback));
    bd_trap_poser(ctx, BD_TRAP_UNDO, bd_trap_fn(&ph_bd_log_undo));
    bd_trap_poser(ctx, BD_TRAP_REDO, bd_trap_fn(&ph_bd_log_redo));
    bd_trap_poser(ctx, BD_TRAP_CHUNK_AJOUTER, bd_trap_fn(&ph_bd_trap_add_chunk));
    bd_trap_poser(ctx, BD_TRAP_CHUNK_ENLEVER, bd_trap_fn(&ph_bd_trap_remove_chunk));
}

void bd_trap_base(bd_base* base, int32_t code)
{
    using proc = void (*)(bd_base*);
    if (proc p = bd_trap<proc>(base->ctx, code)) p(base);
}

void bd_log_debut_nommer(bd_base* base, const char* nom)
{
    data_base_switch(base);
    if (base->trans_etat >= BD_ETAT_FIN) return;
    if (base->trans_etat < BD_ETAT_NOMMEE) {
        bd_trans_ouvrir(base);
        bd_log_erreurs_liberer(base, 0);
        bd_log_erreurs_liberer(base, 1);
        bd_trap_base(base, BD_TRAP_LOG_DEBUT);
        base->trans_etat = BD_ETAT_NOMMEE;
        base->trans_profondeur = 0;
        base->trans_rejeu = 0;
    }
    ++base->trans_profondeur;
    if (nom) bd_log_nommer(base, nom);
}

void bd_log_nommer(bd_base* base, const char* nom)
{
    data_base_switch(base);
    if (base->trans_etat == BD_ETAT_AUCUNE || base->trans_etat == BD_ETAT_ECHEC) {
        /* Named ahead of its transaction: kept at the root until one opens. */
        db_objet texte = db_hstring_creer(base->racine, nom ? nom : "");
        if (base->nom_attente) db_obj_release(base->racine, base->nom_attente);
        base->nom_attente = texte;
        return;
    }
    db_objet texte = db_hstring_creer(base->bd, nom ? nom : "");
    nommer_trans(base->bd, trans_nommee(base->bd), texte);
}

/* ---- the scope guard ---- */

bd_log_garde::bd_log_garde(bd_base* base, const char* nom) : base_(base), exterieure_(false), ouverte_(false)
{
    uint32_t etat = base->trans_etat;
    if (etat >= BD_ETAT_FIN) return;   /* a begin that the running end ignores */
    bd_log_debut_nommer(base, nom);
    exterieure_ = etat < BD_ETAT_NOMMEE;
    ouverte_ = true;
}

void bd_log_garde::fin(uint32_t garder_ouvert)
{
    if (!ouverte_) return;
    bd_log_fin2(base_, garder_ouvert);
    /* Kept open, the outermost transaction still waits for its end. */
    if (!(garder_ouvert && exterieure_)) ouverte_ = false;
}

bd_log_garde::~bd_log_garde()
{
    if (!ouverte_) return;
    try {
        erreur_cadre cadre(base_->ctx);
        if (exterieure_) {
            bd_log_rollback(base_);
        } else if (base_->trans_etat == BD_ETAT_NOMMEE && base_->trans_profondeur > 1) {
            --base_->trans_profondeur;
        }
    } catch (const erreur_qor&) {
        /* A rollback hook that fails cannot stop the error already on its way. */
    }
}

/* ---- status of objects in a level ---- */

uint32_t bd_log_statut_moteur(db_contexte* ctx, db_objet obj)
{
    if (!obj || !db_est_objet(ctx, obj)) return 0;
    db_pfns* t = db_obj_pfns(ctx, obj);
    if (!t || !db_pf_delta(t)) return 0;
    db_objet v = db_objet(db_obj_get_rel(ctx, obj, 1));
    if (!v || ctx->trans_courante == ctx->trans_racine) return 0;
    uint16_t s = db_brut<db_corps_dob>(ctx, v)->status;
    return (s == DB_DOB_CREE || s == DB_DOB_CHANGE || s == DB_DOB_DETRUIT) ? s : 0;
}

uint32_t bd_log_statut_de(bd_base* base, db_contexte* ctx, db_objet obj)
{
    switch (bd_log_statut_moteur(ctx, obj)) {
    case BD_MOTEUR_CREE: return BD_STATUT_CREE;
    case BD_MOTEUR_CHANGE: return bd_obj_vivant(bd_log_ctx_avant(base), obj) ? BD_STATUT_MODIFIE : BD_STATUT_CREE;
    case BD_MOTEUR_DETRUIT: return BD_STATUT_DETRUIT;
    default: return BD_STATUT_INTACT;
    }
}

bool bd_log_ctx_vide(db_contexte* ctx)
{
    if (ctx->trans_courante == ctx->trans_racine) return true;
    return db_brut<db_corps_trans>(ctx, ctx->trans_courante)->hnext_dob_in_trans == 0;
}

db_contexte* bd_log_ctx_journal(bd_base* base)
{
    if (base->trans_etat == BD_ETAT_TRIGGERS && base->trans_profondeur > 0 && base->bd->parent) return base->bd->parent;
    return base->bd;
}

uint32_t bd_log_is_empty(bd_base* base)
{
    data_base_switch(base);
    return bd_log_ctx_vide(base->bd) ? 1 : 0;
}

uint32_t bd_log_get_statut(bd_base* base, const ii* occ)
{
    data_base_switch(base);
    if (!occ || (occ->flags & II_NUL)) return BD_STATUT_INTACT;
    return bd_log_statut_de(base, base->bd, occ->objet);
}

uint32_t bd_log_get_statut_avant_trig(bd_base* base, const ii* occ)
{
    data_base_switch(base);
    if (!occ || (occ->flags & II_NUL)) return BD_STATUT_INTACT;
    db_contexte* ctx = base->bd;
    if (base->trans_etat == BD_ETAT_TRIGGERS)
        for (uint32_t i = 0; i < base->trans_profondeur && ctx->parent; ++i) ctx = ctx->parent;
    /* That level may not know an object the triggers made. */
    if (!db_est_objet(ctx, occ->objet) || !db_obj_get_rel(ctx, occ->objet, 2)) return BD_STATUT_INTACT;
    return bd_log_statut_de(base, ctx, occ->objet);
}
