/*
** repository/store/db_lien_maintenir.cpp  --  link slots: the other side kept consistent on every write
**
** Setting an object's single reference enters it into the partner's
** collection, clearing it takes it out and may delete a partner that can
** no longer exist alone.  A model import links tens of thousands of
** objects, each into collections of up to thousands: a new member is
** appended (or, for an indexed collection, placed by binary search), and a
** member leaving is looked for from the end, where the most recent
** additions (those an undo removes first) are.
**
** Interface (store_int.h):  handlers of SLOT_LINK_1 (20-23) and
**     SLOT_LINK_N (20-25), db_collection_enlever, db_membre_ajouter
** Interface (db_modele.h):  db_slln_premier
** Interface (db.h):  db_reference_ecrire
*/
#include "repository/store/store_int.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cwchar>

static_assert(sizeof(wchar_t) == sizeof(db_objet), "collections are searched as wide characters");

namespace {

db_corps_link* bout_(db_contexte* ctx, db_objet b) { return db_rec<db_corps_link>(ctx, b); }

db_objet lien_du_slot(db_contexte* ctx, db_objet slot) { return db_rec<db_corps_slot_link_1>(ctx, slot)->hlink; }

uint16_t statut_trans(db_contexte* ctx) { return db_tr(ctx, ctx->trans_courante)->status; }

/* A partner that is gone for the current transaction: deleted, or a
** versioned object whose value is not loaded. */
bool absent(db_contexte* ctx, db_objet o, bool non_charge_compte)
{
    if (!db_est_objet(ctx, o)) return true;
    if (!db_est_delta(ctx, o)) return false;
    auto* h = db_dob(ctx, db_dob(ctx, o)->hvob);
    if (non_charge_compte && !db_dob_charge(h)) return true;
    db_objet v = db_version_visible(ctx, db_dob(ctx, o)->hvob, ctx->trans_courante);
    return !v || db_dob(ctx, v)->status == DB_DOB_DETRUIT || !db_dob(ctx, v)->hlob;
}

db_objet valeur(db_contexte* ctx, db_objet slot, db_objet obj)
{
    db_objet v = 0;
    return db_slot_get(ctx, slot, obj, &v) ? v : 0;
}

} // namespace

namespace {

[[gnu::always_inline]] inline uint16_t slln_ajouter(db_contexte* ctx, db_objet slot, db_objet index, db_objet o,
                                                    db_objet e);
[[gnu::always_inline]] inline uint16_t slln_ajouter_dans(db_contexte* ctx, db_objet slot, db_objet index, db_objet o,
                                                         db_objet e, db_objet coll, const db_vec_genre* genre);

db_objet index_du(db_contexte* ctx, db_objet slot) { return db_rec<db_corps_slot_link_n>(ctx, slot)->hindex; }

/* db_slot_vadd of a slot known to be a link slot to many, whose index is
** `index`: what the general dispatch does around its add.  `genre`, when
** given, is the kind of a collection made for the member (a plan's). */
uint16_t membre_ajouter_direct(db_contexte* ctx, db_objet slot, db_objet index, db_objet obj, const db_objet* element,
                               const db_vec_genre* genre = nullptr)
{
    db_slot_tracer(ctx, "vadd", slot, obj, element);
    db_statut_k k(ctx);
    return slln_ajouter_dans(ctx, slot, index, obj, *element, valeur(ctx, slot, obj), genre);
}

/* membre_ajouter_direct with obj's collection read through `vue`, the view
** db_obj_voir gave of obj (a partner linked through several slots is seen
** once).  *ecrit: obj itself was written (its collection made), after
** which the view no longer holds. */
uint16_t membre_ajouter_vu(db_contexte* ctx, db_objet slot, db_objet index, db_objet obj, const db_objet* element,
                           const db_vec_genre* genre, const db_obj_vue& vue, bool* ecrit)
{
    db_slot_tracer(ctx, "vadd", slot, obj, element);
    db_statut_k k(ctx);
    db_objet coll = 0;
    if (!db_slot_get_vue(ctx, slot, obj, vue, &coll, nullptr)) coll = 0;
    *ecrit = !coll;
    return slln_ajouter_dans(ctx, slot, index, obj, *element, coll, genre);
}

bool ajout_direct(db_contexte* ctx, db_objet slot)
{
    const db_pfns* t = db_slot_table(ctx, slot);
    return t->nb_pfn > 21 && t->pfn[21] == db_slln_add;
}

} // namespace

