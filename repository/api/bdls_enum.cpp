/*
** repository/api/bdls_enum.cpp  --  walks over the loaded image: types, concepts, attributes, records
**
** For the conversion callback of a load, which walks the image's
** dictionary in request 1 and the record buffers in request 2.  Each walk
** is the caller's record; the cell it gives names each entry in turn.
**
** Interface (bd.h):  bdls_enum_type_debut/_suivant, bdls_enum_comp_debut/_suivant,
**                    bdls_enum_attr_debut/_suivant, bdls_enum_rec_debut/_suivant
** Calls:  the load's state (bd_charger_courant)
*/
#include "repository/api/bd_image.h"

namespace {

bool accepte(const bdls_attr& a, uint32_t selection)
{
    switch (selection) {
    case BDLS_SEL_OCCURRENCES: return (a.flags & BDLS_ATTR_LISIBLE) && !(a.flags & BDLS_ATTR_TAMPON);
    case BDLS_SEL_TAMPON: return (a.flags & BDLS_ATTR_TAMPON) != 0;
    default: return (a.flags & BDLS_ATTR_LISIBLE) != 0;
    }
}

template <class T>
void debut(bdls_enum* e, T** cellule, uint32_t nb)
{
    *e = bdls_enum{};
    e->restant = nb;
    e->cellule = cellule;
    *cellule = nullptr;
}

template <class T>
uint32_t suivant(bdls_enum* e, T* table)
{
    if (!e->restant) return 0;
    --e->restant;
    *static_cast<T**>(e->cellule) = &table[e->suivant++];
    return 1;
}

} // namespace

void bdls_enum_type_debut(contexte_module* ctx, bdls_enum* e, bdls_type** cellule)
{
    debut(e, cellule, uint32_t(bd_charger_courant(ctx)->types.size()));
}

uint32_t bdls_enum_type_suivant(contexte_module* ctx, bdls_enum* e)
{
    return suivant(e, bd_charger_courant(ctx)->types.data());
}

void bdls_enum_comp_debut(contexte_module* ctx, bdls_enum* e, bdls_comp** cellule)
{
    debut(e, cellule, uint32_t(bd_charger_courant(ctx)->comps.size()));
}

uint32_t bdls_enum_comp_suivant(contexte_module* ctx, bdls_enum* e)
{
    return suivant(e, bd_charger_courant(ctx)->comps.data());
}

void bdls_enum_attr_debut(contexte_module* ctx, bdls_enum* e, bdls_comp* comp, bdls_attr** cellule,
                          uint32_t selection)
{
    bd_charger_courant(ctx);
    debut(e, cellule, comp ? comp->nb_attr : 0);
    e->comp = comp;
    e->selection = selection;
}

uint32_t bdls_enum_attr_suivant(contexte_module* ctx, bdls_enum* e)
{
    bd_charger_courant(ctx);
    while (e->restant) {
        --e->restant;
        bdls_attr& a = e->comp->attrs[e->suivant++];
        if (!accepte(a, e->selection)) continue;
        *static_cast<bdls_attr**>(e->cellule) = &a;
        return 1;
    }
    return 0;
}

void bdls_enum_rec_debut(contexte_module* ctx, bdls_enum* e, const bdls_comp* comp, bdls_enreg** cellule)
{
    bd_charger_courant(ctx);
    debut(e, cellule, comp ? comp->nb_enreg : 0);
    e->comp = comp;
    e->suivant = comp ? comp->premier : 0;
}

uint32_t bdls_enum_rec_suivant(contexte_module* ctx, bdls_enum* e)
{
    bd_charger_etat* s = bd_charger_courant(ctx);
    while (e->restant) {
        --e->restant;
        uint32_t numero = e->suivant++;
        if (numero >= s->enregs.size() || !s->enregs[numero]) continue;
        *static_cast<bdls_enreg**>(e->cellule) = &s->enregs[numero]->enreg;
        return 1;
    }
    return 0;
}
