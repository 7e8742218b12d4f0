/*
** modeller/reports/design/doc_actions.cpp  --  actions and constraints of a table in a design document
**
** Each group of actions is written with its own heading rules; an action's
** pre- and post-conditions are followed by the objects they name (execute,
** check, checkprocedure), each with its comment or a warning when it has
** none or does not exist.  The linked columns turn every term of a cell's
** symbol into a sentence, or into the comment of the user symbol it names.
**
** Interface (doc_int.h):  doc_actions_ecrire, doc_action_texte_ecrire, doc_cellule_texte_ecrire,
**                         doc_enonce_references, doc_reference_ecrire, doc_action_colonnes_ecrire,
**                         doc_contraintes_ecrire
** Calls:  the vocabulary, modeller/shell (root schema), the RTF writer, the repository (reads)
*/
#include "modeller/reports/design/doc_int.h"

#include "modeller/reports/design/spec.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/shell/voisins.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"

#include <algorithm>

using namespace doc;

namespace {

/* Rows of each form: {Application Data Model, Interface Specification Model}. */
constexpr uint32_t COMMENTAIRES[2] = {36, 20}, SPECIFICATIONS[2] = {37, 21}, COLONNES_LIEES[2] = {38, 22},
                   COL_COMMENTAIRES[2] = {39, 23}, COL_SPECIFICATIONS[2] = {40, 24}, CONTRAINTE_COMMENTAIRES[2] = {42, 26};
// The first entry of CONTRAINTE_COMMENTAIRES under its own name, for doc_reference_ecrire, which
// receives no ism to choose a form with.
constexpr uint32_t ADM_CONTRAINTE_COMMENTAIRES = 42;

// Positions in LISTE_DOC_TEXTES as read by mot(), so they must follow that list. Several also
// serve as the titre argument of doc_actions_ecrire, where they select the group of actions as
// well as its heading.
enum : uint32_t {
    T_REQUETE = 68, T_DIFFEREE = 69, T_BD = 70, T_CALCUL = 71, T_NAVIGATION = 72, T_AUTRE = 73, T_PRE = 74,
    T_CONTENU = 75, T_POST = 76, T_NAVIGATIONS = 78, T_VERS_MODULE = 79, T_VERS_FENETRE = 80, T_COLONNES_ISM = 81,
    T_COLONNES_ADM = 101, T_CONTRAINTES = 65, T_CONTRAINTES_TABLE = 140, T_INEXISTANTE_CONTRAINTE = 141,
    T_INEXISTANTE_PROCEDURE = 142, T_INEXISTANTE_ACTION = 143, T_INDEFINIE_CONTRAINTE = 144,
    T_INDEFINIE_PROCEDURE = 145, T_INDEFINIE_ACTION = 146,
};

// Set by the keyword tokens of a condition; it decides where a name is looked up and which warning
// is written.
enum genre_ref { REF_ACTIONS, REF_CONTRAINTES, REF_PROCEDURES };

// Carries the paragraph styles of a reference, so that one writer serves both the actions and the
// linked columns.
struct styles_ref {
    uint32_t titre, contenu, avertissement;
};

// Works on its own copy, because str_upper changes the characters in place. Used to compare names
// without regard to case, while the document shows them as stored.
std::string majuscules(std::string s)
{
    str_upper(ctx(), s.data());
    return s;
}

std::string mot(uint32_t n) { return shell::liste(LISTE_DOC_TEXTES, n); }

bool inclus(const doc_params* p, const uint32_t lignes[2], int ism) { return doc_inclus(p, lignes[ism ? 1 : 0]); }

// Every paragraphe needs its par_fin; this keeps the pair together for a paragraph made of one
// text.
void paragraphe_texte(doc_params* p, uint32_t style, const std::string& t)
{
    paragraphe(p, style);
    ecrire(p, t);
    par_fin(p);
}

void puce_titre(doc_params* p, uint32_t style, const std::string& t)
{
    paragraphe(p, style);
    rtf_puce_ecrire(p->rtf);
    ecrire(p, "\t");
    ecrire(p, t);
    par_fin(p);
}

// An empty answer can mean no category or a category without a name; a_categorie tells the two
// apart, and callers choose their headings by it.
std::string categorie_nom(const ii& action, bool* a_categorie = nullptr)
{
    ii cat{};
    const bool oui = lien(action, "action", "le_categ_action", &cat);
    if (a_categorie) *a_categorie = oui;
    return oui ? texte(cat, "categ_action", "nom") : std::string();
}

/* The name of a reference, cut at its first "." and its first ",". */
std::string objet_nom(const std::string& s) { return s.substr(0, std::min(s.find('.'), s.find(','))); }

ii schema_de(const doc_params* p) { return p->schema; }

// r starts as the document's own schema, so it holds a usable schema even if schema_racine_get
// leaves it untouched.
ii racine(const doc_params* p)
{
    ii r = p->schema;
    schema_racine_get(base(), &r, &p->schema);
    return r;
}

// Looks for nom among the members of one collection and writes each match with its notice or a
// warning. The loop does not stop at the first match, so names that differ only in case are all
// written. Only the notice is shown, never the conditions of the object found, so references do
// not lead to further references.
void doc_reference_ecrire(doc_params* p, const ii& proprietaire, const char* comp, const char* collection,
                          const char* comp_element, const std::string& nom, styles_ref s, int genre)
{
    const std::string cherche = majuscules(nom);
    bool trouve = false;
    for (const ii& o : membres(proprietaire, comp, collection)) {
        const std::string n = texte(o, comp_element, "nom");
        if (majuscules(n) != cherche) continue;
        trouve = true;
        paragraphe_texte(p, s.titre, n);
        if (!est_nul(o, comp_element, "notice")) {
            paragraphe_texte(p, s.contenu, texte(o, comp_element, "notice"));
        } else {
            paragraphe(p, s.avertissement);
            if (genre == REF_PROCEDURES) ecrire_mot(p, T_INDEFINIE_PROCEDURE);
            else if (genre == REF_ACTIONS) ecrire_mot(p, T_INDEFINIE_ACTION);
            else if (p->inclusions[ADM_CONTRAINTE_COMMENTAIRES]) ecrire_mot(p, T_INDEFINIE_CONTRAINTE);
            par_fin(p);
        }
        doc_lignes_vides(p, 1, 1);
    }
    // From here the name matched nothing: it is written as the condition spells it, since there is
    // no stored name to show.
    if (trouve) return;
    paragraphe_texte(p, s.titre, nom);
    paragraphe(p, s.avertissement);
    ecrire_mot(p, genre == REF_PROCEDURES ? T_INEXISTANTE_PROCEDURE
                  : genre == REF_ACTIONS ? T_INEXISTANTE_ACTION
                                         : T_INEXISTANTE_CONTRAINTE);
    par_fin(p);
    doc_lignes_vides(p, 1, 1);
}

}  // namespace

