/*
** modeller/relational/edition_reparer.cpp  --  repairs of duplicate and out-of-range values at a transaction's end
**
** Armed after a model upgrade and by the palette's table creation: old
** models and imports can carry two names or two numbers that the current
** rules refuse.  A name gets a new number after its last "_", a number a
** place among its siblings, a value out of range is cleared; what cannot be
** repaired stays an error and the transaction is refused as before.
**
** Interface (edition.h):  log_erreurs_reparer, edition_suspension
*/
#include "modeller/relational/edition_int.h"

#include "platform/base/vec.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

uint32_t edition_suspension = 0;

namespace {

/* The attribute that decides a duplicate's repair: the first of the entry's
** key that is not a component number nor flagged 0x02. */
const meta_attr* attribut_decisif(const bd_erreur& e)
{
    if (!e.collection) return e.attribut;
    const meta_attr* no_composante = nullptr;
    if (const meta_comp* c = bd_pmcomp_from_nom_tf(qor_ctx(), "caracter_cplt", bd_tool_filter(qor_ctx())))
        no_composante = bd_pmattr_from_nom_tf(qor_ctx(), c, "no_composante", bd_tool_filter(qor_ctx()));
    for (const meta_attr_coll* k : e.collection->ppmattr_coll) {
        const meta_attr* a = k->pmattr;
        if (!a || a == no_composante || (a->flags & 0x02)) continue;
        return a;
    }
    return nullptr;
}

std::string nom_suivant(const std::string& nom)
{
    size_t i = nom.rfind('_');
    if (i != std::string::npos && i + 1 < nom.size()) {
        std::string fin = nom.substr(i + 1);
        bool chiffres = fin.size() < 10;
        for (char c : fin) chiffres = chiffres && std::isdigit(static_cast<unsigned char>(c));
        if (chiffres) return nom.substr(0, i + 1) + std::to_string(std::stoul(fin) + 1);
    }
    return nom + "_1";
}

bool type_est(const meta_attr* a, const char* nom)
{
    return a && a->pmtype && a->pmtype->nom && std::strcmp(a->pmtype->nom, nom) == 0;
}

/* 1 when the entry was repaired (and removed or turned into a warning). */
bool reparer(bd_base* base, bd_erreur& e)
{
    contexte_module* ctx = base->ctx;
    if (e.code == BD_ERR_DOMAINE) {
        if (!e.attribut) return false;
        bd_valeur v = cpt::nul(e.attribut);
        bdut_modifier(base, &e.occurrence, e.attribut, &v);
        bd_log_del_err_warn(base, 0, &e);
        return true;
    }
    if (e.code != BD_ERR_DOUBLON) return false;
    const meta_attr* a = attribut_decisif(e);
    if (type_est(a, "IDENT")) {
        bd_valeur v{};
        bdut_consulter(base, &e.occurrence, a, &v);
        std::string nom = ed::texte(base, v);
        bd_mem_incr_decr(ctx, &v, 0);
        bd_valeur n = cpt::nul(a);
        n.flags = 0;
        if (from_str(ctx, bd_val(&n), a->pmtype, nom_suivant(nom).c_str()) != 0) return false;
        bdut_modifier(base, &e.occurrence, a, &n);
        bd_log_del_err_warn(base, 0, &e);
        return true;
    }
    if (!type_est(a, "UINT")) return false;
    if (!edition_suspension) {
        bd_valeur v = cpt::nul(a);
        bdut_modifier(base, &e.occurrence, a, &v);
        bd_log_del_err_warn(base, 0, &e);
        return true;
    }
    const meta_attr* proprietaire_lien = e.collection && e.collection->pmdir_tri ? e.collection->pmdir_tri->pmattr : nullptr;
    ii proprietaire{};
    if (!proprietaire_lien || !cpt::lien(base, &e.occurrence, proprietaire_lien, &proprietaire)) return false;
    const meta_comp* c = ii_to_pmcomp(base, e.occurrence.objet);
    if (c == cpt::ref_comp{"combinaison"}()) {
        const meta_attr* categorie = cpt::ref_attr{"combinaison", "categorie"}();
        bool nul = false;
        uint32_t genre = cpt::lire_entier(base, &e.occurrence, categorie, &nul);
        if (nul) {
            genre = CLE_AUTRE;
            cpt::ecrire_entier(base, &e.occurrence, categorie, genre);
        }
        cles_renumeroter(&proprietaire, genre, nullptr, 1);
    } else {
        bdut_renum_move(base, &proprietaire, e.collection, nullptr, &e.occurrence, 10, 10);
    }
    bd_log_erreur2warning(base, &e);
    return true;
}

}  // namespace

int log_erreurs_reparer(void*)
{
    bd_base* base = base_courante();
    contexte_module* ctx = base->ctx;
    /* A copy: repairing removes entries from the log being walked. */
    std::vector<bd_erreur> entrees;
    if (hmem log = bd_log_erreurs(base, 0)) {
        uint32_t nb = vec_get_nb(ctx, log);
        for (uint32_t i = 0; i < nb; ++i) {
            bd_erreur e{};
            vec_trf(ctx, log, i, &e);
            entrees.push_back(e);
        }
    }
    bool tout = true;
    for (bd_erreur& e : entrees) tout = reparer(base, e) && tout;
    if (tout) {
        bd_contexte* bd = bd_contexte_de(ctx);
        bd->trans.reparer = &log_erreurs_reparer;
        bd->trans.arg_reparer = nullptr;
    }
    return tout ? 1 : 0;
}
