/*
** targets/common/cible_ti_rev.h  --  the small reads and writes the reverse callbacks of the Teradata
**                                    and Informix libraries share
**
** A callback gets the descriptor as `d`; the current row's fields are read
** through the reverse's state, and a write on a null occurrence (a record
** whose object could not be made) does nothing.
**
** Interface:  cible_ti_rev::val, schema_rev, alias, ecrire_texte, ecrire_entier, lier, proprietaire,
**             trouver, nouveau
*/
#pragma once

#include "repository/api/rev.h"
#include "targets/common/cible_commun.h"

#include <string>

namespace cible_ti_rev {

/* Field `champ` of the current row, "" when there is none. */
inline const char* val(void* d, int32_t champ)
{
    auto etat = static_cast<rev_etat*>(static_cast<cible_descripteur*>(d)->rev.lecteur);
    const char* v = etat ? rev_get_val(etat, champ) : "";
    return v ? v : "";
}

/* The schema the reverse fills. */
inline const ii* schema_rev(void* d)
{
    auto x = static_cast<cible_descripteur*>(d);
    return x->rev.schema ? x->rev.schema : &x->phys_schema_ii;
}
/* "Name also in alias". */
inline bool alias(void* d) { return (static_cast<cible_descripteur*>(d)->options & 0x200000) != 0; }

inline void ecrire_texte(bd_base* db, const ii& o, const meta_attr* a, const std::string& t)
{
    if (!ii_est_nul(&o)) cible_ecrire_texte(db, o, a, t);
}
inline void ecrire_entier(bd_base* db, const ii& o, const meta_attr* a, uint32_t n)
{
    if (!ii_est_nul(&o)) cible_ecrire_entier(db, o, a, n);
}
inline void lier(bd_base* db, const ii& o, const meta_attr* a, const ii& cible)
{
    if (!ii_est_nul(&o)) cible_lier(db, o, a, cible);
}


/* The owner of name `nom`, made by the host when the schema has none. */
inline void proprietaire(void* d, ii* sortie, const char* nom)
{
    using s_proprietaire = void (*)(cible_descripteur*, ii*, const char*);
    auto x = static_cast<cible_descripteur*>(d);
    *sortie = ii{};
    cible_service<s_proprietaire>(x, CS_REV_PROPRIETAIRE_CREER)(x, sortie, nom);
}
/* The occurrence of concept `notion` named `nom` under `proprio` (anywhere when null). */
inline bool trouver(void* d, const ii* proprio, const char* notion, const char* nom, ii* sortie)
{
    using s_trouver = int32_t (*)(cible_descripteur*, const ii*, const meta_comp*, const char*, ii*);
    auto x = static_cast<cible_descripteur*>(d);
    auto f = cible_service<s_trouver>(x, CS_REV_OCC_TROUVER_NOM);
    const meta_comp* c = bd_pmcomp_from_nom_tf(x->ctx, notion, bd_tool_filter(x->ctx));
    return f && f(x, proprio && !ii_est_nul(proprio) ? proprio : nullptr, c, nom, sortie) != 0;
}
/* Whether this reverse made `o`. */
inline bool nouveau(bd_base* db, const ii& o) { return !ii_est_nul(&o) && bd_log_get_statut(db, &o) == BD_STATUT_CREE; }

}  // namespace cible_ti_rev
