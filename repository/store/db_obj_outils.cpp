/*
** repository/store/db_obj_outils.cpp  --  utilities on whole objects
**
** Freeing, clearing every slot, reading or writing several slots, dropping
** the memory an object's values own, tracing an object.  Slot access goes
** through the slot's class (handlers 19 and 20), so that links, indexes and
** versions are maintained by whoever implements them.
**
** Interface (db.h):  db_obj_free, db_obj_vider, db_slot_get, db_slot_put,
**                    db_slot_get_garde, db_slot_put_garde, db_slot_get_n,
**                    db_slot_put_n, db_obj_liberer_memoire, db_trace_obj; db_slot_table (store_int.h)
** Calls:             platform/base (err_print)
*/
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

/* The slots of a class's list (hvec_slot_base or hvec_slot_wam), copied:
** what is done with them may move the list's block. */
std::vector<db_objet> liste_slots(db_contexte* ctx, db_objet classe, bool wam)
{
    std::vector<db_objet> r;
    if (!classe) return r;
    db_corps_classe* c = db_classe_corps(ctx, classe);
    db_objet liste = wam ? c->hvec_slot_wam : c->hvec_slot_base;
    db_vec_vue v;
    if (!liste || !db_vec_voir(ctx, liste, &v)) return r;
    r.resize(v.nb);
    if (v.nb) std::memcpy(r.data(), v.elems, size_t(v.nb) * 4);
    return r;
}

} // namespace

void db_obj_free(db_contexte* ctx, db_objet obj, int vider)
{
    if (vider) db_obj_vider(ctx, obj);
    mo_free(ctx->tas, obj);
}

void db_obj_vider(db_contexte* ctx, db_objet obj)
{
    for (db_objet slot : liste_slots(ctx, db_obj_classe(ctx, obj), false)) db_slot_put(ctx, slot, obj, nullptr);
}

namespace {

/* The master entry of a live engine object, or null. */
[[gnu::always_inline]] inline const mo_bloc* entree_objet(const mo_tas* tas, db_objet o)
{
    if (!mo_est_vivant(tas, o)) return nullptr;
    const mo_bloc* b = mo_entree(tas, o);
    return db_tables[b->user] ? b : nullptr;
}

/* The slot's record when db_slot_get's short way does not apply (raises
** when the slot names no object). */
[[gnu::noinline]] const mo_bloc* slot_record(db_contexte* ctx, db_objet slot)
{
    db_objet rec = db_obj_record(ctx, slot);
    if (!rec || !db_est_objet(ctx, rec)) db_erreur_ram(ctx, DB_ERR_NON_OBJET, "slot");
    return mo_entree(ctx->tas, rec);
}

/* The master entry of a slot's record: a slot of a class the binding made
** is a versioned object whose only version is the base state's, so its
** record is followed here as db_obj_record would. */
[[gnu::always_inline]] inline const mo_bloc* slot_bloc(db_contexte* ctx, db_objet slot)
{
    const mo_tas* tas = ctx->tas;
    const mo_bloc* bs = entree_objet(tas, slot);
    const db_pfns* t = bs ? db_tables[bs->user] : nullptr;
    if (t && (t->flags & (DB_PF_DELTA | DB_PF_DELTA_HERITE))) {
        const auto* d = static_cast<const db_corps_dob*>(bs->data);
        bs = nullptr;
        if ((t->flags & (DB_PF_DELTA | DB_PF_DELTA_HERITE)) == DB_PF_DELTA && db_dob_charge(d) &&
            d->hnext_in_vob == slot &&
            (d->htrans == ctx->trans_racine || (d->htrans && d->htrans == ctx->trans_courante)))
            bs = entree_objet(tas, d->hlob);
        if (!bs) bs = slot_record(ctx, slot);
    } else if (!t) {
        bs = slot_record(ctx, slot);
    }
    return bs;
}

} // namespace

/* A slot's table is its record's: the slot itself when it is a plain
** object, its base state's value when the binding made it a versioned one
** (every collection change asks, with the write's own look-up). */
db_pfns* db_slot_table(db_contexte* ctx, db_objet slot) { return db_tables[slot_bloc(ctx, slot)->user]; }

namespace {

/* Handler 19 of a slot class other than the stored slots'. */
[[gnu::noinline]] uint16_t get_par_table(db_contexte* ctx, const db_pfns* t, db_objet slot, db_objet obj, void* valeur)
{
    db_arg v[2] = {obj, db_arg(valeur)};
    db_args args{v, 2, 0};
    if (19 >= t->nb_pfn) return uint16_t(db_pfn_defaut(ctx, slot, &args));
    return uint16_t(t->pfn[19](ctx, slot, &args));
}

} // namespace

uint16_t db_slot_get(db_contexte* ctx, db_objet slot, db_objet obj, void* valeur)
{
    /* Most reads are of stored slots: their handler is called directly,
    ** each handle looked up once.  A slot of a class the binding made is a
    ** versioned object whose only version is the base state's, so its
    ** record is followed here as db_obj_record would. */
    const mo_tas* tas = ctx->tas;
    const mo_bloc* bo = entree_objet(tas, obj);
    if (!bo) db_objet_verifier(ctx, obj);
    const mo_bloc* bs = slot_bloc(ctx, slot);
    const db_pfns* t = db_tables[bs->user];
    if (t->nb_pfn > 19 && t->pfn[19] == db_sltb_get) return db_sltb_lire_bloc(ctx, slot, bs->data, obj, bo, valeur);
    return get_par_table(ctx, t, slot, obj, valeur);
}

