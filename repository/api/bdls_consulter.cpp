/*
** repository/api/bdls_consulter.cpp  --  the loaded image's entries found, renumbered, read
**
** The model upgrade steps renumber old concepts and attributes in request
** 1 of a load, before the entries are matched, and read the old values
** the meta-model has no place for in request 2.  A few lookups per
** upgrade step: the tables are walked.
**
** Interface (bd.h):  bdls_comp_from_pmcomp, bdls_comp_from_numero, bdls_attr_from_pmattr,
**                    bdls_attr_from_numero, bdls_comp_changer_numero, bdls_attr_changer_numero,
**                    bdls_charger_comp_dans_rec, bdls_charger_attr_dans_rec, bdls_ii_from_rec,
**                    bdls_consulter, bdls_cvt_a_faire, bdls_position
** Calls:  the load's state (bd_charger_courant), ph_bd_consulter, lookups
*/
#include "repository/api/bd_image.h"
#include "repository/api/bd_int.h"

#include "platform/base/erreur.h"

#include <cstring>

namespace {

// The first match in table order wins. The pointer leads into the load's own table, so a change
// made through it changes the entry itself.
template <class P>
bdls_comp* comp_trouver(contexte_module* ctx, P p)
{
    for (bdls_comp& c : bd_charger_courant(ctx)->comps)
        if (p(c)) return &c;
    return nullptr;
}

// A null concept gives null, so the result of a failed concept lookup can be passed straight in.
template <class P>
bdls_attr* attr_trouver(contexte_module* ctx, const bdls_comp* comp, P p)
{
    bd_charger_courant(ctx);
    if (!comp) return nullptr;
    for (uint32_t i = 0; i < comp->nb_attr; ++i)
        if (p(comp->attrs[i])) return &comp->attrs[i];
    return nullptr;
}

} // namespace

bdls_comp* bdls_comp_from_pmcomp(contexte_module* ctx, const meta_comp* pmcomp)
{
    // Without the null test, a null argument would match the first entry whose pmcomp is null.
    return pmcomp ? comp_trouver(ctx, [&](const bdls_comp& c) { return c.pmcomp == pmcomp; }) : nullptr;
}

bdls_comp* bdls_comp_from_numero(contexte_module* ctx, uint32_t numero)
{
    return comp_trouver(ctx, [&](const bdls_comp& c) { return c.numero == numero; });
}

bdls_attr* bdls_attr_from_pmattr(contexte_module* ctx, const bdls_comp* comp, const meta_attr* pmattr)
{
    return pmattr ? attr_trouver(ctx, comp, [&](const bdls_attr& a) { return a.pmattr == pmattr; }) : nullptr;
}

bdls_attr* bdls_attr_from_numero(contexte_module* ctx, const bdls_comp* comp, uint32_t numero)
{
    return attr_trouver(ctx, comp, [&](const bdls_attr& a) { return a.numero == numero; });
}

// Later lookups see the new number at once, so the order of renumberings matters. To exchange 5
// and 7, go through a spare number: after 5 becomes 7, two entries answer to 7 and the search
// returns the earlier one in the table.
bdls_comp* bdls_comp_changer_numero(contexte_module* ctx, uint32_t ancien, uint32_t nouveau)
{
    bdls_comp* c = bdls_comp_from_numero(ctx, ancien);
    if (c) c->numero = nouveau;
    return c;
}

bdls_attr* bdls_attr_changer_numero(contexte_module* ctx, bdls_comp* comp, uint32_t ancien, uint32_t nouveau)
{
    bdls_attr* a = bdls_attr_from_numero(ctx, comp, ancien);
    if (a) a->numero = nouveau;
    return a;
}

void bdls_charger_comp_dans_rec(contexte_module* ctx, bdls_comp* comp)
{
    bd_charger_courant(ctx);
    // A concept already asked for is left alone, so repeated calls do no further work.
    if (!comp || (comp->flags & BDLS_COMP_DEMANDE)) return;
    comp->flags |= BDLS_COMP_DEMANDE | BDLS_COMP_NON_CREE;
    for (uint32_t i = 0; i < comp->nb_attr; ++i) bdls_charger_attr_dans_rec(ctx, &comp->attrs[i]);
}

