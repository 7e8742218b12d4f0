/*
** repository/store/db_slot_acceder.cpp  --  reading and writing slots: stored, computed, vector and sorted slots
**
** db_slot_get and db_slot_put run for every attribute read and write of
** the repository, so the stored-slot handlers read the slot record once,
** copy values with fixed 2- and 4-byte moves, and take the transaction's
** version only when the value really changes.  A write that changes
** nothing returns 0 and touches neither the object nor the transaction.
** Most writes of a transaction go to objects it made or changed already:
** the version they change is then taken from the ring in one look.
**
** Interface (db.h):  db_slot_get, db_slot_put, db_slot_get_garde, db_slot_put_garde,
**     db_obj_voir_lent (db_obj_voir inline), db_vue_derniere, db_generation, db_slot_get_vue, db_slot_get_vue_ecriture, db_slot_bloc_stocke, db_slot_get_vue_bloc
** Interface (db_modele.h, store_int.h):  db_slot_tracer_ecrire, db_slot_table, db_slot_record (db_slot_bloc inline), db_slot_pfn, db_slot_vadd,
**     db_slot_vdel, db_slot_get_nb, db_slot_venum_debut, db_slot_vfind,
**     db_slot_vec_get_ou_creer, db_slot_vec_genre, db_slot_vec_creer, db_slot_effacer_val, db_classe_liste,
**     db_vec_elements, db_vec_elements_courts, db_classe_table, db_classe_collection,
**     db_schema_verifier, db_sltb_lire, db_sltb_lire_rec,
**     db_sltb_ecrire_bloc, db_version_propre; handlers of
**     SLOT_BASE (19, 20, 24), SLOT_COMP
**     (19, 20, 24), SLOT_VEC (21, 22, 23), SLOT_SVEC (21, 22, 25)
** Calls:  platform/base (err_print)
*/
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"

#include <cstdio>
#include <cstdlib>

namespace {

/* What a stored-slot handler needs of its slot, read once. */
struct slot_vue {
    uint16_t sequence, status, offset, length;
    db_objet type;
    uint16_t statut_type;
    db_objet index_slots;
};

/* The record of an engine object the caller knows to be alive: slots and
** classes are plain objects, whose record is their own body.  Inline: every
** stored read of an absent value asks for its type's. */
[[gnu::always_inline]] inline void* corps_de(db_contexte* ctx, db_objet o)
{
    return db_corps(ctx, db_obj_record(ctx, o));
}

/* The slot's fields, its type's status known already. */
inline slot_vue voir_corps(const db_corps_slot_base* s, uint16_t statut_type)
{
    return {s->sequence, s->status, s->offset, s->length, s->htype, statut_type, s->hvec_index_slot};
}

slot_vue voir_corps(db_contexte* ctx, const db_corps_slot_base* s)
{
    return voir_corps(s, s->htype ? static_cast<db_corps_classe*>(corps_de(ctx, s->htype))->status : 0);
}

[[gnu::always_inline]] inline void copier(void* dst, const void* src, uint32_t n)
{
    if (n == 4) std::memcpy(dst, src, 4);
    else if (n == 2) std::memcpy(dst, src, 2);
    else std::memcpy(dst, src, n);
}

/* Out of line, like every raise and hook of the reads: the read itself
** stays a leaf without a frame of its own. */
[[noreturn, gnu::cold, gnu::noinline]] void hors_record(db_contexte* ctx, db_objet slot)
{
    char txt[160];
    db_obj_to_str(ctx, slot, txt, sizeof txt, nullptr);
    db_erreur_ram(ctx, DB_ERR_INDEX, "a slot beyond the object's record", txt);
}

/* The record a slot handler works on: the object itself, or for a
** versioned object the version the current transaction sees (loaded,
** read-locked). */
db_objet record_lu(db_contexte* ctx, db_objet o, bool* versionne)
{
    *versionne = db_est_delta(ctx, o);
    if (!*versionne) return o;
    {
        /* The current transaction's own version, the newest, right after
        ** the head: what it changed it reads without a lock (a change, not
        ** a read), so neither the chain nor the locks need a look. */
        const db_corps_dob* d = db_dob(ctx, o);
        const db_pfns* t = db_obj_pfns(ctx, o);
        if (db_dob_charge(d) && ctx->trans_courante && t->nb_pfn > DB_PFN_GET_REL &&
            t->pfn[DB_PFN_GET_REL] == db_dob_get_rel) {
            db_objet premier = db_dob(ctx, d->hvob)->hnext_in_vob;
            if (premier) {
                const db_corps_dob* p = db_dob(ctx, premier);
                if (p->htrans == ctx->trans_courante && db_dob_charge(p)) return p->hlob;
            }
        }
    }
    if (!db_dob_charge(db_dob(ctx, o))) db_vob_charger(ctx, db_dob(ctx, o)->hvob);
    /* The version found for the lock is the one read: the ring is walked once. */
    db_objet v = db_verrou_lecture_version(ctx, o);
    auto* d = db_dob(ctx, o);
    db_pfns* t = db_obj_pfns(ctx, o);
    if (!db_dob_charge(d) || t->nb_pfn <= DB_PFN_GET_REL || t->pfn[DB_PFN_GET_REL] != db_dob_get_rel)
        return db_obj_record(ctx, o);
    if (d->hnext_in_vob == o && d->htrans == ctx->trans_racine) return d->hlob;
    if (!v || !db_dob_charge(db_dob(ctx, v))) return 0;
    return db_dob(ctx, v)->hlob;
}

using get_put_fn = uint16_t (*)(db_contexte* ctx, db_objet obj, db_objet slot, void* valeur, int lire, uint16_t presence);

[[gnu::noinline]] uint16_t crochet(db_contexte* ctx, db_objet obj, db_objet slot, void* valeur, int lire, uint16_t p)
{
    uint32_t id = db_brut<db_corps_database>(ctx, ctx->racine)->pfn_db_get_put;
    auto fn = reinterpret_cast<get_put_fn>(const_cast<void*>(db_ptr(id)));
    return fn ? fn(ctx, obj, slot, valeur, lire, p) : p;
}

} // namespace

void db_slot_tracer_ecrire(db_contexte* ctx, const char* op, db_objet slot, db_objet obj, const void* valeur)
{
    auto* s = db_rec<db_corps_slot>(ctx, slot);
    db_objet hclass = s->hclass, hname = s->hname;
    unsigned long no = db_tr(ctx, ctx->trans_courante)->no;
    err_print(ctx->ctx, "db_slot_%-4.4s(%4lu, %08lx, %s.%s, ", op, no, (unsigned long)obj, db_classe_nom(ctx, hclass),
              db_hstring_texte(ctx, hname));
    if (!valeur) err_print(ctx->ctx, "NULL)\n");
    else err_print(ctx->ctx, "%08lx)\n", (unsigned long)db_lire32(valeur, 0));
}

