/*
** platform/base/str_fmt.h  --  filling message formats with their arguments
**
** Every formatted text of the system (messages, report lines, scripts written
** through streams) goes through one core, `str_fmt_ajouter`, so that a format
** means the same in a buffer, a dynamic string and a stream.  Arguments are
** given by position, each as an address: texts as `const char*`, numbers as
** the address of the number.  A placeholder names its argument with one digit.
**
**   %N  %sN   the text argument N
**   %<T>N     the text argument N with its first letter in upper case
**   %<U>N     the text argument N in upper case
**   %cN       the first character of the text argument N
**   %chN %idN the text held by the memory handle at address N (hmem*)
**   %iN %diN  the int32_t at address N, in decimal
**   %uiN %udiN the uint32_t at address N, in decimal
**   %drN      the double at address N as a whole number (fraction dropped)
**   %dN       the date at address N, through the installed date writer
**   ^N        the repository value at address N, through the installed
**             value writer
**   $n        the line end (str_fin_ligne)
**   %%        one "%"
**
** Anything else, "%" or "^" or "$" included, is copied as it stands.  A
** placeholder whose argument is missing (number beyond the count, or a null
** address) writes nothing.  Without an installed writer, "%dN" takes its
** argument as a plain text; "^N" raises ERR_PRECONDITION, since its argument
** is a value record that no one here can read (the repository library
** installs its writer for as long as it is up).
**
** Interface:  str_fmt_ajouter, str_fmt, str_fmt_indirect, str_fmt_texte,
**             str_fmt_set_valeur, str_fmt_set_date, str_fin_ligne
*/
#pragma once

#include "platform/base/vqbs.h"

#include <string>
#include <type_traits>

/* Appends `format` filled with `args[0..nb_args)` to `sortie`. */
void str_fmt_ajouter(contexte_module* ctx, std::string& sortie, const char* format, const void* const* args,
                     size_t nb_args);

/* Fills `format` into `sortie` (`taille` bytes, always terminated; a result
** that does not fit is cut after its last whole character).  Returns the
** length written.  The argument list form of str_fmt. */
size_t str_fmt_indirect(contexte_module* ctx, char* sortie, size_t taille, const char* format,
                        const void* const* args, size_t nb_args);

/* The writer of "^N" and "%dN": appends the text of the value at `valeur`.
** Installing returns the previous writer, so that an owner can chain to it
** and put it back. */
using str_fmt_ecrivain = void (*)(contexte_module* ctx, const void* valeur, std::string& sortie);
str_fmt_ecrivain str_fmt_set_valeur(str_fmt_ecrivain f);
str_fmt_ecrivain str_fmt_set_date(str_fmt_ecrivain f);

/* This platform's line end, what "$n" writes. */
const char* str_fin_ligne();

namespace str_fmt_detail {
template <class A>
inline const void* arg(A a)
{
    static_assert(std::is_pointer_v<A> || std::is_null_pointer_v<A>,
                  "format arguments are addresses: pass &n for a number");
    return static_cast<const void*>(a);
}
} // namespace str_fmt_detail

/* str_fmt(ctx, buffer, size, format, arguments...): the buffer form. */
template <class... A>
inline size_t str_fmt(contexte_module* ctx, char* sortie, size_t taille, const char* format, A... args)
{
    const void* tab[sizeof...(A) + 1] = {str_fmt_detail::arg(args)...};
    return str_fmt_indirect(ctx, sortie, taille, format, tab, sizeof...(A));
}

/* The std::string form, for callers that keep the whole text. */
template <class... A>
inline std::string str_fmt_texte(contexte_module* ctx, const char* format, A... args)
{
    const void* tab[sizeof...(A) + 1] = {str_fmt_detail::arg(args)...};
    std::string s;
    str_fmt_ajouter(ctx, s, format, tab, sizeof...(A));
    return s;
}
