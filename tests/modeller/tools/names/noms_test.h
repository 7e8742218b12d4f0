/*
** What the coded-names tests share: files written in the run's folder, a
** rule made by hand for the builder, a model with tables, columns, a key and
** an index, and the texts of the reports a run closes.
*/
#pragma once

#include "../../modelfile/modelfile_test.h"

#include "modeller/shell/prefs.h"
#include "modeller/tools/names/noms_codes_int.h"

#include "platform/base/es.h"

#include <fstream>
#include <map>

namespace essai {

inline void fichier_ecrire(const std::string& nom, const std::string& texte)
{
    std::ofstream f(nom, std::ios::binary | std::ios::trunc);
    f << texte;
}

/* A rule of concept `c` with the builder's settings, named as the rules are. */
inline noms_codes_regle regle_faite(const char* c, uint32_t car_par_mot = 3, uint32_t longueur = 18,
                                    const char* remplacement = "_", uint32_t casse = NC_CASSE_INCHANGEE)
{
    noms_codes_regle r{};
    r.comp = mf::comp(c);
    r.car_par_mot = car_par_mot;
    r.longueur = longueur;
    std::strncpy(r.remplacement, remplacement, 3);
    r.casse = casse;
    r.attr_nom_code = attr(c, "nom_code");
    r.attr_nom = attr(c, "nom");
    return r;
}

/* The rule of a template name among the rules in use, null when excluded. */
inline noms_codes_regle* regle_de(noms_codes_ctx* r, const char* gabarit)
{
    for (noms_codes_regle& g : r->regles)
        if (std::strcmp(g.gabarit, gabarit) == 0) return &g;
    return nullptr;
}

/* The reports closed while it lives, by title. */
struct rapports {
    std::vector<std::pair<std::string, std::string>> vus;
    std::map<const es_flux*, std::string> titres;
    rapports()
    {
        es_set_visionneuse({[this](contexte_module*, es_flux* f, void*, const char* titre, int32_t) -> void* {
                                titres[f] = titre ? titre : "";
                                return nullptr;
                            },
                            [this](contexte_module*, es_flux* f, const std::string& t) { vus.emplace_back(titres[f], t); }});
    }
    ~rapports() { es_set_visionneuse({}); }
    std::string texte(const std::string& titre) const
    {
        for (const auto& [t, x] : vus)
            if (t == titre) return x;
        return "<none>";
    }
};

/* A model of two tables whose names abbreviate alike: "Customer" (columns
** "Customer Name", "Customer Number", a primary key "PK Customer" and its
** index "IX Customer Name") and "CUSTOMERS" (column "Customer Name"). */
struct modele_noms {
    modele m;
    ii t1{}, t2{}, c11{}, c12{}, c21{}, cle{}, index{};
};

inline ii colonne_ajouter(bd_base* b, const modele& m, const ii& table, const char* nom, uint32_t sequence)
{
    ii c{};
    bdut_add(b, &c, mf::comp("colonne"));
    lier(b, c, "colonne", "le_repres_velq", m.schema);
    lier(b, c, "colonne", "le_table", table);
    texte_poser(b, c, "colonne", "nom", nom);
    entier_poser(b, c, "colonne", "sequence", sequence);
    return c;
}

inline modele_noms modele_noms_creer()
{
    modele_noms n;
    n.m = modele_creer(0, 0);
    bd_base* b = n.m.base;
    bd_log_garde t(b, "tables");
    for (auto [table, nom] : {std::pair{&n.t1, "Customer"}, std::pair{&n.t2, "CUSTOMERS"}}) {
        bdut_add(b, table, mf::comp("table"));
        lier(b, *table, "table", "le_repres_velq", n.m.schema);
        texte_poser(b, *table, "table", "nom", nom);
    }
    n.c11 = colonne_ajouter(b, n.m, n.t1, "Customer Name", 10);
    n.c12 = colonne_ajouter(b, n.m, n.t1, "Customer Number", 20);
    n.c21 = colonne_ajouter(b, n.m, n.t2, "Customer Name", 10);
    bdut_add(b, &n.cle, mf::comp("combinaison"));
    lier(b, n.cle, "combinaison", "le_repres_velq", n.m.schema);
    lier(b, n.cle, "combinaison", "le_table", n.t1);
    entier_poser(b, n.cle, "combinaison", "categorie", 0);
    entier_poser(b, n.cle, "combinaison", "no_cle", 0);
    texte_poser(b, n.cle, "combinaison", "nom", "PK Customer");
    bdut_add(b, &n.index, mf::comp("index"));
    lier(b, n.index, "index", "le_repres_velq", n.m.schema);
    lier(b, n.index, "index", "le_combinaison", n.cle);
    texte_poser(b, n.index, "index", "nom", "IX Customer Name");
    t.fin();
    bd_log_reset(b);
    return n;
}

}  // namespace essai