namespace {

/* Runs a collection operation with status K on the current transaction. */
uint16_t operation_k(db_contexte* ctx, db_objet slot, uint32_t no, db_objet obj, const void* element)
{
    db_statut_k k(ctx);
    db_arg args[2] = {obj, db_arg(element)};
    return uint16_t(db_slot_pfn(ctx, slot, no, args, 2));
}

db_objet valeur_handle(db_contexte* ctx, db_objet slot, db_objet obj)
{
    db_objet v = 0;
    return db_slot_get(ctx, slot, obj, &v) ? v : 0;
}

} // namespace

uint16_t db_slot_vadd(db_contexte* ctx, db_objet slot, db_objet obj, const void* element)
{
    db_slot_tracer(ctx, "vadd", slot, obj, element);
    return operation_k(ctx, slot, 21, obj, element);
}

uint16_t db_slot_vdel(db_contexte* ctx, db_objet slot, db_objet obj, const void* element)
{
    db_slot_tracer(ctx, "vdel", slot, obj, element);
    return operation_k(ctx, slot, 22, obj, element);
}

uint32_t db_slot_get_nb(db_contexte* ctx, db_objet slot, db_objet obj)
{
    db_arg args[1] = {obj};
    return uint32_t(db_slot_pfn(ctx, slot, 23, args, 1));
}

uint32_t db_slot_vfind(db_contexte* ctx, db_objet slot, db_objet obj, uint32_t debut, const void* cle)
{
    db_arg args[3] = {obj, debut, db_arg(cle)};
    return uint32_t(db_slot_pfn(ctx, slot, 25, args, 3));
}

/* ---- SLOT_BASE ---- */

namespace {

/* The common answers of db_verrou_lecture_tenu: the transaction takes no
** locks (a load), or it locks object by object and holds this one, in the
** object's own word (a read again) or among its records (an object read by
** several levels at once).  false sends the read to the full test.
** Inline: every read of what another level made asks it. */
[[gnu::always_inline]] inline bool verrou_tenu(db_contexte* ctx, db_objet o, const db_pfns* t, const db_corps_dob* d)
{
    uint16_t s = db_trans_statut_verrou(ctx);
    if (s & DB_TS_SANS_VERROU) return true;
    if ((s & DB_TS_R) || d->hvob != o || t->longueur < sizeof(db_corps_vob)) return false;
    return db_rlock_tenu(ctx, reinterpret_cast<const db_corps_vob*>(d), ctx->trans_courante);
}

/* The record a read works on, without the ring walk of record_lu where
** one look answers: a plain object, or a versioned one whose ring holds
** the current transaction's own version only (loading and validation read
** nothing else), or the base state's or an enclosing level's only (a
** trigger pass reads what the levels under it made), or that and one
** version of another level.  The lock such a read needs is the one
** record_lu would take, found held (a DDL run reads each object many
** times) or taken here.  Anything else goes the whole way.  `bo` is the
** object's master entry, found by the caller: a read resolves the handle
** once. */
[[gnu::always_inline]] inline db_objet record_lu_vite(db_contexte* ctx, db_objet o, const mo_bloc* bo, bool* versionne)
{
    const db_pfns* t = db_tables[bo->user];
    if (!db_pf_delta(t)) {
        *versionne = false;
        return o;
    }
    const auto* d = static_cast<const db_corps_dob*>(bo->data);
    if (db_dob_charge(d) && d->hnext_in_vob == o && d->htrans && t->nb_pfn > DB_PFN_GET_REL &&
        t->pfn[DB_PFN_GET_REL] == db_dob_get_rel &&
        (d->htrans == ctx->trans_courante || d->htrans == ctx->trans_racine || db_trans_voit(ctx, d->htrans))) {
        const db_objet rec = d->hlob;
        bool lu = d->htrans == ctx->trans_courante || verrou_tenu(ctx, o, t, d);
        if (!lu && d->hvob == o) {
            /* Not held in the object's word or among its records: the
            ** first read of what a level under the reader made (a trigger
            ** pass after the first), whose lock record_lu would take, taken
            ** at once.  Its allocation may move the body, not
            ** the record's handle, read before. */
            db_verrou_lecture_assurer(ctx, o);
            lu = true;
        }
        if (lu || db_verrou_lecture_tenu(ctx, o)) {
            *versionne = true;
            return rec;
        }
    }
    if (db_dob_charge(d) && d->hvob == o && d->hnext_in_vob && ctx->trans_courante && t->nb_pfn > DB_PFN_GET_REL &&
        t->pfn[DB_PFN_GET_REL] == db_dob_get_rel) {
        const db_corps_dob* p = db_dob(ctx, d->hnext_in_vob);
        if (p->htrans != ctx->trans_courante && p->hnext_in_vob == o) {
            /* A ring of two another level changed: the version the walk
            ** finds, and the lock it holds or takes, as record_lu would. */
            const db_corps_dob* w = db_version_vue_deux(ctx, d, p, ctx->trans_courante);
            if (w && db_dob_charge(w)) {
                const db_objet rec = w->hlob;
                if (w->htrans != ctx->trans_courante && !verrou_tenu(ctx, o, t, d)) db_verrou_lecture_assurer(ctx, o);
                *versionne = true;
                return rec;
            }
        }
    }
    /* The current transaction's own version, the newest: what a trigger
    ** pass reads of what it changed (record_lu's first answer). */
    if (db_dob_charge(d) && ctx->trans_courante && t->nb_pfn > DB_PFN_GET_REL &&
        t->pfn[DB_PFN_GET_REL] == db_dob_get_rel) {
        db_objet premier = (d->hvob == o ? d : db_dob(ctx, d->hvob))->hnext_in_vob;
        const db_corps_dob* p = premier ? db_dob(ctx, premier) : nullptr;
        if (p && p->htrans == ctx->trans_courante && db_dob_charge(p)) {
            *versionne = true;
            return p->hlob;
        }
    }
    return record_lu(ctx, o, versionne);
}

/* What a read needs of a stored slot's body, copied out of it: the look-up
** of the record may take a lock, whose allocation may move the body. */
struct champs_slot {
    uint16_t sequence, status, offset, length;
    db_objet type;
};

[[gnu::always_inline]] inline champs_slot champs_de(const db_corps_slot_base* c)
{
    return {c->sequence, c->status, c->offset, c->length, c->htype};
}

/* Whether the slot's type holds a pointer, whose absent value still reads
** as its bytes.  Inline in every stored read: asked for each absent value,
** and a call (with the frame of a closure) cost as much as the look-up. */
[[gnu::always_inline]] inline bool type_pointeur(db_contexte* ctx, db_objet type)
{
    return type && (static_cast<const db_corps_classe*>(corps_de(ctx, type))->status & DB_ATOME_POINTEUR);
}

/* Handler 19 of a stored slot on the record `b` the read works on (a
** version's value when `versionne`), the slot's body read in `s`. */
[[gnu::always_inline]] inline uint16_t lire_stocke_bloc(db_contexte* ctx, db_objet slot, const champs_slot& s,
                                                        db_objet o, const mo_bloc* b, bool versionne, void* valeur)
{
    const uint16_t sequence = s.sequence, status = s.status, offset = s.offset, length = s.length;
    const db_objet type = s.type;
    if (uint32_t(offset) + length > (b->taille >> 8)) hors_record(ctx, slot);
    const char* champ = static_cast<const char*>(b->data) + offset;
    bool p, copie;
    const db_pfns* t = db_tables[b->user];
    if (t->flags & DB_PF_BITS) {
        p = (static_cast<const uint8_t*>(b->data) + t->offset_bits)[sequence >> 3] >> (sequence & 7) & 1;
        copie = p || type_pointeur(ctx, type);
    } else if (type_pointeur(ctx, type)) {
        p = false;
        for (uint32_t i = 0; i < length && !p; ++i) p = champ[i] != 0;
        copie = true;
    } else {
        p = copie = true;
    }
    if (copie && valeur) copier(valeur, champ, length);
    if ((status & DB_SS_HOOK_LIRE) && versionne) return crochet(ctx, o, slot, valeur, 1, p);
    return p;
}

/* Handler 19 of a stored slot, its body `c` and the object's master entry
** `bo` already found: inlined in db_slot_get, the read of most slots. */
[[gnu::always_inline]] inline uint16_t lire_stocke(db_contexte* ctx, db_objet slot, const db_corps_slot_base* c,
                                                   db_objet o, const mo_bloc* bo, void* valeur)
{
    const champs_slot s = champs_de(c);
    bool versionne;
    db_objet rec = record_lu_vite(ctx, o, bo, &versionne);
    if (!rec) return 0;
    return lire_stocke_bloc(ctx, slot, s, o, versionne ? mo_entree(ctx->tas, rec) : bo, versionne, valeur);
}

} // namespace

