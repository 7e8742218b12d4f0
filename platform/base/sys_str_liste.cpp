/*
** platform/base/sys_str_liste.cpp  --  string lists: one entry, the count, the whole list
**
** A list is one resource of type RES_LISTE whose id is the list number; its
** offsets give any entry in one step.  Typical load: lists of a few to a few
** hundred entries, read entry by entry when a dialog or a report is built.
**
** Interface (sys_str.h):  sys_get_str_ind2, sys_get_str_nb2, sys_get_str_all2
** Calls:                  res_trouver, res_liste_*, mm_alloc
*/
#include "platform/base/sys_str.h"
#include "platform/base/sys_str_int.h"
#include "platform/base/mm.h"
#include "platform/base/res.h"

#include <cstring>

int sys_get_str_ind2(contexte_module* ctx, void* module, char* tampon, size_t taille, uint32_t liste,
                     uint32_t index)
{
    const res_entree* e = res_trouver(ctx, module, RES_LISTE, liste);
    const char* texte = e ? res_liste_entree(e->octets, e->taille, index) : nullptr;
    return sys_str_copier(ctx, tampon, taille, texte);
}

uint32_t sys_get_str_nb2(contexte_module* ctx, void* module, uint32_t liste)
{
    const res_entree* e = res_trouver(ctx, module, RES_LISTE, liste);
    return e ? res_liste_nb(e->octets, e->taille) : 0;
}

hmem sys_get_str_all2(contexte_module* ctx, void* module, uint32_t liste)
{
    const res_entree* e = res_trouver(ctx, module, RES_LISTE, liste);
    if (!e) return 0;
    hmem h = mm_alloc(ctx, tag4("STRL"), e->taille, 0);
    if (e->taille) std::memcpy(mm_ptr(ctx, h), e->octets, e->taille);
    return h;
}