/* db_slot_vadd for the other side of a link: nearly always a link slot to
** many, whose add is called here without the general dispatch (a model
** import adds some 400,000 members). */
uint16_t db_membre_ajouter(db_contexte* ctx, db_objet slot, db_objet obj, const db_objet* element)
{
    if (!db_est_objet(ctx, obj) || !ajout_direct(ctx, slot)) return db_slot_vadd(ctx, slot, obj, element);
    return membre_ajouter_direct(ctx, slot, index_du(ctx, slot), obj, element);
}

namespace {

/* Clears x's reference to `proprietaire`, through x's end found from `bout`. */
void reference_effacer(db_contexte* ctx, db_objet proprietaire, db_objet bout, db_objet x)
{
    db_objet f = db_lien_trouver(ctx, proprietaire, bout, x);
    if (!f) return;
    if (bout_(ctx, f)->status & DB_LS_UN) {
        db_objet s = db_rec<db_corps_link_1>(ctx, f)->hslot;
        if (s) db_slot_put(ctx, s, x, nullptr);
        return;
    }
    db_elements slots;
    db_vec_elements_courts(ctx, db_rec<db_corps_link_n>(ctx, f)->hvec_slot, &slots);
    for (db_objet s : slots) db_slot_vdel(ctx, s, x, &proprietaire);
}

/* The slots of end D (to many) that take partners of class `classe`. */
void slots_pour(db_contexte* ctx, db_objet d, db_objet classe, std::vector<db_objet>* r)
{
    db_elements slots;
    db_vec_elements_courts(ctx, db_rec<db_corps_link_n>(ctx, d)->hvec_slot, &slots);
    r->clear();
    for (db_objet s : slots)
        if (db_class_is_a(ctx, classe, db_rec<db_corps_slot>(ctx, s)->hclass)) r->push_back(s);
}

/* A link added while a load defers its indexes: the other end and its
** slots found once per {end, partner class} instead of once per write.  The answer depends on the
** class alone when E has one end opposite that is not ambiguous; otherwise
** the plan is marked invalid and every write looks for itself.  False when
** the general path must run (no plan, or an end to one, whose previous
** partner must let go). */
bool maintenir_par_plan(db_contexte* ctx, db_objet identite, db_objet e, db_objet p)
{
    db_objet classe = db_obj_classe(ctx, p);
    bool nouveau = false;
    db_lien_plan* plan = classe ? db_index_differe_plan(ctx, e, classe, &nouveau) : nullptr;
    if (!plan) return false;
    if (nouveau) {
        db_objet dest = bout_(ctx, e)->hlink_dest;
        plan->valide = dest && !(bout_(ctx, dest)->status & DB_LS_AMBIGU);
        if (plan->valide) {
            plan->d = db_lien_trouver(ctx, identite, e, p);
            if (plan->d && (bout_(ctx, plan->d)->status & DB_LS_UN)) plan->valide = false;
            else if (plan->d) slots_pour(ctx, plan->d, classe, &plan->slots);
            /* A slot's handlers are its class's: asked once for the plan.
            ** A slot with an add of its own leaves it to the general path.
            ** Its index too, which only an index made meanwhile changes
            ** (that sends the plan's writes the general way). */
            plan->index.clear();
            plan->genres.clear();
            for (db_objet s : plan->slots) {
                if (!ajout_direct(ctx, s)) plan->valide = false;
                plan->index.push_back(index_du(ctx, s));
                /* The kind of collection a partner's first member makes, as
                ** classe_membres and db_slot_vec_get_ou_creer find it, when it
                ** depends on the slot alone; changed only by an index made
                ** meanwhile, as the slot's index is. */
                db_objet bs = lien_du_slot(ctx, s);
                db_objet dest = bs ? bout_(ctx, bs)->hlink_dest : 0;
                db_objet cm = dest ? bout_(ctx, dest)->hclass : 0;
                plan->genres.push_back(cm && db_classe_corps(ctx, cm)->hc_vec ? db_slot_vec_genre(ctx, cm, s, 0)
                                                                               : db_vec_genre{});
            }
        }
    }
    if (!plan->valide) return false;
    /* The vector may grow while the slots are written: read by index.  A
    ** partner taken in through several slots is seen once for their reads,
    ** again only after a write to it; one slot reads through the view
    ** db_obj_voir keeps of the partner when there is one (the level check
    ** of a new occurrence's link looked at it just before), the usual way
    ** otherwise. */
    db_obj_vue vue;
    bool vu = false;
    const bool plusieurs = plan->slots.size() > 1;
    for (size_t i = 0; i < plan->slots.size(); ++i) {
        if (!db_est_objet(ctx, p)) {
            db_membre_ajouter(ctx, plan->slots[i], p, &identite);
            vu = false;
            continue;
        }
        if (!vu && (plusieurs || db_vue_retenue(ctx, p))) vu = db_obj_voir(ctx, p, &vue);
        if (!vu) {
            membre_ajouter_direct(ctx, plan->slots[i], plan->index[i], p, &identite, &plan->genres[i]);
            continue;
        }
        bool ecrit = false;
        membre_ajouter_vu(ctx, plan->slots[i], plan->index[i], p, &identite, &plan->genres[i], vue, &ecrit);
        if (ecrit) vu = false;
    }
    return true;
}

/* The other side of obj's end E for partner P, on removal or addition. */
void maintenir(db_contexte* ctx, db_objet obj, db_objet e, db_objet p, bool ajout)
{
    uint16_t st = statut_trans(ctx);
    bool cascade = !ajout && !(st & DB_TS_CHARGEMENT);
    if (st & DB_TS_CHARGEMENT) {
        if (bout_(ctx, e)->status & DB_LS_PARENT) return;
        if (db_est_delta(ctx, p) && absent(ctx, p, true)) return;
    }
    db_objet identite = db_obj_identite(ctx, obj);
    /* An addition cascades nothing: to many, it needs only the slots. */
    if (ajout && maintenir_par_plan(ctx, identite, e, p)) return;
    db_objet d = db_lien_trouver(ctx, identite, e, p);
    if (!d) return;
    auto* b = bout_(ctx, d);
    uint16_t ds = b->status;
    uint32_t card_min = b->card_min;
    if (ds & DB_LS_UN) {
        db_objet s = db_rec<db_corps_link_1>(ctx, d)->hslot;
        if (!s) return;
        if (ajout) {
            db_objet x = valeur(ctx, s, p);
            /* A one end has one partner at a time: the previous one lets go. */
            if (x && x != identite && !absent(ctx, x, true)) {
                /* Letting go may delete p (an end that must keep exactly one
                ** partner): obj would then be left naming a dead object.  A
                ** partner not loaded reads as absent all along. */
                const bool la = !absent(ctx, p, false);
                reference_effacer(ctx, p, d, x);
                if (la && absent(ctx, p, false))
                    db_erreur_ram(ctx, DB_ERR_NON_OBJET, "a link to an object that its previous partner's leaving deleted");
            }
            db_slot_vadd(ctx, s, p, &identite);
        } else {
            db_slot_vdel(ctx, s, p, &identite);
        }
        if (cascade && (ds & DB_LS_EXACT) && !absent(ctx, p, false)) db_obj_release(ctx, p);
        return;
    }
    db_elements slots;
    db_vec_elements_courts(ctx, db_rec<db_corps_link_n>(ctx, d)->hvec_slot, &slots);
    db_objet classe = db_obj_classe(ctx, p);
    db_objet compte = 0;
    for (db_objet s : slots) {
        if (!db_class_is_a(ctx, classe, db_rec<db_corps_slot>(ctx, s)->hclass)) continue;
        if (ajout) db_membre_ajouter(ctx, s, p, &identite);
        else db_slot_vdel(ctx, s, p, &identite);
        if (!compte) compte = s;
    }
    if (!cascade || !card_min || !compte || absent(ctx, p, false)) return;
    db_objet coll = valeur(ctx, compte, p);
    if (coll && db_est_delta(ctx, coll) && !db_dob_charge(db_dob(ctx, coll))) return;
    if (db_slot_get_nb(ctx, compte, p) < card_min) db_obj_release(ctx, p);
}

/* The class whose vector class a new collection takes: that of the members. */
db_objet classe_membres(db_contexte* ctx, db_objet slot, db_objet e)
{
    db_objet bout = lien_du_slot(ctx, slot);
    db_objet dest = bout ? bout_(ctx, bout)->hlink_dest : 0;
    if (dest) return bout_(ctx, dest)->hclass;
    db_objet c = e ? db_obj_classe(ctx, e) : 0;
    return c ? c : db_obj_classe(ctx, slot);
}

/* differer past its test: a collection that is there and loaded, as
** nearly every one a member joins or leaves, is answered inline. */
[[gnu::noinline]] bool differer_non_charge(db_contexte* ctx, db_objet slot, db_objet coll, uint16_t bits_chargement,
                                           uint16_t* fait)
{
    if (statut_trans(ctx) & DB_TS_CHARGEMENT) {
        *fait = 1;
        return true;
    }
    db_objet bout = lien_du_slot(ctx, slot);
    if (!(bout_(ctx, bout)->status & bits_chargement)) {
        db_vob_version_ecriture(ctx, coll);
        *fait = 0;
        return true;
    }
    db_vob_charger(ctx, coll);
    return false;
}

/* A collection not loaded: deferred (answer 1 or 0 given back through
** *fait), or loaded now. */
[[gnu::always_inline]] inline bool differer(db_contexte* ctx, db_objet slot, db_objet coll, uint16_t bits_chargement,
                                            uint16_t* fait)
{
    if (!coll || !db_est_delta(ctx, coll) || db_dob_charge(db_dob(ctx, coll))) return false;
    return differer_non_charge(ctx, slot, coll, bits_chargement, fait);
}

bool doublons(db_contexte* ctx, db_objet index) { return db_rec<db_corps_index>(ctx, index)->duplicate & DB_IX_DOUBLONS; }

/* The last place of e among the n elements at p (4 bytes each), or DB_FIN.
** The last few are looked at one by one: a member leaving is most often a
** recent one.  The rest is searched forward by the library's vectorised
** search, the last match being the answer: a collection cleared from its
** front (db_slln_put) looks for each member past all the others. */
uint32_t dernier(const char* p, uint32_t n, db_objet e)
{
    uint32_t i = n;
    for (uint32_t fin = n > 16 ? n - 16 : 0; i > fin;)
        if (db_lire32(p, --i * 4) == e) return i;
    if (!i) return DB_FIN;
    if (reinterpret_cast<uintptr_t>(p) % alignof(wchar_t)) {
        while (i-- > 0)
            if (db_lire32(p, i * 4) == e) return i;
        return DB_FIN;
    }
    const auto* w = reinterpret_cast<const wchar_t*>(p);
    const wchar_t c = static_cast<wchar_t>(e);
    uint32_t r = DB_FIN;
    for (const wchar_t* q = w; (q = std::wmemchr(q, c, i - size_t(q - w))) != nullptr; ++q) r = uint32_t(q - w);
    return r;
}

/* The element's position in a light vector value, searched from the end. */
uint32_t chercher_depuis_la_fin(db_contexte* ctx, db_objet vec, db_objet e)
{
    db_objet rec = db_est_delta(ctx, vec) ? db_obj_record(ctx, vec) : vec;
    if (!rec) return DB_FIN;
    db_vec_vue v;
    if (db_vec_voir(ctx, rec, &v) && v.taille == 4) return dernier(v.elems, v.nb, e);
    uint32_t n = db_vec_get_nb(ctx, rec);
    if (db_vec_get_taille_elem(ctx, rec) != 4) return DB_FIN;
    /* Read a thousand at a time: each read is a dispatch and a walk down the tree. */
    db_objet tampon[1024];
    while (n) {
        uint32_t k = std::min<uint32_t>(n, 1024);
        n -= k;
        db_vec_lire(ctx, rec, n, k, tampon);
        uint32_t i = dernier(reinterpret_cast<const char*>(tampon), k, e);
        if (i != DB_FIN) return n + i;
    }
    return DB_FIN;
}

} // namespace