/* The read of handler 19 with the slot resolved once and its type only
** when the value's presence depends on it. */
uint16_t db_sltb_lire(db_contexte* ctx, db_objet slot, db_objet o, void* valeur)
{
    return db_sltb_lire_rec(ctx, slot, db_obj_record(ctx, slot), o, valeur);
}

uint16_t db_sltb_lire_rec(db_contexte* ctx, db_objet slot, db_objet rec_slot, db_objet o, void* valeur)
{
    return lire_stocke(ctx, slot, static_cast<const db_corps_slot_base*>(db_corps(ctx, rec_slot)), o,
                       mo_entree(ctx->tas, o), valeur);
}

DB_HANDLER(db_sltb_get)
{
    return db_sltb_lire(ctx, obj, db_objet((*a)[0]), reinterpret_cast<void*>((*a)[1]));
}

/* The version a write goes to when the current transaction has made it
** already: the newest of the ring, right after the head, loaded, not
** pinned, with a value, while the transaction has no open child.  That is
** the version db_version_ecriture answers and the record record_lu reads,
** found in one look at the ring instead of two walks; most writes of a
** transaction are to objects it made or changed already.  0 when the
** general path must decide (it also raises what must be raised). */
db_objet db_version_propre(db_contexte* ctx, db_objet o)
{
    const mo_tas* tas = ctx->tas;
    return db_version_propre_bloc(ctx, o, mo_est_vivant(tas, o) ? mo_entree(tas, o) : nullptr);
}

namespace {

/* A bit of a record's plane (0 presence, 1 change), the record's entry and
** table found by the caller. */
inline uint8_t* plan_octet(const mo_bloc* br, const db_pfns* tr, uint32_t plan, uint32_t seq)
{
    return static_cast<uint8_t*>(br->data) + tr->offset_bits + plan * db_pf_octets_plan(tr) + (seq >> 3);
}

[[gnu::always_inline]] inline bool presence_bloc(const mo_bloc* br, const db_pfns* tr, const slot_vue& s)
{
    if (tr->flags & DB_PF_BITS) return (*plan_octet(br, tr, 0, s.sequence) >> (s.sequence & 7)) & 1;
    if (s.statut_type & DB_ATOME_POINTEUR) {
        const char* p = static_cast<const char*>(br->data) + s.offset;
        for (uint32_t i = 0; i < s.length; ++i)
            if (p[i]) return true;
        return false;
    }
    return true;
}

} // namespace

DB_HANDLER(db_sltb_put)
{
    const mo_tas* tas = ctx->tas;
    db_objet o = db_objet((*a)[0]);
    return db_sltb_ecrire_bloc(ctx, obj, corps_de(ctx, obj), o, mo_est_vivant(tas, o) ? mo_entree(tas, o) : nullptr,
                               reinterpret_cast<const void*>((*a)[1]));
}

