/*
** platform/base/edc.h  --  start and end of the base library
**
** `edc_init` makes the process's environment and the main program's module
** context; a library that owns resources gets a context of its own with
** `edc_contexte_module`, sharing the same environment.
**
** Interface:  edc_init, edc_exit, edc_contexte_module, vqbs_env_global
*/
#pragma once

#include "platform/base/vqbs.h"

contexte_module* edc_init(int argc, char** argv);
void edc_exit(contexte_module* ctx);

/* A context reading the resources of `module` (a handle from
** fic_load_library; null for the main program). */
contexte_module edc_contexte_module(contexte_module* parent, void* module);

/* The environment of the process (made on first use). */
vqbs_env* vqbs_env_global();

int edc_argc();
char** edc_argv();
