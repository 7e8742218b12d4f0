/*
** modeller/tools/deduction/deduction_connecteurs.cpp  --  connectors deduced from column names
**
** A table T is a child of P when it has, for every column of P's primary
** key, a column of the same name whose mandatory attributes (the domain)
** match.  Phase 1 records, for each child, its possible parents; phase 2
** drops the parents whose key is contained in another parent's key of the
** same child (a dependency, reported), and links the rest: the foreign key
** is the child's existing combination on exactly those columns when there
** is one, else a new one.  Two tables whose primary keys have the same
** columns cannot be told apart as parent and child: they form a group,
** reported with the tables that would have been their children.
**
** Interface (deduction_int.h):  connecteurs_deduire, parents_associatifs_compter
** Calls:      repository/api, modeller/targethost (the relationship and its pairing)
*/
#include "modeller/tools/deduction/deduction_int.h"

#include "modeller/modelfile/coll.h"
#include "modeller/targethost/cible_reverse.h"

#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace dedu {

namespace {

void texte_ecrire(bd_base* base, const ii& occ, const meta_attr* a, const std::string& t)
{
    bd_valeur v{};
    v.type = a->pmtype;
    if (from_str(qor_ctx(), bd_val(&v), v.type, t.c_str()) != 0) v.flags = BD_VAL_NUL;
    bdut_modifier(base, &occ, a, &v);
}

std::string texte_de_valeur(const valeur& v)
{
    hmem h = 0;
    std::memcpy(&h, bd_val(&v.v), sizeof h);
    return h ? static_cast<const char*>(mm_ptr(qor_ctx(), h)) : std::string();
}

bool contient(const std::vector<ii>& v, const ii& x)
{
    return std::any_of(v.begin(), v.end(), [&](const ii& y) { return y.objet == x.objet; });
}

/* The child's column holding the name of the parent's column; null when none. */
ii colonne_homonyme(etat* e, const std::vector<ii>& colonnes_enfant, const ii& colonne)
{
    valeur nom(e->base, colonne, e->o.attr_nom);
    if (nom.nul()) return ii{};
    for (const ii& c : colonnes_enfant) {
        valeur autre(e->base, c, e->o.attr_nom);
        if (!autre.nul() && bd_compare(qor_ctx(), nom.p(), autre.p()) == 0) return c;
    }
    return ii{};
}

std::string valeur_texte(bd_base* base, const ii& occ, const meta_attr* a)
{
    valeur v(base, occ, a);
    if (v.nul()) return {};
    char t[512] = "";
    attr_valeur_texte(t, sizeof t, v.p(), a, 0);
    return t;
}

/* The rules of one kind compared pair by pair along K's columns and M; 1 when nothing differs. */
int attributs_comparer(etat* e, const ii& cle, const std::vector<ii>& m_cols, int obligatoire)
{
    bd_base* base = e->base;
    std::vector<ii> k_cols = colonnes(base, cle);
    ii parent = suivre(base, cle, m().k_table);
    int sans_difference = 1;
    for (const deduction_regle& r : e->o.regles) {
        if (r.obligatoire != obligatoire || !r.attr) continue;
        for (size_t i = 0; i < k_cols.size() && i < m_cols.size(); ++i) {
            bool egal;
            if (r.comparer) {
                egal = r.comparer(base, k_cols[i], m_cols[i]) != 0;
            } else {
                valeur a(base, k_cols[i], r.attr), b(base, m_cols[i], r.attr);
                if (obligatoire && (a.nul() || b.nul())) egal = false;
                else egal = bd_compare(qor_ctx(), a.p(), b.p()) == 0;
            }
            if (egal) continue;
            sans_difference = 0;
            ii enfant = suivre(base, m_cols[i], m().col_table);
            std::string libelle = cpt::liste_texte(r.attr->no_ressource, 0);
            std::string vp = valeur_texte(base, k_cols[i], r.attr), ve = valeur_texte(base, m_cols[i], r.attr);
            valeur tp(base, parent, m().t_nom), cp(base, k_cols[i], m().col_nom), te(base, enfant, m().t_nom),
                ce(base, m_cols[i], m().col_nom);
            commenter(e, obligatoire ? F_OBLIGATOIRES : F_OPTIONNELLES, R_DIFFERENCE, libelle.c_str(), tp.p(), cp.p(),
                      vp.c_str(), te.p(), ce.p(), ve.c_str());
            if (obligatoire) ++e->nb_obligatoires;
            else ++e->nb_optionnelles;
        }
    }
    return sans_difference;
}

bool dans_groupe(const groupe& g, const ii& t) { return contient(g.tables, t); }

void groupe_ajouter(etat* e, const ii& p, const ii& t)
{
    for (groupe& g : e->groupes) {
        bool a = dans_groupe(g, p), b = dans_groupe(g, t);
        if (a && b) return;
        if (a != b) {
            /* Each table is in one group at most: the other may be in a later group already. */
            const ii& autre = a ? t : p;
            for (const groupe& h : e->groupes)
                if (dans_groupe(h, autre)) return;
            g.tables.push_back(autre);
            return;
        }
    }
    e->groupes.push_back(groupe{{p, t}, {}});
}

void candidat_enregistrer(etat* e, const ii& t, const ii& cle, const std::vector<ii>& cols)
{
    auto it = std::lower_bound(e->enfants.begin(), e->enfants.end(), t.objet,
                               [](const enfant_entree& x, db_objet o) { return x.table.objet < o; });
    if (it == e->enfants.end() || it->table.objet != t.objet) it = e->enfants.insert(it, enfant_entree{t, {}});
    it->parents.push_back(parent_candidat{cle, cols});
}

void enfant_tester(etat* e, const ii& p, const ii& cle, const std::vector<ii>& k_cols, const ii& t)
{
    bd_base* base = e->base;
    std::vector<ii> t_cols = ii_membres(base, &t, m().t_colonnes);
    std::vector<ii> m_cols;
    for (const ii& c : k_cols) {
        ii x = colonne_homonyme(e, t_cols, c);
        if (ii_est_nul(&x)) return;
        m_cols.push_back(x);
    }
    if (!attributs_comparer(e, cle, m_cols, 1)) return;
    ii pk_t = primaire(base, t);
    if (!ii_est_nul(&pk_t)) {
        std::vector<ii> pk_cols = colonnes(base, pk_t);
        if (pk_cols.size() == k_cols.size()
            && std::all_of(pk_cols.begin(), pk_cols.end(), [&](const ii& c) { return contient(m_cols, c); })) {
            groupe_ajouter(e, p, t);
            return;
        }
    }
    candidat_enregistrer(e, t, cle, m_cols);
}

void parents_parcourir(etat* e)
{
    bd_base* base = e->base;
    std::vector<ii> perimetre = tables(base, e->schema);
    std::erase_if(perimetre, [&](const ii& t) { return !deduction_perimetre(&e->o, &t); });
    uint32_t nb = 0;
    for (const ii& t : perimetre) {
        ii pk = primaire(base, t);
        if (!ii_est_nul(&pk)) ++nb;
    }
    uint32_t pas = std::max<uint32_t>(nb / 10, 1), compteur = 0;
    for (const ii& p : perimetre) {
        ii cle = primaire(base, p);
        if (ii_est_nul(&cle)) continue;
        std::vector<ii> k_cols = colonnes(base, cle);
        if (k_cols.empty()) continue;
        for (const ii& t : perimetre)
            if (t.objet != p.objet) enfant_tester(e, p, cle, k_cols, t);
        if (!progresser_par(e, &compteur, pas)) return;
    }
}

void dependances_retirer(etat* e, enfant_entree* enfant)
{
    bd_base* base = e->base;
    std::vector<parent_candidat>& ps = enfant->parents;
    std::vector<bool> retire(ps.size(), false);
    for (size_t i = 0; i < ps.size(); ++i)
        for (size_t j = 0; j < ps.size(); ++j) {
            if (i == j || ps[j].colonnes.size() <= ps[i].colonnes.size()) continue;
            if (!std::all_of(ps[i].colonnes.begin(), ps[i].colonnes.end(),
                             [&](const ii& c) { return contient(ps[j].colonnes, c); }))
                continue;
            retire[i] = true;
            ii parent = suivre(base, ps[i].cle, m().k_table);
            valeur tp(base, parent, m().t_nom), te(base, enfant->table, m().t_nom);
            commenter(e, F_DEPENDANCES, R_DEPENDANCE, tp.p(), te.p());
            for (const ii& c : colonnes(base, ps[i].cle)) {
                valeur nom(base, c, m().col_nom);
                commenter(e, F_DEPENDANCES, R_DEPENDANCE_COLONNE, nom.p());
            }
            ++e->nb_dependances;
            break;
        }
    std::vector<parent_candidat> restent;
    for (size_t i = 0; i < ps.size(); ++i)
        if (!retire[i]) restent.push_back(std::move(ps[i]));
    ps = std::move(restent);
}

/* "D_C-n" for the n-th foreign key of the run, or the repository's unique variant when the schema has it. */
std::string connecteur_nom(etat* e, uint32_t n)
{
    char nom[32];
    std::snprintf(nom, sizeof nom, "D_C-%u", n);
    valeur v;
    uint32_t compteur = 0;
    bdut_gen_nom_unique(e->base, &e->schema, m().connecteur, m().cn_nom, nom, BD_NOM_BASE_D_ABORD, &compteur, &v.v);
    return v.nul() ? std::string(nom) : texte_de_valeur(v);
}

void lien_creer(etat* e, const enfant_entree& enfant, const parent_candidat& p, ii combinaison)
{
    bd_base* base = e->base;
    if (ii_est_nul(&combinaison)) {
        bdut_add(base, &combinaison, m().combinaison);
        cpt::ecrire_lien(base, &combinaison, m().k_schema, &e->schema);
        cpt::ecrire_lien(base, &combinaison, m().k_table, &enfant.table);
        uint32_t sequence = 10;
        for (const ii& c : p.colonnes) {
            ii membre{};
            bdut_add(base, &membre, m().comb_coln);
            cpt::ecrire_entier(base, &membre, m().m_sequence, sequence);
            cpt::ecrire_entier(base, &membre, m().m_tri, 1);
            cpt::ecrire_lien(base, &membre, m().m_schema, &e->schema);
            cpt::ecrire_lien(base, &membre, m().m_combinaison, &combinaison);
            cpt::ecrire_lien(base, &membre, m().m_colonne, &c);
            sequence += 10;
        }
    }
    /* The relationship names its directions after the child table and the key: an unnamed key takes the
    ** connector's name first, so that two deduced keys of one table never give their directions one name. */
    std::string nom = connecteur_nom(e, e->nb_etrangeres + 1);
    if (texte(base, combinaison, m().k_nom).empty()) texte_ecrire(base, combinaison, m().k_nom, nom);
    rev_lien_cle_creer(base, &p.cle, &combinaison);
    rev_cle_etrangere_finir(base, &combinaison);
    ++e->nb_etrangeres;
    e->col_etrangeres += uint32_t(p.colonnes.size());
    ii connecteur = suivre(base, suivre(base, combinaison, m().k_direction), m().d_connecteur);
    if (!ii_est_nul(&connecteur)) texte_ecrire(base, connecteur, m().cn_nom, nom);
}

void liens_creer(etat* e, enfant_entree* enfant)
{
    bd_base* base = e->base;
    for (const parent_candidat& p : enfant->parents) {
        if (p.colonnes.empty()) continue;
        ii trouvee{};
        bool finale = false;
        /* The combinations reached from the first column; their members exactly M, in order. */
        for (const ii& membre : ii_membres(base, &p.colonnes[0], m().col_membres)) {
            ii k = suivre(base, membre, m().m_combinaison);
            bool nul = false;
            uint32_t cat = entier(base, k, m().k_categorie, &nul);
            if (ii_est_nul(&k) || nul || (cat != 0 && cat != 1 && cat != 3)) continue;
            std::vector<ii> cols = colonnes(base, k);
            if (cols.size() != p.colonnes.size()
                || !std::equal(cols.begin(), cols.end(), p.colonnes.begin(),
                               [](const ii& a, const ii& b) { return a.objet == b.objet; }))
                continue;
            trouvee = k;
            if (cat != 3) {
                finale = true;
                break;
            }
        }
        if (finale) continue;
        if (ii_est_nul(&trouvee)) {
            ii parent = suivre(base, p.cle, m().k_table);
            groupe* g = nullptr;
            for (groupe& x : e->groupes)
                if (dans_groupe(x, parent)) g = &x;
            if (g) {
                if (!contient(g->enfants, enfant->table)) g->enfants.push_back(enfant->table);
                continue;
            }
        } else {
            /* An index combination becomes the foreign key: its old direction ties go. */
            for (const ii& lien : ii_membres(base, &trouvee, m().k_comb_dir)) bdut_detruire(base, &lien);
        }
        lien_creer(e, *enfant, p, trouvee);
        attributs_comparer(e, p.cle, p.colonnes, 0);
    }
}

void enfants_traiter(etat* e)
{
    uint32_t pas = std::max<uint32_t>(uint32_t(e->enfants.size()) / 10, 1), compteur = 0;
    for (enfant_entree& enfant : e->enfants) {
        dependances_retirer(e, &enfant);
        liens_creer(e, &enfant);
        if (!progresser_par(e, &compteur, pas)) return;
    }
}

}  // namespace