namespace {

/* The slot's fields `s` are read before anything can move its body.  The record's
** master entry is found once and kept: entries never move, only the data
** they point to (compaction, a version's copy), so every body pointer is
** read again from it after a call that may allocate.  `version` is the
** object's db_version_propre, found by the caller from its entry; `lu`,
** when given, the record the caller's view of the object reads (a
** version's value when `lu_versionne`): the one record_lu would find. */
[[gnu::always_inline]] inline uint16_t ecrire_vue(db_contexte* ctx, db_objet obj, const slot_vue& s, db_objet o,
                                                  db_objet version, const void* valeur, const mo_bloc* lu = nullptr,
                                                  bool lu_versionne = false)
{
    bool pointeur = s.statut_type & DB_ATOME_POINTEUR;
    bool possede = s.statut_type & DB_ATOME_PROPRIETAIRE;
    bool versionne;
    mo_bloc* br;
    if (lu) {
        versionne = lu_versionne;
        br = const_cast<mo_bloc*>(lu);
    } else {
        db_objet rec;
        if (version) {
            versionne = true;
            rec = db_dob(ctx, version)->hlob;
        } else {
            rec = record_lu(ctx, o, &versionne);
            if (!rec)
                db_erreur_msg(ctx, db_module_ram, DB_ERR_INVISIBLE, "an object the transaction cannot see", nullptr);
        }
        br = mo_entree(ctx->tas, rec);
    }
    if (uint32_t(s.offset) + s.length > (br->taille >> 8)) hors_record(ctx, obj);

    bool nul = !valeur;
    if (valeur && pointeur) {
        nul = true;
        for (uint32_t i = 0; i < s.length && nul; ++i) nul = static_cast<const char*>(valeur)[i] == 0;
    }
    const db_pfns* tr = db_tables[br->user];
    bool ancien = presence_bloc(br, tr, s);
    /* The old owned value is released only after the object has left the
    ** indexes: they find it by that value, as its key. */
    uint32_t a_liberer = 0;
    if (!versionne) {
        if (ancien && possede) {
            uint32_t v = db_lire32(static_cast<char*>(br->data) + s.offset, 0);
            if (v && (nul || v != db_lire32(valeur, 0))) a_liberer = v;
        }
    } else {
        const char* vieux = static_cast<const char*>(br->data) + s.offset;
        if ((!ancien && nul) || (ancien && !nul && db_type_compare(ctx, s.type, vieux, valeur) == 0)) {
            if (!nul && possede && std::memcmp(static_cast<const char*>(br->data) + s.offset, valeur, s.length) != 0) {
                /* The value given is consumed even when nothing changes. */
                uint32_t v = db_lire32(valeur, 0);
                db_type_val_liberer(ctx, s.type, &v);
            }
            return 0;
        }
        if (!nul && possede) {
            uint32_t v = db_lire32(valeur, 0);
            db_type_val_prendre(ctx, s.type, &v);
        }
        if (s.status & DB_SS_SUR_PLACE) {
            version = 0;
        } else if (!version) {
            /* The version found in one look is the one written: its record
            ** is read already. */
            version = db_version_ecriture(ctx, o);
            br = mo_entree(ctx->tas, db_dob(ctx, version)->hlob);
            tr = db_tables[br->user];
        }
        if (tr->flags & DB_PF_BITS) {
            uint8_t* octet = plan_octet(br, tr, 1, s.sequence);
            uint8_t bit = uint8_t(1u << (s.sequence & 7));
            bool change = *octet & bit;
            /* The version owns the old value when it changed it already, or
            ** when it is the base state; otherwise its predecessor does. */
            bool racine = version && db_dob(ctx, version)->htrans == ctx->trans_racine;
            if (!change) *octet = uint8_t(*octet | bit);
            if ((change || racine) && possede && presence_bloc(br, tr, s)) {
                uint32_t v = db_lire32(static_cast<char*>(br->data) + s.offset, 0);
                if (v && v != (nul ? 0 : db_lire32(valeur, 0))) a_liberer = v;
            }
        }
    }

    std::vector<std::pair<db_objet, db_objet>> remettre;
    if (s.index_slots) db_index_retirer(ctx, obj, o, &remettre, nul ? nullptr : valeur, s.length, br, ancien ? 1 : 0);
    if (a_liberer) db_type_val_liberer(ctx, s.type, &a_liberer);

    char* champ = static_cast<char*>(br->data) + s.offset;
    if (!nul) copier(champ, valeur, s.length);
    else std::memset(champ, 0, s.length);
    if (tr->flags & DB_PF_BITS) {
        uint8_t* octet = plan_octet(br, tr, 0, s.sequence);
        uint8_t bit = uint8_t(1u << (s.sequence & 7));
        *octet = nul ? uint8_t(*octet & ~bit) : uint8_t(*octet | bit);
    }

    if (!remettre.empty()) db_index_remettre(ctx, o, remettre);
    if ((s.status & DB_SS_HOOK_ECRIRE) && versionne && !(db_tr(ctx, ctx->trans_courante)->status & DB_TS_SANS_HOOK))
        return crochet(ctx, o, obj, const_cast<void*>(valeur), 0, 1);
    return 1;
}

/* The write's body is inlined twice: here, and in db_slot_put_garde for a
** write its read prepared, so that neither pays a second frame. */
[[gnu::noinline]] uint16_t ecrire_general(db_contexte* ctx, db_objet obj, const void* corps_slot, db_objet o,
                                          db_objet version, const void* valeur)
{
    const slot_vue s = voir_corps(ctx, static_cast<const db_corps_slot_base*>(corps_slot));
    return ecrire_vue(ctx, obj, s, o, version, valeur);
}

[[gnu::always_inline]] inline uint16_t ecrire_bloc(db_contexte* ctx, db_objet obj, const void* corps_slot, db_objet o,
                                                   const mo_bloc* bo, const void* valeur)
{
    return ecrire_general(ctx, obj, corps_slot, o, db_version_propre_bloc(ctx, o, bo), valeur);
}

} // namespace

uint16_t db_sltb_ecrire_bloc(db_contexte* ctx, db_objet obj, const void* corps_slot, db_objet o, const mo_bloc* bo,
                             const void* valeur)
{
    return ecrire_bloc(ctx, obj, corps_slot, o, bo, valeur);
}

/* ---- the dispatch of slot reads and writes ---- */

/* db_slot_get and db_slot_put live beside the stored-slot handlers so that
** the read of a stored slot, most of them, is one function: no wrapper, no
** second frame. */
namespace {

/* The master entry of a live engine object, or null. */
[[gnu::always_inline]] inline const mo_bloc* entree_objet(const mo_tas* tas, db_objet o)
{
    if (!mo_est_vivant(tas, o)) return nullptr;
    const mo_bloc* b = mo_entree(tas, o);
    return db_tables[b->user] ? b : nullptr;
}

/* Handler `no` of the slot's table on the arguments `a` (the first, when
** there is one, a live object), with the table found inline: every walk of
** a collection starts here (handler 24). */
[[gnu::always_inline]] inline db_arg pfn_appeler(db_contexte* ctx, db_objet slot, uint32_t no, const db_arg* a,
                                                 uint32_t n)
{
    if (n && !db_est_objet(ctx, db_objet(a[0]))) db_objet_verifier(ctx, db_objet(a[0]));
    const db_pfns* t = db_tables[db_slot_bloc(ctx, slot)->user];
    db_args args{a, n, 0};
    if (no >= t->nb_pfn) return db_pfn_defaut(ctx, slot, &args);
    return t->pfn[no](ctx, slot, &args);
}

} // namespace

/* A slot's table is its record's: the slot itself when it is a plain
** object, its base state's value when the binding made it a versioned one
** (every collection change asks, with the write's own look-up). */
db_pfns* db_slot_table(db_contexte* ctx, db_objet slot) { return db_tables[db_slot_bloc(ctx, slot)->user]; }

const mo_bloc* db_slot_record(db_contexte* ctx, db_objet slot)
{
    db_objet rec = db_obj_record(ctx, slot);
    if (!rec || !db_est_objet(ctx, rec)) db_erreur_ram(ctx, DB_ERR_NON_OBJET, "slot");
    return mo_entree(ctx->tas, rec);
}

db_arg db_slot_pfn(db_contexte* ctx, db_objet slot, uint32_t no, const db_arg* a, uint32_t n)
{
    return pfn_appeler(ctx, slot, no, a, n);
}

db_objet db_slot_venum_debut(db_contexte* ctx, db_objet slot, db_objet obj, void* sortie)
{
    db_arg args[2] = {obj, db_arg(sortie)};
    return db_objet(pfn_appeler(ctx, slot, 24, args, 2));
}

