/*
** modeller/integration/engine/integ_differes.cpp  --  the final pass of an integration run
**
** A foreign key or a key entry references another key (`le_combinaison_cv`,
** `le_comb_coln_cv`) that may belong to a table integrated later, or to a
** table left as it is whose keys were never paired.  Those references are
** kept aside while the pairs are applied and resolved here, once every key
** has what counterpart it will get: the referenced keys of tables left as
** they are are paired on demand, the others created through their
** direction; a dependant whose reference stays unresolved is deleted rather
** than left pointing nowhere.  Then the combinations created only to be
** referenced lose what nothing references, the combinations carried by
** columns are made, and the connectors created from the source get their
** relationship columns and their symbols.  Nothing here is reported: the
** occurrences it touches were reported when they were created.
**
** Interface (integ_int.h):  entrees_noter, passe_finale
** Calls:  repository/api (occurrences and values), modeller/behaviour (guarded writes)
*/
#include "modeller/integration/engine/integ_int.h"

#include "modeller/behaviour/comportement.h"

namespace itg {

namespace {

/* Alive in the destination: deleted occurrences stay known until the commit. */
bool existe(db_objet o)
{
    if (!o) return false;
    ii x = occ(o);
    return bd_pii_existe(E().base_d, &x) && bd_log_get_statut(E().base_d, &x) != BD_STATUT_DETRUIT;
}

const meta_attr* cv_combinaison() { return attr_si(m().combinaison, "le_combinaison_cv"); }
const meta_attr* cv_entree() { return attr_si(m().comb_coln, "le_comb_coln_cv"); }

/* First loop: a referenced key that has no counterpart yet.  Its table's
** columns are paired on demand; a foreign key's referenced key is looked for
** among the combinations of the two tables, any other is created through
** its direction and checked afterwards. */
void references_apparier()
{
    etat& e = E();
    const meta_attr* cv = cv_combinaison();
    /* By index: a key created here may defer references of its own. */
    for (size_t i = 0; i < e.liens_differes.size(); ++i) {
        const lien_differe x = e.liens_differes[i];
        if (!cv || x.a != cv) continue;
        ii ref = suivre(e.base_s, occ(x.source), cv);
        if (ii_est_nul(&ref) || correspondant_get(INTEG_COMBINAISON, ref.objet)) continue;
        ii ts = suivre(e.base_s, ref, m().k_table);
        if (ii_est_nul(&ts)) continue;
        proprietaire_apparier(INTEG_COLONNE, ts.objet);
        db_objet td = correspondant_get(INTEG_TABLE, ts.objet);
        if (!existe(td)) continue;
        if (x.categorie == 1) {
            vecteurs v;
            paires_construire(INTEG_COMBINAISON, v, ts, occ(td), INTEG_INTEGRER);
            correspondants_noter(INTEG_COMBINAISON, v);
            for (const integ_paire& p : v[V_PAIRES])
                if (p.source && p.destination) entrees_noter(occ(p.source), occ(p.destination));
            continue;
        }
        uint32_t c = entier(e.base_s, ref, m().k_categorie);
        ii kd = comb_etrangere(c, ref, occ(td), attr_si(m().combinaison, "le_direction"), INTEG_INTEGRER);
        if (ii_est_nul(&kd)) continue;
        entrees_noter(ref, kd);
        e.a_verifier.push_back(kd.objet);
    }
}

/* Second loop: each reference written to its counterpart, or its holder
** deleted when it has none and is not a table's own key. */
void references_ecrire()
{
    etat& e = E();
    const meta_attr* cve = cv_entree();
    for (const lien_differe& x : e.liens_differes) {
        if (!existe(x.destination)) continue;
        ii d = occ(x.destination);
        ii ref = suivre(e.base_s, occ(x.source), x.a);
        if (ii_est_nul(&ref)) continue;
        bool entree = x.a == cve;
        int lr = ligne_de_lien(x.a);
        if (lr < 0) continue;
        db_objet cible = correspondant_get(uint32_t(lr), ref.objet);
        if (!existe(cible)) {
            /* Only a dependent key goes with its reference; anything else keeps a null link. */
            if (x.categorie == 0 || x.categorie == 3 || x.categorie == SANS_CLE) continue;
            if (entree)
                bdut_detruire(e.base_d, &d);
            else
                occ_supprimer(INTEG_COMBINAISON, x.destination);
            continue;
        }
        ii c = occ(cible);
        if (entree && (x.categorie == 1 || x.categorie == 7)) {
            /* One entry of a key references a given entry: a foreign key's former
            ** holder lets it go, a conflicting entry of category 7 goes. */
            ii k = suivre(e.base_d, d, m().m_combinaison);
            for (const ii& autre : membres(e.base_d, k, m().k_membres)) {
                if (autre.objet == d.objet || suivre(e.base_d, autre, cve).objet != cible) continue;
                if (x.categorie == 1)
                    cpt::ecrire_nul(e.base_d, &autre, cve);
                else
                    bdut_detruire(e.base_d, &autre);
            }
        }
        if (suivre(e.base_d, d, x.a).objet != cible) cpt::ecrire_lien(e.base_d, &d, x.a, &c);
    }
    e.liens_differes.clear();
}

/* A combination made only to be referenced keeps what is referenced of it. */
void combinaisons_verifier()
{
    etat& e = E();
    const meta_attr* dependantes = attr_si(m().combinaison, "les_combinaison_cv");
    const meta_attr* entrees_dep = attr_si(m().comb_coln, "les_comb_coln_cv_");
    if (!entrees_dep) entrees_dep = attr_si(m().comb_coln, "les_comb_coln_cv");
    for (db_objet k : e.a_verifier) {
        if (!existe(k)) continue;
        ii kd = occ(k);
        bool referencee = false;
        for (const ii& x : membres(e.base_d, kd, dependantes)) referencee = referencee || existe(x.objet);
        if (!referencee) {
            occ_supprimer(INTEG_COMBINAISON, k);
            continue;
        }
        for (const ii& x : membres(e.base_d, kd, m().k_membres)) {
            bool dependants = false;
            for (const ii& y : membres(e.base_d, x, entrees_dep)) dependants = dependants || existe(y.objet);
            if (!dependants) bdut_detruire(e.base_d, &x);
        }
    }
    e.a_verifier.clear();
}

}  // namespace

void entrees_noter(const ii& ks, const ii& kd)
{
    etat& e = E();
    const meta_attr* col = m().m_colonne;
    std::vector<ii> ed = membres(e.base_d, kd, m().k_membres);
    std::vector<bool> pris(ed.size(), false);
    for (const ii& x : membres(e.base_s, ks, m().k_membres)) {
        db_objet c = correspondant_get(INTEG_COLONNE, suivre(e.base_s, x, col).objet);
        if (!c) continue;
        for (size_t j = 0; j < ed.size(); ++j)
            if (!pris[j] && suivre(e.base_d, ed[j], col).objet == c) {
                pris[j] = true;
                info_set(e.base_s, x.objet, ed[j].objet);
                break;
            }
    }
}

void passe_finale()
{
    etat& e = E();
    uint32_t muet = e.rapport_opts & INTEG_R_MUET;
    e.rapport_opts |= INTEG_R_MUET;
    references_apparier();
    references_ecrire();
    combinaisons_verifier();
    /* Combinations carried by columns: every column has its counterpart now. */
    const meta_attr* par_colonne = attr_si(m().combinaison, "le_colonne");
    for (auto [ks, td] : e.etrangeres_differees)
        if (existe(td)) comb_etrangere(5, occ(ks), occ(td), par_colonne, INTEG_INTEGRER);
    e.etrangeres_differees.clear();
    rel_coln_differes(true);
    for (const integ_paire& p : e.v[INTEG_CONNECTEUR][V_SOURCE])
        if (p.operation == INTEG_AJOUTER && existe(p.destination)) symboles_copier(INTEG_CONNECTEUR, p.source, p.destination);
    e.rapport_opts = (e.rapport_opts & ~INTEG_R_MUET) | muet;
}

}  // namespace itg
