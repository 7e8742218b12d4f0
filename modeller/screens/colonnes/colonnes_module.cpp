/*
** modeller/screens/colonnes/colonnes_module.cpp  --  the folder's procedures bound by name
**
** The binding happens before the meta-model image loads, so that its `proc`
** records find them; a name ending in "(zoq)" finds the procedure bound
** without it.
**
** The members' sort order in the generated lists of combination columns is
** shown through its display conversion, which the generated records do not
** name: it is put on their columns after each meta-model load.
**
** Interface (colonnes.h):  colonnes_procedures_enregistrer, colonnes_elements_lier
*/
#include "modeller/screens/colonnes/colonnes_int.h"

#include "repository/store/meta_image.h"
#include "repository/store/meta_module.h"

#include <cstring>

namespace {

template <class F>
void lier(const char* nom, F f)
{
    meta_callbacks_enregistrer(nom, reinterpret_cast<meta_procedure>(f));
}

}  // namespace

void colonnes_procedures_enregistrer()
{
    lier("p14_colonne_desc_exec", &p14_colonne_desc_exec);
    lier("p14_colonne_hier_exec", &p14_colonne_hier_exec);
    lier("p14_nested_tab_refer_exec", &p14_nested_tab_refer_exec);
    lier("cln_drv_rule_exe", &cln_drv_rule_exe);
    lier("zoq_cln_drv_src_exec", &zoq_cln_drv_src_exec);
    lier("p172specs_exec", &p172specs_exec);
    lier("p178spec_coln_exec", &p178spec_coln_exec);
}

void colonnes_elements_lier()
{
    meta_modele* mm = meta_courant(colp::ctx());
    const meta_attr* tri = colp::A("comb_coln", "tri_ascendant");
    if (!mm || !tri) return;
    constexpr const char NOM[] = "tri_ascendant_to_str";
    const meta_proc* conversion = nullptr;
    for (const meta_proc& p : meta_records<meta_proc>(mm))
        if (p.nom && std::strncmp(p.nom, NOM, sizeof NOM - 1) == 0 &&
            (p.nom[sizeof NOM - 1] == 0 || p.nom[sizeof NOM - 1] == '(')) {
            conversion = &p;
            break;
        }
    if (!conversion) return;
    for (meta_element& e : meta_records<meta_element>(mm))
        if (e.type == GENRE_COLONNE && e.pmattr == tri && !e.pmtostr) e.pmtostr = const_cast<meta_proc*>(conversion);
}
