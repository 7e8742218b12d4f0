/*
** platform/base/vqbs.h  --  the types every caller of the base library shares
**
** The base library stands under every other part of the system: memory
** handles, vectors, strings, streams, files, error frames, resources, tasks
** and the windows.  Every operation takes the module context first, so that
** errors reach the caller's error state and texts come from the caller's own
** resources.
**
** Interface:  contexte_module, vqbs_env, hmem, tag4
*/
#pragma once

#include <cstddef>
#include <cstdint>

struct erreur_cadre;

/* Error state: the first words of the environment.  `top` is the innermost
** open frame; `saved` is the word an owner remembers when it pushes a frame and
** puts back after it handled a code and goes on. */
struct erreur_etat {
    erreur_cadre* top = nullptr;
    int32_t flag = 0;
    uint32_t saved = 0;
    int32_t code = 0;
};

/* The base library's environment, one per process. */
struct vqbs_env {
    erreur_etat erreur;
};

/* Module context: first argument of every base-library call.  `module` names
** the deliverable whose resources the context reads (null for the main
** program); the repository library hangs its own context on `bd`. */
struct contexte_module {
    vqbs_env* env = nullptr;
    void* module = nullptr;
    void* bd = nullptr;
    void* user = nullptr;
};

/* A tagged memory handle.  32 bits so that it fits the repository's value
** slots; 0 is the null handle. */
using hmem = uint32_t;

/* Four-character tags ("TARG", "MOPT") held as integers whose big-endian
** spelling is the tag. */
constexpr uint32_t tag4(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}
