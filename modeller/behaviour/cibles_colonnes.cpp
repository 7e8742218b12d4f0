/*
** modeller/behaviour/cibles_colonnes.cpp  --  a column's domain kept in its schema's target system
**
** A column of a schema for one target system may be given a domain of
** another (dropped from a list, copied from another model).  The column is
** then linked to the domain that stands for it in the schema's target
** system: the logical domain for the logical target system, else the
** physical domain of the same logical domain, by name first.  When the
** target system has no such domain, the domain is converted as a schema's
** change of target system converts it (a copy in the schema's target system,
** names translated through the two type mappings); the mappings are loaded
** only then, an equivalent being the common case.  A domain without a
** target system has nothing to convert from: its link stays.  An import
** checks thousands of columns against a few schemas and domains: the
** target system of each is read once a trigger pass, since no trigger
** relinks a schema or a domain to another one (the user or the reverse does,
** before the passes).
**
** Interface (comportement.h):  domaine_sgbd_verifier, domaine_equivalent_trouver
*/
#include "modeller/behaviour/comportement.h"
#include "modeller/behaviour/dictionnaire/dictionnaire.h"

#include <vector>

namespace {

/* The logical target system's number. */
constexpr uint32_t SGBD_LOGIQUE = 18;

cpt::ref_attr C_DOMAINE{"colonne", "le_domaine"},
    C_DERIV_CPY{"colonne", "est_deriv_cpy"}, S_SGBD{"repres_velq", "le_sgbd"}, D_SGBD{"domaine", "le_sgbd"},
    D_LOGIQUE{"domaine", "le_domaine_logiq"}, D_PHYSIQUES{"domaine", "les_domaine_phys"}, D_NOM{"domaine", "nom"},
    G_ID{"sgbd", "id"};

bool meme(const ii& a, const ii& b) { return a.objet == b.objet; }

/* The target system of each schema and domain met in the current pass
** (a null handle when it has none). */
cpt::memo_passe<ii> g_cibles;

bool cible_de(bd_base* base, const ii* occ, const meta_attr* lien, uint64_t passe, ii* sortie)
{
    *sortie = g_cibles.obtenir(base, passe, occ->objet, [&] {
        ii c{};
        return cpt::lien(base, occ, lien, &c) ? c : ii{};
    });
    return !ii_est_nul(sortie);
}

}  // namespace

int domaine_equivalent_trouver(bd_base* base, ii* sortie, const ii* sgbd, const ii* domaine)
{
    *sortie = ii{};
    ii propre{}, logique{};
    cpt::lien(base, domaine, D_SGBD(), &propre);
    if (!ii_est_nul(&propre) && cpt::lire_entier(base, &propre, G_ID()) == SGBD_LOGIQUE) logique = *domaine;
    else if (!cpt::lien(base, domaine, D_LOGIQUE(), &logique)) return 0;
    if (cpt::lire_entier(base, sgbd, G_ID()) == SGBD_LOGIQUE) {
        *sortie = logique;
        return 1;
    }
    std::vector<ii> physiques;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &logique, D_PHYSIQUES(), &x);
    while (ii_enum_suivant(&e)) physiques.push_back(x);
    ii_enum_fin(&e);
    bd_valeur nom{};
    bdut_consulter(base, domaine, D_NOM(), &nom);
    bool trouve = false;
    for (const ii& p : physiques) {
        ii s{};
        if (!cpt::lien(base, &p, D_SGBD(), &s) || !meme(s, *sgbd)) continue;
        *sortie = p;
        trouve = true;
        bd_valeur n{};
        bdut_consulter(base, &p, D_NOM(), &n);
        bool egal = bd_compare(base->ctx, &n, &nom) == 0;
        bd_mem_incr_decr(base->ctx, &n, 0);
        if (egal) break;
    }
    bd_mem_incr_decr(base->ctx, &nom, 0);
    return trouve ? 1 : 0;
}

void domaine_sgbd_verifier(bd_base* base, const ii* colonne, uint64_t passe, colonne_schema_fn schema_de)
{
    bool nul = false;
    if (cpt::lire_entier(base, colonne, C_DERIV_CPY(), &nul) != 0 && !nul) return;
    ii domaine{}, schema{}, cible{}, actuel{};
    if (!cpt::lien(base, colonne, C_DOMAINE(), &domaine) ||
        !schema_de(base, colonne, &schema) ||
        !cible_de(base, &schema, S_SGBD(), passe, &cible))
        return;
    const bool a_cible = cible_de(base, &domaine, D_SGBD(), passe, &actuel);
    if (a_cible && meme(actuel, cible)) return;
    ii equivalent{};
    if (domaine_equivalent_trouver(base, &equivalent, &cible, &domaine)) {
        cpt::ecrire_lien(base, colonne, C_DOMAINE(), &equivalent);
        return;
    }
    if (!a_cible) return;
    struct mappings {
        hmem ancien, nouveau;
        ~mappings()
        {
            correspondance_fermer(ancien);
            correspondance_fermer(nouveau);
        }
    } m{correspondance_charger(base, &actuel), correspondance_charger(base, &cible)};
    colonne_domaine_convertir(base, colonne, &domaine, &actuel, &cible, m.ancien, m.nouveau);
}
