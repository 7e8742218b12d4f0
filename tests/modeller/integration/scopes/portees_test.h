/*
** What the scope tests share: a run of the program with a new model, user
** fields of its project, stored scopes built from items, and the rows of a
** scope looked up by concept and descriptor name.
*/
#pragma once

#include "tests/modeller/screens/ecran_test.h"

#include "modeller/integration/scopes/portees.h"
#include "platform/base/es.h"

#include <string>
#include <vector>

namespace pt {

using namespace et;

inline std::string num(uint32_t n) { return std::to_string(n); }
inline std::string num_comp(const char* c) { return num(comp(c)->numero); }
inline std::string num_attr(const char* c, const char* a) { return num(attr(c, a)->numero); }

/* A stored scope of the text form made of these items, each with its
** one-character length. */
inline std::string corps(const std::vector<std::string>& items)
{
    static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
    std::string s;
    for (const std::string& i : items) s += alphabet[i.size()] + i;
    return s;
}

inline hmem bloc(const std::string& octets)
{
    hmem h = mm_alloc(ctx(), 0x54455854, octets.size(), 0);
    if (!octets.empty()) std::memcpy(mm_ptr(ctx(), h), octets.data(), octets.size());
    return h;
}

inline std::string octets(hmem h)
{
    return h ? std::string(static_cast<const char*>(mm_ptr(ctx(), h)), mm_get_size(ctx(), h)) : std::string();
}

/* The record of a stored scope given as bytes (null when refused). */
inline scope_rec* lire(const std::string& o)
{
    hmem h = bloc(o);
    scope_rec* r = scope_texte_lire(nullptr, h);
    mm_decr_refc(ctx(), h);
    return r;
}

inline const scope_concept_ligne* ligne(const scope_rec* r, const char* c)
{
    for (const scope_concept_ligne& l : r->concepts)
        if (l.numero == comp(c)->numero) return &l;
    return nullptr;
}

/* The flags of a descriptor row, or -1 when the concept or row is missing. */
inline int descr(const scope_rec* r, const char* c, const char* a)
{
    const scope_concept_ligne* l = ligne(r, c);
    if (!l) return -1;
    for (const scope_descr_ligne& d : l->descripteurs)
        if (!(d.flags & SCOPE_D_NOMME) && d.numero == attr(c, a)->numero) return int(d.flags);
    return -1;
}

/* The flags of a named row, or -1. */
inline int nomme(const scope_rec* r, const char* c, const std::string& nom)
{
    const scope_concept_ligne* l = ligne(r, c);
    if (!l) return -1;
    for (const scope_descr_ligne& d : l->descripteurs)
        if ((d.flags & SCOPE_D_NOMME) && d.nom == nom) return int(d.flags);
    return -1;
}

/* A user field of the project on a concept. */
inline ii champ(const ii& projet, const char* c, const char* nom)
{
    ii o{};
    transaction([&] {
        bdut_add(base(), &o, comp("caracter_cplt"));
        lier(o, attr("caracter_cplt", "le_projet"), projet);
        bd_valeur v{};
        v.type = attr("caracter_cplt", "no_composante")->pmtype;
        uint32_t n = comp(c)->numero;
        std::memcpy(bd_val(&v), &n, sizeof n);
        bdut_modifier(base(), &o, attr("caracter_cplt", "no_composante"), &v);
        ecrire_texte(o, attr("caracter_cplt", "nom"), nom);
    });
    return o;
}

/* A stored scope written into a schema's descriptor (the handle consumed). */
inline void poser_texte(const ii& schema, const char* a, hmem texte)
{
    transaction([&] {
        bd_valeur v{};
        v.type = attr("repres_velq", a)->pmtype;
        if (texte) std::memcpy(bd_val(&v), &texte, sizeof texte);
        else v.flags = BD_VAL_NUL;
        bdut_modifier(base(), &schema, attr("repres_velq", a), &v);
    });
}

/* A new schema takes "Merge" in its four scopes; the cases about schemas
** without a scope start from none. */
inline void portees_vider(const ii& schema)
{
    for (const char* a : {"s_params_super", "s_params_sous", "s_acc_params_super", "s_acc_params_sous"})
        poser_texte(schema, a, 0);
}

inline scope_rec* lire_descripteur(const ii& schema, const char* a)
{
    bd_valeur v{};
    bdut_consulter(base(), &schema, attr("repres_velq", a), &v);
    if (v.flags & BD_VAL_NUL) return nullptr;
    hmem h = 0;
    std::memcpy(&h, bd_val(&v), sizeof h);
    scope_rec* r = scope_texte_lire(nullptr, h);
    bd_mem_incr_decr(ctx(), &v, 0);
    return r;
}

/* A scope edited by `f` from a predefined one, in stored form. */
template <class F>
hmem modifie(uint32_t id, F f)
{
    hmem t = scope_texte_charger(id);
    scope_rec* r = scope_texte_lire(nullptr, t);
    mm_decr_refc(ctx(), t);
    f(r);
    hmem h = scope_texte_ecrire(r);
    scope_liberer(r);
    return h;
}

}  // namespace pt