namespace {

/* Handler 19 of a slot class other than the stored slots'. */
[[gnu::noinline]] uint16_t get_par_table(db_contexte* ctx, const db_pfns* t, db_objet slot, db_objet obj, void* valeur)
{
    db_arg v[2] = {obj, db_arg(valeur)};
    db_args args{v, 2, 0};
    if (19 >= t->nb_pfn) return uint16_t(db_pfn_defaut(ctx, slot, &args));
    return uint16_t(t->pfn[19](ctx, slot, &args));
}

/* A stored slot: its reads go to lire_stocke_bloc without the dispatch. */
[[gnu::always_inline]] inline bool est_stocke(const db_pfns* t)
{
    return t->nb_pfn > 19 && t->pfn[19] == db_sltb_get;
}

/* A stored slot's read through a view.  The body is read again at each
** read: the entry stays, its data may move. */
[[gnu::always_inline]] inline uint16_t lire_vue_stocke(db_contexte* ctx, db_objet slot, const mo_bloc* bs,
                                                       db_objet obj, const db_obj_vue& v, void* valeur)
{
    return lire_stocke_bloc(ctx, slot, champs_de(static_cast<const db_corps_slot_base*>(bs->data)), obj, v.br,
                            v.versionne, valeur);
}

/* Most reads are of stored slots: their handler is called directly, each
** handle looked up once.  A slot of a class the binding made is a
** versioned object whose only version is the base state's, so its record
** is followed here as db_obj_record would.  `g`, when given, keeps the
** entries found for a write of the same slot. */
[[gnu::always_inline]] inline uint16_t lire(db_contexte* ctx, db_objet slot, db_objet obj, void* valeur,
                                            db_slot_garde* g)
{
    const mo_bloc* bo = entree_objet(ctx->tas, obj);
    if (!bo) db_objet_verifier(ctx, obj);
    const mo_bloc* bs = db_slot_bloc(ctx, slot);
    if (g) *g = {bo, bs};
    const db_pfns* t = db_tables[bs->user];
    if (est_stocke(t))
        return lire_stocke(ctx, slot, static_cast<const db_corps_slot_base*>(bs->data), obj, bo, valeur);
    return get_par_table(ctx, t, slot, obj, valeur);
}

/* As the read: a stored slot's write is called directly with the object's
** entry and the slot's record.  A link slot to many stores a handle that
** is not null as a stored slot does (db_slln_put treats only a null apart):
** a link's first member makes some 50,000 collections in a large reverse. */
[[gnu::always_inline]] inline uint16_t ecrire(db_contexte* ctx, db_objet slot, db_objet obj, const mo_bloc* bo,
                                              const mo_bloc* bs, const void* valeur)
{
    const db_pfns* t = db_tables[bs->user];
    if (t->nb_pfn > 20 &&
        (t->pfn[20] == db_sltb_put || (t->pfn[20] == db_slln_put && valeur && db_lire32(valeur, 0))))
        return ecrire_bloc(ctx, slot, bs->data, obj, bo, valeur);
    db_arg v[2] = {obj, db_arg(valeur)};
    db_args args{v, 2, 0};
    if (20 >= t->nb_pfn) return uint16_t(db_pfn_defaut(ctx, slot, &args));
    return uint16_t(t->pfn[20](ctx, slot, &args));
}

} // namespace

uint16_t db_slot_get(db_contexte* ctx, db_objet slot, db_objet obj, void* valeur)
{
    return lire(ctx, slot, obj, valeur, nullptr);
}

uint64_t db_generation = 0;

namespace {

/* The cases record_lu_vite answers without a look at another version or a
** new lock, where db_obj_statut_record finds the same version: the status
** is that version's, and a destroyed or empty one is left to the whole way.
** Inline in db_obj_voir_lent: a second frame cost as much as the memo's store. */
[[gnu::always_inline]] inline bool voir(db_contexte* ctx, db_objet obj, db_obj_vue* v)
{
    const mo_tas* tas = ctx->tas;
    const mo_bloc* bo = entree_objet(tas, obj);
    if (!bo) return false;
    const db_pfns* t = db_tables[bo->user];
    uint16_t f = t->flags & (DB_PF_DELTA | DB_PF_DELTA_HERITE);
    if (!f) {
        *v = {bo, bo, t->classe, false};
        return true;
    }
    if (f != DB_PF_DELTA || t->nb_pfn <= DB_PFN_GET_REL || t->pfn[DB_PFN_GET_REL] != db_dob_get_rel) return false;
    const auto* d = static_cast<const db_corps_dob*>(bo->data);
    if (!db_dob_charge(d)) return false;
    const db_corps_dob* vu = nullptr;
    if (d->hnext_in_vob == obj) {
        if (d->htrans && (d->htrans == ctx->trans_courante ||
                          ((d->htrans == ctx->trans_racine || db_trans_voit(ctx, d->htrans)) &&
                           (verrou_tenu(ctx, obj, t, d) || db_verrou_lecture_tenu(ctx, obj)))))
            vu = d;
    } else if (d->hvob == obj && d->hnext_in_vob && ctx->trans_courante) {
        const db_corps_dob* p = db_dob(ctx, d->hnext_in_vob);
        if (p->htrans == ctx->trans_courante) {
            if (db_dob_charge(p)) vu = p;
        } else if (p->hnext_in_vob == obj) {
            /* A ring of two another level changed (a trigger pass reads
            ** what the level under it changed): the version the walk finds,
            ** when the transaction holds the lock its read would take. */
            const db_corps_dob* w = db_version_vue_deux(ctx, d, p, ctx->trans_courante);
            if (w && db_dob_charge(w) && (verrou_tenu(ctx, obj, t, d) || db_verrou_lecture_tenu(ctx, obj))) vu = w;
        }
    }
    if (!vu || !vu->status || vu->status == DB_DOB_DETRUIT || !vu->hlob) return false;
    const mo_bloc* br = mo_entree(tas, vu->hlob);
    *v = {bo, br, db_tables[br->user]->classe, true};
    return true;
}

/* QOR_VUES_VERIFIER set: the memo is kept aside, where db_obj_voir's own
** test never finds it, and each view it would give is looked up again here;
** the run aborts where they differ (a change that leaves db_generation). */
const bool verifier_vues = std::getenv("QOR_VUES_VERIFIER") != nullptr;
db_vue_memo memo_verifie;

[[gnu::cold, gnu::noinline]] bool voir_verifie(db_contexte* ctx, db_objet obj, db_obj_vue* v)
{
    db_vue_memo& m = memo_verifie;
    const bool retenu =
        m.obj == obj && m.generation == db_generation && m.ctx == ctx && m.trans == ctx->trans_courante;
    const db_obj_vue garde = m.v;
    if (!voir(ctx, obj, v)) {
        if (retenu) {
            std::fprintf(stderr, "db_obj_voir: a kept view of %u is stale (no view now)\n", obj);
            std::abort();
        }
        return false;
    }
    if (retenu && (garde.bo != v->bo || garde.br != v->br || garde.classe != v->classe ||
                   garde.versionne != v->versionne)) {
        std::fprintf(stderr, "db_obj_voir: a kept view of %u is stale\n", obj);
        std::abort();
    }
    /* bd_pii_existe answers 1 for the object of a kept view: a view is of
    ** a live object. */
    const uint16_t statut = db_obj_statut(ctx, obj);
    if (!statut || statut == DB_DOB_DETRUIT) {
        std::fprintf(stderr, "db_obj_voir: a view of %u, which is not alive (status %u)\n", obj, statut);
        std::abort();
    }
    m = {ctx, obj, ctx->trans_courante, db_generation, *v};
    return true;
}

/* QOR_VUES_VERIFIER set: the record a prepared write takes from its read's
** view is looked up again as an unprepared write would, and the run aborts
** where they differ. */
[[gnu::cold, gnu::noinline]] void garde_verifier(db_contexte* ctx, db_objet obj, const db_slot_garde& g)
{
    bool versionne = false;
    const db_objet rec = g.version ? db_dob(ctx, g.version)->hlob : record_lu(ctx, obj, &versionne);
    if (g.version) versionne = true;
    if (!rec || mo_entree(ctx->tas, rec) != g.br || versionne != g.versionne) {
        std::fprintf(stderr, "db_slot_put_garde: the record kept for a write of %u is stale\n", obj);
        std::abort();
    }
}

/* The version the last prepared write found for its object: the writes of
** one occurrence come in a row, into the version the first of them made.
** db_version_propre's answer rests only on what db_generation counts (the
** object's ring, its versions' owners, load state, pins and values, the
** transaction's children), so it is given again while the count, the
** object and the transaction stay.  QOR_VUES_VERIFIER looks it up each
** time and aborts where a kept one differs. */
struct version_memo {
    const db_contexte* ctx = nullptr;
    db_objet obj = 0;
    db_objet trans = 0;
    uint64_t generation = 0;
    db_objet version = 0;
};
version_memo memo_version;

[[gnu::always_inline]] inline db_objet version_propre_memo(db_contexte* ctx, db_objet obj, const mo_bloc* bo)
{
    version_memo& m = memo_version;
    const bool retenu =
        m.obj == obj && m.generation == db_generation && m.ctx == ctx && m.trans == ctx->trans_courante;
    if (retenu && !verifier_vues) [[likely]]
        return m.version;
    const db_objet version = db_version_propre_bloc(ctx, obj, bo);
    if (retenu && version != m.version) [[unlikely]] {
        std::fprintf(stderr, "db_slot_get_vue_ecriture: the kept version of %u is stale\n", obj);
        std::abort();
    }
    m = {ctx, obj, ctx->trans_courante, db_generation, version};
    return version;
}

} // namespace

