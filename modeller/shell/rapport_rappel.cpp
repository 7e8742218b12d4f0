/*
** modeller/shell/rapport_rappel.cpp  --  what the modeller adds to a report: the application's callback
**
** The report module knows only the meta-model; a few concepts need the
** modeller's own knowledge.  Action categories and symbols are kept by the
** root schema of a schema family, so a sub-schema's report looks for them
** there.  A combination's category reads as the key kind the screens show,
** and the lists of sub-schemas of a table or a schema carry the local name
** and version.  Presences of dictionary objects (types, domains, common
** items, data structures, components) are kept for every model of the
** project: a report of one schema lists only those of its own model.
**
** Interface (valeur_afficher.h):  appli_rapport_cb
** Calls:  repository/api, modeller/shell (root schema, texts), modeller/screens (key kind texts)
*/
#include "modeller/shell/valeur_afficher.h"

#include "modeller/screens/relationnel/relationnel_ecrans.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/shell/voisins.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"

#include <cstring>
#include <string>

namespace {

bool concept_est(const meta_comp* c, const char* nom) { return c && c == shell::comp_si(nom); }

/* Action categories and symbols start from the root schema. */
int depart(rapport_requete* r)
{
    if (!r->depart || ii_est_nul(r->depart)) return 0;
    if (!concept_est(r->comp, "categ_action") && !concept_est(r->comp, "symbole")) return 0;
    ii racine{};
    schema_racine_get(r->base, &racine, r->depart);
    if (ii_est_nul(&racine)) return 0;
    *r->depart = racine;
    return 1;
}

int valeur(rapport_requete* r)
{
    if (!r->attribut || !r->occ || ii_est_nul(r->occ) || !r->texte || !r->taille) return 0;
    if (r->attribut == shell::attr_si("combinaison", "categorie")) {
        bd_valeur v{};
        bdut_consulter(r->base, r->occ, r->attribut, &v);
        combinaison_categorie_ecrire(r->base, r->occ, &v, r->texte, r->taille);
        bd_mem_incr_decr(r->base->ctx, &v, 0);
        return 1;
    }
    /* The sub-schema lists of a table or a schema: local name and version first. */
    const std::string nom = r->attribut->nom ? r->attribut->nom : "";
    if (nom.size() <= 3 || nom.compare(nom.size() - 3, 3, "_so") != 0) return 0;
    const meta_comp* c = ii_to_pmcomp(r->base, r->occ->objet);
    const meta_comp* repres = shell::comp_si("repres_velq");
    if (!c || (c != shell::comp_si("table") && c != repres)) return 0;
    ii schema = *r->occ;
    if (c != repres && (!c->pmetoile || !bdut_join(r->base, r->occ, c->pmetoile, &schema))) return 0;
    const std::string local = shell::lire_texte(r->base, &schema, shell::attr_si("repres_velq", "s_nom_local"));
    const std::string version = shell::lire_texte(r->base, &schema, shell::attr_si("repres_velq", "s_vers_local"));
    const std::string avant = c == repres ? "" : r->texte;
    const std::string t = str_fmt_texte(qor_ctx(), c == repres ? "%0, %1" : "%0, %1; %2", local.c_str(),
                                        version.c_str(), avant.c_str());
    str_ncpy(qor_ctx(), r->texte, t.c_str(), r->taille);
    return 1;
}

/* The five presence lists: {owner concept, list, presence concept}. */
struct presence {
    const char* comp;
    const char* liste;
    const char* membre;
};
constexpr presence PRESENCES[] = {
    {"type_base", "les_repres_type", "repres_type"},   {"domaine", "les_repres_dom", "repres_dom"},
    {"item_commun", "les_repres_item_c", "repres_item_c"}, {"structure", "les_repres_struct", "repres_struct"},
    {"composante", "les_repres_comp", "repres_comp"},
};

/* A presence in another model than the schema's is left out. */
int element(rapport_requete* r)
{
    if (!r->attribut || !r->occ || ii_est_nul(r->occ) || !r->schema || ii_est_nul(r->schema)) return 0;
    for (const presence& p : PRESENCES) {
        if (r->attribut != shell::attr_si(p.comp, p.liste)) continue;
        const meta_attr* lien = shell::attr_si(p.membre, "le_represent");
        const meta_attr* du_schema = shell::attr_si("repres_velq", "le_represent");
        ii sien{}, celui_du_schema{};
        if (!lien || !du_schema) return 0;
        const bool a = bdut_join(r->base, r->occ, lien, &sien) && !ii_est_nul(&sien);
        const bool b = bdut_join(r->base, r->schema, du_schema, &celui_du_schema) && !ii_est_nul(&celui_du_schema);
        return a && b && sien.objet == celui_du_schema.objet ? 0 : 1;
    }
    return 0;
}

}  // namespace

int appli_rapport_cb(rapport_requete* r)
{
    if (!r || !r->base) return 0;
    switch (r->operation) {
    case RAPPORT_CB_DEPART: return depart(r);
    case RAPPORT_CB_VALEUR: return valeur(r);
    case RAPPORT_CB_ELEMENT: return element(r);
    default: return 0;   /* candidates of scope 0 are all kept */
    }
}
