/*
** modeller/diagram/print/format_imp_stocker.cpp  --  a diagram's print settings read and stored
**
** Readers always get settings they can use: a null or damaged stored block
** gives the defaults, so a window or a job never fails on a model's page
** setup.  Writers store the encoding, never the in-memory record.
**
** Interface (format_imp.h):  format_imp_lire, format_imp_ecrire
*/
#include "modeller/diagram/print/format_imp.h"

#include "modeller/diagram/diagram_int.h"

#include "platform/base/mm.h"

#include <cstring>

hmem format_imp_lire(bd_base* base, const ii* diagramme)
{
    contexte_module* c = dg::ctx();
    bd_valeur v{};
    bdut_consulter(base, diagramme, dg::ad("format_imp"), &v);
    hmem h = 0;
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&h, bd_val(&v), sizeof h);
    hmem format = h ? format_imp_decoder(c, mm_ptr(c, h), mm_get_size(c, h)) : format_imp_decoder(c, nullptr, 0);
    bd_mem_incr_decr(base->ctx, &v, 0);
    return format;
}

void format_imp_ecrire(bd_base* base, const ii* diagramme, hmem format)
{
    const meta_attr* a = dg::ad("format_imp");
    hmem bloc = format_imp_encoder(dg::ctx(), format);
    bd_valeur v{};
    v.type = a->pmtype;
    std::memcpy(bd_val(&v), &bloc, sizeof bloc);
    bdut_modifier(base, diagramme, a, &v);   /* the value takes the block's reference */
}
