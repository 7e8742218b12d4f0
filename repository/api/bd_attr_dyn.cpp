/*
** repository/api/bd_attr_dyn.cpp  --  dynamic attributes: numbered attributes a concept gets while a database is open
**
** The model loaders and the transfer commands add a few work attributes to
** a concept for the time of one command (attribute 0 of a concept, 9000 on
** schemas, 22000 on columns ...), read and write them like any other, and
** free them.  Records are counted: the same number asked twice is the same
** attribute, and the last free removes it with every value it had.  One
** marked not transactioned holds the caller's memory (the diagram keeps a
** handle to each project's palette rows in one): its values are written in
** place, in or out of a named transaction, and never reach the engine, its
** log or an image.
**
** Interface (bd.h):  bd_attr_alloc, bd_attr_find, bd_attr_free, bd_attr_liberer_tout,
**     bd_attr_set_is_not_transactioned, bd_info_get, bd_info_set
** Interface (bd_attr_int.h, data_base.h):  BD_ATTR_DYN_MARQUE (bd_attr_est_dynamique, bd_occ_int.h),
**     bd_occ_etat_creer, bd_occ_liberer, bd_attr_sur_place_lire, bd_attr_sur_place_ecrire,
**     bd_attr_sur_place_oublier
** Calls:  bdut_acces.cpp (values through the traps), bd_attr_valeur.cpp, repository/store
*/
#include "repository/api/bd_attr_int.h"
#include "repository/api/bd_log_int.h"
#include "repository/api/bd_occ_int.h"

#include "platform/base/erreur.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

const char BD_ATTR_DYN_MARQUE[] = "\x87\x65\x43\x21";

namespace {

bd_attr_dyn* record_de(const meta_attr* a) { return reinterpret_cast<bd_attr_dyn*>(const_cast<meta_attr*>(a)); }

bd_attr_dyn* chercher(bd_occ_etat* e, const meta_comp* comp, uint32_t numero)
{
    for (bd_attr_dyn* d : e->attributs)
        if (d->attr.pmcomp == comp && d->attr.numero == numero) return d;
    return nullptr;
}

/* The dynamic attribute of a number on an occurrence's concept; 267 when none. */
const meta_attr* attr_info(bd_base* base, const ii* occ, uint32_t numero)
{
    const meta_comp* comp = ii_est_nul(occ) ? nullptr : bd_comp_objet(base, occ->objet);
    bd_attr_dyn* d = comp ? chercher(bd_occ_etat_de(base), comp, numero) : nullptr;
    if (!d) raise_erreur_avec_msg(base->ctx, BD_ERR_ATTRIBUT, "no dynamic attribute of that number on the concept");
    return &d->attr;
}

bool sur_place(const meta_attr* a) { return (a->flags & ATTR_NON_TRANSACTIONNE) != 0; }

/* The values kept in place of one attribute, or of all when `a` is null. */
void sur_place_effacer(bd_base* base, bd_occ_etat* e, const meta_attr* a)
{
    auto& m = e->sur_place;
    auto it = a ? m.lower_bound({a, db_objet(0)}) : m.begin();
    while (it != m.end() && (!a || it->first.first == a)) {
        const meta_type* t = it->first.first->pmtype;
        std::array<uint8_t, BD_LONGUEUR_MAX> valeur = it->second;
        it = m.erase(it);
        bd_valeur_refs(base->ctx, t, valeur.data(), -1);
    }
}

/* Removes every value of the attribute, in the current transaction. */
void valeurs_detruire(bd_base* base, const meta_attr* a)
{
    bd_occ_etat* e = bd_occ_etat_de(base);
    if (sur_place(a)) {
        sur_place_effacer(base, e, a);
        return;
    }
    auto it = e->porteurs.find(a);
    if (it == e->porteurs.end()) return;
    db_contexte* ctx = bd_trans_ouvrir(base);
    for (db_objet porteur : it->second)
        if (bd_obj_vivant(ctx, porteur) && bd_comp_objet(base, porteur) == a->pmcomp) bd_attr_dyn_ecrire(base, porteur, a, nullptr);
    e->porteurs.erase(it);
}

} // namespace

bd_occ_etat* bd_occ_etat_creer(bd_base* base)
{
    assert(!base->occ);
    base->occ = new bd_occ_etat();
    return base->occ;
}

