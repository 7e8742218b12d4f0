/*
** targets/ter/ter_synchro.cpp  --  qor_ter's part in a synchronisation script
**
** Check entries written with their column, the counter of generated
** check names, a modified table's lock mode and next extent, a modified
** index's category and the column comparisons: the work qor_inf does too
** (targets/common/cible_ti_synchro.cpp).
**
** Interface (ter_int.h):  ter_delta_before_gen, ter_delta_gen_table, ter_delta_gen_index,
**                         ter_delta_cmp_col_dom, ter_delta_cmp_col_longueur
*/
#include "targets/ter/ter_int.h"

#include "targets/common/cible_ti.h"

void ter_delta_before_gen(cible_descripteur* d) { cible_ti_delta_avant(d, &ter_de(d)->check_counter); }

int32_t ter_delta_gen_table(cible_descripteur* d, ii* base, ii* modele) { return cible_ti_delta_table(d, base, modele); }

/* The category is the word "cluster". */
int32_t ter_delta_gen_index(cible_descripteur* d, ii* base, ii* modele) { return cible_ti_delta_index(d, base, modele, false); }

int32_t ter_delta_cmp_col_longueur(bd_base* db1, ii* o1, bd_base* db2, ii* o2, const meta_attr* a, void* d)
{
    return cible_ti_cmp_col_longueur(db1, o1, db2, o2, a, d);
}

int32_t ter_delta_cmp_col_dom(bd_base* db1, ii* o1, bd_base* db2, ii* o2, const meta_attr* a, void* d)
{
    return cible_ti_cmp_col_dom(db1, o1, db2, o2, a, d);
}
