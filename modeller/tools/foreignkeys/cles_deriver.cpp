/*
** modeller/tools/foreignkeys/cles_deriver.cpp  --  the generation pass: foreign keys from connectors
**
** Each key-carrying child direction gets one foreign key whose members
** migrate the parent's primary-key members, one column each; a member whose
** origin is already there is left as the user made it, so a rerun adds only
** what is missing.  Keys that include directions (identifying keys first,
** parents before children, then the other dependent keys) receive the
** migrated columns and are put back in the default order: migrated columns
** first, by direction and foreign key, then the key's own columns.  Each
** member's scratch word carries its future sequence while a key is
** completed.  The migrated columns come from the copy derivation's column
** creation, so that a foreign-key column is named, typed and described as a
** copy would be.
**
** Interface (cles_etrangeres.h):  fk_generer_passe, fk_combinaison_creer, table_cle_primaire_trouver,
**                                 fk_colonne_null_calculer
** Calls:      modeller/tools/derivation (fk_colonne_deriver), modeller/relational (keys, cardinalities),
**             modeller/tools/integrity (connectivity numbers), modeller/shell (errors),
**             modeller/workmodes/synon (the virtual attribute rows while an SDF import runs)
*/
#include "modeller/tools/foreignkeys/cles_etrangeres_int.h"

#include "modeller/relational/connectors/connecteurs.h"
#include "modeller/relational/edition.h"
#include "modeller/shell/erreurs.h"
#include "modeller/tools/derivation/derivation.h"
#include "modeller/tools/integrity/integrite.h"
#include "modeller/workmodes/synon/synon.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"

#include <algorithm>
#include <climits>

using namespace fke;