// Reads the tokens of a condition from left to right. A token E, C or P sets the kind of object,
// which holds for every T token until the next keyword: E T T P T gives two actions, then one
// procedure. Names that come before any keyword are skipped.
void doc_enonce_references(doc_params* p, const std::string& enonce, const ii& occ, int est_action)
{
    const styles_ref s = est_action
        ? styles_ref{STYLE_ACTION_TRIG_TITRE, STYLE_ACTION_TRIG_CONTENU, STYLE_ACTION_AVERTISSEMENT}
        : styles_ref{STYLE_ACTCOL_TRIG_TITRE, STYLE_ACTCOL_TRIG_CONTENU, STYLE_ACTCOL_AVERTISSEMENT};
    // A cell reaches its table through its action. This table is the default owner for names that
    // carry no table of their own.
    ii table{};
    if (est_action) {
        lien(occ, "action", "le_table", &table);
    } else {
        ii action{};
        if (lien(occ, "action_col", "le_action", &action)) lien(action, "action", "le_table", &table);
    }
    int mode = -1;
    for (const spec_jeton& j : spec_enonce_decouper(enonce)) {
        if (j.type == "E") mode = REF_ACTIONS;
        else if (j.type == "C") mode = REF_CONTRAINTES;
        else if (j.type == "P") mode = REF_PROCEDURES;
        if (j.type != "T" || mode < 0) continue;
        // Procedures belong to the root schema, not to a table, so they are settled before any
        // table prefix is considered.
        if (mode == REF_PROCEDURES) {
            doc_reference_ecrire(p, racine(p), "repres_velq", "les_procedure", "procedure", objet_nom(j.texte), s, mode);
            continue;
        }
        const char* coll = mode == REF_CONTRAINTES ? "les_contrainte" : "les_action";
        const char* elem = mode == REF_CONTRAINTES ? "contrainte" : "action";
        const size_t point = j.texte.find('.');
        // A prefix counts as a table name only when at least two characters follow the point.
        // "CLIENT.ab" has 9 characters with the point at 6, and 9 - 6 - 1 = 2, so ab is sought in
        // CLIENT. "CLIENT.a" leaves 1, so the name is cut to CLIENT and sought in the default
        // table.
        if (point != std::string::npos && j.texte.size() - point - 1 >= 2) {
            const std::string table_nom = majuscules(j.texte.substr(0, point));
            // The prefix is removed first, because objet_nom cuts at the first point and would
            // otherwise return the table. "CLIENT.verif,x" gives verif.
            const std::string objet = objet_nom(j.texte.substr(point + 1));
            for (const ii& t : membres(schema_de(p), "repres_velq", "les_table"))
                if (majuscules(texte(t, "table", "nom")) == table_nom) doc_reference_ecrire(p, t, "table", coll, elem, objet, s, mode);
        } else {
            doc_reference_ecrire(p, table, "table", coll, elem, objet_nom(j.texte), s, mode);
        }
    }
}

