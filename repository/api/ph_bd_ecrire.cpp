/*
** repository/api/ph_bd_ecrire.cpp  --  the physical write of an attribute: the default handler of trap 6
**
** A write first reads what is stored and compares, so that writing the
** value already there touches neither the object nor the transaction's log
** (screens write back every field of a dialog).  A value given to a write
** is consumed: the slot takes its handles over, or they are dropped when
** nothing changes.  Only a named transaction writes, until its commit
** begins (attributes marked not transactioned aside).
**
** Interface (bd.h):  ph_bd_modifier, bdut_modifier_si_nul, bd_put
** Interface (bd_occ_int.h):  bd_ecrire_slot, bd_est_niveau
** Calls:  bdut_hier.cpp (levels), bd_attr_dyn.cpp, repository/store (slots, objects)
*/
#include "repository/api/bd_attr_int.h"
#include "repository/api/bd_occ_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <cstring>

uint32_t bd_ecrire_slot(bd_base* base, db_objet objet, const meta_attr* a, const void* octets,
                        const db_slot_garde* garde)
{
    db_contexte* ctx = base->bd;
    if (bd_attr_est_dynamique(a)) return bd_attr_dyn_ecrire(base, objet, a, octets);
    db_objet slot = bd_slot_de(base, a);
    if (!slot) raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION, "the attribute has no slot in this database", a->nom);
    if (octets && bd_contexte_de(base->ctx)->lecture) bd_charger_noter(base, objet, a);
    const meta_type* t = a->pmtype;
    if (!(a->sequence & SEQ_LIEN) && (t->flags & TYPE_LONG)) {
        /* A long value goes into a new value object; the old one, tied to
        ** its owner by a link to exactly one, goes with the link. */
        if (!octets) return db_slot_put(ctx, slot, objet, nullptr);
        const meta_lien* l = lien_de(base);
        uint32_t i = t->define - 1u;
        db_objet valeur = db_new(ctx, l->longval[i]);
        db_slot_put(ctx, l->longval_valeur[i], valeur, octets);
        return db_slot_put(ctx, slot, objet, &valeur);
    }
    if (garde && garde->reference != DB_FIN) return db_reference_ecrire(ctx, slot, objet, octets, garde->reference);
    return garde ? db_slot_put_garde(ctx, slot, objet, octets, *garde) : db_slot_put(ctx, slot, objet, octets);
}

namespace {

/* A value given to a write and not stored, refused or unchanged, is still
** consumed: the references its handles hold go. */
void consommer(contexte_module* ctx, const meta_type* type, bd_valeur* v)
{
    if (!(v->flags & BD_VAL_NUL) && type) bd_valeur_refs(ctx, type, bd_val(v), -1);
}

/* A part of a composite value: the whole value is read, the part put into
** it, and the whole written back. */
void ecrire_partie(bd_base* base, const ii* occ, const meta_attr* a, bd_valeur* v)
{
    if (v->flags & BD_VAL_NUL) return;
    const meta_attr* c = a->pmcomposante;
    uint32_t decalage = uint32_t(a->offset) - c->offset;
    uint32_t n = a->pmtype->longueur;
    bd_valeur tout{};
    try {
        if (decalage + n > c->pmtype->longueur)
            raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION, "a part lies outside its composite value", a->nom);
        ph_bd_consulter(base, occ, c, &tout);
    } catch (const erreur_qor&) {
        consommer(base->ctx, a->pmtype, v);
        throw;
    }
    if (tout.flags & BD_VAL_NUL) {
        std::memset(bd_val(&tout), 0, c->pmtype->longueur);
        tout.flags &= ~BD_VAL_NUL;
    } else {
        /* The part replaced lets its handle go. */
        bd_valeur_refs(base->ctx, a->pmtype, static_cast<uint8_t*>(bd_val(&tout)) + decalage, -1);
    }
    std::memcpy(static_cast<uint8_t*>(bd_val(&tout)) + decalage, bd_val(v), n);
    ph_bd_modifier(base, occ, c, &tout);
    v->type = a->pmtype;
    v->flags = (v->flags & ~BD_VAL_CHANGE) | (tout.flags & BD_VAL_CHANGE);
}

