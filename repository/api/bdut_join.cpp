/*
** repository/api/bdut_join.cpp  --  following a link, and counting what an occurrence is linked to
**
** bdut_join is, after bdut_consulter, the most used call of the system: one
** level check and one slot read for a link to one, the first step of an
** engine walk for a link to many.
**
** Interface (bd.h):  bdut_join, bdut_nb_voisins
** Calls:  bdut_hier.cpp, ii_enum.cpp, ph_bd_lire.cpp, repository/store (slots)
*/
#include "repository/api/bd_attr_int.h"
#include "repository/api/ii_enum_int.h"

#include "platform/base/erreur.h"

namespace {

/* The occurrence's own object when it is the level of `comp`, seen by
** db_obj_voir (a view found proves it alive) and known as that concept's
** object: the level walk's answer in its common case, without the walk and
** a second look at the object's status.  0 leaves it to the walk. */
db_objet niveau_propre(bd_base* base, db_contexte* ctx, const ii* occ, const meta_comp* comp)
{
    db_obj_vue vue;
    if (!comp || !lien_de(base) || !db_obj_voir(ctx, occ->objet, &vue)) return 0;
    return bd_vue_de_concept(base, vue, comp) ? occ->objet : 0;
}

} // namespace

uint32_t bdut_join(bd_base* base, const ii* occ, const void* lien, ii* sortie)
{
    data_base_switch(base);
    if (ii_est_nul(occ)) {
        ii_poser(sortie, 0);
        return 0;
    }
    bd_attribut r = lien ? bd_attribut_resoudre(base, occ, lien) : bd_attribut{};
    if (!r.attr) raise_erreur_avec_msg(base->ctx, BD_ERR_ATTRIBUT, "no such link on the occurrence's concept");
    db_objet cible = 0;
    if (r.attr->sequence & SEQ_MAX_1) {
        if (!bd_lire_niveau(base, occ, r.attr, &cible, nullptr)) cible = 0;
    } else {
        db_contexte* ctx = bd_trans_ouvrir(base);
        db_objet niveau = niveau_propre(base, ctx, occ, r.attr->pmcomp);
        if (!niveau) {
            ii n;
            bdut_get_ii_hier(base, occ, r.attr->pmcomp, &n);
            niveau = n.objet;
        }
        cible = ii_enum_premier(base, bd_slot_de(base, r.attr), niveau);
    }
    ii_poser(sortie, cible);
    return cible ? 1 : 0;
}

void bdut_nb_voisins(bd_base* base, const ii* occ, const void* attribut_ou_comp, uint32_t* nb)
{
    data_base_switch(base);
    *nb = 0;
    if (is_good_pm(base->ctx, attribut_ou_comp, MC_comp)) {
        /* As the concept's enumeration walks them. */
        ii_enum e;
        ii r{};
        ii_enum_debut(base, &e, II_ENUM_COMP, occ, attribut_ou_comp, &r);
        uint32_t n = 0;
        while (ii_enum_suivant(&e)) ++n;
        ii_enum_fin(&e);
        *nb = n;
        return;
    }
    if (ii_est_nul(occ)) return;
    bd_attribut r = bd_attribut_resoudre(base, occ, attribut_ou_comp);
    if (!r.attr) raise_erreur_avec_msg(base->ctx, BD_ERR_ATTRIBUT, "no such link on the occurrence's concept");
    db_contexte* ctx = bd_trans_ouvrir(base);
    db_objet niveau = niveau_propre(base, ctx, occ, r.attr->pmcomp);
    if (!niveau) {
        ii n;
        bdut_get_ii_hier(base, occ, r.attr->pmcomp, &n);
        if (!bd_obj_vivant(ctx, n.objet)) return;
        niveau = n.objet;
    }
    db_objet slot = bd_slot_de(base, r.attr);
    if (slot) *nb = db_slot_get_nb(ctx, slot, niveau);
}
