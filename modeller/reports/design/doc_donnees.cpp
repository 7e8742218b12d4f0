/*
** modeller/reports/design/doc_donnees.cpp  --  the data section of an Application Data Model
**
** Table after table: title, coded name and alias, comment, columns, keys,
** connectors (a table of both ends with their connectivities and rules,
** then sentences, rule checks and explanations, comments), actions and
** constraints.  A column listed under one foreign key is marked (dynamic
** column attribute 22000, which the generator declares for the section)
** so that a second foreign key of the table does not list it again.
**
** Interface (doc_int.h):  doc_donnees_ecrire, doc_table_nom_qualifie, doc_cles_ecrire,
**                         doc_cle_colonnes_ecrire, colonne_fk_appartenance_trouver,
**                         colonne_role_cle, doc_connecteurs_ecrire, connectivite_phrase,
**                         regle_autorisee, doc_fmt
** Calls:  modeller/tools/directions (rule tables), modeller/relational (key markers, roots),
**         the RTF writer, the repository (reads, attribute 22000)
*/
#include "modeller/reports/design/doc_int.h"

#include "modeller/relational/edition.h"
#include "modeller/relational/relationnel.h"
#include "modeller/relational/tools/outils_relationnels.h"
#include "modeller/reports/design/spec.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/tools/directions/regles_direction.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <algorithm>
#include <cctype>
#include <cstring>

using namespace doc;

