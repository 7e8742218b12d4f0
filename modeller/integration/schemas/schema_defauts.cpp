/*
** modeller/integration/schemas/schema_defauts.cpp  --  the defaults of a new schema
**
** Run by the update trigger on every new schema (File > New, Add Schema, a
** copy, an import), so only null descriptors are filled: first from the
** super-schema, then from the table below.  A new schema then gets the
** representation that carries its name and the diagram its window shows.
** Local names are unique where a user reads them: a root's in its project
** (the model's own name when it is free, so that File > New keeps "Untitled1"),
** a sub-schema's among its siblings and, through its path, among the
** project's representations.
**
** Interface (schemas.h):  schema_creer_defauts, schema_portees_defaut, schema_diagramme_defaut_poser,
**                         schema_diagramme_defaut
** Calls:  modeller/behaviour (cpt::), modeller/shell (attr_copier_si_nul),
**         repository/ (vqdb40), platform/base
*/
#include "modeller/integration/schemas/schemas_int.h"

#include "modeller/integration/scopes/portees.h"

#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <set>
#include <string>

namespace {

constexpr int32_t ERR_SANS_PROJET = 8193;
constexpr uint32_t LISTE_PRODUIT = 21002, ENTREE_VERSION = 1, ENTREE_PERIODE = 4, ENTREE_NOM_SOUS = 6;
/* Past this many candidates a name is taken whatever its path: a project never holds so many schemas. */
constexpr uint32_t CANDIDATS_MAX = 100000;

/* A new schema gets its first diagram, so File > New opens on it (see
** schema_diagramme_defaut_poser). */
int g_avec_diagramme = 1;

enum class defaut { texte, entier, projet, portee, nom };

struct ligne_defaut {
    const char* descripteur;
    defaut genre;
    uint32_t valeur;                    /* the number, or the entry of list 21002 */
};

const ligne_defaut DEFAUTS[] = {
    {"s_periode", defaut::texte, ENTREE_PERIODE},
    {"s_sgbd", defaut::entier, 0},
    {"s_vers_local", defaut::texte, ENTREE_VERSION},
    {"s_integ_permis", defaut::entier, 1},
    {"s_propage_sous", defaut::entier, 0},
    {"s_propage_super", defaut::entier, 0},
    {"s_acc_propag_sous", defaut::entier, 0},
    {"s_acc_propag_super", defaut::entier, 0},
    {"le_projet", defaut::projet, 0},
    {"s_params_super", defaut::portee, 0},
    {"s_params_sous", defaut::portee, 0},
    {"s_acc_params_super", defaut::portee, 0},
    {"s_acc_params_sous", defaut::portee, 0},
    {"s_est_verifie", defaut::entier, 0},
    {"s_opt_itc_col", defaut::entier, 0},
    {"s_opt_itc_col_cop", defaut::entier, 0},
    {"s_cle_genere", defaut::entier, 0},
    {"s_est_valide_ga", defaut::entier, 0},
    {"s_nom_local", defaut::nom, 0},
};

std::set<std::string> textes_de(bd_base* base, const ii* proprietaire, const meta_attr* lien, const meta_attr* a,
                                const ii* sauf)
{
    std::set<std::string> r;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, proprietaire, lien, &x);
    while (ii_enum_suivant(&e))
        if (!sauf || x.objet != sauf->objet) r.insert(sch::lire_texte(base, &x, a));
    ii_enum_fin(&e);
    return r;
}

/* A root: the model's name when no other schema of the project has it, else the
** first free "Schema<n>". */
std::string nom_racine(bd_base* base, const ii* schema, const ii* projet)
{
    const std::set<std::string> pris = textes_de(base, projet, sch::PROJET_SCHEMAS(), sch::NOM_LOCAL(), schema);
    ii represent{};
    if (cpt::lien(base, schema, sch::LE_REPRESENT(), &represent)) {
        std::string modele = sch::lire_texte(base, &represent, sch::REPRESENT_NOM());
        if (!modele.empty() && !pris.count(modele)) return modele;
    }
    const std::string racine = sch::liste(LISTE_PRODUIT, ENTREE_NOM_SOUS);
    for (uint32_t n = 1;; ++n) {
        std::string t = racine + std::to_string(n);
        if (!pris.count(t) || n >= CANDIDATS_MAX) return t;
    }
}

/* The path text a sub-schema named `nom` would give its representation. */
std::string chemin_candidat(bd_base* base, const ii* super, const std::string& nom, const bd_valeur& version)
{
    contexte_module* c = base->ctx;
    hmem chemin = schema_chemin_get(base, super);
    a_la_sortie liberer([&] { schema_chemin_liberer(chemin); });
    bd_valeur n = sch::valeur_texte(sch::NOM_LOCAL(), nom.c_str());
    a_la_sortie liberer_nom([&] { bd_mem_incr_decr(c, &n, 0); });
    schema_chemin_ajouter(chemin, &n, &version);
    hmem t = schema_chemin_formater(chemin, CHEMIN_SANS_DERNIERE_VERSION, nullptr);
    std::string r = static_cast<const char*>(mm_ptr(c, t));
    mm_decr_refc(c, t);
    return r;
}

