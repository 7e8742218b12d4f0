/*
** repository/api/calc_attr.cpp  --  calculated attributes: one request record, handed to the program's procedure
**
** A calculated attribute stores nothing: the procedure the meta-model names
** computes it, sets it, describes it or registers a screen element for its
** changes, all from one six-word record.  The record is zero-filled, so a
** procedure that does not answer a request answers 0.
**
** Interface (bd.h):  calc_get_info, calc_consulter, calc_modifier, calc_trig, ec_calc_init, ec_calc_exit
** Calls:  meta_module (the attribute's procedure)
*/
#include "repository/api/bd_occ_int.h"

#include "platform/base/erreur.h"

namespace {

uint32_t appeler(contexte_module* ctx, const meta_attr_calc* a, calc_requete* r)
{
    if (!a || !a->pmproc || !a->pmproc->proc)
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a calculated attribute without procedure", a ? a->nom : nullptr);
    return reinterpret_cast<calc_procedure>(a->pmproc->proc)(r);
}

} // namespace

uint32_t calc_get_info(contexte_module* ctx, const meta_attr_calc* a)
{
    calc_requete r{};
    r.requete = CALC_INFO;
    r.ctx = ctx;
    r.attribut = a;
    appeler(ctx, a, &r);
    return uint32_t(r.argument);
}

uint32_t calc_consulter(bd_base* base, const ii* occ, const meta_attr_calc* a, bd_valeur* v)
{
    data_base_switch(base);
    calc_requete r{};
    r.requete = CALC_LIRE;
    r.ctx = base->ctx;
    r.base = base;
    r.attribut = a;
    r.occurrence = occ;
    r.valeur = v;
    uint32_t resultat = appeler(base->ctx, a, &r);
    v->type = a->pmtype;
    return resultat;
}

uint32_t calc_modifier(bd_base* base, const ii* occ, const meta_attr_calc* a, bd_valeur* v)
{
    data_base_switch(base);
    calc_requete r{};
    r.requete = CALC_ECRIRE;
    r.ctx = base->ctx;
    r.base = base;
    r.attribut = a;
    r.occurrence = occ;
    r.valeur = v;
    return appeler(base->ctx, a, &r);
}

uint32_t calc_trig(contexte_module* ctx, const meta_attr_calc* a, uintptr_t argument)
{
    calc_requete r{};
    r.requete = CALC_ENREGISTRER;
    r.ctx = ctx;
    r.attribut = a;
    r.argument = argument;
    return appeler(ctx, a, &r);
}

void ec_calc_init() {}
void ec_calc_exit() {}
