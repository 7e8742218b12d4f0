/*
** repository/api/bdut_erreur_int.h  --  private: what the error display and the naming share
*/
#pragma once

#include "repository/api/bd.h"

#include <string>

/* The display name of a meta record through hook 4 ("" for null). */
std::string bdut_nom(contexte_module* ctx, uint32_t quoi, const void* meta, const meta_attr* const* exclus);
/* A value as messages show it: empty when null, the type's text, cut to 50
** characters with a continuation mark. */
std::string bdut_texte_valeur(contexte_module* ctx, const bd_valeur& v);
/* Installs the five hooks' library defaults (bd_init). */
void bdut_erreur_init(contexte_module* ctx);