namespace {

/* A record goes with its trigger chains. */
void detruire(contexte_module* ctx, bd_attr_dyn* d)
{
    bd_trig_attr_oublier(ctx, &d->attr);
    delete d;
}

} // namespace

void bd_occ_liberer(bd_base* base)
{
    bd_occ_etat* e = base->occ;
    if (!e) return;
    /* The handles kept in place go with the database, as its engine's do. */
    sur_place_effacer(base, e, nullptr);
    for (bd_attr_dyn* d : e->attributs) detruire(base->ctx, d);
    delete e;
    base->occ = nullptr;
}

meta_attr* bd_attr_alloc(bd_base* base, const meta_comp* comp, uint32_t numero, const meta_type* type)
{
    data_base_switch(base);
    bd_occ_etat* e = bd_occ_etat_de(base);
    if (bd_attr_dyn* d = chercher(e, comp, numero)) {
        ++d->refs;
        return &d->attr;
    }
    const meta_lien* l = lien_de(base);
    uint32_t i = type ? type->define - 1u : ~0u;
    if (!comp || !bd_classe_de(base, comp) || !l || i >= uint32_t(META_NB_TYPES) || !l->info[i])
        raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION, "no dynamic attribute of that type on that concept");
    auto* d = new bd_attr_dyn();
    d->attr.pmcomp = const_cast<meta_comp*>(comp);
    d->attr.pmtype = const_cast<meta_type*>(type);
    d->attr.numero = numero;
    std::snprintf(d->nom, sizeof d->nom, "info%lu", static_cast<unsigned long>(numero));
    d->attr.nom = d->nom;
    d->attr.outil = BD_ATTR_DYN_MARQUE;
    d->attr.flags = ATTR_DYNAMIQUE;
    d->attr.trig_read = &d->ext;
    d->refs = 1;
    e->attributs.insert(e->attributs.begin(), d);
    return &d->attr;
}

meta_attr* bd_attr_find(bd_base* base, const meta_comp* comp, uint32_t numero)
{
    data_base_switch(base);
    bd_attr_dyn* d = chercher(bd_occ_etat_de(base), comp, numero);
    return d ? &d->attr : nullptr;
}

void bd_attr_free(bd_base* base, meta_attr* a)
{
    data_base_switch(base);
    bd_occ_etat* e = bd_occ_etat_de(base);
    auto it = std::find(e->attributs.begin(), e->attributs.end(), record_de(a));
    if (!bd_attr_est_dynamique(a) || it == e->attributs.end())
        raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION, "not a dynamic attribute of this database");
    bd_attr_dyn* d = *it;
    auto& dirty = e->dirty;
    dirty.erase(std::remove_if(dirty.begin(), dirty.end(), [a](const auto& c) { return c.second == a; }), dirty.end());
    if (--d->refs) return;
    valeurs_detruire(base, a);
    e->attributs.erase(std::find(e->attributs.begin(), e->attributs.end(), d));
    detruire(base->ctx, d);
}

void bd_attr_liberer_tout(bd_base* base)
{
    data_base_switch(base);
    bd_occ_etat* e = base->occ;
    if (!e || e->attributs.empty()) return;
    /* Concept by concept in table order, each one's attributes newest first. */
    for (const meta_comp& c : meta_records<meta_comp>(base->meta)) {
        if (!c.tool_filter) continue;
        std::vector<bd_attr_dyn*> siens;
        for (bd_attr_dyn* d : e->attributs)
            if (d->attr.pmcomp == &c) siens.push_back(d);
        for (bd_attr_dyn* d : siens) {
            d->refs = 1;
            bd_attr_free(base, &d->attr);
        }
    }
}

bool bd_attr_sur_place_lire(bd_base* base, db_objet porteur, const meta_attr* a, void* octets)
{
    if (!base->occ) return false;
    auto it = base->occ->sur_place.find({a, porteur});
    if (it == base->occ->sur_place.end()) return false;
    std::memcpy(octets, it->second.data(), a->pmtype->longueur);
    return true;
}

