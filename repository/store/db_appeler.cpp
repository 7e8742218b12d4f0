/*
** repository/store/db_appeler.cpp  --  dispatch of the generic operations through handler tables
**
** Every engine operation on an object goes through here, so each dispatcher
** is one liveness test, one table lookup and one indirect call; arguments
** travel in a small array on the caller's stack.
**
** Interface (db.h):  db_est_objet, db_pfn_appeler, db_pfn_appeler_herite,
**                    db_obj_init, db_obj_release, db_obj_dupliquer,
**                    db_obj_get_rel, db_obj_to_str, db_obj_decharger,
**                    db_obj_get_chunk, db_vob_charger, db_pfn19_appeler,
**                    db_pfn20_appeler, db_pfn21_appeler_stmt,
**                    db_pfn_appeler_1, db_vec_*, db_type_*,
**                    db_objet_verifier
** Calls:             platform/base (erreur)
*/
#include "repository/store/db_pbvec_int.h"
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"

#include <cstdio>

namespace {

[[noreturn, gnu::cold, gnu::noinline]] void non_objet(db_contexte* ctx, db_objet o)
{
    char txt[16];
    std::snprintf(txt, sizeof txt, "%08x", o);
    db_erreur_ram(ctx, DB_ERR_NON_OBJET, txt);
}

/* Every generic call starts here (17 million times in the load of a
** 2,000-table model): kept inline, the raise out of line. */
[[gnu::always_inline]] inline db_pfns* table_de(db_contexte* ctx, db_objet o)
{
    if (!mo_est_vivant(ctx->tas, o)) non_objet(ctx, o);
    db_pfns* t = db_obj_pfns(ctx, o);
    if (!t) non_objet(ctx, o);
    return t;
}

db_arg appeler_table(db_contexte* ctx, db_pfns* t, db_objet obj, uint32_t no, const db_arg* a, uint32_t n)
{
    db_args args{a, n, 0};
    if (no >= t->nb_pfn) return db_pfn_defaut(ctx, obj, &args);
    return t->pfn[no](ctx, obj, &args);
}

/* The instance table of a type object (its pfns slot). */
db_pfns* table_type(db_contexte* ctx, db_objet type)
{
    db_pfns* t = db_classe_pfns(ctx, type);
    if (!t) non_objet(ctx, type);
    return t;
}

/* What the delta handler (db_dob_get_rel) answers for codes 0 and 3 of a
** loaded versioned object, without the dispatch: the version the current
** transaction sees, or its value.  Any other table goes through its own
** handler. */
db_arg version_vue(db_contexte* ctx, const db_pfns* t, db_objet obj, uint32_t code, const db_arg* a)
{
    if (t->nb_pfn <= DB_PFN_GET_REL || t->pfn[DB_PFN_GET_REL] != db_dob_get_rel)
        return appeler_table(ctx, const_cast<db_pfns*>(t), obj, DB_PFN_GET_REL, a, 1);
    db_objet v = db_version_visible(ctx, db_dob(ctx, obj)->hvob, ctx->trans_courante);
    if (!v || code == 0) return v;
    const auto* d = db_dob(ctx, v);
    return db_dob_charge(d) ? d->hlob : 0;
}

} // namespace

void db_objet_verifier(db_contexte* ctx, db_objet o)
{
    if (!db_est_objet(ctx, o)) non_objet(ctx, o);
}

db_arg db_pfn_appeler(db_contexte* ctx, db_objet obj, uint32_t no, const db_arg* a, uint32_t n)
{
    return appeler_table(ctx, table_de(ctx, obj), obj, no, a, n);
}

db_arg db_pfn_appeler_herite(db_contexte* ctx, db_objet obj, uint32_t no, db_pfn moi, const db_arg* a, uint32_t n)
{
    db_pfns* t = table_de(ctx, obj);
    while (t && (no >= t->nb_pfn || t->pfn[no] != moi)) t = t->base;
    while (t && no < t->nb_pfn && t->pfn[no] == moi) t = t->base;
    db_args args{a, n, 0};
    if (!t || no >= t->nb_pfn) return db_pfn_defaut(ctx, obj, &args);
    return t->pfn[no](ctx, obj, &args);
}

