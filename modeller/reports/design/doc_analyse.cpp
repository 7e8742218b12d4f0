/*
** modeller/reports/design/doc_analyse.cpp  --  windows, data blocks, fields and table behaviour of a module
**
** A window is declared by the first action of a table whose name starts
** with a window keyword and whose third token is a name; the tables named
** after it are its data blocks.  Multi-block windows are taken first, so
** that a table which declares a one-block window of the same name later
** does not hide them.  Keyword tests go through the vocabulary (spec.h).
**
** Interface (doc_analyse.h):  fenetres_analyser, tables_comportement_analyser, tables_actions_lister,
**                             colonnes_derivees_copie_lister, colonnes_derivees_fn_lister,
**                             table_entree_est, table_fenetre_est, table_fenetre_nom,
**                             bloc_champs_analyser, table_actions_categorie, table_actions_autres,
**                             action_cellules_lister, table_contraintes_lister, colonne_cachee_est,
**                             colonne_derivees_collecter, colonne_persistante_est,
**                             schema_table_trouver, schema_tables_noms, occ_vec_contient
** Calls:  the vocabulary, modeller/relational (origin of a copied column), the repository (reads)
*/
#include "modeller/reports/design/doc_analyse.h"

#include "modeller/reports/design/doc_int.h"
#include "modeller/reports/design/spec.h"
#include "modeller/relational/tools/outils_relationnels.h"
#include "platform/base/str.h"

using namespace doc;