namespace {

// Row numbers tested with doc_inclus. doc_donnees_ecrire reaches the connector part only when row
// 29 is included, so rows 30 to 34 refine a part that has already been accepted.
enum : uint32_t {
    ADM_CODE_ALIAS = 8, ADM_COMMENTAIRES = 9, ADM_COLONNES = 10, ADM_CLES = 11, ADM_CONNECTEURS = 29,
    ADM_DETAILS = 30, ADM_REGLES = 31, ADM_PHRASES = 32, ADM_EXPLICATIONS = 33, ADM_CONN_COMMENTAIRES = 34,
    ADM_ACTIONS = 35, ADM_CONTRAINTES = 41,
};
// Entries of LISTE_DOC_TEXTES. Two runs are addressed by offset and must stay consecutive:
// T_INSERT plus the operation (113 to 115), and T_MOT_REGLE plus 0 to 6 (154 to 160). T_RETRAIT is
// read as a number, not printed.
enum : uint32_t {
    T_TABLE = 100, T_CODE = 120, T_ALIAS = 121, T_RETRAIT = 128, T_PRIMAIRE = 123, T_ALTERNATIVE = 124,
    T_ETRANGERES = 125, T_PARENT = 126, T_COLONNE = 127, T_MEMBRE = 130, T_CONNECTEURS = 136,
    T_CONN_DEFINITIONS = 137, T_ACTIONS_TABLE = 139, T_SANS_CONNECTEUR = 169, T_ACTIONS = 162,
    T_CONTRAINTES_4 = 163, T_CONTRAINTES_3 = 167, T_H_TABLE = 104, T_H_ORIGINE = 105, T_H_DESTINATION = 106,
    T_H_NOM = 109, T_H_CONNECTEUR = 110, T_H_REGLES = 112, T_INSERT = 113, T_UPDATE = 114, T_DELETE = 115,
    T_LEGENDE_C = 116, T_H_C = 117, T_OBLIGATOIRE = 147, T_OPTIONNEL = 148, T_AU_PLUS_UN = 149, T_AU_PLUS_N = 150,
    T_PLUSIEURS = 151, T_REGLE_INVALIDE = 152, T_REGLE_INDEFINIE = 153, T_MOT_REGLE = 154,
};
// Has to equal the generator's ATTR_COLONNE_DECRITE, because adm_ecrire allocates, zeroes and
// frees under that number the attribute that is read and set here.
constexpr uint32_t ATTR_DECRITE = 22000;
// First of nine consecutive text ids: 21825 to 21830 for the first six rule words, 21831 to 21833
// for the seventh word, one per operation.
constexpr uint32_t TEXTE_EXPLICATION = 21825;
// Kept at file scope because the cells built from it store a pointer to this array, not a copy.
constexpr rtf_bordure FILETS[4] = {{2, 5}, {3, 5}, {1, 5}, {4, 5}};

std::string mot(uint32_t n) { return shell::liste(LISTE_DOC_TEXTES, n); }

// Takes its argument by value, so the conversion in place leaves the caller's string unchanged.
std::string majuscules(std::string s)
{
    str_upper(ctx(), s.data());
    return s;
}

// The casts matter: isspace is undefined for negative char values, which accented bytes can be. A
// text made of blanks comes back empty.
std::string rogner(std::string s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

// An empty text is not a number, so "12" passes while "", "-1" and "1.5" fail.
bool chiffres(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// An empty text still opens and closes its cell; callers use this to keep the number of cells
// equal to what the row declared.
void cellule_texte(doc_params* p, uint32_t style, const std::string& t)
{
    paragraphe(p, style);
    ecrire(p, t);
    cellule_fin(p);
}

void cellule_mot(doc_params* p, uint32_t style, uint32_t n) { cellule_texte(p, style, mot(n)); }

void paragraphe_texte(doc_params* p, uint32_t style, const std::string& t)
{
    paragraphe(p, style);
    ecrire(p, t);
    par_fin(p);
}

// A null category becomes -1 because entier returns 0 for null, and 0 is a real value here:
// primary and alternate keys. Category 1 is a foreign key.
int32_t categorie(const ii& combinaison)
{
    bool nul = false;
    const uint32_t c = entier(combinaison, "combinaison", "categorie", &nul);
    return nul ? -1 : int32_t(c);
}

/* A direction linked to its table's primary combination. */
bool cle_membre_ajoutable(const ii& direction)
{
    ii table{};
    if (!lien(direction, "direction", "le_table", &table)) return false;
    for (const ii& cd : membres(direction, "direction", "les_comb_dir")) {
        ii k{}, t{};
        // Combinations that are not of category 0 cannot be the primary key, so they are passed
        // over before the key number is read.
        if (!lien(cd, "comb_dir", "le_combinaison", &k) || categorie(k) != 0) continue;
        bool nul = false;
        // The combination must also belong to the direction's own table; a primary key found at
        // the other end of the connector does not count.
        if (entier(k, "combinaison", "no_cle", &nul) == 0 && lien(k, "combinaison", "le_table", &t) && meme(t, table)) return true;
    }
    return false;
}

}  // namespace

std::string doc_fmt(uint32_t entree, std::initializer_list<std::string> args)
{
    // The typed markers are reduced to a plain "%", so "%ui1" becomes "%1". Resuming the search at
    // p + 1 steps over the character just written.
    std::string f = shell::liste(LISTE_DOC_TEXTES, entree);
    /* Every argument is handed over as text. */
    for (const char* forme : {"%udi", "%ui", "%ch", "^"}) {
        const std::string cherche = forme;
        for (size_t p = f.find(cherche); p != std::string::npos; p = f.find(cherche, p + 1))
            f.replace(p, cherche.size(), "%");
    }
    // These pointers refer to strings of the initializer list, which live until the caller's full
    // expression ends, so the formatting has to finish within this call.
    std::vector<const char*> v;
    for (const std::string& a : args) v.push_back(a.c_str());
    // str_fmt_texte is given exactly four pointers: absent arguments are null, and a fifth would
    // be dropped by the resize.
    v.resize(4, nullptr);
    return str_fmt_texte(ctx(), f.c_str(), v[0], v[1], v[2], v[3]);
}

// With an owner "dba" and the name "client" the result is "dba.client"; a table without a le_user
// link keeps its bare name.
std::string doc_table_nom_qualifie(const std::string& nom, const ii& table)
{
    ii user{};
    if (lien(table, "table", "le_user", &user)) return texte(user, "user", "nom") + "." + nom;
    return nom;
}

// Gives the first membership that lies in a foreign key, in member order. When it returns 0,
// *membre is left untouched, so callers must test the result first.
int colonne_fk_appartenance_trouver(const ii& colonne, ii* membre)
{
    for (const ii& m : membres(colonne, "colonne", "les_comb_coln")) {
        ii k{};
        if (lien(m, "comb_coln", "le_combinaison", &k) && categorie(k) == 1) {
            *membre = m;
            return 1;
        }
    }
    return 0;
}

// Returns 1 for a foreign key member, 2 or 3 for a member of a category 4 combination, 0
// otherwise. Each match overwrites role, so the last such membership wins when a column has
// several.
int colonne_role_cle(const ii& colonne, int drapeau)
{
    int role = 0;
    for (const ii& m : membres(colonne, "colonne", "les_comb_coln")) {
        ii k{};
        if (!lien(m, "comb_coln", "le_combinaison", &k)) continue;
        const int32_t c = categorie(k);
        if (c == 1) role = 1;
        else if (c == 4) {
            ii choix{};
            role = lien(k, "combinaison", "le_choix", &choix) && entier(choix, "choix", "est_spec") ? 3 : 2;
        }
        // With drapeau set, a primary key column that has no le_comb_coln_cv link returns 0 at
        // once, whatever role the earlier memberships gave it.
        if (drapeau && c == 0) {
            bool nul = false;
            ii cv{};
            if (entier(k, "combinaison", "no_cle", &nul) == 0 && !lien(m, "comb_coln", "le_comb_coln_cv", &cv)) return 0;
        }
    }
    return role;
}

// Writes one line per column of the key, in member order. A member with no column link is skipped.
void doc_cle_colonnes_ecrire(doc_params* p, const ii& combinaison)
{
    for (const ii& m : membres(combinaison, "combinaison", "les_comb_coln")) {
        progres();
        ii c{};
        if (!lien(m, "comb_coln", "le_colonne", &c)) continue;
        std::string t = texte(c, "colonne", "nom");
        ii fk{}, racine{}, table{};
        // The name gets its root table as prefix only if the whole chain succeeds: a column
        // "no_client" rooted in CLIENT prints as "CLIENT.no_client". A break at any step leaves
        // the plain name.
        if (colonne_marque_cle(base(), &c) == 1 && colonne_fk_appartenance_trouver(c, &fk) &&
            colonne_table_racine_trouver(&fk, &racine) && lien(racine, "colonne", "le_table", &table))
            t = texte(table, "table", "nom") + "." + t;
        paragraphe_texte(p, STYLE_COLONNE_IDENTIFIANTE, doc_fmt(T_MEMBRE, {t}));
    }
}

namespace {

// Adds the rows of one foreign key to a grid shared by all the foreign keys of the table. ecrit
// carries over from call to call, so the heading is written once, before the first row.
void cle_etrangere_ecrire(doc_params* p, const ii& combinaison, const std::vector<rtf_cellule>& cellules, bool* ecrit)
{
    for (const ii& m : membres(combinaison, "combinaison", "les_comb_coln")) {
        progres();
        ii c{}, racine{}, table{};
        if (!lien(m, "comb_coln", "le_colonne", &c)) continue;
        // Starting from zeros makes the column count as not yet described if the read leaves the
        // buffer alone.
        uint8_t lu[BD_LONGUEUR_MAX] = {};
        bd_info_get(base(), &c, ATTR_DECRITE, lu);
        uint32_t decrite = 0;
        // Copied rather than cast, since a byte buffer need not be aligned for a uint32_t. The
        // mark is written below with the same width.
        std::memcpy(&decrite, lu, sizeof decrite);
        if (decrite || colonne_role_cle(c, 0) != 1) continue;
        // This test comes before the marking on purpose: a column whose root is not found through
        // this key stays unmarked, and another foreign key of the table can still list it.
        if (!colonne_table_racine_trouver(&m, &racine) || ii_est_nul(&racine)) continue;
        uint8_t un[BD_LONGUEUR_MAX] = {};
        const uint32_t vrai = 1;
        std::memcpy(un, &vrai, sizeof vrai);
        // From here on the column is skipped by later foreign keys, including those of later
        // calls, until the generator clears or frees the attribute.
        bd_info_set(base(), &c, ATTR_DECRITE, un);
        // Writing the heading this late avoids an empty grid when none of the foreign key columns
        // qualifies.
        if (!*ecrit) {
            paragraphe(p, STYLE_ENONCE);
            ecrire_mot(p, T_ETRANGERES);
            par_fin(p);
            ligne_tableau(p, cellules);
            cellule_mot(p, STYLE_TABLEAU_ENTETE_CENTRE, T_PARENT);
            cellule_mot(p, STYLE_TABLEAU_ENTETE_CENTRE, T_COLONNE);
            par_fin(p);
            ligne_fin(p);
            *ecrit = true;
        }
        // The result needs no test: on failure lien sets table to a null occurrence, texte then
        // returns an empty string, and the row keeps its two cells.
        lien(racine, "colonne", "le_table", &table);
        ligne_tableau(p, cellules);
        cellule_texte(p, STYLE_TABLEAU, texte(table, "table", "nom"));
        cellule_texte(p, STYLE_TABLEAU, texte(c, "colonne", "nom"));
        par_fin(p);
        ligne_fin(p);
    }
}

}  // namespace

// Primary key first, then alternate keys, then foreign keys. With ism set the function stops after
// the primary key.
void doc_cles_ecrire(doc_params* p, const ii& table, int ism)
{
    ii primaire{};
    // A local copy, because cle_trouver is handed a pointer and table is a const reference.
    ii t = table;
    // A primary key without columns is treated like an absent one, so its heading never stands
    // alone.
    if (cle_trouver(&primaire, &t, 0, 0) && !ii_est_nul(&primaire) &&
        !membres(primaire, "combinaison", "les_comb_coln").empty()) {
        paragraphe(p, STYLE_ENONCE);
        ecrire_mot(p, T_PRIMAIRE);
        par_fin(p);
        doc_cle_colonnes_ecrire(p, primaire);
        doc_lignes_vides(p, 1, 1);
    }
    if (ism) return;
    const std::vector<ii> combinaisons = membres(table, "table", "les_combinaison");
    bool alternative = false;
    for (const ii& k : combinaisons) {
        bool nul = false;
        const uint32_t no = entier(k, "combinaison", "no_cle", &nul);
        // Number 0 is the primary key, already written above. A null number also reads as 0, hence
        // the separate test.
        if (categorie(k) != 0 || nul || no == 0) continue;
        paragraphe_texte(p, STYLE_ENONCE, doc_fmt(T_ALTERNATIVE, {std::to_string(no)}));
        doc_cle_colonnes_ecrire(p, k);
        alternative = true;
    }
    if (alternative) doc_lignes_vides(p, 1, 1);
    // Read once for all the foreign keys. With start 67 and two cells, the right edges come from
    // entries 68 and 69 of the cell list.
    const std::vector<rtf_cellule> cellules = doc_cellules_lire(2, 67, 4, FILETS);
    bool ecrit = false;
    for (const ii& k : combinaisons)
        if (categorie(k) == 1) cle_etrangere_ecrire(p, k, cellules, &ecrit);
    // After the last table row, the paragraph properties are reset so that the text that follows
    // is not taken as part of the table.
    if (ecrit) ecrire_rtf(p, RTF_PARD);
    ecrire_rtf(p, RTF_PAR);
}

/* ---- connectors ----------------------------------------------------------------- */

uint32_t connectivite_phrase(const valeur_txt& v, bool maximum, std::string* nombre)
{
    // Null and blank texts are handled alike from here on, and surrounding blanks are removed
    // before the comparisons: " 1 " counts as "1".
    const std::string t = v.nul ? std::string() : rogner(v.texte);
    // For a minimum, empty or "0" means optional; anything else, even a letter, means mandatory.
    // nombre is not touched.
    if (!maximum) return t.empty() || t == "0" ? T_OPTIONNEL : T_OBLIGATOIRE;
    if (t.empty()) return T_PLUSIEURS;
    // For a maximum, "0" and "1" share one sentence. "5" stores "5" in nombre and selects the
    // sentence with a number; "N" falls through to the plural sentence.
    if (t == "0" || t == "1") return T_AU_PLUS_UN;
    if (chiffres(t)) {
        *nombre = t;
        return T_AU_PLUS_N;
    }
    return T_PLUSIEURS;
}

// Two different failures return 0, told apart by definie: false when the rule is not in the table,
// true when it is known but forbidden for this direction and operation.
int regle_autorisee(regle_table* regles, int operation, const ii& direction, const char* attribut, bool* definie)
{
    char cle[DIRECTION_CLE_TAILLE] = "";
    direction_cle_construire(cle, base(), &direction);
    // The marking sets the states that the last line reads, so it has to precede the lookup and be
    // repeated for each direction and operation.
    regles_autorisees_marquer(regles, cle, operation);
    const std::string regle = texte(direction, "direction", attribut);
    uint32_t i = 0;
    *definie = false;
    if (!regle_indice_trouver(regles, regle.c_str(), &i)) return 0;
    *definie = true;
    // Anything other than REGLE_INTERDITE is accepted.
    return regles->entrees[i].etat == REGLE_INTERDITE ? 0 : 1;
}

namespace {

// The index is the operation number: 0 insert, 1 update, 2 delete. The texts from T_INSERT, the
// table headings and the rule marking all depend on this order.
constexpr const char* REGLES_ATTRS[3] = {"regle_ajout", "regle_modif", "regle_effacmt"};

// Writes a warning for each operation whose rule is forbidden or unknown, and nothing at all, not
// even the blank line, when the three rules pass.
void regles_verifier(doc_params* p, const ii& direction, regle_table* regles)
{
    bool averti = false;
    for (int op = 0; op < 3; ++op) {
        bool definie = false;
        if (regle_autorisee(regles, op, direction, REGLES_ATTRS[op], &definie)) continue;
        const std::string operation = mot(T_INSERT + uint32_t(op));
        paragraphe_texte(p, STYLE_ACTION_AVERTISSEMENT,
                         definie ? doc_fmt(T_REGLE_INVALIDE, {operation, texte(direction, "direction", REGLES_ATTRS[op])})
                                 : doc_fmt(T_REGLE_INDEFINIE, {operation}));
        averti = true;
    }
    if (averti) doc_lignes_vides(p, 1, 1);
}

// A null bound shows as nothing between the punctuation: a minimum of "0" with a null maximum
// gives "(0,)".
std::string connectivite(const valeur_txt& min, const valeur_txt& max)
{
    return "(" + (min.nul ? std::string() : min.texte) + "," + (max.nul ? std::string() : max.texte) + ")";
}

// States one end of a connector in two sentences, minimum then maximum. Only the T_AU_PLUS_N
// sentence has a place for the number, between the two table names.
void phrases_bout(doc_params* p, const valeur_txt& min, const valeur_txt& max, const std::string& moi, const std::string& autre)
{
    std::string n;
    ecrire(p, doc_fmt(connectivite_phrase(min, false, &n), {moi, autre}));
    ecrire_rtf(p, RTF_PAR);
    const uint32_t e = connectivite_phrase(max, true, &n);
    ecrire(p, e == T_AU_PLUS_N ? doc_fmt(e, {moi, n, autre}) : doc_fmt(e, {moi, autre}));
}

void connecteur_phrases(doc_params* p, const connecteur_rec& c)
{
    // The rule table must be initialised before regles_verifier uses it; both directions of the
    // connector then share it.
    regle_table regles{};
    regles_table_init(&regles);
    const std::string moi = texte(c.table, "table", "nom"), autre = texte(c.autre_table, "table", "nom");
    paragraphe(p, STYLE_ENONCE);
    phrases_bout(p, c.min, c.max, moi, autre);
    ecrire_rtf(p, RTF_PAR);
    par_fin(p);
    regles_verifier(p, c.direction, &regles);
    paragraphe(p, STYLE_ENONCE);
    // The opposite end takes its own bounds with the table names swapped, so each sentence has as
    // its subject the table it describes.
    phrases_bout(p, c.min_oppose, c.max_oppose, autre, moi);
    par_fin(p);
    doc_lignes_vides(p, 1, 1);
    regles_verifier(p, c.direction_opposee, &regles);
}

/* The explanation of a rule: its bit and text id, 0 when it has none. */
uint32_t regle_texte_id(const std::string& regle, int operation, uint32_t* texte_id)
{
    // Case and surrounding blanks are ignored on both sides of the comparison.
    const std::string r = majuscules(rogner(regle));
    for (uint32_t i = 0; i < 7; ++i) {
        if (r != majuscules(mot(T_MOT_REGLE + i))) continue;
        if (i < 6) {
            *texte_id = TEXTE_EXPLICATION + i;
            return 1u << i;
        }
        *texte_id = TEXTE_EXPLICATION + 6 + uint32_t(operation);
        // The seventh word is explained per operation: for a delete (2) the text id is 21833 and
        // the bit 64 << 2 = 256, clear of bits 1 to 32 used by the first six words.
        return 64u << operation;
    }
    return 0;
}

// Explains the rules of one direction. The caller keeps masque across all connectors of a table,
// so an explanation already given is not repeated.
void direction_regles_expliquer(doc_params* p, const ii& direction, regle_table* regles, uint32_t* masque)
{
    bool ecrit = false;
    for (int op = 0; op < 3; ++op) {
        bool definie = false;
        // Forbidden and unknown rules get no explanation here; regles_verifier is where they are
        // reported.
        if (!regle_autorisee(regles, op, direction, REGLES_ATTRS[op], &definie)) continue;
        uint32_t id = 0;
        const uint32_t bit = regle_texte_id(texte(direction, "direction", REGLES_ATTRS[op]), op, &id);
        if (!bit || (*masque & bit)) continue;
        *masque |= bit;
        hmem h = sys_get_texte2(ctx(), nullptr, id);
        std::string t;
        if (h) {
            // The block's bytes are copied before its reference is dropped on the next line.
            // Without a block, t stays empty and a blank paragraph is written.
            t.assign(static_cast<const char*>(mm_ptr(ctx(), h)), mm_get_size(ctx(), h));
            mm_decr_refc(ctx(), h);
        }
        paragraphe_texte(p, STYLE_ENONCE, t);
        ecrit = true;
    }
    if (ecrit) doc_lignes_vides(p, 1, 1);
}

// Lays out the connector table. Two heading rows come first, then three rows per connector: the
// table's own end in bold, a spacer, and the opposite end. Including the rules widens the rows
// from five cells to eight.
void connecteurs_detail(doc_params* p, const std::vector<connecteur_rec>& v)
{
    const bool regles = doc_inclus(p, ADM_REGLES);
    // haut and bas each add one border to the pair in cotes, so the three rows of a connector form
    // a single frame. The arrays must outlive the cells that point to them.
    const rtf_bordure haut[3] = {{2, 5}, {1, 5}, {3, 5}}, bas[3] = {{2, 5}, {1, 5}, {4, 5}}, cotes[2] = {{2, 5}, {1, 5}};
    // The upper heading row has fewer cells than the rows below, 5 against 8 with rules and 4
    // against 5 without; the number of cells written must match.
    std::vector<rtf_cellule> c = regles ? doc_cellules_lire(5, 47, 3, haut) : doc_cellules_lire(4, 91, 3, haut);
    ligne_tableau(p, c);
    for (uint32_t n : {T_H_TABLE, T_H_C, T_H_NOM}) cellule_mot(p, STYLE_TABLEAU_ENTETE_CENTRE, n);
    cellule_texte(p, STYLE_TABLEAU_ENTETE_CENTRE, "");
    if (regles) cellule_mot(p, STYLE_TABLEAU_ENTETE_CENTRE, T_H_REGLES);
    par_fin(p);
    ligne_fin(p);
    c = regles ? doc_cellules_lire(8, 53, 3, bas) : doc_cellules_lire(5, 96, 3, bas);
    ligne_tableau(p, c);
    cellule_mot(p, STYLE_TABLEAU_ENTETE_CENTRE, T_H_ORIGINE);
    cellule_mot(p, STYLE_TABLEAU_ENTETE_CENTRE, T_H_DESTINATION);
    cellule_texte(p, STYLE_TABLEAU_ENTETE_CENTRE, "");
    cellule_mot(p, STYLE_TABLEAU_ENTETE_CENTRE, T_H_CONNECTEUR);
    cellule_texte(p, STYLE_TABLEAU_ENTETE_CENTRE, "");
    if (regles)
        for (uint32_t n : {T_INSERT, T_UPDATE, T_DELETE}) cellule_mot(p, STYLE_TABLEAU_ENTETE_CENTRE, n);
    par_fin(p);
    ligne_fin(p);
    const uint32_t premiere = regles ? 53 : 96, nb = regles ? 8 : 5;
    for (const connecteur_rec& r : v) {
        progres();
        const std::string moi = texte(r.table, "table", "nom"), autre = texte(r.autre_table, "table", "nom");
        // Writes either end of the connector with the same column order. direct selects which
        // names, bounds, rules and child mark are used, so the two rows cannot drift apart in
        // layout.
        auto bout = [&](bool direct, uint32_t style_nom, uint32_t style_centre, uint32_t style_souligne) {
            cellule_texte(p, style_nom, direct ? moi : autre);
            cellule_texte(p, style_nom, direct ? autre : moi);
            const valeur_txt& enfant = direct ? r.enfant : r.enfant_oppose;
            paragraphe(p, style_centre);
            // A bullet marks the end whose child value is "1"; otherwise the cell stays empty but
            // is still closed.
            if (!enfant.nul && rogner(enfant.texte) == "1") rtf_puce_ecrire(p->rtf);
            cellule_fin(p);
            cellule_texte(p, style_centre, texte(direct ? r.connecteur : r.connecteur_oppose, "connecteur", "nom"));
            const ii& d = direct ? r.direction : r.direction_opposee;
            // Underlining shows that the direction is linked to its own table's primary key.
            cellule_texte(p, cle_membre_ajoutable(d) ? style_souligne : style_centre,
                          direct ? connectivite(r.min, r.max) : connectivite(r.min_oppose, r.max_oppose));
            if (regles)
                for (const char* a : REGLES_ATTRS) cellule_texte(p, style_centre, texte(d, "direction", a));
            par_fin(p);
            ligne_fin(p);
        };
        ligne_tableau(p, doc_cellules_lire(nb, premiere, 3, haut));
        bout(true, STYLE_TABLEAU_GRAS, STYLE_TABLEAU_GRAS_CENTRE, STYLE_SOULIGNE_GRAS);
        ligne_tableau(p, doc_cellules_lire(nb, premiere, 2, cotes));
        // The spacer row needs all of its nb cells, even though they are empty.
        for (uint32_t i = 0; i < nb; ++i) cellule_texte(p, STYLE_TABLEAU_CENTRE, "");
        par_fin(p);
        ligne_fin(p);
        ligne_tableau(p, doc_cellules_lire(nb, premiere, 3, bas));
        bout(false, STYLE_TABLEAU, STYLE_TABLEAU_CENTRE, STYLE_SOULIGNE);
    }
    ecrire_rtf(p, RTF_PARD);
    ecrire_rtf(p, RTF_PAR);
    paragraphe(p, STYLE_LEGENDE);
    ecrire_mot(p, T_LEGENDE_C);
    par_fin(p);
    doc_lignes_vides(p, 1, 1);
    ecrire_rtf(p, RTF_PAR);
}

}  // namespace

void doc_connecteurs_ecrire(doc_params* p, const ii& table, uint32_t numero)
{
    const std::vector<connecteur_rec> v = table_connecteurs_lister(table);
    paragraphe_texte(p, STYLE_TITRE_2, doc_fmt(T_CONNECTEURS, {std::to_string(numero)}));
    doc_lignes_vides(p, 1, 1);
    // The title is already out at this point, so a table without connectors gets one sentence
    // under it and none of the optional parts.
    if (v.empty()) {
        paragraphe(p, STYLE_ENONCE);
        ecrire_mot(p, T_SANS_CONNECTEUR);
        par_fin(p);
        doc_lignes_vides(p, 1, 1);
        return;
    }
    if (doc_inclus(p, ADM_DETAILS)) connecteurs_detail(p, v);
    if (doc_inclus(p, ADM_PHRASES))
        for (const connecteur_rec& c : v) connecteur_phrases(p, c);
    if (doc_inclus(p, ADM_EXPLICATIONS)) {
        // Declared per table: a rule is explained once under each table where it occurs, not once
        // per document.
        uint32_t masque = 0;
        for (const connecteur_rec& c : v) {
            regle_table regles{};
            regles_table_init(&regles);
            direction_regles_expliquer(p, c.direction, &regles, &masque);
            direction_regles_expliquer(p, c.direction_opposee, &regles, &masque);
        }
    }
    if (doc_inclus(p, ADM_CONN_COMMENTAIRES)) {
        // Looked up beforehand so that the heading appears only if at least one connector has a
        // comment.
        const bool un = std::any_of(v.begin(), v.end(), [](const connecteur_rec& c) { return !est_nul(c.connecteur, "connecteur", "notice"); });
        if (un) {
            paragraphe(p, STYLE_ENONCE);
            ecrire_mot(p, T_CONN_DEFINITIONS);
            par_fin(p);
            doc_lignes_vides(p, 1, 1);
            for (const connecteur_rec& c : v) {
                if (est_nul(c.connecteur, "connecteur", "notice")) continue;
                paragraphe_texte(p, STYLE_COLONNE, texte(c.connecteur, "connecteur", "nom") + " :");
                paragraphe_texte(p, STYLE_COMMENTAIRE, texte(c.connecteur, "connecteur", "notice"));
                doc_lignes_vides(p, 1, 1);
            }
        }
    }
}

/* ---- the section ------------------------------------------------------------------ */

void doc_donnees_ecrire(doc_params* p)
{
    std::vector<bloc_rec> tables = tables_comportement_analyser(p->schema);
    // Names are compared byte by byte, so "Z" comes before "a"; tables with equal names keep the
    // order of the analysis.
    std::stable_sort(tables.begin(), tables.end(), [](const bloc_rec& a, const bloc_rec& b) { return a.nom < b.nom; });
    uint32_t numero = 0;
    for (const bloc_rec& t : tables) {
        // The number follows the sorted order and is passed on to the table's subsections, which
        // tie their titles to it.
        ++numero;
        progres();
        const std::string n = std::to_string(numero);
        paragraphe_texte(p, STYLE_TITRE_1, doc_fmt(T_TABLE, {n, doc_table_nom_qualifie(t.nom, t.table)}));
        if (doc_inclus(p, ADM_CODE_ALIAS)) {
            doc_lignes_vides(p, 1, 1);
            // The indent comes from the text list; a text that does not start with a number gives
            // 0. Cells 63 to 66 are used, without borders.
            ligne_tableau(p, doc_cellules_lire(4, 62, 0, nullptr), int32_t(std::strtol(mot(T_RETRAIT).c_str(), nullptr, 10)));
            cellule_mot(p, STYLE_TABLE_TAMPON, T_CODE);
            cellule_texte(p, STYLE_TABLE_TAMPON, texte(t.table, "table", "nom_code"));
            cellule_mot(p, STYLE_TABLE_TAMPON, T_ALIAS);
            cellule_texte(p, STYLE_TABLE_TAMPON, texte(t.table, "table", "alias"));
            par_fin(p);
            ligne_fin(p);
            ecrire_rtf(p, RTF_PARD);
            ecrire_rtf(p, RTF_PAR);
        }
        if (doc_inclus(p, ADM_COMMENTAIRES) && !est_nul(t.table, "table", "notice")) {
            doc_lignes_vides(p, 1, 1);
            paragraphe_texte(p, STYLE_COMMENTAIRE, texte(t.table, "table", "notice"));
            doc_lignes_vides(p, 1, 1);
        }
        doc_lignes_vides(p, 1, 1);
        if (doc_inclus(p, ADM_COLONNES)) doc_colonnes_ecrire(p, 0, t.table, numero);
        if (doc_inclus(p, ADM_CONNECTEURS)) doc_connecteurs_ecrire(p, t.table, numero);
        // Computed outside the test below because the heading of the constraints also depends on
        // it.
        const bool actions = !t.requetes.empty() || !t.differees.empty() || !t.immediates.empty() || !t.calculs.empty() ||
                             !t.navigations.empty() || !t.autres.empty();
        if (actions && doc_inclus(p, ADM_ACTIONS)) {
            paragraphe_texte(p, STYLE_TITRE_2, doc_fmt(T_ACTIONS, {n}));
            doc_lignes_vides(p, 1, 1);
            paragraphe(p, STYLE_ENONCE);
            ecrire_mot(p, T_ACTIONS_TABLE);
            par_fin(p);
            doc_lignes_vides(p, 1, 1);
            doc_actions_ecrire(p, t.requetes, 68, 0, 0);
            // Deferred and immediate actions alternate within each operation, so the output is
            // grouped by operation rather than by kind.
            for (int op = 0; op < 3; ++op) {
                doc_actions_ecrire(p, t.differees, 69, op, 0);
                doc_actions_ecrire(p, t.immediates, 70, op, 0);
            }
            doc_actions_ecrire(p, t.calculs, 71, 0, 0);
            doc_actions_ecrire(p, t.navigations, 72, 0, 0);
            doc_actions_ecrire(p, t.autres, 73, 0, 0);
        }
        if (!t.contraintes.empty() && doc_inclus(p, ADM_CONTRAINTES)) {
            paragraphe_texte(p, STYLE_TITRE_2, doc_fmt(actions ? T_CONTRAINTES_4 : T_CONTRAINTES_3, {n}));
            doc_lignes_vides(p, 1, 1);
            doc_contraintes_ecrire(p, t.contraintes, 0);
        }
    }
}
