/*
** modeller/integration/engine/integ_schemas_apparier.cpp  --  foreign-key and derived columns paired again
**
** The columns that a foreign key, a choice or a derivation makes are not
** matched by the integration like plain columns: their meaning is where
** they come from.  When two schemas meet (an integration, an attach, the SDF
** import), a column of the derived side A may still point, through its
** derivation link, at a B column that no longer plays the same part.  Such
** a column is paired again by the way it is made: through its key entries
** (the referenced key column's counterpart, itself paired first), through
** its function's sources, or through its choice.  A column nothing leads to
** keeps the link it had.  A few hundred columns: every lookup goes through
** a time-stamp map or a short member list.
**
** Interface (integ.h):  schemas_apparier
** Calls:  repository/api (occurrences, time stamps), modeller/integration/schemas (global identifiers)
*/
#include "modeller/integration/engine/integ_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/integration/schemas/schemas.h"

#include "platform/base/erreur.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>

using namespace itg;

namespace {

/* Kinds of a column, by what makes it. */
enum : uint32_t { SIMPLE = 0, PAR_CLES = 1, PAR_SOURCE = 2, PAR_FONCTION = 3 };
enum : uint32_t { CAT_ETRANGERE = 1, CAT_CHOIX = 4, CAT_FONCTION = 5, CAT_COPIE_CIBLE = 7 };
/* Beyond this depth a chain of foreign keys referencing foreign keys is a loop. */
constexpr int PROFONDEUR_MAX = 15;

const meta_comp* comp_de(const char* nom)
{
    contexte_module* c = qor_ctx();
    return bd_pmcomp_from_nom_tf(c, nom, bd_tool_filter(c));
}
const meta_attr* A(const char* c, const char* a) { return attr_si(comp_de(c), a); }

/* How one concept's occurrence of A finds its counterpart in B. */
struct derivation {
    const meta_attr *ts = nullptr, *su = nullptr, *schema = nullptr;
    std::unordered_map<uint64_t, ii> par_ts;   /* B's occurrences by key stamp */
};

struct retenue {
    db_objet b, a;
    bool consommee = false;
};

struct apparieur {
    bd_base *ba, *bb;
    ii sa, sb;
    int32_t mode;
    bool par_ts;
    derivation table, colonne, direction, choix;
    const meta_attr *c_categorie, *c_copie, *c_fonction, *c_temp, *c_regle, *c_table, *c_membres, *c_fonctions,
        *c_colonnes, *c_id_pont;
    const meta_attr *m_colonne, *m_combinaison, *m_cv, *m_direction;
    const meta_attr *k_categorie, *k_direction, *k_choix, *k_membres, *d_combinaisons, *ch_combinaison;
    std::vector<retenue> retenues;              /* sorted by B column */
    std::set<db_objet> faites, echouees, chaine;

    apparieur(bd_base* a, const ii& s_a, bd_base* b, const ii& s_b, int32_t md, bool ts)
        : ba(a), bb(b), sa(s_a), sb(s_b), mode(md), par_ts(ts)
    {
        lier_concept(table, "table", "les_table");
        lier_concept(colonne, "colonne", "les_colonne");
        lier_concept(direction, "direction", "les_direction");
        lier_concept(choix, "choix", "les_choix");
        c_categorie = A("colonne", "categorie");
        c_copie = A("colonne", "est_deriv_cpy");
        c_fonction = A("colonne", "est_deriv_fn");
        c_temp = A("colonne", "est_temporaire");
        c_regle = A("colonne", "regle_deriv");
        c_table = A("colonne", "le_table");
        c_membres = A("colonne", "les_comb_coln");
        c_fonctions = A("colonne", "les_combinaison");
        c_id_pont = A("colonne", "id_pont");
        c_colonnes = A("table", "les_colonne");
        m_colonne = A("comb_coln", "le_colonne");
        m_combinaison = A("comb_coln", "le_combinaison");
        m_cv = A("comb_coln", "le_comb_coln_cv");
        m_direction = A("comb_coln", "le_direction");
        k_categorie = A("combinaison", "categorie");
        k_direction = A("combinaison", "le_direction");
        k_choix = A("combinaison", "le_choix");
        k_membres = A("combinaison", "les_comb_coln");
        d_combinaisons = A("direction", "les_combinaison");
        ch_combinaison = A("choix", "le_combinaison");
    }