namespace {

// Turns an interface schema into plain records for the document writers. On the window side, an
// action name is cut into tokens, the names in it are resolved to tables of the schema, and each
// resolved table becomes a block with its fields and sorted actions. On the column side, the
// category of a column's combinations decides whether it is persistent or derived, and the copy
// lists follow those categories from an origin down to its derived columns. The functions keep no
// state between calls: what they need is read again from the repository, and null objects or empty
// vectors stand for nothing found.
enum : uint32_t { CAT_IDENTIFIANT = 0, CAT_ETRANGERE = 1, CAT_CHOIX = 4, CAT_FONCTION = 5, CAT_COPIE_SOURCE = 6, CAT_COPIE_CIBLE = 7 };

// Takes the string by value and converts that copy in place, so the caller's text keeps its case.
// Table and window names are compared through it, which makes those comparisons case-insensitive.
std::string majuscules(std::string s)
{
    str_upper(ctx(), s.data());
    return s;
}

/* The category of a membership's combination, -1 without one. */
int32_t categorie_membre(const ii& membre, ii* combinaison = nullptr)
{
    // The combination is handed back as soon as the link exists, even if its category then proves
    // null; without a link the caller's variable is not touched.
    ii k{};
    if (!lien(membre, "comb_coln", "le_combinaison", &k)) return -1;
    if (combinaison) *combinaison = k;
    bool nul = false;
    const uint32_t c = entier(k, "combinaison", "categorie", &nul);
    // The null flag matters because 0 is a real category, CAT_IDENTIFIANT: a null category must
    // come out as -1 and not pass for an identifier.
    return nul ? -1 : int32_t(c);
}

bool vrai(const ii& o, const char* comp, const char* a) { return entier(o, comp, a) != 0; }

// An action without a category gives an empty string, so the action listings ask a_categorie first
// when they must tell that case apart.
std::string categorie_nom(const ii& action)
{
    ii cat{};
    return lien(action, "action", "le_categ_action", &cat) ? texte(cat, "categ_action", "nom") : std::string();
}
bool a_categorie(const ii& action)
{
    ii cat{};
    return lien(action, "action", "le_categ_action", &cat);
}

/* The window statement of a table: its tokens, or none. */
bool enonce_fenetre(const ii& table, std::vector<spec_jeton>* jetons)
{
    for (const ii& a : membres(table, "table", "les_action")) {
        const std::string nom = texte(a, "action", "nom");
        // An action that starts with a window keyword but fails the token test below does not end
        // the search; the next action of the table is tried.
        if (!spec_mot_contient(spec_mots(LISTE_SPEC_FENETRE), nom, 1)) continue;
        std::vector<spec_jeton> j = enonce_jetons_decouper(nom);
        /* The closing token is not counted. */
        if (j.size() - 1 > 2 && j[2].type == "T") {
            *jetons = std::move(j);
            // The tokens are handed over on success only, after the test on j[2]. Callers may
            // therefore read j[2] as the window name without checking the size again.
            return true;
        }
    }
    return false;
}

action_rec action_de(const ii& a) { return action_rec{a, action_cellules_lister(a)}; }

// Sorts the table's actions into the lists of the block. Fields, entry flag and kind are left to
// the caller. The four keyword lists used here must stay the same as those in
// table_actions_autres, otherwise an action would show up twice or be missing from the block.
void actions_remplir(bloc_rec* b)
{
    b->requetes = table_actions_categorie(b->table, LISTE_SPEC_REQUETE, 3);
    b->navigations = table_actions_categorie(b->table, LISTE_SPEC_NAVIGATION, 3);
    // Selections 1 and 2 are complementary, so a database action goes either to the postponed list
    // or to the immediate one.
    b->differees = table_actions_categorie(b->table, LISTE_SPEC_MAJ, 1);
    b->immediates = table_actions_categorie(b->table, LISTE_SPEC_MAJ, 2);
    b->calculs = table_actions_categorie(b->table, LISTE_SPEC_CALCUL, 3);
    b->autres = table_actions_autres(b->table);
    b->contraintes = table_contraintes_lister(b->table);
}

// Resolves the names that follow the window name into blocks, in statement order. A name that
// matches no table of the schema is skipped, so the number of blocks returned, on which
// fenetres_analyser bases its choice, counts known tables only.
std::vector<bloc_rec> blocs_de(const ii& schema, const std::vector<spec_jeton>& j, const std::string& fenetre)
{
    std::vector<bloc_rec> blocs;
    const std::vector<std::string> noms = schema_tables_noms(schema);
    std::vector<std::string> noms_maj;
    // The names are put in upper case once here, which spares a repository read of each table for
    // each token.
    for (const std::string& n : noms) noms_maj.push_back(majuscules(n));
    // j[2] is the window name, so blocks start at index 3; this also keeps j[i - 1] valid below.
    for (size_t i = 3; i < j.size(); ++i) {
        if (j[i].type != "T") continue;
        const std::string m = majuscules(j[i].texte);
        bool connu = false;
        for (const std::string& n : noms_maj) connu = connu || n == m;
        if (!connu) continue;
        bloc_rec b;
        b.nom = j[i].texte;
        b.table = schema_table_trouver(schema, j[i].texte);
        b.champs = bloc_champs_analyser(b.table, fenetre);
        actions_remplir(&b);
        // The first resolved block counts as an entry block whatever its table says; the later
        // ones depend on their own highlighted representation.
        b.entree = blocs.empty() ? 1 : table_entree_est(b.table);
        // Looks at the token directly before the name and nothing further back. In W {A} (B), A
        // follows "{" and gets 1, B follows "(" and gets 2; a name preceded by anything else gets
        // 4.
        b.genre = j[i - 1].type == "{" ? 1 : j[i - 1].type == "(" ? 2 : 4;
        blocs.push_back(std::move(b));
        progres();
    }
    return blocs;
}

}  // namespace

int occ_vec_contient(const ii& o, const std::vector<ii>& v)
{
    for (const ii& x : v)
        if (meme(x, o)) return 1;
    return 0;
}

std::vector<std::string> schema_tables_noms(const ii& schema)
{
    std::vector<std::string> v;
    for (const ii& t : membres(schema, "repres_velq", "les_table")) v.push_back(texte(t, "table", "nom"));
    return v;
}

// Returns the first table whose name matches without regard to case, or the null object when there
// is none, which callers must test with ii_est_nul.
ii schema_table_trouver(const ii& schema, const std::string& nom)
{
    const std::string m = majuscules(nom);
    for (const ii& t : membres(schema, "repres_velq", "les_table"))
        if (majuscules(texte(t, "table", "nom")) == m) return t;
    return ii_nul();
}

// One graphic representation with est_evidence equal to 1 is enough; entries without a
// representation are passed over.
int table_entree_est(const ii& table)
{
    for (const ii& rg : membres(table, "table", "les_rg_table")) {
        ii rep{};
        if (lien(rg, "rg_table", "le_rep_graphique", &rep) && entier(rep, "rep_graphique", "est_evidence") == 1) return 1;
    }
    return 0;
}

int table_fenetre_est(const ii& table)
{
    std::vector<spec_jeton> j;
    return enonce_fenetre(table, &j) ? 1 : 0;
}

