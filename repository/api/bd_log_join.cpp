/*
** repository/api/bd_log_join.cpp  --  the targets a link lost in the current transaction
**
** Triggers that keep derived data ask which occurrences left a link: the
** link's targets before the transaction, each checked against the link or
** its reverse now.  A few targets per call; the targets before are walked
** by an engine enumeration in the state before the transaction.
**
** Interface (bd.h):  bd_log_join_debut, bd_log_join_suivant, bd_log_join_fin
** Calls:  bd_occ (levels, attribute arguments), repository/store (slots, enumerators)
*/
#include "repository/api/bd.h"
#include "repository/api/bd_log_int.h"
#include "repository/api/bd_occ_int.h"

namespace {

db_objet lire_cible(db_contexte* ctx, db_objet slot, db_objet obj)
{
    db_objet c = 0;
    if (!slot || !bd_obj_vivant(ctx, obj)) return 0;
    return db_slot_get(ctx, slot, obj, &c) ? c : 0;
}

} // namespace

void bd_log_join_debut(bd_base* base, bd_log_join* j, const ii* occ, const void* lien, ii* resultat)
{
    *j = bd_log_join{};
    j->base = base;
    j->resultat = resultat;
    j->fini = 1;
    db_contexte* ctx = bd_trans_ouvrir(base);
    if (ii_est_nul(occ)) return;
    const meta_attr* a = bd_attribut_resoudre(base, occ, lien).attr;
    if (!a || !(a->sequence & SEQ_LIEN)) return;
    ii niveau{};
    bdut_get_ii_hier(base, occ, a->pmcomp, &niveau);
    j->objet = niveau.objet;
    j->lien = a;
    j->slot = bd_slot_de(base, a);
    const meta_dir* retour = a->pmdir ? a->pmdir->pmdir_dest : nullptr;
    j->slot_retour = retour ? bd_slot_de(base, retour->pmattr) : 0;
    db_contexte* avant = bd_log_ctx_avant(base);
    /* An occurrence the transaction made lost nothing. */
    if (!j->slot || !bd_obj_vivant(avant, j->objet) || ctx == avant) return;
    j->fini = 0;
    if (!(a->sequence & SEQ_MAX_1)) j->enumerateur = db_slot_venum_debut(avant, j->slot, j->objet, &j->cellule);
}

uint32_t bd_log_join_suivant(bd_log_join* j)
{
    if (j->fini) return 0;
    bd_base* base = j->base;
    db_contexte* ctx = base->bd;
    db_contexte* avant = bd_log_ctx_avant(base);
    if (!j->enumerateur) {
        j->fini = 1;
        db_objet ancienne = lire_cible(avant, j->slot, j->objet);
        if (!ancienne) return 0;
        if (bd_obj_vivant(ctx, ancienne) && lire_cible(ctx, j->slot, j->objet) == ancienne) return 0;
        ii_poser(j->resultat, ancienne);
        return 1;
    }
    while (db_enum_suivant(avant, j->enumerateur)) {
        db_objet ancienne = j->cellule;
        if (bd_obj_vivant(ctx, ancienne) && j->slot_retour && lire_cible(ctx, j->slot_retour, ancienne) == j->objet)
            continue;
        ii_poser(j->resultat, ancienne);
        return 1;
    }
    bd_log_join_fin(j);
    return 0;
}

void bd_log_join_fin(bd_log_join* j)
{
    if (j->enumerateur) db_enum_fin(bd_log_ctx_avant(j->base), j->enumerateur);
    j->enumerateur = 0;
    j->fini = 1;
}