    void lier_concept(derivation& d, const char* comp, const char* coll)
    {
        const std::string su = std::string("le_") + comp + "_su";
        d.ts = A(comp, "ts_super");
        d.su = A(comp, su.c_str());
        d.schema = A(comp, "le_repres_velq");
        if (!par_ts) return;
        if (const meta_attr* c = A("repres_velq", coll))
            for (const ii& y : membres(bb, sb, c)) d.par_ts.emplace(bd_get_ts(bb, &y), y);
    }

    /* The B occurrence an A occurrence is derived from, or null. */
    ii contrepartie(const derivation& d, const ii& x) const
    {
        if (ii_est_nul(&x)) return ii{};
        if (par_ts) {
            valeur v(ba, x, d.ts);
            if (v.nul()) return ii{};
            uint64_t t = 0;
            std::memcpy(&t, bd_val(&v.v), std::min<size_t>(sizeof t, v.v.type->longueur));
            auto it = d.par_ts.find(t);
            return it == d.par_ts.end() ? ii{} : it->second;
        }
        ii y = suivre(ba, x, d.su);
        if (ii_est_nul(&y)) return y;
        /* A link into another schema of the tree is not a counterpart here. */
        ii s = suivre(bb, y, d.schema);
        return !ii_est_nul(&s) && s.objet == sb.objet ? y : ii{};
    }

    uint32_t genre(bd_base* base, const ii& col) const
    {
        const uint32_t c = entier(base, col, c_categorie);
        if (c == 1) return PAR_CLES;
        if (c == 2 || c == 3) return PAR_SOURCE;
        if (mode == 0) return SIMPLE;
        if (entier(base, col, c_copie)) return PAR_CLES;
        if (mode == 2 && entier(base, col, c_fonction)) return PAR_FONCTION;
        return SIMPLE;
    }

    bool lien_nul(const ii& x) const
    {
        valeur v(ba, x, par_ts ? colonne.ts : colonne.su);
        return v.nul();
    }

    void lien_effacer(const ii& x)
    {
        const meta_attr* a = par_ts ? colonne.ts : colonne.su;
        if (!a) return;
        if (!par_ts) {
            lier(ba, x, a, ii{});
            return;
        }
        bd_valeur v{};
        v.flags = BD_VAL_NUL;
        v.type = a->pmtype;
        bdut_modifier(ba, &x, a, &v);
    }

    /* Derives the A column from the B column; with `verifier`, after a new
    ** pairing, the column also takes the B column's global identifier when
    ** it was not derived from it before. */
    void poser(const ii& x, const ii& y, bool verifier)
    {
        if (par_ts) {
            const meta_attr* a = colonne.ts;
            bd_valeur v{};
            v.type = a->pmtype;
            const uint64_t t = bd_get_ts(bb, &y);
            std::memcpy(bd_val(&v), &t, std::min<size_t>(sizeof t, v.type->longueur));
            bdut_modifier(ba, &x, a, &v);
        } else {
            lier(ba, x, colonne.su, y);
        }
        if (!verifier) return;
        /* The pair kept aside for the B column: this column's own first. */
        auto debut = std::lower_bound(retenues.begin(), retenues.end(), y.objet,
                                      [](const retenue& r, db_objet b) { return r.b < b; });
        retenue* prise = nullptr;
        for (auto it = debut; it != retenues.end() && it->b == y.objet; ++it)
            if (!it->consommee && (it->a == x.objet || !prise)) prise = &*it;
        const bool meme = prise && prise->a == x.objet;
        if (prise) prise->consommee = true;
        if (meme || !par_ts || !c_id_pont) return;
        std::string id;
        if (sch::ident_global_generer(bb, &y, &id)) {
            bd_valeur v{};
            v.type = c_id_pont->pmtype;
            if (from_str(qor_ctx(), bd_val(&v), v.type, id.c_str()) == 0) bdut_modifier(ba, &x, c_id_pont, &v);
        }
    }

