/*
** modeller/workmodes/pmq/ecrans/pmq_enregistrer.cpp  --  the master-file procedures bound by name
**
** Three concepts share one dispatcher; the others keep the engine's
** do-nothing one.
**
** Interface (pmq_ecrans.h):  pmq_procedures_enregistrer
*/
#include "modeller/workmodes/pmq/ecrans/pmq_ecrans.h"

#include "repository/store/meta_module.h"

namespace {

template <class F>
void lier(const char* nom, F f)
{
    meta_callbacks_enregistrer(nom, reinterpret_cast<meta_procedure>(f));
}

}  // namespace

void pmq_procedures_enregistrer()
{
    lier("pmq_page_exec", &pmq_page_exec);
    lier("pmq_dim_fld_to_str", &pmq_dim_fld_to_str);
    lier("pmq_paste_fld_name", &pmq_paste_fld_name);
    lier("pmq_coln_deriv_multi", &pmq_coln_deriv_multi);
    lier("zoq_pmq_section_funused_calc", &zoq_pmq_section_funused_calc);
    lier("zoq_pmq_location_fusage_calc", &zoq_pmq_location_fusage_calc);
    lier("zoq_pmq_mfd_fis_def_calc", &zoq_pmq_mfd_fis_def_calc);
    lier("zoq_pmq_col_ext_fbit_flags_calc", &zoq_pmq_col_ext_fbit_flags_calc);
    for (const char* n : {"zoq_obj_pmq_mfd", "zoq_obj_pmq_table_ext", "zoq_obj_pmq_dir_ext"}) lier(n, &obj_pmq_handler);
}