/* A composite value written over one that holds the same handle in a part:
** the slot owns that handle already, so the reference the value brings goes. */
void refs_communes(contexte_module* ctx, const meta_type* t, const void* ancien, const void* nouveau)
{
    if (!(t->flags & TYPE_COMPOSE)) return;
    meta_vec<meta_attr> parties = bd_type_parties(t);
    for (const meta_attr* p : parties) {
        if (!p->pmtype || !(p->pmtype->flags & TYPE_HANDLE)) continue;
        uint32_t d = uint32_t(p->offset) - parties[0]->offset;
        hmem x, y;
        std::memcpy(&x, static_cast<const uint8_t*>(ancien) + d, sizeof x);
        std::memcpy(&y, static_cast<const uint8_t*>(nouveau) + d, sizeof y);
        if (x && x == y) mm_decr_refc(ctx, y);
    }
}

} // namespace

namespace {

/* A write outside a named transaction reaches only an attribute kept out of
** the transactions; refused, its value is still consumed. */
void verifier_etat(bd_base* base, const meta_attr* a, bd_valeur* v)
{
    if (bd_changement_permis(base)) return;
    if (base->trans_etat != BD_ETAT_ECHEC && (a->flags & ATTR_NON_TRANSACTIONNE)) return;
    consommer(base->ctx, a->pmtype, v);
    bd_changement_refuser(base, a->nom);
}

} // namespace

namespace {

/* The value record of the write that bdut_modifier_si_nul sent through the
** trap: the handler, reached through whatever hooks chain to it, writes that
** record only over a null.  Another write made meanwhile (a hook's own) has
** another record and is an ordinary one.  A plain global, as the trigger
** chains are: every write looks at it, and a thread-local costs a call
** into the loader from a shared library. */
const bd_valeur* g_si_nul = nullptr;

/* The slot of an attribute whose value is stored as it is in its own slot
** (no link, no value object, no part of another, not dynamic), or 0: the
** write of such a value reads and writes one slot of one object. */
db_objet slot_simple(bd_base* base, const meta_attr* a)
{
    if ((a->sequence & (SEQ_SANS_DONNEE | SEQ_LIEN)) || (a->pmtype->flags & TYPE_LONG)) return 0;
    return bd_slot_de(base, a);
}

/* The occurrence's own object as the level of `a`, seen by db_obj_voir:
** bd_lire_niveau's common case, which it would answer the same way. */
bool vue_niveau(bd_base* base, const ii* occ, const meta_attr* a, db_obj_vue* vue)
{
    data_base_switch(base);
    const meta_comp* comp = a->pmcomp;
    return !ii_est_nul(occ) && comp && lien_de(base) && db_obj_voir(base->bd, occ->objet, vue) &&
           bd_vue_de_concept(base, *vue, comp);
}

} // namespace

bool bd_est_niveau(bd_base* base, db_objet objet, const meta_comp* destination)
{
    db_obj_vue vue;
    return objet && db_obj_voir(base->bd, objet, &vue) && bd_vue_de_concept(base, vue, destination);
}