db_vue_memo db_vue_derniere;

bool db_obj_voir_lent(db_contexte* ctx, db_objet obj, db_obj_vue* v)
{
    if (verifier_vues) [[unlikely]]
        return voir_verifie(ctx, obj, v);
    if (!voir(ctx, obj, v)) return false;
    db_vue_derniere = {ctx, obj, ctx->trans_courante, db_generation, *v};
    return true;
}

uint16_t db_slot_get_vue(db_contexte* ctx, db_objet slot, db_objet obj, const db_obj_vue& v, void* valeur,
                         db_slot_garde* g)
{
    const mo_bloc* bs = db_slot_bloc(ctx, slot);
    if (g) *g = {v.bo, bs};
    const db_pfns* t = db_tables[bs->user];
    if (est_stocke(t)) return lire_vue_stocke(ctx, slot, bs, obj, v, valeur);
    return get_par_table(ctx, t, slot, obj, valeur);
}

const mo_bloc* db_slot_bloc_stocke(db_contexte* ctx, db_objet slot)
{
    const mo_bloc* bs = db_slot_bloc(ctx, slot);
    return est_stocke(db_tables[bs->user]) ? bs : nullptr;
}

uint16_t db_slot_get_vue_bloc(db_contexte* ctx, db_objet slot, const mo_bloc* bs, db_objet obj, const db_obj_vue& v,
                              void* valeur)
{
    return lire_vue_stocke(ctx, slot, bs, obj, v, valeur);
}

uint16_t db_slot_put(db_contexte* ctx, db_objet slot, db_objet obj, const void* valeur)
{
    db_slot_tracer(ctx, "put", slot, obj, valeur);
    const mo_bloc* bo = entree_objet(ctx->tas, obj);
    if (!bo) db_objet_verifier(ctx, obj);
    return ecrire(ctx, slot, obj, bo, db_slot_bloc(ctx, slot), valeur);
}

uint16_t db_slot_get_garde(db_contexte* ctx, db_objet slot, db_objet obj, void* valeur, db_slot_garde* g)
{
    return lire(ctx, slot, obj, valeur, g);
}

uint16_t db_slot_put_garde(db_contexte* ctx, db_objet slot, db_objet obj, const void* valeur, const db_slot_garde& g)
{
    /* Entries never move (only the data they point to), so the read's
    ** entries still name the object and the slot's record. */
    if (!g.bs) return db_slot_put(ctx, slot, obj, valeur);
    db_slot_tracer(ctx, "put", slot, obj, valeur);
    if (g.pret) {
        /* Nothing wrote since db_slot_get_vue_ecriture: the version it found
        ** is the one db_version_propre would find now, and the record its
        ** view read the one record_lu would (the view needed no new lock). */
        if (verifier_vues) [[unlikely]]
            garde_verifier(ctx, obj, g);
        const slot_vue s = voir_corps(static_cast<const db_corps_slot_base*>(g.bs->data), g.statut_type);
        return ecrire_vue(ctx, slot, s, obj, g.version, valeur, g.br, g.versionne);
    }
    return ecrire(ctx, slot, obj, g.bo, g.bs, valeur);
}

uint16_t db_slot_get_vue_ecriture(db_contexte* ctx, db_objet slot, db_objet obj, const db_obj_vue& v, void* valeur,
                                  db_slot_garde* g)
{
    const mo_bloc* bs = db_slot_bloc(ctx, slot);
    *g = {v.bo, bs};
    const db_pfns* t = db_tables[bs->user];
    if (!est_stocke(t)) return get_par_table(ctx, t, slot, obj, valeur);
    const auto* c = static_cast<const db_corps_slot_base*>(bs->data);
    /* A read hook may change anything; a slot written another way is left
    ** to its own handler. */
    if ((c->status & DB_SS_HOOK_LIRE) || t->nb_pfn <= 20 || t->pfn[20] != db_sltb_put)
        return lire_vue_stocke(ctx, slot, bs, obj, v, valeur);
    const slot_vue s = voir_corps(ctx, c);
    g->version = version_propre_memo(ctx, obj, v.bo);
    g->statut_type = s.statut_type;
    g->pret = true;
    g->versionne = v.versionne;
    g->br = v.br;
    /* lire_stocke_bloc's read, the type's status known already: an absent
    ** pointer still reads as its bytes. */
    const mo_bloc* b = v.br;
    if (uint32_t(s.offset) + s.length > (b->taille >> 8)) hors_record(ctx, slot);
    const bool p = presence_bloc(b, db_tables[b->user], s);
    if ((p || (s.statut_type & DB_ATOME_POINTEUR)) && valeur)
        copier(valeur, static_cast<const char*>(b->data) + s.offset, s.length);
    return p;
}

/* 24 enumeration of the vector a slot holds. */
DB_HANDLER(db_sltb_enum)
{
    db_objet o = db_objet((*a)[0]);
    void* sortie = reinterpret_cast<void*>((*a)[1]);
    db_objet v = valeur_handle(ctx, obj, o);
    if (!v || !db_est_objet(ctx, v) || !db_vec_get_nb(ctx, v)) return db_enum_vide(ctx, sortie);
    return db_vec_enum_depuis(ctx, v, sortie, 0, 0);
}

