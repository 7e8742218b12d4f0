/*
** repository/store/vq_decharger.cpp  --  a chunk's occurrences dropped from memory when it leaves the table
**
** Closing a model or a project frees what it alone holds: the occurrences
** it owns that link to nothing outside it, then the collections those
** leave behind.  An occurrence that links outside (a model to its project,
** a table to a user of the project) stays loaded, and so does everything
** the chunk's neighbours still need; what stays never keeps a handle of
** what went.  A shared storage keeps the occurrences that others link to
** as not-loaded objects, which read again from it on demand.
**
** The walk runs in place in the root transaction (the loading flag set, so
** that no write makes a version and no link removal cascades), with
** compaction off while it holds lists of handles, and hands control to the
** cooperative tasks as it goes.  Its marks ("to unload", "keep as a
** not-loaded object", "reached from outside") live in the walk, not in the
** heap's flag bytes: clearing those costs a walk of the whole heap, and a
** mark another walk left there must not decide what goes.
**
** Every step costs what the chunk holds, not what the heap holds (closing
** hundreds of models one after the other paid a walk of the heap each):
** the collections that go are found from the slots of the occurrences that
** go, and the database's lists of projects are read only when a link does
** not already tell.  A shared storage, whose search for the not-loaded
** objects that nothing reaches walks the whole database anyway, and the
** trace's count of what remains, still walk the heap.
**
** Interface (vq.h):  vq_chunk_decharger
** Calls:  db (objects, links, vectors, transactions), mo_tas (marks),
**         platform/base (err_print, task_next)
*/
#include "repository/store/vq.h"
#include "repository/store/db_modele.h"
#include "repository/store/db_trans.h"
#include "repository/store/meta_lier.h"
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"
#include "platform/base/task.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

enum : uint32_t {
    M_DECHARGER = 0x02,        /* to unload */
    M_GARDER = 0x04,           /* stays as a not-loaded object */
    M_ATTEINT = 0x08,          /* a staying object still reaches it */
};
constexpr uint32_t TRACE_DECHARGER = 0x40;
constexpr uint32_t PAS_TACHES = 16;

struct lien_slot {
    db_objet slot;
    bool n;   /* a collection */
};

struct marche {
    db_contexte* ctx;
    db_objet chunk;
    bool ram;
    bool trace;
    db_objet c_vob, c_vvec, c_vsvec;
    meta_lien* lien;
    std::unordered_map<db_objet, db_objet> proprio_memo;
    /* What the database object lists (its projects), by class: read only
    ** for the classes the chunk's occurrences are of, since those lists
    ** run over the whole repository. */
    std::unordered_map<db_objet, std::unordered_set<db_objet>> tenus;
    std::vector<std::pair<db_objet, db_objet>> racines;   /* {class, the database's slot}, once read */
    bool racines_lues = false;
    std::vector<db_objet> a_liberer;        /* discarded, their handles kept until the transaction is marked */
    std::vector<db_objet> partants;         /* marked to unload, in the order found */
    std::vector<db_objet> collections;      /* the versioned collections the discarded ones owned */
    std::unordered_map<db_objet, uint32_t> marques_;   /* M_* by occurrence */
    std::vector<int8_t> vecteurs;           /* by handler table id: a versioned vector's (1), not (0), unknown (-1) */
    std::unordered_map<db_objet, std::vector<lien_slot>> liens_memo;

    uint32_t marques(db_objet o) const
    {
        auto it = marques_.find(o);
        return it == marques_.end() ? 0 : it->second;
    }
    void marquer(db_objet o, uint32_t m) { marques_[o] |= m; }
    void demarquer(db_objet o, uint32_t m)
    {
        auto it = marques_.find(o);
        if (it != marques_.end()) it->second &= ~m;
    }

    bool de_classe(db_objet o, db_objet classe) const
    {
        db_pfns* t = db_obj_pfns(ctx, o);
        return t && classe && t->classe == classe;
    }
    /* An occurrence's own handle (not one of its versions), alive and not discarded. */
    bool occurrence(db_objet o) const
    {
        if (!db_est_objet(ctx, o) || !de_classe(o, c_vob)) return false;
        auto* d = db_dob(ctx, o);
        return d->hvob == o && d->htrans != 0xFFFFFFFF && d->status != DB_DOB_DETRUIT;
    }
    bool charge(db_objet o) const { return db_dob_charge(db_dob(ctx, o)); }