std::string table_fenetre_nom(const ii& table)
{
    std::vector<spec_jeton> j;
    return enonce_fenetre(table, &j) ? j[2].texte : std::string();
}

// A column is hidden when one of its cells belongs to an action of a request category and a word
// of the cell's symbol starts with a hidden keyword.
int colonne_cachee_est(const ii& colonne)
{
    for (const ii& cellule : membres(colonne, "colonne", "les_action_col")) {
        ii action{};
        if (!lien(cellule, "action_col", "le_action", &action)) continue;
        if (!spec_mot_egal(spec_mots(LISTE_SPEC_REQUETE), categorie_nom(action))) continue;
        // The symbol may hold several words, and each is tested by itself, so the keyword need not
        // come first in the symbol.
        for (const std::string& mot : texte_mots_decouper(texte(cellule, "action_col", "symbole")))
            if (spec_mot_contient(spec_mots(LISTE_SPEC_CACHE), mot, 1)) return 1;
    }
    return 0;
}

std::vector<champ_rec> bloc_champs_analyser(const ii& table, const std::string&)
{
    std::vector<champ_rec> v;
    for (const ii& c : membres(table, "table", "les_colonne")) {
        progres();
        if (colonne_cachee_est(c)) continue;
        ii membre_copie = ii_nul();
        // Only a temporary column can be treated as a copy here, and its first copy-target
        // membership decides. For the others the member stays null and the direct link to the
        // database column is used below.
        if (vrai(c, "colonne", "est_temporaire"))
            for (const ii& m : membres(c, "colonne", "les_comb_coln"))
                if (categorie_membre(m) == int32_t(CAT_COPIE_CIBLE)) {
                    membre_copie = m;
                    break;
                }
        champ_rec r;
        r.colonne = c;
        if (!ii_est_nul(&membre_copie)) {
            ii origine{};
            // A copied column whose origin cannot be found is left out of the fields, whereas a
            // column that is not a copy stays listed even without a database column.
            if (!colonne_table_racine_trouver(&membre_copie, &origine) || ii_est_nul(&origine)) continue;
            // The database column is taken from the origin of the copy, not from the copy itself.
            lien(origine, "colonne", "le_colonne_su", &r.colonne_bd);
            lien(r.colonne_bd, "colonne", "le_table", &r.table_bd);
            lien(c, "colonne", "le_table", &r.table_bloc);
        } else {
            lien(c, "colonne", "le_colonne_su", &r.colonne_bd);
            lien(r.colonne_bd, "colonne", "le_table", &r.table_bd);
            r.table_bloc = table;
        }
        v.push_back(r);
    }
    return v;
}

std::vector<ii> action_cellules_lister(const ii& action) { return membres(action, "action", "les_action_col"); }

std::vector<ii> table_contraintes_lister(const ii& table) { return membres(table, "table", "les_contrainte"); }

std::vector<action_rec> table_actions_categorie(const ii& table, uint32_t liste, int selection)
{
    std::vector<action_rec> v;
    for (const ii& a : membres(table, "table", "les_action")) {
        if (!a_categorie(a)) continue;
        if (!spec_mot_egal(spec_mots(liste), categorie_nom(a))) continue;
        if (selection != 3) {
            const bool differee = spec_mot_contient(spec_mots(LISTE_SPEC_DIFFERE), texte(a, "action", "nom"), 1) != 0;
            // Selection 1 keeps the postponed actions and selection 2 the rest. With selection 2
            // and a postponed name, the test reads true != false and the action is skipped.
            if (differee != (selection == 1)) continue;
        }
        v.push_back(action_de(a));
    }
    return v;
}

// Collects what the four keyword lists do not claim: actions of another category and actions with
// no category at all.
std::vector<action_rec> table_actions_autres(const ii& table)
{
    std::vector<action_rec> v;
    for (const ii& a : membres(table, "table", "les_action")) {
        if (a_categorie(a)) {
            const std::string nom = categorie_nom(a);
            bool connue = false;
            for (uint32_t l : {uint32_t(LISTE_SPEC_MAJ), uint32_t(LISTE_SPEC_REQUETE), uint32_t(LISTE_SPEC_NAVIGATION),
                               uint32_t(LISTE_SPEC_CALCUL)})
                connue = connue || spec_mot_egal(spec_mots(l), nom);
            if (connue) continue;
        }
        v.push_back(action_de(a));
    }
    return v;
}

