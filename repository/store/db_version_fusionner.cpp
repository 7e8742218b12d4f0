/*
** repository/store/db_version_fusionner.cpp  --  versions handed on, merged and discarded
**
** When a transaction is folded into its parent each of its versions is
** either merged into the parent's version of the same object or becomes
** the parent's; when it is rolled back each is discarded.  A commit of a
** large import merges tens of thousands of versions, so a merge is a swap
** of values and a walk of the changed-slot bytes (eight slots a step), and
** owned values are dropped exactly once: by the version that took them.
**
** A fold reads each class's slots once, not once per version: a table of
** a large model has a hundred slots and a rename changes one, so a merge
** walks the bytes of the changed plane and goes from each bit set to its
** slot.  The classes' slots are kept for the length of one list of a fold
** (db_version_pli), during which no layout can change: layouts change at
** the root level only, outside any transaction.
**
** Interface (store_int.h):  db_dob_passer, db_dob_jeter,
**     db_version_fusionner, db_version_eteindre, db_version_gardes,
**     db_version_pli
** Calls:  platform/base (err_print)
*/
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

constexpr uint32_t OFF_HTRANS = offsetof(db_corps_dob, htrans);
constexpr uint32_t OFF_ZOMBIES = offsetof(db_corps_trans, hnext_zombie_in_trans);

/* Deleted objects that a kept log can bring back (sorted): set by the merge
** of a top-level transaction into the root. */
const std::vector<db_objet>* gardes = nullptr;

bool owned(db_contexte* ctx, db_objet type) { return db_classe_table(ctx, type)->flags & DB_ATOME_PROPRIETAIRE; }

struct slot_vue {
    db_objet slot;
    uint16_t sequence, offset, length;
    db_objet type;
};

slot_vue voir(db_contexte* ctx, db_objet slot)
{
    auto* s = db_rec<db_corps_slot_base>(ctx, slot);
    return {slot, s->sequence, s->offset, s->length, s->htype};
}

/* A class's stored slots as a merge reads them: in list order, and by the
** sequence that numbers their bits (0 for none, else the place + 1). */
struct slots_classe {
    std::vector<slot_vue> base, wam;
    std::vector<uint32_t> base_par_bit;
    bool bits_uniques = true;
};

void slots_lire(db_contexte* ctx, db_objet classe, uint32_t liste, std::vector<slot_vue>* r)
{
    std::vector<db_objet> slots;
    db_classe_liste(ctx, classe, liste, &slots);
    r->clear();
    r->reserve(slots.size());
    for (db_objet slot : slots) r->push_back(voir(ctx, slot));
}

void slots_classe_lire(db_contexte* ctx, db_objet classe, slots_classe* c)
{
    slots_lire(ctx, classe, DB_LISTE_BASE, &c->base);
    slots_lire(ctx, classe, DB_LISTE_WAM, &c->wam);
    for (size_t i = 0; i < c->base.size(); ++i) {
        uint32_t seq = c->base[i].sequence;
        if (seq >= c->base_par_bit.size()) c->base_par_bit.resize(seq + 1, 0);
        if (c->base_par_bit[seq]) c->bits_uniques = false;
        c->base_par_bit[seq] = uint32_t(i + 1);
    }
}

/* The slots of a class for the fold under way, or read afresh; the last
** class asked is answered without a look-up (a fold meets long runs of
** one class: every table an undo renamed).  The map's elements stay where
** they are while it grows. */
std::unordered_map<db_objet, slots_classe>* pli = nullptr;
db_objet pli_classe = 0;
const slots_classe* pli_slots = nullptr;

const slots_classe& slots_de(db_contexte* ctx, db_objet classe, slots_classe* local)
{
    if (!pli) {
        slots_classe_lire(ctx, classe, local);
        return *local;
    }
    if (pli_slots && pli_classe == classe) return *pli_slots;
    auto [it, nouveau] = pli->try_emplace(classe);
    if (nouveau) slots_classe_lire(ctx, classe, &it->second);
    pli_classe = classe;
    pli_slots = &it->second;
    return it->second;
}

bool present(db_contexte* ctx, db_objet rec, const slot_vue& s)
{
    return db_plan_bit(ctx, rec, 0, s.sequence);
}

/* Two records hold the same value of a slot. */
bool memes(db_contexte* ctx, db_objet ra, db_objet rb, const slot_vue& s)
{
    bool pa = ra && present(ctx, ra, s), pb = rb && present(ctx, rb, s);
    if (pa != pb) return false;
    if (!pa) return true;
    const char* a = static_cast<const char*>(db_corps(ctx, ra)) + s.offset;
    const char* b = static_cast<const char*>(db_corps(ctx, rb)) + s.offset;
    if (std::memcmp(a, b, s.length) == 0) return true;
    /* An owned value equal by text is still another block: kept as changed. */
    return !owned(ctx, s.type) && db_type_compare(ctx, s.type, a, b) == 0;
}

