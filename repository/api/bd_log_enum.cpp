/*
** repository/api/bd_log_enum.cpp  --  the log of the current transaction, in repository terms
**
** Triggers, the validation and the notification walk what a transaction
** changed: its changed record versions, then each one's changed slots.
** Every user action walks its own few changes; an import walks tens of
** thousands once per trigger pass, so a step costs one version and, for
** attributes, a look through the concept's attributes for the slot.
**
** Interface (bd.h):  bd_log_enum_debut, bd_log_enum_suivant, bd_log_enum_fin,
**                    bd_log_enum_attr_debut, bd_log_enum_attr_begin,
**                    bd_log_enum_attr_suivant, bd_log_enum_attr_fin
** Calls:  repository/store (versions, content enumeration, binding), vq (chunk table),
**         bd_log_consulter_pii
*/
#include "repository/api/bd.h"
#include "repository/api/bd_log_int.h"
#include "repository/api/bd_occ_int.h"
#include "repository/store/db_corps.h"
#include "repository/store/db_trans.h"
#include "repository/store/meta_lier.h"
#include "repository/store/vq.h"


namespace {

constexpr uint16_t SEQ_SANS_CLE = 0x04;
constexpr uint16_t SEQ_MAX_1 = 0x20;

db_corps_dob* dob(db_contexte* ctx, db_objet v) { return db_brut<db_corps_dob>(ctx, v); }

db_objet premiere(db_contexte* ctx, bool zombies)
{
    if (ctx->trans_courante == ctx->trans_racine) return 0;
    auto* t = db_brut<db_corps_trans>(ctx, ctx->trans_courante);
    return zombies ? t->hnext_zombie_in_trans : t->hnext_dob_in_trans;
}

/* Drops the references a value record handed to the walk's caller: its
** value's and its old value's. */
void rendre_valeur(contexte_module* ctx, bd_valeur* v)
{
    if (!v->type) return;
    bd_valeur ancienne{};
    bd_new_from_old(ctx, &ancienne, v);
    bd_mem_incr_decr(ctx, v, 0);
    bd_mem_incr_decr(ctx, &ancienne, 0);
    v->type = nullptr;
}

/* 1 when the occurrence is a project (or a diagram's model) that the chunk
** table does not hold, while a commit runs. */
uint32_t chunk_absent(bd_base* base, const bd_log_enum* e)
{
    if (base->trans_etat != BD_ETAT_COMMIT || e->comp != base->pm.projet) return 0;
    return vq_chunk_index(base->racine, e->occurrence.objet) == DB_FIN ? 1 : 0;
}

/* The attribute at `i` of the concept when the level changed its slot and
** it is the first attribute of that slot; links without key partner only
** where asked (single-valued ones once the triggers run nested, or later). */
bool attribut_change(bd_log_enum* e, uint32_t i, bool uniques)
{
    const meta_lien* l = e->base->lien;
    const meta_attr* a = e->comp->ppmattr[i];
    if (!a->tool_filter || a->idb_slot >= l->nb_slots) return false;
    db_objet slot = l->slots[a->idb_slot];
    if (!slot || !db_vob_bit_lire(e->ctx, e->occurrence.objet, slot, 0)) return false;
    if ((a->sequence & SEQ_SANS_CLE) && !(uniques && (a->sequence & SEQ_MAX_1))) return false;
    for (uint32_t j = 0; j < i; ++j) {
        const meta_attr* b = e->comp->ppmattr[j];
        if (b->tool_filter && b->idb_slot < l->nb_slots && l->slots[b->idb_slot] == slot) return false;
    }
    return true;
}

void fermer_attr(bd_log_enum* e)
{
    e->attr_ouvert = 0;
    rendre_valeur(e->base->ctx, &e->valeur);
}

} // namespace

void bd_log_enum_debut(bd_base* base, bd_log_enum* e)
{
    data_base_switch(base);
    *e = bd_log_enum{};
    e->base = base;
    e->ctx = bd_log_ctx_journal(base);
    e->suivante = premiere(e->ctx, false);
}