    /* The occurrence that owns `o`: its owner on the way to the project;
    ** for a dynamic attribute's value or a long value, what carries it. */
    db_objet proprietaire(db_objet o)
    {
        auto it = proprio_memo.find(o);
        if (it != proprio_memo.end()) return it->second;
        db_objet r = 0;
        if (occurrence(o) && charge(o)) {
            r = vq_proprietaire(ctx, o);
            if (!r && lien) {
                db_objet classe = db_obj_classe(ctx, o), s = 0;
                if (classe && classe == lien->cl_info) s = lien->sl_info_porteur;
                for (int i = 0; !s && i < META_NB_TYPES; ++i)
                    if (classe && classe == lien->longval[i]) s = lien->longval_le_role[i];
                if (s) db_slot_get(ctx, s, o, &r);
            }
        }
        proprio_memo.emplace(o, r);
        return r;
    }

    /* A link that makes the chunk: between an occurrence and its owner.
    ** The others (a table's user, a column's domain) are references, which
    ** hold nothing in memory and are cut where the chunk ends. */
    bool possession(db_objet o, db_objet v) { return proprietaire(o) == v || proprietaire(v) == o; }

    /* Whether the database object lists `o` among its projects. */
    bool tenu(db_objet o)
    {
        db_objet classe = db_obj_classe(ctx, o);
        auto it = tenus.find(classe);
        if (it == tenus.end()) {
            if (!racines_lues) {
                for (uint32_t i = 0; lien && lien->les_projet && i < lien->nb_classes; ++i)
                    if (lien->les_projet[i] && lien->classes[i]) racines.push_back({lien->classes[i], lien->les_projet[i]});
                racines_lues = true;
            }
            std::unordered_set<db_objet> r;
            for (auto [racine, s] : racines) {
                db_objet v = 0;
                if (!classe || !db_class_is_a(ctx, classe, racine)) continue;
                std::vector<db_objet> l;
                if (db_slot_get(ctx, s, ctx->racine, &v) && v) db_vec_elements(ctx, v, &l);
                r.insert(l.begin(), l.end());
            }
            it = tenus.emplace(classe, std::move(r)).first;
        }
        return it->second.count(o) != 0;
    }

    /* The link slots of an occurrence's class, read once per class. */
    const std::vector<lien_slot>& liens(db_objet o)
    {
        db_objet classe = db_obj_classe(ctx, o);
        auto it = liens_memo.find(classe);
        if (it != liens_memo.end()) return it->second;
        std::vector<lien_slot> r;
        if (classe) {
            db_selection sel{};
            db_obj_select_vec(ctx, &sel, classe, 0, 0);
            std::vector<db_objet> slots;
            db_vec_elements(ctx, sel.vec, &slots);
            db_obj_release(ctx, sel.vec);
            for (db_objet s : slots) r.push_back({s, db_lien_statut_teste(ctx, s, DB_LS_N) != 0});
        }
        return liens_memo.emplace(classe, std::move(r)).first->second;
    }

    /* What the slot of `o` links to. */
    void cibles(db_objet o, const lien_slot& l, std::vector<db_objet>* r) const
    {
        r->clear();
        db_objet v = 0;
        if (!db_slot_get(ctx, l.slot, o, &v) || !v) return;
        if (l.n) db_vec_elements(ctx, v, r);
        else r->push_back(v);
    }

    std::string texte(db_objet o) const
    {
        char buf[301] = "";
        try {
            erreur_cadre cadre(ctx->ctx);
            db_obj_to_str(ctx, o, buf, sizeof buf, nullptr);
        } catch (const erreur_qor&) {
            /* A trace line: an object that cannot say its name prints none. */
        }
        return buf;
    }
};

std::vector<db_objet> objets_de(marche& w, db_objet classe, uint32_t masque, uint32_t valeur)
{
    std::vector<db_objet> r;
    mo_enum e;
    mo_enum_debut(&e, w.ctx->tas);
    e.masque = MO_ALLOUE | masque;
    e.valeur = MO_ALLOUE | valeur;
    while (db_objet o = mo_enum_suivant(&e))
        if (w.de_classe(o, classe)) r.push_back(o);
    return r;
}