// Makes two passes over the same tables, so the result holds the multi-block windows in table
// order, followed by the remaining ones in table order.
std::vector<fenetre_rec> fenetres_analyser(const ii& schema)
{
    std::vector<fenetre_rec> v;
    const std::vector<ii> tables = membres(schema, "repres_velq", "les_table");
    for (const ii& t : tables) {
        progres();
        std::vector<spec_jeton> j;
        if (!enonce_fenetre(t, &j)) continue;
        std::vector<bloc_rec> blocs = blocs_de(schema, j, j[2].texte);
        // Left for the second pass, which also deals with declarations whose block names match no
        // table.
        if (blocs.size() < 2) continue;
        v.push_back(fenetre_rec{j[2].texte, t, table_entree_est(t), std::move(blocs)});
    }
    for (const ii& t : tables) {
        progres();
        std::vector<spec_jeton> j;
        if (!enonce_fenetre(t, &j)) continue;
        const std::string nom = j[2].texte, m = majuscules(nom);
        bool connue = false;
        // Compares with the windows of both passes, so among small declarations of one name the
        // first table wins.
        for (const fenetre_rec& f : v) connue = connue || majuscules(f.nom) == m;
        if (connue) continue;
        std::vector<bloc_rec> blocs = blocs_de(schema, j, nom);
        if (blocs.size() >= 2) continue;
        // With no known block named, the declaring table itself becomes the single block of its
        // window. Its entry flag is read from the table and not forced to 1 as in blocs_de.
        if (blocs.empty()) {
            bloc_rec b;
            b.nom = texte(t, "table", "nom");
            b.table = t;
            b.entree = table_entree_est(t);
            b.champs = bloc_champs_analyser(t, nom);
            actions_remplir(&b);
            // There is no bracket to read, so the kind comes from the window name: "lup_client"
            // becomes "LUP_CLIENT", contains "LUP_" and gives 1; a name without it gives 2.
            b.genre = m.find("LUP_") != std::string::npos ? 1 : 2;
            blocs.push_back(std::move(b));
        }
        v.push_back(fenetre_rec{nom, t, table_entree_est(t), std::move(blocs)});
    }
    return v;
}

// Gives one record per table, even one without actions. The fields stay empty and the kind stays
// 0, since no window statement is involved.
std::vector<bloc_rec> tables_comportement_analyser(const ii& schema)
{
    std::vector<bloc_rec> v;
    for (const ii& t : membres(schema, "repres_velq", "les_table")) {
        progres();
        bloc_rec b;
        b.nom = texte(t, "table", "nom");
        b.table = t;
        b.entree = table_entree_est(t);
        actions_remplir(&b);
        v.push_back(std::move(b));
    }
    return v;
}

namespace {

// True for a temporary table that has a temporary direction whose combination is an identifier,
// category 0.
bool table_cle_temporaire_est(const ii& table)
{
    if (!vrai(table, "table", "est_temporaire")) return false;
    for (const ii& d : membres(table, "table", "les_direction")) {
        if (!vrai(d, "direction", "est_temporaire")) continue;
        for (const ii& cd : membres(d, "direction", "les_comb_dir")) {
            ii k{};
            bool nul = true;
            // The null flag is read after entier has set it; the order of the two tests keeps a
            // null category from counting as 0.
            if (lien(cd, "comb_dir", "le_combinaison", &k) && entier(k, "combinaison", "categorie", &nul) == 0 && !nul)
                return true;
        }
    }
    return false;
}

}  // namespace

// Gives one record per interface table, not per database table, and keeps tables with no action
// bit set; tables with a temporary key are left out.
std::vector<table_action_rec> tables_actions_lister(const ii& schema)
{
    std::vector<table_action_rec> v;
    for (const ii& t : membres(schema, "repres_velq", "les_table")) {
        progres();
        if (table_cle_temporaire_est(t)) continue;
        table_action_rec r;
        r.table = t;
        lien(t, "table", "le_table_su", &r.table_bd);
        for (const ii& a : membres(t, "table", "les_action")) {
            if (!a_categorie(a)) continue;
            const std::string nom = categorie_nom(a);
            if (!spec_mot_egal(spec_mots(LISTE_SPEC_MAJ), nom)) continue;
            const int g = spec_maj_genre(spec_mots(LISTE_SPEC_MAJ), nom);
            // The kind is a bit position: 0, 1 and 2 give the masks 1, 2 and 4 for insert, update
            // and delete. A negative kind adds nothing.
            if (g >= 0) r.actions |= 1u << g;
        }
        v.push_back(r);
    }
    return v;
}