uint32_t db_collection_enlever(db_contexte* ctx, db_objet slot, db_objet vec, db_objet e)
{
    uint32_t pos = DB_FIN;
    db_objet index = db_obj_classe(ctx, slot) == ctx->classes[DBC_SLOT_LINK_N] ? index_du(ctx, slot) : 0;
    if (index) pos = db_index_membre(ctx, index, vec, e);
    if (pos == DB_FIN) pos = chercher_depuis_la_fin(ctx, vec, e);
    if (pos == DB_FIN) return pos;
    db_objet avant = index ? db_index_copie_avant(ctx, index, vec) : 0;
    db_vec_splice(ctx, vec, pos, 1, nullptr, 0);
    if (index) db_index_copie_retrait(ctx, avant, vec, pos);
    return pos;
}

/* ---- SLOT_LINK_1 ---- */

namespace {

/* The write of o's reference through `slot` (whose link end is e) from
** `ancien` to what v holds: the other side follows, then the plain write.
** `bs`, when given, is the master entry of the slot's record, whose body
** db_sltb_put would find again (entries never move: the body is read
** after the other side's writes). */
db_arg reference_ecrire(db_contexte* ctx, db_objet slot, const mo_bloc* bs, db_objet e, db_objet o, const void* v,
                        db_objet ancien)
{
    db_objet nouveau = v ? db_lire32(v, 0) : 0;
    if (ancien == nouveau) return 0;
    if (e && ancien) maintenir(ctx, o, e, ancien, false);
    if (e && nouveau) maintenir(ctx, o, e, nouveau, true);
    if (bs) {
        const mo_tas* tas = ctx->tas;
        return db_sltb_ecrire_bloc(ctx, slot, bs->data, o, mo_est_vivant(tas, o) ? mo_entree(tas, o) : nullptr,
                                   nouveau ? v : nullptr);
    }
    db_arg args[2] = {o, db_arg(nouveau ? v : nullptr)};
    db_args aa{args, 2, 0};
    return db_sltb_put(ctx, slot, &aa);
}

} // namespace

