/*
** modeller/behaviour/dictionnaire/dictionnaire_module.cpp  --  the procedures of the dictionary concepts, by name
**
** The meta-model names each concept's dispatch procedure and each page's
** procedure; they are bound by name when it loads, so they are registered
** before.
**
** Interface (dictionnaire.h):  dictionnaire_procedures_enregistrer
*/
#include "modeller/behaviour/dictionnaire/dictionnaire.h"

#include "repository/store/meta_module.h"

namespace {

template <class F>
void enregistrer(const char* nom, F f)
{
    meta_callbacks_enregistrer(nom, reinterpret_cast<meta_procedure>(f));
}

}  // namespace

void dictionnaire_procedures_enregistrer()
{
    enregistrer("dez_obj_domaine", &dez_obj_domaine);
    enregistrer("dez_obj_type_base", &dez_obj_type_base);
    enregistrer("dez_obj_valeur_dom", &dez_obj_valeur_dom);
    enregistrer("dez_obj_item_commun", &dez_obj_item_commun);
    enregistrer("dez_obj_caracter_cplt", &dez_obj_caracter_cplt);
    enregistrer("dez_obj_val_car_cplt", &dez_obj_val_car_cplt);
    enregistrer("dez_obj_categ_comp", &dez_obj_categ_comp);
    enregistrer("dez_obj_categ_corresp", &dez_obj_categ_corresp);
    enregistrer("dez_obj_composante", &dez_obj_composante);
    enregistrer("dez_obj_correspond", &dez_obj_correspond);
    enregistrer("dez_obj_caract", &dez_obj_caract);
    enregistrer("dez_obj_represent", &dez_obj_represent);
    enregistrer("dez_obj_projet", &dez_obj_projet);
    enregistrer("dez_obj_sgbd", &dez_obj_sgbd);
    enregistrer("p101colonnes_exec", &p101colonnes_exec);
}
