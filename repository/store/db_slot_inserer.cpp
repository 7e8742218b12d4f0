/*
** repository/store/db_slot_inserer.cpp  --  a slot added to or removed from a class with its descendants and instances
**
** Adding an attribute to a concept that already has occurrences (a user
** field, a storage column) rewrites the class, every descendant class and
** every instance record in place: slots are renumbered, the two bitmaps
** grow (and their bits move up past the new slot) and the value bytes open
** at the new slot's place.  It runs once per slot over each instance, so it
** works record by record with one move of the bytes that follow.  Only the
** root level may do it: every object then has exactly one version.
**
** Interface (store_int.h):  db_classe_records, db_slot_bits_inserer,
**     db_slot_bits_enlever, db_slot_stockage_inserer,
**     db_slot_stockage_enlever
*/
#include "repository/store/store_int.h"

#include <algorithm>

namespace {

uint32_t c_sequence() { static const uint32_t c = db_cellule_noyau(DBC_SLOT, "sequence"); return c; }
uint32_t c_slot_base() { static const uint32_t c = db_cellule_noyau(DBC_CLASS, "hvec_slot_base"); return c; }
uint32_t c_slot_wam() { static const uint32_t c = db_cellule_noyau(DBC_CLASS, "hvec_slot_wam"); return c; }
uint32_t c_nb_wam() { static const uint32_t c = db_cellule_noyau(DBC_CLASS, "nb_slots_wam"); return c; }

bool stocke(db_contexte* ctx, db_objet slot) { return db_rec<db_corps_slot>(ctx, slot)->status & DB_SS_STOCKE; }

bool type_possede(db_contexte* ctx, db_objet slot)
{
    db_objet type = db_rec<db_corps_slot>(ctx, slot)->htype;
    return type && (db_classe_corps(ctx, type)->status & DB_ATOME_PROPRIETAIRE);
}

void renumeroter(db_contexte* ctx, db_objet classe, db_objet slot, uint32_t profondeur, int delta)
{
    uint16_t seq = db_rec<db_corps_slot>(ctx, slot)->sequence;
    std::vector<db_objet> declares;
    db_classe_liste(ctx, classe, DB_LISTE_DECLARES, &declares);
    /* Highest first going up, lowest first going down: no two slots share a
    ** number while the ordered list is kept. */
    if (delta > 0) std::reverse(declares.begin(), declares.end());
    for (db_objet s : declares) {
        if (s == slot) continue;
        uint16_t q = db_rec<db_corps_slot>(ctx, s)->sequence;
        bool suit = profondeur > 0 || (delta > 0 ? q >= seq : q > seq);
        if (!suit) continue;
        uint16_t n = uint16_t(q + delta);
        db_slot_put(ctx, db_slot_noyau(ctx, c_sequence()), s, &n);
    }
}

/* Moves the bits of both planes of one record: from `seq` up by one (the
** new slot's bit cleared), or above `seq` down by one. */
void plans_decaler(uint8_t* p, uint32_t ob, uint32_t nb2, uint32_t ancien_nb, uint32_t seq, bool inserer)
{
    std::vector<uint8_t> vieux(p, p + 2 * ob);
    std::vector<uint8_t> neuf(2 * nb2, 0);
    for (uint32_t plan = 0; plan < 2; ++plan) {
        const uint8_t* src = vieux.data() + plan * ob;
        uint8_t* dst = neuf.data() + plan * nb2;
        for (uint32_t i = 0; i < ancien_nb; ++i) {
            if (!((src[i >> 3] >> (i & 7)) & 1)) continue;
            uint32_t j;
            if (inserer) j = i >= seq ? i + 1 : i;
            else if (i == seq) continue;
            else j = i > seq ? i - 1 : i;
            dst[j >> 3] = uint8_t(dst[j >> 3] | (1u << (j & 7)));
        }
    }
    std::memcpy(p, neuf.data(), neuf.size());
}

struct bits_arg {
    db_objet slot;
    bool inserer;
};

void bits_classe(db_contexte* ctx, db_objet classe, uint32_t profondeur, void* arg)
{
    auto* b = static_cast<bits_arg*>(arg);
    db_objet slot = b->slot;
    int delta = b->inserer ? 1 : -1;
    renumeroter(ctx, classe, slot, profondeur, delta);
    if (stocke(ctx, slot)) {
        auto op = b->inserer ? db_slot_vadd : db_slot_vdel;
        op(ctx, db_slot_noyau(ctx, c_slot_base()), classe, &slot);
        if (type_possede(ctx, slot)) {
            op(ctx, db_slot_noyau(ctx, c_slot_wam()), classe, &slot);
            uint16_t n = uint16_t(db_classe_corps(ctx, classe)->nb_slots_wam + delta);
            db_slot_put(ctx, db_slot_noyau(ctx, c_nb_wam()), classe, &n);
        }
    }
    db_pfns* t = db_classe_table(ctx, classe);
    db_corps_classe* c = db_classe_corps(ctx, classe);
    if (!t) {
        c->nb_slots = uint16_t(c->nb_slots + delta);
        return;
    }
    uint32_t ancien_nb = t->nb_slots;
    uint32_t nb = ancien_nb + delta;
    bool plans = t->flags & DB_PF_BITS;
    uint32_t ob = db_pf_octets_plan(t), nb2 = plans ? (nb + 7) / 8 : 0;
    int32_t d = int32_t(nb2) - int32_t(ob);
    std::vector<db_objet> records;
    bool charges = plans && db_classe_records(ctx, classe, &records);
    /* The table's flags keep a bitmap's size in 7 bits. */
    if (plans && nb2 > 127) db_erreur_ram(ctx, DB_ERR_INDEX, "a light class holds at most 1016 slots", db_classe_nom(ctx, classe));
    if (plans && int32_t(c->length) + 2 * d > 0xFFFF)
        db_erreur_ram(ctx, DB_ERR_INDEX, "a class record beyond 65535 bytes", db_classe_nom(ctx, classe));
    t->nb_slots = uint16_t(nb);
    c->nb_slots = uint16_t(nb);
    if (!plans) return;
    t->flags = uint16_t((t->flags & 0x1FF) | (nb2 << 9)); ++db_generation;
    if (d) {
        t->longueur = uint16_t(t->longueur + 2 * d);
        c->length = uint16_t(c->length + 2 * d);
    }
    if (!charges) return;
    uint16_t seq = db_rec<db_corps_slot>(ctx, slot)->sequence;
    for (db_objet rec : records) {
        if (d > 0) mo_realloc(ctx->tas, rec, mo_taille(ctx->tas, rec) + 2 * d, 1);
        uint8_t* p = static_cast<uint8_t*>(db_corps(ctx, rec)) + t->offset_bits;
        uint32_t reste = mo_taille(ctx->tas, rec) - t->offset_bits;
        if (d > 0) {
            /* The planes grow first, then the bits move; vector elements
            ** after the body (none for records) would shift too. */
            uint32_t apres = reste - 2 * nb2;
            std::memmove(p + 2 * nb2, p + 2 * ob, apres);
        }
        plans_decaler(p, ob, nb2, ancien_nb, seq, b->inserer);
        if (d < 0) {
            uint32_t apres = reste - 2 * ob;
            std::memmove(p + 2 * nb2, p + 2 * ob, apres);
            mo_realloc(ctx->tas, rec, mo_taille(ctx->tas, rec) + 2 * d, 0);
        }
    }
}

struct stockage_arg {
    db_objet slot;
    uint32_t position;   /* where the bytes open or close in every record */
    int32_t taille;      /* bytes added (positive) or removed (negative) */
};

void stockage_classe(db_contexte* ctx, db_objet classe, uint32_t profondeur, void* arg)
{
    auto* s = static_cast<stockage_arg*>(arg);
    std::vector<db_objet> declares;
    db_classe_liste(ctx, classe, DB_LISTE_DECLARES, &declares);
    for (db_objet d : declares) {
        if (d == s->slot || !stocke(ctx, d)) continue;
        auto* b = db_rec<db_corps_slot_base>(ctx, d);
        if (profondeur == 0 && b->offset < s->position) continue;
        b->offset = uint16_t(b->offset + s->taille);
    }
    db_corps_classe* c = db_classe_corps(ctx, classe);
    int32_t longueur = int32_t(c->length) + s->taille;
    if (longueur < 0 || longueur > 0xFFFF) db_erreur_ram(ctx, DB_ERR_INDEX, "a class record beyond 65535 bytes", db_classe_nom(ctx, classe));
    c->offset_bits = uint16_t(c->offset_bits + s->taille);
    c->length = uint16_t(longueur);
    db_pfns* t = db_classe_table(ctx, classe);
    if (!t) return;
    t->offset_bits = c->offset_bits;
    t->longueur = c->length;
    std::vector<db_objet> records;
    if (!db_classe_records(ctx, classe, &records)) return;
    for (db_objet rec : records) {
        uint32_t taille = mo_taille(ctx->tas, rec);
        if (s->position > taille) continue;
        if (s->taille > 0) {
            mo_realloc(ctx->tas, rec, taille + s->taille, 1);
            char* p = static_cast<char*>(db_corps(ctx, rec));
            std::memmove(p + s->position + s->taille, p + s->position, taille - s->position);
            std::memset(p + s->position, 0, s->taille);
        } else {
            uint32_t n = uint32_t(-s->taille);
            char* p = static_cast<char*>(db_corps(ctx, rec));
            std::memmove(p + s->position, p + s->position + n, taille - s->position - n);
            mo_realloc(ctx->tas, rec, taille - n, 0);
        }
    }
}

} // namespace

