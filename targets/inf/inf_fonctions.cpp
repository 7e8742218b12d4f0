/*
** targets/inf/inf_fonctions.cpp  --  what the Informix templates call: conditions and named functions
**
** The template file asks the library for a column's type and default
** clause, for the name of the check constraint a domain puts on a column,
** and for a procedure's name without the number a reverse appends to it:
** the functions qor_ter has too (targets/common/cible_ti_fonctions.cpp).
** The conditions are Informix's own.
**
** Interface (inf_int.h):  inf_get_cond, the template functions of word 11
*/
#include "targets/inf/inf_int.h"

#include "targets/common/cible_ti.h"

namespace {

constexpr int32_t LANGUE_APPLICATION = 17742;

}  // namespace

int32_t inf_get_cond(int32_t indice, bd_base* db, ii* occ, void* user)
{
    cible_descripteur* d = &inf_de(user)->d;
    if (indice < CIBLE_TI_NB_CONDITIONS) return cible_ti_cond(indice, db, occ, d);
    switch (indice) {
    case 9: return (d->options & CIBLE_OPT_MINUSCULES) != 0;
    case 10: return d->appl_lang == LANGUE_APPLICATION;
    case 11: return d->dbms_id != INF_ID_SE;
    default: return 0;
    }
}

int32_t inf_get_col_type(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user)
{
    return cible_ti_col_type(s, db, occ, v, p, user);
}

int32_t inf_get_col_default(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user)
{
    return cible_ti_col_default(s, db, occ, v, p, user);
}

int32_t inf_get_dom_check_name(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    return cible_ti_dom_check_name(s, db, occ, user, &inf_de(user)->check_counter);
}

int32_t inf_get_proc_name(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void*) { return cible_ti_proc_name(s, db, occ, false); }

int32_t inf_check_procid_in_name(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void*)
{
    return cible_ti_proc_name(s, db, occ, true);
}