/* 20 put. */
DB_HANDLER(db_sll1_put)
{
    db_objet o = db_objet((*a)[0]);
    return reference_ecrire(ctx, obj, nullptr, lien_du_slot(ctx, obj), o, reinterpret_cast<const void*>((*a)[1]),
                            valeur(ctx, obj, o));
}

uint16_t db_reference_ecrire(db_contexte* ctx, db_objet slot, db_objet obj, const void* v, db_objet ancien)
{
    /* The slot's record gives its table (db_slot_table's answer) and its
    ** link end in one look-up.  Anything else goes the general way, which
    ** raises what must be raised and reaches db_sll1_put for a link slot. */
    const mo_bloc* b = db_slot_bloc(ctx, slot);
    const db_pfns* t = db_tables[b->user];
    if (!db_est_objet(ctx, obj) || t->nb_pfn <= 20 || t->pfn[20] != db_sll1_put) return db_slot_put(ctx, slot, obj, v);
    db_objet e = static_cast<const db_corps_slot_link_1*>(b->data)->hlink;
    db_slot_tracer(ctx, "put", slot, obj, v);
    assert(valeur(ctx, slot, obj) == ancien);
    return uint16_t(reference_ecrire(ctx, slot, b, e, obj, v, ancien));
}

/* 21, 22: store or clear the handle, with no maintenance. */
DB_HANDLER(db_sll1_add)
{
    if (statut_trans(ctx) & DB_TS_CHARGEMENT) return 1;
    db_sltb_put(ctx, obj, a);
    return 1;
}

