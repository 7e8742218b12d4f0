/*
** modeller/workmodes/newera/pages/svw_pages_module.cpp  --  the page procedures bound by name
**
** The meta-model names each procedure with the ending "(zoq)"; the binding
** happens before the image loads, so that its `proc` records find them.
**
** Interface (svw_pages.h):  svw_pages_procedures_enregistrer
*/
#include "modeller/workmodes/newera/pages/svw_pages.h"

#include "repository/store/meta_module.h"

#include <string>

namespace {

void lier(const char* nom, int (*f)(fenetre, fen_evt*))
{
    meta_callbacks_enregistrer(nom, reinterpret_cast<meta_procedure>(f));
    meta_callbacks_enregistrer((std::string(nom) + "(zoq)").c_str(), reinterpret_cast<meta_procedure>(f));
}

}  // namespace

void svw_pages_procedures_enregistrer()
{
    lier("p92form_exec", &p92form_exec);
    lier("p93condition_exec", &p93condition_exec);
    lier("p93default_exec", &p93default_exec);
    lier("p93description_exec", &p93description_exec);
    lier("p93input_exec", &p93input_exec);
    lier("p93valeurs_exec", &p93valeurs_exec);
    lier("p94condition_exec", &p94condition_exec);
    lier("p94default_exec", &p94default_exec);
    lier("p94input_exec", &p94input_exec);
    lier("p95form_exec", &p95form_exec);
    lier("p96notice_exec", &p96notice_exec);
    lier("p96relation_exec", &p96relation_exec);
    lier("p97notice_exec", &p97notice_exec);
    lier("p97relation_exec", &p97relation_exec);
}
