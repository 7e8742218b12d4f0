/*
** repository/store/db_log_revert.cpp  --  undo and redo from the kept logs, and the history they form
**
** Reverting a log writes its old values back through the ordinary slot
** writes (so inverse links and indexes follow), deletes what it created
** and brings back what it deleted under the same handles.  The revert runs
** in a transaction of its own whose log replaces the one reverted, so that
** undo and redo alternate through the kept history.
**
** Interface (db_trans.h, store_int.h):  db_trans_revert,
**     db_trans_compter_revert, db_trans_revert_cible, db_trans_max_log, db_trans_dernier_log,
**     db_trans_liberer_logs; handler 23 of TRANS, handler 1 of TRANS_LOG
** Calls:  platform/base (err_print; the handle table, for hints)
*/
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

namespace {

db_corps_trans_log* lg(db_contexte* ctx, db_objet l) { return db_brut<db_corps_trans_log>(ctx, l); }

std::vector<db_objet> logs_de(db_contexte* ctx, db_objet trans)
{
    std::vector<db_objet> r;
    db_vec_elements(ctx, db_tr(ctx, trans)->hvec_log, &r);
    return r;
}

/* A deleted object whose handle a log keeps: inert until brought back. */
bool inerte(db_contexte* ctx, db_objet o)
{
    if (!db_est_objet(ctx, o) || !db_est_delta(ctx, o)) return false;
    auto* d = db_dob(ctx, o);
    return d->hvob == o && d->status == DB_DOB_DETRUIT && !d->hlob && !d->htrans;
}

bool detruit(db_contexte* ctx, db_objet o)
{
    if (!db_est_objet(ctx, o) || !db_est_delta(ctx, o)) return true;
    db_objet v = db_version_visible(ctx, db_dob(ctx, o)->hvob, ctx->trans_courante);
    return !v || db_dob(ctx, v)->status == DB_DOB_DETRUIT || !db_dob(ctx, v)->hlob;
}

/* Calls fn(slot, value or null) for each value recorded from `pos`. */
template <class F>
void valeurs(db_contexte* ctx, const std::string& flux, size_t pos, F fn)
{
    while (pos + 4 <= flux.size()) {
        uint32_t mot = db_lire32(flux.data(), uint32_t(pos));
        pos += 4;
        if (!mot) return;
        db_objet slot = db_log_mot_slot(mot);
        if (!db_est_objet(ctx, slot)) return;
        uint32_t longueur = db_rec<db_corps_slot_base>(ctx, slot)->length;
        if (!(mot & 1)) {
            fn(slot, nullptr);
            continue;
        }
        if (pos + longueur > flux.size()) return;
        fn(slot, flux.data() + pos);
        pos += longueur;
    }
}

/* Lets go of the values an entry recorded from `pos` that their slot's type
** owns: what a log frees when it leaves the history, and what a revert
** frees for an entry it cannot write back. */
void valeurs_liberer(db_contexte* ctx, const std::string& flux, size_t pos)
{
    valeurs(ctx, flux, pos, [&](db_objet slot, const void* v) {
        db_objet type = db_rec<db_corps_slot>(ctx, slot)->htype;
        if (!v || !type || !(db_classe_corps(ctx, type)->status & DB_ATOME_PROPRIETAIRE)) return;
        uint32_t x = db_lire32(v, 0);
        if (x) db_type_val_liberer(ctx, type, &x);
    });
}

/* The first text an entry writes back (a value of an owned type: the
** handle of a base-library block), 0 when it writes none. */
hmem texte_de(db_contexte* ctx, const std::string& flux, const db_log_entree& e)
{
    uint32_t genre = e.genre & 7;
    if (genre == DB_LOG_CREE) return 0;
    hmem h = 0;
    valeurs(ctx, flux, (e.genre >> 3) + (genre == DB_LOG_DETRUIT ? 4 : 0), [&](db_objet slot, const void* v) {
        if (h || !v) return;
        const auto* s = db_rec<db_corps_slot_base>(ctx, slot);
        if (s->length == sizeof(hmem) && s->htype && (db_classe_corps(ctx, s->htype)->status & DB_ATOME_PROPRIETAIRE))
            h = hmem(db_lire32(v, 0));
    });
    return h;
}

/* Each write of the walk compares the value it brings back with the one it
** replaces, reading the text of each: the texts of an undo's log, made
** long before, are met cold on a large heap.  Those of the entries a few
** on come in by stages, a stage a step: four on, the handle's entry; two
** on, the text's first bytes.  `vus` keeps the handles read at the first
** stage for the second, so that each entry's values are read once.  Hints
** only. */
struct textes_devant {
    hmem vus[4] = {};

