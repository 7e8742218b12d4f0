/*
** repository/api/bd_valider_reparer.cpp  --  the value check and the domain repair of the end of a transaction
**
** A value too long or with a character the database cannot store need not
** fail the transaction when the program asks for repairs (its warning
** hook): the value is cut or converted, written back, and the error becomes
** a warning the program shows after the commit.  Only the entries of the
** error log are looked at: a handful, even after an import.
**
** Interface (bd_log_int.h):  bd_valider_domaine, bd_log_reparer_domaines
** Calls:  valid_domain, the value reads and writes, bd_erreur_log, platform/base (vec, mm)
*/
#include "repository/api/bd.h"
#include "repository/api/bd_log_int.h"

#include "platform/base/mm.h"
#include "platform/base/vec.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint16_t TYPE_HANDLE = 0x01;

/* Whether a repaired value replaced the stored one: 1 written and
** changed, 0 written and unchanged, -1 still invalid (nothing written). */
int reparer(bd_base* base, const bd_erreur& e)
{
    contexte_module* ctx = base->ctx;
    bd_valeur v{};
    bd_log_consulter_pii(base, &e.occurrence, e.attribut, &v);
    bd_valeur copie{};
    bd_bd_dupl(ctx, &copie, &v);
    copie.flags &= ~(BD_VAL_CHANGE | BD_VAL_ANCIEN_NUL);
    bd_valeur ancienne{};
    bd_new_from_old(ctx, &ancienne, &v);
    bd_mem_incr_decr(ctx, &ancienne, 0);
    bool handle = copie.type && (copie.type->flags & TYPE_HANDLE) && !(copie.flags & BD_VAL_NUL);
    if (handle) {
        /* The repair works in place: on a block of its own, not the store's. */
        uint32_t h = 0;
        std::memcpy(&h, bd_val(&copie), 4);
        hmem propre = h ? mm_copy(ctx, h) : 0;
        std::memcpy(bd_val(&copie), &propre, 4);
    }
    bd_mem_incr_decr(ctx, &v, 0);
    /* A repair that its own check would refuse again only feeds the next
    ** round of validation: it counts as a failure. */
    if (valid_domain(ctx, e.attribut, nullptr, bd_val(&copie), 1) != 0 ||
        valid_domain(ctx, e.attribut, nullptr, bd_val(&copie), 0) != 0) {
        bd_mem_incr_decr(ctx, &copie, 0);
        return -1;
    }
    bdut_modifier(base, &e.occurrence, e.attribut, &copie);
    return (copie.flags & BD_VAL_CHANGE) ? 1 : 0;
}

} // namespace

int32_t bd_valider_domaine(bd_base* base, const meta_attr* a, bd_valeur* v)
{
    return valid_domain(base->ctx, a, nullptr, bd_val(v), 0);
}

int bd_log_reparer_domaines(bd_base* base)
{
    contexte_module* ctx = base->ctx;
    /* The log changes as entries become warnings: work on a copy of it. */
    std::vector<bd_erreur> entrees;
    uint32_t n = vec_get_nb(ctx, base->log_erreurs);
    for (uint32_t i = 0; i < n; ++i) entrees.push_back(*static_cast<bd_erreur*>(vec_get_ptr(ctx, base->log_erreurs, i)));
    bool reste = false;
    for (bd_erreur& e : entrees) {
        if (e.code != BD_ERR_LONGUEUR && e.code != BD_ERR_CARACTERE) {
            reste = true;
            continue;
        }
        /* A repair that changes nothing leaves the value as refused: the
        ** entry stays, else the next validation finds it again, for ever. */
        if (reparer(base, e) > 0) bd_log_erreur2warning(base, &e);
        else reste = true;
    }
    if (reste) {
        bd_log_erreurs_liberer(base, 1);
        return 0;
    }
    bd_log_erreurs_liberer(base, 0);
    return 1;
}
