/*
** targets/common/cible_tsql_rev_noms.cpp  --  after a reverse of the SQL Server and Sybase catalogues:
**                                            names without the prefixes the catalogue gave them
**
** Both catalogues deliver an index as "table.index", a default or a rule as
** "owner.name" and a key with its table's name joined to its own by a
** dot: the model keeps the short name unless another object of the same
** scope already has it.
**
** Interface (cible_tsql.h):  cible_tsql_apres_reverse
*/
#include "targets/common/cible_tsql.h"

#include <cstring>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

const meta_attr* A(contexte_module* ctx, const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(ctx, c, a, bd_tool_filter(ctx));
}

std::string apres_dernier_point(const std::string& t)
{
    size_t p = t.rfind('.');
    if (p == std::string::npos) return t;
    size_t i = p + 1;
    while (i < t.size() && t[i] == ' ') i++;
    return t.substr(i);
}

void renommer(bd_base* db, const ii& o, const meta_attr* nom, const meta_attr* nom_code, const std::string& texte)
{
    cible_ecrire_texte(db, o, nom, texte);
    cible_ecrire_texte(db, o, nom_code, texte);
}

/* A name under its owner, hashed. */
struct nom_par_proprietaire {
    size_t operator()(const std::pair<db_objet, std::string>& x) const
    {
        return std::hash<std::string>()(x.second) ^ (size_t(x.first) * 0x9E3779B97F4A7C15ull);
    }
};

}  // namespace

/* Each name is read once: a rename writes only the occurrence renamed, and
** the lists below follow it. */
void cible_tsql_apres_reverse(const cible_tsql_meta& m, cible_descripteur* d)
{
    bd_base* db = d->phys_db;
    contexte_module* ctx = db->ctx;
    const meta_attr* idx_nom = A(ctx, "index", "nom");
    const meta_attr* idx_nom_code = A(ctx, "index", "nom_code");
    std::vector<ii> index = cible_voisins(db, &d->phys_schema_ii, m.schema_les_index);
    /* Names taken, per owner: a short name that clashes keeps the long form.
    ** Only asked whether a name is there: a catalogue has thousands of indexes. */
    std::unordered_set<std::pair<db_objet, std::string>, nom_par_proprietaire> pris;
    pris.reserve(2 * index.size());
    struct a_renommer {
        ii x;
        db_objet user;
        std::string nom;
    };
    std::vector<a_renommer> liste;
    for (const ii& x : index) {
        ii user{};
        cible_joindre(db, &x, m.index_le_user, &user);
        std::string nom = cible_texte(db, &x, idx_nom);
        pris.insert({user.objet, nom});
        liste.push_back({x, user.objet, std::move(nom)});
    }
    for (const a_renommer& r : liste) {
        if (r.nom.find('.') == std::string::npos) continue;
        std::string court = apres_dernier_point(r.nom);
        if (court.empty() || !pris.insert({r.user, court}).second) continue;
        renommer(db, r.x, idx_nom, idx_nom_code, court);
    }
    /* Defaults and rules come as "owner.name"; the project names them once. */
    for (const char* c : {"defaut", "rule"}) {
        const meta_attr* nom = A(ctx, c, "nom");
        const meta_attr* nom_code = A(ctx, c, "nom_code");
        std::vector<ii> objets = cible_voisins(db, &d->phys_project_ii, A(ctx, "projet", std::strcmp(c, "rule") ? "les_defaut" : "les_rule"));
        std::vector<std::string> longs;
        for (const ii& x : objets) longs.push_back(cible_texte(db, &x, nom));
        std::set<std::string> noms(longs.begin(), longs.end());
        for (size_t i = 0; i < objets.size(); i++) {
            if (longs[i].find('.') == std::string::npos) continue;
            std::string court = apres_dernier_point(longs[i]);
            if (court.empty() || !noms.insert(court).second) continue;
            renommer(db, objets[i], nom, nom_code, court);
        }
    }
    const meta_attr* comb_nom = A(ctx, "combinaison", "nom");
    const meta_attr* comb_nom_code = A(ctx, "combinaison", "nom_code");
    for (const ii& t : cible_voisins(db, &d->phys_schema_ii, A(ctx, "repres_velq", "les_table"))) {
        std::vector<ii> cles = cible_voisins(db, &t, m.table_les_combinaison);
        std::vector<std::string> noms;
        for (const ii& k : cles) noms.push_back(cible_texte(db, &k, comb_nom));
        for (size_t i = 0; i < cles.size(); i++) {
            const ii& k = cles[i];
            const std::string& nom = noms[i];
            if (nom.find('.') == std::string::npos) continue;
            bool nul = true;
            uint32_t categorie = cible_entier(db, &k, m.combinaison_categorie, &nul);
            if (nul) continue;
            std::string court = categorie == 1 ? nom.substr(0, nom.find('.')) : apres_dernier_point(nom);
            bool existe = court.empty();
            for (const std::string& y : noms) existe = existe || y == court;
            if (!existe) {
                renommer(db, k, comb_nom, comb_nom_code, court);
                noms[i] = court;
            }
        }
    }
}