    [[gnu::noinline]] void avancer(db_contexte* ctx, const std::vector<db_log_entree>& entrees,
                                   const std::string& flux, size_t i)
    {
        hmem h = i + 4 < entrees.size() ? texte_de(ctx, flux, entrees[i + 4]) : 0;
        vus[(i + 4) % 4] = h;
        mm_devancer_entree(h);
        mm_devancer_debut(vus[(i + 2) % 4]);
    }
    /* The first steps: the handles two and three on, read ahead of the walk. */
    void commencer(db_contexte* ctx, const std::vector<db_log_entree>& entrees, const std::string& flux)
    {
        for (size_t k = 2; k < 4 && k < entrees.size(); ++k) vus[k] = texte_de(ctx, flux, entrees[k]);
    }
};

} // namespace

void db_trans_revert(db_contexte* ctx, int undo)
{
    db_arg a[1] = {db_arg(undo)};
    db_pfn_appeler(ctx, ctx->trans_courante, 23, a, 1);
}

/* 23 revert (1 undo, 0 redo), in the context of the reverting transaction. */
DB_HANDLER(db_trans_revert_h)
{
    bool undo = (*a)[0] != 0;
    db_objet racine = ctx->trans_racine;
    uint16_t voulu = undo ? DB_LOG_NORMAL : DB_LOG_ANNULATION;
    std::vector<db_objet> logs = logs_de(ctx, racine);
    db_objet log = 0;
    for (size_t i = logs.size(); i-- > 0 && !log;)
        if (lg(ctx, logs[i])->status == voulu) log = logs[i];
    if (!log) return 0;
    db_tr(ctx, obj)->status |= (lg(ctx, log)->status & DB_LOG_ANNULATION) ? DB_TS_REDO : DB_TS_UNDO; ++db_generation;

    std::vector<db_log_entree> entrees;
    std::string flux;
    db_log_lire(ctx, log, &entrees, &flux);
    /* What was deleted comes back first, under its own handle, so that the
    ** values written next can link to it. */
    for (auto& e : entrees) {
        if ((e.genre & 7) != DB_LOG_DETRUIT || !inerte(ctx, e.objet)) continue;
        db_objet classe = db_lire32(flux.data(), e.genre >> 3);
        ctx->reutiliser = e.objet;
        db_objet o = db_new(ctx, classe);
        ctx->reutiliser = 0;
        if (o != e.objet) db_erreur_ram(ctx, DB_ERR_NON_OBJET, "a deleted object could not come back under its handle");
    }
    const bool devancer = mo_devancer_utile(ctx->tas);
    textes_devant devant;
    if (devancer) devant.commencer(ctx, entrees, flux);
    /* Values go back before anything the log made goes: an object made in
    ** the step can still hold, in a collection, an older object the step
    ** linked to it (a table moved into a new schema), and taking it away
    ** first would take that object with it instead of letting it return
    ** to its old partner. */
    for (size_t i = 0; i < entrees.size(); ++i) {
        if (devancer) devant.avancer(ctx, entrees, flux, i);
        auto& e = entrees[i];
        uint32_t genre = e.genre & 7;
        size_t pos = e.genre >> 3;
        if (genre == DB_LOG_CREE) continue;
        if (genre == DB_LOG_DETRUIT) pos += 4;
        /* The log leaves the history without freeing its values, which the
        ** writes take over: those of an object gone since go now. */
        if (detruit(ctx, e.objet)) {
            valeurs_liberer(ctx, flux, pos);
            continue;
        }
        valeurs(ctx, flux, pos, [&](db_objet slot, const void* v) { db_slot_put(ctx, slot, e.objet, v); });
    }
    for (auto& e : entrees)
        if ((e.genre & 7) == DB_LOG_CREE && !detruit(ctx, e.objet)) db_obj_release(ctx, e.objet);
    for (auto& e : entrees)
        if ((e.genre & 7) == DB_LOG_DETRUIT && db_vob_non_charge(ctx, e.objet)) db_vob_charger(ctx, e.objet);

    db_objet nom = lg(ctx, log)->hname;
    if (db_trans_trace(ctx) & 0x10)
        err_print(ctx->ctx, "Log Revert [%08lx] %s\n", (unsigned long)log, nom ? db_hstring_texte(ctx, nom) : "");
    lg(ctx, log)->hname = 0;
    if (nom) {
        if (db_objet ancien = db_tr(ctx, obj)->hname) db_obj_release(ctx, ancien);
        db_tr(ctx, obj)->hname = nom;
    }
    lg(ctx, log)->status = 0; ++db_generation;
    db_obj_release(ctx, log);
    return 1;
}