bool db_classe_records(db_contexte* ctx, db_objet classe, std::vector<db_objet>* r)
{
    r->clear();
    db_pfns* t = db_classe_table(ctx, classe);
    if (!t) return true;
    db_objet coll = db_classe_collection(ctx, classe);
    if (coll == DB_FIN) {
        /* No extent: the heap holds them. */
        mo_enum e;
        mo_enum_debut(&e, ctx->tas);
        while (db_objet o = mo_enum_suivant(&e))
            if (db_entree(ctx, o)->user == t->id) r->push_back(o);
        return true;
    }
    if (!coll) return true;
    if (db_est_delta(ctx, coll) && !db_dob_charge(db_dob(ctx, coll))) return false;
    std::vector<db_objet> tetes;
    db_vec_elements(ctx, coll, &tetes);
    for (db_objet h : tetes) {
        if (!db_est_objet(ctx, h)) continue;
        if (!db_est_delta(ctx, h)) {
            if (db_obj_pfns(ctx, h) == t) r->push_back(h);
            continue;
        }
        db_objet v = h;
        do {
            auto* d = db_dob(ctx, v);
            db_objet rec = d->hlob;
            if (rec && db_dob_charge(d) && db_est_objet(ctx, rec) && db_obj_pfns(ctx, rec) == t) r->push_back(rec);
            v = d->hnext_in_vob;
        } while (v && v != h);
    }
    std::sort(r->begin(), r->end());
    r->erase(std::unique(r->begin(), r->end()), r->end());
    return true;
}

void db_slot_bits_inserer(db_contexte* ctx, db_objet classe, db_objet slot, bool inserer)
{
    bits_arg b{slot, inserer};
    db_classe_parcourir(ctx, classe, 0, &b, bits_classe);
}

void db_slot_stockage_changer(db_contexte* ctx, db_objet classe, db_objet slot, uint32_t position, int32_t taille)
{
    stockage_arg s{slot, position, taille};
    db_classe_parcourir(ctx, classe, 0, &s, stockage_classe);
}
