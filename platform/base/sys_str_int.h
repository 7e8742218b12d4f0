/*
** platform/base/sys_str_int.h  --  private to the sys_str*.cpp files
**
** The copy of a resource text into a caller's buffer, shared by the string
** lists and the string table.
*/
#pragma once

#include "platform/base/vqbs.h"

/* Copies the zero-ended `texte` (null: empty) into `tampon` of `taille` bytes:
** at most taille - 1 bytes, cut before a character that does not fit whole,
** zero-ended.  Returns the bytes copied.  Raises ERR_PRECONDITION for a null
** buffer with a nonzero size. */
int sys_str_copier(contexte_module* ctx, char* tampon, size_t taille, const char* texte);
