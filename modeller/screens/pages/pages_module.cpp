/*
** modeller/screens/pages/pages_module.cpp  --  the folder's procedures bound by name
**
** The meta-model names each procedure, some under several names (one body
** for the list pages of the current schema, one for the action pages); the
** binding happens before the image loads, so that its `proc` records find them.
** A name with the ending "(zoq)" finds the procedure bound without it.
**
** Interface (pages_schema.h):  pages_schema_procedures_enregistrer
*/
#include "modeller/screens/pages/pages_schema.h"

#include "repository/store/meta_module.h"

namespace {

template <class F>
void lier(const char* nom, F f)
{
    meta_callbacks_enregistrer(nom, reinterpret_cast<meta_procedure>(f));
}

}  // namespace

void pages_schema_procedures_enregistrer()
{
    lier("p70schemas_exec", &p70schemas_exec);
    lier("p15information_exec", &p15information_exec);
    lier("p16connecteurs_exec", &p16connecteurs_exec);
    for (const char* nom : {"p88actions_exec", "p89description_exec", "set_tl_racine"}) lier(nom, &p88actions_exec);
    for (const char* nom : {"p100colonnes_exec", "p102tables_exec", "p103comp_tables_exec", "p177actions_exec",
                            "p208actions_exec"})
        lier(nom, &p102colonnes_exec);
    /* Not bound under its first name yet: the domain's column page hands its events to that name
    ** once bound, and stops listing the columns itself, which its page of a generated screen needs. */
    lier("p114_domaine_exec", &p114_domaine_exec);
    lier("sgbd_copier_vers", &sgbd_copier_vers);
    lier("boulet_to_str", &boulet_to_str);
    lier("texte_to_boulet", &texte_to_boulet);
}
