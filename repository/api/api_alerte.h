/*
** repository/api/api_alerte.h  --  the error alert of the repository's headless engines
**
** The template parser and the extraction-file reader end a failed run with
** one alert.  They run from the windows and from the command line alike,
** so the alert goes through the base library's message box when the GUI
** half is present and to the trace output (err_print) when it is not.
**
** Interface:  api_alerte
*/
#pragma once

#include "platform/base/vqbs.h"

/* Shows `texte` as an error alert titled `titre`, with an OK button. */
void api_alerte(contexte_module* ctx, const char* titre, const char* texte);