/* The shared storage's part for an occurrence that stays though the chunk
** reaches it: its collections empty themselves (they read again on
** demand), and what it owns or is owned by in the chunk stays behind as
** not-loaded objects. */
void rafraichir(marche& w, db_objet o, const std::vector<db_objet>& cibles_dedans)
{
    if (w.trace) err_print(w.ctx->ctx, " Refreshed %s\n", w.texte(o).c_str());
    if (w.ram) return;
    for (const lien_slot& l : w.liens(o)) {
        if (!l.n) continue;
        db_objet v = 0;
        if (!db_slot_get(w.ctx, l.slot, o, &v) || !v || !db_est_objet(w.ctx, v)) continue;
        if (db_est_delta(w.ctx, v) && !db_dob_charge(db_dob(w.ctx, v))) continue;
        if (w.trace) err_print(w.ctx->ctx, " FVVECing %s (%s)\n", w.texte(o).c_str(), w.texte(l.slot).c_str());
        db_slot_effacer_val(w.ctx, l.slot, o);
    }
    for (db_objet v : cibles_dedans)
        if (w.occurrence(v) && w.charge(v)) w.marquer(v, M_ATTEINT | M_GARDER);
}

/* Step 3: the chunk's occurrences are the chunk and what it owns, down its
** owned collections; those that only links within the chunk hold go (heap
** mark 0x02), the others stay, and so do their owners outside. */
void marquer_chunk(marche& w)
{
    std::vector<db_objet> dedans{w.chunk}, c;
    std::unordered_set<db_objet> vus{w.chunk};
    std::vector<std::pair<db_objet, std::vector<db_objet>>> dehors_atteints;
    std::unordered_map<db_objet, size_t> rang_dehors;
    for (size_t i = 0; i < dedans.size(); ++i) {
        db_objet o = dedans[i];
        task_next(w.ctx->ctx);
        if (!w.occurrence(o) || !w.charge(o)) continue;
        uint32_t dehors = 0;
        for (const lien_slot& l : w.liens(o)) {
            w.cibles(o, l, &c);
            for (db_objet v : c) {
                if (!v) continue;
                /* What is no occurrence of the repository holds the object from outside. */
                if (!w.occurrence(v)) {
                    ++dehors;
                } else if (w.proprietaire(v) == o) {
                    if (vus.insert(v).second) dedans.push_back(v);
                } else if (w.proprietaire(o) == v && !vus.count(v) && v != w.chunk) {
                    /* Its owner outside the chunk (a model's project). */
                    ++dehors;
                    auto r = rang_dehors.emplace(v, dehors_atteints.size());
                    if (r.second) dehors_atteints.push_back({v, {}});
                    dehors_atteints[r.first->second].second.push_back(o);
                }
            }
        }
        /* A project the database lists links back to it, which counts
        ** above: the database's own lists, as long as the repository has
        ** projects, are read only for an occurrence that links to nothing
        ** outside. */
        if (!dehors && w.tenu(o)) dehors = 1;
        if (!dehors) w.partants.push_back(o);
    }
    for (db_objet o : w.partants) w.marquer(o, M_DECHARGER);
    for (db_objet o : dedans) {
        if (!w.occurrence(o) || !w.charge(o) || (w.marques(o) & M_DECHARGER)) continue;
        std::vector<db_objet> cibles_dedans;
        for (const lien_slot& l : w.liens(o)) {
            w.cibles(o, l, &c);
            for (db_objet v : c)
                if (v && vus.count(v) && w.occurrence(v) && w.possession(o, v)) cibles_dedans.push_back(v);
        }
        rafraichir(w, o, cibles_dedans);
    }
    for (auto& [o, cibles] : dehors_atteints) rafraichir(w, o, cibles);
}

/* The end at v's side of the link o's slot makes with v; 0 when the
** relation has none there. */
db_objet autre_bout(marche& w, db_objet o, db_objet slot, db_objet v)
{
    db_objet e = db_rec<db_corps_slot_link_1>(w.ctx, slot)->hlink;
    return e ? db_lien_trouver(w.ctx, db_obj_identite(w.ctx, o), e, v) : 0;
}