    /* The key entries of a column in combinations of the categories it is paired by. */
    std::vector<ii> entrees(bd_base* base, const ii& col) const
    {
        std::vector<ii> r;
        for (const ii& e : membres(base, col, c_membres)) {
            const uint32_t c = entier(base, suivre(base, e, m_combinaison), k_categorie);
            if (c == CAT_ETRANGERE || (mode == 2 && c == CAT_COPIE_CIBLE)) r.push_back(e);
        }
        return r;
    }

    ii echec(const ii& x)
    {
        echouees.insert(x.objet);
        chaine.erase(x.objet);
        return ii{};
    }

    /* Kind 1: every key entry must lead to the same B column. */
    ii par_cles(const ii& x, int profondeur)
    {
        if (faites.count(x.objet)) return contrepartie(colonne, x);
        if (echouees.count(x.objet) || chaine.count(x.objet) || profondeur > PROFONDEUR_MAX) return ii{};
        chaine.insert(x.objet);
        const std::vector<ii> es = entrees(ba, x);
        if (es.empty()) return echec(x);
        ii trouvee{};
        for (const ii& e : es) {
            const ii k = suivre(ba, e, m_combinaison);
            const uint32_t cat = entier(ba, k, k_categorie);
            const ii db = contrepartie(direction, suivre(ba, k, k_direction));
            if (ii_est_nul(&db)) return echec(x);
            ii kb{};
            for (const ii& c : membres(bb, db, d_combinaisons))
                if (entier(bb, c, k_categorie) == cat) {
                    kb = c;
                    break;
                }
            if (ii_est_nul(&kb)) return echec(x);
            const ii cle_a = suivre(ba, suivre(ba, e, m_cv), m_colonne);
            if (ii_est_nul(&cle_a)) return echec(x);
            const ii cle_b = reapparier(cle_a, profondeur + 1);
            if (ii_est_nul(&cle_b)) return echec(x);
            ii y{};
            for (const ii& f : membres(bb, kb, k_membres))
                if (suivre(bb, suivre(bb, f, m_cv), m_colonne).objet == cle_b.objet) {
                    y = suivre(bb, f, m_colonne);
                    break;
                }
            if (ii_est_nul(&y) || (!ii_est_nul(&trouvee) && trouvee.objet != y.objet)) return echec(x);
            trouvee = y;
        }
        if (entrees(bb, trouvee).size() != es.size()) return echec(x);
        poser(x, trouvee, true);
        faites.insert(x.objet);
        chaine.erase(x.objet);
        return trouvee;
    }

    /* The source columns of a column derived by function. */
    std::vector<ii> sources(bd_base* base, const ii& col) const
    {
        std::vector<ii> r;
        if (!c_fonctions) return r;
        for (const ii& k : membres(base, col, c_fonctions))
            if (entier(base, k, k_categorie) == CAT_FONCTION)
                for (const ii& mb : membres(base, k, k_membres)) r.push_back(suivre(base, mb, m_colonne));
        return r;
    }

    /* A column paired once by the way it is made: its B column, or null. */
    ii reapparier(const ii& x, int profondeur)
    {
        const uint32_t g = genre(ba, x);
        if (g == SIMPLE || faites.count(x.objet)) return contrepartie(colonne, x);
        if (g == PAR_CLES) return par_cles(x, profondeur);
        if (echouees.count(x.objet)) return ii{};
        const ii y = g == PAR_FONCTION ? par_fonction(x) : par_source(x);
        if (ii_est_nul(&y)) echouees.insert(x.objet);
        else faites.insert(x.objet);
        return y;
    }