namespace {

// Writes a label, then the attribute's text; a null attribute writes neither, so no label stands
// alone. Conditions are then searched for the objects they name, but the specification or
// definition is not.
void texte_etiquete(doc_params* p, const ii& occ, const char* comp, const char* attribut, uint32_t titre, bool action)
{
    if (est_nul(occ, comp, attribut)) return;
    const std::string t = texte(occ, comp, attribut);
    paragraphe(p, action ? STYLE_ACTION_LIBELLE : STYLE_ACTCOL_LIBELLE);
    ecrire_mot(p, titre);
    par_fin(p);
    paragraphe_texte(p, action ? STYLE_ACTION_CONTENU : STYLE_ACTCOL_CONTENU, t);
    doc_lignes_vides(p, 1, 1);
    if (titre == T_PRE || titre == T_POST) doc_enonce_references(p, t, occ, action ? 1 : 0);
}

}  // namespace

// The component name and the final flag go together: doc_enonce_references follows le_table from
// an action but le_action from a cell, so a mismatch would read the wrong links.
void doc_action_texte_ecrire(doc_params* p, const ii& action, const char* attribut, uint32_t titre)
{
    texte_etiquete(p, action, "action", attribut, titre, true);
}

void doc_cellule_texte_ecrire(doc_params* p, const ii& cellule, const char* attribut, uint32_t titre)
{
    texte_etiquete(p, cellule, "action_col", attribut, titre, false);
}

namespace {

/* The linked columns' sentences of one term. */
void terme_ecrire(doc_params* p, const std::string& mot_symbole, const ii& cellule)
{
    // spec_analyser receives the address of terme, so it gets a copy, and the lookups below use
    // terme as it stands after the call.
    std::string terme = mot_symbole, phrase, notice;
    int defaut = 0, selection = 0;
    const int r = spec_analyser(p->schema, &terme, &defaut, &phrase, &selection, cellule, &notice);
    // Writes the lead-in for a default value. A user symbol "/d" replaces the standard phrase and
    // is followed by a paragraph break, while the standard phrase runs on into the sentence. It
    // writes into the current paragraph, so it may be called only once that is open.
    auto prefixe = [&] {
        if (!defaut) return;
        std::string d;
        if (symbole_notice_lire(p->schema, "/d", &d)) {
            ecrire(p, d);
            ecrire_rtf(p, RTF_PAR);
        } else {
            ecrire(p, shell::liste(LISTE_SPEC_PHRASES, 0));
        }
    };
    paragraphe(p, STYLE_ACTCOL_ENONCE);
    if (r == 0) {
        prefixe();
        std::string n;
        // For a selection, the notice of the user symbol wins over the built phrase; otherwise the
        // notice returned by the analysis does. The phrase is the fallback in both cases.
        if (selection) ecrire(p, symbole_notice_lire(p->schema, terme, &n) ? n : phrase);
        else ecrire(p, !notice.empty() ? notice : phrase);
    } else {
        // The analysis gave no sentence: the term is taken as a user symbol, and if it has no
        // notice the term itself is written, so nothing in the cell's symbol is lost.
        std::string n;
        if (symbole_notice_lire(p->schema, terme, &n)) {
            prefixe();
            ecrire(p, n);
        } else {
            ecrire(p, terme);
        }
    }
    par_fin(p);
}

}  // namespace