// A column counts as persistent unless a membership shows it to be derived and no other membership
// speaks against it. The early returns let one persistent sign win over derived ones already met:
// a temporary foreign key followed by a choice still gives 1. A column without memberships gives
// 1.
int colonne_persistante_est(const ii& colonne)
{
    bool derivee = false;
    for (const ii& m : membres(colonne, "colonne", "les_comb_coln")) {
        ii k{};
        const int32_t cat = categorie_membre(m, &k);
        if (cat == int32_t(CAT_CHOIX) || cat == int32_t(CAT_FONCTION)) return 1;
        if (cat == int32_t(CAT_ETRANGERE)) {
            ii d{};
            // A foreign key without a direction is treated like a permanent one.
            const bool temporaire = lien(k, "combinaison", "le_direction", &d) && vrai(d, "direction", "est_temporaire");
            if (!temporaire) return 1;
            derivee = true;
        } else if (cat == int32_t(CAT_COPIE_CIBLE)) {
            if (!vrai(colonne, "colonne", "est_temporaire")) return 1;
            derivee = true;
        }
    }
    return derivee ? 0 : 1;
}

// Walks depth first from the column to the derived columns that depend on it. The vector is both
// the result and the list of visited columns, so it must be kept across the recursion; this is
// what ends the walk on a cycle. The starting column is put in as well.
void colonne_derivees_collecter(const ii& colonne, std::vector<ii>* v)
{
    if (!occ_vec_contient(colonne, *v)) v->push_back(colonne);
    for (uint32_t voulue : {uint32_t(CAT_IDENTIFIANT), uint32_t(CAT_COPIE_SOURCE)})
        for (const ii& m : membres(colonne, "colonne", "les_comb_coln")) {
            if (categorie_membre(m) != int32_t(voulue)) continue;
            for (const ii& cv : membres(m, "comb_coln", "les_comb_coln_cv ")) {
                ii c{};
                if (!lien(cv, "comb_coln", "le_colonne", &c) || occ_vec_contient(c, *v)) continue;
                // The walk stops at a persistent column: neither it nor what lies behind it is
                // collected.
                if (colonne_persistante_est(c)) continue;
                v->push_back(c);
                colonne_derivees_collecter(c, v);
            }
        }
}

// Goes through both ends of the copies and climbs from each to its root column, so one origin is
// met several times and must be recorded once. In these records colonne is the source and colonnes
// are the columns derived from it.
std::vector<derivation_rec> colonnes_derivees_copie_lister(const ii& schema)
{
    std::vector<derivation_rec> v;
    for (const ii& m : membres(schema, "repres_velq", "les_comb_coln")) {
        progres();
        const int32_t cat = categorie_membre(m);
        if (cat != int32_t(CAT_COPIE_SOURCE) && cat != int32_t(CAT_COPIE_CIBLE)) continue;
        ii origine{};
        if (!colonne_table_racine_trouver(&m, &origine) || ii_est_nul(&origine)) continue;
        bool deja = false;
        for (const derivation_rec& r : v) deja = deja || meme(r.colonne, origine);
        if (deja) continue;
        derivation_rec r;
        r.colonne = origine;
        colonne_derivees_collecter(origine, &r.colonnes);
        // The collecting function puts its starting column in the list, and an origin is not
        // derived from itself.
        std::erase_if(r.colonnes, [&](const ii& c) { return meme(c, origine); });
        v.push_back(std::move(r));
    }
    return v;
}

// Here the roles are the reverse of the copy list: colonne is the derived column and colonnes are
// the arguments it is computed from.
std::vector<derivation_rec> colonnes_derivees_fn_lister(const ii& schema)
{
    std::vector<derivation_rec> v;
    for (const ii& c : membres(schema, "repres_velq", "les_colonne")) {
        progres();
        ii k{};
        if (entier(c, "colonne", "est_deriv_fn") != 1 || !lien(c, "colonne", "le_combinaison", &k)) continue;
        derivation_rec r;
        r.colonne = c;
        for (const ii& m : membres(k, "combinaison", "les_comb_coln")) {
            ii s{};
            if (lien(m, "comb_coln", "le_colonne", &s)) r.colonnes.push_back(s);
        }
        if (!r.colonnes.empty()) v.push_back(std::move(r));
    }
    return v;
}
