/*
** repository/api/ii_enum_find.cpp  --  searching and ordering an open enumeration
**
** A collection's enumeration can be positioned on the member of a key (the
** walk then goes on from it), and any walk of a link to many can be put in
** another order: the engine sorts a copy of the members, which costs one
** sort per call, so callers order once and walk.
**
** Interface (bd.h):  ii_enum_find, ii_enum_find_indirect, ii_enum_sort_prepare, ii_enum_sort
** Calls:  ii_enum.cpp, bdut_find.cpp (key lists), repository/store (enumerators, index search)
*/
#include "repository/api/ii_enum_int.h"

#include "platform/base/vec.h"

#include <cstdarg>

namespace {

/* Restarts the walk and takes `n` steps. */
void avancer(ii_enum* e, uint32_t n)
{
    ii_enum_fermer(e);
    ii_enum_ouvrir(e);
    db_contexte* ctx = e->base->bd;
    for (uint32_t i = 0; i < n; ++i)
        if (!db_enum_suivant(ctx, e->enumerateur)) break;
}

} // namespace

uint32_t ii_enum_find_indirect(ii_enum* e, db_objet* objet, const void* const* valeurs)
{
    if (objet) *objet = 0;
    uint32_t attendu = uint32_t(II_ENUM_OUVERT) | II_ENUM_COLL;
    if ((e->flags & attendu) != attendu || (e->flags & II_ENUM_UNIQUE) || !e->enumerateur) return 0;
    bd_base* base = e->base;
    db_contexte* ctx = base->bd;
    auto* coll = static_cast<const meta_coll*>(e->meta);
    const void* cles[DB_CLE_NB_MAX];
    db_objet objets[DB_CLE_NB_MAX];
    bd_cles_coll(base, coll, valeurs, false, cles, objets);

    uint32_t i = DB_FIN;
    if (e->tri) {
        /* The sorted copy is searched on the order's own keys. */
        avancer(e, 0);
        uint32_t r = DB_FIN;
        if (db_enum_find(ctx, e->enumerateur, cles, &r)) i = r;
    } else if (db_rec<db_corps_slot_link_n>(ctx, e->slot)->hindex) {
        i = db_slot_vfind(ctx, e->slot, e->courant.objet, 0, cles);
    }
    if (i == DB_FIN) return 0;
    uint32_t nb = db_slot_get_nb(ctx, e->slot, e->courant.objet);
    if (i >= nb) return 0;
    /* The walk goes on from the member found. */
    avancer(e, (e->flags & II_ENUM_ARRIERE) ? nb - i : i + 1);
    db_objet trouve = e->element;
    if (!trouve || !bd_obj_vivant(ctx, trouve)) return 0;
    e->repris = trouve;
    e->flags &= ~II_ENUM_FINI;
    if (objet) *objet = trouve;
    return 1;
}

uint32_t ii_enum_find(ii_enum* e, db_objet* objet, ...)
{
    const void* valeurs[DB_CLE_NB_MAX * 2] = {};
    uint32_t nb = 0;
    if (e->meta && (e->flags & II_ENUM_COLL))
        for (const meta_attr_coll* m : static_cast<const meta_coll*>(e->meta)->ppmattr_coll)
            if (m->ordre_tri && m->pmattr) ++nb;
    va_list ap;
    va_start(ap, objet);
    for (uint32_t i = 0; i < nb && i < DB_CLE_NB_MAX * 2; ++i) valeurs[i] = va_arg(ap, const void*);
    va_end(ap);
    return ii_enum_find_indirect(e, objet, valeurs);
}

void ii_enum_sort_prepare(ii_enum_tri* tri, ...)
{
    va_list ap;
    va_start(ap, tri);
    uint32_t n = 0;
    while (n < II_ENUM_TRI_MAX) {
        auto* a = va_arg(ap, const meta_attr*);
        if (!a) break;
        tri[n++] = {a, uint32_t(va_arg(ap, int))};
    }
    va_end(ap);
    tri[n] = {nullptr, 0};
}

void ii_enum_sort(ii_enum* e, const ii_enum_tri* tri)
{
    if (!(e->flags & II_ENUM_OUVERT) || (e->flags & II_ENUM_UNIQUE) || !e->enumerateur) return;
    bd_base* base = e->base;
    contexte_module* ctx = base->ctx;
    /* The engine takes {slot, direction} pairs ended by a null slot. */
    hmem v = 0;
    vec_allouer(ctx, &v, 0, sizeof(db_objet), 2 * DB_CLE_NB_MAX + 1, 0);
    for (uint32_t i = 0; tri[i].attribut && i < II_ENUM_TRI_MAX; ++i) {
        db_objet slot = bd_slot_de(base, tri[i].attribut);
        if (!slot || vec_get_nb(ctx, v) >= 2 * DB_CLE_NB_MAX) continue;
        db_objet paire[2] = {slot, db_objet(tri[i].ordre ? 1 : 0)};
        vec_inserer(ctx, v, -1, paire, 2);
    }
    db_objet fin = 0;
    vec_inserer(ctx, v, -1, &fin);
    if (e->tri) vec_liberer(ctx, e->tri);
    e->tri = v;
    e->repris = 0;
    e->flags &= ~II_ENUM_FINI;
    db_enum_set_ordre(base->bd, e->enumerateur, db_arg(vec_get_ptr(ctx, v, 0)));
}
