/*
** repository/api/bdut_acces.cpp  --  occurrence access: the exports that go through the traps, and the small queries
**
** bdut_consulter and bdut_modifier are the most used calls of the system:
** each makes its database current, resolves its attribute argument and
** makes one indirect call through the trap's current handler, so that a
** caller's hook sees the operation and chains to the physical layer.
**
** Interface (bd.h):  bdut_add, bdut_detruire, bdut_consulter, bdut_modifier,
**     bdut_is_chunk, bdut_get_chunk, bdut_is_chunk2, bdut_is_null, bdut_is_foreign,
**     bd_pii_existe, bd_get_ts, ii_to_pmcomp, ii_to_db, bd_is_descendent_of, bd_pii_rlock
** Calls:  the traps, ph_bd_*.cpp, calc_attr.cpp, repository/store (objects, read locks)
*/
#include "repository/api/bd_occ_int.h"

#include "platform/base/erreur.h"

#include <cstring>

namespace {

/* Inline in the exports below, the most used calls of the system: a frame
** of its own cost as much as its two tests. */
[[gnu::always_inline]] inline bd_attribut resoudre(bd_base* base, const ii* occ, const void* attribut)
{
    if (!attribut) raise_erreur_avec_msg(base->ctx, BD_ERR_ATTRIBUT, "no attribute given");
    bd_attribut r = bd_attribut_resoudre(base, occ, attribut);
    if (!r.attr && !r.calc) raise_erreur_avec_msg(base->ctx, BD_ERR_ATTRIBUT, "the concept has no such attribute");
    return r;
}

} // namespace

void bdut_add(bd_base* base, ii* sortie, const meta_comp* comp)
{
    data_base_switch(base);
    bd_trap<bd_trap_ajouter>(base->ctx, BD_TRAP_AJOUTER)(base, sortie, comp);
}

void bdut_detruire(bd_base* base, const ii* occ)
{
    data_base_switch(base);
    if (ii_est_nul(occ)) return;
    bd_trap<bd_trap_detruire>(base->ctx, BD_TRAP_DETRUIRE)(base, occ);
}

uint32_t bdut_consulter(bd_base* base, const ii* occ, const void* attribut, bd_valeur* v)
{
    data_base_switch(base);
    if (ii_est_nul(occ)) {
        v->flags |= BD_VAL_NUL;
        return v->flags;
    }
    bd_attribut r = resoudre(base, occ, attribut);
    if (r.calc) return calc_consulter(base, occ, r.calc, v);
    return bd_trap<bd_trap_consulter>(base->ctx, BD_TRAP_CONSULTER)(base, occ, r.attr, v);
}

void bdut_modifier(bd_base* base, const ii* occ, const void* attribut, bd_valeur* v)
{
    data_base_switch(base);
    bd_attribut r = resoudre(base, occ, attribut);
    if (r.calc) {
        calc_modifier(base, occ, r.calc, v);
        return;
    }
    bd_trap<bd_trap_modifier>(base->ctx, BD_TRAP_MODIFIER)(base, occ, r.attr, v);
}

uint32_t bdut_is_chunk(bd_base* base, const ii* occ)
{
    data_base_switch(base);
    if (ii_est_nul(occ)) return 0;
    return bd_trap<bd_trap_is_chunk>(base->ctx, BD_TRAP_IS_CHUNK)(base, occ);
}

void bdut_get_chunk(bd_base* base, const ii* occ, ii* sortie)
{
    data_base_switch(base);
    if (ii_est_nul(occ)) {
        ii_poser(sortie, 0);
        return;
    }
    bd_trap<bd_trap_get_chunk>(base->ctx, BD_TRAP_GET_CHUNK)(base, occ, sortie);
}

uint32_t bdut_is_chunk2(bd_base* base, const ii* occ)
{
    ii chunk{};
    bdut_get_chunk(base, occ, &chunk);
    return bdut_is_chunk(base, &chunk);
}

