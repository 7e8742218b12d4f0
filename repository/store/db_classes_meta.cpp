/*
** repository/store/db_classes_meta.cpp  --  the metaclasses' handler module and object creation
**
** Every engine object is made by its class's class (handler 20) and every
** class test walks handler tables (handler 21): both run on each creation,
** so they read the class record once and touch no vector.  This module
** declares the 21 core kinds (classes, slots, relations, indexes, light
** vectors) so that their tables have their full handler counts and
** installs their handlers (classes, slots, links and indexes live in the
** db_classe*, db_slot*, db_lien* and db_index* files).
**
** Interface (db.h):  db_module_classes, db_new_v, db_class_is_a,
**                    db_classe_nom, db_classe_pfns
** Calls:             platform/base (mm_ptr)
*/
#include "repository/store/store_int.h"

#include "platform/base/mm.h"

#include <cstdio>

namespace {

enum : uint16_t {
    K_CLAS, K_INDX, K_IDXS, K_LINK, K_LNK1, K_LNKN, K_LOB, K_LSV, K_LVEC, K_LVB, K_LVD, K_META, K_REL, K_SLOT,
    K_SLTB, K_SLTC, K_SLTL, K_SLL1, K_SLLN, K_SLTV, K_SLTS, K_NB
};

const db_genre_def genres[K_NB] = {
    {K_CLAS, tag4("CLAS"), 3}, {K_INDX, tag4("INDX"), 1}, {K_IDXS, tag4("IDXS"), 0}, {K_LINK, tag4("LINK"), 0},
    {K_LNK1, tag4("LNK1"), 0}, {K_LNKN, tag4("LNKN"), 0}, {K_LOB, tag4("LOB "), 0},  {K_LSV, tag4("LSV "), 0},
    {K_LVEC, tag4("LVEC"), 0}, {K_LVB, tag4("LVB "), 0},  {K_LVD, tag4("LVD "), 0},  {K_META, tag4("META"), 0},
    {K_REL, tag4("REL "), 0},  {K_SLOT, tag4("SLOT"), 7}, {K_SLTB, tag4("SLTB"), 0}, {K_SLTC, tag4("SLTC"), 0},
    {K_SLTL, tag4("SLTL"), 0}, {K_SLL1, tag4("SLL1"), 0}, {K_SLLN, tag4("SLLN"), 0}, {K_SLTV, tag4("SLTV"), 0},
    {K_SLTS, tag4("SLTS"), 0},
};

void ecrire(char* buf, uint32_t len, const char* texte)
{
    if (len) std::snprintf(buf, len, "%s", texte);
}

/* Handler 12 of a metaclass: the class's name. */
db_arg classe_to_str(db_contexte* ctx, db_objet obj, db_args* a)
{
    ecrire(reinterpret_cast<char*>((*a)[0]), uint32_t((*a)[1]), db_classe_nom(ctx, obj));
    return 0;
}

/* Handler 21 of a metaclass: is the class `obj` (or one of its bases) the ancestor? */
db_arg classe_is_a(db_contexte* ctx, db_objet obj, db_args* a)
{
    db_objet ancetre = db_objet((*a)[0]);
    for (db_pfns* t = db_classe_pfns(ctx, obj); t; t = t->base)
        if (t->classe == ancetre) return 1;
    return 0;
}

/* Code 7 (handler table) of db_obj_get_rel for a class, answered from the
** class's entry, looked up once, as the general answer gives it for a plain
** class and for a loaded versioned one (which the binding makes): every
** creation and class test asks.  Anything else goes the general way, which
** also raises for a handle that names no object. */
db_pfns* table_de_classe(db_contexte* ctx, db_objet classe)
{
    const mo_tas* tas = ctx->tas;
    if (mo_est_vivant(tas, classe)) {
        const mo_bloc* b = mo_entree(tas, classe);
        if (db_pfns* t = db_tables[b->user]) {
            uint16_t f = t->flags & (DB_PF_DELTA | DB_PF_DELTA_HERITE);
            if (!f) return t;
            const auto* d = static_cast<const db_corps_dob*>(b->data);
            if (f == DB_PF_DELTA && !(d->nb_lock & DB_LOCK_NON_CHARGE)) {
                if (!d->hlob) return nullptr;
                if (mo_est_vivant(tas, d->hlob))
                    if (db_pfns* tv = db_tables[mo_entree(tas, d->hlob)->user]) return tv;
            }
        }
    }
    return reinterpret_cast<db_pfns*>(db_obj_get_rel(ctx, classe, 7));
}

/* A new instance of `classe` whose init takes a[0..n): its block, its
** table, the init, the identity link.  Handler 20 of a metaclass and
** db_new_v's direct path share it, so that a creation does not pack its
** arguments twice. */
[[gnu::always_inline]] inline db_objet instance_creer(db_contexte* ctx, db_objet classe, const db_corps_classe* c,
                                                     uint32_t nb, const db_arg* a, uint32_t n)
{
    db_pfns* t = static_cast<db_pfns*>(mm_ptr(ctx->ctx, c->pfns));
    uint32_t elem = c->is_vector == 32768 ? 0 : c->is_vector;
    size_t taille = size_t(elem) * nb + ((c->status & DB_CS_ATOME) ? 0 : c->length);
    db_objet hs_hc_xxx = c->hs_hc_xxx;

    db_objet obj = mo_alloc(ctx->tas, taille, 1);
    if ((t->flags & DB_PF_DELTA) && ctx->reutiliser) {
        /* The revert of a deletion brings the object back under its old handle. */
        db_objet ancien = ctx->reutiliser;
        mo_echanger(ctx->tas, ancien, obj);
        mo_free(ctx->tas, obj);
        obj = ancien;
        ctx->reutiliser = 0;
    }
    db_entree(ctx, obj)->user = t->id; ++db_generation;
    db_args init{a, n, 0};
    /* The init answers the handle callers hold: the object itself, or for
    ** a light object the versioned object made to hold it. */
    db_objet r = db_objet(t->pfn[DB_PFN_INIT](ctx, obj, &init));
    if (!r) r = obj;
    if (hs_hc_xxx) {
        db_objet identite = db_objet(db_obj_get_rel(ctx, classe, 4));
        /* A new object refers to nothing yet: the slot is not read first. */
        db_reference_ecrire(ctx, hs_hc_xxx, r, &identite, 0);
    }
    return r;
}

db_arg classe_nouveau(db_contexte* ctx, db_objet classe, db_args* a);

/* The body of `classe` when one look at its entry finds both it and the
** metaclass table that table_de_classe and db_classe_corps would answer,
** and that table makes instances the ordinary way: a plain class, or a
** versioned one alone in its ring and seen by the current transaction (as
** db_obj_record finds it without a walk).  Null otherwise. */
const db_corps_classe* classe_directe(db_contexte* ctx, db_objet classe)
{
    const mo_tas* tas = ctx->tas;
    if (!mo_est_vivant(tas, classe)) return nullptr;
    const mo_bloc* b = mo_entree(tas, classe);
    const db_pfns* t = db_tables[b->user];
    if (!t) return nullptr;
    uint16_t f = t->flags & (DB_PF_DELTA | DB_PF_DELTA_HERITE);
    if (f) {
        const auto* d = static_cast<const db_corps_dob*>(b->data);
        if (f != DB_PF_DELTA || (d->nb_lock & DB_LOCK_NON_CHARGE) || !d->hlob || d->hnext_in_vob != classe ||
            !(d->htrans == ctx->trans_racine || (d->htrans && d->htrans == ctx->trans_courante)) ||
            !mo_est_vivant(tas, d->hlob))
            return nullptr;
        b = mo_entree(tas, d->hlob);
        t = db_tables[b->user];
        if (!t) return nullptr;
    }
    if (t->nb_pfn <= 20 || t->pfn[20] != classe_nouveau) return nullptr;
    return static_cast<const db_corps_classe*>(b->data);
}

/* Handler 20 of a metaclass: a new instance of the class `obj`. */
db_arg classe_nouveau(db_contexte* ctx, db_objet classe, db_args* a)
{
    uint32_t nb = uint32_t(a->suivant());
    return instance_creer(ctx, classe, db_classe_corps(ctx, classe), nb, a->v + a->i, a->n - a->i);
}

db_arg rel_to_str(db_contexte* ctx, db_objet obj, db_args* a)
{
    auto* r = db_rec<db_corps_rel>(ctx, obj);
    ecrire(reinterpret_cast<char*>((*a)[0]), uint32_t((*a)[1]), db_hstring_texte(ctx, r->hname));
    return 0;
}

db_arg slot_to_str(db_contexte* ctx, db_objet obj, db_args* a)
{
    auto* s = db_rec<db_corps_slot>(ctx, obj);
    db_objet nom = s->hname;
    const char* classe = s->hclass ? db_classe_nom(ctx, s->hclass) : "";
    char* buf = reinterpret_cast<char*>((*a)[0]);
    uint32_t len = uint32_t((*a)[1]);
    if (len) std::snprintf(buf, len, "%s.%s", classe, db_hstring_texte(ctx, nom));
    return 0;
}

} // namespace

