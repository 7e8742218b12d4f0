/*
** repository/api/ph_bd_occ.cpp  --  the physical layer of whole occurrences: creation, destruction, chunks
**
** The library's own handlers of traps 0, 1, 4 and 5, and the installation of
** the whole physical layer (traps 0 to 6, 20 and 28) when the library
** initialises, before any caller hooks them.  A model import creates tens of
** thousands of occurrences, each one engine object, a time stamp and, for a
** project, a link to the database.
**
** Interface (bd.h):  ph_bd_ajouter, ph_bd_detruire, ph_bd_is_chunk, ph_bd_get_chunk, ph_bd_occ_poser
** Interface (bd_image.h):  ph_bd_ajouter_sans_cle
** Calls:  repository/store (objects, links, chunks, time stamps, the chunk table), bd_occ.cpp
*/
#include "repository/api/bd_attr_int.h"
#include "repository/api/bd_image.h"
#include "repository/api/bd_occ_int.h"
#include "repository/store/vq.h"

#include "repository/store/vq.h"

#include "platform/base/erreur.h"

namespace {

/* The project's own end of its link to the database (`le_database`), found
** from the database's end that the binding keeps. */
db_objet slot_le_database(db_contexte* ctx, db_objet les_projet)
{
    db_objet bout = db_rec<db_corps_slot_link_n>(ctx, les_projet)->hlink;
    db_objet autre = bout ? db_rec<db_corps_link>(ctx, bout)->hlink_dest : 0;
    return autre ? db_rec<db_corps_link_1>(ctx, autre)->hslot : 0;
}

/* An occurrence is made or deleted where a write may be. */
void verifier_etat(bd_base* base)
{
    if (!bd_changement_permis(base)) bd_changement_refuser(base, nullptr);
}

} // namespace

namespace {

void ajouter(bd_base* base, ii* sortie, const meta_comp* comp, bd_ts* cle)
{
    verifier_etat(base);
    db_contexte* ctx = bd_trans_ouvrir(base);
    db_objet classe = bd_classe_de(base, comp);
    if (!classe) raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION, "the concept has no class in this database",
                                       comp ? comp->nom : nullptr);
    db_objet objet = db_new(ctx, classe);
    bd_info_oublier(base, objet);
    if (comp->pmcle) {
        bd_ts ts = ts_generer(base->ctx);
        if (cle) *cle = ts;
        else bd_ecrire_slot(base, objet, comp->pmcle, &ts);
    }
    if (!comp->pmetoile) {
        db_objet les_projet = lien_de(base)->les_projet[comp->idb_class];
        db_objet slot = les_projet ? slot_le_database(ctx, les_projet) : 0;
        if (slot) db_slot_put(ctx, slot, objet, &ctx->racine);
    }
    ii_poser(sortie, objet);
}

} // namespace

void ph_bd_ajouter(bd_base* base, ii* sortie, const meta_comp* comp) { ajouter(base, sortie, comp, nullptr); }

void ph_bd_ajouter_sans_cle(bd_base* base, ii* sortie, const meta_comp* comp, bd_ts* cle)
{
    ajouter(base, sortie, comp, cle);
}

void ph_bd_detruire(bd_base* base, const ii* occ)
{
    verifier_etat(base);
    db_contexte* ctx = bd_trans_ouvrir(base);
    /* A handle kept past its occurrence (made in a transaction that was
    ** rolled back, or dropped with the history) may name one of the
    ** engine's own objects since: only an occurrence is released. */
    if (bd_obj_vivant(ctx, occ->objet) && bd_comp_objet(base, occ->objet)) db_obj_release(ctx, occ->objet);
}

uint32_t ph_bd_is_chunk(bd_base* base, const ii* occ)
{
    if (ii_est_nul(occ)) return 0;
    return vq_chunk_index(base->racine, occ->objet) != DB_FIN ? 1 : 0;
}

void ph_bd_get_chunk(bd_base* base, const ii* occ, ii* sortie)
{
    db_contexte* ctx = bd_trans_ouvrir(base);
    db_objet chunk = bd_obj_vivant(ctx, occ->objet) ? db_obj_get_chunk(ctx, occ->objet) : 0;
    /* The engine answers its root for what belongs to no project. */
    if (chunk == ctx->racine) chunk = 0;
    ii_poser(sortie, chunk);
}

void ph_bd_occ_poser(contexte_module* ctx)
{
    bd_trap_poser(ctx, BD_TRAP_AJOUTER, bd_trap_fn(&ph_bd_ajouter));
    bd_trap_poser(ctx, BD_TRAP_CONSULTER, bd_trap_fn(&ph_bd_consulter));
    bd_trap_poser(ctx, BD_TRAP_IS_NULL, bd_trap_fn(&ph_bd_is_null));
    bd_trap_poser(ctx, BD_TRAP_IS_CHUNK, bd_trap_fn(&ph_bd_is_chunk));
    bd_trap_poser(ctx, BD_TRAP_GET_CHUNK, bd_trap_fn(&ph_bd_get_chunk));
    bd_trap_poser(ctx, BD_TRAP_DETRUIRE, bd_trap_fn(&ph_bd_detruire));
    bd_trap_poser(ctx, BD_TRAP_MODIFIER, bd_trap_fn(&ph_bd_modifier));
    bd_trap_poser(ctx, BD_TRAP_DUPL, bd_trap_fn(&bd_bd_dupl));
    bd_trap_poser(ctx, BD_TRAP_LIKE, bd_trap_fn(&bd_bd_like));
}
