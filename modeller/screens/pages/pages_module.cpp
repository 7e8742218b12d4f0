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
    /* Its other two names, p89description_exec and set_tl_racine, add the "View" indicator to it: bound by
    ** modeller/screens/relationnel. */
    lier("p88actions_exec", &p88actions_exec);
    /* The domain's Columns page (11511) has a procedure of its own that lists the domain's
    ** columns itself, so this body under its first name reaches only the list pages of the schema. */
    for (const char* nom : {"p102colonnes_exec", "p100colonnes_exec", "p102tables_exec", "p103comp_tables_exec",
                            "p177actions_exec", "p208actions_exec"})
        lier(nom, &p102colonnes_exec);
    lier("p114_domaine_exec", &p114_domaine_exec);
    lier("sgbd_copier_vers", &sgbd_copier_vers);
    lier("boulet_to_str", &boulet_to_str);
    lier("texte_to_boulet", &texte_to_boulet);
    /* The list column of a field definition's concept: the shell's naming, called as lists call. */
    lier("cc_no_comp_to_str", &cc_no_comp_texte);
}
