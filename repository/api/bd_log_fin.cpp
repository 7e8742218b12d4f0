/*
** repository/api/bd_log_fin.cpp  --  the end of a named transaction: trigger passes, validation, commit
**
** The outermost end of every user action.  Triggers may change more data,
** so they run in passes, each in an engine level of its own over the
** changes of the level below, until a pass changes nothing; the nested
** levels are then folded into the transaction, which is validated and
** committed as one undo step.  Typical load: tens of changed occurrences
** and one or two passes; a large import tens of thousands in one pass.
**
** Until the commit, a failure leaves the database in state 8: the
** transaction is kept aside (bd_set_consult_erreur shows its values) and
** reads see the state before it, until the caller rolls back.
**
** Interface (bd.h):  bd_log_fin2, bd_log_fin_avec_recuperation
** Interface (bd_log_int.h):  bd_log_refus_lecture
** Interface (bd_avertir.h):  bd_log_avertir_installer, bd_log_avertir_mot
** Calls:  repository/store (db_trans_*), vq (the chunk table), the multi-user storage (its
**         session flags, the chunks its commit made), bd_trig_lancer,
**         bd_erreur_log, dirty sets, progress, traps
*/
#include "repository/api/bd.h"
#include "repository/api/bd_avertir.h"
#include "repository/api/bd_log_int.h"
#include "repository/api/bd_occ_int.h"
#include "repository/api/bdvq.h"
#include "repository/sql/multiuser/xvq.h"
#include "repository/store/db_corps.h"
#include "repository/store/db_trans.h"
#include "repository/store/vq.h"

#include "platform/base/erreur.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

/* What the commit check finds, for the steps after the commit. */
struct verification {
    bd_base* base;
    std::vector<db_objet> chunks;   /* the chunks the transaction changed, in order */
    bool reset;                     /* the history must go: a chunk the storage cannot bring back */
};

/* The chunks a top-level transaction changed, from the objects it changed
** rather than from its log: the log leaves out slots that are not logged
** (selection, view state), and a change to those still changes the chunk
** and must still meet a read-only chunk's refusal.  The making of the log
** walks the same objects just before and keeps their chunks: taken from
** there, the objects are not met a second time. */
void chunks_changes(db_contexte* ctx, std::vector<db_objet>* r)
{
    if (db_trans_chunks_changes(ctx, r)) return;
    db_objet t = ctx->trans_courante;
    for (db_objet v = db_brut<db_corps_trans>(ctx, t)->hnext_dob_in_trans; v;
         v = db_brut<db_corps_dob>(ctx, v)->hnext_in_trans) {
        db_objet chunk = db_obj_get_chunk(ctx, db_brut<db_corps_dob>(ctx, v)->hvob);
        if (std::find(r->begin(), r->end(), chunk) == r->end()) r->push_back(chunk);
    }
}

/* The models of the chunk table opened read-only. */
std::vector<db_objet> modeles_en_lecture(db_contexte* ctx)
{
    std::vector<db_objet> r;
    for (uint32_t i = 0, n = vq_nb_projet(ctx); i < n; ++i) {
        db_objet projet = vq_ii_projet(ctx, i);
        for (uint32_t j = 0, nm = vq_nb_modele(ctx, projet); j < nm; ++j) {
            db_objet modele = vq_ii_modele(ctx, projet, j);
            vq_chunk_info info;
            vq_chunk_info_lire(ctx, vq_chunk_index(ctx, modele), &info);
            if (info.mode == VQ_MODE_LECTURE) r.push_back(modele);
        }
    }
    return r;
}

/* A model is a chunk of its own though its occurrences belong to its
** project: the read-only model `o` is, or lies under (a diagram under its
** root schema), in context x; 0 none. */
db_objet modele_de(db_contexte* x, db_objet o, const std::vector<db_objet>& modeles)
{
    for (uint32_t n = 0; o && n < 64; ++n, o = vq_proprietaire(x, o))
        if (std::find(modeles.begin(), modeles.end(), o) != modeles.end()) return o;
    return 0;
}

/* The read-only model a changed object lies under, before or after the
** transaction; 0 none.  Walked only when such a model is open, so the usual
** commit pays nothing. */
db_objet modele_refusant(db_contexte* ctx, const std::vector<db_objet>& modeles)
{
    db_contexte* avant = ctx->parent ? ctx->parent : ctx;
    for (db_objet v = db_brut<db_corps_trans>(ctx, ctx->trans_courante)->hnext_dob_in_trans; v;
         v = db_brut<db_corps_dob>(ctx, v)->hnext_in_trans) {
        db_objet tete = db_brut<db_corps_dob>(ctx, v)->hvob;
        for (db_contexte* x : {ctx, avant})
            if (db_objet m = modele_de(x, tete, modeles)) return m;
    }
    return 0;
}