DB_HANDLER(db_sll1_del)
{
    if (statut_trans(ctx) & DB_TS_CHARGEMENT) return 1;
    db_objet o = db_objet((*a)[0]);
    const void* e = reinterpret_cast<const void*>((*a)[1]);
    if (e && valeur(ctx, obj, o) != db_lire32(e, 0)) return 0;
    db_arg args[2] = {o, 0};
    db_args aa{args, 2, 0};
    db_sltb_put(ctx, obj, &aa);
    return 1;
}

DB_HANDLER(db_sll1_nb) { return valeur(ctx, obj, db_objet((*a)[0])) ? 1 : 0; }

/* ---- SLOT_LINK_N ---- */

/* 20 put: a collection handle is stored as is; null clears the collection,
** deleting or letting go of each member first. */
DB_HANDLER(db_slln_put)
{
    db_objet o = db_objet((*a)[0]);
    const void* v = reinterpret_cast<const void*>((*a)[1]);
    if (v && db_lire32(v, 0)) return db_sltb_put(ctx, obj, a);
    db_objet coll = valeur(ctx, obj, o);
    if (!coll) return db_sltb_put(ctx, obj, a);
    db_index_differe_regler(ctx, coll);
    if (!(statut_trans(ctx) & DB_TS_CHARGEMENT)) {
        db_objet e = lien_du_slot(ctx, obj);
        db_objet identite = db_obj_identite(ctx, o);
        db_objet dest = e ? bout_(ctx, e)->hlink_dest : 0;
        std::vector<db_objet> membres;
        if (!db_est_delta(ctx, coll) || db_dob_charge(db_dob(ctx, coll))) db_vec_elements(ctx, coll, &membres);
        for (db_objet x : membres) {
            if (absent(ctx, x, false)) continue;
            db_objet f = dest ? dest : (e ? db_lien_trouver(ctx, identite, e, x) : 0);
            if (!e || !dest || (f && (bout_(ctx, f)->status & DB_LS_EXACT))) db_obj_release(ctx, x);
            else reference_effacer(ctx, identite, e, x);
        }
    }
    coll = valeur(ctx, obj, o);
    if (coll && db_est_objet(ctx, coll)) db_obj_release(ctx, coll);
    db_arg args[2] = {o, 0};
    db_args aa{args, 2, 0};
    return db_sltb_put(ctx, obj, &aa);
}

