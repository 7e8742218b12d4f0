/*
** repository/api/bdut_hier.cpp  --  the levels of a specialisation hierarchy
**
** An occurrence of a specialised concept is one engine object per level,
** each tied to the next more general one by the first link of its semantic
** key.  Every attribute read and write asks for the level of the
** attribute's concept; that is the occurrence itself almost always, which
** costs one class lookup; otherwise a walk of at most four links.
**
** Interface (bd.h):  bdut_get_ii_hier, bdut_get_ii_hier2, bd_get_ii_leaf, bdut_add_hier
** Calls:  lookups (semantic keys), bd_occ.cpp, ph_bd_lire.cpp, the traps of bdut_acces.cpp,
**         bd_ecrire_slot and bd_est_niveau (the links of a new occurrence's levels)
*/
#include "repository/api/bd_attr_int.h"
#include "repository/api/bd_occ_int.h"

#include "platform/base/erreur.h"

namespace {

constexpr uint32_t PROFONDEUR_MAX = 4;

/* The link from a concept to its next more general level: the first
** attribute of its semantic key, when its direction has a direction
** collection.  Null for a most general concept. */
const meta_attr* lien_general(contexte_module* ctx, const meta_comp* comp)
{
    if (!comp) return nullptr;
    const meta_coll* cle = bd_find_pmcoll_type_ordre(ctx, comp, 1, 2);
    if (!cle || !cle->ppmattr_coll.nb()) return nullptr;
    const meta_attr* a = cle->ppmattr_coll[0]->pmattr;
    return a && a->pmdir && a->pmdir->pmcoll_dir && a->pmdir->pmcomp_dest ? a : nullptr;
}

[[noreturn]] void trop_profond(contexte_module* ctx)
{
    raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a specialisation hierarchy deeper than four levels");
}

db_objet lire_lien(bd_base* base, db_contexte* ctx, db_objet objet, const meta_attr* a)
{
    db_objet v = 0;
    return a && bd_lire(base, ctx, objet, a, &v) ? v : 0;
}

uint32_t nul(ii* sortie)
{
    if (sortie) ii_poser(sortie, 0);
    return 0;
}

uint32_t trouve(ii* sortie, uint32_t flags, db_objet objet)
{
    if (sortie) {
        sortie->flags = flags;
        ii_poser(sortie, objet);
    }
    return 1;
}

/* The link `a` of `objet`, a level of a->pmcomp made just now, set to
** `cible`, as the write trap's own handler sets a link to one over an empty
** slot: without the attribute's resolution, the level walk and the
** comparison with a stored value.  Only while nothing hooks the write trap
** (a hook sees every write), in a named transaction that loads no image,
** over a slot still empty, to a target that is the level of the link's
** destination; false, with nothing written, leaves the write to
** bdut_modifier. */
bool lien_neuf_ecrire(bd_base* base, db_objet objet, const meta_attr* a, db_objet cible)
{
    contexte_module* ctx = base->ctx;
    if (bd_trap_courant(ctx, BD_TRAP_MODIFIER) != bd_trap_fn(&ph_bd_modifier)) return false;
    if (base->trans_etat < BD_ETAT_NOMMEE || base->trans_etat > BD_ETAT_VALIDATION) return false;
    const meta_comp* destination = a->pmdir ? a->pmdir->pmcomp_dest : nullptr;
    if (!destination || !a->pmcomp || a->pmcomposante || !(a->sequence & SEQ_LIEN) || !(a->sequence & SEQ_MAX_1) ||
        bd_attr_est_dynamique(a) || bd_contexte_de(ctx)->chargement || !lien_de(base))
        return false;
    data_base_switch(base);
    db_contexte* bd = bd_trans_ouvrir(base);
    db_objet slot = bd_slot_de(base, a);
    if (!slot || !cible) return false;
    db_obj_vue vue;
    if (!db_obj_voir(bd, objet, &vue) || !bd_vue_de_concept(base, vue, a->pmcomp)) return false;
    db_objet ancien = 0;
    if (db_slot_get_vue(bd, slot, objet, vue, &ancien, nullptr) && ancien) return false;
    if (!bd_est_niveau(base, cible, destination)) return false;
    /* A view found proves the object alive: the write lets go of no old partner. */
    db_slot_garde garde;
    garde.reference = 0;
    bd_ecrire_slot(base, objet, a, &cible, &garde);
    return true;
}

} // namespace

