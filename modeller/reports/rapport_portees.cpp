/*
** modeller/reports/rapport_portees.cpp  --  the three report scopes and the occurrences they take
**
** A report takes every occurrence of the schema (scope 0), those drawn in
** the schema's diagrams (scope 1), or those of the active object screen
** (scope 2).  Each scope keeps its own order of the concept list, so that
** switching scopes back and forth gives each its remembered order again.
** Occurrence lists exist only while a report is produced.
**
** Interface (rapport.h):  rapport_portee_libelle, rapport_portees_init, rapport_portee_traiter,
**                         rapport_portees_appeler, rapport_portees_toutes, rapport_occ_requete
** Calls:  repository/api (enumerations, joins), modeller/shell (the active screen's selection)
*/
#include "modeller/reports/rapport_int.h"

#include "modeller/shell/textes_meta.h"
#include "modeller/shell/valeur_afficher.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"
#include "repository/store/meta_image.h"

#include <algorithm>
#include <cstring>

using namespace rap;

namespace {

/* A concept's owner link and the list the owner holds of it. */
const meta_attr* liste_du_proprietaire(const meta_comp* c)
{
    const meta_attr* etoile = c ? c->pmetoile : nullptr;
    if (!etoile || !etoile->pmdir || !etoile->pmdir->pmdir_dest) return nullptr;
    return etoile->pmdir->pmdir_dest->pmattr;
}

/* The graphic-representation concepts: those a representation's role leads to. */
std::vector<const meta_comp*> concepts_graphiques()
{
    std::vector<const meta_comp*> v;
    const meta_comp* rg = shell::comp_si("rep_graphique");
    const meta_attr* role = rg ? bd_pmattr_from_nom_tf(ctx(), rg, "le_role", bd_tool_filter(ctx())) : nullptr;
    if (!role || !role->pmcoll_dir_role) return v;
    for (const meta_dir* d : role->pmcoll_dir_role->ppmdir) {
        const meta_comp* c = d->pmcomp_orig ? d->pmcomp_orig : d->pmattr ? d->pmattr->pmcomp : nullptr;
        if (c) v.push_back(c);
    }
    return v;
}

/* The lists through which a concept's occurrence reaches its drawings. */
std::vector<const meta_attr*> chemins_graphiques(const meta_comp* c)
{
    std::vector<const meta_attr*> v;
    /* Not kept between calls: a meta-model reloaded would leave them dangling. */
    const std::vector<const meta_comp*> graphiques = concepts_graphiques();
    for (const meta_attr* a : c->ppmattr) {
        if (!a->pmdir || !filtre_passe(a->tool_filter) || type_de(a) != T_CONN_N) continue;
        if (std::find(graphiques.begin(), graphiques.end(), a->pmdir->pmcomp_dest) != graphiques.end()) v.push_back(a);
    }
    return v;
}

/* 1 when one of the occurrence's drawings lies in the schema. */
bool dessinee(const rapport_params* p, const ii& occ, const std::vector<const meta_attr*>& chemins)
{
    for (const meta_attr* chemin : chemins) {
        const meta_comp* rg = chemin->pmdir->pmcomp_dest;
        const meta_attr* schema = rg->pmetoile;
        ii dessin{};
        ii_enum e;
        bool trouve = false;
        ii_enum_debut(p->base, &e, 0, &occ, chemin, &dessin);
        while (!trouve && ii_enum_suivant(&e)) {
            ii s{};
            if (schema && bdut_join(p->base, &dessin, schema, &s) && s.objet == p->schema_reel.objet) trouve = true;
        }
        ii_enum_fin(&e);
        if (trouve) return true;
    }
    return false;
}

/* The active screen's occurrences and what their roles reach. */
std::vector<ii> selection_ecran(bd_base* base)
{
    std::vector<ii> v;
    hmem vec = 0;
    if (!ecran_selection_collecter(&vec) || !vec) return v;
    uint32_t nb = vec_get_nb(ctx(), vec);
    for (uint32_t i = 0; i < nb; ++i) {
        ii occ{};
        vec_trf(ctx(), vec, i, &occ);
        v.push_back(occ);
    }
    vec_liberer(ctx(), vec);
    size_t premiers = v.size();
    for (size_t i = 0; i < premiers; ++i) {
        const meta_comp* c = ii_to_pmcomp(base, v[i].objet);
        if (!c) continue;
        for (const meta_attr* a : c->ppmattr) {
            if (type_de(a) != T_ROLE || !filtre_passe(a->tool_filter)) continue;
            ii cible{};
            if (bdut_join(base, &v[i], a, &cible) && !ii_est_nul(&cible)) v.push_back(cible);
        }
    }
    return v;
}

bool contient(const std::vector<ii>& v, const ii& o)
{
    return std::any_of(v.begin(), v.end(), [&](const ii& x) { return x.objet == o.objet; });
}

void collecter(rapport_params* p, uint32_t portee, rapport_concept* rc, const std::vector<ii>& selection)
{
    rc->occurrences.clear();
    if (!(rc->options & RC_DISPONIBLE) || !(rc->options & RC_IMPRIME)) return;
    std::vector<ii> toutes = rapport_occ_requete(p, rc->pmcomp);
    std::vector<const meta_attr*> chemins;
    if (portee == 1) chemins = chemins_graphiques(rc->pmcomp);
    for (const ii& o : toutes) {
        if (portee == 1 && !dessinee(p, o, chemins)) continue;
        if (portee == 2 && !contient(selection, o)) continue;
        rc->occurrences.push_back(o);
    }
}

}  // namespace