/* ---- SLOT_COMP: the slot's own procedures ---- */

DB_HANDLER(db_sltc_get)
{
    auto* s = db_rec<db_corps_slot_comp>(ctx, obj);
    auto fn = reinterpret_cast<db_calc_get_fn>(const_cast<void*>(db_ptr(s->pfn_get)));
    /* A slot that is only an enumeration (pfn_get 0) has no value to read:
    ** it is walked with db_slot_venum_debut. */
    if (!fn) return 0;
    return fn(ctx, obj, db_objet((*a)[0]), reinterpret_cast<void*>((*a)[1]));
}

DB_HANDLER(db_sltc_put)
{
    auto* s = db_rec<db_corps_slot_comp>(ctx, obj);
    auto fn = reinterpret_cast<db_calc_get_fn>(const_cast<void*>(db_ptr(s->pfn_put)));
    if (!fn) return 0;
    return fn(ctx, obj, db_objet((*a)[0]), reinterpret_cast<void*>((*a)[1]));
}

DB_HANDLER(db_sltc_enum)
{
    auto* s = db_rec<db_corps_slot_comp>(ctx, obj);
    db_objet o = db_objet((*a)[0]);
    void* sortie = reinterpret_cast<void*>((*a)[1]);
    auto fe = reinterpret_cast<db_calc_enum_fn>(const_cast<void*>(db_ptr(s->pfn_venum_begin)));
    if (fe) return fe(ctx, obj, o, sortie);
    auto fg = reinterpret_cast<db_calc_get_fn>(const_cast<void*>(db_ptr(s->pfn_get)));
    db_objet v = 0;
    if (!fg || !fg(ctx, obj, o, &v) || !v) return db_enum_vide(ctx, sortie);
    /* A value computed by a get: walked as a single value. */
    db_arg args[1] = {db_arg(sortie)};
    db_args aa{args, 1, 0};
    return db_ob_enum(ctx, v, &aa);
}

/* ---- SLOT_VEC: a vector of values ---- */

DB_HANDLER(db_sltv_add)
{
    db_objet o = db_objet((*a)[0]);
    const void* e = reinterpret_cast<const void*>((*a)[1]);
    db_objet v = valeur_handle(ctx, obj, o);
    if (!v) v = db_slot_vec_get_ou_creer(ctx, o, db_obj_classe(ctx, o), obj, 0);
    db_vec_splice(ctx, v, DB_FIN, 0, e, 1);
    return 1;
}

DB_HANDLER(db_sltv_del)
{
    db_objet o = db_objet((*a)[0]);
    const void* e = reinterpret_cast<const void*>((*a)[1]);
    db_objet v = valeur_handle(ctx, obj, o);
    return v ? db_vec_find_remove(ctx, v, e, nullptr, nullptr) : 0;
}

DB_HANDLER(db_sltv_nb)
{
    db_objet v = valeur_handle(ctx, obj, db_objet((*a)[0]));
    return v ? db_vec_get_nb(ctx, v) : 0;
}

/* ---- SLOT_SVEC: a vector kept sorted by the slot's comparator ---- */

namespace {

db_cmp_fn comparateur(db_contexte* ctx, db_objet slot)
{
    return reinterpret_cast<db_cmp_fn>(const_cast<void*>(db_ptr(db_rec<db_corps_slot_svec>(ctx, slot)->pfn)));
}

} // namespace

DB_HANDLER(db_slts_add)
{
    db_objet o = db_objet((*a)[0]);
    const void* e = reinterpret_cast<const void*>((*a)[1]);
    db_objet v = valeur_handle(ctx, obj, o);
    uint32_t i = 0;
    if (!v) v = db_slot_vec_get_ou_creer(ctx, o, db_obj_classe(ctx, o), obj, DB_VEC_TWIN);
    else db_vec_find(ctx, v, e, comparateur(ctx, obj), nullptr, &i);
    if (i == DB_FIN) i = db_vec_get_nb(ctx, v);
    db_vec_splice(ctx, v, i, 0, e, 1);
    return 1;
}

DB_HANDLER(db_slts_del)
{
    db_objet o = db_objet((*a)[0]);
    db_objet v = valeur_handle(ctx, obj, o);
    return v ? db_vec_find_remove(ctx, v, reinterpret_cast<const void*>((*a)[1]), comparateur(ctx, obj), nullptr) : 0;
}

DB_HANDLER(db_slts_find)
{
    db_objet o = db_objet((*a)[0]);
    uint32_t i = uint32_t((*a)[1]);
    db_objet v = valeur_handle(ctx, obj, o);
    if (!v) return DB_FIN;
    return db_vec_find(ctx, v, reinterpret_cast<const void*>((*a)[2]), comparateur(ctx, obj), nullptr, &i) ? i : DB_FIN;
}

/* ---- vector values of slots ---- */

db_vec_genre db_slot_vec_genre(db_contexte* ctx, db_objet classe, db_objet slot, uint32_t flags)
{
    db_objet vc = db_classe_corps(ctx, classe)->hc_vec;
    bool indexe = db_obj_classe(ctx, slot) == ctx->classes[DBC_SLOT_LINK_N] &&
                  db_rec<db_corps_slot_link_n>(ctx, slot)->hindex;
    if ((flags & DB_VEC_TWIN) || (indexe && !(flags & DB_VEC_SANS_TWIN))) {
        db_objet twin = db_classe_corps(ctx, vc)->hc_vec;
        if (twin) vc = twin;
    }
    db_objet cree = vc;
    if (flags & DB_VEC_NON_VERSIONNE)
        while (cree && (db_classe_corps(ctx, cree)->status & DB_CS_LEGER)) cree = db_classe_corps(ctx, cree)->hancestor;
    if (!cree) cree = vc;
    return {cree, vc, db_classe_corps(ctx, cree)->length == sizeof(db_corps_pbvec)};
}

db_objet db_slot_vec_creer(db_contexte* ctx, db_objet obj, const db_vec_genre& g, db_objet slot, uint32_t flags)
{
    db_objet v = g.pagine ? db_new(ctx, g.cree, 4, 3, 8, obj, slot) : db_new(ctx, g.cree, 4, 0, 3, obj, slot);
    if (g.cree != g.vc) { db_entree(ctx, v)->user = db_classe_table(ctx, g.vc)->id; ++db_generation; }
    if (!(flags & DB_VEC_NON_STOCKE)) db_slot_put(ctx, slot, obj, &v);
    return v;
}

db_objet db_slot_vec_get_ou_creer(db_contexte* ctx, db_objet obj, db_objet classe, db_objet slot, uint32_t flags)
{
    return db_slot_vec_creer(ctx, obj, db_slot_vec_genre(ctx, classe, slot, flags), slot, flags);
}

