/*
** modeller/relational/tools/fk_chaines.cpp  --  origin chains of foreign-key columns
**
** A foreign-key membership names the membership it was derived from (its
** origin); following origins climbs from a child column to the parent
** columns it came from, up to a root column.  Origin links come from model
** files and can form a cycle, so every walk keeps the memberships it has
** followed and stops at the first one seen twice.
**
** Interface (outils_relationnels.h):  colonne_table_racine_trouver, colonne_fk_chaine,
**     colonne_fk_trouver, colonne_fk_verifier
*/
#include "modeller/relational/tools/outils_int.h"
#include "modeller/relational/tools/fk_int.h"

#include "modeller/relational/connectors/connecteurs.h"

#include <unordered_set>

namespace fk {

// Shared with the merge code through fk_int.h, so these cannot move into an unnamed namespace.
cpt::ref_attr M_ORIGINE{"comb_coln", "le_comb_coln_cv"}, M_COLONNE{"comb_coln", "le_colonne"},
    M_CLE{"comb_coln", "le_combinaison"}, K_DIRECTION{"combinaison", "le_direction"}, K_TABLE{"combinaison", "le_table"},
    C_CATEGORIE{"colonne", "categorie"}, C_DERIV_CPY{"colonne", "est_deriv_cpy"}, D_CONN_MIN{"direction", "conn_min"};

bool genre_etranger(uint32_t genre) { return genre == CLE_ETRANGERE || genre == CLE_COPIE_CIBLE; }

bool lien(const ii* occ, const meta_attr* a, ii* sortie) { return cpt::lien(base_courante(), occ, a, sortie); }

uint32_t genre_de(const ii* cle, bool* nul)
{
    static cpt::ref_attr K_GENRE{"combinaison", "categorie"};
    return cpt::lire_entier(base_courante(), cle, K_GENRE(), nul);
}

// A nonzero category is never a root. With category 0, a column not flagged as a copy is a root at
// once; a flagged one counts only if some key of genre CLE_IDENTIFIANTE holds it.
bool est_racine(const ii* colonne)
{
    bd_base* base = base_courante();
    if (cpt::lire_entier(base, colonne, C_CATEGORIE()) != 0) return false;
    if (!cpt::lire_entier(base, colonne, C_DERIV_CPY())) return true;
    for (const ot::rangee_cle& r : ot::rangees_cle(base, colonne))
        if (!r.genre_nul && r.genre == CLE_IDENTIFIANTE) return true;
    return false;
}

}  // namespace fk

using namespace fk;

// Writes the column at every step, so on a 0 return it may hold the last column reached, not a
// root; callers must test the result. It stays untouched only if the starting membership has no
// column.
int colonne_table_racine_trouver(const ii* membre, ii* colonne)
{
    bd_base* base = base_courante();
    ii c{};
    if (!lien(membre, M_COLONNE(), &c)) return 0;
    *colonne = c;
    if (est_racine(&c)) return 1;
    /* Depth first, with the memberships already followed kept aside. */
    std::unordered_set<db_objet> vus;
    // An explicit stack, because a column may belong to several foreign keys and each one opens
    // another path upwards.
    std::vector<ii> pile{*membre};
    while (!pile.empty()) {
        const ii m = pile.back();
        pile.pop_back();
        if (!vus.insert(m.objet).second) continue;
        ii origine{}, cle{}, direction{}, col{};
        // A membership without origin, key or direction is a dead end for its own path only; the
        // others on the stack are still tried.
        if (!lien(&m, M_ORIGINE(), &origine) || !lien(&m, M_CLE(), &cle) || !lien(&cle, K_DIRECTION(), &direction)) continue;
        if (!lien(&origine, M_COLONNE(), &col)) continue;
        *colonne = col;
        if (est_racine(&col)) return 1;
        const std::vector<ot::rangee_cle> rangees = ot::rangees_cle(base, &col);
        /* Pushed backwards, so that the first is followed first. */
        for (auto it = rangees.rbegin(); it != rangees.rend(); ++it)
            if (!it->genre_nul && genre_etranger(it->genre)) pile.push_back(it->membre);
    }
    return 0;
}