uint32_t bdut_get_ii_hier2(bd_base* base, const ii* occ, const meta_comp* comp, ii* sortie)
{
    contexte_module* ctx = base->ctx;
    data_base_switch(base);
    if (ii_est_nul(occ)) return nul(sortie);
    uint32_t flags = occ->flags;
    db_objet objet = occ->objet;
    bd_trans_ouvrir(base);
    const meta_comp* propre = bd_comp_objet(base, objet);
    if (propre == comp) return trouve(sortie, flags, objet);
    /* An occurrence destroyed in the transaction is followed where it still lives. */
    db_contexte* vu = bd_contexte_vivant(base, objet);
    if (!vu || !propre) return nul(sortie);

    /* Upwards: from the occurrence's concept towards the general ones. */
    const meta_attr* chemin[PROFONDEUR_MAX];
    uint32_t n = 0;
    const meta_comp* c = propre;
    while (c != comp) {
        const meta_attr* a = lien_general(ctx, c);
        if (!a) break;
        if (n == PROFONDEUR_MAX) trop_profond(ctx);
        chemin[n++] = a;
        c = a->pmdir->pmcomp_dest;
    }
    if (c == comp) {
        for (uint32_t i = 0; i < n && objet; ++i) objet = lire_lien(base, vu, objet, chemin[i]);
        return objet ? trouve(sortie, flags, objet) : nul(sortie);
    }

    /* Downwards: from the requested concept up to the occurrence's. */
    const meta_comp* niveaux[PROFONDEUR_MAX];
    n = 0;
    for (c = comp; c != propre;) {
        const meta_attr* a = lien_general(ctx, c);
        if (!a) return nul(sortie);
        if (n == PROFONDEUR_MAX) trop_profond(ctx);
        niveaux[n] = c;
        chemin[n++] = a;
        c = a->pmdir->pmcomp_dest;
    }
    while (n-- > 0) {
        /* The way down is the role its direction collection names. */
        objet = lire_lien(base, vu, objet, chemin[n]->pmdir->pmcoll_dir->pmattr_role);
        if (!objet || bd_comp_objet(base, objet) != niveaux[n]) return nul(sortie);
    }
    return trouve(sortie, flags, objet);
}

uint32_t bdut_get_ii_hier(bd_base* base, const ii* occ, const meta_comp* comp, ii* sortie)
{
    if (!bdut_get_ii_hier2(base, occ, comp, sortie))
        raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION, "the occurrence has no level of that concept",
                              comp ? comp->nom : nullptr);
    return 1;
}

const meta_comp* bd_get_ii_leaf(bd_base* base, const ii* occ, ii* sortie)
{
    data_base_switch(base);
    if (ii_est_nul(occ)) {
        nul(sortie);
        return nullptr;
    }
    bd_trans_ouvrir(base);
    db_objet objet = occ->objet;
    const meta_comp* comp = bd_comp_objet(base, objet);
    if (sortie) trouve(sortie, occ->flags, objet);
    const meta_attr_uniq* le_role = base->pm.uniq_le_role;
    /* Most concepts play no role: the context the links are read in is looked for only to follow one. */
    if (!comp || !le_role || !(comp->flags & COMP_ROLE)) return comp;
    db_contexte* vu = bd_contexte_vivant(base, objet);
    if (!vu) vu = base->racine;
    for (uint32_t i = 0; comp && (comp->flags & COMP_ROLE) && i <= PROFONDEUR_MAX; ++i) {
        const meta_attr* a = bd_find_pmattr_tf(base->ctx, comp, le_role, BD_FILTRE_TOUS);
        db_objet suivant = lire_lien(base, vu, objet, a);
        if (!suivant) break;
        objet = suivant;
        comp = bd_comp_objet(base, objet);
        if (sortie) trouve(sortie, sortie->flags, objet);
    }
    return comp;
}

void bdut_add_hier(bd_base* base, ii* sortie, const meta_comp* comp, const ii* parent)
{
    contexte_module* ctx = base->ctx;
    ii courant{};
    bdut_add(base, &courant, comp);
    *sortie = courant;
    const meta_comp* c = comp;
    for (uint32_t n = 0; c; ++n) {
        if (!ii_est_nul(parent) && c->pmetoile &&
            !lien_neuf_ecrire(base, courant.objet, c->pmetoile, parent->objet)) {
            bd_valeur v = bd_valeur_lien(c->pmetoile, parent);
            bdut_modifier(base, &courant, c->pmetoile, &v);
        }
        const meta_attr* a = lien_general(ctx, c);
        if (!a) break;
        if (n == PROFONDEUR_MAX) trop_profond(ctx);
        ii general{};
        bdut_add(base, &general, a->pmdir->pmcomp_dest);
        if (!lien_neuf_ecrire(base, courant.objet, a, general.objet)) {
            bd_valeur v = bd_valeur_lien(a, &general);
            bdut_modifier(base, &courant, a, &v);
        }
        courant = general;
        c = a->pmdir->pmcomp_dest;
    }
}