db_arg db_obj_init(db_contexte* ctx, db_objet obj, const db_arg* a, uint32_t n)
{
    return db_pfn_appeler(ctx, obj, DB_PFN_INIT, a, n);
}

void db_obj_release(db_contexte* ctx, db_objet obj)
{
    db_pfn_appeler(ctx, obj, DB_PFN_RELEASE, nullptr, 0);
}

db_objet db_obj_dupliquer(db_contexte* ctx, db_objet obj)
{
    return db_objet(db_pfn_appeler(ctx, obj, DB_PFN_DUPLIQUER, nullptr, 0));
}

namespace {

/* db_obj_get_rel past its common case: every code, every kind of object. */
[[gnu::noinline]] db_arg get_rel_general(db_contexte* ctx, db_pfns* t, db_objet obj, uint32_t code)
{
    db_arg a[1] = {code};
    uint16_t f = t->flags & (DB_PF_DELTA | DB_PF_DELTA_HERITE);
    if (f == 0) {
        switch (code) {
        case 3:
        case 5:
            return obj;
        case 4:
            if (t->flags & DB_PF_LEGER) {
                db_objet hdob = db_brut<db_corps_lob>(ctx, obj)->hdob;
                return hdob ? db_brut<db_corps_dob>(ctx, hdob)->hvob : obj;
            }
            return obj;
        case 6:
            return t->classe;
        case 7:
            return db_arg(t);
        default:
            return appeler_table(ctx, t, obj, DB_PFN_GET_REL, a, 1);
        }
    }
    if (f & DB_PF_DELTA_HERITE) return appeler_table(ctx, t, obj, DB_PFN_GET_REL, a, 1);

    auto* d = db_brut<db_corps_dob>(ctx, obj);
    if (code == 0 && (d->nb_lock & DB_LOCK_NON_CHARGE)) {
        db_vob_charger(ctx, obj);
        d = db_brut<db_corps_dob>(ctx, obj);
    }
    if (code == 2) code = 0;
    if (d->nb_lock & DB_LOCK_NON_CHARGE) return appeler_table(ctx, t, obj, DB_PFN_GET_REL, a, 1);
    switch (code) {
    case 1: {
        db_objet v = obj;
        do {
            auto* dv = db_brut<db_corps_dob>(ctx, v);
            if (dv->htrans == ctx->trans_courante) return v;
            v = dv->hnext_in_vob;
        } while (v && v != obj);
        return 0;
    }
    case 4:
        return d->hvob;
    case 5:
        return d->hlob;
    case 6:
        return d->hlob ? table_de(ctx, d->hlob)->classe : 0;
    case 7:
        return d->hlob ? db_arg(table_de(ctx, d->hlob)) : 0;
    case 0:
    case 3:
        /* A ring of one version, the base state's or the current
        ** transaction's own: the version every reader here sees. */
        if (d->hnext_in_vob == obj &&
            (d->htrans == ctx->trans_racine || (d->htrans && d->htrans == ctx->trans_courante) ||
             db_trans_voit(ctx, d->htrans)))
            return code == 0 ? obj : d->hlob;
        return version_vue(ctx, t, obj, code, a);
    default:
        return appeler_table(ctx, t, obj, DB_PFN_GET_REL, a, 1);
    }
}

} // namespace

