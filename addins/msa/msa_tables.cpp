/*
** addins/msa/msa_tables.cpp  --  "create table": the table order, table definitions, fields and their properties
**
** Tables are written parents first so that each table's relations can be
** created right after it: a relation needs both tables in the database.
** Where no order exists (a cycle, a parent outside the scope) the first
** table left is written without its relations and noted.
*/
#include "addins/common/depot_lire.h"
#include "addins/msa/msa_int.h"

#include "platform/base/gui/attente.h"
#include "platform/base/str.h"

#include <algorithm>

namespace {

bool est_temporaire(const ii& o, const char* comp) { return N(o, A(comp, "est_temporaire")) != 0; }

// The one column list of a table: table_ecrire uses it for the fields and again for their
// properties, so a temporary column left out here is absent from both.
std::vector<ii> colonnes_de(msa_generation* g, const ii& table)
{
    std::vector<ii> v = depot_voisins(g_msa.base, table, A("table", "les_colonne"));
    depot_trier_entier(g_msa.base, v, A("colonne", "sequence"));
    if (!g->mot[19])
        v.erase(std::remove_if(v.begin(), v.end(), [](const ii& c) { return est_temporaire(c, "colonne"); }), v.end());
    return v;
}

bool pas_vide(const std::string& t) { return !t.empty() && t != "????"; }

/* A user-defined field of the column, else of its domain. */
bool udf_colonne_domaine(const ii& colonne, const ii& domaine, const std::vector<std::string>& noms, int i_col,
                         int i_dom, std::string* v)
{
    if (udf_valeur_lire(g_msa.base, colonne, noms[size_t(i_col)].c_str(), v)) return true;
    return udf_valeur_lire(g_msa.base, domaine, noms[size_t(i_dom)].c_str(), v);
}

void propriete_ecrire(msa_generation* g, int p, const std::string& valeur)
{
    msa_fmt(g, "%0(\"%1\", DB_TEXT, \"%2\")$n%3$n", msa_sql(g, 29), msa_sql(g, p), valeur.c_str(), msa_sql(g, 30));
}

// The suffix of the type word, empty when there is nothing to add. For a word in the list with
// lengths, a length of 50 gives ", 50"; a null length gives ", " and the default size if the word
// requires one, else nothing. The word tested is the one champ_ecrire has already mapped, "LONG"
// and not "Auto".
std::string type_taille(msa_generation* g, const std::string& mot, const ii& colonne)
{
    (void)g;
    bool nul_l = false, nul_d = false;
    std::string l = T(colonne, A("colonne", "longueur"));
    N(colonne, A("colonne", "longueur"), &nul_l);
    N(colonne, A("colonne", "nb_decimale"), &nul_d);
    std::string d = T(colonne, A("colonne", "nb_decimale"));
    std::vector<std::string> tailles = msa_liste(MSA_LISTE_TAILLES);
    tailles.resize(3);
    if (msa_dans_liste(MSA_LISTE_TYPES_LONGUEUR, mot)) {
        if (!nul_l) return ", " + l;
        if (msa_dans_liste(MSA_LISTE_TYPES_LONGUEUR + 1, mot)) return ", " + tailles[0];
        return {};
    }
    if (msa_dans_liste(MSA_LISTE_TYPES_LONGUEUR + 2, mot)) {
        if (nul_l) return msa_dans_liste(MSA_LISTE_TYPES_LONGUEUR + 1, mot) ? ", " + tailles[0] : std::string();
        // Without decimals the second template takes the length alone; with them the third takes
        // both. No ", " is added here, so a separator has to come from the template.
        return nul_d ? str_fmt_texte(g_msa.ctx, tailles[1].c_str(), l.c_str())
                     : str_fmt_texte(g_msa.ctx, tailles[2].c_str(), l.c_str(), d.c_str());
    }
    return {};
}

void champ_ecrire(msa_generation* g, const ii& colonne)
{
    contexte_module* ctx = g_msa.ctx;
    progress_cmd(ctx, PROGRESS_TOURNER);
    std::vector<std::string> udf = msa_liste(MSA_LISTE_UDF);
    udf.resize(10);
    ii domaine = J(colonne, A("colonne", "le_domaine"));
    ii type = J(domaine, A("domaine", "le_type_base"));
    std::string code_type = T(type, A("type_base", "nom_code"));
    msa_fmt(g, "%0(\"%1\", ", msa_sql(g, 12), nom_code(colonne).c_str());
    std::string mot = code_type.empty() ? "????" : code_type;
    bool auto_inc = false;
    // Three repository words are replaced before the size is looked up, and this comparison minds
    // case. The first two also set auto_inc, which is tested again below.
    if (mot == "Auto") mot = "LONG", auto_inc = true;
    else if (mot == "Auto1") mot = "GUID", auto_inc = true;
    else if (mot == "Decimal") mot = "Double";
    mot += type_taille(g, mot, colonne);
    msa_fmt(g, "DB_%0)$n", mot.c_str());
    // Tests the repository's word, not mot, which by now may carry a size such as "TEXT, 50".
    if (str_compare(ctx, code_type.c_str(), "TEXT", STR_SANS_CASSE, 0) == 0 ||
        str_compare(ctx, code_type.c_str(), "MEMO", STR_SANS_CASSE, 0) == 0) {
        std::string v;
        if (!udf_colonne_domaine(colonne, domaine, udf, 6, 2, &v)) v = "TRUE";
        msa_fmt(g, "%0%1$n", msa_sql(g, 23), v.c_str());
    }
    bool nul = false;
    int64_t null_poss = N(colonne, A("colonne", "null_poss"), &nul);
    // Three cases: an unset flag writes nothing, nonzero takes text 39 and zero takes text 40.
    if (!nul) msa_fmt(g, "%0%1$n", msa_sql(g, 17), msa_sql(g, null_poss ? 39 : 40));
    if (auto_inc && N(colonne, A("colonne", "categorie")) == 0) msa_fmt(g, "%0$n", msa_sql(g, 27));
    msa_fmt(g, "%0 %1 $n", msa_sql(g, 22), T(colonne, A("colonne", "sequence")).c_str());
    if (g->mot[7]) {
        // The column's own default comes first, cut to 240 characters; the domain's is used only
        // when that is empty.
        std::string v = T(colonne, A("colonne", "val_defaut")).substr(0, 240);
        if (v.empty()) {
            std::string dv = T(domaine, A("domaine", "s_val_defaut"));
            if (pas_vide(dv)) v = dv;
        }
        if (!v.empty()) msa_fmt(g, "%0\"%1\"$n", msa_sql(g, 24), v.c_str());
    }
    if (g->mot[11]) {
        std::string v;
        // A field found on the column stops the search even when its value is empty: the domain's
        // rule is then ignored and no rule line is written.
        if (!udf_valeur_lire(g_msa.base, colonne, udf[5].c_str(), &v)) {
            std::string r = T(domaine, A("domaine", "regle_valid"));
            if (pas_vide(r)) v = r;
        }
        if (!v.empty()) msa_fmt(g, "%0\"%1\"$n", msa_sql(g, 25), v.c_str());
        if (udf_colonne_domaine(colonne, domaine, udf, 4, 1, &v)) msa_fmt(g, "%0\"%1\"$n", msa_sql(g, 26), v.c_str());
    }
    msa_fmt(g, "%0$n$n", msa_sql(g, 19));
}

void champ_proprietes_ecrire(msa_generation* g, const ii& colonne)
{
    // Without this test, a run with all four options off would write the line below for each
    // column, with nothing after it.
    if (!g->mot[8] && !g->mot[10] && !g->mot[6] && !g->mot[9]) return;
    progress_cmd(g_msa.ctx, PROGRESS_TOURNER);
    std::vector<std::string> udf = msa_liste(MSA_LISTE_UDF);
    udf.resize(10);
    ii domaine = J(colonne, A("colonne", "le_domaine"));
    msa_fmt(g, "%0[%1]$n", msa_sql(g, 28), nom_code(colonne).c_str());
    if (g->mot[8]) {
        std::string c = T(colonne, A("colonne", "notice"));
        if (!c.empty()) {
            msa_fmt(g, "%0(\"%1\", DB_TEXT, \"", msa_sql(g, 29), msa_sql(g, 34));
            msa_ecrire(g, description_nettoyer(c));
            msa_fmt(g, "\")$n%0$n", msa_sql(g, 30));
        }
    }
    if (g->mot[10]) {
        std::string m = T(colonne, A("colonne", "gabarit")).substr(0, 240);
        if (m.empty()) {
            std::string dm = T(domaine, A("domaine", "gabarit"));
            if (pas_vide(dm)) m = dm;
        }
        if (!m.empty()) propriete_ecrire(g, 35, m);
    }
    if (g->mot[6]) {
        // Option 1 picks the form of the name: 12 gives 2, 11 gives 1, anything else 0.
        int genre = g->mot[1] == 12 ? 2 : g->mot[1] == 11 ? 1 : 0;
        propriete_ecrire(g, 36, depot_nom_texte(g_msa.base, colonne, genre));
    }
    if (g->mot[9]) {
        std::string v;
        if (udf_colonne_domaine(colonne, domaine, udf, 3, 0, &v)) propriete_ecrire(g, 37, v);
    }
}

}  // namespace