/* The staying side of a cut link, cleared through its own end.  The upkeep
** of a link's other side keeps nothing while a load runs (and the unload
** runs as one) for an end to one, nor for any end when the side that goes
** is the parent: v would still name o, whose handle the heap then reuses. */
void lacher(marche& w, db_objet o, db_objet d, db_objet v)
{
    if (!d || !db_est_objet(w.ctx, v)) return;
    db_objet identite = db_obj_identite(w.ctx, o);
    if (db_rec<db_corps_link>(w.ctx, d)->status & DB_LS_UN) {
        db_objet s = db_rec<db_corps_link_1>(w.ctx, d)->hslot, x = 0;
        if (s && db_slot_get(w.ctx, s, v, &x) && x == identite) db_slot_put(w.ctx, s, v, nullptr);
        return;
    }
    std::vector<db_objet> slots;
    db_vec_elements(w.ctx, db_rec<db_corps_link_n>(w.ctx, d)->hvec_slot, &slots);
    db_objet classe = db_obj_classe(w.ctx, v);
    for (db_objet s : slots)
        if (classe && db_class_is_a(w.ctx, classe, db_rec<db_corps_slot>(w.ctx, s)->hclass))
            db_slot_vdel(w.ctx, s, v, &identite);
}

/* What stays must keep no handle of what goes: the links between the two
** are cut from the side that goes, which takes it out of the collections
** and indexes of the side that stays, then from the side that stays where
** that left its handle.  In a shared storage what stays may keep its handle
** instead: the one that goes stays as a not-loaded object. */
void couper(marche& w)
{
    std::vector<db_objet> c;
    for (db_objet o : w.partants) {
        if (!w.occurrence(o) || (w.marques(o) & M_GARDER)) continue;
        for (const lien_slot& l : w.liens(o)) {
            w.cibles(o, l, &c);
            for (db_objet v : c) {
                if (!v || !db_est_objet(w.ctx, v)) continue;
                if (w.occurrence(v) && (w.marques(v) & M_DECHARGER)) continue;
                if (!w.ram) {
                    w.marquer(o, M_ATTEINT | M_GARDER);
                    break;
                }
                if (w.trace) err_print(w.ctx->ctx, " NULLing %s (%s)\n", w.texte(o).c_str(), w.texte(l.slot).c_str());
                /* Found before the cut: an ambiguous end answers by what v still names. */
                db_objet d = autre_bout(w, o, l.slot, v);
                if (l.n) db_slot_vdel(w.ctx, l.slot, o, &v);
                else db_slot_put(w.ctx, l.slot, o, nullptr);
                lacher(w, o, d, v);
            }
            if (w.marques(o) & M_GARDER) break;
        }
    }
}

bool vecteur_versionne(marche& w, db_objet o)
{
    db_pfns* t = db_obj_pfns(w.ctx, o);
    if (!t || !db_pf_delta(t) || !t->classe) return false;
    if (t->id >= w.vecteurs.size()) w.vecteurs.resize(t->id + 1, -1);
    int8_t& r = w.vecteurs[t->id];
    if (r < 0)
        r = (db_class_is_a(w.ctx, t->classe, w.ctx->classes[DBC_VVEC_BASE]) ||
             db_class_is_a(w.ctx, t->classe, w.ctx->classes[DBC_VSVEC]))
                ? 1
                : 0;
    return r == 1;
}

/* The versioned collections an occurrence about to be discarded owns: those
** its collection slots hold (links are the only collections an occurrence
** has), and a sorted one's runs of equal keys, which its collection owns.
** Read before the occurrence goes, since its record goes with it. */
void collections_de(marche& w, db_objet o)
{
    db_objet c_vsvec = w.ctx->classes[DBC_VSVEC];
    for (const lien_slot& l : w.liens(o)) {
        if (!l.n) continue;
        db_objet v = 0;
        if (!db_slot_get(w.ctx, l.slot, o, &v) || !v || !db_est_objet(w.ctx, v) || !vecteur_versionne(w, v)) continue;
        auto* d = db_brut<db_corps_vvec>(w.ctx, v);
        if (d->hvob != v || d->hparent != o) continue;
        w.collections.push_back(v);
        if (!db_class_is_a(w.ctx, db_obj_pfns(w.ctx, v)->classe, c_vsvec)) continue;
        db_objet runs = db_brut<db_corps_vsvec>(w.ctx, v)->hvec_duplicates;
        if (runs && db_est_objet(w.ctx, runs) && vecteur_versionne(w, runs) &&
            db_brut<db_corps_vvec_dupl>(w.ctx, runs)->hvsvec == v)
            w.collections.push_back(runs);
    }
}

