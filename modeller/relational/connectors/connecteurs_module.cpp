/*
** modeller/relational/connectors/connecteurs_module.cpp  --  the connectors' procedures, by name
**
** Interface (connecteurs.h):  connecteurs_procedures_enregistrer
*/
#include "modeller/relational/connectors/connecteurs.h"

namespace {

// F is deduced from each handler, so the cast is written once and the compiler accepts a handler
// of any signature without complaint.
template <class F>
void enregistrer(const char* nom, F f)
{
    // The call must go through the handler's real type, int (const ii*, intptr_t*).
    meta_callbacks_enregistrer(nom, reinterpret_cast<meta_procedure>(f));
}

}  // namespace

// Only these literals tie a name to its function: renaming a handler leaves its string unchanged.
void connecteurs_procedures_enregistrer()
{
    enregistrer("zoq_obj_connecteur", &zoq_obj_connecteur);
    enregistrer("zoq_obj_direction", &zoq_obj_direction);
    enregistrer("zoq_obj_rg_connecteur", &zoq_obj_rg_connecteur);
    enregistrer("zoq_obj_rg_conn", &zoq_obj_rg_conn);
    enregistrer("zoq_obj_choix", &zoq_obj_choix);
    enregistrer("zoq_obj_rg_choix", &zoq_obj_rg_choix);
    enregistrer("zoq_obj_rg_lign_choix", &zoq_obj_rg_lign_choix);
    enregistrer("zoq_obj_rel_coln", &zoq_obj_rel_coln);
    enregistrer("zoq_obj_contrainte", &zoq_obj_contrainte);
}