/* A chunk opened read-only, noted as the one that refused. */
bool chunk_refusant(db_contexte* ctx, db_objet chunk)
{
    uint32_t i = vq_chunk_index(ctx, chunk);
    if (i == DB_FIN) return false;
    vq_chunk_info info;
    vq_chunk_info_lire(ctx, i, &info);
    if (info.mode != VQ_MODE_LECTURE) return false;
    vq_chunk_refuse_poser(ctx, chunk);
    return true;
}

/* Run by the engine as the transaction stops, once its log is made and
** before the history takes it: a chunk opened read-only refuses the whole
** commit. */
db_arg verifier(db_contexte* ctx, void* arg)
{
    auto* v = static_cast<verification*>(arg);
    chunks_changes(ctx, &v->chunks);
    bool memoire = db_brut<db_corps_database>(ctx, ctx->racine)->is_ram != 0;
    for (db_objet chunk : v->chunks) {
        if (!memoire && chunk != ctx->racine && vq_chunk_est_charge(ctx, chunk) != 1) v->reset = true;
        if (chunk_refusant(ctx, chunk)) return BD_ERR_LECTURE_SEULE;
    }
    std::vector<db_objet> modeles = modeles_en_lecture(ctx);
    if (modeles.empty()) return 0;
    if (db_objet modele = modele_refusant(ctx, modeles)) {
        vq_chunk_refuse_poser(ctx, modele);
        return BD_ERR_LECTURE_SEULE;
    }
    return 0;
}

void fermer_niveaux(bd_base* base)
{
    while (base->trans_profondeur > 0) {
        base->bd = db_trans_valider(base->bd);
        --base->trans_profondeur;
    }
}

void ouvrir_niveau(bd_base* base)
{
    base->bd = db_trans_debut(base->bd, 0);
    ++base->trans_profondeur;
}

void tester_annulation(contexte_module* ctx)
{
    if (bd_test_progress(ctx)) bd_progress_raise_erreur(ctx);
}

/* Trigger passes: each pass runs in a new level over the changes of the
** level below, until a level is left unchanged. */
static_assert(BD_PASSES_MAX == 1000 && BD_VALIDATIONS_MAX == 16, "the messages below name the bounds");

void passes(bd_base* base)
{
    bd_contexte* bd = bd_contexte_de(base->ctx);
    for (uint32_t n = 0; !bd_log_ctx_vide(base->bd); ++n) {
        if (n == BD_PASSES_MAX)
            raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION,
                                  "the update triggers still change data after 1000 passes: two rules may undo each other");
        ouvrir_niveau(base);
        if (base->trans_profondeur == 1 && bd->trans.premiere_passe) {
            bd->trans.premiere_passe(base, bd->trans.arg_premiere_passe);
            ouvrir_niveau(base);
        }
        bd_trig_lancer_log(base, 0x80);
        /* A trigger that rolled the transaction back leaves nothing to end. */
        if (base->trans_etat != BD_ETAT_TRIGGERS)
            raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION, "a trigger ended the transaction it runs in");
        tester_annulation(base->ctx);
        if (bd->trans.passe) bd->trans.passe();
    }
    fermer_niveaux(base);
}

/* Triggers and validation, until the error log is empty or no repair helps. */
void triggers_et_validation(bd_base* base)
{
    bd_contexte* bd = bd_contexte_de(base->ctx);
    bd_trap_base(base, BD_TRAP_LOG_FIN_DEBUT);
    if (bd->trans.journal && !bd_log_ctx_vide(base->bd)) bd->trans.journal();
    base->trans_etat = BD_ETAT_TRIGGERS;
    for (uint32_t tour = 0;; ++tour) {
        if (tour == BD_VALIDATIONS_MAX)
            raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION,
                                  "values repaired 16 times are still refused: a trigger may undo the repairs");
        passes(base);
        bd_dirty_pull(base);
        base->trans_etat = BD_ETAT_VALIDATION;
        bd_trap_base(base, BD_TRAP_LOG_VALIDER);
        int (*reparer)(void*) = bd->trans.reparer;
        void* arg = bd->trans.arg_reparer;
        bd->trans.reparer = nullptr;
        bd->trans.arg_reparer = nullptr;
        if (!base->log_erreurs) return;
        if (!reparer && !bd->trans.avertir) raise_erreur_avec_msg(base->ctx, BD_ERR_VALIDATION);
        base->trans_etat = BD_ETAT_TRIGGERS;
        ouvrir_niveau(base);
        if (bd->trans.avertir && bd_log_reparer_domaines(base)) continue;
        if (reparer && reparer(arg)) continue;
        raise_erreur_avec_msg(base->ctx, BD_ERR_VALIDATION);
    }
}