/* 1 of TRANS_LOG: a log leaving the history frees what only it kept. */
DB_HANDLER(db_log_release)
{
    auto* l = lg(ctx, obj);
    uint16_t status = l->status;
    if (db_trans_trace(ctx) & 0x10) {
        db_objet nom = l->hname;
        err_print(ctx->ctx, "Log Free%s [%08lx] %s\n", (status & 0x600) ? "AF" : "  ", (unsigned long)obj,
                  nom ? db_hstring_texte(ctx, nom) : "");
    }
    if (status == DB_LOG_NORMAL || status == DB_LOG_ANNULATION) {
        std::vector<db_log_entree> entrees;
        std::string flux;
        db_log_lire(ctx, obj, &entrees, &flux);
        for (auto& e : entrees) {
            uint32_t genre = e.genre & 7;
            size_t pos = e.genre >> 3;
            if (genre == DB_LOG_CREE) continue;
            if (genre == DB_LOG_DETRUIT) pos += 4;
            valeurs_liberer(ctx, flux, pos);
            if (genre == DB_LOG_DETRUIT && inerte(ctx, e.objet)) mo_free(ctx->tas, e.objet);
        }
    }
    l = lg(ctx, obj);
    db_objet vecs[3] = {l->hvec_dob, l->hvec_val, l->hvec_chunk};
    l->hvec_dob = l->hvec_val = l->hvec_chunk = 0;
    for (db_objet v : vecs)
        if (v && db_est_objet(ctx, v)) db_obj_release(ctx, v);
    return db_pfn_appeler_herite(ctx, obj, DB_PFN_RELEASE, db_log_release, a->v, a->n);
}

bool db_trans_revert_cible(db_contexte* ctx, int undo, std::vector<db_objet>* chunks, std::vector<db_objet>* objets)
{
    uint16_t voulu = undo ? DB_LOG_NORMAL : DB_LOG_ANNULATION;
    std::vector<db_objet> logs = logs_de(ctx, ctx->trans_courante);
    db_objet log = 0;
    for (size_t i = logs.size(); i-- > 0 && !log;)
        if (lg(ctx, logs[i])->status == voulu) log = logs[i];
    chunks->clear();
    if (objets) objets->clear();
    if (!log) return false;
    if (db_objet vc = lg(ctx, log)->hvec_chunk) db_vec_elements(ctx, vc, chunks);
    if (objets) {
        std::vector<db_log_entree> entrees;
        db_log_lire(ctx, log, &entrees, nullptr);
        objets->reserve(entrees.size());
        for (auto& e : entrees) objets->push_back(e.objet);
    }
    return true;
}

uint32_t db_trans_compter_revert(db_contexte* ctx, uint32_t* normaux, uint32_t* annules)
{
    uint32_t n = 0, u = 0;
    for (db_objet l : logs_de(ctx, ctx->trans_courante)) {
        if (lg(ctx, l)->status & DB_LOG_ANNULATION) ++u;
        else ++n;
    }
    if (normaux) *normaux = n;
    if (annules) *annules = u;
    return db_tr(ctx, ctx->trans_courante)->max_nb_log;
}

void db_trans_max_log(db_contexte* ctx, uint32_t n)
{
    if (n == 0) db_trans_liberer_logs(ctx);
    db_tr(ctx, ctx->trans_courante)->max_nb_log = n;
}

db_objet db_trans_dernier_log(db_contexte* ctx)
{
    std::vector<db_objet> logs = logs_de(ctx, ctx->trans_courante);
    return logs.empty() ? 0 : logs.back();
}

void db_trans_liberer_logs(db_contexte* ctx)
{
    std::vector<db_objet> logs = logs_de(ctx, ctx->trans_courante);
    for (size_t i = logs.size(); i-- > 0;) db_obj_release(ctx, logs[i]);
}
