/*
** platform/base/fic_int.h  --  private to the file layer (fic_*.cpp, es_*.cpp)
**
** Every system call of the file layer goes through these wrappers, so that
** the fault injector of the tests sees them all and every failure is raised
** the same way, with the path and the system's reason.
*/
#pragma once

#include "platform/base/fic.h"

#include <source_location>
#include <string>
#include <sys/types.h>

/* Raises `code` with the path and strerror(err), and remembers them for
** fic_afficher_erreur. */
[[noreturn]] void fic_raise(contexte_module* ctx, int32_t code, const char* chemin, int err,
                            std::source_location ou = std::source_location::current());

/* 0 or the errno value the injector asks for; may lower *n. */
int fic_injecter(fic_op op, size_t* n);

/* System calls seen by the injector; they set errno and answer -1 on failure. */
int fic_sys_open(const char* chemin, int flags, mode_t droits);
ssize_t fic_sys_read(int fd, void* buf, size_t n);
ssize_t fic_sys_write(int fd, const void* buf, size_t n);
int fic_sys_fsync(int fd);
int fic_sys_rename(const char* de, const char* vers);
int fic_sys_close(int fd);

/* Writes all n bytes, going on after short writes; -1 with errno set on failure. */
int fic_ecrire_tout(int fd, const void* buf, size_t n);

/* Reads at most n bytes; answers how many (0 only at the end of the data). */
size_t fic_lire_max(contexte_module* ctx, fichier* f, void* buf, size_t n);

/* The byte form of one text line (fic_ecrire_str): backslash, LF and CR
** escaped; and back (unknown escapes kept as they stand). */
std::string fic_echapper(const char* texte);
std::string fic_desechapper(const std::string& ligne);

/* Path helpers. */
std::string fic_normaliser(const char* texte);      /* absolute, lexically normalised */
std::string fic_dossier_de(const std::string& chemin); /* folder part, "" when none */
std::string fic_dossier_programme();                /* folder of the running program, with '/' */