void bdls_charger_attr_dans_rec(contexte_module* ctx, bdls_attr* attr)
{
    /* Taken into account when the entries are matched, after request 1:
    ** later, the record buffers are laid out already. */
    bd_charger_courant(ctx);
    if (attr) attr->flags |= BDLS_ATTR_DEMANDE;
}

// The output is written in both cases: with no record, a number beyond the table or no object, it
// holds object 0 and the result is 0.
uint32_t bdls_ii_from_rec(contexte_module* ctx, ii* sortie, const bdls_enreg* enreg)
{
    bd_charger_etat* s = bd_charger_courant(ctx);
    db_objet o = enreg && enreg->numero < s->occurrences.size() ? s->occurrences[enreg->numero] : 0;
    ii_poser(sortie, o);
    sortie->type = bd_type_ii();
    return o ? 1 : 0;
}

void bdls_consulter(contexte_module* ctx, const bdls_enreg* enreg, const bdls_attr* attr, bd_valeur* valeur)
{
    bd_charger_etat* s = bd_charger_courant(ctx);
    const bdls_comp* c = enreg ? enreg->comp : nullptr;
    // The entry must lie inside the record's own concept table, since its index and offset mean
    // something only for that record's layout. A copy of an entry held elsewhere is refused too.
    if (!c || !attr || attr < c->attrs || attr >= c->attrs + c->nb_attr)
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "an attribute entry of another concept of the image");
    *valeur = bd_valeur{};
    if (attr->flags & BDLS_ATTR_TAMPON) {
        const meta_type* t = attr->type->pmtype;
        uint32_t k = bdls_attr_indice(attr);
        valeur->type = t;
        // Null bits run from the high bit of each byte: attribute 10 is tested in byte 1 with mask
        // 0x20.
        if (enreg->nuls[k / 8] & (0x80 >> (k % 8))) {
            valeur->flags = BD_VAL_NUL;
            return;
        }
        std::memcpy(bd_val(valeur), enreg->donnees + attr->offset, t->longueur);
        // The bytes were copied raw, so the value takes its own reference to whatever they name,
        // apart from the record's.
        bd_valeur_refs(ctx, t, bd_val(valeur), +1);
        return;
    }
    ii occ{};
    // With no occurrence or no attribute in the meta-model, the caller still gets a typed null,
    // using the image's type when pmattr is null.
    if (!bdls_ii_from_rec(ctx, &occ, enreg) || !attr->pmattr) {
        valeur->type = attr->pmattr ? attr->pmattr->pmtype : attr->type->pmtype;
        valeur->flags = BD_VAL_NUL;
        return;
    }
    ph_bd_consulter(s->base, &occ, attr->pmattr, valeur);
}

// Returns 1 as soon as one type needs converting, and leaves the answer per type in cvt_types.
uint32_t bdls_cvt_a_faire(contexte_module* ctx, bd_charger_cvt cvt, void* donnees)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    uint32_t une = 0;
    // Cleared first, so that answers from an earlier call do not linger, even when no callback is
    // given.
    for (uint32_t& r : bd->cvt_types) r = 0;
    for (meta_type& t : meta_records<meta_type>(bd_meta_exiger(ctx))) {
        // Defines 1 to 31 map to slots 0 to 30. Types sharing a define share a slot, where the
        // last answer stays.
        if (!cvt || t.define < 1 || t.define > 31) continue;
        int32_t r = cvt(BD_CVT_TYPE, donnees, &t, nullptr, nullptr);
        bd->cvt_types[t.define - 1] = r ? 1 : 0;
        if (r) une = 1;
    }
    return une;
}

int64_t bdls_position(contexte_module* ctx) { return bd_charger_courant(ctx)->f->position(); }
