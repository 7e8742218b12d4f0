/*
** modeller/reports/design/doc_module.cpp  --  a module's input/output fields, its navigation, a table's connectors
**
** A column that exists only on the interface side (copied or carried by a
** temporary foreign key) is reported under the persistent column it comes
** from: the climb up its derivations stops at the first persistent column,
** or at a column already met when the derivations loop.  The navigation
** graph is symmetric: every GoTo link is recorded in both windows' nodes.
**
** Interface (doc_analyse.h):  module_es_analyser, colonne_racine_trouver, colonne_source_suivre,
**                             navigation_graphe_construire, action_navigation_lire,
**                             schema_fenetre_existe, table_connecteurs_lister
** Calls:  the vocabulary, modeller/tools/integrity (identifying columns), the repository (reads)
*/
#include "modeller/reports/design/doc_analyse.h"

#include "modeller/reports/design/doc_int.h"
#include "modeller/reports/design/spec.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/tools/integrity/integrite.h"
#include "platform/base/str.h"

#include <algorithm>

using namespace doc;

namespace {

// The UTF-8 form takes two bytes, which is why sans_copyright compares and drops two chars.
const char* const COPYRIGHT = "\xC2\xA9";

// Takes its argument by value because str_upper rewrites the buffer in place; the caller's text
// keeps its case.
std::string majuscules(std::string s)
{
    str_upper(ctx(), s.data());
    return s;
}

// Gives -1 when the member has no combination or the category is null, so a comparison with a real
// category number simply fails.
int32_t categorie_membre(const ii& membre)
{
    ii k{};
    if (!lien(membre, "comb_coln", "le_combinaison", &k)) return -1;
    bool nul = false;
    const uint32_t c = entier(k, "combinaison", "categorie", &nul);
    return nul ? -1 : int32_t(c);
}

std::string sans_copyright(const std::string& mot)
{
    return mot.compare(0, 2, COPYRIGHT) == 0 ? mot.substr(2) : mot;
}

bool commence(uint32_t liste, const std::string& mot) { return spec_mot_contient(spec_mots(liste), mot, 1) != 0; }

/* The cells of a column whose action has a category, with that category's name. */
template <class F>
void cellules_categorisees(const ii& colonne, F f)
{
    // Cells without an action, or whose action has no category, are passed over, so f can rely on
    // both links having been followed.
    for (const ii& cellule : membres(colonne, "colonne", "les_action_col")) {
        ii action{}, cat{};
        if (!lien(cellule, "action_col", "le_action", &action) || !lien(action, "action", "le_categ_action", &cat)) continue;
        f(cellule, texte(cat, "categ_action", "nom"));
    }
}

// Flags are raised and not lowered, so one evaluation can be passed over several columns and
// gathers what any of them shows.
struct evaluation {
    bool fenetre = false, cachee = false, saisie = false, valeur = false;
};

// Adds one column's evidence to e: the table it sits in, then the words of its cells, read against
// lists chosen by the category of the cell's action.
void colonne_es_evaluer(const ii& colonne, evaluation* e)
{
    ii table{};
    if (lien(colonne, "colonne", "le_table", &table) && table_fenetre_est(table)) e->fenetre = true;
    cellules_categorisees(colonne, [&](const ii& cellule, const std::string& categorie) {
        const int g = spec_maj_genre(spec_mots(LISTE_SPEC_MAJ), categorie);
        const std::vector<std::string> mots = texte_mots_decouper(texte(cellule, "action_col", "symbole"));
        // Genre 0 reads the insert lists and genre 1 the update lists. Any other category must
        // equal a word of the query list to be read at all.
        if (g == 0 || g == 1) {
            const uint32_t saisie = g == 0 ? LISTE_SPEC_INSERT_SAISIE : LISTE_SPEC_MODIF_SAISIE;
            const uint32_t valeur = g == 0 ? LISTE_SPEC_INSERT_VALEUR : LISTE_SPEC_MODIF_VALEUR;
            bool un = false;
            for (const std::string& m : mots)
                if (commence(saisie, m) || commence(valeur, m) || texte_litteral_est(sans_copyright(m))) un = true;
            // A single matching word, whether input, value or literal, sets both flags for insert
            // and update cells. A query cell can set saisie but not valeur.
            if (un) e->saisie = e->valeur = true;
            // Leaves the lambda for this cell; the walk goes on with the next one.
            return;
        }
        if (!spec_mot_egal(spec_mots(LISTE_SPEC_REQUETE), categorie)) return;
        for (const std::string& m : mots) {
            if (commence(LISTE_SPEC_CACHE, m)) e->cachee = true;
            if (commence(LISTE_SPEC_REQUETE_SAISIE, m) || commence(LISTE_SPEC_REQUETE_VALEUR, m) ||
                texte_litteral_est(sans_copyright(m)))
                e->saisie = true;
        }
    });
}

// Second reading of the cells, done once a column is known to be kept: it sets the ES_ flags of
// the record instead of deciding whether the record exists. Flags add up over successive calls on
// the same record.
void es_symboles_marquer(const ii& colonne, es_rec* r)
{
    cellules_categorisees(colonne, [&](const ii& cellule, const std::string& categorie) {
        const int g = spec_maj_genre(spec_mots(LISTE_SPEC_MAJ), categorie);
        const std::vector<std::string> mots = texte_mots_decouper(texte(cellule, "action_col", "symbole"));
        for (const std::string& m : mots) {
            if (g == 0 || g == 1) {
                const uint32_t saisie = g == 0 ? LISTE_SPEC_INSERT_SAISIE : LISTE_SPEC_MODIF_SAISIE;
                // Input implies result, so after this match the value test below is skipped for
                // the rest of the record.
                if (!(r->drapeaux & ES_SAISIE) && commence(saisie, m)) r->drapeaux |= ES_SAISIE | ES_RESULTAT;
                /* Update cells are read against the insert list too. */
                if (!(r->drapeaux & ES_RESULTAT) && (commence(LISTE_SPEC_INSERT_VALEUR, m) || texte_litteral_est(m)))
                    r->drapeaux |= ES_RESULTAT;
            } else if (spec_mot_egal(spec_mots(LISTE_SPEC_REQUETE), categorie)) {
                // A query input word marks input alone and leaves ES_RESULTAT as it was.
                if (!(r->drapeaux & ES_SAISIE) && commence(LISTE_SPEC_REQUETE_SAISIE, m)) r->drapeaux |= ES_SAISIE;
            }
        }
    });
}

// Decides whether a column is reported. Input or value evidence is enough by itself; being in a
// window counts unless a hiding word was met. With fenetre and cachee both set and nothing else,
// the decision falls to the column's own table and colonne_cachee_est.
bool compte(const ii& o, const evaluation& e)
{
    if ((e.fenetre && !e.cachee) || e.saisie || e.valeur) return true;
    ii table{};
    return lien(o, "colonne", "le_table", &table) && table_fenetre_est(table) && !colonne_cachee_est(o);
}

es_rec enregistrement(const ii& o)
{
    es_rec r;
    r.colonne = o;
    // Must come before the next read, which starts from r.table.
    lien(o, "colonne", "le_table", &r.table);
    lien(r.table, "table", "le_table_su", &r.table_bd);
    lien(o, "colonne", "le_colonne_su", &r.colonne_bd);
    return r;
}

bool a_enregistrement(const std::vector<es_rec>& v, const ii& c)
{
    return std::any_of(v.begin(), v.end(), [&](const es_rec& r) { return meme(r.colonne, c); });
}

// Finds a node by name without regard to case. The pointer points into the vector, so a later
// push_back may invalidate it; callers must finish with it first or look the node up again.
noeud_rec* noeud(std::vector<noeud_rec>& v, const std::string& nom)
{
    const std::string m = majuscules(nom);
    for (noeud_rec& n : v)
        if (majuscules(n.nom) == m) return &n;
    return nullptr;
}

// Keeps each neighbour number once, so several actions linking the same two windows leave a single
// link.
void lien_ajouter(noeud_rec* n, int32_t numero)
{
    if (std::find(n->liens.begin(), n->liens.end(), numero) == n->liens.end()) n->liens.push_back(numero);
}

// Records the link in both nodes, creating those that are missing. From an empty graph, A to B
// gives A = 1 {2} and B = 2 {1}; B to C then gives B {1, 3} and C = 3 {2}; D to A gives D = 4 {1}
// and A {2, 4}. Nodes are pushed in the order they are numbered, so a number is the node's index
// plus 1.
void navigation_arc_ajouter(std::vector<noeud_rec>& v, int32_t* compteur, const std::string& source, const std::string& cible)
{
    noeud_rec* s = noeud(v, source);
    noeud_rec* c = noeud(v, cible);
    if (!s) {
        const int32_t ns = ++*compteur;
        // c is read here, before the push_back below can move the nodes.
        const int32_t nc = c ? c->numero : ++*compteur;
        const bool nouvelle_cible = c == nullptr;
        v.push_back(noeud_rec{source, ns, {nc}});
        if (nouvelle_cible) v.push_back(noeud_rec{cible, nc, {ns}});
        else lien_ajouter(noeud(v, cible), ns);
        return;
    }
    const int32_t ns = s->numero;
    if (!c) {
        const int32_t nc = ++*compteur;
        // The source is updated before the push_back, after which s may no longer be valid.
        lien_ajouter(s, nc);
        v.push_back(noeud_rec{cible, nc, {ns}});
        return;
    }
    const int32_t nc = c->numero;
    lien_ajouter(s, nc);
    lien_ajouter(noeud(v, cible), ns);
}

// Keeps null apart from an empty value, which texte alone would both return as "".
valeur_txt valeur(const ii& o, const char* comp, const char* a)
{
    valeur_txt v;
    v.nul = est_nul(o, comp, a);
    if (!v.nul) v.texte = texte(o, comp, a);
    return v;
}

// Describes a connector from this table's end, then from the opposite end. A direction with no
// opposite direction, or whose opposite has no table, yields no record.
void connecteur_ajouter(std::vector<connecteur_rec>& v, const ii& table, const ii& direction)
{
    connecteur_rec r;
    r.table = table;
    r.direction = direction;
    lien(direction, "direction", "le_connecteur", &r.connecteur);
    r.min = valeur(direction, "direction", "conn_min");
    r.max = valeur(direction, "direction", "conn_max");
    r.temporaire = valeur(direction, "direction", "est_temporaire");
    r.enfant = valeur(direction, "direction", "est_enfant");
    if (!lien(direction, "direction", "le_direction_src", &r.direction_opposee)) return;
    if (!lien(r.direction_opposee, "direction", "le_table", &r.autre_table)) return;
    lien(r.direction_opposee, "direction", "le_connecteur", &r.connecteur_oppose);
    r.enfant_oppose = valeur(r.direction_opposee, "direction", "est_enfant");
    r.temporaire_oppose = valeur(r.direction_opposee, "direction", "est_temporaire");
    r.min_oppose = valeur(r.direction_opposee, "direction", "conn_min");
    r.max_oppose = valeur(r.direction_opposee, "direction", "conn_max");
    // A connector from a table to itself is met twice, once for each of its directions. The second
    // meeting finds a record with the same connector and both ends on this table, and is dropped.
    if (meme(r.autre_table, table))
        for (const connecteur_rec& x : v)
            if (meme(x.autre_table, x.table) && meme(x.connecteur, r.connecteur)) return;
    v.push_back(r);
}

}  // namespace

