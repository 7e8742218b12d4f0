/*
** repository/api/bd_avertir.h  --  the program's warning hook at the end of a transaction
**
** Apart from bd.h so that the few callers that install the hook do not make
** every file of the program depend on it.
**
** Interface:  bd_log_avertir_installer, bd_log_avertir_mot (bd_log_fin.cpp)
*/
#pragma once

struct contexte_module;

/* The program's warning hook, for every database of the context.  While one
** is installed, the end of a transaction repairs values of a bad length or
** character instead of refusing them, and when warnings remain after the
** commit they become the error log while `avertir` runs with `mot`.  A
** repair is named as such in messages while the word is 0.  A null
** `avertir` removes the hook. */
void bd_log_avertir_installer(contexte_module* ctx, void (*avertir)(void* mot), void* mot);
/* Sets the installed hook's word and answers the one it had. */
void* bd_log_avertir_mot(contexte_module* ctx, void* mot);
