/*
** platform/base/sys_str_texte.cpp  --  a text resource (type 3000) into a memory block
**
** Text resources hold renumbering texts and stored scopes, which are binary:
** the block carries the resource's bytes exactly and its size is their length.
**
** Interface (sys_str.h):  sys_get_texte2
** Calls:                  res_trouver, mm_alloc
*/
#include "platform/base/sys_str.h"
#include "platform/base/mm.h"
#include "platform/base/res.h"

#include <cstring>

hmem sys_get_texte2(contexte_module* ctx, void* module, uint32_t id)
{
    const res_entree* e = res_trouver(ctx, module, RES_TEXTE, id);
    if (!e) return 0;
    hmem h = mm_alloc(ctx, tag4("TEXT"), e->taille, 0);
    if (e->taille) std::memcpy(mm_ptr(ctx, h), e->octets, e->taille);
    return h;
}
