/*
** modeller/screens/relationnel/module.cpp  --  the folder's procedures bound by name
**
** The meta-model names each procedure; the binding happens before the image
** loads, so that its `proc` records find them.  The action pages of a table
** and of an action are bound here: they are the schema pages' action page
** (p88actions_exec) with the "View" indicator added.
**
** Interface (relationnel_ecrans.h):  ecrans_relationnels_enregistrer
*/
#include "modeller/screens/relationnel/relationnel_ecrans.h"

#include "repository/store/meta_module.h"

namespace {

template <class F>
void lier(const char* nom, F f)
{
    meta_callbacks_enregistrer(nom, reinterpret_cast<meta_procedure>(f));
}

}  // namespace

void ecrans_relationnels_enregistrer()
{
    lier("p9description_exec", &p9description_exec);
    lier("p9colonnes_exec", &p9colonnes_exec);
    lier("p9selection_exec", &p9selection_exec);
    lier("p9_table_hier_exec", &p9_table_hier_exec);
    lier("p9directions_exec", &p9directions_exec);
    lier("p9combinaisons_exec", &p9combinaisons_exec);
    lier("set_tl_racine", &set_tl_racine);
    lier("p174hier_exec", &p174hier_exec);
    lier("p89description_exec", &p89description_exec);
    lier("p179specs_exec", &p179specs_exec);
    lier("p18combinaisons_exec", &p18combinaisons_exec);
    lier("dir_rule_decl_exe", &dir_rule_decl_exe);
    lier("p30_contrainte_desc_exec", &p30_contrainte_desc_exec);
    lier("db2_tablespace_exec", &db2_tablespace_exec);
    lier("db2_database_exec", &db2_database_exec);
    lier("p11474_tables_exec", &p11474_tables_exec);
    lier("p11475_index_exec", &p11475_index_exec);
    lier("p11476_procedures_exec", &p11476_procedures_exec);
    lier("p11477_sequences_exec", &p11477_sequences_exec);

    lier("colonne_cat_to_str", &colonne_cat_to_str);
    lier("categorie_to_str", &categorie_to_str);
    lier("tri_ascendant_to_str", &tri_ascendant_to_str);
    lier("est_enfant_to_str", &est_enfant_to_str);
    lier("categ_action_to_str", &categ_action_to_str);
}
