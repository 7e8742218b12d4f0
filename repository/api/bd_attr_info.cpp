/*
** repository/api/bd_attr_info.cpp  --  scratch words: a caller's 4-byte mark on every occurrence
**
** The model loader and saver number occurrences with it, integrations keep
** counterparts in it, the integrity walks mark tables; each clears it after
** use.  It is the caller's working memory, never part of the model: no
** trap, no log, untouched by commits, rollbacks and undo.  Most occurrences
** carry 0, so a database keeps only the words that are not 0, by engine
** object, and a new occurrence starts from 0 whatever handle it was given.
**
** Interface (bd.h):  bd_pii_set_info, bd_pii_get_info, bd_zero_info
** Interface (bd_attr_int.h):  bd_info_oublier
** Calls:  bd_attr_dyn.cpp (the database's occurrence state)
*/
#include "repository/api/bd_attr_int.h"

void bd_pii_set_info(bd_base* base, const ii* occ, uint32_t mot)
{
    data_base_switch(base);
    if (ii_est_nul(occ)) return;
    bd_occ_etat* e = bd_occ_etat_de(base);
    if (mot) e->infos[occ->objet] = mot;
    else e->infos.erase(occ->objet);
}

uint32_t bd_pii_get_info(bd_base* base, const ii* occ)
{
    data_base_switch(base);
    if (ii_est_nul(occ) || !base->occ) return 0;
    auto it = base->occ->infos.find(occ->objet);
    return it == base->occ->infos.end() ? 0 : it->second;
}

void bd_zero_info(bd_base* base)
{
    data_base_switch(base);
    if (base->occ) base->occ->infos.clear();
}

void bd_info_oublier(bd_base* base, db_objet objet)
{
    if (!base->occ) return;
    base->occ->infos.erase(objet);
    bd_attr_sur_place_oublier(base, objet);
}