db_arg db_obj_get_rel(db_contexte* ctx, db_objet obj, uint32_t code)
{
    /* Most questions (14 million in the open and DDL run of a 2,000-table
    ** model) ask the version or the record of a loaded versioned object
    ** alone in its ring (the base state's, the current transaction's or, in
    ** a trigger pass, an enclosing level's) or of the transaction's own
    ** newest version: answered here from the object's entry, found once. */
    const mo_tas* tas = ctx->tas;
    if (!mo_est_vivant(tas, obj)) non_objet(ctx, obj);
    const mo_bloc* b = mo_entree(tas, obj);
    db_pfns* t = db_tables[b->user];
    if (!t) non_objet(ctx, obj);
    if (code == 4) {
        /* The identity links hold: every creation and link write asks. */
        uint16_t f = t->flags & (DB_PF_DELTA | DB_PF_DELTA_HERITE);
        if (!f && !(t->flags & DB_PF_LEGER)) return obj;
        const auto* d = static_cast<const db_corps_dob*>(b->data);
        if (f == DB_PF_DELTA && !(d->nb_lock & DB_LOCK_NON_CHARGE)) return d->hvob;
        return get_rel_general(ctx, t, obj, code);
    }
    if (code == 6) {
        /* The class: a link write asks it of its partner, mostly a loaded
        ** versioned object, whose class is its value's. */
        uint16_t f = t->flags & (DB_PF_DELTA | DB_PF_DELTA_HERITE);
        if (!f) return t->classe;
        const auto* d = static_cast<const db_corps_dob*>(b->data);
        if (f == DB_PF_DELTA && !(d->nb_lock & DB_LOCK_NON_CHARGE)) return d->hlob ? table_de(ctx, d->hlob)->classe : 0;
        return get_rel_general(ctx, t, obj, code);
    }
    if ((t->flags & (DB_PF_DELTA | DB_PF_DELTA_HERITE)) == DB_PF_DELTA && code <= 3 && code != 1) {
        const auto* d = static_cast<const db_corps_dob*>(b->data);
        if (!(d->nb_lock & DB_LOCK_NON_CHARGE)) {
            if (const db_corps_dob* v = db_version_vue_vite(ctx, obj, t, d)) {
                if (code == 3) return db_dob_charge(v) ? v->hlob : 0;
                return v == d ? obj : d->hnext_in_vob;
            }
            db_arg a[1] = {code};
            return version_vue(ctx, t, obj, code == 3 ? 3 : 0, a);
        }
    }
    return get_rel_general(ctx, t, obj, code);
}

void db_obj_to_str(db_contexte* ctx, db_objet obj, char* buf, uint32_t len, const void* valeur)
{
    if (!len) return;
    buf[0] = 0;
    db_objet classe = db_obj_classe(ctx, obj);
    bool type = classe && db_class_is_a(ctx, classe, ctx->classes[DBC_C_ATOM]);
    if (!type) {
        db_arg a[3] = {db_arg(buf), len, db_arg(valeur)};
        db_pfn_appeler(ctx, obj, DB_PFN_TO_STR, a, 3);
        return;
    }
    if (valeur) {
        db_arg a[3] = {db_arg(buf), len, db_arg(valeur)};
        appeler_table(ctx, table_type(ctx, obj), obj, DB_PFN_TO_STR, a, 3);
        return;
    }
    db_objet hob = ctx->classes[DBC_HOB];
    db_objet v = obj;
    db_arg a[3] = {db_arg(buf), len, db_arg(&v)};
    appeler_table(ctx, table_type(ctx, hob), hob, DB_PFN_TO_STR, a, 3);
}

void db_obj_decharger(db_contexte* ctx, db_objet obj, uint32_t mode)
{
    db_arg a[1] = {mode};
    db_pfn_appeler(ctx, obj, DB_PFN_DECHARGER, a, 1);
}

db_objet db_obj_get_chunk(db_contexte* ctx, db_objet obj)
{
    return db_objet(db_pfn_appeler(ctx, obj, DB_PFN_CHUNK, nullptr, 0));
}

void db_vob_charger(db_contexte* ctx, db_objet obj)
{
    db_objet tr = ctx->trans_courante;
    uint16_t avant = 0;
    if (tr) {
        auto* t = db_brut<db_corps_trans>(ctx, tr);
        avant = t->status;
        t->status |= DB_TS_CHARGEMENT; ++db_generation;
    }
    try {
        erreur_cadre cadre(ctx->ctx);
        db_pfn_appeler(ctx, obj, DB_PFN_CHARGER, nullptr, 0);
    } catch (const erreur_qor&) {
        if (tr) { db_brut<db_corps_trans>(ctx, tr)->status = avant; ++db_generation; }
        throw;
    }
    if (tr) { db_brut<db_corps_trans>(ctx, tr)->status = avant; ++db_generation; }
}

db_arg db_pfn19_appeler(db_contexte* ctx, db_objet obj, db_arg arg)
{
    return db_pfn_appeler(ctx, obj, 19, &arg, 1);
}

db_arg db_pfn20_appeler(db_contexte* ctx, db_objet obj)
{
    return db_pfn_appeler(ctx, obj, 20, nullptr, 0);
}

db_arg db_pfn21_appeler_stmt(db_contexte* ctx, db_objet obj)
{
    return db_pfn_appeler(ctx, obj, 21, nullptr, 0);
}

