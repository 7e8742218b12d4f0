/*
** platform/base/fic_lib.h  --  loading libraries at run time (add-ins, target libraries, client libraries)
**
** Libraries are opened with RTLD_LOCAL | RTLD_NOW: every plug-in exports the
** same entry names (addins_alloc, target_alloc_vars ...), and a local load
** keeps one plug-in's symbols from answering another's calls; binding now
** reports a missing symbol at load time instead of crashing later.
**
** Names written the design's way ("exp_ylx.dll", "addins\qora_uni.dll") are
** read as ours: backslashes as separators, ".dll" as ".so".  A bare name is
** looked for beside the program, then beside this library, then where the
** system looks (client libraries installed by packages).
**
** Interface:  fic_load_library, fic_get_proc_address, fic_unload_library,
**             fic_library_chemin, sys_load_library
** Raises:     ERR_LIBRAIRIE with the library's name (and the loader's reason),
**             ERR_HANDLE for a library handle that is not loaded.
*/
#pragma once

#include "platform/base/vqbs.h"

/* Loads `nom` and binds `nb` entry points named `noms` into `entrees`.
** Answers the library handle (also a module handle for resources).  A
** missing library or entry raises ERR_LIBRAIRIE naming the library; nothing
** stays loaded then and every entry is null.  With `emplacement`, a new file
** reference to the file that was loaded. */
void* fic_load_library(contexte_module* ctx, const char* nom, const char* const* noms = nullptr,
                       void** entrees = nullptr, int nb = 0, hmem* emplacement = nullptr);

/* The address of an exported function, or null when the library has none. */
void* fic_get_proc_address(contexte_module* ctx, void* bibliotheque, const char* nom);

/* Drops one load of the library; null is ignored. */
void fic_unload_library(contexte_module* ctx, void* bibliotheque);

/* The path of the loaded file ("" for a handle that is not loaded). */
const char* fic_library_chemin(void* bibliotheque);

/* Client libraries: liste = {file name, entry 1 ... entry nb}.  Answers the
** handle with every entry bound into `entrees`, or null (entries cleared)
** when the library or one entry is missing.  Never raises: a client library
** that is not installed only makes its driver unavailable. */
void* sys_load_library(contexte_module* ctx, const char* const* liste, int nb, void** entrees);