/* A sub-schema: the first "Schema<n>" free among its siblings whose path no
** representation of the project has yet. */
std::string nom_sous(bd_base* base, const ii* schema, const ii* super, const ii* projet)
{
    const std::set<std::string> freres = textes_de(base, super, sch::SO(), sch::NOM_LOCAL(), schema);
    ii represent{};
    cpt::lien(base, schema, sch::LE_REPRESENT(), &represent);
    const std::set<std::string> noms = textes_de(base, projet, sch::PROJET_REPRESENTS(), sch::REPRESENT_NOM(),
                                                 ii_est_nul(&represent) ? nullptr : &represent);
    bd_valeur version{};
    bdut_consulter(base, schema, sch::VERS_LOCAL(), &version);
    a_la_sortie liberer([&] { bd_mem_incr_decr(base->ctx, &version, 0); });
    const std::string racine = sch::liste(LISTE_PRODUIT, ENTREE_NOM_SOUS);
    for (uint32_t n = 1;; ++n) {
        std::string t = racine + std::to_string(n);
        if (n >= CANDIDATS_MAX) return t;
        if (freres.count(t)) continue;
        if (!noms.count(chemin_candidat(base, super, t, version))) return t;
    }
}

void representation_creer(bd_base* base, const ii* schema, const ii* projet)
{
    ii represent{};
    bdut_add(base, &represent, sch::REPRESENT());
    cpt::ecrire_lien(base, &represent, sch::REPRESENT_PROJET(), projet);
    cpt::ecrire_lien(base, schema, sch::LE_REPRESENT(), &represent);
    sch::ecrire_texte(base, &represent, sch::REPRESENT_VERSION(), sch::lire_texte(base, schema, sch::VERS_LOCAL()));
    schema_chemin_maj(base, schema);
}

void diagramme_creer(bd_base* base, const ii* schema)
{
    ii diagramme{};
    bdut_add(base, &diagramme, sch::DIAGRAMME());
    cpt::ecrire_lien(base, &diagramme, sch::DIAGRAMME_SCHEMA(), schema);
}

}  // namespace

void schema_diagramme_defaut_poser(int oui) { g_avec_diagramme = oui ? 1 : 0; }
int schema_diagramme_defaut() { return g_avec_diagramme; }

void schema_portees_defaut(bd_base* base, const ii* schema)
{
    ii projet{};
    if (!cpt::lien(base, schema, sch::LE_PROJET(), &projet)) return; /* the caller refuses it */
    for (const char* nom : {"s_params_super", "s_params_sous", "s_acc_params_super", "s_acc_params_sous"}) {
        const meta_attr* a = sch::attr("repres_velq", nom);
        if (!cpt::est_nul(base, schema, a)) continue;
        /* Each descriptor takes a value of its own: the write consumes the text. */
        bd_valeur v{};
        if (scope_predefini_valeur(base, &projet, SCOPE_FUSION, &v) == 0) bdut_modifier(base, schema, a, &v);
    }
}

void schema_creer_defauts(bd_base* base, const ii* schema)
{
    contexte_module* c = base->ctx;
    ii super{};
    const bool sous = sch::super_de(base, schema, &super) && !ii_est_nul(&super);
    bool portees = false;
    ii projet{};
    for (const ligne_defaut& l : DEFAUTS) {
        const meta_attr* a = sch::attr("repres_velq", l.descripteur);
        /* A local name is the schema's own: a copy of the super-schema's would not tell them apart. */
        if (l.genre != defaut::nom && !attr_copier_si_nul(base, schema, a, sous ? &super : nullptr)) continue;
        switch (l.genre) {
        case defaut::texte:
            sch::ecrire_texte(base, schema, a, sch::liste(LISTE_PRODUIT, l.valeur));
            break;
        case defaut::entier:
            cpt::ecrire_entier(base, schema, a, l.valeur);
            break;
        case defaut::projet:
            raise_erreur_avec_msg(c, ERR_SANS_PROJET);
        case defaut::portee:
            portees = true;
            break;
        case defaut::nom:
            if (!cpt::est_nul(base, schema, a)) break;
            if (!cpt::lien(base, schema, sch::LE_PROJET(), &projet)) raise_erreur_avec_msg(c, ERR_SANS_PROJET);
            sch::ecrire_texte(base, schema, a, sous ? nom_sous(base, schema, &super, &projet) : nom_racine(base, schema, &projet));
            break;
        }
    }
    if (portees) schema_portees_defaut(base, schema);
    if (!cpt::lien(base, schema, sch::LE_PROJET(), &projet)) raise_erreur_avec_msg(c, ERR_SANS_PROJET);
    if (cpt::est_nul(base, schema, sch::LE_REPRESENT())) representation_creer(base, schema, &projet);
    ii diagramme{};
    if (g_avec_diagramme && !sch::diagramme_de(base, schema, &diagramme)) diagramme_creer(base, schema);
}