db_objet db_slot_effacer_val(db_contexte* ctx, db_objet slot, db_objet obj)
{
    db_objet v = valeur_handle(ctx, slot, obj);
    if (!v || !db_est_objet(ctx, v)) return v;
    bool versionne = db_est_delta(ctx, v);
    if (!versionne || db_dob_charge(db_dob(ctx, v))) {
        if (db_brut<db_corps_database>(ctx, ctx->racine)->is_ram) {
            uint32_t n = db_vec_get_nb(ctx, v);
            if (n) db_vec_splice(ctx, v, 0, n, nullptr, 0);
        } else if (versionne) {
            db_vob_decharger(ctx, v);
        }
    }
    db_entree(ctx, v)->taille &= ~uint32_t(MO_MARQUE);
    return v;
}

/* ---- helpers shared by the model's files ---- */

void db_vec_elements(db_contexte* ctx, db_objet vec, std::vector<db_objet>* r)
{
    r->clear();
    if (!vec || !db_est_objet(ctx, vec)) return;
    db_vec_vue v;
    if (!db_est_delta(ctx, vec) && db_vec_voir(ctx, vec, &v) && v.taille == 4) {
        r->resize(v.nb);
        if (v.nb) std::memcpy(r->data(), v.elems, size_t(v.nb) * 4);
        return;
    }
    uint32_t n = db_vec_get_nb(ctx, vec);
    r->resize(n);
    if (n) db_vec_lire(ctx, vec, 0, n, r->data());
}

void db_vec_elements_courts(db_contexte* ctx, db_objet vec, db_elements* r)
{
    r->p = r->court;
    r->nb = 0;
    if (!vec || !db_est_objet(ctx, vec)) return;
    /* An index's key parts live in versioned vectors, whose reads go to the
    ** value of the version the transaction sees (db_vvb_nb, db_vvb_lire):
    ** that value is found once here and read in place, instead of two
    ** dispatched reads that each find it again. */
    db_objet lu = vec;
    const db_pfns* t = db_obj_pfns(ctx, vec);
    if (db_pf_delta(t)) {
        if (t->nb_pfn > DB_PFN_LIRE && t->pfn[DB_PFN_NB] == db_vvb_nb && t->pfn[DB_PFN_LIRE] == db_vvb_lire) {
            lu = db_obj_record(ctx, vec);
            if (!lu) return; /* no visible version: an empty vector */
        } else {
            lu = 0;
        }
    }
    db_vec_vue v;
    uint32_t n;
    if (lu && db_est_objet(ctx, lu) && !db_est_delta(ctx, lu) && db_vec_voir(ctx, lu, &v) && v.taille == 4) {
        if (v.nb <= std::size(r->court)) {
            if (v.nb) std::memcpy(r->court, v.elems, size_t(v.nb) * 4);
            r->nb = v.nb;
            return;
        }
        n = v.nb;
    } else {
        n = db_vec_get_nb(ctx, vec);
    }
    db_objet* d = r->court;
    if (n > std::size(r->court)) {
        r->long_.resize(n);
        d = r->long_.data();
    }
    if (n) db_vec_lire(ctx, vec, 0, n, d);
    r->p = d;
    r->nb = n;
}

void db_classe_liste(db_contexte* ctx, db_objet classe, uint32_t liste, std::vector<db_objet>* r)
{
    r->clear();
    if (!classe) return;
    db_corps_classe* c = db_classe_corps(ctx, classe);
    db_objet v = liste == DB_LISTE_BASE ? c->hvec_slot_base : liste == DB_LISTE_WAM ? c->hvec_slot_wam : c->hvec_slot;
    db_vec_elements(ctx, v, r);
}

db_pfns* db_classe_table(db_contexte* ctx, db_objet classe) { return db_classe_pfns(ctx, classe); }

db_objet db_classe_collection(db_contexte* ctx, db_objet classe)
{
    db_objet s = db_classe_corps(ctx, classe)->hs_hvec_xxx;
    if (!s) return DB_FIN;
    return valeur_handle(ctx, s, classe);
}

void db_schema_verifier(db_contexte* ctx)
{
    if (ctx->trans_courante != ctx->trans_racine || db_tr(ctx, ctx->trans_racine)->nb_open)
        db_erreur_msg(ctx, db_module_ram, DB_ERR_SCHEMA_TRANS, "a class layout changes only at the root level", nullptr);
}

/* ---- vectors not yet read from storage ---- */

db_objet db_fvob_creer(db_contexte* ctx, db_objet slot, db_objet classe_cible, db_objet reference, db_objet proxy_vvec,
                       db_objet proxy_vsvec)
{
    db_objet bout = db_rec<db_corps_slot_link_1>(ctx, slot)->hlink;
    if (!classe_cible) {
        db_objet dest = bout ? db_rec<db_corps_link>(ctx, bout)->hlink_dest : 0;
        classe_cible = dest ? db_rec<db_corps_link>(ctx, dest)->hclass : db_rec<db_corps_slot>(ctx, slot)->hclass;
    }
    db_objet vc = db_classe_corps(ctx, classe_cible)->hc_vec;
    bool indexe = db_obj_classe(ctx, slot) == ctx->classes[DBC_SLOT_LINK_N] &&
                  db_rec<db_corps_slot_link_n>(ctx, slot)->hindex;
    if (indexe && db_classe_corps(ctx, vc)->hc_vec) vc = db_classe_corps(ctx, vc)->hc_vec;
    db_objet vob = db_classe_corps(ctx, vc)->hc_vob;
    if (!vob) db_erreur_ram(ctx, DB_ERR_CLASSE, "a vector class without versioned counterpart", db_classe_nom(ctx, vc));
    /* The companion of a sorted vector is a sorted versioned vector: the proxy keeps that shape. */
    db_objet proxy = db_class_is_a(ctx, vob, ctx->classes[DBC_VSVEC]) ? proxy_vsvec : proxy_vvec;
    if (proxy) vob = proxy;
    db_objet o = db_new(ctx, vob, 0, 0);
    auto* d = db_dob(ctx, o);
    d->hlob = classe_cible;
    d->nb_lock |= DB_LOCK_NON_CHARGE; ++db_generation;
    if (db_obj_pfns(ctx, o)->longueur >= sizeof(db_corps_vvec)) {
        auto* v = db_brut<db_corps_vvec>(ctx, o);
        v->hparent = reference;
        v->hslot = slot;
    }
    db_version_chainer(ctx, o, ctx->trans_courante);
    return o;
}

void db_trace_cle(db_contexte* ctx, db_objet fvob)
{
    auto* v = db_brut<db_corps_vvec>(ctx, fvob);
    db_objet slot = v->hslot, ref = v->hparent;
    auto* s = db_rec<db_corps_slot>(ctx, slot);
    unsigned long cle = 999999;
    if (ref && db_est_objet(ctx, ref) && db_class_is_a(ctx, db_obj_pfns(ctx, ref)->classe, ctx->classes[DBC_FVOB]))
        cle = db_brut<db_corps_fvob>(ctx, ref)->fid;
    err_print(ctx->ctx, "(%s.%s, K=%ld)", db_classe_nom(ctx, s->hclass), db_hstring_texte(ctx, s->hname), long(cle));
}
