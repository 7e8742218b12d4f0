/*
** repository/api/repi_udf.cpp  --  user-defined property values for templates
**
** A UDF declaration reads one property per occurrence: the definition of
** that name for the occurrence's concept in its project, then its value for
** the occurrence, both found through their keys' indexes.
**
** Interface (repi.h):  repi_get_udf_val
** Calls:               bd_get_ii_projet_from_ii, bd_cu_find_from_nom, bd_cu_get_valeur
*/
#include "repository/api/bd.h"
#include "repository/api/repi.h"

#include "platform/base/erreur.h"
#include "platform/base/str.h"

#include <cstring>

void repi_get_udf_val(contexte_module*, const char* nom, bd_base* db, ii* occ, bd_valeur* sortie)
{
    sortie->flags |= BD_VAL_NUL;
    const meta_attr* a_nom = db->pm.caracter_cplt
                                 ? bd_pmattr_from_nom_tf(db->ctx, db->pm.caracter_cplt, "nom", BD_FILTRE_TOUS)
                                 : nullptr;
    if (ii_est_nul(occ) || !nom || !*nom || !a_nom) return;
    ii projet{}, definition{};
    bd_get_ii_projet_from_ii(db, &projet, occ);
    bd_valeur n{};
    n.type = a_nom->pmtype;
    hmem h = 0;
    str_to_ident(db->ctx, &h, nom);
    std::memcpy(bd_val(&n), &h, sizeof h);
    a_la_sortie liberer([&] { bd_mem_incr_decr(db->ctx, &n, 0); });
    if (!bd_cu_find_from_nom(db, &projet, ii_to_pmcomp(db, occ->objet), &n, &definition, 0)) return;
    bd_cu_get_valeur(db, occ, &definition, sortie);
}