/* The project and top model the storage's commit made, entered in the chunk table now that
** the commit is in: this session holds them as it holds a chunk it loaded (locks, uses, the
** others' changes applied to them).  A model whose project has no entry has none either. */
void chunks_crees_ajouter(bd_base* base, db_objet projet, db_objet modele)
{
    if (projet && bd_obj_vivant(base->racine, projet)) vq_projet_ajouter(base->racine, projet);
    if (!modele || !bd_obj_vivant(base->racine, modele)) return;
    db_objet p = bd_chunk_projet(base, modele);
    if (p && vq_chunk_index(base->racine, p) != DB_FIN) vq_modele_ajouter(base->racine, p, modele);
}

void valider(bd_base* base)
{
    contexte_module* ctx = base->ctx;
    bd_contexte* bd = bd_contexte_de(ctx);
    tester_annulation(ctx);
    bd_progress_disable_cancel(ctx);

    /* A chunk use that the storage could not record during the transaction (its control
    ** transaction rolled back): the commit would leave this session unaware of the others'
    ** changes to it, so the transaction fails as a serialization failure. */
    xvq_contexte* s = bd_partage_session(base);
    if (s && (s->etat->base->flags & XSF_CTRL_ROLLBACK)) db_rdbms_erreur(s, RDBMS_ERR_SERIALISATION);

    base->trans_etat = BD_ETAT_COMMIT;
    verification v{base, {}, false};
    if (db_arg refus = db_trans_fin(base->bd, &verifier, &v)) {
        base->trans_contexte_echec = base->bd;
        /* A sibling that committed first answers with its context, a data
        ** conflict; the check answers with its own code. */
        bool conflit = base->bd->conflit && refus == db_arg(base->bd->conflit);
        /* A shared storage that refuses answers with its own context and keeps the code and
        ** the chunk it found locked or used (the opener's error words). */
        xvq_contexte* x = xvq_de(base->bd);
        if (!conflit && x && refus == db_arg(x) && x->etat) {
            if (x->chunk_verrouille) vq_chunk_refuse_poser(base->racine, x->chunk_verrouille);
            raise_erreur_avec_msg(ctx, x->etat->code_refus ? x->etat->code_refus : int32_t(BD_ERR_CONFLIT));
        }
        raise_erreur_avec_msg(ctx, conflit ? int32_t(BD_ERR_CONFLIT) : int32_t(refus));
    }

    base->trans_etat = BD_ETAT_NOTIFICATION;
    int32_t erreur_maj = 0;
    std::string a, b;
    try {
        erreur_cadre cadre(ctx);
        bd_trap_base(base, BD_TRAP_LOG_MAJ);
    } catch (const erreur_qor& e) {
        erreur_maj = e.code;
        a = e.a;
        b = e.b;
    }

    db_objet projet_cree = 0, modele_cree = 0;
    if (s) {
        projet_cree = std::exchange(s->nouveau_projet, 0);
        modele_cree = std::exchange(s->nouveau_modele, 0);
        s->etat->base->flags &= uint16_t(~XSF_CTRL_ROLLBACK);
        /* A chunk this session used only temporarily and that the transaction deleted is
        ** nobody's to use any more.  The storage has committed: a failure here is reported
        ** after the commit, which goes on. */
        try {
            erreur_cadre cadre(ctx);
            db_xvq_chunk_vec_purger_detruits(s, base->bd);
        } catch (const erreur_qor& e) {
            if (!erreur_maj) {
                erreur_maj = e.code;
                a = e.a;
                b = e.b;
            }
        }
    }

    base->bd = db_trans_valider(base->bd);
    if (base->trans_rejeu == BD_REJEU_UNDO) --base->trans_compteur;
    else ++base->trans_compteur;
    for (db_objet chunk : v.chunks)
        if (vq_chunk_index(base->racine, chunk) != DB_FIN) vq_chunk_set_trans(base->racine, chunk, base->trans_compteur, 0);
    base->trans_etat = BD_ETAT_AUCUNE;
    if (bd->nb_trans_ouvertes) --bd->nb_trans_ouvertes;
    if (v.reset) bd_log_reset(base);
    bd->chargement = 0;
    bd->trans.premiere_passe = nullptr;
    bd->trans.arg_premiere_passe = nullptr;
    if (s) chunks_crees_ajouter(base, projet_cree, modele_cree);

    if (erreur_maj) raise_erreur_avec_msg(ctx, erreur_maj, a.c_str(), b.c_str());
}