void lacher(db_contexte* ctx, db_objet rec, const slot_vue& s)
{
    if (!present(ctx, rec, s)) return;
    char* p = static_cast<char*>(db_corps(ctx, rec)) + s.offset;
    uint32_t v = db_lire32(p, 0);
    if (!v) return;
    db_type_val_liberer(ctx, s.type, &v);
    db_ecrire32(p, 0, 0);
}

/* The state a version was made from: what its transaction's predecessors see. */
db_objet etat_anterieur(db_contexte* ctx, db_objet a)
{
    auto* d = db_dob(ctx, a);
    if (d->status == DB_DOB_CREE || !d->htrans || d->htrans == 0xFFFFFFFF) return 0;
    db_objet precedent = db_tr(ctx, d->htrans)->htrans_chrono;
    if (!precedent) return 0;
    db_objet v = db_version_visible(ctx, d->hvob, precedent);
    return v ? db_version_valeur(ctx, v) : 0;
}

void fusionner_records(db_contexte* ctx, db_objet a, db_objet ra, db_objet rb)
{
    db_pfns* t = db_obj_pfns(ctx, ra);
    bool racine = db_dob(ctx, a)->htrans == ctx->trans_racine;
    bool log = db_tr(ctx, ctx->trans_courante)->hlog != 0;
    db_objet ancien = etat_anterieur(ctx, a);
    slots_classe local;
    const slots_classe& sc = slots_de(ctx, t->classe, &local);
    uint32_t octets = db_pf_octets_plan(t);
    auto fusionner = [&](const slot_vue& s) {
        if (!db_plan_bit(ctx, rb, 1, s.sequence)) return;
        /* The base state owns every value it holds; another version owns
        ** only what it changed. */
        bool ba = racine || db_plan_bit(ctx, ra, 1, s.sequence);
        if (!ba) return;
        if (!log && owned(ctx, s.type)) lacher(ctx, ra, s);
        db_plan_poser(ctx, rb, 1, s.sequence, !memes(ctx, rb, ancien, s));
    };
    if (sc.bits_uniques) {
        /* Only the slots B changed, and unless A is the base state, that A
        ** changed too (a merge does nothing for the others, and most of what
        ** a later pass changes its earlier one did not): each touches its
        ** own bit alone, so the planes read before the walk stay right
        ** through it. */
        const uint8_t* p = static_cast<const uint8_t*>(db_corps(ctx, rb)) + db_obj_pfns(ctx, rb)->offset_bits + octets;
        const uint8_t* q = static_cast<const uint8_t*>(db_corps(ctx, ra)) + t->offset_bits + octets;
        /* A copy: the merge rewrites B's bits as it goes.  A class of up to
        ** 512 slots needs no block of the C heap for it. */
        uint8_t court[64];
        std::vector<uint8_t> grand;
        uint8_t* changes = court;
        if (octets > sizeof court) {
            grand.assign(p, p + octets);
            changes = grand.data();
        } else {
            std::memcpy(court, p, octets);
        }
        if (!racine)
            for (uint32_t i = 0; i < octets; ++i) changes[i] = uint8_t(changes[i] & q[i]);
        for (uint32_t i = 0; i < octets; i += 8) {
            for (uint64_t mot = db_plan_mot(changes + i, octets - i); mot; mot &= mot - 1) {
                uint32_t seq = i * 8 + uint32_t(__builtin_ctzll(mot));
                if (seq < sc.base_par_bit.size() && sc.base_par_bit[seq]) fusionner(sc.base[sc.base_par_bit[seq] - 1]);
            }
        }
    } else {
        for (const slot_vue& s : sc.base) fusionner(s);
    }
    uint8_t* pa = static_cast<uint8_t*>(db_corps(ctx, ra)) + t->offset_bits + octets;
    uint8_t* pb = static_cast<uint8_t*>(db_corps(ctx, rb)) + db_obj_pfns(ctx, rb)->offset_bits + octets;
    uint32_t i = 0;
    for (; i + 8 <= octets; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, pb + i, 8);
        std::memcpy(&y, pa + i, 8);
        x |= y;
        std::memcpy(pb + i, &x, 8);
    }
    for (; i < octets; ++i) pb[i] = uint8_t(pb[i] | pa[i]);
}

