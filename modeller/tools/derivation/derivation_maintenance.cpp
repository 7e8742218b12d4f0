/*
** modeller/tools/derivation/derivation_maintenance.cpp  --  derivations kept consistent while the model changes
**
** Four triggers of the update chain: a copy keeps its source's descriptors
** (a change made by hand to a copy is undone, a change of the source goes
** down every copy); removing a member, a combination, a column or a
** direction removes what depended on it; the two flags of a column follow
** its links.  Only the column trigger honours the suspension flag: the links
** the tools write must still set and clear the flags.  Writes go through
** cpt::ecrire, which writes nothing equal, so the passes settle.
**
** Interface (derivation.h):  trig_derivation_init
*/
#include "modeller/tools/derivation/derivation_int.h"

#include "modeller/integration/scopes/portees.h"

#include <cstring>

using namespace drv;

namespace {

/* What a link held before the transaction, else what it holds now (for an
** occurrence made and destroyed in one transaction). */
bool lien_avant(const ii* occ, const meta_attr* a, ii* sortie)
{
    bd_valeur v{};
    bd_log_consulter_pii(base(), occ, a, &v);
    db_objet cible = 0;
    if (!(v.flags & BD_VAL_ANCIEN_NUL)) cible = *static_cast<const db_objet*>(bd_val_ancien(&v));
    else if (!(v.flags & BD_VAL_NUL)) cible = *static_cast<const db_objet*>(bd_val(&v));
    bd_log_liberer(ctx(), &v);
    *sortie = ii{};
    sortie->type = bd_type_ii();
    ii_poser(sortie, cible);
    if (!cible) sortie->flags = II_NUL;
    return cible != 0;
}

uint32_t categorie_avant(const ii* k, bool* nul)
{
    bd_valeur v{};
    bd_log_consulter_pii(base(), k, K_CATEGORIE(), &v);
    uint32_t n = 0;
    const void* octets = nullptr;
    if (!(v.flags & BD_VAL_ANCIEN_NUL)) octets = bd_val_ancien(&v);
    else if (!(v.flags & BD_VAL_NUL)) octets = bd_val(&v);
    if (octets && v.type) std::memcpy(&n, octets, std::min<size_t>(sizeof n, v.type->longueur));
    bd_log_liberer(ctx(), &v);
    *nul = octets == nullptr;
    return n;
}

void detruire(const ii* occ)
{
    if (existe(occ)) bdut_detruire(base(), occ);
}

bool suspendu()
{
    derivation_ctx* c = derivation_ctx_get();
    const bool s = c->suspendu != 0;
    derivation_ctx_rendre(c);
    return s;
}

/* Program 4: the copy source of a column derived by copy. */
bool source_copie(const ii* colonne, ii* source)
{
    bd_programme* p = derivation_prog(8);
    ii a0 = *colonne, s{};
    if (!bd_exec_et_lire(base(), p, &a0, &s) || ii_est_nul(&s)) return false;
    *source = s;
    return true;
}

/* Program 5: the column's value of A written into every column copied from it. */
void propager(const ii* colonne, const meta_attr* a)
{
    for (const ii& m : membres(colonne, C_MEMBRES())) {
        ii k{};
        if (!lien(&m, M_CLE(), &k) || categorie(&k) != CLE_COPIE_SOURCE) continue;
        for (const ii& copie : membres(&m, M_LES_CV())) {
            ii x{};
            if (lien(&copie, M_COLONNE(), &x) && existe(&x)) copier(colonne, &x, a);
        }
    }
}

bool membre_de_categorie(const ii* colonne, uint32_t cat, const ii* sauf = nullptr)
{
    for (const ii& m : membres(colonne, C_MEMBRES())) {
        ii k{};
        if (sauf && meme(m, *sauf)) continue;
        bool nul = false;
        if (lien(&m, M_CLE(), &k) && categorie(&k, &nul) == cat && !nul) return true;
    }
    return false;
}

void fonction_comb_assurer(const ii* colonne)
{
    ii k{};
    if (lien(colonne, C_COMB_FN(), &k) && existe(&k)) return;
    ii table{};
    lien(colonne, C_TABLE(), &table);
    derivation_combinaison_creer(&k, &table, CLE_DERIVATION, nullptr, nullptr, colonne);
}

/* A copy that lost its super-column and has no copy source: where the
** super-schema's outgoing scope deletes columns (flag 4), it goes too. */
void colonne_sans_origine_revoir(const ii* c)
{
    static cpt::ref_attr S_INTEG{"repres_velq", "s_integ_permis"}, S_PROPAGE{"repres_velq", "s_propage_sous"},
        S_SUPER{"repres_velq", "le_repres_velq_su"};
    static cpt::ref_comp COLONNE{"colonne"};
    ii super{}, source{}, schema{}, schema_su{};
    if (lien(c, C_SUPER(), &super) || source_copie(c, &source)) return;
    if (!lien(c, C_SCHEMA(), &schema) || !vrai(&schema, S_INTEG())) return;
    if (!lien(&schema, S_SUPER(), &schema_su) || !vrai(&schema_su, S_PROPAGE())) return;
    scope_etat e{};
    scope_etat_init(&e, base(), &schema_su, 0x10);
    const uint32_t bits = scope_concept_get(&e, COLONNE());
    scope_etat_liberer(&e);
    if (bits & 4) bdut_detruire(base(), c);
}

void trig_derivation_colonne(trig_appel* t)
{
    if (suspendu() || !existe(t->occurrence)) return;
    const ii* c = t->occurrence;
    const meta_attr* a = t->attribut;
    if (a == C_ITEM() && t->statut == BD_STATUT_MODIFIE) {
        ii schema{};
        if (lien(c, C_SCHEMA(), &schema) && vrai(&schema, S_OPT_ITC())) return;
    }
    if (a == C_DERIV_CPY() && t->statut == BD_STATUT_MODIFIE) return;
    if (!vrai(c, C_DERIV_CPY())) {
        if (a == C_DERIV_FN()) {
            ii k{};
            if (vrai(c, C_DERIV_FN())) fonction_comb_assurer(c);
            else if (lien(c, C_COMB_FN(), &k) && existe(&k)) detruire(&k);
        }
        if (a != C_SUPER()) propager(c, a);
        return;
    }
    /* A copy: its descriptors are its source's. */
    if (a == C_SUPER()) {
        colonne_sans_origine_revoir(c);
        return;
    }
    if (a == C_DERIV_FN()) {
        ecrire_entier(c, C_DERIV_FN(), 0);
        return;
    }
    /* Reset only in the user's own pass: a rule of a later pass (a key
    ** column made not null) would otherwise undo the reset and be undone by
    ** it, pass after pass. */
    ii source{};
    if (!cpt::passe_premiere(base())) {
        /* nothing to put back */
    } else if (source_copie(c, &source)) {
        copier(&source, c, a);
    } else if (t->valeur && t->statut == BD_STATUT_MODIFIE) {
        bd_valeur v = *t->valeur;
        bd_new_from_old(ctx(), &v, t->valeur);
        bd_mem_incr_decr(ctx(), &v, 1);
        static cpt::ref_attr C_DOMAINE{"colonne", "le_domaine"};
        if ((v.flags & BD_VAL_NUL) == 0 && (a == C_ITEM() || a == C_DOMAINE())) {
            ii avant{};
            avant.type = bd_type_ii();
            ii_poser(&avant, *static_cast<const db_objet*>(bd_val(&v)));
            if (!existe(&avant)) {
                bd_mem_incr_decr(ctx(), &v, 0);
                v = cpt::nul(a);
            }
        }
        cpt::ecrire(base(), c, a, &v);
    }
    propager(c, a);
}

/* A destroyed member of a copy target: its column may lose its copy. */
void colonne_copie_revoir(const ii* colonne)
{
    if (!existe(colonne)) return;
    ii super{};
    if (lien(colonne, C_SUPER(), &super)) {
        if (!vrai(&super, C_DERIV_CPY())) ecrire_entier(colonne, C_DERIV_CPY(), 0);
        return;
    }
    if (membre_de_categorie(colonne, CLE_COPIE_CIBLE)) return;
    /* A column computed by a function stands on its own: the repair of an
    ** import turns copies into functions by taking their copy member away. */
    if (!vrai(colonne, C_DERIV_FN()) && !membre_de_categorie(colonne, CLE_ETRANGERE) && !membre_de_categorie(colonne, CLE_IDENTIFIANTE)) {
        bdut_detruire(base(), colonne);
        return;
    }
    ecrire_entier(colonne, C_DERIV_CPY(), 0);
}

void membre_detruit(const ii* m)
{
    ii k{};
    lien_avant(m, M_CLE(), &k);
    bool nul = true;
    uint32_t cat = 0;
    if (existe(&k)) {
        cat = categorie(&k, &nul);
        if (!nul && (cat == CLE_ETRANGERE || cat == CLE_COPIE_SOURCE || cat == CLE_COPIE_CIBLE) &&
            membres(&k, K_MEMBRES()).empty()) {
            bdut_detruire(base(), &k);
        } else if (!nul && cat == CLE_IDENTIFIANTE && membres(&k, K_MEMBRES()).empty()) {
            static cpt::ref_attr K_LIENS{"combinaison", "les_comb_dir"};
            if (membres(&k, K_LIENS()).empty()) bdut_detruire(base(), &k);
        }
    } else if (!ii_est_nul(&k)) {
        cat = categorie_avant(&k, &nul);
    }
    if (nul) return;
    if (cat == CLE_COPIE_SOURCE) {
        std::vector<ii> copies;
        ii x{};
        bd_log_join j{};
        bd_log_join_debut(base(), &j, m, M_LES_CV(), &x);
        while (bd_log_join_suivant(&j)) copies.push_back(x);
        bd_log_join_fin(&j);
        for (const ii& copie : copies) detruire(&copie);
    } else if (cat == CLE_COPIE_CIBLE) {
        ii origine{};
        if (lien_avant(m, M_CV(), &origine) && existe(&origine) && membres(&origine, M_LES_CV()).empty())
            bdut_detruire(base(), &origine);
        ii colonne{};
        if (lien_avant(m, M_COLONNE(), &colonne)) colonne_copie_revoir(&colonne);
    }
}

void trig_derivation_liens(trig_appel* t)
{
    static cpt::ref_comp COMB_COLN{"comb_coln"}, COMBINAISON{"combinaison"}, COLONNE{"colonne"};
    const ii* o = t->occurrence;
    if (t->statut == BD_STATUT_CREE) {
        if (!existe(o)) return;
        ii a0 = *o;
        if (t->comp == COMB_COLN()) bd_exec(base(), derivation_prog(18), &a0);
        else if (t->comp == COMBINAISON()) bd_exec(base(), derivation_prog(19), &a0);
        return;
    }
    if (t->statut != BD_STATUT_DETRUIT) return;
    if (t->comp == COMB_COLN()) {
        membre_detruit(o);
    } else if (t->comp == COMBINAISON()) {
        bool nul = true;
        ii colonne{};
        if (categorie_avant(o, &nul) == CLE_DERIVATION && !nul && lien_avant(o, K_COLONNE(), &colonne) && existe(&colonne))
            ecrire_entier(&colonne, C_DERIV_FN(), 0);
    } else if (t->comp == COLONNE()) {
        ii k{};
        if (lien_avant(o, C_COMB_FN(), &k) && existe(&k)) bdut_detruire(base(), &k);
    }
}

void trig_derivation_conn_max(trig_appel* t)
{
    const ii* d = t->occurrence;
    if (!existe(d) || connectivite_max_lire(base(), d) < 2) return;
    ii source{}, cible{};
    bd_programme* p = derivation_prog(0);
    ii a0 = *d;
    void* const args[3] = {&a0, &cible, &source};
    if (!bd_exec_indirect_et_lire(base(), p, args) || ii_est_nul(&cible)) return;
    if (ii_est_nul(&source) || !existe(&source)) return;
    detruire(&source);
    detruire(&cible);
}

void trig_derivation_direction(trig_appel* t)
{
    const ii* o = t->occurrence;
    if (!existe(o)) return;
    if (t->attribut == K_DIRECTION()) {
        const uint32_t cat = categorie(o);
        if (cat != CLE_COPIE_SOURCE && cat != CLE_COPIE_CIBLE && cat != CLE_ETRANGERE) return;
    }
    ii d{};
    if (!lien(o, t->attribut, &d) || !existe(&d)) bdut_detruire(base(), o);
}

}  // namespace

void trig_derivation_init()
{
    derivation_procedures_enregistrer();
    derivation_ctx* c = derivation_ctx_get();
    c->suspendu = 0;
    derivation_ctx_rendre(c);
    cpt::trig_enregistrer(0x5088, &trig_derivation_colonne, {},
                          {"colonne.le_domaine", "colonne.le_item_commun", "colonne.longueur", "colonne.nb_decimale",
                           "colonne.gabarit", "colonne.val_defaut", "colonne.case_senstv", "colonne.null_poss",
                           "colonne.identite", "colonne.est_deriv_fn", "colonne.est_deriv_cpy", "colonne.le_colonne_su"});
    cpt::trig_enregistrer(0xA083, &trig_derivation_liens, {"comb_coln", "combinaison", "colonne"});
    cpt::trig_enregistrer(0x5088 | BD_TRIG_SANS_VALEUR, &trig_derivation_conn_max, {}, {"direction.conn_max"});
    cpt::trig_enregistrer(0x5088 | BD_TRIG_SANS_VALEUR, &trig_derivation_direction, {},
                          {"combinaison.le_direction", "comb_coln.le_direction_dv"});
}
