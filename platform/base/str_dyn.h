/*
** platform/base/str_dyn.h  --  dynamic strings: texts that grow as they are
**                              appended to
**
** A dynamic string is a memory handle (tag "SDYN"), so that records keep it
** in a 32-bit word; 0 is none.  Its text is always zero-terminated.  While
** barred (str_dyn_barrer) the caller may edit the text in place through the
** pointer it got, and every change through these functions raises
** ERR_PRECONDITION, since growing would move the text; unbarring takes the
** length again from the text, so a caller may shorten it in place.
**
** Interface:  str_dyn_init, str_dyn_free, str_dyn_cat, str_dyn_catn,
**             str_dyn_shorten, str_dyn_get_texte, str_dyn_get_longueur,
**             str_dyn_barrer, str_dyn_debarrer, str_dyn_fmt, str_fmt_sd,
**             str_dyn_fmt_indirect, str_enquote_sd, str_dequote_sd,
**             str_repl_all_sd
*/
#pragma once

#include "platform/base/str_fmt.h"
#include "platform/base/vqbs.h"

using str_dyn = hmem;

/* A new empty string, written to *sd when given; also returned. */
str_dyn str_dyn_init(contexte_module* ctx, str_dyn* sd);
/* Drops one reference; frees at the last.  0 is ignored. */
void str_dyn_free(contexte_module* ctx, str_dyn sd);

void str_dyn_cat(contexte_module* ctx, str_dyn sd, const char* texte);
void str_dyn_catn(contexte_module* ctx, str_dyn sd, const char* texte, size_t n);
/* Cuts the text to `longueur` bytes (after its last whole character within
** them); a longer length changes nothing. */
void str_dyn_shorten(contexte_module* ctx, str_dyn sd, size_t longueur);

/* The text, good until the next change of the string. */
const char* str_dyn_get_texte(contexte_module* ctx, str_dyn sd);
size_t str_dyn_get_longueur(contexte_module* ctx, str_dyn sd);

char* str_dyn_barrer(contexte_module* ctx, str_dyn sd);
void str_dyn_debarrer(contexte_module* ctx, str_dyn sd);

/* Appends `format` filled with its arguments (str_fmt.h). */
void str_dyn_fmt_indirect(contexte_module* ctx, str_dyn sd, const char* format, const void* const* args,
                          size_t nb_args);
template <class... A>
inline void str_dyn_fmt(contexte_module* ctx, str_dyn sd, const char* format, A... args)
{
    const void* tab[sizeof...(A) + 1] = {str_fmt_detail::arg(args)...};
    str_dyn_fmt_indirect(ctx, sd, format, tab, sizeof...(A));
}
template <class... A>
inline void str_fmt_sd(contexte_module* ctx, str_dyn sd, const char* format, A... args)
{
    str_dyn_fmt(ctx, sd, format, args...);
}

/* Appends `texte` enclosed in `guillemet`, the quotes inside it doubled. */
void str_enquote_sd(contexte_module* ctx, str_dyn sd, const char* texte, char guillemet);

/* Appends the content of a quoted text, doubled quotes read as one.  With
** `guillemet` 0 the text starts with its quote (' or "); else the text
** continues a quoted run of that quote begun on an earlier line.  Returns
** the rest after the closing quote, or null when the text ends before it. */
const char* str_dequote_sd(contexte_module* ctx, str_dyn sd, const char* texte, char guillemet);

/* Replaces every occurrence of `motif` by `par`; the number replaced. */
int str_repl_all_sd(contexte_module* ctx, str_dyn sd, const char* motif, const char* par);