/* Values of different classes: A's changed owned values go unless logged. */
void lacher_changes(db_contexte* ctx, db_objet a, db_objet ra)
{
    db_pfns* t = db_obj_pfns(ctx, ra);
    if (!(t->flags & DB_PF_BITS)) return;
    bool racine = db_dob(ctx, a)->htrans == ctx->trans_racine;
    if (db_tr(ctx, ctx->trans_courante)->hlog) return;
    slots_classe local;
    for (const slot_vue& s : slots_de(ctx, t->classe, &local).wam)
        if (racine || db_plan_bit(ctx, ra, 1, s.sequence)) lacher(ctx, ra, s);
}

/* A version whose object is deleted and that was created in its own
** transaction: nothing is left to keep, it waits on the zombie list. */
void zombifier(db_contexte* ctx, db_objet v)
{
    auto* d = db_dob(ctx, v);
    db_objet trans = d->htrans;
    db_version_dechainer(ctx, v);
    d = db_dob(ctx, v);
    d->status = DB_DOB_DETRUIT;
    d->nb_lock |= DB_LOCK_DESTRUCTION; ++db_generation;
    if (trans && trans != 0xFFFFFFFF) mo_chainer(ctx->tas, v, OFF_HTRANS, trans, OFF_ZOMBIES);
}

} // namespace

void db_version_gardes(const std::vector<db_objet>* v) { gardes = v; }

void db_version_pli(bool debut)
{
    pli_classe = 0;
    pli_slots = nullptr;
    delete pli;
    pli = debut ? new std::unordered_map<db_objet, slots_classe>() : nullptr;
}

void db_version_eteindre(db_contexte* ctx, db_objet tete, bool garder)
{
    auto* d = db_dob(ctx, tete);
    db_objet valeur = d->hlob;
    bool charge = db_dob_charge(d);
    /* The class the object stands for, while its value tells it (for the key index, below). */
    db_objet classe_valeur = charge ? (valeur && db_est_objet(ctx, valeur) ? db_obj_pfns(ctx, valeur)->classe : 0) : valeur;
    d->hlob = 0; ++db_generation;
    if (valeur && charge && db_est_objet(ctx, valeur)) {
        if (db_obj_pfns(ctx, valeur)->taille_elem) db_obj_release(ctx, valeur);
        else mo_free(ctx->tas, valeur);
    }
    db_verrous_objet_liberer(ctx, tete);
    db_version_dechainer(ctx, tete);
    d = db_dob(ctx, tete);
    d->status = DB_DOB_DETRUIT;
    d->nb_lock = 0; ++db_generation;
    if (!garder && d->hnext_in_vob == tete) {
        /* An object read from storage is found by its key: the key must not lead to the freed block. */
        if (classe_valeur && db_class_is_a(ctx, db_obj_pfns(ctx, tete)->classe, ctx->classes[DBC_FVOB])) {
            uint32_t fid = db_brut<db_corps_fvob>(ctx, tete)->fid;
            if (fid && db_fid_trouver(ctx, classe_valeur, fid, nullptr) == tete) db_fid_enlever(ctx, classe_valeur, fid);
        }
        mo_free(ctx->tas, tete);
    }
}

void db_version_fusionner(db_contexte* ctx, db_objet a, db_objet b)
{
    db_objet ra = db_dob(ctx, a)->hlob, rb = db_dob(ctx, b)->hlob;
    bool records = ra && rb && db_est_objet(ctx, ra) && db_est_objet(ctx, rb) &&
                   db_obj_pfns(ctx, ra)->taille_elem == 0 && db_obj_pfns(ctx, rb)->taille_elem == 0;
    if (records) {
        db_pfns* ta = db_obj_pfns(ctx, ra);
        if (ta == db_obj_pfns(ctx, rb) && (ta->flags & DB_PF_BITS)) fusionner_records(ctx, a, ra, rb);
        else lacher_changes(ctx, a, ra);
    }
    /* A takes B's value; B, holding the old one, goes. */
    db_dob(ctx, a)->hlob = rb;
    db_dob(ctx, b)->hlob = ra; ++db_generation;
    if (records && (db_obj_pfns(ctx, rb)->flags & DB_PF_BITS)) db_brut<db_corps_lob>(ctx, rb)->hdob = a;
    uint16_t statut_b = db_dob(ctx, b)->status;
    db_obj_release(ctx, b);
    if (statut_b != DB_DOB_DETRUIT) return;
    auto* d = db_dob(ctx, a);
    if (d->status == DB_DOB_CREE) {
        zombifier(ctx, a);
    } else if (d->htrans == ctx->trans_racine && d->hvob == a) {
        bool garder = !gardes || std::binary_search(gardes->begin(), gardes->end(), a);
        db_version_eteindre(ctx, a, garder);
    } else {
        d->status = DB_DOB_DETRUIT; ++db_generation;
    }
}