/* A failure before the commit: the nested levels go, the transaction stays
** aside in state 8 and reads see the state before it. */
void echouer(bd_base* base)
{
    bd_contexte* bd = bd_contexte_de(base->ctx);
    bd->chargement = 0;
    bd->trans.premiere_passe = nullptr;
    bd->trans.arg_premiere_passe = nullptr;
    bd->trans.reparer = nullptr;
    bd->trans.arg_reparer = nullptr;
    uint32_t etat = base->trans_etat;
    if (etat < BD_ETAT_FIN || etat > BD_ETAT_COMMIT) return;
    while (base->trans_profondeur > 0) {
        base->bd = db_trans_annuler(base->bd);
        --base->trans_profondeur;
    }
    base->trans_echec = base->bd;
    base->trans_etat = BD_ETAT_ECHEC;
    base->bd = base->bd->parent ? base->bd->parent : base->racine;
    if (etat != BD_ETAT_FIN) bd_trap_base(base, BD_TRAP_LOG_FIN_ECHEC);
}

} // namespace

void bd_log_fin2(bd_base* base, uint32_t garder_ouvert)
{
    data_base_switch(base);
    if (base->trans_etat > BD_ETAT_NOMMEE || base->trans_etat < BD_ETAT_NOMMEE) return;
    if (base->trans_profondeur > 1) {
        --base->trans_profondeur;
        return;
    }
    contexte_module* ctx = base->ctx;
    base->trans_profondeur = 0;
    base->trans_etat = BD_ETAT_FIN;
    {
        bd_progress_garde progress(ctx, BD_TXT_UPDATE, 0, 5000);
        if (bd_progress_get_cnt(ctx) == 1) bd_progress_disable_cancel(ctx);
        try {
            erreur_cadre cadre(ctx);
            if (base->trans_rejeu == 0) triggers_et_validation(base);
            else bd_dirty_pull(base);
            if (garder_ouvert) {
                base->trans_etat = BD_ETAT_NOMMEE;
                base->trans_profondeur = 1;
            } else {
                valider(base);
            }
        } catch (const erreur_qor& e) {
            echouer(base);
            /* The storage's retryable failure reaches the caller as the repository's own code. */
            if (xvq_contexte* s = bd_partage_session(base); s && xvq_est_erreur(s, e, RDBMS_ERR_SERIALISATION))
                raise_erreur_avec_msg(ctx, BDVQ_ERR_INTERBLOCAGE);
            throw;
        }
    }
    bd_contexte* bd = bd_contexte_de(ctx);
    if (base->log_avertissements && bd->trans.avertir) {
        bd_log_erreurs_liberer(base, 0);
        base->log_erreurs = base->log_avertissements;
        base->log_avertissements = 0;
        bd->trans.avertir(bd->trans.arg_avertir);
        bd_log_erreurs_liberer(base, 0);
    }
}

void bd_log_avertir_installer(contexte_module* ctx, void (*avertir)(void* mot), void* mot)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    bd->trans.avertir = avertir;
    bd->trans.arg_avertir = avertir ? mot : nullptr;
}

void* bd_log_avertir_mot(contexte_module* ctx, void* mot)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    void* avant = bd->trans.arg_avertir;
    if (bd->trans.avertir) bd->trans.arg_avertir = mot;
    return avant;
}

void bd_log_fin_avec_recuperation(bd_base* base, int (*reparer)(void* arg), void* arg)
{
    bd_contexte* bd = bd_contexte_de(base->ctx);
    bd->trans.reparer = reparer;
    bd->trans.arg_reparer = arg;
    bd_log_fin2(base, 0);
}

uint32_t bd_log_refus_lecture(db_contexte* ctx, const std::vector<db_objet>& chunks,
                              const std::function<void(std::vector<db_objet>*)>& objets)
{
    for (db_objet chunk : chunks)
        if (chunk_refusant(ctx, chunk)) return BD_ERR_LECTURE_SEULE;
    std::vector<db_objet> modeles = modeles_en_lecture(ctx);
    if (modeles.empty()) return 0;
    std::vector<db_objet> liste;
    objets(&liste);
    for (db_objet o : liste)
        if (db_objet m = modele_de(ctx, o, modeles)) {
            vq_chunk_refuse_poser(ctx, m);
            return BD_ERR_LECTURE_SEULE;
        }
    return 0;
}
