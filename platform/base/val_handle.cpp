/*
** platform/base/val_handle.cpp  --  texts of the handle types that have no
**                                   text form of their own
**
** Pictures, print settings, point lists and scopes (HM, PRINT, HIMAGE, HPINT,
** ...) show the size of their block, which is what a message about them
** needs; passwords (CODE) show a mask, never their bytes, whatever their
** length, so that neither the secret nor its length reaches a screen, a
** message or a report.  Typical load: one call per value shown.
**
** Interface (val_types.h):  hm_to_str, code_to_str
*/
#include "platform/base/mm.h"
#include "platform/base/val_int.h"

#include <cstdio>
#include <cstring>

int hm_to_str(contexte_module* ctx, char* sortie, const void* valeur)
{
    hmem h;
    std::memcpy(&h, valeur, sizeof h);
    sortie[0] = 0;
    if (h) std::snprintf(sortie, STR_TAILLE_VALEUR, "%zu", mm_get_size(ctx, h));
    return 0;
}

int code_to_str(contexte_module*, char* sortie, const void* valeur)
{
    hmem h;
    std::memcpy(&h, valeur, sizeof h);
    std::strcpy(sortie, h ? "********" : "");
    return 0;
}