uint32_t bd_log_enum_suivant(bd_log_enum* e)
{
    bd_base* base = e->base;
    db_contexte* ctx = e->ctx;
    fermer_attr(e);
    for (;;) {
        db_objet v = e->suivante;
        if (!v) {
            if (e->zombies) return 0;
            e->zombies = 1;
            e->suivante = premiere(ctx, true);
            continue;
        }
        e->suivante = dob(ctx, v)->hnext_in_trans;
        db_objet tete = dob(ctx, v)->hvob;
        if (db_vob_non_charge(ctx, tete)) continue;
        const meta_comp* comp = bd_comp_objet(base, tete);
        if (!comp) continue;
        uint32_t moteur = e->zombies ? uint32_t(BD_MOTEUR_DETRUIT) : dob(ctx, v)->status;
        uint32_t statut;
        switch (moteur) {
        case BD_MOTEUR_CREE: statut = BD_STATUT_CREE; break;
        case BD_MOTEUR_CHANGE:
            if (bd_obj_vivant(bd_log_ctx_avant(base), tete)) {
                statut = BD_STATUT_MODIFIE;
            } else {
                statut = BD_STATUT_CREE;
                moteur = BD_MOTEUR_CHANGE_NOUVEAU;
            }
            break;
        case BD_MOTEUR_DETRUIT: statut = BD_STATUT_DETRUIT; break;
        default: continue;
        }
        e->version = v;
        e->occurrence = ii{};
        ii_poser(&e->occurrence, tete);
        e->comp = comp;
        e->statut = statut;
        e->statut_moteur = moteur;
        e->chunk_absent = chunk_absent(base, e);
        return 1;
    }
}

void bd_log_enum_fin(bd_log_enum* e)
{
    fermer_attr(e);
    e->suivante = 0;
    e->version = 0;
}

void bd_log_enum_attr_debut(bd_log_enum* e)
{
    fermer_attr(e);
    e->attribut = nullptr;
    e->indice = 0;
    /* A level that created and destroyed an occurrence kept none of its values. */
    if (!e->version || e->zombies || !e->comp || !e->base->lien) return;
    e->attr_ouvert = 1;
}

void bd_log_enum_attr_begin(bd_base* base, bd_log_enum* e, const ii* occ)
{
    data_base_switch(base);
    *e = bd_log_enum{};
    e->base = base;
    e->ctx = bd_log_ctx_journal(base);
    if (ii_est_nul(occ)) return;
    e->occurrence = *occ;
    e->comp = bd_comp_objet(base, occ->objet);
    db_objet v = db_objet(db_obj_get_rel(e->ctx, occ->objet, 1));
    if (!v || e->ctx->trans_courante == e->ctx->trans_racine) return;
    e->version = v;
    e->statut_moteur = dob(e->ctx, v)->status;
    e->statut = bd_log_statut_de(base, e->ctx, occ->objet);
    bd_log_enum_attr_debut(e);
}

uint32_t bd_log_enum_attr_suivant(bd_log_enum* e)
{
    bd_base* base = e->base;
    rendre_valeur(base->ctx, &e->valeur);
    if (!e->attr_ouvert) return 0;
    bool uniques = (base->trans_etat == BD_ETAT_TRIGGERS && base->trans_profondeur > 0) ||
                   (base->trans_etat >= BD_ETAT_VALIDATION && base->trans_etat <= BD_ETAT_ECHEC);
    uint32_t nb = e->comp->ppmattr.nb();
    while (e->indice < nb) {
        uint32_t i = e->indice++;
        if (!attribut_change(e, i, uniques)) continue;
        e->attribut = e->comp->ppmattr[i];
        e->valeur = bd_valeur{};
        bd_log_consulter_pii(base, &e->occurrence, e->attribut, &e->valeur);
        return 1;
    }
    e->attr_ouvert = 0;
    return 0;
}

void bd_log_enum_attr_fin(bd_log_enum* e)
{
    fermer_attr(e);
}