db_arg db_pfn_appeler_1(db_contexte* ctx, db_objet obj, db_arg arg)
{
    return db_pfn_appeler(ctx, obj, 25, &arg, 1);
}

/* ---- vectors ---- */

uint32_t db_vec_get_nb(db_contexte* ctx, db_objet vec)
{
    /* A collection's count, asked by every walk and read of it: of a
    ** versioned vector whose visible value is paged, read from that value
    ** without the two dispatches (the versioned one's and the value's). */
    db_pfns* t = table_de(ctx, vec);
    if (t->nb_pfn > DB_PFN_NB && t->pfn[DB_PFN_NB] == db_vvb_nb) {
        db_objet valeur = db_obj_record(ctx, vec);
        if (!valeur) return 0;
        db_pfns* tv = table_de(ctx, valeur);
        if (tv->nb_pfn > DB_PFN_NB && tv->pfn[DB_PFN_NB] == db_pbvec_nb) return db_brut<db_corps_pbvec>(ctx, valeur)->nb;
        return uint32_t(appeler_table(ctx, tv, valeur, DB_PFN_NB, nullptr, 0));
    }
    return uint32_t(appeler_table(ctx, t, vec, DB_PFN_NB, nullptr, 0));
}

uint32_t db_vec_get_taille_elem(db_contexte* ctx, db_objet vec)
{
    return uint32_t(db_pfn_appeler(ctx, vec, DB_PFN_TAILLE_ELEM, nullptr, 0));
}

uint32_t db_vec_lire(db_contexte* ctx, db_objet vec, uint32_t debut, uint32_t nb, void* tampon)
{
    /* A collection read by place (a member at a time, by the walks that
    ** may load objects between two reads): of a versioned vector whose
    ** visible value is paged, the value found once for the count and the
    ** read, which is then that value's own, without the two dispatches. */
    db_pfns* t = table_de(ctx, vec);
    if (t->nb_pfn > DB_PFN_LIRE && t->pfn[DB_PFN_NB] == db_vvb_nb && t->pfn[DB_PFN_LIRE] == db_vvb_lire) {
        db_objet valeur = db_obj_record(ctx, vec);
        db_pfns* tv = valeur ? table_de(ctx, valeur) : nullptr;
        if (tv && tv->nb_pfn > DB_PFN_LIRE && tv->pfn[DB_PFN_NB] == db_pbvec_nb && tv->pfn[DB_PFN_LIRE] == db_pbvec_lire) {
            uint32_t total = db_brut<db_corps_pbvec>(ctx, valeur)->nb;
            if (nb && (debut > total || nb > total - debut)) db_erreur_ram(ctx, DB_ERR_INDEX, "db_vec_lire");
            db_arg a[3] = {debut, nb, db_arg(tampon)};
            db_args args{a, 3, 0};
            return uint32_t(db_pbvec_lire(ctx, valeur, &args));
        }
    }
    if (nb) {
        uint32_t total = db_vec_get_nb(ctx, vec);
        if (debut > total || nb > total - debut) db_erreur_ram(ctx, DB_ERR_INDEX, "db_vec_lire");
    }
    db_arg a[3] = {debut, nb, db_arg(tampon)};
    return uint32_t(db_pfn_appeler(ctx, vec, DB_PFN_LIRE, a, 3));
}

uint32_t db_vec_splice(db_contexte* ctx, db_objet vec, uint32_t debut, uint32_t nb_enlever, const void* tampon,
                       uint32_t nb)
{
    uint32_t r;
    if (db_vec_splice_vite(ctx, vec, debut, nb_enlever, tampon, nb, &r)) return r;
    db_pfns* t = table_de(ctx, vec);
    if (db_pbvec_ajout_au_bout(ctx, vec, t, debut, nb_enlever, tampon, nb, &r)) return r;
    /* The count is read and the splice made through the table in hand: a
    ** count does not change the vector's class. */
    uint32_t total = uint32_t(appeler_table(ctx, t, vec, DB_PFN_NB, nullptr, 0));
    if (debut == DB_FIN) debut = total;
    if (nb_enlever > 0xFFFFFFFE) nb_enlever = debut <= total ? total - debut : 0;
    if (debut > total || nb_enlever > total - debut) db_erreur_ram(ctx, DB_ERR_INDEX, "db_vec_splice");
    db_arg a[4] = {debut, nb_enlever, db_arg(tampon), nb};
    return uint32_t(appeler_table(ctx, t, vec, DB_PFN_SPLICE, a, 4));
}

