/*
** repository/api/bd_occ_attente.cpp  --  the value checks the validation needs, until they land
**
** The domain check of a value and its repair belong to the value
** validation of the occurrence files; until they come, every value passes
** and nothing is repaired.  Goes when they land.
**
** Interface (bd_log_int.h):  bd_valider_domaine, bd_log_reparer_domaines
*/
#include "repository/api/bd.h"
#include "repository/api/bd_log_int.h"

int32_t bd_valider_domaine(bd_base*, const meta_attr*, bd_valeur*)
{
    return 0;
}

int bd_log_reparer_domaines(bd_base*)
{
    return 0;
}
