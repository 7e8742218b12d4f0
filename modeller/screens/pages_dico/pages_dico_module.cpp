/*
** modeller/screens/pages_dico/pages_dico_module.cpp  --  the folder's procedures bound by name
**
** The meta-model names each procedure; the binding happens before the image
** loads, so that its `proc` records find them.  Two conversions are named a
** second time with the ending "(zoq)": the same procedure answers both.
**
** Interface (pages_dico.h):  pages_dico_procedures_enregistrer
*/
#include "modeller/screens/pages_dico/pages_dico.h"

#include "repository/store/meta_module.h"

namespace {

template <class F>
void lier(const char* nom, F f)
{
    meta_callbacks_enregistrer(nom, reinterpret_cast<meta_procedure>(f));
}

}  // namespace

void pages_dico_procedures_enregistrer()
{
    lier("p8340_projet_exec", &p8340_projet_exec);
    lier("p8331_comp_desc_exec", &p8331_comp_desc_exec);
    lier("p8335_comp_exec", &p8335_comp_exec);
    lier("p11206_domaine_exec", &p11206_domaine_exec);
    lier("p11208_domaine_exec", &p11208_domaine_exec);
    lier("cc_definition_exec", &cc_definition_exec);
    lier("cc_projet_exec", &cc_projet_exec);
    lier("cc_saisie_exec", &cc_saisie_exec);
    lier("index_exec", &index_exec);

    lier("cat_rep_to_str", &cat_rep_to_str);
    lier("type_rep_to_str", &type_rep_to_str);
    lier("categ_struc_to_str", &categ_struc_to_str);
    lier("cat_comp_to_str_l", &cat_comp_to_str_l);
    lier("cat_comp_to_str_p", &cat_comp_to_str_p);
    lier("n_cat_to_str_itc", &n_cat_to_str_itc);
    lier("n_cat_to_str_itc(zoq)", &n_cat_to_str_itc);
    lier("n_cat_to_ss_don", &n_cat_to_ss_don);
    lier("n_cat_to_ss_don(zoq)", &n_cat_to_ss_don);
    lier("n_sous_struct_to_str", &n_sous_struct_to_str);

    lier("ecran_rechercher", &ecran_rechercher);
    lier("rechercher_schema_su", &rechercher_schema_su);
    lier("ecran_directions", &ecran_directions);
    lier("ecran_colonnes", &ecran_colonnes);
    lier("spec_coln_colonne", &spec_coln_colonne);
    lier("spec_coln_action", &spec_coln_action);
    lier("ecran_coln_src_fn", &ecran_coln_src_fn);
    lier("dom_get_dom_val", &dom_get_dom_val);
    lier("col_get_dom_val", &col_get_dom_val);
    lier("fn_paste_coln_name", &fn_paste_coln_name);
    lier("coller_nom_colonne2", &coller_nom_colonne2);
    lier("ratt1_avec_filtre", &ratt1_avec_filtre);
    lier("rattn_avec_filtre", &rattn_avec_filtre);
    lier("rattacher_n_don", &rattacher_n_don);
    lier("rattacher_n_ss", &rattacher_n_ss);
    lier("rattn_schemas", &rattn_schemas);
}
