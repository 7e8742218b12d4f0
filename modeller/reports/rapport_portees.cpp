/*
** modeller/reports/rapport_portees.cpp  --  the three report scopes and the occurrences they take
**
** A report takes every occurrence of the schema (scope 0), those drawn in
** the schema's diagrams (scope 1), or those of the active object screen
** (scope 2).  Each scope keeps its own order of the concept list, so that
** switching scopes back and forth gives each its remembered order again.
** Occurrence lists exist only while a report is produced.
**
** A concept's occurrences are found from the schema (or its project) down
** the chain of owners that the concepts' keys name: the columns of the
** schema's tables, the members of those tables' keys, and so on.  The
** application may start a concept elsewhere (action categories live with
** the root schema) and may leave occurrences of scope 0 out.
**
** Interface (rapport.h):  rapport_portee_libelle, rapport_portees_init, rapport_portee_traiter,
**                         rapport_portees_appeler, rapport_portees_toutes, rapport_occ_requete
** Calls:  repository/api (enumerations, joins), modeller/shell (the active screen's selection, the
**         application's report callback)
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

bool est_racine(const meta_comp* c, const char* nom) { return c && c->nom && std::strcmp(c->nom, nom) == 0; }

/* The owner chain of a concept, from the project or the schema down to it:
** each concept's key collection (type 1, order 2) names its owner by its
** sorting link, and the owner's list of it leads one level down.  The
** concept at the top, or none when the chain breaks off, loops, or passes
** an optional owner link (occurrences without that owner would be lost). */
const meta_comp* chemin_proprietaires(const meta_comp* c, std::vector<const meta_attr*>* chemin)
{
    chemin->clear();
    const meta_comp* x = c;
    for (int garde = 0; garde < 16; ++garde) {
        if (est_racine(x, "projet") || est_racine(x, "repres_velq")) return x;
        const meta_coll* k = bd_find_pmcoll_type_ordre(ctx(), x, 1, 2);
        const meta_dir* d = k ? k->pmdir_tri : nullptr;
        if (!d || !d->pmcomp_dest || d->card_min <= 0 || !d->pmdir_dest || !d->pmdir_dest->pmattr) return nullptr;
        chemin->insert(chemin->begin(), d->pmdir_dest->pmattr);
        x = d->pmcomp_dest;
    }
    return nullptr;
}

/* Appends the occurrences an owner holds through `liste` (a list or a single link). */
void membres(bd_base* base, const ii& proprietaire, const meta_attr* liste, std::vector<ii>* sortie)
{
    if (type_de(liste) != T_CONN_N) {
        ii x{};
        if (bdut_join(base, &proprietaire, liste, &x) && !ii_est_nul(&x)) sortie->push_back(x);
        return;
    }
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &proprietaire, liste, &x);
    while (ii_enum_suivant(&e)) sortie->push_back(x);
    ii_enum_fin(&e);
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

/* The application may leave an occurrence of scope 0 out. */
bool candidat_exclu(const rapport_params* p, const ii& o)
{
    rapport_requete r{};
    r.operation = RAPPORT_CB_CANDIDAT;
    r.base = p->base;
    r.schema = &p->schema_reel;
    r.occ = &o;
    return appli_rapport_cb(&r) != 0;
}

void collecter(rapport_params* p, uint32_t portee, rapport_concept* rc, const std::vector<ii>& selection)
{
    rc->occurrences.clear();
    if (!(rc->options & RC_DISPONIBLE) || !(rc->options & RC_IMPRIME)) return;
    std::vector<ii> toutes = rapport_occ_requete(p, rc->pmcomp);
    std::vector<const meta_attr*> chemins;
    if (portee == 1) chemins = chemins_graphiques(rc->pmcomp);
    for (const ii& o : toutes) {
        if (portee == 0 && candidat_exclu(p, o)) continue;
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
    if (est_racine(c, "projet")) {
        if (!ii_est_nul(&projet)) v.push_back(projet);
        return v;
    }
    if (est_racine(c, "repres_velq")) {
        v.push_back(p->schema_reel);
        return v;
    }
    std::vector<const meta_attr*> chemin;
    const meta_comp* depart_c = chemin_proprietaires(c, &chemin);
    if (!depart_c) {
        /* No owner chain the whole way: every occurrence the project or the
        ** schema lists of the concept itself. */
        const meta_attr* liste = liste_du_proprietaire(c);
        if (!liste || !c->pmetoile->pmdir) return v;
        chemin.assign(1, liste);
        depart_c = c->pmetoile->pmdir->pmcomp_dest;
        if (!depart_c || (!est_racine(depart_c, "projet") && !est_racine(depart_c, "repres_velq"))) return v;
    }
    ii depart = est_racine(depart_c, "projet") ? projet : p->schema_reel;
    if (ii_est_nul(&depart)) return v;
    rapport_requete r{};
    r.operation = RAPPORT_CB_DEPART;
    r.base = p->base;
    r.schema = &p->schema_reel;
    r.comp = c;
    r.depart = &depart;
    appli_rapport_cb(&r);
    std::vector<ii> niveau{depart};
    for (const meta_attr* liste : chemin) {
        std::vector<ii> suivant;
        for (const ii& o : niveau) membres(p->base, o, liste, &suivant);
        niveau.swap(suivant);
    }
    for (const ii& o : niveau)
        if (ii_to_pmcomp(p->base, o.objet) == c) v.push_back(o);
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