void db_vec_sort(db_contexte* ctx, db_objet vec, db_cmp_fn cmp, void* arg)
{
    db_tri_arg rec{ctx->ctx, ctx, db_obj_record(ctx, vec), arg};
    db_arg a[2] = {db_arg(cmp), db_arg(&rec)};
    db_pfn_appeler(ctx, vec, DB_PFN_SORT, a, 2);
}

uint16_t db_vec_find(db_contexte* ctx, db_objet vec, const void* cle, db_cmp_fn cmp, void* arg, uint32_t* index)
{
    uint32_t local = 0;
    if (!index) index = &local;
    db_tri_arg rec{ctx->ctx, ctx, db_obj_record(ctx, vec), arg};
    db_arg a[4] = {db_arg(cle), db_arg(cmp), db_arg(&rec), db_arg(index)};
    return uint16_t(db_pfn_appeler(ctx, vec, DB_PFN_FIND, a, 4));
}

uint16_t db_vec_find_remove(db_contexte* ctx, db_objet vec, const void* cle, db_cmp_fn cmp, void* arg)
{
    uint32_t i = 0;
    if (!db_vec_find(ctx, vec, cle, cmp, arg, &i)) return 0;
    db_vec_splice(ctx, vec, i, 1, nullptr, 0);
    return 1;
}

db_objet db_vec_enum_debut(db_contexte* ctx, db_objet obj, void* sortie)
{
    db_arg a[1] = {db_arg(sortie)};
    return db_objet(db_pfn_appeler(ctx, obj, DB_PFN_CONTENU, a, 1));
}

db_objet db_vec_enum_depuis(db_contexte* ctx, db_objet obj, void* sortie, uint32_t depuis, uint32_t flags)
{
    db_arg a[3] = {db_arg(sortie), depuis, flags};
    return db_objet(db_pfn_appeler(ctx, obj, DB_PFN_ENUM, a, 3));
}

/* ---- atom types ---- */

int db_type_compare(db_contexte* ctx, db_objet type, const void* a, const void* b)
{
    db_arg v[2] = {db_arg(a), db_arg(b)};
    return int(intptr_t(appeler_table(ctx, table_type(ctx, type), type, DB_PFN_COMPARE, v, 2)));
}

int db_type_compare_ordre(db_contexte* ctx, db_objet type, const void* a, const void* b)
{
    db_arg v[2] = {db_arg(a), db_arg(b)};
    return int(intptr_t(appeler_table(ctx, table_type(ctx, type), type, DB_PFN_COMPARE_ORDRE, v, 2)));
}

void db_type_val_prendre(db_contexte* ctx, db_objet type, void* valeur)
{
    db_pfns* t = table_type(ctx, type);
    if (t->nb_pfn <= 19 || t->pfn[19] == db_pfn_defaut) return;
    db_arg v[1] = {db_arg(valeur)};
    appeler_table(ctx, t, type, 19, v, 1);
}

void db_type_val_liberer(db_contexte* ctx, db_objet type, void* valeur)
{
    db_pfns* t = table_type(ctx, type);
    if (t->nb_pfn <= 20 || t->pfn[20] == db_pfn_defaut) return;
    db_arg v[1] = {db_arg(valeur)};
    appeler_table(ctx, t, type, 20, v, 1);
}

void db_type_val_to_col(db_contexte* ctx, db_objet type, void* valeur, db_col_fn fn, void* arg)
{
    db_arg v[3] = {db_arg(valeur), db_arg(fn), db_arg(arg)};
    appeler_table(ctx, table_type(ctx, type), type, 21, v, 3);
}

void db_type_col_to_val(db_contexte* ctx, db_objet type, void* valeur, uint32_t longueur, db_col_fn fn, void* arg)
{
    db_arg v[4] = {db_arg(valeur), longueur, db_arg(fn), db_arg(arg)};
    appeler_table(ctx, table_type(ctx, type), type, 22, v, 4);
}
