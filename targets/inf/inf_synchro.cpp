/*
** targets/inf/inf_synchro.cpp  --  qor_inf's part in a synchronisation script
**
** Check entries written with their column, the counter of generated
** check names, a modified table's lock mode and next extent, a modified
** index's category and the column comparisons: the work qor_ter does too
** (targets/common/cible_ti_synchro.cpp).
**
** Interface (inf_int.h):  inf_delta_before_gen, inf_delta_gen_table, inf_delta_gen_index,
**                         inf_delta_cmp_col_dom, inf_delta_cmp_col_longueur
*/
#include "targets/inf/inf_int.h"

#include "targets/common/cible_ti.h"

void inf_delta_before_gen(cible_descripteur* d) { cible_ti_delta_avant(d, &inf_de(d)->check_counter); }

int32_t inf_delta_gen_table(cible_descripteur* d, ii* base, ii* modele) { return cible_ti_delta_table(d, base, modele); }

/* The category is a number, 1 for a clustered index; a model may still carry the word. */
int32_t inf_delta_gen_index(cible_descripteur* d, ii* base, ii* modele) { return cible_ti_delta_index(d, base, modele, true); }

int32_t inf_delta_cmp_col_longueur(bd_base* db1, ii* o1, bd_base* db2, ii* o2, const meta_attr* a, void* d)
{
    return cible_ti_cmp_col_longueur(db1, o1, db2, o2, a, d);
}

int32_t inf_delta_cmp_col_dom(bd_base* db1, ii* o1, bd_base* db2, ii* o2, const meta_attr* a, void* d)
{
    return cible_ti_cmp_col_dom(db1, o1, db2, o2, a, d);
}