// Writes the cells in the order of their column names, whatever order they arrive in. It walks the
// table's columns and, for each, searches all the cells, so a cell without a column, or whose
// column is not in this table, is left out.
void doc_action_colonnes_ecrire(doc_params* p, const ii& table, const std::vector<ii>& cellules,
                                const std::string& categorie, int ism)
{
    if (cellules.empty()) return;
    paragraphe(p, STYLE_ACTION_ENONCE);
    // The vocabulary entry is itself the format and receives the category; its placeholders must
    // suit this single string argument.
    ecrire(p, str_fmt_texte(ctx(), mot(ism ? T_COLONNES_ISM : T_COLONNES_ADM).c_str(), categorie.c_str()));
    par_fin(p);
    doc_lignes_vides(p, 1, 1);
    std::vector<std::pair<std::string, ii>> colonnes;
    for (const ii& c : membres(table, "table", "les_colonne")) colonnes.emplace_back(texte(c, "colonne", "nom"), c);
    // Compares the names only, by character code, so with ASCII names capitals come before small
    // letters. The stable sort leaves columns of equal name in the table's order.
    std::stable_sort(colonnes.begin(), colonnes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [nom, colonne] : colonnes)
        for (const ii& cellule : cellules) {
            ii c{};
            if (!lien(cellule, "action_col", "le_colonne", &c) || !meme(c, colonne)) continue;
            progres();
            if (!est_nul(cellule, "action_col", "symbole")) {
                paragraphe_texte(p, STYLE_ACTCOL_TITRE, nom + " :");
                // Each word of the symbol becomes a paragraph of its own under the column's title.
                for (const std::string& m : texte_mots_decouper(texte(cellule, "action_col", "symbole"))) terme_ecrire(p, m, cellule);
                doc_lignes_vides(p, 1, 1);
            }
            if (inclus(p, COL_COMMENTAIRES, ism) && !est_nul(cellule, "action_col", "notice")) {
                paragraphe_texte(p, STYLE_ACTCOL_COMMENTAIRE, texte(cellule, "action_col", "notice"));
                doc_lignes_vides(p, 1, 1);
            }
            if (inclus(p, COL_SPECIFICATIONS, ism)) {
                doc_cellule_texte_ecrire(p, cellule, "pre_condition", T_PRE);
                doc_cellule_texte_ecrire(p, cellule, "specification", T_CONTENU);
                doc_cellule_texte_ecrire(p, cellule, "post_condition", T_POST);
                doc_lignes_vides(p, 1, 1);
            }
        }
}

