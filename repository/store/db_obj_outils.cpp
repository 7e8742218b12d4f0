/*
** repository/store/db_obj_outils.cpp  --  utilities on whole objects
**
** Freeing, clearing every slot, reading or writing several slots, dropping
** the memory an object's values own, tracing an object.  Slot access goes
** through the slot's class (handlers 19 and 20), so that links, indexes and
** versions are maintained by whoever implements them.
**
** Interface (db.h):  db_obj_free, db_obj_vider, db_slot_get_n, db_slot_put_n,
**                    db_obj_liberer_memoire, db_trace_obj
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
