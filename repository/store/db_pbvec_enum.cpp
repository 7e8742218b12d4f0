/*
** repository/store/db_pbvec_enum.cpp  --  paged vectors: the element enumerator
**
** Walks a link collection in index order while the caller may change it:
** each step re-reads the count and walks down the tree again (L + 1
** lookups), holding no address and no page handle between steps, so that a
** vector spliced, emptied or collapsed to one page meanwhile ends the walk
** cleanly instead of being read through a released page.  It starts and
** turns like the plain vectors' walk, backwards from the last element when
** asked.
**
** Interface (db_pbvec_int.h):  db_pbvec_enum
*/
#include "repository/store/db_pbvec_int.h"

namespace {

#pragma pack(push, 4)
struct pbv_propre {
    uint32_t depuis;
    uint32_t courant;
    uint32_t table;    /* the vector's table when the walk began */
};
#pragma pack(pop)

/* The walked handle still names a paged vector (its twin class counts). */
bool toujours_pagine(db_contexte* ctx, db_objet v, uint32_t table)
{
    if (!db_est_objet(ctx, v)) return false;
    if (db_entree(ctx, v)->user == table) return true;
    for (db_pfns* t = db_obj_pfns(ctx, v); t; t = t->base)
        if (t->classe == ctx->classes[DBC_PBVEC]) return true;
    return false;
}

uint16_t suivant(db_contexte* ctx, db_objet e)
{
    db_enum_corps* c = db_enum_c(ctx, e);
    uint32_t etat = db_enum_etat_bas(c);
    if (etat == DB_ENUM_FINI) return 0;
    auto* p = db_enum_propre<pbv_propre>(ctx, e);
    db_objet v = c->objet;
    if (!toujours_pagine(ctx, v, p->table)) {
        db_enum_poser_etat(c, DB_ENUM_FINI);
        return 0;
    }
    pbv_geo g = pbv_geo_lire(ctx, v);
    bool arriere = c->flags & DB_ENUM_ARRIERE;
    if (etat == 0) {
        p->courant = arriere ? g.nb - 1 : p->depuis;
        db_enum_poser_etat(c, arriere ? 1 : 2);
    }
    if (arriere && p->courant != 0xFFFFFFFF && p->courant >= g.nb) p->courant = g.nb - 1;
    if (p->courant >= g.nb) {
        db_enum_poser_etat(c, DB_ENUM_FINI);
        return 0;
    }
    std::memcpy(c->sortie, pbv_adresse(g, p->courant), g.w);
    c->position = p->courant;
    p->courant = arriere ? p->courant - 1 : p->courant + 1;
    return 1;
}

} // namespace

DB_HANDLER(db_pbvec_enum)
{
    uint32_t depuis = uint32_t((*a)[1]);
    db_objet e = db_enum_creer(ctx, sizeof(pbv_propre), suivant, nullptr, reinterpret_cast<void*>((*a)[0]));
    db_enum_corps* c = db_enum_c(ctx, e);
    c->objet = obj;
    c->flags = uint32_t((*a)[2]);
    auto* p = db_enum_propre<pbv_propre>(ctx, e);
    p->depuis = depuis == DB_FIN ? 0 : depuis;
    p->table = db_entree(ctx, obj)->user;
    return e;
}
