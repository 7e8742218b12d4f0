/*
** repository/api/api_alerte.h  --  the error alert of the repository's headless engines
**
** The template parser and the extraction-file reader end a failed run with
** one alert.  They run from the windows and from the command line alike;
** the base library's message box serves both (without a display it answers
** as a user closing it would, and its journal keeps the text).  This is
** the one place where these engines reach the GUI half.
**
** Interface:  api_alerte
*/
#pragma once

#include "platform/base/vqbs.h"

/* Shows `texte` as an error alert titled `titre`, with an OK button. */
void api_alerte(contexte_module* ctx, const char* titre, const char* texte);
