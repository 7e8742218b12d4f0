/*
** platform/base/env_reglages.h  --  settings of the base library's environment that programs read
**
** A few words of the process's environment decide how a program presents
** itself: the title mode of generated window titles, whether the program
** may work with a shared repository (its option) and whether one is in use
** now (its mode), whether the program runs as the OEM edition (which names
** its family and its target interfaces otherwise), and the program's own
** identity for its About box.  They start at 0; the layer that knows sets
** them (the shared-repository connection sets the mode, a configuration
** the option, the edition's build its flag).
**
** The identity comes from the main program's string list 1 ("version
** information"): entry 0 the product name, 2 the version, 4 a short
** description or copyright line; other entries are free.
**
** Interface:  get_titre_mode, set_titre_mode, env_option_depot,
**             env_option_depot_poser, env_mode_depot, env_mode_depot_poser,
**             env_edition_oem, env_edition_oem_poser, sys_get_app_info, SYS_INFO_*
*/
#pragma once

#include "platform/base/vqbs.h"

#include <cstddef>
#include <cstdint>

/* 1: generated titles are title-cased (each word capitalised but a few
** small ones); 0: they stay as formatted. */
int get_titre_mode(contexte_module* ctx);
void set_titre_mode(contexte_module* ctx, int mode);

/* Nonzero when the program may use a shared repository (its menus are shown). */
uint32_t env_option_depot(contexte_module* ctx);
void env_option_depot_poser(contexte_module* ctx, uint32_t option);
/* 1 when the program works on a shared repository now. */
uint32_t env_mode_depot(contexte_module* ctx);
void env_mode_depot_poser(contexte_module* ctx, uint32_t mode);

/* 1 when the program runs as the OEM edition: the target libraries then give
** their second interface name and version (string-table entries 21692 and
** 21693), which their extraction files carry and check. */
uint32_t env_edition_oem(contexte_module* ctx);
void env_edition_oem_poser(contexte_module* ctx, uint32_t oem);

/* Entries of the program's version information. */
enum : int { SYS_INFO_NOM = 0, SYS_INFO_VERSION = 2, SYS_INFO_DESCRIPTION = 4 };
constexpr uint32_t SYS_INFO_LISTE = 1;
/* Copies entry `genre` of the main program's version information into
** `tampon` (cut to taille - 1 bytes); answers the bytes copied, 0 when the
** program carries none. */
int sys_get_app_info(contexte_module* ctx, int genre, char* tampon, size_t taille);
