/*
** modeller/tools/deduction/deduction_rapport.cpp  --  the deduction report's body
**
** The comments on connectors are gathered during the run in five memory
** streams, one per section, and copied into the report at the end, each
** under its headings and only when it received text: a run with nothing
** to say about connectors writes its statistics alone.  A run that did not
** stay (cancelled, failed) leaves the header only: its comments would
** describe changes that were rolled back.
**
** Interface (deduction_int.h):  flux_ouvrir, rapport_terminer
** Calls:      platform/base (streams, formatted writer)
*/
#include "modeller/tools/deduction/deduction_int.h"

namespace dedu {

namespace {

contexte_module* ctx() { return qor_ctx(); }

template <class... A>
void ecrire(etat* e, uint32_t entree, A... args)
{
    es_ecrire_fmt(ctx(), e->rapport, cpt::liste_texte(LISTE_RAPPORT, entree).c_str(), args...);
}

void statistiques_ecrire(etat* e)
{
    es_ecrire_fmt(ctx(), e->rapport, "$n");
    ecrire(e, R_STATISTIQUES);
    if (e->o.primaires) ecrire(e, R_NB_PRIMAIRES, &e->nb_primaires);
    if (e->o.alternatives) ecrire(e, R_NB_ALTERNATIVES, &e->nb_alternatives);
    if (!e->o.etrangeres) return;
    ecrire(e, R_NB_ETRANGERES, &e->nb_etrangeres);
    es_ecrire_fmt(ctx(), e->rapport, "$n");
    /* Sub-numbers follow the sections the options keep. */
    uint32_t n = 0;
    uint32_t nb_groupes = uint32_t(e->groupes.size());
    if (e->o.rapport_obligatoires) ++n, ecrire(e, R_NB_11, &n, &e->nb_obligatoires);
    if (e->o.rapport_dependances) ++n, ecrire(e, R_NB_12, &n, &e->nb_dependances);
    if (e->o.rapport_groupes) ++n, ecrire(e, R_NB_13, &n, &nb_groupes);
    n = 0;
    if (e->o.rapport_associatifs) ++n, ecrire(e, R_NB_21, &n, &e->nb_associatifs);
    if (e->nb_optionnelles) ++n, ecrire(e, R_NB_22, &n, &e->nb_optionnelles);
    es_ecrire_fmt(ctx(), e->rapport, "$n");
}

void groupes_ecrire(etat* e)
{
    for (const groupe& g : e->groupes) {
        commenter(e, F_GROUPES, R_GROUPE_DEBUT);
        for (const ii& t : g.tables) {
            valeur nom(e->base, t, m().t_nom);
            if (es_est_ouvert(&e->flux[F_GROUPES])) es_ecrire_fmt(ctx(), &e->flux[F_GROUPES], "\t- ^0$n", nom.p());
        }
        if (g.enfants.empty()) continue;
        commenter(e, F_GROUPES, R_GROUPE_ENFANTS);
        for (const ii& t : g.enfants) {
            valeur nom(e->base, t, m().t_nom);
            if (es_est_ouvert(&e->flux[F_GROUPES])) es_ecrire_fmt(ctx(), &e->flux[F_GROUPES], "\t\t- ^0$n", nom.p());
        }
    }
}

struct section {
    int flux;
    int groupe;           /* 1 refused links, 2 links to verify */
    uint32_t titre;
    int regles;           /* -1 none, else the mandatory flag of the rules listed */
};

void sections_ecrire(etat* e)
{
    const section sections[] = {
        {F_OBLIGATOIRES, 1, R_SECTION_11, 1},
        {F_DEPENDANCES, 1, R_SECTION_12, -1},
        {F_GROUPES, 1, R_SECTION_13, -1},
        {F_ASSOCIATIFS, 2, R_SECTION_21, -1},
        {F_OPTIONNELLES, 2, R_SECTION_22, 0},
    };
    bool entete = false;
    int groupe_ecrit = 0;
    uint32_t numeros[3] = {0, 0, 0};   /* by group: the sections the options open, written or not */
    for (const section& s : sections) {
        if (!es_est_ouvert(&e->flux[s.flux])) continue;
        uint32_t numero = ++numeros[s.groupe];
        const std::string& texte = es_get_texte(&e->flux[s.flux]);
        if (texte.size() <= 1) continue;
        if (!entete) {
            ecrire(e, R_COMMENTAIRES);
            entete = true;
        }
        if (groupe_ecrit != s.groupe) {
            ecrire(e, s.groupe == 1 ? R_GROUPE1 : R_GROUPE2);
            groupe_ecrit = s.groupe;
        }
        ecrire(e, s.titre, &numero);
        if (s.regles >= 0) {
            for (const deduction_regle& r : e->o.regles)
                if (r.obligatoire == s.regles && r.attr) {
                    std::string libelle = cpt::liste_texte(r.attr->no_ressource, 0);
                    es_ecrire_fmt(ctx(), e->rapport, "\t- %s0.$n", libelle.c_str());
                }
            es_ecrire_fmt(ctx(), e->rapport, "$n");
        }
        es_ecrire_str(ctx(), e->rapport, texte.c_str());
    }
}

}  // namespace

void flux_ouvrir(etat* e)
{
    const int ouvrir[NB_FLUX] = {e->o.rapport_obligatoires, 1, e->o.rapport_dependances, e->o.rapport_groupes,
                                 e->o.rapport_associatifs};
    for (int i = 0; i < NB_FLUX; ++i)
        if (ouvrir[i]) es_ouvrir2(ctx(), nullptr, &e->flux[i], ES_MEMOIRE, 0, nullptr, nullptr);
}

void rapport_terminer(etat* e, bool reussi)
{
    if (reussi && e->rapport) {
        ecrire(e, R_SEPARATEUR);
        statistiques_ecrire(e);
        if (e->o.etrangeres) {
            groupes_ecrire(e);
            sections_ecrire(e);
        }
        ecrire(e, R_SEPARATEUR);
    }
    for (es_flux& f : e->flux)
        if (es_est_ouvert(&f)) es_abandonner(ctx(), &f);
}

}  // namespace dedu