db_pfns* db_module_classes(db_contexte* bd, uint32_t tag, db_pfns* base)
{
    uint16_t kind = 0;
    db_pfns* t = db_pfns_creer_genres(bd, genres, K_NB, tag, base, &kind);
    if (!t) return nullptr;
    switch (kind) {
    case K_CLAS:
        t->pfn[DB_PFN_TO_STR] = classe_to_str;
        t->pfn[20] = classe_nouveau;
        t->pfn[21] = classe_is_a;
        break;
    case K_INDX:
        t->pfn[19] = db_index_texte;
        break;
    case K_LOB:
        t->pfn[DB_PFN_INIT] = db_lob_init;
        t->pfn[DB_PFN_TO_STR] = db_lob_to_str;
        break;
    case K_LSV:
    case K_LVEC:
        t->pfn[DB_PFN_INIT] = db_lvec_init;
        t->pfn[DB_PFN_TO_STR] = db_lvec_to_str;
        break;
    case K_LVD:
        t->pfn[DB_PFN_INIT] = db_lvec_init;
        break;
    case K_REL:
        t->pfn[DB_PFN_TO_STR] = rel_to_str;
        break;
    case K_SLOT:
        t->pfn[DB_PFN_INIT] = db_slot_init;
        t->pfn[DB_PFN_TO_STR] = slot_to_str;
        break;
    case K_SLTB:
        t->pfn[DB_PFN_INIT] = db_sltb_init;
        t->pfn[19] = db_sltb_get;
        t->pfn[20] = db_sltb_put;
        t->pfn[24] = db_sltb_enum;
        break;
    case K_SLTC:
        t->pfn[19] = db_sltc_get;
        t->pfn[20] = db_sltc_put;
        t->pfn[24] = db_sltc_enum;
        break;
    case K_SLL1:
        t->pfn[20] = db_sll1_put;
        t->pfn[21] = db_sll1_add;
        t->pfn[22] = db_sll1_del;
        t->pfn[23] = db_sll1_nb;
        break;
    case K_SLLN:
        t->pfn[20] = db_slln_put;
        t->pfn[21] = db_slln_add;
        t->pfn[22] = db_slln_del;
        t->pfn[23] = db_slln_nb;
        t->pfn[24] = db_slln_enum;
        t->pfn[25] = db_slln_find;
        break;
    case K_SLTV:
        t->pfn[21] = db_sltv_add;
        t->pfn[22] = db_sltv_del;
        t->pfn[23] = db_sltv_nb;
        break;
    case K_SLTS:
        t->pfn[21] = db_slts_add;
        t->pfn[22] = db_slts_del;
        t->pfn[25] = db_slts_find;
        break;
    default:
        break;
    }
    return t;
}