// Follows the origin links alone, without looking at key genres. For A from B from C, the depth is
// 2 and the outputs are C's table and column; for a cycle A, B, A it stops at B with depth 1.
// Without an origin the depth is 0 and both outputs stay null.
void colonne_fk_chaine(int32_t* profondeur, ii* table, ii* colonne, const ii* membre)
{
    *profondeur = 0;
    if (table) table->flags = II_NUL;
    if (colonne) colonne->flags = II_NUL;
    std::unordered_set<db_objet> vus{membre->objet};
    ii m = *membre, origine{};
    // The origin is read into its own variable, so m still names the last membership accepted when
    // the walk stops.
    while (lien(&m, M_ORIGINE(), &origine) && vus.insert(origine.objet).second) {
        ++*profondeur;
        m = origine;
    }
    if (*profondeur == 0) return;
    ii cle{};
    if (colonne) lien(&m, M_COLONNE(), colonne);
    if (table && lien(&m, M_CLE(), &cle)) lien(&cle, K_TABLE(), table);
}

// If several foreign keys hold the column, the last one read is kept. The primary flag is gathered
// over all the rows, and is set even when the result is 0.
int colonne_fk_trouver(const ii* colonne, ii* membre, ii* cle, ii* racine, int32_t* en_primaire)
{
    bd_base* base = base_courante();
    *en_primaire = 0;
    bool trouve = false;
    for (const ot::rangee_cle& r : ot::rangees_cle(base, colonne)) {
        if (r.genre_nul) continue;
        if (r.genre == CLE_IDENTIFIANTE && r.numero == 0) *en_primaire = 1;
        if (genre_etranger(r.genre)) {
            *membre = r.membre;
            *cle = r.cle;
            trouve = true;
        }
    }
    // The order matters: membre is filled only when a foreign membership was found.
    return trouve && colonne_table_racine_trouver(membre, racine) ? 1 : 0;
}

// Decides whether the dragged column may be merged onto the candidate, and fills the cible_ fields
// only on acceptance. A refusal leaves them as they were, so the caller has to clear an earlier
// target itself.
int colonne_fk_verifier(fk_contexte* c, const ii* candidate)
{
    bd_base* base = base_courante();
    if (ot::meme(*candidate, c->colonne)) return 0;
    bool nul = false;
    const uint32_t genre_source = genre_de(&c->cle, &nul);
    ii cible_cle{}, cible_membre{}, primaire_cle{}, primaire_membre{};
    bool cible = false, cible_1 = false, primaire = false;
    for (const ot::rangee_cle& r : ot::rangees_cle(base, candidate)) {
        if (r.genre_nul) continue;
        const bool pk = r.genre == CLE_IDENTIFIANTE && r.numero == 0;
        if (genre_etranger(r.genre)) {
            cible_cle = r.cle;
            cible_membre = r.membre;
            cible = true;
            // Describes the same row as cible_cle: a later foreign row replaces all of these
            // together.
            cible_1 = r.genre == CLE_ETRANGERE;
        } else if (pk) {
            primaire_cle = r.cle;
            primaire_membre = r.membre;
            primaire = true;
        }
    }
    auto retenir = [&](const ii& k, const ii& m) {
        c->cible_colonne = *candidate;
        c->cible_cle = k;
        c->cible_membre = m;
        return 1;
    };
    // Unless both keys are of genre CLE_ETRANGERE, cardinalities are not compared. A candidate
    // that is itself the root is taken through its primary key; otherwise its foreign membership
    // must climb to the same root.
    if (genre_source != CLE_ETRANGERE || !cible_1) {
        if (primaire && ot::meme(c->racine, *candidate)) return retenir(primaire_cle, primaire_membre);
        if (!cible) return 0;
        ii r{};
        return colonne_table_racine_trouver(&cible_membre, &r) && ot::meme(r, c->racine) ? retenir(cible_cle, cible_membre) : 0;
    }
    ii d_source{}, d_cible{};
    if (!lien(&c->cle, K_DIRECTION(), &d_source) || !lien(&cible_cle, K_DIRECTION(), &d_cible)) return 0;
    // The target's minimum may not be lower than the source's: target code 0 against source code 1
    // is refused, equal codes pass.
    if (cardinalite_attr_code(base, &d_cible, D_CONN_MIN(), 0) < cardinalite_attr_code(base, &d_source, D_CONN_MIN(), 0))
        return 0;
    ii r{};
    if (!colonne_table_racine_trouver(&cible_membre, &r) || !ot::meme(r, c->racine)) return 0;
    // A column in the primary key can only give way to one that is also in it.
    if (c->en_primaire && !primaire) return 0;
    return retenir(cible_cle, cible_membre);
}