namespace {

/* The work values of one dependent key while it is completed. */
struct travail_cle {
    uint32_t plus_haute = 0;    /* the highest member sequence of the key */
    uint32_t compteur = 0;
    bool inchange = true;
};

bool a_membre_origine(const ii& cle)
{
    for (const ii& m : membres(cle, K_MEMBRES()))
        if (!absent(lien(m, M_CV()))) return true;
    return false;
}

travail_cle travail_debut(const ii& cle)
{
    travail_cle w;
    for (const ii& m : membres(cle, K_MEMBRES())) w.plus_haute = std::max(w.plus_haute, entier(m, M_SEQUENCE()));
    return w;
}

/* The member of the key whose origin is `origine`, null when none. */
ii membre_d_origine(const ii& cle, const ii& origine)
{
    for (const ii& m : membres(cle, K_MEMBRES()))
        if (meme(lien(m, M_CV()), origine)) return m;
    return nul();
}

ii membre_de_colonne(const ii& cle, const ii& colonne)
{
    for (const ii& m : membres(cle, K_MEMBRES()))
        if (meme(lien(m, M_COLONNE()), colonne)) return m;
    return nul();
}

/* Completing a key K with the members of a foreign key F of one of its directions. */
void cle_completer(const ii& schema, const ii& cle, const ii& fk, travail_cle* w)
{
    w->compteur += 10;
    std::vector<ii> fm = membres_cle(fk);
    if (fm.empty()) return;
    const uint32_t depart = entier(fm.front(), M_SEQUENCE());
    bool precedent_lu = false;
    uint32_t precedent = 0;
    for (const ii& m : fm) {
        const ii colonne = lien(m, M_COLONNE());
        ii km = membre_de_colonne(cle, colonne);
        if (!ii_est_nul(&km)) {
            const uint32_t s = entier(km, M_SEQUENCE());
            if (precedent_lu && s < precedent) w->inchange = false;
            precedent = s;
            precedent_lu = true;
        } else {
            km = membre_nouveau(schema, cle, colonne);
            ecrire_lien(km, M_CV(), lien(m, M_CV()));
            w->plus_haute += 10;
            ecrire_entier(km, M_SEQUENCE(), w->plus_haute);
            w->inchange = false;
        }
        bd_pii_set_info(base(), &km, w->compteur + (entier(m, M_SEQUENCE()) - depart));
    }
    w->compteur += entier(fm.back(), M_SEQUENCE()) - depart;
}

/* The default order; without it only the scratch words are given back. */
void cle_reordonner(const ii& cle, travail_cle* w, bool reordonner)
{
    std::vector<ii> propres;
    uint32_t plus_basse = UINT32_MAX;
    for (const ii& m : membres(cle, K_MEMBRES())) {
        if (absent(lien(m, M_CV()))) {
            propres.push_back(m);
            plus_basse = std::min(plus_basse, entier(m, M_SEQUENCE()));
            continue;
        }
        if (reordonner) ecrire_entier(m, M_SEQUENCE(), bd_pii_get_info(base(), &m));
        bd_pii_set_info(base(), &m, 0);
    }
    if (!reordonner) return;
    w->compteur += 10;
    for (const ii& m : propres) ecrire_entier(m, M_SEQUENCE(), entier(m, M_SEQUENCE()) + w->compteur - plus_basse);
}

/* A dependent key: completed through each of its directions, then reordered. */
template <class F>
void cle_dependante(fk_rapport* r, const ii& schema, const ii& cle, int32_t garder_ordre, F fk_de)
{
    const bool avait = a_membre_origine(cle);
    travail_cle w = travail_debut(cle);
    for (const ii& kd : liens_cle(cle)) {
        const ii direction = lien(kd, KD_DIRECTION());
        if (ii_est_nul(&direction)) continue;
        fk_rapport_noter(r, &cle, FK_R_CLE_CHANGEE);
        const ii fk = fk_de(direction);
        if (!ii_est_nul(&fk)) cle_completer(schema, cle, fk, &w);
    }
    cle_reordonner(cle, &w, (garder_ordre == 0 && !w.inchange) || !avait);
}

/* ---- virtual attribute rows of an SDF import ---- */

/* What a direction's row says of one parent column while the import runs. */
struct sdf_rangee {
    bool trouvee = false;
    uint32_t indice = 0;
    bd_valeur nom{};
    ii item = nul(), extra = nul(), item_parent = nul();
    ~sdf_rangee() { bd_mem_incr_decr(ctx(), &nom, 0); }
};

/* Looks the parent column up in the direction's rows; a row that renames or
** redirects takes the parent's common item away during the derivation, so
** that the new column is not named after it. */
void sdf_rangee_lire(sdf_rangee* g, const ii& direction, const ii& pcol)
{
    progress_cmd(ctx(), PROGRESS_AVANCER, 1);
    g->nom.flags = BD_VAL_NUL;
    const std::string nom = texte(pcol, C_NOM());
    g->trouvee = synon_info_trouver(base(), &direction, nom.c_str(), &g->nom, &g->item, &g->extra, &g->indice) != 0;
    if (!g->trouvee || ((g->nom.flags & BD_VAL_NUL) && absent(g->extra))) return;
    g->item_parent = lien(pcol, C_ITEM());
    if (!absent(g->item_parent)) ecrire_lien(pcol, C_ITEM(), nul());
}

void sdf_item_rendre(sdf_rangee* g, const ii& pcol)
{
    if (!absent(g->item_parent)) ecrire_lien(pcol, C_ITEM(), g->item_parent);
}

void sdf_rangee_finir(sdf_rangee* g, const ii& direction, const ii& m, const ii& col)
{
    if (!g->trouvee) return;
    if (!absent(m)) {
        synon_info_maj(base(), &direction, g->indice, &m);
        if (!(g->nom.flags & BD_VAL_NUL)) {
            const ii table = lien(col, C_TABLE());
            bd_valeur unique{};
            nom_unique_former(&table, texte(direction, D_NOM()).c_str(), C_NOM(), &g->nom, &unique);
            bdut_modifier(base(), &col, C_NOM(), &unique);     /* takes the value */
        }
        bool param_nul = true;
        entier(m, M_PARAM(), &param_nul);
        if (!absent(g->item)) {
            if (absent(g->extra) || !param_nul) ecrire_lien(col, C_ITEM(), g->item);
        } else if (!absent(g->extra) && !param_nul && !absent(g->item_parent)) {
            ecrire_lien(col, C_ITEM(), g->item_parent);
        }
    }
    if (!absent(g->extra)) bdut_detruire(base(), &g->extra);
    g->extra = nul();
}

}  // namespace