// Goes one step up the derivation and returns 1 with the source column, or 0 when there is none to
// follow. A column of category 0 is followed only if it is marked as a derived copy and is not
// identifying; a null category goes straight to the search.
int colonne_source_suivre(const ii& colonne, ii* source)
{
    bool nul = false;
    const uint32_t categorie = entier(colonne, "colonne", "categorie", &nul);
    if (!nul && categorie == 0) {
        ii c = colonne;
        if (entier(colonne, "colonne", "est_deriv_cpy") == 0 || colonne_identifiante_est(&c, nullptr, 0)) return 0;
    }
    for (const ii& m : membres(colonne, "colonne", "les_comb_coln")) {
        const int32_t cat = categorie_membre(m);
        if (cat != 1 && cat != 7) continue;
        ii cv{};
        if (!lien(m, "comb_coln", "le_comb_coln_cv", &cv)) continue;
        // The first member of category 1 or 7 that has a source member decides the result; later
        // members are not tried even if this link fails.
        return lien(cv, "comb_coln", "le_colonne", source) ? 1 : 0;
    }
    return 0;
}

// Accepts either a column or a combination member, which is first replaced by its column. The null
// test comes before occ.objet is used to find the component.
int colonne_racine_trouver(const ii& occ, ii* colonne)
{
    ii c = occ;
    if (!ii_est_nul(&occ) && ii_to_pmcomp(base(), occ.objet) == shell::comp_si("comb_coln"))
        lien(occ, "comb_coln", "le_colonne", &c);
    std::vector<ii> vues{c};
    ii source{};
    // If A comes from B and B from a persistent C, the result is C. If A and B derive from each
    // other, starting at A ends at B, because A is already in vues when it comes back. A column
    // with no source is its own root.
    while (!colonne_persistante_est(c) && colonne_source_suivre(c, &source)) {
        if (occ_vec_contient(source, vues)) break;
        vues.push_back(source);
        c = source;
    }
    *colonne = c;
    // The result is 1 in every case, so a caller has to test the column itself for null, as
    // module_es_analyser does.
    return 1;
}