/* 21 add: at its key position, or at the end. */
DB_HANDLER(db_slln_add)
{
    return slln_ajouter(ctx, obj, index_du(ctx, obj), db_objet((*a)[0]),
                        db_lire32(reinterpret_cast<const void*>((*a)[1]), 0));
}

namespace {

/* The add of member e to o's collection in `obj` (the slot, whose index is `index`). */
[[gnu::always_inline]] inline uint16_t slln_ajouter(db_contexte* ctx, db_objet obj, db_objet index, db_objet o,
                                                    db_objet e)
{
    return slln_ajouter_dans(ctx, obj, index, o, e, valeur(ctx, obj, o), nullptr);
}

/* slln_ajouter with o's collection `coll` read by the caller (0: none yet)
** and, when given, the kind of collection to make (a plan's, cree 0 when it
** depends on the member). */
[[gnu::always_inline]] inline uint16_t slln_ajouter_dans(db_contexte* ctx, db_objet obj, db_objet index, db_objet o,
                                                         db_objet e, db_objet coll, const db_vec_genre* genre)
{
    uint16_t fait = 0;
    if (differer(ctx, obj, coll, DB_LS_MAX | DB_LS_DOUBLONS, &fait)) return fait;
    if (!coll)
        coll = genre && genre->cree ? db_slot_vec_creer(ctx, o, *genre, obj, 0)
                                    : db_slot_vec_get_ou_creer(ctx, o, classe_membres(ctx, obj, e), obj, 0);
    uint32_t pos = DB_FIN;
    if (index) {
        if (db_index_differe_ajouter(ctx, index, coll, e)) return 1;
        bool egal = false, manquant = false;
        pos = db_index_position(ctx, index, coll, e, &egal, &manquant);
        db_objet ce = db_obj_classe(ctx, e);
        if (doublons(ctx, index) && ce && (db_classe_corps(ctx, ce)->status & DB_CS_LEGER)) {
            bool sans_run = db_rec<db_corps_index>(ctx, index)->duplicate == (DB_IX_DOUBLONS | DB_IX_SANS_MANQUANT) && manquant;
            db_runs_maj(ctx, coll, pos, (egal && !sans_run) ? DB_RUN_DOUBLON : DB_RUN_INSERTION);
        }
    }
    if (pos == DB_FIN) db_vec_ajouter(ctx, coll, &e, 1);
    else db_vec_splice(ctx, coll, pos, 0, &e, 1);
    if (index) db_index_copie_ajout(ctx, coll, pos);
    return 1;
}

} // namespace

