/*
** repository/api/repi_udf.cpp  --  user-defined properties: read for templates, written by reverse runs
**
** A property is defined per project for one concept (`caracter_cplt`, keyed
** by the concept's number and the property's name) and holds one value per
** occurrence (`val_car_cplt`, keyed by the definition and the occurrence).
** Templates read one per UDF declaration and occurrence; reverse runs
** write one per property field and row.  Both find their records through
** the keys' indexes.
**
** Interface (repi.h):      repi_get_udf_val
** Interface (repi_int.h):  repi_udf_projet, repi_udf_definition, repi_udf_ecrire
** Calls:                   bdut_join, bdut_find_in_index_indirect, bdut_add_hier,
**                          bdut_consulter, bdut_modifier, bdut_detruire
*/
#include "repository/api/bd_occ_int.h"
#include "repository/api/repi_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <cstring>

namespace {

/* The value record of a text of an identifier type (its handle is the record's). */
bd_valeur ident(contexte_module* ctx, const meta_type* type, const char* texte)
{
    bd_valeur v{};
    v.type = type;
    hmem h = 0;
    str_to_ident(ctx, &h, texte);
    std::memcpy(bd_val(&v), &h, sizeof h);
    if (!h) v.flags = BD_VAL_NUL;
    return v;
}

const meta_attr* attribut(bd_base* db, const meta_comp* comp, const char* nom)
{
    return comp ? bd_pmattr_from_nom_tf(db->ctx, comp, nom, BD_FILTRE_TOUS) : nullptr;
}

/* The value occurrence of a definition for an occurrence, or null. */
bool valeur_trouver(bd_base* db, const ii* definition, const ii* occ, ii* sortie)
{
    const meta_comp* vcc = db->pm.val_car_cplt;
    const meta_coll* cle = vcc ? bd_find_pmcoll_type_ordre(db->ctx, vcc, 1, 2) : nullptr;
    if (!cle || ii_est_nul(definition) || ii_est_nul(occ)) return false;
    const void* cles[] = {occ};
    return bdut_find_in_index_indirect(db, definition, cle, sortie, cles) != 0;
}

} // namespace

void repi_udf_projet(bd_base* db, const ii* occ, ii* projet)
{
    *projet = *occ;
    if (ii_est_nul(occ)) return;
    const meta_comp* c = ii_to_pmcomp(db, occ->objet);
    while (c && c->pmetoile) {
        const meta_attr* etoile = c->pmetoile;
        if (!bdut_join(db, projet, etoile, projet)) return;
        c = etoile->pmdir ? etoile->pmdir->pmcomp_dest : nullptr;
    }
}

int repi_udf_definition(bd_base* db, const ii* projet, const meta_comp* comp, const char* nom, ii* sortie, int creer)
{
    ii_poser(sortie, 0);
    const meta_comp* cc = db->pm.caracter_cplt;
    const meta_coll* cle = cc ? bd_find_pmcoll_type_ordre(db->ctx, cc, 1, 2) : nullptr;
    const meta_attr* a_no = attribut(db, cc, "no_composante");
    const meta_attr* a_nom = attribut(db, cc, "nom");
    if (!cle || !a_no || !a_nom || !comp || ii_est_nul(projet) || !nom || !*nom) return 0;
    uint32_t numero = comp->numero;
    bd_valeur n = ident(db->ctx, a_nom->pmtype, nom);
    a_la_sortie liberer([&] { bd_mem_incr_decr(db->ctx, &n, 0); });
    if (n.flags & BD_VAL_NUL) return 0;
    const void* cles[] = {&numero, bd_val(&n)};
    if (bdut_find_in_index_indirect(db, projet, cle, sortie, cles)) return 1;
    if (!creer) return 0;
    bdut_add_hier(db, sortie, cc, projet);
    bd_valeur no{};
    no.type = a_no->pmtype;
    std::memcpy(bd_val(&no), &numero, sizeof numero);
    bdut_modifier(db, sortie, a_no, &no);
    bd_valeur copie = n;
    bd_mem_incr_decr(db->ctx, &copie, 1);
    bdut_modifier(db, sortie, a_nom, &copie);
    return 1;
}

void repi_udf_ecrire(bd_base* db, const ii* definition, const ii* occ, const char* texte)
{
    const meta_attr* a_valeur = db->pm.valeur;
    if (!a_valeur || ii_est_nul(definition) || ii_est_nul(occ)) return;
    ii v{};
    bool existe = valeur_trouver(db, definition, occ, &v);
    if (!texte || !*texte) {
        if (existe) bdut_detruire(db, &v);
        return;
    }
    if (!existe) {
        ii projet{};
        const meta_comp* cc = db->pm.caracter_cplt;
        if (cc && cc->pmetoile) bdut_join(db, definition, cc->pmetoile, &projet);
        bdut_add_hier(db, &v, db->pm.val_car_cplt, &projet);
        bd_valeur lien = bd_valeur_lien(db->pm.le_caracter_cplt, definition);
        bdut_modifier(db, &v, db->pm.le_caracter_cplt, &lien);
        bd_valeur choix = bd_valeur_lien(db->pm.le_choix, occ);
        bdut_modifier(db, &v, db->pm.le_choix, &choix);
    }
    bd_valeur val = ident(db->ctx, a_valeur->pmtype, texte);
    bdut_modifier(db, &v, a_valeur, &val);
}

void repi_get_udf_val(contexte_module*, const char* nom, bd_base* db, ii* occ, bd_valeur* sortie)
{
    sortie->flags |= BD_VAL_NUL;
    if (ii_est_nul(occ) || !nom) return;
    ii projet{}, definition{}, v{};
    repi_udf_projet(db, occ, &projet);
    const meta_comp* comp = ii_to_pmcomp(db, occ->objet);
    if (!repi_udf_definition(db, &projet, comp, nom, &definition, 0)) return;
    if (!valeur_trouver(db, &definition, occ, &v)) return;
    bdut_consulter(db, &v, db->pm.valeur, sortie);
}
