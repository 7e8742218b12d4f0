/*
** repository/api/api_alerte.cpp  --  the error alert of the headless engines (api_alerte.h)
**
** The message box lives in the GUI half of the base library; this library
** binds to it weakly so that the engines link and run without it.
**
** Interface (api_alerte.h):  api_alerte
** Calls:                     dlg_alerte2 when present, else err_print
*/
#include "repository/api/api_alerte.h"

#include "platform/base/erreur.h"

/* The base library's message box (platform/base/gui/dlg.h): icon 4 error, buttons 1 OK. */
int dlg_alerte2(contexte_module* ctx, const char* titre, const char* texte, int icone, int boutons, int defaut,
                int reserve1, int reserve2) __attribute__((weak));

void api_alerte(contexte_module* ctx, const char* titre, const char* texte)
{
    constexpr int ALERTE_ERREUR = 4, BOUTONS_OK = 1, REP_OK = 1;
    if (dlg_alerte2) {
        dlg_alerte2(ctx, titre, texte, ALERTE_ERREUR, BOUTONS_OK, REP_OK, 0, 0);
        return;
    }
    err_print(ctx, "%s\n", texte ? texte : "");
}