std::vector<ii> rapport_occ_requete(const rapport_params* p, const meta_comp* c)
{
    std::vector<ii> v;
    if (!p->base || !c) return v;
    ii projet{};
    bd_get_ii_projet_from_ii(p->base, &projet, &p->schema_reel);
    if (std::strcmp(c->nom, "projet") == 0) {
        if (!ii_est_nul(&projet)) v.push_back(projet);
        return v;
    }
    if (std::strcmp(c->nom, "repres_velq") == 0) {
        v.push_back(p->schema_reel);
        return v;
    }
    const meta_attr* liste = liste_du_proprietaire(c);
    if (!liste || !c->pmetoile->pmdir) return v;
    const meta_comp* proprietaire = c->pmetoile->pmdir->pmcomp_dest;
    const ii* depart = nullptr;
    if (proprietaire && std::strcmp(proprietaire->nom, "projet") == 0) depart = &projet;
    else if (proprietaire && std::strcmp(proprietaire->nom, "repres_velq") == 0) depart = &p->schema_reel;
    if (!depart || ii_est_nul(depart)) return v;
    ii occ{};
    ii_enum e;
    ii_enum_debut(p->base, &e, 0, depart, liste, &occ);
    while (ii_enum_suivant(&e))
        if (ii_to_pmcomp(p->base, occ.objet) == c) v.push_back(occ);
    ii_enum_fin(&e);
    return v;
}

std::string rapport_portee_libelle(uint32_t portee)
{
    static std::string libelles[3];
    if (portee > 2) return "";
    if (libelles[portee].empty()) libelles[portee] = shell::liste(LISTE_RAPPORT_PORTEES, portee);
    return libelles[portee];
}

void rapport_portee_traiter(rapport_params* p, int operation, uint32_t portee, rapport_concept* rc, uint32_t index)
{
    switch (operation) {
    case RPORTEE_DISPONIBILITE: {
        bool dispo = portee == 1 ? !chemins_graphiques(rc->pmcomp).empty() : (rc->pmcomp->flags & 0x04) != 0;
        if (dispo) {
            rc->masque_portees |= 1u << portee;
            ++p->nb_disponibles[portee];
        }
        break;
    }
    case RPORTEE_RETENIR: rc->positions[portee] = rc->position; break;
    case RPORTEE_ENTRER:
        rc->options = (rc->masque_portees & (1u << portee)) ? rc->options | RC_DISPONIBLE : rc->options & ~uint32_t(RC_DISPONIBLE);
        rc->position = rc->positions[portee];
        break;
    case RPORTEE_QUITTER: rc->positions[portee] = index + 1; break;
    case RPORTEE_LIBERER: rc->occurrences.clear(); rc->occurrences.shrink_to_fit(); break;
    default: break;
    }
}

void rapport_portees_appeler(rapport_params* p, uint32_t portee, int operation)
{
    if (portee > 2) return;
    if (operation == RPORTEE_COLLECTER) {
        std::vector<ii> selection;
        if (portee == 2) selection = selection_ecran(p->base);
        for (rapport_concept& rc : p->concepts) collecter(p, portee, &rc, selection);
        return;
    }
    if (operation == RPORTEE_DISPONIBILITE) p->nb_disponibles[portee] = 0;
    for (size_t i = 0; i < p->concepts.size(); ++i) rapport_portee_traiter(p, operation, portee, &p->concepts[i], uint32_t(i));
    if (operation == RPORTEE_ENTRER)
        std::stable_sort(p->concepts.begin(), p->concepts.end(), [](const rapport_concept& a, const rapport_concept& b) {
            bool da = a.options & RC_DISPONIBLE, db = b.options & RC_DISPONIBLE;
            if (da != db) return da;
            return da && a.position < b.position;
        });
}

void rapport_portees_toutes(rapport_params* p, int operation)
{
    for (uint32_t s = 0; s < 3; ++s) rapport_portees_appeler(p, s, operation);
}

void rapport_portees_init(rapport_params* p)
{
    for (uint32_t s = 0; s < 3; ++s) rapport_portee_libelle(s);
    rapport_portees_toutes(p, RPORTEE_DISPONIBILITE);
}