// Writes one group of actions. For T_DIFFEREE and T_BD the list is filtered here by name and by
// operation, so the same list can be passed for both; the other groups write every action received
// and ignore operation.
void doc_actions_ecrire(doc_params* p, const std::vector<action_rec>& actions, uint32_t titre, int operation, int ism)
{
    if (actions.empty()) return;
    const spec_mots_vec maj = mots_liste_charger(LISTE_SPEC_MAJ);
    const spec_mots_vec differe = mots_liste_charger(LISTE_SPEC_DIFFERE);
    if (titre == T_NAVIGATION) {
        // The heading follows the count of the whole list: one action takes the singular text, two
        // or more the plural. It stands before the loop so that it appears once for the group.
        puce_titre(p, STYLE_ACTION_TITRE, mot(actions.size() == 1 ? T_NAVIGATION : T_NAVIGATIONS));
        doc_lignes_vides(p, 1, 1);
    }
    for (const action_rec& r : actions) {
        const ii& a = r.action;
        const std::string nom = texte(a, "action", "nom");
        bool a_categorie = false;
        const std::string categorie = categorie_nom(a, &a_categorie);
        if (titre == T_DIFFEREE || titre == T_BD) {
            // A name found in the deferred list belongs to T_DIFFEREE and any other to T_BD, so an
            // action never appears in both groups. The category must then give the requested
            // operation.
            const bool est_differee = spec_mot_contient(differe, nom, 0) != 0;
            if (est_differee != (titre == T_DIFFEREE)) continue;
            if (spec_maj_genre(maj, categorie) != operation) continue;
        }
        progres();
        if (titre == T_REQUETE) {
            bool symbole = false;
            for (const ii& c : r.cellules) symbole = symbole || !est_nul(c, "action_col", "symbole");
            // With ism set, a query gets its heading only if it has a symbol in some cell, a
            // comment, a condition or a definition; otherwise the heading would introduce nothing.
            // Without ism it is always written.
            const bool entete = !ism || symbole || !est_nul(a, "action", "notice") || !est_nul(a, "action", "pre_condition") ||
                                !est_nul(a, "action", "post_condition") || !est_nul(a, "action", "definition");
            if (entete) {
                std::string t = a_categorie ? str_fmt_texte(ctx(), mot(T_REQUETE).c_str(), categorie.c_str()) : std::string();
                puce_titre(p, STYLE_ACTION_TITRE, t + " " + nom);
                doc_lignes_vides(p, 1, 1);
            }
        } else if (titre == T_NAVIGATION) {
            // The module list is tested first, so a name that matches both lists is described as
            // going to a module. A name that matches neither gets no line of its own.
            const bool module = spec_mot_contient(spec_mots(LISTE_SPEC_ALLER_MODULE), nom, 1) != 0;
            if (module || spec_mot_contient(spec_mots(LISTE_SPEC_ALLER), nom, 1))
                paragraphe_texte(p, STYLE_ACTION_TITRE, mot(module ? T_VERS_MODULE : T_VERS_FENETRE) + " " + enonce_argument_lire(nom));
            doc_lignes_vides(p, 1, 1);
        } else if (titre == T_AUTRE) {
            puce_titre(p, STYLE_ACTION_TITRE, nom);
            if (a_categorie) paragraphe_texte(p, STYLE_ACTION_COMMENTAIRE, categorie);
            doc_lignes_vides(p, 1, 1);
            // This group writes its comment here, which is why the common step after the branches
            // excludes T_AUTRE; without that test the comment would appear twice.
            if (inclus(p, COMMENTAIRES, ism) && !est_nul(a, "action", "notice")) {
                paragraphe_texte(p, STYLE_ACTION_COMMENTAIRE, texte(a, "action", "notice"));
                doc_lignes_vides(p, 1, 1);
            }
        } else {
            puce_titre(p, STYLE_ACTION_TITRE, mot(titre) + " " + nom);
            doc_lignes_vides(p, 1, 1);
        }
        if (titre != T_AUTRE && inclus(p, COMMENTAIRES, ism) && !est_nul(a, "action", "notice")) {
            paragraphe_texte(p, STYLE_ACTION_COMMENTAIRE, texte(a, "action", "notice"));
            doc_lignes_vides(p, 1, 1);
        }
        if (inclus(p, SPECIFICATIONS, ism)) {
            doc_action_texte_ecrire(p, a, "pre_condition", T_PRE);
            doc_action_texte_ecrire(p, a, "definition", T_CONTENU);
            doc_action_texte_ecrire(p, a, "post_condition", T_POST);
        }
        ii table{};
        // The linked columns are listed from the action's table, so an action without one has none
        // written. "AUTRE" fills the sentence when the action has no category.
        if (inclus(p, COLONNES_LIEES, ism) && lien(a, "action", "le_table", &table))
            doc_action_colonnes_ecrire(p, table, r.cellules, a_categorie ? categorie : "AUTRE", ism);
    }
}

// The two forms differ in layout. Without ism, an introductory sentence is followed by a bulleted
// title for each constraint; with it, a single bulleted heading covers the whole list.
void doc_contraintes_ecrire(doc_params* p, const std::vector<ii>& contraintes, int ism)
{
    if (contraintes.empty()) return;
    if (!ism) {
        paragraphe(p, STYLE_ENONCE);
        ecrire_mot(p, T_CONTRAINTES_TABLE);
        par_fin(p);
        doc_lignes_vides(p, 1, 1);
        for (const ii& c : contraintes) {
            progres();
            puce_titre(p, STYLE_ACTION_TITRE, texte(c, "contrainte", "nom"));
            doc_lignes_vides(p, 1, 1);
            if (inclus(p, CONTRAINTE_COMMENTAIRES, ism) && !est_nul(c, "contrainte", "notice")) {
                paragraphe_texte(p, STYLE_ACTION_COMMENTAIRE, texte(c, "contrainte", "notice"));
                doc_lignes_vides(p, 1, 1);
            }
        }
        return;
    }
    puce_titre(p, STYLE_CONTRAINTE_TITRE, mot(T_CONTRAINTES));
    doc_lignes_vides(p, 1, 1);
    // Here the option governs the names as well as the comments: when it is off, only the heading
    // remains. In the other form the names are written regardless.
    if (!inclus(p, CONTRAINTE_COMMENTAIRES, ism)) return;
    for (const ii& c : contraintes) {
        progres();
        paragraphe_texte(p, STYLE_CONTRAINTE, texte(c, "contrainte", "nom"));
        if (!est_nul(c, "contrainte", "notice")) {
            paragraphe_texte(p, STYLE_CONTRAINTE_COMMENTAIRE, texte(c, "contrainte", "notice"));
            doc_lignes_vides(p, 1, 1);
        }
    }
}
