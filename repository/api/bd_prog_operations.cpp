/*
** repository/api/bd_prog_operations.cpp  --  query programs: one operation done at once
**
** bd_global with no program under construction does its operation on the
** current database right away; the program's screens and utilities read
** and write a few attributes this way (bd_consulter_n, bd_modifier_n).
** Writes and destructions go inside a nested named transaction, so that
** they count in the caller's undo step and never open one of their own.
**
** Interface (bd.h):  bd_consulter_n, bd_modifier_n, bdut_consulter_n, bdut_modifier_n
** Interface (bd_prog_compiler.cpp):  bd_prog_immediat
** Calls:  the traps, bd_log (nested transactions), bdut_acces.cpp
*/
#include "repository/api/bd_occ_int.h"
#include "repository/api/bd_prog_int.h"

#include "platform/base/erreur.h"

#include <cstdarg>

uintptr_t bd_prog_immediat(contexte_module* ctx, int32_t code, const uintptr_t* operandes);

namespace {

const ii* occ_de(uintptr_t o) { return reinterpret_cast<const ii*>(o); }
bd_valeur* val_de(uintptr_t o) { return reinterpret_cast<bd_valeur*>(o); }

/* The component attribute of a meta or universal attribute operand. */
const meta_attr* attribut(bd_base* base, const ii* occ, uintptr_t o)
{
    bd_attribut r = bd_attribut_resoudre(base, occ, reinterpret_cast<const void*>(o));
    if (!r.attr) raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION, "the occurrence's concept has no such attribute");
    return r.attr;
}

/* A write or a destruction, counted in the caller's transaction. */
template <class F>
void dans_transaction(bd_base* base, F f)
{
    if (!bd_prog_dans_transaction(base))
        raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION, "a change to the repository runs in a transaction");
    bd_log_garde garde(base, nullptr);
    f();
    garde.fin();
}

} // namespace

uintptr_t bd_prog_immediat(contexte_module* ctx, int32_t code, const uintptr_t* o)
{
    bd_base* base = bd_prog_base_courante(ctx);
    data_base_switch(base);
    switch (code) {
    case BD_OP_DETRUIRE:
        dans_transaction(base, [&] {
            if (!ii_est_nul(occ_de(o[0]))) bd_trap<bd_trap_detruire>(ctx, BD_TRAP_DETRUIRE)(base, occ_de(o[0]));
        });
        return 0;
    case BD_OP_CONSULTER: case BD_OP_IS_NULL: {
        const ii* occ = occ_de(o[0]);
        bd_valeur* v = val_de(o[2]);
        if (ii_est_nul(occ)) {
            v->flags |= BD_VAL_NUL;
            return 0;
        }
        const meta_attr* a = attribut(base, occ, o[1]);
        bd_trap<bd_trap_consulter>(ctx, code == BD_OP_CONSULTER ? BD_TRAP_CONSULTER : BD_TRAP_IS_NULL)(base, occ, a, v);
        return 0;
    }
    case BD_OP_IS_CHUNK:
        return ii_est_nul(occ_de(o[0])) ? 0 : bd_trap<bd_trap_is_chunk>(ctx, BD_TRAP_IS_CHUNK)(base, occ_de(o[0]));
    case BD_OP_GET_CHUNK:
        if (ii_est_nul(occ_de(o[0]))) ii_poser(reinterpret_cast<ii*>(o[1]), 0);
        else bd_trap<bd_trap_get_chunk>(ctx, BD_TRAP_GET_CHUNK)(base, occ_de(o[0]), reinterpret_cast<ii*>(o[1]));
        return 0;
    case BD_OP_MODIFIER:
        dans_transaction(base, [&] {
            const ii* occ = occ_de(o[0]);
            bd_trap<bd_trap_modifier>(ctx, BD_TRAP_MODIFIER)(base, occ, attribut(base, occ, o[1]), val_de(o[2]));
        });
        return 0;
    case BD_OP_EQ:
        return bd_compare(ctx, val_de(o[0]), val_de(o[1])) == 0 ? 1 : 0;
    case BD_OP_NE:
        return bd_compare(ctx, val_de(o[0]), val_de(o[1])) != 0 ? 1 : 0;
    case BD_OP_LIKE:
        return bd_trap<bd_prog_cmp>(ctx, BD_TRAP_LIKE)(ctx, val_de(o[0]), val_de(o[1]));
    case BD_OP_DUPL:
        bd_trap<void (*)(contexte_module*, bd_valeur*, const bd_valeur*)>(ctx, BD_TRAP_DUPL)(ctx, val_de(o[0]),
                                                                                            val_de(o[1]));
        return 0;
    default:
        return 0;
    }
}

namespace {

/* One operation per (attribute, value) pair of the list, up to its null attribute. */
void global_n(contexte_module* ctx, int32_t operation, const ii* occ, va_list ap)
{
    erreur_cadre cadre(ctx);
    while (const void* a = va_arg(ap, const void*)) {
        bd_valeur* v = va_arg(ap, bd_valeur*);
        bd_global(ctx, operation, occ, a, v);
    }
}

} // namespace

void bd_consulter_n(contexte_module* ctx, const ii* occ, ...)
{
    va_list ap;
    va_start(ap, occ);
    a_la_sortie fin([&] { va_end(ap); });
    global_n(ctx, BD_OP_CONSULTER, occ, ap);
}

void bd_modifier_n(contexte_module* ctx, const ii* occ, ...)
{
    va_list ap;
    va_start(ap, occ);
    a_la_sortie fin([&] { va_end(ap); });
    global_n(ctx, BD_OP_MODIFIER, occ, ap);
}

void bdut_consulter_n(bd_base* base, const ii* occ, ...)
{
    va_list ap;
    va_start(ap, occ);
    try {
        erreur_cadre cadre(base->ctx);
        while (const void* a = va_arg(ap, const void*)) bdut_consulter(base, occ, a, va_arg(ap, bd_valeur*));
    } catch (const erreur_qor&) {
        va_end(ap);
        throw;
    }
    va_end(ap);
}

void bdut_modifier_n(bd_base* base, const ii* occ, ...)
{
    va_list ap;
    va_start(ap, occ);
    try {
        erreur_cadre cadre(base->ctx);
        while (const void* a = va_arg(ap, const void*)) bdut_modifier(base, occ, a, va_arg(ap, bd_valeur*));
    } catch (const erreur_qor&) {
        va_end(ap);
        throw;
    }
    va_end(ap);
}
