/*
** repository/api/bd_nav_udf.cpp  --  user-defined fields: definitions by name, values by occurrence
**
** A definition names a field of a concept in a project; a value occurrence
** holds one field's value for one occurrence.  Both are found through the
** index of their semantic key, one lookup each, since screens and the
** generators read them occurrence by occurrence.
**
** Interface (bd.h):  bd_cu_find_from_nom, bd_cu_get_valeur, bd_cu_set_valeur
** Calls:  bdut_find.cpp, bdut_acces.cpp, lookups
*/
#include "repository/api/bd_occ_int.h"

#include "platform/base/erreur.h"

#include <cstring>

namespace {

const meta_coll* cle_semantique(contexte_module* ctx, const meta_comp* comp)
{
    return comp ? bd_find_pmcoll_type_ordre(ctx, comp, 1, 2) : nullptr;
}

/* The value occurrence of (definition, occurrence), or null. */
bool valeur_de(bd_base* base, const ii* occ, const ii* definition, ii* sortie)
{
    const meta_coll* coll = cle_semantique(base->ctx, base->pm.val_car_cplt);
    if (!coll || ii_est_nul(definition) || ii_est_nul(occ)) {
        ii_poser(sortie, 0);
        return false;
    }
    return bdut_find_in_index(base, definition, coll, sortie, occ) != 0;
}

void ecrire(bd_base* base, const ii* occ, const meta_attr* a, bd_valeur v)
{
    bdut_modifier(base, occ, a, &v);
}

} // namespace

uint32_t bd_cu_find_from_nom(bd_base* base, const ii* proprietaire, const meta_comp* comp, const bd_valeur* nom,
                             ii* sortie, uint32_t creer)
{
    data_base_switch(base);
    contexte_module* ctx = base->ctx;
    const meta_comp* def = base->pm.caracter_cplt;
    const meta_coll* coll = cle_semantique(ctx, def);
    ii_poser(sortie, 0);
    if (!coll || !comp) return 0;
    uint32_t numero = comp->numero;
    if (bdut_find_in_index(base, proprietaire, coll, sortie, &numero, (nom->flags & BD_VAL_NUL) ? nullptr : bd_val(nom)))
        return 1;
    if (!creer) return 0;
    /* The three key attributes, in key order: owner, concept, name. */
    const meta_attr* attrs[3] = {};
    uint32_t n = 0;
    for (const meta_attr_coll* m : coll->ppmattr_coll)
        if (m->pmattr && n < 3) attrs[n++] = m->pmattr;
    if (n != 3) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "the user-defined field's key is not (owner, concept, name)");
    bdut_add(base, sortie, def);
    ecrire(base, sortie, attrs[0], bd_valeur_lien(attrs[0], proprietaire));
    bd_valeur no{};
    no.type = attrs[1]->pmtype;
    std::memcpy(bd_val(&no), &numero, sizeof numero);
    ecrire(base, sortie, attrs[1], no);
    bd_valeur copie = *nom;
    copie.type = attrs[2]->pmtype;
    bd_mem_incr_decr(ctx, &copie, 1);
    ecrire(base, sortie, attrs[2], copie);
    return 1;
}

uint32_t bd_cu_get_valeur(bd_base* base, const ii* occ, const ii* definition, bd_valeur* sortie)
{
    data_base_switch(base);
    const meta_attr* valeur = base->pm.valeur;
    sortie->flags |= BD_VAL_NUL;
    if (valeur) sortie->type = valeur->pmtype;
    ii v{};
    if (!valeur || !valeur_de(base, occ, definition, &v)) return 0;
    return (bdut_consulter(base, &v, valeur, sortie) & BD_VAL_NUL) ? 0 : 1;
}

void bd_cu_set_valeur(bd_base* base, const ii* occ, const ii* definition, bd_valeur* valeur)
{
    data_base_switch(base);
    const bd_base_pm& pm = base->pm;
    if (!pm.val_car_cplt || !pm.valeur || !pm.le_caracter_cplt || !pm.le_choix)
        raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION, "the meta-model has no user-defined field values");
    ii v{};
    bool existe = valeur_de(base, occ, definition, &v);
    if (valeur->flags & BD_VAL_NUL) {
        if (existe) bdut_detruire(base, &v);
        return;
    }
    if (!existe) {
        bdut_add(base, &v, pm.val_car_cplt);
        /* Its owner is the definition's: the project both belong to. */
        const meta_attr* etoile = pm.caracter_cplt ? pm.caracter_cplt->pmetoile : nullptr;
        ii proprio{};
        if (etoile) bdut_join(base, definition, etoile, &proprio);
        if (pm.val_car_cplt->pmetoile) ecrire(base, &v, pm.val_car_cplt->pmetoile, bd_valeur_lien(pm.val_car_cplt->pmetoile, &proprio));
        ecrire(base, &v, pm.le_caracter_cplt, bd_valeur_lien(pm.le_caracter_cplt, definition));
        ecrire(base, &v, pm.le_choix, bd_valeur_lien(pm.le_choix, occ));
    }
    bdut_modifier(base, &v, pm.valeur, valeur);
}
