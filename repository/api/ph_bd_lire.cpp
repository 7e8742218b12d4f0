/*
** repository/api/ph_bd_lire.cpp  --  the physical read of an attribute: the default handlers of traps 2 and 3
**
** Every attribute read of the system ends here, so the common case (a value
** stored in its own slot) is one slot read after the level check; the
** kinds that have no slot of their own (parts of a composite value, the key
** a link shows, a role's type) are computed from the slots they stand for.
**
** Interface (bd.h):  ph_bd_consulter, ph_bd_is_null, bd_log_consulter_pii, bd_get
** Interface (bd_occ_int.h):  bd_lire, bd_lire_vivant, bd_lecteur_lire (with a plan or without), bd_lire_niveau
** Calls:  bdut_hier.cpp (levels), bd_attr_dyn.cpp (dynamic attributes), repository/store (slots)
*/
#include "repository/api/bd_attr_int.h"
#include "repository/api/bd_occ_int.h"

#include <cstring>

namespace {

/* The single-valued link `a` of the object, or 0. */
db_objet cible(bd_base* base, db_contexte* ctx, db_objet objet, const meta_attr* a)
{
    db_objet v = 0;
    return a && bd_lire(base, ctx, objet, a, &v) ? v : 0;
}

/* A slot of the object read: through the view of it found once when there
** is one, else the whole way. */
[[gnu::always_inline]] inline uint16_t slot_get(db_contexte* ctx, db_objet slot, db_objet objet, const db_obj_vue* vue,
                                                void* octets)
{
    return vue ? db_slot_get_vue(ctx, slot, objet, *vue, octets, nullptr) : db_slot_get(ctx, slot, objet, octets);
}

/* Inline in the reads below: every attribute read of the system passes
** here, and the calls cost as much as the checks.  `vue`, when given, is
** the object as db_obj_voir found it. */
[[gnu::always_inline]] inline bool lire_stocke(bd_base* base, db_contexte* ctx, db_objet objet, const meta_attr* a,
                                               void* octets, const db_obj_vue* vue = nullptr)
{
    db_objet slot = bd_slot_de(base, a);
    if (!slot) return false;
    const meta_type* t = a->pmtype;
    bool lien = a->sequence & SEQ_LIEN;
    if (lien && !(a->sequence & SEQ_MAX_1)) return false;   /* a link to many is read by enumeration */
    if (!lien && (t->flags & TYPE_LONG)) {
        /* A long value lives in a value object of its own. */
        const meta_lien* l = lien_de(base);
        uint32_t i = t->define - 1u;
        db_objet valeur = 0;
        if (i >= uint32_t(META_NB_TYPES) || !slot_get(ctx, slot, objet, vue, &valeur) || !valeur) return false;
        return db_slot_get(ctx, l->longval_valeur[i], valeur, octets) != 0;
    }
    if (lien) {
        db_objet v = 0;
        if (!slot_get(ctx, slot, objet, vue, &v) || !v) return false;
        std::memcpy(octets, &v, sizeof v);
        return true;
    }
    return slot_get(ctx, slot, objet, vue, octets) != 0;
}

/* The attributes without a slot of their own, from the slots they stand for. */
[[gnu::noinline]] bool lire_calcule(bd_base* base, db_contexte* ctx, db_objet objet, const meta_attr* a, void* octets)
{
    if (const meta_attr* c = a->pmcomposante) {
        uint8_t tout[BD_LONGUEUR_MAX];
        if (!lire_stocke(base, ctx, objet, c, tout)) return false;
        uint32_t decalage = uint32_t(a->offset) - c->offset;
        uint32_t n = a->pmtype->longueur;
        if (decalage + n > BD_LONGUEUR_MAX) return false;
        std::memcpy(octets, tout + decalage, n);
        return true;
    }
    if (a->pmconn_cle) {
        db_objet c = cible(base, ctx, objet, a->pmconn_cle);
        const meta_comp* comp = c ? bd_comp_objet(base, c) : nullptr;
        return comp && comp->pmcle && bd_lire(base, ctx, c, comp->pmcle, octets);
    }
    if (const meta_coll_dir* cd = a->pmcoll_dir_type) {
        db_objet c = cible(base, ctx, objet, cd->pmattr_role);
        const meta_comp* comp = c ? bd_comp_objet(base, c) : nullptr;
        if (!comp) return false;
        uint32_t numero = comp->numero;
        std::memcpy(octets, &numero, sizeof numero);
        return true;
    }
    return false;
}

/* The occurrence's own object when it is the level of `comp` and alive in
** `ctx` (the current context): what nearly every read and link step asks,
** found with one status and one class look-up.  0 leaves the answer to the
** level walk (bdut_get_ii_hier) and the read that checks liveness. */
[[gnu::always_inline]] inline db_objet niveau_vivant(bd_base* base, db_contexte* ctx, const ii* occ,
                                                     const meta_comp* comp)
{
    if (ii_est_nul(occ) || !comp || !lien_de(base)) return 0;
    db_objet objet = occ->objet;
    db_objet rec = 0;
    uint16_t statut = db_obj_statut_record(ctx, objet, &rec);
    /* A plain object is its own record: not an occurrence, all of which are versioned. */
    if (!statut || statut == STATUT_DETRUIT || !rec || rec == objet) return 0;
    /* Only a class already known: bd_comp_objet learns the others. */
    db_objet classe = db_obj_pfns(ctx, rec)->classe;
    if (!classe) return 0;
    return bd_comp_connu(bd_occ_etat_de(base), classe) == comp ? objet : 0;
}

[[gnu::always_inline]] inline bool lire_vivant(bd_base* base, db_contexte* ctx, db_objet objet, const meta_attr* a,
                                               void* octets, const db_obj_vue* vue = nullptr)
{
    if (bd_attr_est_dynamique(a)) return bd_attr_dyn_lire(base, ctx, objet, a, octets);
    uint16_t seq = a->sequence;
    if (!(seq & SEQ_SANS_DONNEE) || ((seq & SEQ_LIEN) && (seq & SEQ_MAX_1)))
        return lire_stocke(base, ctx, objet, a, octets, vue);
    return lire_calcule(base, ctx, objet, a, octets);
}

} // namespace