void ph_bd_modifier(bd_base* base, const ii* occ, const meta_attr* a, bd_valeur* v)
{
    contexte_module* ctx = base->ctx;
    const bool si_nul = g_si_nul == v;
    if (si_nul) g_si_nul = nullptr;
    verifier_etat(base, a, v);
    bd_trans_ouvrir(base);
    if (a->pmcomposante) {
        ecrire_partie(base, occ, a, v);
        return;
    }
    bool nul = v->flags & BD_VAL_NUL;
    bool lien = a->sequence & SEQ_LIEN;
    const meta_comp* destination = lien && a->pmdir ? a->pmdir->pmcomp_dest : nullptr;
    if (!nul && lien && destination && bd_contexte_de(ctx)->chargement) {
        /* The image loader drops links to occurrences of the wrong concept. */
        db_objet c;
        std::memcpy(&c, bd_val(v), sizeof c);
        if (bd_comp_objet(base, c) != destination) return;
    }
    v->type = a->pmtype;
    if (!nul && v->type->define == DEF_BOOL) {
        uint32_t b;
        std::memcpy(&b, bd_val(v), sizeof b);
        if (b > 1) {
            b = 1;
            std::memcpy(bd_val(v), &b, sizeof b);
        }
    }
    /* The level is found and its old value read in one resolution: the
    ** read path's, which raises as the level walk does when there is none. */
    db_objet niveau = 0;
    db_slot_garde garde;
    db_objet slot = slot_simple(base, a);
    bool ancien = false;
    /* A write to an occurrence the transaction has deleted, or a link to
    ** one, would be kept by an object that is gone: its value freed with the
    ** object without being let go, its link naming a dead handle once
    ** committed.  Refused here, as a write to an occurrence without the
    ** attribute's level is, the value is still consumed. */
    try {
        if (db_obj_vue vue; slot && vue_niveau(base, occ, a, &vue)) {
            /* The level read's common case, its guard keeping what the write needs. */
            niveau = occ->objet;
            ancien = db_slot_get_vue_ecriture(base->bd, slot, niveau, vue, bd_val_ancien(v), &garde) != 0;
        } else {
            ancien = bd_lire_niveau(base, occ, a, bd_val_ancien(v), &niveau, slot ? &garde : nullptr);
            /* A live level is seen by the view above; only this way meets a deleted one. */
            if (bd_obj_statut(base->bd, niveau) == STATUT_DETRUIT)
                raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a change to an occurrence deleted in this transaction", a->nom);
        }
        if (!nul && lien && destination) {
            db_objet objet;
            std::memcpy(&objet, bd_val(v), sizeof objet);
            if (!bd_est_niveau(base, objet, destination)) {
                ii c{};
                ii_poser(&c, objet);
                bdut_get_ii_hier(base, &c, destination, &c);
                std::memcpy(bd_val(v), &c.objet, sizeof c.objet);
                if (bd_obj_statut(base->bd, c.objet) == STATUT_DETRUIT) {
                    /* The loader drops a link it cannot keep, as it drops one to the wrong concept. */
                    if (bd_contexte_de(ctx)->chargement) return;
                    raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a link to an occurrence deleted in this transaction", a->nom);
                }
            }
        }
    } catch (const erreur_qor&) {
        consommer(ctx, v->type, v);
        throw;
    }
    v->flags = ancien ? (v->flags & ~BD_VAL_ANCIEN_NUL) : (v->flags | BD_VAL_ANCIEN_NUL);
    /* bd_valeurs_egales with its null cases answered before the values'
    ** addresses are worked out: most writes are defaults over a null. */
    if ((si_nul && ancien) ||
        (ancien != nul && (nul || bd_valeurs_egales_non_nulles(ctx, v->type, bd_val_ancien(v), bd_val(v))))) {
        v->flags &= ~BD_VAL_CHANGE;
        /* Nothing takes the value over. */
        consommer(ctx, v->type, v);
        return;
    }
    v->flags |= BD_VAL_CHANGE;
    if (ancien && !nul) refs_communes(ctx, v->type, bd_val_ancien(v), bd_val(v));
    if (slot) {
        /* Most writes: the slot, stored value and level are known already,
        ** and bd_ecrire_slot's other cases cannot apply. */
        if (!nul && bd_contexte_de(ctx)->lecture) bd_charger_noter(base, niveau, a);
        db_slot_put_garde(base->bd, slot, niveau, nul ? nullptr : bd_val(v), garde);
        return;
    }
    /* A reference to one: the level read gave what the slot holds (nothing
    ** when it read no value of a live object), so the write need not read
    ** it again to let the old partner go. */
    bool reference = lien && (a->sequence & SEQ_MAX_1) && !bd_attr_est_dynamique(a);
    if (reference && ancien) std::memcpy(&garde.reference, bd_val_ancien(v), sizeof garde.reference);
    else if (reference && bd_obj_vivant(base->bd, niveau)) garde.reference = 0;
    bd_ecrire_slot(base, niveau, a, nul ? nullptr : bd_val(v), &garde);
}

void bdut_modifier_si_nul(bd_base* base, const ii* occ, const meta_attr* a, bd_valeur* v)
{
    /* Only a value stored whole in a slot of its own is read and written
    ** in one resolution; a part, a link, a long or dynamic value is looked
    ** at first, as any caller would. */
    data_base_switch(base);
    if (ii_est_nul(occ) || !slot_simple(base, a) || a->pmcomposante) {
        if (bdut_is_null(base, occ, a)) {
            bdut_modifier(base, occ, a, v);
            return;
        }
        consommer(base->ctx, v->type, v);
        v->flags &= ~BD_VAL_CHANGE;
        return;
    }
    struct requete {
        const bd_valeur* avant = g_si_nul;
        ~requete() { g_si_nul = avant; }
    } r;
    g_si_nul = v;
    bdut_modifier(base, occ, a, v);
}

uint32_t bd_put(bd_base* base, db_objet objet, const meta_attr* a, const void* octets)
{
    data_base_switch(base);
    bool nommee = base->trans_etat >= BD_ETAT_NOMMEE && base->trans_etat <= BD_ETAT_VALIDATION;
    if (!nommee && !(a->flags & ATTR_NON_TRANSACTIONNE)) return 0;
    return bd_ecrire_slot(base, objet, a, octets);
}