// Writes one table in a fixed order: definition, fields, field properties, description, indexes,
// relations. Indexes come before relations because Access wants a unique index on the columns a
// relation refers to. The caller passes avec_relations as 0 for a table without foreign keys and
// for one placed ahead of a parent.
void table_ecrire(msa_generation* g, const ii& table, int avec_relations)
{
    // tables_ordonner does not filter temporary tables, so they are dropped here.
    if (est_temporaire(table, "table") && !g->mot[19]) return;
    std::vector<std::string> udf = msa_liste(MSA_LISTE_UDF);
    udf.resize(10);
    std::string code = nom_code(table);
    std::string commentaire = T(table, A("table", "notice"));
    if (g->commentaires) {
        msa_fmt(g, "$n");
        commentaire_ecrire(g, msa_chaine(MSA_CHAINE_TABLE).c_str(), depot_nom_texte(g_msa.base, table, 0));
    }
    msa_fmt(g, "%0%1(\"%2\")$n", msa_sql(g, 9), msa_sql(g, 38), code.c_str());
    if (g->mot[13]) {
        std::string v;
        if (udf_valeur_lire(g_msa.base, table, udf[8].c_str(), &v)) msa_fmt(g, "%0\"%1\"$n", msa_sql(g, 20), v.c_str());
        if (udf_valeur_lire(g_msa.base, table, udf[7].c_str(), &v)) msa_fmt(g, "%0\"%1\"$n", msa_sql(g, 21), v.c_str());
    }
    std::vector<ii> colonnes = colonnes_de(g, table);
    for (const ii& c : colonnes) champ_ecrire(g, c);
    msa_fmt(g, "%0$n$n", msa_sql(g, 18));
    for (const ii& c : colonnes) {
        msa_fmt(g, "$n");
        champ_proprietes_ecrire(g, c);
    }
    if (g->mot[12] && !commentaire.empty()) {
        msa_fmt(g, "$n%0(\"%1\")$n", msa_sql(g, 31), code.c_str());
        msa_fmt(g, "%0(\"%1\", DB_TEXT, \"", msa_sql(g, 32), msa_sql(g, 34));
        msa_ecrire(g, description_nettoyer(commentaire));
        msa_fmt(g, "\")$n%0$n", msa_sql(g, 33));
    }
    if (instr_choisie(g, INSTR_INDEX)) index_table_ecrire(g, table);
    if (avec_relations && instr_choisie(g, INSTR_RELATION)) relations_table_ecrire(g, table);
    module_decouper(g, 1, 1);
}

