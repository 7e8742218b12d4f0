/*
** modeller/modelfile/depot_hierarchie.cpp  --  the walk down a project or a schema, and the browser's children
**
** A project's walk starts from its root schemas only: a sub-schema is
** reached through its super-schema, so that every schema comes once, at its
** own depth.  The list of children is read whole before the callback runs,
** so a callback may change what it is handed.
**
** Interface (depot.h):  hierarchie_parcourir, depot_schemas_enfants
** Interface (voisins.h):  hierarchie_parcourir_occ
*/
#include "modeller/modelfile/depot.h"
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/shell/voisins.h"

#include <vector>

namespace {

/* A damaged model could make a schema its own sub-schema. */
constexpr int PROFONDEUR_MAX = 1000;

std::vector<ii> voisins_de(bd_base* base, const ii* occ, const char* c, const char* lien)
{
    std::vector<ii> v;
    const meta_attr* a = mf::attr_si(c, lien);
    if (!a) return v;
    ii_enum e;
    ii x{};
    ii_enum_debut(base, &e, 0, occ, a, &x);
    while (ii_enum_suivant(&e))
        if (!ii_est_nul(&x)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

void schema_parcourir(bd_base* base, const ii* schema, int profondeur, uint32_t flags, hierarchie_rappel rappel,
                      void* donnees)
{
    if (flags & HIER_SCHEMA) rappel(base, schema, profondeur, donnees);
    if (flags & HIER_DIAGRAMMES)
        for (const ii& d : voisins_de(base, schema, "repres_velq", "les_diagramme")) rappel(base, &d, profondeur, donnees);
    if ((flags & HIER_SANS_SOUS_SCHEMAS) || profondeur >= PROFONDEUR_MAX) return;
    for (const ii& s : voisins_de(base, schema, "repres_velq", "les_repres_velq_so"))
        schema_parcourir(base, &s, profondeur + 1, flags, rappel, donnees);
}

bool est_racine(bd_base* base, const ii* schema)
{
    ii su{};
    return !bdut_join(base, schema, mf::attr("repres_velq", "le_repres_velq_su"), &su) || ii_est_nul(&su);
}

}  // namespace

void hierarchie_parcourir(bd_base* base, const ii* occ, uint32_t flags, int profondeur, hierarchie_rappel rappel,
                          void* donnees)
{
    if (!base || ii_est_nul(occ) || !rappel) return;
    if (ii_to_pmcomp(base, occ->objet) == mf::comp("projet")) {
        if (flags & HIER_PROJET) rappel(base, occ, profondeur, donnees);
        for (const ii& s : voisins_de(base, occ, "projet", "les_repres_velq"))
            if (est_racine(base, &s)) schema_parcourir(base, &s, profondeur + 1, flags, rappel, donnees);
        return;
    }
    schema_parcourir(base, occ, profondeur, flags, rappel, donnees);
}

void hierarchie_parcourir_occ(bd_base* base, const ii* occ, uint32_t flags, hierarchie_rappel rappel, void* donnees)
{
    bool projet = base && !ii_est_nul(occ) && ii_to_pmcomp(base, occ->objet) == mf::comp("projet");
    hierarchie_parcourir(base, occ, flags, projet ? 0 : 1, rappel, donnees);
}

void depot_schemas_enfants(bd_base* base, const ii* occ, std::vector<db_objet>* enfants)
{
    if (!base || ii_est_nul(occ) || ii_to_pmcomp(base, occ->objet) != mf::comp("repres_velq")) return;
    for (const ii& s : voisins_de(base, occ, "repres_velq", "les_repres_velq_so")) enfants->push_back(s.objet);
}