    /* Kind 3: the counterpart table's column with the same rule, flags and sources. */
    ii par_fonction(const ii& x)
    {
        const ii tb = contrepartie(table, suivre(ba, x, c_table));
        if (ii_est_nul(&tb)) return ii{};
        std::vector<db_objet> voulues;
        for (const ii& s : sources(ba, x)) {
            const ii sb_ = contrepartie(colonne, s);
            if (ii_est_nul(&sb_)) return ii{};
            voulues.push_back(sb_.objet);
        }
        std::sort(voulues.begin(), voulues.end());
        const std::string regle = texte(ba, x, c_regle);
        const bool temp = entier(ba, x, c_temp) != 0;
        for (const ii& y : membres(bb, tb, c_colonnes)) {
            if (!entier(bb, y, c_fonction) || (entier(bb, y, c_temp) != 0) != temp || texte(bb, y, c_regle) != regle)
                continue;
            std::vector<db_objet> lues;
            for (const ii& s : sources(bb, y)) lues.push_back(s.objet);
            std::sort(lues.begin(), lues.end());
            if (lues != voulues) continue;
            poser(x, y, true);
            return y;
        }
        return ii{};
    }

    /* Kind 2: through the choice of its category-4 key entry. */
    ii par_source(const ii& x)
    {
        for (const ii& e : membres(ba, x, c_membres)) {
            const ii k = suivre(ba, e, m_combinaison);
            if (entier(ba, k, k_categorie) != CAT_CHOIX) continue;
            const ii chb = contrepartie(choix, suivre(ba, k, k_choix));
            const ii kb = suivre(bb, chb, ch_combinaison);
            if (ii_est_nul(&kb)) return ii{};
            const std::vector<ii> ma = membres(ba, k, k_membres), mb = membres(bb, kb, k_membres);
            ii y{};
            if (ma.size() == 1 && mb.size() == 1) {
                y = suivre(bb, mb[0], m_colonne);
            } else {
                const ii db = contrepartie(direction, suivre(ba, e, m_direction));
                if (ii_est_nul(&db)) return ii{};
                for (const ii& f : mb)
                    if (suivre(bb, f, m_direction).objet == db.objet) {
                        y = suivre(bb, f, m_colonne);
                        break;
                    }
            }
            if (!ii_est_nul(&y)) poser(x, y, true);
            return y;
        }
        return ii{};
    }

    void executer()
    {
        const std::vector<ii> cols = membres(ba, sa, A("repres_velq", "les_colonne"));
        /* 1. The dependent columns lose their link; what they had is kept aside. */
        for (const ii& x : cols) {
            const ii y = contrepartie(colonne, x);
            if (ii_est_nul(&y)) continue;
            const uint32_t ga = genre(ba, x), gb = genre(bb, y);
            if (ga != PAR_CLES && ga != PAR_SOURCE && gb != PAR_CLES && gb != PAR_SOURCE) continue;
            lien_effacer(x);
            retenues.push_back({y.objet, x.objet});
        }
        std::stable_sort(retenues.begin(), retenues.end(), [](const retenue& a, const retenue& b) { return a.b < b.b; });
        /* 2. Paired again by the way they are made. */
        for (const ii& x : cols) reapparier(x, 0);
        /* 3. What nothing led to keeps its former link. */
        for (const retenue& r : retenues) {
            const ii x = occ(r.a);
            if (lien_nul(x)) poser(x, occ(r.b), false);
        }
    }
};

}  // namespace

void schemas_apparier(bd_base* base_a, const ii* schema_a, bd_base* base_b, const ii* schema_b, int32_t mode,
                      int32_t par_ts)
{
    if (!base_a || !base_b || !schema_a || !schema_b || ii_est_nul(schema_a) || ii_est_nul(schema_b)) return;
    /* Across databases only the time stamp can name the other side. */
    apparieur x(base_a, *schema_a, base_b, *schema_b, mode, par_ts != 0 || base_a != base_b);
    x.executer();
}