bool bd_lire(bd_base* base, db_contexte* ctx, db_objet objet, const meta_attr* a, void* octets)
{
    return bd_obj_vivant(ctx, objet) && bd_lire_vivant(base, ctx, objet, a, octets);
}

bool bd_lire_vivant(bd_base* base, db_contexte* ctx, db_objet objet, const meta_attr* a, void* octets)
{
    return lire_vivant(base, ctx, objet, a, octets);
}

namespace {

void preparer(bd_lecteur* l)
{
    /* A view found proves the object alive: db_obj_voir answers only for a
    ** version that is neither destroyed nor empty. */
    l->pret = true;
    l->vu = db_obj_voir(l->ctx, l->objet, &l->vue);
    l->vivant = l->vu || bd_obj_vivant(l->ctx, l->objet);
}

} // namespace

bool bd_lecteur_lire(bd_base* base, bd_lecteur* l, const meta_attr* a, void* octets)
{
    if (!l->pret) preparer(l);
    if (!l->vivant) return false;
    if (l->vu) return lire_vivant(base, l->ctx, l->objet, a, octets, &l->vue);
    bool lu = lire_vivant(base, l->ctx, l->objet, a, octets);
    /* The first full read may have loaded the version or taken the read
    ** lock that the view needs: one more look, then the full way for good
    ** (a view that does not apply now will not for the other slots). */
    if (!l->relu) {
        l->relu = true;
        l->vu = db_obj_voir(l->ctx, l->objet, &l->vue);
    }
    return lu;
}

namespace {

/* The plan's entry of an attribute: the slot's record when the read of a
** seen object is one stored slot's (lire_stocke's plain value or link to
** one), else none. */
bd_lecteur_plan::entree entree_de(bd_base* base, db_contexte* ctx, const meta_attr* a)
{
    bd_lecteur_plan::entree e{a};
    if (bd_attr_est_dynamique(a)) return e;
    uint16_t seq = a->sequence;
    bool lien = seq & SEQ_LIEN;
    if ((seq & SEQ_SANS_DONNEE) && !(lien && (seq & SEQ_MAX_1))) return e;
    if (lien && !(seq & SEQ_MAX_1)) return e;
    if (!lien && (a->pmtype->flags & TYPE_LONG)) return e;
    db_objet slot = bd_slot_de(base, a);
    if (!slot) return e;
    e.slot = slot;
    e.bs = db_slot_bloc_stocke(ctx, slot);
    e.lien = lien;
    return e;
}

/* Out of line: the reads a plan does not shorten keep their frame out of
** the short one's. */
[[gnu::noinline]] bool lire_vue(bd_base* base, bd_lecteur* l, const meta_attr* a, void* octets)
{
    return lire_vivant(base, l->ctx, l->objet, a, octets, &l->vue);
}

} // namespace

void bd_lecteur_ouvrir(bd_lecteur* l, db_contexte* ctx, db_objet objet, bd_lecteur_plan* plan)
{
    bd_lecteur_ouvrir(l, ctx, objet);
    if (plan->ctx != ctx || plan->trans != ctx->trans_courante) {
        plan->entrees.clear();
        plan->ctx = ctx;
        plan->trans = ctx->trans_courante;
    }
}