/* Steps 4 and 5. */
void decharger_marques(marche& w)
{
    const std::vector<db_objet>& partants = w.partants;
    if (w.trace)
        for (db_objet o : partants) {
            err_print(w.ctx->ctx, "  %08lx", (unsigned long)o);
            db_pfns* t = db_obj_pfns(w.ctx, o);
            if (!w.ram && t->longueur >= sizeof(db_corps_fvob))
                err_print(w.ctx->ctx, " (%ld)", (long)db_brut<db_corps_fvob>(w.ctx, o)->fid);
            err_print(w.ctx->ctx, (w.marques(o) & M_GARDER) ? " FVOBing %s\n" : " Unloading %s\n", w.texte(o).c_str());
        }
    uint32_t n = 0;
    for (db_objet o : partants) {
        if (++n % PAS_TACHES == 0) task_next(w.ctx->ctx);
        if (!w.occurrence(o)) continue;
        uint32_t garder = (w.marques(o) & M_GARDER) ? 1 : 0;
        w.demarquer(o, M_DECHARGER);
        if (!garder) collections_de(w, o);
        db_obj_decharger(w.ctx, o, garder);
        if (!garder) w.a_liberer.push_back(o);
    }
}

/* Step 6: the collections the discarded occurrences owned (then the runs
** of equal keys those owned), and the not-loaded objects that nothing
** reaches from the database object any more. */
void balayer(marche& w)
{
    static_assert(offsetof(db_corps_vvec, hparent) == offsetof(db_corps_vvec_dupl, hvsvec));
    auto mort = [&](db_objet p) {
        if (!db_est_objet(w.ctx, p)) return true;
        return db_est_delta(w.ctx, p) && db_dob(w.ctx, p)->status == DB_DOB_DETRUIT;
    };
    uint32_t n = 0;
    std::vector<db_objet> candidats;
    candidats.swap(w.collections);
    bool non_charges = false;
    if (!w.ram) {
        /* A shared storage walks the heap anyway, for the search below:
        ** the walk takes every versioned collection that has an owner, as
        ** well as those the slots of what went showed. */
        mo_enum e;
        mo_enum_debut(&e, w.ctx->tas);
        while (db_objet o = mo_enum_suivant(&e)) {
            if (w.de_classe(o, w.c_vob)) {
                auto* d = db_dob(w.ctx, o);
                if (d->hvob == o && !db_dob_charge(d)) non_charges = true;
                continue;
            }
            if (!vecteur_versionne(w, o)) continue;
            auto* d = db_brut<db_corps_vvec>(w.ctx, o);
            if (d->hvob != o || d->htrans == 0xFFFFFFFF || d->status == DB_DOB_DETRUIT || !d->hparent) continue;
            candidats.push_back(o);
        }
    }
    /* Discarding a sorted collection orphans its runs, so the candidates
    ** are read again until a round discards nothing; in handle order, the
    ** order the heap's blocks stand in, so that the handles freed, and the
    ** ones the next allocations take, do not depend on how they were found. */
    std::sort(candidats.begin(), candidats.end());
    candidats.erase(std::unique(candidats.begin(), candidats.end()), candidats.end());
    for (bool encore = true; encore;) {
        encore = false;
        std::vector<db_objet> perdus, restants;
        for (db_objet o : candidats) {
            if (!db_est_objet(w.ctx, o) || !vecteur_versionne(w, o)) continue;
            auto* d = db_brut<db_corps_vvec>(w.ctx, o);
            if (d->hvob != o || d->htrans == 0xFFFFFFFF || d->status == DB_DOB_DETRUIT || !d->hparent) continue;
            if (mort(d->hparent)) perdus.push_back(o);
            else restants.push_back(o);
        }
        candidats.swap(restants);
        for (db_objet o : perdus) {
            if (++n % PAS_TACHES == 0) task_next(w.ctx->ctx);
            if (!db_est_objet(w.ctx, o)) continue;
            db_obj_decharger(w.ctx, o, 0);
            w.a_liberer.push_back(o);
            encore = true;
        }
    }
    /* Finding what nothing reaches walks the whole database: only when
    ** some object is not loaded (a database in memory has none). */
    if (!non_charges) return;
    mo_marques_effacer(w.ctx->tas);
    db_marquer(w.ctx, w.ctx->racine, 1);
    std::vector<db_objet> perdus;
    mo_enum e;
    mo_enum_debut(&e, w.ctx->tas);
    e.masque = MO_ALLOUE | MO_MARQUE;
    e.valeur = MO_ALLOUE;
    while (db_objet o = mo_enum_suivant(&e))
        if (w.de_classe(o, w.c_vob) && db_dob(w.ctx, o)->hvob == o && !w.charge(o)) perdus.push_back(o);
    mo_marques_effacer(w.ctx->tas);
    for (db_objet o : perdus) {
        if (++n % PAS_TACHES == 0) task_next(w.ctx->ctx);
        if (db_est_objet(w.ctx, o)) db_obj_decharger(w.ctx, o, 0);
    }
}

