/*
** platform/base/es_vue.h  --  a stream's next line read in place
**
** For readers that go through large files a line at a time and keep only
** the current line: the line is handed as a view of the stream's window,
** never copied.
**
** Interface:  es_lire_ligne_vue
*/
#pragma once

#include "platform/base/es.h"

#include <string_view>

/* es_lire_ligne without the copy: the line is a view of the stream's
** window, valid until the stream is read, positioned or closed again.
** 0, or ES_FIN at the end of the data. */
int es_lire_ligne_vue(contexte_module* ctx, es_flux* flux, std::string_view* ligne);