uint16_t db_slot_put(db_contexte* ctx, db_objet slot, db_objet obj, const void* valeur)
{
    db_slot_tracer(ctx, "put", slot, obj, valeur);
    const mo_bloc* bo = entree_objet(ctx->tas, obj);
    if (!bo) db_objet_verifier(ctx, obj);
    /* As db_slot_get: the slot's record and the object's entry found once,
    ** and a stored slot's write called directly with both. */
    const mo_bloc* bs = slot_bloc(ctx, slot);
    const db_pfns* t = db_tables[bs->user];
    if (t->nb_pfn > 20 && t->pfn[20] == db_sltb_put) return db_sltb_ecrire_bloc(ctx, slot, bs->data, obj, bo, valeur);
    db_arg v[2] = {obj, db_arg(valeur)};
    db_args args{v, 2, 0};
    if (20 >= t->nb_pfn) return uint16_t(db_pfn_defaut(ctx, slot, &args));
    return uint16_t(t->pfn[20](ctx, slot, &args));
}

uint16_t db_slot_get_garde(db_contexte* ctx, db_objet slot, db_objet obj, void* valeur, db_slot_garde* g)
{
    const mo_bloc* bo = entree_objet(ctx->tas, obj);
    if (!bo) db_objet_verifier(ctx, obj);
    const mo_bloc* bs = slot_bloc(ctx, slot);
    const db_pfns* t = db_tables[bs->user];
    bool lecture = t->nb_pfn > 19 && t->pfn[19] == db_sltb_get;
    g->bo = bo;
    g->bs = bs;
    g->stocke = bo && lecture && t->nb_pfn > 20 && t->pfn[20] == db_sltb_put;
    if (lecture) return db_sltb_lire_bloc(ctx, slot, bs->data, obj, bo, valeur);
    return get_par_table(ctx, t, slot, obj, valeur);
}

uint16_t db_slot_put_garde(db_contexte* ctx, db_objet slot, db_objet obj, const void* valeur, const db_slot_garde& g)
{
    /* Entries never move (only the data they point to), so the read's
    ** entries still name the object and the slot's record. */
    if (!g.stocke) return db_slot_put(ctx, slot, obj, valeur);
    db_slot_tracer(ctx, "put", slot, obj, valeur);
    return db_sltb_ecrire_bloc(ctx, slot, g.bs->data, obj, g.bo, valeur);
}

void db_slot_get_n(db_contexte* ctx, db_objet obj, ...)
{
    va_list ap;
    va_start(ap, obj);
    while (db_objet slot = va_arg(ap, db_objet)) db_slot_get(ctx, slot, obj, va_arg(ap, void*));
    va_end(ap);
}

void db_slot_put_n(db_contexte* ctx, db_objet obj, ...)
{
    va_list ap;
    va_start(ap, obj);
    while (db_objet slot = va_arg(ap, db_objet)) db_slot_put(ctx, slot, obj, va_arg(ap, const void*));
    va_end(ap);
}

void db_obj_liberer_memoire(db_contexte* ctx, db_objet obj, db_filtre_fn filtre, void* arg)
{
    db_objet rec = db_pf_delta(db_obj_pfns(ctx, obj)) ? db_brut<db_corps_dob>(ctx, obj)->hlob : obj;
    if (!rec || !db_est_objet(ctx, rec)) return;
    for (db_objet slot : liste_slots(ctx, db_obj_pfns(ctx, rec)->classe, true)) {
        auto* s = db_rec<db_corps_slot_base>(ctx, slot);
        uint32_t off = s->offset;
        db_objet type = s->htype;
        if (off + 4 > mo_taille(ctx->tas, rec)) continue;
        uint32_t v = db_lire32(db_corps(ctx, rec), off);
        if (!v) continue;
        if (filtre && !filtre(ctx, type, &v, arg)) continue;
        db_type_val_liberer(ctx, type, &v);
        db_ecrire32(db_corps(ctx, rec), off, 0);
    }
}

void db_trace_obj(db_contexte* ctx, db_objet obj, const char* format)
{
    char texte[640];
    char valeur[301];
    texte[0] = 0;
    db_objet rec = db_obj_record(ctx, obj);
    bool leger = rec && db_est_objet(ctx, rec) && (db_obj_pfns(ctx, rec)->flags & DB_PF_BITS);
    db_obj_to_str(ctx, obj, valeur, sizeof valeur, nullptr);
    if (leger) std::snprintf(texte, sizeof texte, "%s", valeur);
    else std::snprintf(texte, sizeof texte, "[%s] %s", db_classe_nom(ctx, db_obj_classe(ctx, obj)), valeur);
    texte[300] = 0;
    err_print(ctx->ctx, format, texte);
}