/* 22 hand on: to the transaction this one comes after.  A fold passes the
** offset of the list the version is on (its value's list), which spares
** working it out again from the value's class. */
DB_HANDLER(db_dob_passer)
{
    const uint32_t liste = uint32_t((*a)[0]);
    auto* d = db_dob(ctx, obj);
    db_objet tete = d->hvob;
    db_objet propre = d->htrans;
    db_objet precedent = db_tr(ctx, ctx->trans_courante)->htrans_chrono;
    bool effacer = d->nb_lock & DB_LOCK_EFFACER_SLOT;
    db_objet cible = 0;
    if (d->status != DB_DOB_CREE) {
        db_objet v = tete;
        do {
            auto* dv = db_dob(ctx, v);
            if (v != obj && (dv->htrans == propre || (precedent && dv->htrans == precedent))) {
                cible = v;
                if (dv->htrans == propre) break;
            }
            v = dv->hnext_in_vob;
        } while (v != tete);
    }
    db_objet parent = 0, slot = 0;
    if (effacer && db_obj_pfns(ctx, tete)->longueur >= sizeof(db_corps_vvec)) {
        parent = db_brut<db_corps_vvec>(ctx, tete)->hparent;
        slot = db_brut<db_corps_vvec>(ctx, tete)->hslot;
    }
    if (cible && !db_dob_charge(db_dob(ctx, obj))) {
        if (db_brut<db_corps_database>(ctx, ctx->racine)->trace & 0x20) {
            char txt[200];
            db_obj_to_str(ctx, tete, txt, sizeof txt, nullptr);
            err_print(ctx->ctx, "Bypassed loading of %s\n", txt);
        }
        /* A version never loaded carries no change (a collection a member joined before it was read
        ** reads the member from storage): it goes as a version.  Its class may be a stored object's
        ** proxy class, whose release would destroy the object itself. */
        db_objet membres = db_dob(ctx, obj)->hlob;
        /* A collection read meanwhile (before the member's row was written) lacks the member: it is
        ** dropped, to be read again, with the member, when next used. */
        db_objet classe_tete = db_obj_pfns(ctx, tete)->classe;
        bool relire = !slot && obj != tete && db_dob_charge(db_dob(ctx, cible)) &&
                      (db_class_is_a(ctx, classe_tete, ctx->classes[DBC_FVVEC]) ||
                       db_class_is_a(ctx, classe_tete, ctx->classes[DBC_FVSVEC]));
        db_args rien{nullptr, 0, 0};
        db_dob_release(ctx, obj, &rien);
        if (relire) {
            db_objet p = db_brut<db_corps_vvec>(ctx, tete)->hparent, sl = db_brut<db_corps_vvec>(ctx, tete)->hslot;
            db_objet v = p && sl ? db_slot_effacer_val(ctx, sl, p) : 0;
            if (v && db_est_objet(ctx, v) && !db_dob_charge(db_dob(ctx, v)) && db_est_objet(ctx, membres))
                db_dob(ctx, v)->hlob = membres;
        }
    } else if (cible) {
        db_version_fusionner(ctx, cible, obj);
    } else {
        if (liste) db_version_chainer_sur(ctx, obj, precedent, liste);
        else db_version_chainer(ctx, obj, precedent);
        db_dob(ctx, obj)->nb_lock &= uint16_t(~DB_LOCK_EFFACER_SLOT); ++db_generation;
    }
    if (slot && parent) db_slot_effacer_val(ctx, slot, parent);
    return 0;
}

/* 24 discard: what the version changed is dropped, then the version. */
DB_HANDLER(db_dob_jeter)
{
    (void)a;
    auto* d = db_dob(ctx, obj);
    db_objet rec = d->hlob;
    if (db_dob_charge(d) && d->status != DB_DOB_DETRUIT && rec && db_est_objet(ctx, rec) &&
        (db_obj_pfns(ctx, rec)->flags & DB_PF_BITS)) {
        slots_classe local;
        for (const slot_vue& s : slots_de(ctx, db_obj_pfns(ctx, rec)->classe, &local).wam)
            if (db_plan_bit(ctx, rec, 1, s.sequence)) lacher(ctx, rec, s);
    }
    db_dob(ctx, obj)->status = DB_DOB_DETRUIT; ++db_generation;
    db_obj_release(ctx, obj);
    return 0;
}
