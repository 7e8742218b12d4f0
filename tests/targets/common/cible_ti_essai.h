/*
** What the tests of qor_ter and qor_inf share: the test's target systems
** folder with a library and its files, a domain of the test's own, the
** template functions of the descriptor called on an occurrence, and the
** closing of a descriptor.
*/
#pragma once

#include "tests/modeller/targethost/modele_cible.h"

#include "platform/base/str_dyn.h"
#include "targets/common/cible_commun.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace cible_ti_essai {

/* The test's target systems folder with `fichiers` of the build's target_s (the library, its templates
** and its target systems). */
inline void dossier(std::initializer_list<const char*> fichiers)
{
    essai::dossier_cibles();
    essai::fs::path bin = essai::fs::path(QOR_BIN_DIR) / "target_s";
    for (const char* f : fichiers)
        essai::fs::copy_file(bin / f, essai::fs::path("app/target_s") / f, essai::fs::copy_options::overwrite_existing);
    cibles_dossier_poser("app");
}

/* A domain of the model's target system on the base type `type` (made when the target has none of
** that name), with a range when `min` or `max` is given. */
inline ii domaine(essai::modele& m, const char* nom, const char* type, const char* min = nullptr, const char* max = nullptr)
{
    ii dom{}, tb{};
    ii_enum e;
    ii x{};
    ii_enum_debut(m.b, &e, 0, &m.sgbd, essai::attr("sgbd", "les_type_base"), &x);
    while (ii_enum_suivant(&e))
        if (essai::lire(m.b, x, "type_base", "nom") == type) tb = x;
    ii_enum_fin(&e);
    m.transaction("domain", [&] {
        if (ii_est_nul(&tb)) {
            tb = m.ajouter("type_base", &m.projet);
            essai::lien(m.b, tb, "type_base", "le_projet", m.projet);
            essai::lien(m.b, tb, "type_base", "le_sgbd", m.sgbd);
            m.nommer(tb, "type_base", type);
        }
        dom = m.ajouter("domaine", &m.projet);
        essai::lien(m.b, dom, "domaine", "le_projet", m.projet);
        essai::lien(m.b, dom, "domaine", "le_sgbd", m.sgbd);
        essai::lien(m.b, dom, "domaine", "le_type_base", tb);
        m.nommer(dom, "domaine", nom);
        if (min) essai::texte(m.b, dom, "domaine", "valeur_min", min);
        if (max) essai::texte(m.b, dom, "domaine", "valeur_max", max);
    });
    m.domaines[nom] = dom;
    return dom;
}

/* A template function's text on an occurrence (its value the parameter text). */
inline std::string appeler(templ_fonction f, cible_descripteur* d, bd_base* b, ii occ, const char* parametre = nullptr)
{
    str_dyn s = str_dyn_init(qor_ctx(), nullptr);
    f(s, b, &occ, nullptr, parametre, d);
    std::string t(str_dyn_get_texte(qor_ctx(), s), str_dyn_get_longueur(qor_ctx(), s));
    str_dyn_free(qor_ctx(), s);
    return t;
}

inline templ_fonction fonction(cible_descripteur* d, const char* nom)
{
    for (const cible_fonction* f = d->functions; f->nom; ++f)
        if (std::strcmp(f->nom, nom) == 0) return reinterpret_cast<templ_fonction>(f->valeur);
    ADD_FAILURE() << "no function " << nom;
    return nullptr;
}

inline std::vector<ii> voisins(bd_base* b, const ii& o, const char* c, const char* a)
{
    std::vector<ii> r;
    ii_enum e;
    ii x{};
    ii_enum_debut(b, &e, 0, &o, essai::attr(c, a), &x);
    while (ii_enum_suivant(&e)) r.push_back(x);
    ii_enum_fin(&e);
    return r;
}

inline void fermer(cible_descripteur* d)
{
    cible_fermer(d->types_base, 3);
    d->types_base = 0;
    cible_pilote_fermer(d);
}

}  // namespace cible_ti_essai