/* The foreign key (category 1) or the copy target (category 7) of a
** direction, completed from the key it references; null when there is none
** to reference.  Shared with the copy pass. */
ii fk_deriver(fk_rapport* r, const ii& schema, const ii& enfant, const ii& parent, const ii& direction, uint32_t cat)
{
    ii reference = nul();
    if (cat == CLE_ETRANGERE) {
        if (table_cle_primaire_trouver(&parent, &reference) != 0) return nul();
    } else {
        reference = cle_de_direction(lien(direction, D_SRC()), CLE_COPIE_SOURCE);
        if (ii_est_nul(&reference)) return nul();
    }
    ii cle = cle_de_direction(direction, cat);
    if (!ii_est_nul(&cle)) {
        if (cat == CLE_ETRANGERE) fk_rapport_noter(r, &cle, FK_R_CLE_CHANGEE);
    } else {
        cle = cle_nouvelle(schema, enfant, texte(direction, D_NOM()), cat, direction, nul());
        if (cat == CLE_ETRANGERE) fk_rapport_noter(r, &cle, FK_R_CLE_AJOUTEE);
    }
    ecrire_lien(cle, K_CV(), reference);
    const ii autre = cle_de_direction(direction, cat == CLE_ETRANGERE ? CLE_COPIE_CIBLE : CLE_ETRANGERE);
    std::vector<ii> origines = membres_cle(reference);
    std::reverse(origines.begin(), origines.end());
    for (const ii& pm : origines) {
        const ii pcol = lien(pm, M_COLONNE());
        if (ii_est_nul(&pcol)) continue;
        /* The import's temporary copies are not migrated again through another copy. */
        if (sdf_import_en_cours && cat == CLE_COPIE_CIBLE && vrai(pcol, C_TEMPORAIRE()) && vrai(pcol, C_DERIV_CPY()))
            continue;
        ii m = membre_d_origine(cle, pm);
        sdf_rangee rangee;
        ii col = nul();
        if (!ii_est_nul(&m)) {
            col = lien(m, M_COLONNE());
            if (cat == CLE_ETRANGERE && !vrai(schema, S_OPT_ITC())) {
                const ii item = lien(pcol, C_ITEM());
                if (!ii_est_nul(&item)) ecrire_lien(col, C_ITEM(), item);
            }
        } else {
            for (const ii& m2 : membres(autre, K_MEMBRES()))
                if (meme(lien(lien(m2, M_CV()), M_COLONNE()), pcol)) {
                    col = lien(m2, M_COLONNE());
                    break;
                }
            if (!ii_est_nul(&col)) {
                if (!vrai(pcol, C_TEMPORAIRE()) || !vrai(col, C_TEMPORAIRE())) ecrire_entier(col, C_TEMPORAIRE(), 0);
                if (cat == CLE_ETRANGERE) ecrire_entier(col, C_CATEGORIE(), 1);
                else ecrire_entier(col, C_DERIV_CPY(), 1);
            } else {
                if (sdf_import_en_cours) sdf_rangee_lire(&rangee, direction, pcol);
                fk_colonne_deriver(cat, &pcol, &direction, &col);
                if (rangee.trouvee) sdf_item_rendre(&rangee, pcol);
                if (ii_est_nul(&col)) {             /* its creation failed and was reported */
                    sdf_rangee_finir(&rangee, direction, nul(), nul());
                    continue;
                }
                fk_rapport_noter(r, &col, FK_R_COLONNE_AJOUTEE);
            }
            m = membre_nouveau(schema, cle, col);
            fk_colonne_null_calculer(&col, &cle);
            copier(pm, m, M_TRI());
            copier(pm, m, M_PARAM());
            ecrire_lien(m, M_CV(), pm);
            sdf_rangee_finir(&rangee, direction, m, col);
        }
        copier(pm, m, M_SEQUENCE());
        if (cat == CLE_COPIE_CIBLE) ecrire_entier(col, C_TEMPORAIRE(), vrai(direction, D_COPIE_TEMP()) ? 1 : 0);
    }
    return cle;
}

int table_cle_primaire_trouver(const ii* table, ii* sortie)
{
    for (const ii& k : membres(*table, T_CLES())) {
        bool nc = false, nn = false;
        if (categorie(k, &nc) == CLE_IDENTIFIANTE && !nc && entier(k, K_NUMERO(), &nn) == 0 && !nn) {
            *sortie = k;
            return 0;
        }
    }
    *sortie = nul();
    return 1;
}

void fk_colonne_null_calculer(const ii* colonne, const ii* combinaison)
{
    bool n = false;
    if (categorie(*combinaison, &n) != CLE_ETRANGERE || n) return;
    uint32_t compte = 0;
    bool obligatoire = false;
    for (const ii& m : membres(*colonne, C_MEMBRES())) {
        const ii k = lien(m, M_CLE());
        bool kn = false;
        if (categorie(k, &kn) != CLE_ETRANGERE || kn) continue;
        const ii d = lien(k, K_DIRECTION());
        const ii choix = lien(d, D_CHOIX());
        if (!ii_est_nul(&choix)) {
            /* A choice whose minimum is not all its directions leaves each of them optional. */
            const int32_t min = dint_valider(texte(choix, CH_MIN()).c_str(), DINT_MIN);
            if (min < 0 || size_t(min) != membres(choix, CH_DIRECTIONS()).size()) continue;
        }
        ++compte;
        const int code = ii_est_nul(&d) ? 0 : cardinalite_attr_code(base(), &d, D_MIN(), 0);
        if (code == 1 || code == 2) obligatoire = true;
    }
    bool possible;
    if (compte < 2) {
        const ii d = lien(*combinaison, K_DIRECTION());
        possible = (ii_est_nul(&d) ? 0 : cardinalite_attr_code(base(), &d, D_MIN(), 0)) == 0;
    } else {
        possible = !obligatoire;
    }
    ecrire_entier(*colonne, C_NULL(), possible ? 1 : 0);
}