bool bd_lecteur_lire(bd_base* base, bd_lecteur* l, const meta_attr* a, void* octets, bd_lecteur_plan* plan, size_t i)
{
    if (!l->pret) preparer(l);
    if (!l->vu) return bd_lecteur_lire(base, l, a, octets);
    if (plan->entrees.size() <= i) plan->entrees.resize(i + 1);
    bd_lecteur_plan::entree& e = plan->entrees[i];
    if (e.attr != a) e = entree_de(base, l->ctx, a);
    if (!e.bs) return lire_vue(base, l, a, octets);
    if (!e.lien) return db_slot_get_vue_bloc(l->ctx, e.slot, e.bs, l->objet, l->vue, octets) != 0;
    db_objet v = 0;
    if (!db_slot_get_vue_bloc(l->ctx, e.slot, e.bs, l->objet, l->vue, &v) || !v) return false;
    std::memcpy(octets, &v, sizeof v);
    return true;
}

bool bd_lire_niveau(bd_base* base, const ii* occ, const meta_attr* a, void* octets, db_objet* niveau,
                    db_slot_garde* garde)
{
    db_contexte* ctx = bd_trans_ouvrir(base);
    /* The order of the level walk's own calls, so that a read answered
    ** here leaves the database current as the walk would. */
    data_base_switch(base);
    /* The common case: the occurrence's own object is the level, and its
    ** record is found once for the level check and the read. */
    const meta_comp* comp = a->pmcomp;
    db_obj_vue vue;
    if (!ii_est_nul(occ) && comp && lien_de(base) && db_obj_voir(ctx, occ->objet, &vue)) {
        if (bd_vue_de_concept(base, vue, comp)) {
            db_objet objet = occ->objet;
            if (niveau) *niveau = objet;
            if (garde) return db_slot_get_vue(ctx, bd_slot_de(base, a), objet, vue, octets, garde) != 0;
            return lire_vivant(base, ctx, objet, a, octets, &vue);
        }
    } else if (db_objet objet = niveau_vivant(base, ctx, occ, comp)) {
        if (niveau) *niveau = objet;
        if (garde) return db_slot_get_garde(ctx, bd_slot_de(base, a), objet, octets, garde) != 0;
        return lire_vivant(base, ctx, objet, a, octets);
    }
    ii n;
    bdut_get_ii_hier(base, occ, a->pmcomp, &n);
    if (niveau) *niveau = n.objet;
    return bd_lire(base, base->bd, n.objet, a, octets);
}

uint32_t ph_bd_consulter(bd_base* base, const ii* occ, const meta_attr* a, bd_valeur* v)
{
    bool lu = bd_lire_niveau(base, occ, a, bd_val(v), nullptr);
    v->type = a->pmtype;
    if (lu) {
        v->flags &= ~BD_VAL_NUL;
        bd_valeur_refs(base->ctx, v->type, bd_val(v), +1);
    } else {
        v->flags |= BD_VAL_NUL;
    }
    return v->flags;
}

uint32_t ph_bd_is_null(bd_base* base, const ii* occ, const meta_attr* a, bd_valeur* v)
{
    bool lu = bd_lire_niveau(base, occ, a, bd_val(v), nullptr);
    v->type = a->pmtype;
    /* The value itself is not handed out: the caller owns no handle of it. */
    if (lu) {
        v->flags &= ~BD_VAL_NUL;
        std::memset(bd_val(v), 0, a->pmtype->longueur);
    } else {
        v->flags |= BD_VAL_NUL;
    }
    return v->flags & BD_VAL_NUL;
}

uint32_t bd_log_consulter_pii(bd_base* base, const ii* occ, const meta_attr* a, bd_valeur* v)
{
    data_base_switch(base);
    db_objet objet = 0;
    bool courant = bd_lire_niveau(base, occ, a, bd_val(v), &objet);
    v->type = a->pmtype;
    bool avant = bd_lire(base, base->racine, objet, a, bd_val_ancien(v));
    v->flags = courant ? (v->flags & ~BD_VAL_NUL) : (v->flags | BD_VAL_NUL);
    v->flags = avant ? (v->flags & ~BD_VAL_ANCIEN_NUL) : (v->flags | BD_VAL_ANCIEN_NUL);
    if (bd_valeurs_egales(base->ctx, v->type, !courant, bd_val(v), !avant, bd_val_ancien(v))) v->flags &= ~BD_VAL_CHANGE;
    else v->flags |= BD_VAL_CHANGE;
    if (courant) bd_valeur_refs(base->ctx, v->type, bd_val(v), +1);
    if (avant) bd_valeur_refs(base->ctx, v->type, bd_val_ancien(v), +1);
    return courant ? 0 : 1;
}

uint32_t bd_get(bd_base* base, db_objet objet, const meta_attr* a, void* octets)
{
    data_base_switch(base);
    bd_trans_ouvrir(base);
    return bd_lire(base, base->bd, objet, a, octets) ? 1 : 0;
}