int connecteurs_deduire(etat* e)
{
    e->enfants.clear();
    parents_parcourir(e);
    if (!e->echec) enfants_traiter(e);
    e->enfants.clear();
    return e->echec ? 0 : 1;
}

void parents_associatifs_compter(etat* e)
{
    bd_base* base = e->base;
    for (const ii& t : tables(base, e->schema)) {
        if (!deduction_perimetre(&e->o, &t)) continue;
        std::vector<ii> cols;
        for (const ii& fk : combinaisons(base, t, 1))
            for (const ii& c : colonnes(base, fk))
                if (!contient(cols, c)) cols.push_back(c);
        if (cols.empty()) continue;
        ii pk = primaire(base, t);
        if (ii_est_nul(&pk)) continue;
        std::vector<ii> pk_cols = colonnes(base, pk);
        if (pk_cols.size() != cols.size()
            || !std::all_of(pk_cols.begin(), pk_cols.end(), [&](const ii& c) { return contient(cols, c); }))
            continue;
        bool parent = false;
        for (const ii& d : ii_membres(base, &t, m().t_directions))
            if (!vrai(base, d, m().d_enfant)) parent = true;
        if (!parent) continue;
        valeur nom(base, t, m().t_nom);
        commenter(e, F_ASSOCIATIFS, R_ASSOCIATIF, nom.p());
        ++e->nb_associatifs;
    }
}

}  // namespace dedu