// Repeats passes over the waiting tables until none is left. If C references B and B references A,
// A is a root; the first pass takes B, and C follows in the same pass or the next. If X and Y
// reference each other, a pass moves neither, X is forced out and returned in the result, and Y is
// then ready. Each round removes at least one table, so the loop ends.
std::vector<ii> tables_ordonner(msa_generation* g, std::vector<ii>* racines_sortie, std::vector<ii>* ordre)
{
    std::vector<ii> racines, dependantes, ecrites, avant;
    size_t curseur = 0;
    ii t{};
    while (portee_suivant(g->portee_, &curseur, &t, PORTEE_TABLE))
        (cles_etrangeres(t).empty() ? racines : dependantes).push_back(t);
    // Both output pointers may be null; the validation passes none and uses only the result.
    if (racines_sortie) *racines_sortie = racines;
    ecrites = racines;
    auto ecrite = [&](const ii& x) {
        return std::any_of(ecrites.begin(), ecrites.end(), [&](const ii& e) { return e.objet == x.objet; });
    };
    while (!dependantes.empty()) {
        bool une = false;
        for (size_t i = 0; i < dependantes.size();) {
            bool prete = true;
            for (const ii& k : cles_etrangeres(dependantes[i])) {
                ii p = cle_table_referencee(k);
                // A parent that is null, outside the scope or the table itself cannot be in
                // ecrites at this point, so such a table waits until it is forced out below.
                if (ii_est_nul(&p) || !ecrite(p)) {
                    prete = false;
                    break;
                }
            }
            if (prete) {
                if (ordre) ordre->push_back(dependantes[i]);
                ecrites.push_back(dependantes[i]);
                // erase moves the next table into position i, so i advances only in the other
                // branch.
                dependantes.erase(dependantes.begin() + long(i));
                une = true;
            } else {
                ++i;
            }
        }
        // Forces just one table and then goes back to the passes, since that one may free the
        // others.
        if (!une) {
            if (ordre) ordre->push_back(dependantes.front());
            ecrites.push_back(dependantes.front());
            avant.push_back(dependantes.front());
            dependantes.erase(dependantes.begin());
        }
    }
    return avant;
}

void table_instruction_exec(msa_generation* g)
{
    progress_cmd(g_msa.ctx, PROGRESS_TOURNER);
    std::vector<ii> racines, ordre;
    std::vector<ii> avant = tables_ordonner(g, &racines, &ordre);
    if (!racines.empty() || !ordre.empty()) section_banniere_ecrire(g, MSA_TEXTE_TABLES);
    for (const ii& r : racines) table_ecrire(g, r, 0);
    for (const ii& t : ordre) {
        // A forced table is written without relations, because a parent of it may come later in
        // ordre.
        bool en_avance = std::any_of(avant.begin(), avant.end(), [&](const ii& a) { return a.objet == t.objet; });
        table_ecrire(g, t, en_avance ? 0 : 1);
    }
    g->ecrites_avant = avant;
}
