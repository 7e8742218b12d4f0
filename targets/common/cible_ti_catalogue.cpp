/*
** targets/common/cible_ti_catalogue.cpp  --  the catalogue query lists of the Teradata and Informix
**                                           libraries as the reverse reads them
**
** Each library defines its lists as records, catalogue expressions with
** the field each fills, and the text after the columns; here they become
** rev_requete rows with their field indexes resolved against the record
** table, built once per record table, list and key, and kept for the
** library's life.
**
** Interface (cible_ti.h):  cible_ti_requetes
*/
#include "targets/common/cible_ti.h"
#include "targets/common/cible_rev.h"

#include "repository/api/rev.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace {

/* The rev_requete rows of a list, with field indexes resolved against the record table. */
struct liste_requetes {
    std::vector<cible_ti_requete> defs;
    std::vector<std::vector<rev_colonne>> colonnes;
    std::vector<rev_requete> requetes;
    std::vector<const rev_requete*> pointeurs;
};

const liste_requetes& liste(const cible_descripteur* d, int32_t cle, cible_ti_definitions definitions)
{
    static std::mutex verrou;
    static std::map<std::tuple<const void*, cible_ti_definitions, int32_t>, std::unique_ptr<liste_requetes>> cache;
    std::lock_guard<std::mutex> garde(verrou);
    auto& l = cache[{d->rev.enregistrements, definitions, cle}];
    if (l) return *l;
    l = std::make_unique<liste_requetes>();
    l->defs = definitions(cle);
    auto enregs = static_cast<const cible_enreg_rev*>(d->rev.enregistrements);
    for (const cible_ti_requete& q : l->defs) {
        int32_t e = -1;
        for (int32_t i = 0; i < d->rev.nb_enregistrements; ++i)
            if (std::strcmp(q.enreg, enregs[i].nom) == 0) e = i;
        std::vector<rev_colonne> c;
        for (const auto& [expr, champ] : q.colonnes) c.push_back({expr.c_str(), e < 0 ? -1 : cible_champ_indice(enregs[e], champ)});
        l->colonnes.push_back(std::move(c));
        l->requetes.push_back({nullptr, 0, e, q.suite.c_str(), 0, nullptr});
    }
    for (size_t i = 0; i < l->requetes.size(); ++i) {
        l->requetes[i].colonnes = l->colonnes[i].data();
        l->requetes[i].nb_colonnes = int32_t(l->colonnes[i].size());
    }
    for (const rev_requete& q : l->requetes) l->pointeurs.push_back(&q);
    l->pointeurs.push_back(nullptr);
    return *l;
}

}  // namespace

const void* const* cible_ti_requetes(const cible_descripteur* d, int32_t cle, cible_ti_definitions definitions)
{
    return reinterpret_cast<const void* const*>(liste(d, cle, definitions).pointeurs.data());
}