// Without cells, lists each column of the schema once, with no evaluation and no flags marked.
// With cells, starts from the combination members, reports them under their root column, then adds
// the columns that belong to no combination.
std::vector<es_rec> module_es_analyser(const ii& schema, int avec_cellules)
{
    std::vector<es_rec> v;
    if (!avec_cellules) {
        for (const ii& c : membres(schema, "repres_velq", "les_colonne")) {
            progres();
            if (!a_enregistrement(v, c)) v.push_back(enregistrement(c));
        }
        return v;
    }
    for (const ii& m : membres(schema, "repres_velq", "les_comb_coln")) {
        progres();
        ii k{};
        if (!lien(m, "comb_coln", "le_combinaison", &k)) continue;
        ii o{};
        colonne_racine_trouver(m, &o);
        // Several members can climb to the same root; the first one kept makes the record and the
        // others stop here.
        if (ii_est_nul(&o) || a_enregistrement(v, o)) continue;
        std::vector<ii> ensemble;
        colonne_derivees_collecter(o, &ensemble);
        // One evaluation covers the whole set of derived columns, so evidence found on an
        // interface copy counts for the root.
        evaluation e;
        for (const ii& c : ensemble) colonne_es_evaluer(c, &e);
        if (!compte(o, e)) continue;
        es_rec r = enregistrement(o);
        for (const ii& c : ensemble) es_symboles_marquer(c, &r);
        v.push_back(r);
    }
    for (const ii& c : membres(schema, "repres_velq", "les_colonne")) {
        progres();
        // Columns with combination members were handled by the loop above through their roots, so
        // they are left out here even when that loop rejected them.
        if (!membres(c, "colonne", "les_comb_coln").empty() || a_enregistrement(v, c)) continue;
        evaluation e;
        colonne_es_evaluer(c, &e);
        if (!compte(c, e)) continue;
        es_rec r = enregistrement(c);
        es_symboles_marquer(c, &r);
        v.push_back(r);
    }
    return v;
}

