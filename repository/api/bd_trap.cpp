/*
** repository/api/bd_trap.cpp  --  traps: one current handler per code, registrations that chain
**
** A trap fires with one indirect call through the context's cell of its code;
** registrations are rare (a few dozen at start-up), so changing them walks the
** code's registrations and sets every cell afresh: each registration's cell
** gets the nearest enabled handler registered before it (the library's own
** handler for the first), and the last enabled handler becomes current.  That
** one rule covers adding, removing, disabling and enabling, and leaves no cell
** holding a handler that was removed, whatever was disabled in between.
**
** Interface (bd.h):  bd_trap_add, bd_trap_del, bd_trap_disable, bd_trap_enable,
**                    bd_trap_courant
** Interface (bd_contexte.h):  bd_trap_poser, ph_bd_dummy, ph_bd_dummy_verrou
** Interface (bd_int.h):  bd_trap_exit
*/
#include "repository/api/bd.h"
#include "repository/api/bd_int.h"

#include "platform/base/erreur.h"
#include "platform/base/vec.h"

namespace {

/* One registration. */
struct entree {
    bd_trap_proc handler;
    bd_trap_proc* cellule;
    uint32_t active;
};

/* Handler cells in the context's order: 0, 2, 3, 4, 5, 1, 6, 28, 20, then 31 to 44. */
int cellule_de(int32_t code)
{
    switch (code) {
    case 0: return 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    case 1: return 5;
    case 6: return 6;
    case 28: return 7;
    case 20: return 8;
    default: return code >= 31 && code <= 44 ? 9 + (code - 31) : -1;
    }
}

int cellule_ou_refus(contexte_module* ctx, int32_t code)
{
    int i = cellule_de(code);
    if (i < 0) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no repository trap has that code");
    return i;
}

/* Sets every registration's cell and the current handler from the registrations in order. */
void rechainer(contexte_module* ctx, bd_contexte* bd, int32_t code)
{
    bd_trap_vecteur& v = bd->vecteurs_trap[code];
    bd_trap_proc precedent = v.base;
    uint32_t n = vec_get_nb(ctx, v.entrees);
    for (uint32_t i = 0; i < n; ++i) {
        auto* e = static_cast<entree*>(vec_get_ptr(ctx, v.entrees, i));
        if (e->cellule) *e->cellule = precedent;
        if (e->active && e->handler) precedent = e->handler;
    }
    bd->traps[cellule_de(code)] = precedent;
}

/* The registration made with `cellule`; raises 256 when there is none. */
uint32_t trouver(contexte_module* ctx, bd_contexte* bd, int32_t code, bd_trap_proc* cellule)
{
    cellule_ou_refus(ctx, code);
    bd_trap_vecteur& v = bd->vecteurs_trap[code];
    if (!v.entrees) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no handler is registered on that trap");
    uint32_t n = vec_get_nb(ctx, v.entrees);
    for (uint32_t i = 0; i < n; ++i)
        if (static_cast<entree*>(vec_get_ptr(ctx, v.entrees, i))->cellule == cellule) return i;
    raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "that cell was not registered on the trap");
}

void activer(contexte_module* ctx, int32_t code, bd_trap_proc* cellule, uint32_t active)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    uint32_t i = trouver(ctx, bd, code, cellule);
    auto* e = static_cast<entree*>(vec_get_ptr(ctx, bd->vecteurs_trap[code].entrees, i));
    if (e->active == active) return;
    e->active = active;
    rechainer(ctx, bd, code);
}

} // namespace

void ph_bd_dummy(bd_base*) {}

void ph_bd_dummy_verrou(bd_base*, const ii*, uint32_t) {}

void bd_trap_poser(contexte_module* ctx, int32_t code, bd_trap_proc handler)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    int i = cellule_ou_refus(ctx, code);
    bd_trap_vecteur& v = bd->vecteurs_trap[code];
    if (v.entrees) {
        /* Under the registrations: they chain to it. */
        v.base = handler;
        rechainer(ctx, bd, code);
    } else {
        bd->traps[i] = handler;
    }
}

bd_trap_proc bd_trap_courant(contexte_module* ctx, int32_t code)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    int i = cellule_de(code);
    return i < 0 ? nullptr : bd->traps[i];
}

bd_trap_proc bd_trap_add(contexte_module* ctx, int32_t code, bd_trap_proc handler, bd_trap_proc* cellule)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    int i = cellule_ou_refus(ctx, code);
    bd_trap_vecteur& v = bd->vecteurs_trap[code];
    if (!v.entrees) {
        vec_allouer(ctx, &v.entrees, 0, sizeof(entree), 1365, 0);
        v.base = bd->traps[i];
    }
    entree e{handler, cellule, 1};
    vec_inserer(ctx, v.entrees, -1, &e);
    rechainer(ctx, bd, code);
    return bd->traps[i];
}

void bd_trap_del(contexte_module* ctx, int32_t code, bd_trap_proc* cellule)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    uint32_t i = trouver(ctx, bd, code, cellule);
    vec_enlever(ctx, bd->vecteurs_trap[code].entrees, i);
    rechainer(ctx, bd, code);
}

void bd_trap_disable(contexte_module* ctx, int32_t code, bd_trap_proc* cellule)
{
    activer(ctx, code, cellule, 0);
}

void bd_trap_enable(contexte_module* ctx, int32_t code, bd_trap_proc* cellule)
{
    activer(ctx, code, cellule, 1);
}

void bd_trap_exit(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    for (bd_trap_vecteur& v : bd->vecteurs_trap) {
        vec_liberer(ctx, v.entrees);
        v = {};
    }
}
