/*
** modeller/behaviour/relationnel/module.cpp  --  the folder's procedures, bound by name
**
** The meta-model names the concepts' dispatch procedures; they are bound
** when it loads, so they are registered before.
**
** Interface (comportement_relationnel.h):  relationnel_comportement_enregistrer
*/
#include "modeller/behaviour/relationnel/comportement_relationnel.h"

#include "repository/store/meta_module.h"

namespace {

template <class F>
void enregistrer(const char* nom, F f)
{
    meta_callbacks_enregistrer(nom, reinterpret_cast<meta_procedure>(f));
}

}  // namespace

void relationnel_comportement_enregistrer()
{
    enregistrer("zoq_obj_categ_action", &zoq_obj_categ_action);
    enregistrer("zoq_obj_symbole", &zoq_obj_symbole);
    enregistrer("zoq_obj_action_col", &zoq_obj_action_col);
    enregistrer("zoq_obj_procedure", &zoq_obj_procedure);
    enregistrer("dez_obj_repres_velq", &dez_obj_repres_velq);
    enregistrer("zoq_obj_svw_colext", &zoq_obj_svw_colext);
    enregistrer("zoq_obj_svw_format", &zoq_obj_svw_format);
}