/* 22 delete: 1 when the member was there. */
DB_HANDLER(db_slln_del)
{
    db_objet o = db_objet((*a)[0]);
    db_objet e = db_lire32(reinterpret_cast<const void*>((*a)[1]), 0);
    db_objet coll = valeur(ctx, obj, o);
    if (!coll) return 0;
    db_index_differe_regler(ctx, coll);
    uint16_t fait = 0;
    if (differer(ctx, obj, coll, DB_LS_MIN | DB_LS_DOUBLONS, &fait)) return fait;
    uint32_t pos = db_collection_enlever(ctx, obj, coll, e);
    if (pos == DB_FIN) return 0;
    db_objet index = index_du(ctx, obj);
    if (index && doublons(ctx, index)) db_runs_maj(ctx, coll, pos, DB_RUN_RETRAIT);
    return 1;
}

namespace {

db_objet collection_lue(db_contexte* ctx, db_objet slot, db_objet o)
{
    db_objet coll = valeur(ctx, slot, o);
    if (!coll || !db_est_objet(ctx, coll)) return 0;
    db_index_differe_regler(ctx, coll);
    if (db_est_delta(ctx, coll)) {
        if (!db_dob_charge(db_dob(ctx, coll))) db_vob_charger(ctx, coll);
        db_verrou_lecture(ctx, coll);
    }
    return coll;
}

} // namespace

DB_HANDLER(db_slln_nb)
{
    db_objet coll = collection_lue(ctx, obj, db_objet((*a)[0]));
    return coll ? db_vec_get_nb(ctx, coll) : 0;
}

DB_HANDLER(db_slln_enum)
{
    void* sortie = reinterpret_cast<void*>((*a)[1]);
    db_objet coll = collection_lue(ctx, obj, db_objet((*a)[0]));
    if (!coll || !db_vec_get_nb(ctx, coll)) return db_enum_vide(ctx, sortie);
    return db_index_enum_creer(ctx, obj, coll, sortie, 0);
}

db_objet db_slln_premier(db_contexte* ctx, db_objet slot, db_objet obj, db_membre_filtre garder)
{
    if (!db_est_objet(ctx, obj)) db_objet_verifier(ctx, obj);
    const db_pfns* t = db_slot_table(ctx, slot);
    if (t->nb_pfn <= 24 || t->pfn[24] != db_slln_enum) return DB_FIN;
    db_objet coll = collection_lue(ctx, slot, obj);
    if (!coll) return 0;
    /* By place and handle, one member at a time: the check may load
    ** objects, which moves blocks.  The value the reads go to (the visible
    ** version's) is read in place when it keeps its handles in its own
    ** block, as nearly every collection does: found again for each member,
    ** without the two dispatched reads. */
    for (uint32_t i = 0;; ++i) {
        db_objet e = 0;
        db_objet rec = db_est_delta(ctx, coll) ? db_obj_record(ctx, coll) : coll;
        db_vec_vue v;
        if (rec && db_vec_voir(ctx, rec, &v) && v.taille == 4) {
            if (i >= v.nb) return 0;
            e = db_lire32(v.elems, i * 4);
        } else {
            if (i >= db_vec_get_nb(ctx, coll)) return 0;
            db_vec_lire(ctx, coll, i, 1, &e);
        }
        if (garder(ctx, e)) return e;
    }
}

/* 25 find by key values (mode 1 of the key descriptor). */
DB_HANDLER(db_slln_find)
{
    db_objet o = db_objet((*a)[0]);
    uint32_t debut = uint32_t((*a)[1]);
    const void* cle = reinterpret_cast<const void*>((*a)[2]);
    db_objet coll = collection_lue(ctx, obj, o);
    db_objet index = index_du(ctx, obj);
    if (!coll || !index) return DB_FIN;
    return db_index_chercher(ctx, index, coll, debut, static_cast<const void* const*>(cle));
}
