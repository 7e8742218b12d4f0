/*
** repository/store/db_trans_fin.cpp  --  stopping a transaction and the conflict test between siblings
**
** Concurrency here is optimistic: siblings work on their own versions and
** are checked only when one of them stops.  The stopping transaction's
** changed objects are walked once per open sibling; for each, the version
** (a write) or read lock (a read) of the sibling, or of a transaction under
** it not yet folded into it, is looked up on the object itself, so the test
** costs the changes times a short ring walk, whatever the size of the
** database.
**
** Interface (db_trans.h):  db_trans_fin; handler 20 of TRANS
** Calls:  platform/base (err_print)
*/
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"

#include <cstdio>

namespace {

const uint32_t listes[3] = {offsetof(db_corps_trans, hnext_meta_in_trans), offsetof(db_corps_trans, hnext_dob_in_trans),
                            offsetof(db_corps_trans, hnext_dvec_in_trans)};

char lettre_delta(uint16_t status)
{
    switch (status) {
    case DB_DOB_CREE: return 'A';
    case DB_DOB_CHANGE: return 'M';
    case DB_DOB_DETRUIT: return 'D';
    case DB_DOB_BASE: return 'B';
    default: return '?';
    }
}

struct conflit {
    uint32_t genre;      /* 0 R, 1 W */
    db_objet d, sv;
};

/* S and the transactions under it that are not yet folded into it: what
** they read and wrote is S's as much as its own. */
void famille(db_contexte* ctx, db_objet s, std::vector<db_objet>* r)
{
    r->push_back(s);
    for (size_t i = r->size() - 1; i < r->size(); ++i) {
        std::vector<db_objet> enfants;
        db_vec_elements(ctx, db_tr(ctx, (*r)[i])->hvec_trans_tree, &enfants);
        for (db_objet e : enfants)
            if (db_est_objet(ctx, e)) r->push_back(e);
    }
}

/* The conflicts of sibling S with what T (the context's transaction) changed. */
std::vector<conflit> conflits(db_contexte* ctx, db_objet s)
{
    std::vector<conflit> r;
    db_objet t = ctx->trans_courante;
    std::vector<db_objet> lecteurs;
    famille(ctx, s, &lecteurs);
    for (uint32_t off : listes) {
        std::vector<db_objet> versions;
        for (db_objet v = db_lire32(db_corps(ctx, t), off); v; v = db_dob(ctx, v)->hnext_in_trans) versions.push_back(v);
        for (db_objet d : versions) {
            db_objet tete = db_dob(ctx, d)->hvob;
            db_objet propre = db_version_de(ctx, tete, s), dessous = 0;
            bool lu = false;
            for (size_t i = 1; i < lecteurs.size() && !dessous; ++i) dessous = db_version_de(ctx, tete, lecteurs[i]);
            if (dessous) {
                /* Only S's own vector versions are rebased: one of a
                ** transaction under S stands on S's, which a replay would lose. */
                r.push_back({1, d, dessous});
            } else if (propre) {
                bool rejoue = db_dob(ctx, d)->status == DB_DOB_CHANGE && db_dob(ctx, propre)->status == DB_DOB_CHANGE &&
                              db_pfn_appeler(ctx, propre, 23, nullptr, 0) != 0;
                if (!rejoue) r.push_back({1, d, propre});
            } else {
                for (db_objet f : lecteurs) lu = lu || db_rlock_tient(ctx, tete, f);
                if (lu) r.push_back({0, d, 0});
            }
        }
    }
    return r;
}

void tracer_conflits(db_contexte* ctx, db_objet s, const std::vector<conflit>& liste)
{
    if (liste.empty() || !(db_trans_trace(ctx) & 0x02)) return;
    db_objet t = ctx->trans_courante;
    char txt[300];
    err_print(ctx->ctx, "---------- Transaction conflicts ----------\n");
    db_obj_to_str(ctx, t, txt, sizeof txt, nullptr);
    err_print(ctx->ctx, " (%lu) %s\n", (unsigned long)db_tr(ctx, t)->no, txt);
    db_contexte* cs = db_trans_ctx(ctx, s);
    for (const conflit& c : liste) {
        uint16_t sd = db_dob(ctx, c.d)->status;
        char ls = c.sv ? lettre_delta(db_dob(ctx, c.sv)->status) : ' ';
        txt[0] = 0;
        db_objet tete = db_dob(ctx, c.d)->hvob;
        if (sd != DB_DOB_DETRUIT) db_obj_to_str(ctx, tete, txt, sizeof txt, nullptr);
        else if (c.sv && cs) db_obj_to_str(cs, tete, txt, sizeof txt, nullptr);
        err_print(ctx->ctx, "  %c%c%c %s\n", "RWF"[c.genre], lettre_delta(sd), ls, txt);
    }
    err_print(ctx->ctx, " Conflicts with %lu\n", (unsigned long)db_tr(ctx, s)->no);
}

} // namespace

db_arg db_trans_fin(db_contexte* ctx, db_trans_check_fn check, void* arg)
{
    db_arg a[2] = {db_arg(check), db_arg(arg)};
    return db_pfn_appeler(ctx, ctx->trans_courante, 20, a, 2);
}

/* 20 stop (check procedure, its argument). */
DB_HANDLER(db_trans_fin_h)
{
    auto check = reinterpret_cast<db_trans_check_fn>((*a)[0]);
    void* arg = reinterpret_cast<void*>((*a)[1]);
    db_objet t = obj;
    if (db_tr(ctx, t)->status & DB_TS_ARRETE) return 0;
    if (ctx->conflit) return db_arg(ctx->conflit);
    db_objet p = db_tr(ctx, t)->htrans_tree;
    if (p == ctx->trans_racine) {
        /* The check reads the log (its chunks); the history changes only
        ** once the check accepts: a refused transaction stays open and
        ** leaves the history as it was. */
        db_log_construire(ctx);
        if (check) {
            if (db_arg r = check(ctx, arg)) {
                db_log_abandonner(ctx);
                return r;
            }
        }
        db_log_finir(ctx);
    }
    db_tr(ctx, t)->status |= DB_TS_R | DB_TS_ARRETE; ++db_generation;
    if (db_trans_trace(ctx) & 0x01) err_print(ctx->ctx, "---------- Stopped : %lu\n", (unsigned long)db_tr(ctx, t)->no);
    db_trans_fusion_regle(ctx);

    std::vector<db_objet> freres;
    if (p) db_vec_elements(ctx, db_tr(ctx, p)->hvec_trans_tree, &freres);
    for (db_objet s : freres) {
        if (s == t || !db_est_objet(ctx, s) || (db_tr(ctx, s)->status & DB_TS_ARRETE)) continue;
        /* The test runs on the sibling's chain as it was: a replayed vector
        ** is rebased from the state the sibling started from. */
        bool conflit = db_tr(ctx, s)->status & (DB_TS_UNDO | DB_TS_REDO);
        std::vector<struct conflit> liste = conflits(ctx, s);
        tracer_conflits(ctx, s, liste);
        conflit = conflit || !liste.empty();
        db_trans_lier(ctx, s, 2, t);
        db_contexte* cs = db_trans_ctx(ctx, s);
        if (conflit && cs && !cs->conflit) {
            cs->conflit = ctx;
            ++db_tr(ctx, t)->nb_open; ++db_generation;
        }
    }
    return 0;
}