// Looks for a window action whose third token has type "T" and equals nom without regard to case.
// Names of fewer than three tokens cannot match.
int schema_fenetre_existe(const ii& schema, const std::string& nom)
{
    const std::string m = majuscules(nom);
    for (const ii& a : membres(schema, "repres_velq", "les_action")) {
        const std::string n = texte(a, "action", "nom");
        if (!spec_mot_contient(spec_mots(LISTE_SPEC_FENETRE), n, 1)) continue;
        const std::vector<spec_jeton> j = enonce_jetons_decouper(n);
        if (j.size() > 2 && j[2].type == "T" && majuscules(j[2].texte) == m) return 1;
    }
    return 0;
}

// Returns 1 only when both names are found and the target window is declared in the schema. The
// outputs may already be filled when it returns 0, so they should be used only after a 1.
int action_navigation_lire(const ii& schema, const ii& table, const std::string& nom, std::string* source,
                           std::string* cible)
{
    // Tested before the general list so that a name matching both is refused.
    if (spec_mot_contient(spec_mots(LISTE_SPEC_ALLER_MODULE), nom, 1)) return 0;
    if (!spec_mot_contient(spec_mots(LISTE_SPEC_ALLER), nom, 1)) return 0;
    *cible = enonce_argument_lire(nom);
    *source = table_fenetre_nom(table);
    return !cible->empty() && !source->empty() && schema_fenetre_existe(schema, *cible) ? 1 : 0;
}

std::vector<noeud_rec> navigation_graphe_construire(const ii& schema)
{
    std::vector<noeud_rec> v;
    // Shared by every call below, so numbers stay unique across the tables; the first node gets 1.
    int32_t compteur = 0;
    for (const ii& t : membres(schema, "repres_velq", "les_table"))
        for (const ii& a : membres(t, "table", "les_action")) {
            progres();
            std::string source, cible;
            if (action_navigation_lire(schema, t, texte(a, "action", "nom"), &source, &cible))
                navigation_arc_ajouter(v, &compteur, source, cible);
        }
    return v;
}

// Lists the directions marked as child first, then the others, each group in repository order. For
// a connector from the table to itself with one child end, the child end is therefore the one
// kept.
std::vector<connecteur_rec> table_connecteurs_lister(const ii& table)
{
    std::vector<connecteur_rec> v;
    const std::vector<ii> directions = membres(table, "table", "les_direction");
    for (int passe = 0; passe < 2; ++passe)
        for (const ii& d : directions) {
            progres();
            const bool enfant = entier(d, "direction", "est_enfant") == 1;
            // True in exactly one of the two passes for a given direction, so none is skipped or
            // offered twice.
            if (enfant == (passe == 0)) connecteur_ajouter(v, table, d);
        }
    return v;
}