int fk_combinaison_creer(ii* sortie, const ii* direction)
{
    ii k = cle_de_direction(*direction, CLE_ETRANGERE);
    if (!ii_est_nul(&k)) {
        *sortie = k;
        return 1;
    }
    const ii parent = lien(lien(*direction, D_SRC()), D_TABLE());
    ii pk{};
    if (table_cle_primaire_trouver(&parent, &pk) != 0) {
        *sortie = nul();
        return 0;
    }
    bd_base* b = base();
    try {
        erreur_cadre cadre(ctx());
        bd_log_debut_nommer(b, nullptr);
        const ii enfant = lien(*direction, D_TABLE());
        k = cle_nouvelle(lien(enfant, T_SCHEMA()), enfant, texte(*direction, D_NOM()), CLE_ETRANGERE, *direction, nul());
        ecrire_lien(k, K_CV(), pk);
        bd_log_fin2(b, 0);
    } catch (const erreur_qor& e) {
        if (!process_db_error(e.code, nullptr)) throw;
        *sortie = nul();
        return 0;
    }
    *sortie = k;
    return 1;
}

void fk_generer_passe(fk_rapport* r, const ii* schema_, int32_t garder_ordre)
{
    const ii schema = *schema_;
    const std::vector<ii> ts = tables(schema);

    /* Identifying keys, each after the parents it depends on. */
    struct identifiee {
        ii table, cle;
        std::vector<ii> directions;
        bool faite = false;
    };
    std::vector<identifiee> ids;
    for (const ii& t : ts) {
        ii pk{};
        if (table_cle_primaire_trouver(&t, &pk) != 0) continue;
        std::vector<ii> ds;
        for (const ii& kd : liens_cle(pk)) {
            const ii d = lien(kd, KD_DIRECTION());
            if (!ii_est_nul(&d)) ds.push_back(d);
        }
        if (!liens_cle(pk).empty()) ids.push_back({t, pk, ds});
    }
    auto attend = [&](const ii& parent) {
        for (const identifiee& x : ids)
            if (meme(x.table, parent)) return !x.faite;
        return false;
    };
    /* A loop (refused by the verification, but a run without it may meet
    ** one) ends the walk when a whole round makes no table ready. */
    for (bool avance = true; avance;) {
        avance = false;
        for (identifiee& x : ids) {
            if (x.faite) continue;
            if (std::any_of(x.directions.begin(), x.directions.end(),
                            [&](const ii& d) { return attend(lien(d, D_ETRAN())); }))
                continue;
            cle_dependante(r, schema, x.cle, garder_ordre, [&](const ii& d) {
                return fk_deriver(r, schema, x.table, lien(d, D_ETRAN()), d, CLE_ETRANGERE);
            });
            x.faite = true;
            avance = true;
        }
    }

    for (const ii& t : ts) {
        ii pk{};
        table_cle_primaire_trouver(&t, &pk);
        for (const ii& d : directions(t)) {
            if (!vrai(d, D_ENFANT()) || vrai(d, D_NON_CLE())) continue;
            bool identifiante = false;
            for (const ii& kd : membres(d, D_COMB_DIR()))
                if (meme(lien(kd, KD_CLE()), pk)) identifiante = true;
            if (!identifiante) fk_deriver(r, schema, t, lien(d, D_ETRAN()), d, CLE_ETRANGERE);
        }
        for (const ii& k : membres(t, T_CLES())) {
            bool nc = false, nn = false;
            const uint32_t cat = categorie(k, &nc);
            const uint32_t no = entier(k, K_NUMERO(), &nn);
            if (nc || !(cat == CLE_AUTRE || (cat == CLE_IDENTIFIANTE && !nn && no != 0))) continue;
            cle_dependante(r, schema, k, garder_ordre,
                           [&](const ii& d) { return cle_de_direction(d, CLE_ETRANGERE); });
        }
    }

    choix_colonnes_generer(r, &schema);
    copies_generer(r, &schema);
}
