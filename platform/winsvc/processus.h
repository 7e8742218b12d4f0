/*
** platform/winsvc/processus.h  --  starting programs and opening documents
**
** Programs are started with posix_spawn and an argument vector, never
** through a shell: an argument reaches the program exactly as given, spaces,
** quotes and shell characters included.  Documents and help files open with
** xdg-open, the same way.
**
** Interface:  processus_lancer, processus_attendre, shell_ouvrir,
**             shell_set_programme
*/
#pragma once

#include <sys/types.h>

/* Starts argv[0] (looked up in PATH when it has no '/') with the
** null-terminated `argv`; the child inherits the environment.  With
** `attendre`, waits for it and gives its exit status in *code_sortie (128 +
** the signal when a signal ended it).  *pid (may be null) receives the
** child's id.  Answers 0 or the errno value that prevented the start. */
int processus_lancer(const char* const* argv, int attendre, int* code_sortie, pid_t* pid);

/* Waits for a child started without waiting. */
int processus_attendre(pid_t pid, int* code_sortie);

/* Opens a document, a folder or an address with the desktop's application
** for it.  Answers 0, or the errno value of a failed start, or the opener's
** nonzero exit status. */
int shell_ouvrir(const char* cible);

/* The opener program (tests); null puts "xdg-open" back. */
void shell_set_programme(const char* programme);
