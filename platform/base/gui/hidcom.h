/*
** platform/base/gui/hidcom.h  --  hidden commands: services reached by a typed key sequence
**
** A library registers a service under a name with a key sequence and five
** codes; no menu or dialog shows it.  A window that wants its users to reach
** hidden services hands each typed key to hidcom_match.  Once the keys typed
** last spell a service's sequence, the next two characters typed choose one
** of its five codes: code k sends the service request k + 1 (before the
** first request of a run it also gets request 0, to prepare itself).  Any
** other two characters drop the sequence.  The keys are never taken from
** their window: matching only watches them.
**
** The sequence is written as pairs of hexadecimal digits, one pair per
** character code ("7a7a1c1c": z, z, Ctrl+\, Ctrl+\); a code is two
** characters as typed ("3D").  Letter case counts.
**
** Interface:  hidcom_proc, hidcom_install, hidcom_desinstaller, hidcom_match
** Raises:     ERR_PRECONDITION for a malformed sequence or code.
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "platform/base/vqbs.h"

/* A service's handler: (context it was installed with, request 0 to 5) -> answer. */
using hidcom_proc = intptr_t (*)(contexte_module* ctx, int32_t requete);

/* Registers (or registers again, replacing) the service `nom`: its handler,
** its sequence, then exactly five codes, then a null pointer. */
int hidcom_install(contexte_module* ctx, const char* nom, hidcom_proc proc, const char* sequence, ...);
/* Forgets the service `nom` (nothing when it is not registered). */
void hidcom_desinstaller(contexte_module* ctx, const char* nom);

/* Watches one key event: event 5 (a character in w1) or event 44 (a virtual
** key in w1, modifiers in w3; with Ctrl a letter or one of @[\]^_ gives its
** control character).  Answers the handler's answer when the key completed
** a code, else 0. */
intptr_t hidcom_match(contexte_module* ctx, const fen_evt* e);
