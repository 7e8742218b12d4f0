/*
** repository/store/db_log_creer.cpp  --  the log a top-level transaction leaves: old values, creations, deletions
**
** A user action leaves one log; an import leaves one of ~100,000 entries
** and megabytes of old values.  The entries and the value stream are built
** in memory and written to the log's paged vectors in one splice each,
** and each class's list of stored slots is read once per class, not once
** per object.
**
** Interface (store_int.h):  db_log_construire, db_log_abandonner,
**     db_log_finir, db_log_detruits, db_log_lire
** Interface (db_trans.h):  db_trans_chunks_changes
** Calls:  platform/base (err_print)
*/
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"

#include <algorithm>
#include <unordered_map>

namespace {

struct cellules {
    uint32_t htrans, no, hname, status;
};

const cellules& c()
{
    static const cellules c{db_cellule_noyau(DBC_TRANS_LOG, "htrans"), db_cellule_noyau(DBC_TRANS_LOG, "no"),
                            db_cellule_noyau(DBC_TRANS_LOG, "hname"), db_cellule_noyau(DBC_TRANS_LOG, "status")};
    return c;
}

constexpr uint32_t OFFSET_MAX = 1u << 29;   /* an entry keeps the stream offset in 29 bits */

void ajouter32(std::string* flux, uint32_t v) { flux->append(reinterpret_cast<const char*>(&v), 4); }

struct slot_log {
    db_objet slot;
    uint16_t sequence, status, length;
};

/* The stored slots of a class, read once per class, and by the bit that
** marks each changed (its place + 1, 0 for none): a table has a hundred
** slots and a rename changes one, so a version's slots are found from the
** bits set in its changed plane, not by testing every slot's bit. */
struct slots_classe {
    std::vector<slot_log> slots;
    std::vector<uint32_t> par_bit;
    bool bits_uniques = true;
    uint32_t bits = 0;          /* bits the slots' sequences need */
};

/* The classes met by one log's build; the last one asked is answered
** without a look-up (the list of versions has long runs of one class).  The
** map's elements stay where they are while it grows. */
struct slots_cache {
    std::unordered_map<db_objet, slots_classe> par_classe;
    db_objet derniere = 0;
    const slots_classe* derniers = nullptr;
};

bool lien_ambigu(db_contexte* ctx, db_objet slot)
{
    db_objet classe = db_obj_classe(ctx, slot);
    if (classe != ctx->classes[DBC_SLOT_LINK_1] && classe != ctx->classes[DBC_SLOT_LINK_N]) return false;
    return db_lien_statut_teste(ctx, slot, DB_LS_AMBIGU);
}

const slots_classe& slots_de(db_contexte* ctx, db_objet classe, slots_cache* cache)
{
    if (cache->derniers && cache->derniere == classe) return *cache->derniers;
    auto [it, nouveau] = cache->par_classe.try_emplace(classe);
    if (nouveau) {
        std::vector<db_objet> l;
        db_classe_liste(ctx, classe, DB_LISTE_BASE, &l);
        slots_classe& r = it->second;
        for (db_objet s : l) {
            auto* b = db_rec<db_corps_slot_base>(ctx, s);
            uint16_t status = b->status;
            /* A link's side that is not logged comes back through the
            ** logged side's write, which finds it from the partner's
            ** class; one of several ends of one class (the owners of long
            ** values) cannot be found so, and is logged itself. */
            if ((status & DB_SS_NON_LOGUE) && lien_ambigu(ctx, s)) status &= uint16_t(~DB_SS_NON_LOGUE);
            r.slots.push_back({s, b->sequence, status, b->length});
            if (b->sequence >= r.par_bit.size()) r.par_bit.resize(size_t(b->sequence) + 1, 0);
            if (r.par_bit[b->sequence]) r.bits_uniques = false;
            r.par_bit[b->sequence] = uint32_t(r.slots.size());
            r.bits = std::max(r.bits, uint32_t(b->sequence) + 1);
        }
    }
    cache->derniere = classe;
    cache->derniers = &it->second;
    return it->second;
}

/* The places in the class's list of the slots the version changed, in list
** order (the order of the log's values). */
void slots_changes(db_contexte* ctx, db_objet rec, const slots_classe& sc, std::vector<uint32_t>* r)
{
    r->clear();
    uint32_t octets = db_pf_octets_plan(db_obj_pfns(ctx, rec));
    if (!sc.bits_uniques || sc.bits > octets * 8) {
        for (uint32_t k = 0; k < sc.slots.size(); ++k)
            if (db_plan_bit(ctx, rec, 1, sc.slots[k].sequence)) r->push_back(k);
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(db_corps(ctx, rec)) + db_obj_pfns(ctx, rec)->offset_bits + octets;
    for (uint32_t i = 0; i < octets; i += 8) {
        for (uint64_t mot = db_plan_mot(p + i, octets - i); mot; mot &= mot - 1) {
            uint32_t seq = i * 8 + uint32_t(__builtin_ctzll(mot));
            if (seq < sc.par_bit.size() && sc.par_bit[seq]) r->push_back(sc.par_bit[seq] - 1);
        }
    }
    std::sort(r->begin(), r->end());
}

} // namespace

void db_log_lire(db_contexte* ctx, db_objet log, std::vector<db_log_entree>* entrees, std::string* flux)
{
    auto* l = db_brut<db_corps_trans_log>(ctx, log);
    db_objet vd = l->hvec_dob, vv = l->hvec_val;
    entrees->clear();
    if (vd) {
        entrees->resize(db_vec_get_nb(ctx, vd));
        if (!entrees->empty()) db_vec_lire(ctx, vd, 0, uint32_t(entrees->size()), entrees->data());
    }
    if (flux) {
        flux->clear();
        if (vv) {
            flux->resize(db_vec_get_nb(ctx, vv));
            if (!flux->empty()) db_vec_lire(ctx, vv, 0, uint32_t(flux->size()), flux->data());
        }
    }
}

void db_log_detruits(db_contexte* ctx, db_objet log, std::vector<db_objet>* r)
{
    std::vector<db_log_entree> entrees;
    db_log_lire(ctx, log, &entrees, nullptr);
    r->clear();
    for (auto& e : entrees)
        if ((e.genre & 7) == DB_LOG_DETRUIT) r->push_back(e.objet);
    std::sort(r->begin(), r->end());
}

namespace {

/* The changes a log cannot bring back: a schema change, or a transaction
** that asked for no log.  The whole history then goes, at the finish. */
bool sans_historique(db_contexte* ctx, db_objet t)
{
    return db_tr(ctx, t)->hnext_meta_in_trans || (db_tr(ctx, t)->status & DB_TS_SANS_LOG);
}

db_contexte* contexte_racine(db_contexte* ctx)
{
    db_contexte* cr = db_trans_ctx(ctx, ctx->trans_racine);
    return cr ? cr : ctx;
}

/* The chunks of every changed object, found by the log's walk of the list
** of changes for the check that runs right after it: the check would walk
** the list again, and at 20,000 tables that walk met every changed object
** cold.  Good for one stopping transaction of one heap, until its log is
** kept or dropped. */
struct chunks_vus {
    const mo_tas* tas = nullptr;
    db_objet trans = 0;
    std::vector<db_objet> chunks;
};
chunks_vus vus;

void chunks_oublier()
{
    vus.tas = nullptr;
    vus.trans = 0;
    vus.chunks.clear();
}

/* Changed objects come in long runs of one chunk: the last one noted is
** answered without a search. */
inline void chunk_noter(std::vector<db_objet>* chunks, db_objet chunk)
{
    if (!chunks->empty() && chunks->back() == chunk) return;
    if (std::find(chunks->begin(), chunks->end(), chunk) == chunks->end()) chunks->push_back(chunk);
}

} // namespace

namespace {

db_chunks_memo* memo_courant = nullptr;

/* The memo lives for the walk below only. */
struct memo_portee {
    db_chunks_memo memo;
    explicit memo_portee(db_contexte* ctx)
    {
        memo.ctx = ctx;
        memo_courant = &memo;
    }
    ~memo_portee() { memo_courant = nullptr; }
    memo_portee(const memo_portee&) = delete;
    memo_portee& operator=(const memo_portee&) = delete;
};

} // namespace

db_chunks_memo* db_chunks_memo_de(db_contexte* ctx)
{
    return memo_courant && memo_courant->ctx == ctx ? memo_courant : nullptr;
}

bool db_trans_chunks_changes(db_contexte* ctx, std::vector<db_objet>* r)
{
    if (vus.tas != ctx->tas || vus.trans != ctx->trans_courante) return false;
    for (db_objet chunk : vus.chunks) chunk_noter(r, chunk);
    return true;
}

void db_log_construire(db_contexte* ctx)
{
    chunks_oublier();
    db_objet t = ctx->trans_courante;
    db_objet racine = ctx->trans_racine;
    db_tr(ctx, t)->hlog = 0;
    auto* rb = db_tr(ctx, racine);
    if (rb->max_nb_log == 0 || sans_historique(ctx, t)) return;
    if (!db_tr(ctx, t)->hnext_dob_in_trans) return;
    db_contexte* parent = ctx->parent ? ctx->parent : ctx;

    std::vector<db_log_entree> entrees;
    std::string flux, valeur;
    std::vector<db_objet> chunks, tous;
    slots_cache cache;
    std::vector<uint32_t> changes;
    bool utile = false;
    /* Objects whose owners lead to no chunk have it found again on every
    ** ask: their owners' answers are kept for the walk (a reverse makes tens
    ** of thousands of such objects under a few thousand owners). */
    {
        memo_portee memo(ctx);
        mo_eclaireur eclaireur(ctx->tas, offsetof(db_corps_dob, hnext_in_trans));
        const bool devancer = mo_devancer_utile(ctx->tas);
        for (db_objet v = db_tr(ctx, t)->hnext_dob_in_trans; v; v = db_dob(ctx, v)->hnext_in_trans) {
            if (devancer) db_versions_devancer_pas(ctx, &eclaireur, v);
            db_objet tete = db_dob(ctx, v)->hvob;
            db_objet chunk = db_obj_get_chunk(ctx, tete);
            chunk_noter(&tous, chunk);
            auto* d = db_dob(ctx, v);
            if (d->nb_lock & DB_LOCK_DESTRUCTION) continue;
            uint32_t genre = d->status == DB_DOB_CREE ? DB_LOG_CREE : d->status == DB_DOB_DETRUIT ? DB_LOG_DETRUIT : DB_LOG_MODIFIE;
            db_objet rec = db_version_valeur(ctx, v);
            size_t debut = flux.size();
            if (debut >= OFFSET_MAX) db_erreur_ram(ctx, DB_ERR_VEC_PLEIN, "a transaction log of more than 512 MB of values");
            if (genre != DB_LOG_CREE) {
                if (!rec || !(db_obj_pfns(ctx, rec)->flags & DB_PF_BITS)) continue;
                db_objet classe = db_obj_pfns(ctx, rec)->classe;
                if (genre == DB_LOG_DETRUIT) ajouter32(&flux, classe);
                uint32_t nb = 0;
                /* The reads of the old values below leave the version's plane as it is. */
                const slots_classe& sc = slots_de(ctx, classe, &cache);
                slots_changes(ctx, rec, sc, &changes);
                for (uint32_t k : changes) {
                    const slot_log& s = sc.slots[k];
                    if (s.status & DB_SS_NON_LOGUE) continue;
                    valeur.assign(s.length, '\0');
                    bool present = db_slot_get(parent, s.slot, tete, valeur.data());
                    if (s.slot >> 31) db_erreur_ram(ctx, DB_ERR_VEC_PLEIN, "a slot handle beyond the log's 31 bits");
                    ajouter32(&flux, db_log_mot(s.slot, present));
                    if (present) flux.append(valeur);
                    if (!(s.status & DB_SS_LOG_INUTILE)) utile = true;
                    ++nb;
                }
                /* A deleted object keeps its entry even with no value to
                ** restore: without one an undo could not bring it back. */
                if (!nb && genre == DB_LOG_MODIFIE) {
                    flux.resize(debut);
                    continue;
                }
                if (genre == DB_LOG_DETRUIT) utile = true;
                ajouter32(&flux, 0);
            } else {
                utile = true;
            }
            entrees.push_back({tete, genre | uint32_t(debut << 3)});
            chunk_noter(&chunks, chunk);
        }
    }
    vus.tas = ctx->tas;
    vus.trans = t;
    vus.chunks = std::move(tous);
    if (entrees.empty()) return;

    db_objet log = db_new(ctx, ctx->classes[DBC_TRANS_LOG]);
    auto poser = [&](uint32_t cellule, auto valeur) { db_slot_put(ctx, db_slot_noyau(ctx, cellule), log, &valeur); };
    poser(c().no, db_tr(ctx, t)->no);
    uint16_t status = (db_tr(ctx, t)->status & DB_TS_UNDO) ? DB_LOG_ANNULATION : DB_LOG_NORMAL;
    poser(c().status, uint16_t(status | (utile ? DB_LOG_A_GARDER : 0)));
    db_objet nom = db_tr(ctx, t)->hname;
    db_tr(ctx, t)->hname = 0;
    if (nom) poser(c().hname, nom);
    db_objet vd = db_new(ctx, ctx->classes[DBC_PBVEC], 8, 3, 7);
    db_brut<db_corps_trans_log>(ctx, log)->hvec_dob = vd;
    db_objet vv = db_new(ctx, ctx->classes[DBC_PBVEC], 1, 511, 10);
    db_brut<db_corps_trans_log>(ctx, log)->hvec_val = vv;
    db_objet vc = db_new(ctx, ctx->classes[DBC_PVEC], 4, 0, 3);
    db_brut<db_corps_trans_log>(ctx, log)->hvec_chunk = vc;
    db_tr(ctx, t)->hlog = log;
    db_vec_splice(ctx, vd, 0, 0, entrees.data(), uint32_t(entrees.size()));
    if (!flux.empty()) db_vec_splice(ctx, vv, 0, 0, flux.data(), uint32_t(flux.size()));
    db_vec_splice(ctx, vc, 0, 0, chunks.data(), uint32_t(chunks.size()));
}

db_objet db_log_de(db_contexte* ctx, db_objet t)
{
    db_objet log = db_tr(ctx, t)->hlog;
    if (!log) return 0;
    /* Its handle may since name another object, even another log. */
    if (db_est_objet(ctx, log) && db_obj_pfns(ctx, log)->classe == ctx->classes[DBC_TRANS_LOG] &&
        db_brut<db_corps_trans_log>(ctx, log)->no == db_tr(ctx, t)->no)
        return log;
    db_tr(ctx, t)->hlog = 0;
    return 0;
}

void db_log_abandonner(db_contexte* ctx)
{
    chunks_oublier();
    db_objet t = ctx->trans_courante;
    db_objet log = db_log_de(ctx, t);
    db_tr(ctx, t)->hlog = 0;
    if (!log) return;
    auto* l = db_brut<db_corps_trans_log>(ctx, log);
    /* Status 0: the old values it copied are still the parent's. */
    l->status = 0; ++db_generation;
    db_objet nom = l->hname;
    l->hname = 0;
    if (nom && !db_tr(ctx, t)->hname) db_tr(ctx, t)->hname = nom;
    else if (nom) db_obj_release(ctx, nom);
    db_obj_release(contexte_racine(ctx), log);
}

void db_log_finir(db_contexte* ctx)
{
    chunks_oublier();
    db_objet t = ctx->trans_courante;
    db_objet racine = ctx->trans_racine;
    db_contexte* cr = contexte_racine(ctx);
    if (db_tr(ctx, racine)->max_nb_log == 0) return;
    if (sans_historique(ctx, t)) {
        db_trans_liberer_logs(cr);
        return;
    }
    db_objet log = db_tr(ctx, t)->hlog;
    if (!log) return;
    auto* l = db_brut<db_corps_trans_log>(ctx, log);
    if (!(l->status & DB_LOG_A_GARDER)) {
        db_tr(ctx, t)->hlog = 0;
        l->status = 0; ++db_generation;
        db_obj_release(cr, log);
        return;
    }
    l->status &= uint16_t(~DB_LOG_A_GARDER); ++db_generation;

    /* The history: a new ordinary change ends the redo history; the
    ** oldest logs go beyond the limit. */
    if (!(db_tr(ctx, t)->status & (DB_TS_UNDO | DB_TS_REDO))) {
        std::vector<db_objet> logs;
        db_vec_elements(ctx, db_tr(ctx, racine)->hvec_log, &logs);
        for (size_t i = logs.size(); i-- > 0;)
            if (db_brut<db_corps_trans_log>(ctx, logs[i])->status & DB_LOG_ANNULATION) db_obj_release(cr, logs[i]);
    }
    db_slot_put(ctx, db_slot_noyau(ctx, c().htrans), log, &racine);
    while (true) {
        std::vector<db_objet> logs;
        db_vec_elements(ctx, db_tr(ctx, racine)->hvec_log, &logs);
        if (logs.size() <= db_tr(ctx, racine)->max_nb_log) break;
        db_obj_release(cr, logs.front());
    }
    if (db_trans_trace(ctx) & 0x10) {
        auto* lf = db_brut<db_corps_trans_log>(ctx, log);
        db_objet n = lf->hname;
        err_print(ctx->ctx, "Log End    [%08lx] %lu records (%lu bytes of val) %s\n", (unsigned long)log,
                  (unsigned long)db_vec_get_nb(ctx, lf->hvec_dob), (unsigned long)db_vec_get_nb(ctx, lf->hvec_val),
                  n ? db_hstring_texte(ctx, n) : "");
    }
}