uint32_t bdut_is_null(bd_base* base, const ii* occ, const void* attribut)
{
    data_base_switch(base);
    if (ii_est_nul(occ)) return 1;
    bd_attribut r = resoudre(base, occ, attribut);
    if (r.calc) {
        bd_valeur v{};
        calc_consulter(base, occ, r.calc, &v);
        bd_mem_incr_decr(base->ctx, &v, 0);
        return (v.flags & BD_VAL_NUL) ? 1 : 0;
    }
    /* The physical read of ph_bd_is_null, into scratch bytes that nobody
    ** sees (room for the one value read): no value record to fill, clear
    ** and drop. */
    alignas(8) uint8_t octets[BD_LONGUEUR_MAX];
    return bd_lire_niveau(base, occ, r.attr, octets, nullptr) ? 0 : 1;
}

uint32_t bdut_is_foreign(bd_base* base, const ii* occ)
{
    data_base_switch(base);
    if (ii_est_nul(occ)) return 1;
    db_contexte* ctx = bd_trans_ouvrir(base);
    if (!db_est_objet(ctx, occ->objet)) return 0;
    return db_pf_delta(db_obj_pfns(ctx, occ->objet)) && db_vob_non_charge(ctx, occ->objet) ? 1 : 0;
}

uint32_t bd_pii_existe(bd_base* base, const ii* occ)
{
    data_base_switch(base);
    if (ii_est_nul(occ)) return 0;
    db_contexte* ctx = bd_trans_ouvrir(base);
    /* The object db_obj_voir saw last, nothing changed since (a behaviour
    ** asks after reading it): a view is found only of a live object, whose
    ** status is that of the version it reads. */
    const db_vue_memo& m = db_vue_derniere;
    if (m.obj == occ->objet && m.generation == db_generation && m.ctx == ctx && m.trans == ctx->trans_courante &&
        m.v.versionne)
        return 1;
    const mo_tas* tas = ctx->tas;
    if ((occ->objet >> tas->nb_bits) >= tas->nb_sub_cur)
        raise_erreur_avec_msg(base->ctx, BD_ERR_OBJET_INCONNU, "the engine holds no such object");
    /* A freed entry, or one that no longer leads to a handler table. */
    if (!db_est_objet(ctx, occ->objet) || db_obj_pfns(ctx, occ->objet)->marqueur != DB_PFNS_MARQUEUR) return 0;
    /* A version, or a version's record, lives but is no occurrence. */
    return db_est_tete(ctx, occ->objet) && bd_obj_vivant(ctx, occ->objet) ? 1 : 0;
}

uint64_t bd_get_ts(bd_base* base, const ii* occ)
{
    data_base_switch(base);
    if (ii_est_nul(occ)) return 0;
    db_contexte* ctx = bd_trans_ouvrir(base);
    const meta_comp* comp = bd_comp_objet(base, occ->objet);
    uint8_t octets[BD_LONGUEUR_MAX] = {};
    if (!comp || !comp->pmcle || !bd_lire(base, ctx, occ->objet, comp->pmcle, octets)) return 0;
    uint64_t ts;
    std::memcpy(&ts, octets, sizeof ts);
    return ts;
}

const meta_comp* ii_to_pmcomp(bd_base* base, db_objet objet)
{
    data_base_switch(base);
    return bd_comp_objet(base, objet);
}

bd_base* ii_to_db(contexte_module* ctx, db_objet objet)
{
    bd_base* courante = data_base_courante(ctx);
    if (courante && bd_comp_objet(courante, objet)) return courante;
    for (uint32_t i = 0; i < data_base_nb(ctx); ++i) {
        bd_base* b = data_base_de(ctx, i);
        if (b != courante && bd_comp_objet(b, objet)) return b;
    }
    return nullptr;
}

uint32_t bd_is_descendent_of(bd_base* base, const meta_comp* comp, const meta_comp* ancetre)
{
    data_base_switch(base);
    return uint32_t(bd_pmcomp_is_under_pmc2(base->ctx, comp, ancetre));
}

void bd_pii_rlock(bd_base* base, const ii* occ)
{
    data_base_switch(base);
    if (ii_est_nul(occ)) return;
    db_contexte* ctx = bd_trans_ouvrir(base);
    if (!db_est_objet(ctx, occ->objet)) return;
    db_rlock_prendre(ctx, db_obj_rlock_cible(ctx, occ->objet, 0), ctx->trans_courante);
}
