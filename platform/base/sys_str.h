/*
** platform/base/sys_str.h  --  a module's texts: string lists, the string table, text resources
**
** Every text the user sees is read here from the resources of a module: the
** main program's when `module` is null, a plug-in's when it is the handle the
** library loader gave for it.  Texts are UTF-8.
**
** A missing text is not an error: a missing list has no entry and a missing
** entry reads as an empty text, so callers that probe optional entries (an
** entry 4 that older lists lack) need no guard.  An empty entry is still an
** entry: it counts in sys_get_str_nb2, which is how the two differ.
**
** Copies into a caller's buffer of `taille` bytes keep at most taille - 1
** bytes, never cut a character in two, and always end with a zero byte.
**
** Interface:  sys_get_str_ind2, sys_get_str_nb2, sys_get_str_all2,
**             sys_get_str2, sys_get_texte2
** Raises:     ERR_PRECONDITION for a null buffer with a nonzero size;
**             ERR_MEMOIRE from the memory handles.
*/
#pragma once

#include "platform/base/vqbs.h"

/* Entry `index` of string list `liste` into `tampon`; the number of bytes
** copied (0 for an empty or missing entry). */
int sys_get_str_ind2(contexte_module* ctx,  /* the caller's context, for errors */
                     void* module,          /* whose resources: null for the main program */
                     char* tampon,          /* receives the text, zero-ended */
                     size_t taille,         /* size of tampon in bytes */
                     uint32_t liste,        /* the list's number */
                     uint32_t index);       /* the entry, from 0 */

/* Number of entries of list `liste`, empty ones included; 0 for a missing list. */
uint32_t sys_get_str_nb2(contexte_module* ctx, void* module, uint32_t liste);

/* The whole list as one memory block (tag "STRL", one reference, the caller
** releases it with mm_decr_refc), laid out as res.h says: read it with
** res_liste_nb and res_liste_entree.  0 when the module has no such list. */
hmem sys_get_str_all2(contexte_module* ctx, void* module, uint32_t liste);

/* String-table entry `id` into `tampon`; the number of bytes copied (0 for an
** empty or missing entry). */
int sys_get_str2(contexte_module* ctx,      /* the caller's context, for errors */
                 void* module,              /* whose resources: null for the main program */
                 char* tampon,              /* receives the text, zero-ended */
                 size_t taille,             /* size of tampon in bytes */
                 uint32_t id);              /* the entry's number */

/* Text resource `id` (type 3000) as a memory block (tag "TEXT", one
** reference) holding exactly the resource's bytes, with no terminator added:
** stored scopes are binary, so the block's size (mm_get_size) is the length.
** 0 when the module has no such text. */
hmem sys_get_texte2(contexte_module* ctx, void* module, uint32_t id);
