/*
** repository/api/api_alerte.cpp  --  the error alert of the headless engines (api_alerte.h)
**
** Interface (api_alerte.h):  api_alerte
** Calls:                     dlg_alerte2
*/
#include "repository/api/api_alerte.h"

#include "platform/base/gui/dlg.h"

void api_alerte(contexte_module* ctx, const char* titre, const char* texte)
{
    dlg_alerte2(ctx, titre, texte, ALERTE_ERREUR, BOUTONS_OK, REP_OK);
}
