/*
** modeller/relational/relationnel_module.cpp  --  the procedures of the relational concepts, by name
**
** The meta-model names each concept's dispatch procedure and each
** calculated attribute's procedure; they are bound by name when it loads,
** so they are registered before.
**
** Interface (relationnel.h):  relationnel_procedures_enregistrer
*/
#include "modeller/relational/boite.h"
#include "modeller/relational/relationnel.h"
#include "modeller/relational/connectors/connecteurs.h"
#include "modeller/relational/tools/outils_relationnels.h"

namespace {

template <class F>
void enregistrer(const char* nom, F f)
{
    meta_callbacks_enregistrer(nom, reinterpret_cast<meta_procedure>(f));
}

}  // namespace

void relationnel_procedures_enregistrer()
{
    enregistrer("zoq_obj_combinaison", &zoq_obj_combinaison);
    enregistrer("zoq_obj_comb_coln", &zoq_obj_comb_coln);
    enregistrer("zoq_obj_comb_dir", &zoq_obj_comb_dir);
    enregistrer("zoq_obj_colonne", &zoq_obj_colonne);
    enregistrer("zoq_obj_attribute_set", &zoq_obj_attribute_set);
    enregistrer("zoq_obj_valeur_col", &zoq_obj_valeur_col);
    enregistrer("zoq_obj_table", &zoq_obj_table);
    enregistrer("zoq_obj_action", &zoq_obj_action);
    enregistrer("zoq_obj_index", &zoq_obj_index);
    enregistrer("zoq_choix_fmontre_calc", &zoq_choix_fmontre_calc);
    enregistrer("zoq_connecteur_fmontre_calc", &zoq_connecteur_fmontre_calc);
    enregistrer("zoq_table_fmontre_calc", &zoq_table_fmontre_calc);
    enregistrer("zoq_colonne_fprimaire_calc", &zoq_colonne_fprimaire_calc);
    enregistrer("zoq_index_fnumero_calc", &zoq_index_fnumero_calc);
    boites_module_init();
    connecteurs_procedures_enregistrer();
    relationnel_hook_installer();
}