uint32_t bd_attr_sur_place_ecrire(bd_base* base, db_objet porteur, const meta_attr* a, const void* octets)
{
    auto& m = bd_occ_etat_de(base)->sur_place;
    std::array<uint8_t, BD_LONGUEUR_MAX> ancien{};
    auto it = m.find({a, porteur});
    const bool avait = it != m.end();
    if (avait) ancien = it->second;
    if (octets) {
        std::array<uint8_t, BD_LONGUEUR_MAX> v{};
        std::memcpy(v.data(), octets, a->pmtype->longueur);
        m[{a, porteur}] = v;
    } else if (avait) {
        m.erase(it);
    }
    /* After the new value is in: the same handle written again keeps the reference it brought. */
    if (avait) bd_valeur_refs(base->ctx, a->pmtype, ancien.data(), -1);
    return avait || octets ? 1 : 0;
}

void bd_attr_sur_place_oublier(bd_base* base, db_objet porteur)
{
    if (!base->occ) return;
    auto& m = base->occ->sur_place;
    for (auto it = m.begin(); it != m.end();) {
        if (it->first.second != porteur) {
            ++it;
            continue;
        }
        const meta_type* t = it->first.first->pmtype;
        std::array<uint8_t, BD_LONGUEUR_MAX> valeur = it->second;
        it = m.erase(it);
        bd_valeur_refs(base->ctx, t, valeur.data(), -1);
    }
}

void bd_attr_set_is_not_transactioned(bd_base* base, meta_attr* a, uint32_t oui)
{
    data_base_switch(base);
    if (bd_attr_est_dynamique(a) && sur_place(a) != (oui != 0)) {
        /* Values already written in one store would vanish behind the other. */
        bd_occ_etat* e = bd_occ_etat_de(base);
        auto p = e->porteurs.find(a);
        auto s = e->sur_place.lower_bound({a, db_objet(0)});
        if ((p != e->porteurs.end() && !p->second.empty()) || (s != e->sur_place.end() && s->first.first == a))
            raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION,
                                  "a dynamic attribute with values cannot change how they are kept", a->nom);
    }
    if (oui) a->flags |= ATTR_NON_TRANSACTIONNE;
    else a->flags &= uint16_t(~ATTR_NON_TRANSACTIONNE);
    /* A meta-model attribute's slot is written in place from now on; the
    ** values of dynamic ones share their type's slot, which keeps its mode. */
    db_objet slot = bd_slot_de(base, a);
    if (!slot) return;
    auto* s = db_rec<db_corps_slot>(base->racine, slot);
    if (oui) s->status |= DB_SS_SUR_PLACE;
    else s->status &= uint16_t(~DB_SS_SUR_PLACE);
}

uint32_t bd_info_get(bd_base* base, const ii* occ, uint32_t numero, void* tampon)
{
    data_base_switch(base);
    const meta_attr* a = attr_info(base, occ, numero);
    if (sur_place(a)) {
        /* Straight from where it is kept: a read through the traps would open a transaction level. */
        const uint32_t n = a->pmtype->longueur;
        if (!bd_obj_vivant(base->bd, occ->objet) || !bd_attr_sur_place_lire(base, occ->objet, a, tampon)) {
            std::memset(tampon, 0, n);
            return 0;
        }
        bd_valeur_refs(base->ctx, a->pmtype, tampon, +1);
        return 1;
    }
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    uint32_t n = a->pmtype->longueur;
    if (v.flags & BD_VAL_NUL) {
        std::memset(tampon, 0, n);
        return 0;
    }
    std::memcpy(tampon, bd_val(&v), n);
    return 1;
}

void bd_info_set(bd_base* base, const ii* occ, uint32_t numero, const void* valeur)
{
    data_base_switch(base);
    const meta_attr* a = attr_info(base, occ, numero);
    if (sur_place(a)) {
        if (valeur && !bd_obj_vivant(base->bd, occ->objet)) {
            /* Refused, the value is still consumed, as every write consumes it. */
            uint8_t v[BD_LONGUEUR_MAX];
            std::memcpy(v, valeur, sizeof v);
            bd_valeur_refs(base->ctx, a->pmtype, v, -1);
            raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION, "a value for an occurrence that does not exist", a->nom);
        }
        bd_attr_sur_place_ecrire(base, occ->objet, a, valeur);
        return;
    }
    bd_valeur v{};
    v.type = a->pmtype;
    if (valeur) std::memcpy(bd_val(&v), valeur, BD_LONGUEUR_MAX);
    else v.flags = BD_VAL_NUL;
    bdut_modifier(base, occ, a, &v);
}
