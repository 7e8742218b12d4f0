/*
** platform/base/sys_str_table.cpp  --  the string table: one text per number
**
** An entry is one resource of type RES_STRING, its text and a zero byte.  The
** same number may also name a string list or a dialog: the type keeps them apart.
**
** Interface (sys_str.h):  sys_get_str2
** Calls:                  res_trouver
*/
#include "platform/base/sys_str.h"
#include "platform/base/sys_str_int.h"
#include "platform/base/res.h"

int sys_get_str2(contexte_module* ctx, void* module, char* tampon, size_t taille, uint32_t id)
{
    const res_entree* e = res_trouver(ctx, module, RES_STRING, id);
    /* The compiler ends every resource with a zero byte, so the text is read in place. */
    return sys_str_copier(ctx, tampon, taille, e ? static_cast<const char*>(e->octets) : nullptr);
}