/* The root transaction keeps no list of the base state's objects, so the
** marking of the transaction does not free what was discarded in it. */
void liberer(marche& w)
{
    for (db_objet o : w.a_liberer) {
        if (!db_est_objet(w.ctx, o) || !db_est_delta(w.ctx, o)) continue;
        auto* d = db_dob(w.ctx, o);
        if (d->htrans != 0xFFFFFFFF || d->status != DB_DOB_DETRUIT || d->hlob) continue;
        mo_free(w.ctx->tas, o);
    }
    w.a_liberer.clear();
}

void restes(marche& w, db_objet classe)
{
    contexte_module* b = w.ctx->ctx;
    err_print(b, "Begin remains for class %s\n", db_classe_nom(w.ctx, classe));
    long charges = 0, non_charges = 0;
    for (db_objet o : objets_de(w, classe, 0, 0)) {
        auto* d = db_dob(w.ctx, o);
        if (d->hvob != o || d->status == DB_DOB_DETRUIT) continue;
        if (!db_dob_charge(d)) {
            ++non_charges;
            continue;
        }
        ++charges;
        bool sans_trans = !d->htrans;   /* read before the text, which may move the block */
        err_print(b, "  %08lx", (unsigned long)o);
        err_print(b, " %s\n", w.texte(o).c_str());
        if (sans_trans) err_print(b, "  No Htrans : %08lx\n", (unsigned long)o);
    }
    err_print(b, "End remains with %ld Vs and %ld Fs\n", charges, non_charges);
}

} // namespace

void vq_chunk_decharger(db_contexte* ctx, db_objet chunk)
{
    auto* db = db_brut<db_corps_database>(ctx, ctx->racine);
    /* VQ's classes, or the shared storage's that the chunk table was given. */
    const vq_classes classes = vq_classes_de(ctx);
    marche w{ctx, chunk, db->is_ram != 0, (db->trace & TRACE_DECHARGER) != 0, classes.vob,
             classes.vvec, classes.vsvec, meta_lien_de(ctx), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    contexte_module* b = ctx->ctx;
    mo_set_compactage(ctx->tas, 0);
    if (w.trace) err_print(b, "VQ_Unload Begin\n");
    uint16_t chargement = db_trans_get_flag_40(ctx);
    db_trans_set_flags(ctx, 64, 1);
    db_trans_set_flag_800(ctx);
    auto finir = [&] {
        db_trans_marquer(ctx);
        liberer(w);
        db_trans_set_flags(ctx, 64, chargement ? 1 : 0);
    };
    try {
        erreur_cadre cadre(b);
        if (w.trace) {
            err_print(b, "  %08lx", (unsigned long)chunk);
            err_print(b, " Unloading CHUNK %s\n", w.texte(chunk).c_str());
        }
        marquer_chunk(w);
        couper(w);
        decharger_marques(w);
        balayer(w);
        finir();
    } catch (const erreur_qor&) {
        /* What was unloaded is gone either way; the transaction and the
        ** heap go back to how the caller had them (a shared storage's
        ** unload and its search of what nothing reaches mark the heap). */
        if (!w.ram) mo_marques_effacer(ctx->tas);
        finir();
        mo_set_compactage(ctx->tas, 1);
        throw;
    }
    if (w.trace) {
        db_print_unreachables(ctx);
        restes(w, w.c_vob);
        restes(w, w.c_vvec);
        err_print(b, "VQ_Unload End\n");
    }
    mo_set_compactage(ctx->tas, 1);
}
