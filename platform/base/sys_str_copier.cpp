/*
** platform/base/sys_str_copier.cpp  --  a resource text into a caller's buffer
**
** Callers pass fixed buffers (10, 30, 120, 241 bytes) sized for the texts they
** expect; a longer text is cut, never overrun, and never cut inside a UTF-8
** sequence, so that what is shown stays valid text.
*/
#include "platform/base/sys_str_int.h"
#include "platform/base/erreur.h"

#include <cstring>

int sys_str_copier(contexte_module* ctx, char* tampon, size_t taille, const char* texte)
{
    if (taille == 0) return 0;
    if (!tampon) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "sys_get_str: null buffer");
    size_t n = texte ? std::strlen(texte) : 0;
    if (n > taille - 1) {
        n = taille - 1;
        /* Back off over continuation bytes to the start of the cut character. */
        while (n > 0 && (static_cast<unsigned char>(texte[n]) & 0xC0) == 0x80) --n;
    }
    if (n) std::memcpy(tampon, texte, n);
    tampon[n] = 0;
    return int(n);
}
