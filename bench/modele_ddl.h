/*
** bench/modele_ddl.h  --  the model a DDL run needs, built from a generated schema
**
** Beyond chargeur_schema.h's tables and columns: coded names, data types
** through domains (one domain and one base type per type name), and the
** primary keys as key combinations; and the one condition the DDL template
** asks of its caller (est_primaire), and the template parsed over the
** qor_repi plug-in's words.  Shared by the benchmarks that run the DDL
** template.
**
** Header only: each benchmark is one program.
*/
#pragma once

#include "bench/chargeur_schema.h"
#include "platform/base/es.h"
#include "platform/base/fic_lib.h"
#include "repository/api/bd.h"
#include "repository/api/repi.h"
#include "repository/api/templ.h"

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

/* ---- the model in the repository ---- */

struct modele {
    bd_base* base;
    contexte_module* ctx;

    const meta_attr* attr(const char* c, const char* a) const
    {
        return bd_pmattr_from_nom_tf(ctx, bd_pmcomp_from_nom_tf(ctx, c, 3), a, 3);
    }
    ii creer(const char* c, const ii* parent)
    {
        ii o{};
        bdut_add_hier(base, &o, bd_pmcomp_from_nom_tf(ctx, c, 3), parent);
        return o;
    }
    void lier(const ii& o, const char* c, const char* a, const ii& cible)
    {
        bd_valeur v = bd_valeur_lien(attr(c, a), &cible);
        bdut_modifier(base, &o, attr(c, a), &v);
    }
    void texte(const ii& o, const char* c, const char* a, const std::string& t)
    {
        const meta_attr* m = attr(c, a);
        bd_valeur v{};
        v.type = m->pmtype;
        from_str(ctx, bd_val(&v), m->pmtype, t.c_str());
        bdut_modifier(base, &o, m, &v);
    }
    void nommer(const ii& o, const char* c, const std::string& nom)
    {
        texte(o, c, "nom", nom);
        texte(o, c, "nom_code", nom);
    }
};

/* Builds the schema in a named transaction left open for the caller to end
** (or to read as it stands); answers the schema occurrence.  The model
** passes the end-of-transaction validation on a meta-model opened as
** bench/depot_bench.h opens it: its base types belong to a target system. */
ii construire(modele& m, const schema_json& s, size_t* nb_colonnes)
{
    bd_log_debut_nommer(m.base, "model");
    ii projet = m.creer("projet", nullptr);
    m.texte(projet, "projet", "nom", "BENCH");
    ii user = m.creer("user", &projet);
    m.nommer(user, "user", "OWNER");
    ii schema = m.creer("repres_velq", &projet);
    m.nommer(schema, "repres_velq", "SCHEMA");
    /* Base types belong to a target system. */
    ii sgbd = m.creer("sgbd", &projet);
    m.nommer(sgbd, "sgbd", "BENCH");
    std::map<std::string, ii> domaines;
    for (const schema_table& t : s.tables) {
        ii table = m.creer("table", &schema);
        m.lier(table, "table", "le_user", user);
        m.nommer(table, "table", t.nom);
        uint32_t sequence = 0;
        std::map<std::string, ii> par_nom;
        for (const schema_colonne& c : t.colonnes) {
            auto [it, nouveau] = domaines.try_emplace(c.type);
            if (nouveau) {
                ii tb = m.creer("type_base", &projet);
                m.nommer(tb, "type_base", c.type);
                m.lier(tb, "type_base", "le_sgbd", sgbd);
                it->second = m.creer("domaine", &projet);
                m.nommer(it->second, "domaine", "d_" + c.type);
                m.lier(it->second, "domaine", "le_type_base", tb);
            }
            ii col = m.creer("colonne", &schema);
            m.lier(col, "colonne", "le_table", table);
            m.lier(col, "colonne", "le_domaine", it->second);
            m.nommer(col, "colonne", c.nom);
            m.texte(col, "colonne", "sequence", std::to_string(++sequence));
            m.texte(col, "colonne", "null_poss", c.nullable ? "1" : "0");
            par_nom[c.nom] = col;
            ++*nb_colonnes;
        }
        ii cle = m.creer("combinaison", &schema);
        m.lier(cle, "combinaison", "le_table", table);
        m.nommer(cle, "combinaison", "pk_" + t.nom);
        m.texte(cle, "combinaison", "categorie", "0");
        m.texte(cle, "combinaison", "no_cle", "0");
        uint32_t s = 0;
        for (const std::string& n : t.cle_primaire) {
            ii membre = m.creer("comb_coln", &schema);
            m.lier(membre, "comb_coln", "le_combinaison", cle);
            m.lier(membre, "comb_coln", "le_colonne", par_nom[n]);
            m.texte(membre, "comb_coln", "sequence", std::to_string(++s));
        }
    }
    return schema;
}

/* ---- the template's callbacks: one condition, est_primaire ---- */

int32_t condition_resoudre(contexte_module*, const char* nom, void*)
{
    return std::strcmp(nom, "est_primaire") == 0 ? 0 : -1;
}

int32_t condition_evaluer(int32_t, bd_base* db, ii* occ, void*)
{
    auto mot = [&](const char* a) {
        bd_valeur v{};
        if (bdut_consulter(db, occ, bd_find_pmattr_uniq_tf(db->ctx, a, BD_FILTRE_TOUS), &v) & BD_VAL_NUL) return -1;
        uint16_t n;
        std::memcpy(&n, bd_val(&v), sizeof n);
        return int(n);
    };
    return mot("categorie") == 0 && mot("no_cle") == 0;
}

/* ---- the template, over the qor_repi plug-in's words ---- */

/* The plug-in's words over the meta-model's attributes, mapped into
** *metas, which must outlive *r; the plug-in loaded, for its unload.
** Raises when the plug-in refuses. */
void* repi_ouvrir(contexte_module* ctx, std::vector<void*>* metas, repi* r)
{
    metas->assign(nb_meta_filtre(ctx, 3, bd_meta_classe_de(ctx, MC_attr)), nullptr);
    bd_meta_map(ctx, MC_attr, 3, metas->data());
    void* lib = fic_load_library(ctx, "qor_repi.dll");
    using entree_t = int32_t (*)(contexte_module*, repi*, void* const*, const void*, void*, int32_t);
    auto entree = reinterpret_cast<entree_t>(fic_get_proc_address(ctx, lib, "zoq_repi_init2"));
    *r = repi{};
    if (!entree || !entree(ctx, r, metas->data(), nullptr, nullptr, 2)) throw std::runtime_error("qor_repi refused");
    return lib;
}

/* The template file `chemin` parsed into *templ, with the callbacks above;
** raises when it does not parse. */
void templ_analyser(contexte_module* ctx, const std::string& chemin, repi* r, templ_contexte* templ)
{
    std::ifstream f(chemin, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string source = ss.str();
    es_flux flux{};
    es_ouvrir_memoire(ctx, &flux, source.data(), source.size());
    static const templ_rappels rappels{nullptr, condition_resoudre, condition_evaluer};
    int bon = templ_init(ctx, templ, &rappels, r, &flux, nullptr);
    es_abandonner(ctx, &flux);
    if (!bon) throw std::runtime_error("the template did not parse: " + chemin);
}

} // namespace
