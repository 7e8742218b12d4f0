/*
** repository/api/bd_meta_noms.cpp  --  meta records found by name or number, through a tool filter
**
** Called at start-up by every subsystem that binds concepts and attributes,
** and on hot paths by query programs and value access.  The meta-model keeps
** concepts, universal attributes and each concept's attribute lists sorted by
** name, so a name is a binary search; a number is a walk (a concept's list is
** short; the whole attribute table is searched only without a concept).
** Two attribute names of the meta-model end in a blank that the texts
** naming them leave out, so a name is found with or without a last blank.
**
** Interface (bd.h):  bd_pmcomp_from_nom_tf, bd_pmcomp_from_numero_tf,
**     bd_pmattr_from_nom_tf, bd_pmattr_from_numero_tf, bd_find_pmattr_uniq_tf,
**     bd_find_pmattr_tf, bd_pmattr_calc_from_nom_tf, bd_pmattr_calc_from_numero,
**     bd_pmtype_from_nom, bd_pmtype_from_numero
*/
#include "repository/api/bd.h"
#include "repository/api/bd_int.h"

#include <cstring>
#include <string>

namespace {

uint32_t filtre_contexte(contexte_module* ctx) { return bd_contexte_de(ctx)->tool_filter; }

/* bd_chercher_nom, then the same name with its last blank taken off, or with one put on. */
template <class Nom, class Passe>
int32_t chercher(uint32_t nb, const char* nom, Nom nom_de, Passe passe)
{
    int32_t i = bd_chercher_nom(nb, nom, nom_de, passe);
    if (i >= 0 || !nom || !*nom) return i;
    std::string autre = nom;
    if (autre.back() == ' ') autre.pop_back();
    else autre += ' ';
    return bd_chercher_nom(nb, autre.c_str(), nom_de, passe);
}

/* The SuperView extension of a column shows texts the column inherits: the
** calculated attributes asked of it by their "fsvw_" names are the column's. */
const meta_comp* porteur_calcule(contexte_module* ctx, const meta_comp* comp, const char* nom)
{
    if (!comp->nom || std::strcmp(comp->nom, "svw_colext") != 0 || std::strncmp(nom, "fsvw_", 5) != 0) return nullptr;
    return bd_pmcomp_from_nom_tf(ctx, "colonne", filtre_contexte(ctx));
}

} // namespace

meta_comp* bd_pmcomp_from_nom_tf(contexte_module* ctx, const char* nom, uint32_t filtre)
{
    auto comps = meta_records<meta_comp>(bd_meta_exiger(ctx));
    int32_t i = chercher(
        comps.nb, nom, [&](uint32_t k) { return comps[k].nom; },
        [&](uint32_t k) { return bd_passe(comps[k].tool_filter, filtre); });
    return i < 0 ? nullptr : &comps[uint32_t(i)];
}

meta_comp* bd_pmcomp_from_numero_tf(contexte_module* ctx, uint32_t numero, uint32_t filtre)
{
    for (meta_comp& c : meta_records<meta_comp>(bd_meta_exiger(ctx)))
        if (c.numero == numero && bd_passe(c.tool_filter, filtre)) return &c;
    return nullptr;
}

meta_attr* bd_pmattr_from_nom_tf(contexte_module*, const meta_comp* comp, const char* nom, uint32_t filtre)
{
    if (!comp) return nullptr;
    if (!filtre) filtre = comp->tool_filter;
    const meta_vec<meta_attr>& v = comp->ppmattr;
    int32_t i = chercher(
        v.nb(), nom, [&](uint32_t k) { return v[k]->nom; },
        [&](uint32_t k) { return bd_passe(v[k]->tool_filter, filtre); });
    return i < 0 ? nullptr : v[uint32_t(i)];
}

meta_attr* bd_pmattr_from_nom_tf(contexte_module* ctx, const char* nom_comp, const char* nom, uint32_t filtre)
{
    meta_comp* c = bd_pmcomp_from_nom_tf(ctx, nom_comp, filtre_contexte(ctx));
    return c ? bd_pmattr_from_nom_tf(ctx, c, nom, filtre) : nullptr;
}

meta_attr* bd_pmattr_from_numero_tf(contexte_module* ctx, const meta_comp* comp, uint32_t numero, uint32_t filtre)
{
    if (comp) {
        if (!filtre) filtre = comp->tool_filter;
        for (meta_attr* a : comp->ppmattr)
            if (a->numero == numero && bd_passe(a->tool_filter, filtre)) return a;
        return nullptr;
    }
    for (meta_attr& a : meta_records<meta_attr>(bd_meta_exiger(ctx)))
        if (a.numero == numero && bd_passe(a.tool_filter, filtre)) return &a;
    return nullptr;
}

meta_attr* bd_pmattr_from_numero_tf(contexte_module* ctx, uint32_t no_comp, uint32_t numero, uint32_t filtre)
{
    meta_comp* c = no_comp ? bd_pmcomp_from_numero_tf(ctx, no_comp, filtre_contexte(ctx)) : nullptr;
    return bd_pmattr_from_numero_tf(ctx, c, numero, filtre);
}

meta_attr_uniq* bd_find_pmattr_uniq_tf(contexte_module* ctx, const char* nom, uint32_t)
{
    auto u = meta_records<meta_attr_uniq>(bd_meta_exiger(ctx));
    int32_t i = chercher(u.nb, nom, [&](uint32_t k) { return u[k].nom; }, [](uint32_t) { return true; });
    return i < 0 ? nullptr : &u[uint32_t(i)];
}

meta_attr* bd_find_pmattr_tf(contexte_module*, const meta_comp* comp, const meta_attr_uniq* uniq, uint32_t filtre)
{
    if (!comp || !uniq) return nullptr;
    for (meta_attr* a : uniq->ppmattr)
        if (a->pmcomp == comp && bd_passe(a->tool_filter, filtre)) return a;
    return nullptr;
}

meta_attr_calc* bd_pmattr_calc_from_nom_tf(contexte_module* ctx, const meta_comp* comp, const char* nom, uint32_t f)
{
    if (!comp || !nom) return nullptr;
    const meta_vec<meta_attr_calc>& v = comp->ppmattr_calc;
    int32_t i = chercher(v.nb(), nom, [&](uint32_t k) { return v[k]->nom; }, [](uint32_t) { return true; });
    if (i >= 0) return v[uint32_t(i)];
    const meta_comp* porteur = porteur_calcule(ctx, comp, nom);
    return porteur ? bd_pmattr_calc_from_nom_tf(ctx, porteur, nom, f) : nullptr;
}

meta_attr_calc* bd_pmattr_calc_from_numero(contexte_module* ctx, const meta_comp* comp, uint32_t numero)
{
    if (comp) {
        for (meta_attr_calc* a : comp->ppmattr_calc)
            if (a->numero == numero) return a;
        return nullptr;
    }
    for (meta_attr_calc& a : meta_records<meta_attr_calc>(bd_meta_exiger(ctx)))
        if (a.numero == numero) return &a;
    return nullptr;
}

meta_type* bd_pmtype_from_nom(contexte_module* ctx, const char* nom)
{
    for (meta_type& t : meta_records<meta_type>(bd_meta_exiger(ctx)))
        if (t.nom && std::strcmp(t.nom, nom) == 0) return &t;
    return nullptr;
}

meta_type* bd_pmtype_from_numero(contexte_module* ctx, uint32_t numero)
{
    for (meta_type& t : meta_records<meta_type>(bd_meta_exiger(ctx)))
        if (t.type_oracle == numero) return &t;
    return nullptr;
}