db_objet db_new_v(db_contexte* ctx, db_objet classe, uint32_t taille, const db_arg* a, uint32_t n)
{
    if (n > 15) db_erreur_ram(ctx, DB_ERR_INDEX, "db_new: too many creation arguments");
    /* The objects of a class lie together, with what their creation makes
    ** for them (a versioned object, its record): an undo or a rename walks
    ** the tables of a model, not their columns. */
    struct genre_pose {
        mo_tas* tas;
        bool pose;
        ~genre_pose()
        {
            if (pose) tas->genre_places = 0;
        }
    } genre{ctx->tas, ctx->tas->genre_places == 0};
    if (genre.pose) ctx->tas->genre_places = classe;
    if (const db_corps_classe* c = classe_directe(ctx, classe)) return instance_creer(ctx, classe, c, taille, a, n);
    db_pfns* t = table_de_classe(ctx, classe);
    if (!t || t->nb_pfn <= 20) db_erreur_ram(ctx, DB_ERR_NON_OBJET, "db_new: not a class");
    if (t->pfn[20] == classe_nouveau) return instance_creer(ctx, classe, db_classe_corps(ctx, classe), taille, a, n);
    db_arg v[16];
    v[0] = taille;
    for (uint32_t i = 0; i < n; ++i) v[i + 1] = a[i];
    db_args args{v, n + 1, 0};
    return db_objet(t->pfn[20](ctx, classe, &args));
}

uint16_t db_class_is_a(db_contexte* ctx, db_objet classe, db_objet ancetre)
{
    if (classe == ancetre) return 1;
    if (!classe || !ancetre) return 0;
    db_pfns* t = table_de_classe(ctx, classe);
    if (!t || t->nb_pfn <= 21) return 0;
    db_arg v[1] = {ancetre};
    db_args args{v, 1, 0};
    return uint16_t(t->pfn[21](ctx, classe, &args));
}

const char* db_classe_nom(db_contexte* ctx, db_objet classe)
{
    if (!classe) return "";
    return db_hstring_texte(ctx, db_classe_corps(ctx, classe)->hname);
}

db_pfns* db_classe_pfns(db_contexte* ctx, db_objet classe)
{
    hmem h = db_classe_corps(ctx, classe)->pfns;
    return h ? static_cast<db_pfns*>(mm_ptr(ctx->ctx, h)) : nullptr;
}

uint16_t db_classe_no(const db_contexte* ctx, db_objet classe)
{
    for (uint16_t i = 0; i < DBC_NB && i < ctx->nb_classes; ++i)
        if (ctx->classes[i] == classe) return i;
    return DBC_AUCUNE;
}
