/*
** modeller/reports/design/doc_colonnes.cpp  --  column specifications (ADM) and data specifications (ISM)
**
** One writer, two forms.  The rows of the section tree choose the columns
** of two tables (details; data types and domains); the cell widths follow
** from how many are chosen.  In the interface form every row is an
** input/output field named by its database counterpart, and a value of the
** interface column that differs from the database column's is marked "#",
** as long as no row of the table has lost its database link.
**
** Interface (doc_int.h):  doc_colonnes_ecrire
** Calls:  the module analyses (fields, derivations), the RTF writer, the repository (reads)
*/
#include "modeller/reports/design/doc_int.h"

#include "modeller/shell/textes_meta.h"

#include <algorithm>
#include <cstdlib>

using namespace doc;

namespace {

/* Rows of the section tree per form: {ADM, ISM}; 0 where the form has no such column. */
struct col_def {
    uint32_t ligne[2];
    // Entry numbers of the heading texts, indexed by form like the rows above.
    uint32_t titre[2];
    bool large;            /* a name column or the values: 3000 wide in a crowded table */
};
// The values are positions in TABLE1 and the cases of the switch in table1, so the enum and the
// array must be kept in the same order.
enum : uint32_t { C_TABLE, C_COLONNE, C_CODE, C_ALIAS, C_LONGUEUR, C_DECIMALES, C_NULL, C_MIN, C_MAX, C_VALEURS };
// For example the length entry, {16, 31} and {134, 85}, is row 16 with heading 134 in the ADM
// form, and row 31 with heading 85 in the ISM form.
constexpr col_def TABLE1[10] = {
    {{0, 29}, {0, 83}, true},   {{13, 30}, {84, 84}, true}, {{14, 0}, {131, 0}, true}, {{15, 0}, {132, 0}, true},
    {{16, 31}, {134, 85}, false}, {{17, 32}, {86, 86}, false}, {{18, 33}, {90, 90}, false},
    {{19, 34}, {87, 87}, false}, {{20, 35}, {88, 88}, false}, {{21, 36}, {89, 89}, true},
};
// Same pairing with TABLE2. D_REGLE must stay last, because cellules_table2 recognises the rule by
// looking at the last chosen column.
enum : uint32_t { D_TABLE, D_COLONNE, D_TYPE, D_DOMAINE, D_REGLE };
constexpr col_def TABLE2[5] = {
    {{0, 38}, {0, 83}, false}, {{23, 39}, {84, 84}, false}, {{24, 40}, {133, 133}, false},
    {{25, 41}, {91, 91}, false}, {{26, 42}, {92, 92}, false},
};
// Rows of the section tree that switch whole parts on or off, again indexed by form.
constexpr uint32_t DETAILS[2] = {12, 28}, TYPES[2] = {22, 37}, DERIVEES[2] = {27, 43}, DEFINITIONS[2] = {28, 44};
constexpr rtf_bordure FILETS[4] = {{2, 5}, {3, 5}, {1, 5}, {4, 5}};
constexpr int32_t LARGEUR = RTF_BORD_MARGE, LARGE = 3000;

enum : uint32_t {
    T_TITRE_ISM = 82, T_TITRE_ADM = 122, T_SPECIFICATIONS = 99, T_SANS_COLONNE = 168, T_DERIVEE = 94, T_SOURCE = 95,
    T_DERIVEES = 96, T_SOURCES = 97, T_DEFINITIONS = 135, T_PERDU = 66,
};

std::string mot(uint32_t n) { return shell::liste(LISTE_DOC_TEXTES, n); }

struct contexte_table {
    doc_params* p;
    int ism;
    // Set by nom_table and nom_colonne while rows are being written. From then on marque and
    // marque_domaine return nothing for the rest of the table; marks written in earlier rows stay.
    bool perdu = false;
};

// Returns positions in the definition array, in ascending order, which is the order in which the
// cells are written. A row number of 0 is dropped before doc_inclus is asked.
std::vector<uint32_t> incluses(const doc_params* p, const col_def* defs, size_t nb, int ism)
{
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < nb; ++i)
        if (defs[i].ligne[ism] && doc_inclus(p, defs[i].ligne[ism])) v.push_back(i);
    return v;
}

// Computes the right edges for the chosen columns. The caller makes sure that at least one is
// chosen, since the widths are divided by their number.
std::vector<rtf_cellule> cellules_table1(const std::vector<uint32_t>& cols, int ism)
{
    const uint32_t n = uint32_t(cols.size());
    // All columns of the form are chosen, 8 in ISM and 9 in ADM, so the stored layout is used.
    if (n == (ism ? 8u : 9u)) return ism ? doc_cellules_lire(8, 30, 4, FILETS) : doc_cellules_lire(9, 70, 4, FILETS);
    std::vector<rtf_cellule> v(n);
    int32_t bord = 0;
    uint32_t larges = 0;
    for (uint32_t c : cols) larges += TABLE1[c].large ? 1 : 0;
    for (uint32_t i = 0; i < n; ++i) {
        // Up to six columns share the width equally. From seven on, large ones take 3000 and the
        // others share what remains: seven ISM columns of which three are large leave LARGEUR -
        // 9000 for the four narrow ones. At most four columns of a form are large, so n - larges
        // cannot be 0 here.
        if (n < 7) bord = int32_t(i + 1) * (LARGEUR / int32_t(n));
        else if (TABLE1[cols[i]].large) bord += LARGE;
        else bord += (LARGEUR - LARGE * int32_t(larges)) / int32_t(n - larges);
        v[i] = rtf_cellule{bord, 4, FILETS};
    }
    return v;
}

std::vector<rtf_cellule> cellules_table2(const std::vector<uint32_t>& cols, int ism)
{
    const uint32_t n = uint32_t(cols.size());
    // The complete set, 5 columns in ISM and 4 in ADM, has its stored layout too.
    if (n == (ism ? 5u : 4u)) return ism ? doc_cellules_lire(5, 85, 4, FILETS) : doc_cellules_lire(4, 80, 4, FILETS);
    const bool regle = !cols.empty() && cols.back() == D_REGLE;
    std::vector<rtf_cellule> v(n);
    for (uint32_t i = 0; i < n; ++i) {
        // When the rule is chosen it takes all the room left: with three columns the edges are
        // 3000, 6000 and LARGEUR. Without it the columns have equal widths.
        const int32_t bord = regle ? (i + 1 == n ? LARGEUR : LARGE * int32_t(i + 1)) : int32_t(i + 1) * (LARGEUR / int32_t(n));
        v[i] = rtf_cellule{bord, 4, FILETS};
    }
    return v;
}

void cellule(doc_params* p, uint32_t style, const std::string& t)
{
    paragraphe(p, style);
    ecrire(p, t);
    cellule_fin(p);
}

// Writes the headings in the order of cols, the same order the rows use, with one cell for each
// entry of the layout.
void entete(doc_params* p, const std::vector<rtf_cellule>& c, const col_def* defs, const std::vector<uint32_t>& cols, int ism)
{
    ligne_tableau(p, c);
    for (uint32_t i : cols) cellule(p, STYLE_TABLEAU_ENTETE_CENTRE, mot(defs[i].titre[ism]));
    par_fin(p);
    ligne_fin(p);
}

ii domaine(const ii& colonne)
{
    ii d{};
    lien(colonne, "colonne", "le_domaine", &d);
    return d;
}

/* "#" when the interface column's value differs from the database column's. */
std::string marque(contexte_table& x, const es_rec& f, const char* attribut)
{
    // Nothing is compared in the ADM form, once a link has been lost in this table, or when this
    // field has no database column.
    if (!x.ism || x.perdu || ii_est_nul(&f.colonne_bd)) return {};
    return texte(f.colonne, "colonne", attribut) != texte(f.colonne_bd, "colonne", attribut) ? "#" : "";
}

// Same conditions as marque, but the attribute belongs to the domains of the two columns.
std::string marque_domaine(contexte_table& x, const es_rec& f, const char* attribut)
{
    if (!x.ism || x.perdu || ii_est_nul(&f.colonne_bd)) return {};
    const ii a = domaine(f.colonne), b = domaine(f.colonne_bd);
    // A domain on one side only counts as a difference, whatever the attribute; with none on
    // either side there is nothing to mark.
    if (ii_est_nul(&a) != ii_est_nul(&b)) return "#";
    if (ii_est_nul(&a)) return {};
    return texte(a, "domaine", attribut) != texte(b, "domaine", attribut) ? "#" : "";
}

// Besides giving the name, records a missing database table in the context. The table column comes
// first in the row, so the cells after it already see the flag.
std::string nom_table(contexte_table& x, const es_rec& f)
{
    if (!ii_est_nul(&f.table_bd)) return texte(f.table_bd, "table", "nom");
    x.perdu = true;
    return texte(f.table, "table", "nom") + x.p->marque;
}

// In the ISM form the flag chooses which of the two names is shown, the interface one or the
// database one; the mark in front tells that they differ. The ADM form has one name and returns it
// at once.
std::string nom_colonne(contexte_table& x, const es_rec& f, bool interface)
{
    if (!x.ism) return texte(f.colonne, "colonne", "nom");
    if (ii_est_nul(&f.colonne_bd)) {
        x.perdu = true;
        return texte(f.colonne, "colonne", "nom") + x.p->marque;
    }
    return marque(x, f, "nom") + texte(interface ? f.colonne : f.colonne_bd, "colonne", "nom");
}

/* The domain's file, then its values.  Interface and database domains of
** different names are compared entry by entry, so that only what the
** database side lacks is marked; otherwise the domain name's mark stands for
** all of them. */
void valeurs_ecrire(contexte_table& x, const es_rec& f)
{
    doc_params* p = x.p;
    const ii d = domaine(f.colonne);
    // Stays null when no comparison is allowed, which also switches off the entry by entry
    // comparison.
    const ii d_bd = x.ism && !x.perdu && !ii_est_nul(&f.colonne_bd) ? domaine(f.colonne_bd) : ii_nul();
    const bool un_a_un = !ii_est_nul(&d) && !ii_est_nul(&d_bd) && texte(d, "domaine", "nom") != texte(d_bd, "domaine", "nom");
    // This mark is "#" only when one side has a domain and the other has none, since two domains
    // of the same name give no mark. It then goes in front of the file and of each value.
    const std::string m = un_a_un ? std::string() : marque_domaine(x, f, "nom");
    if (ii_est_nul(&d)) {
        // The interface column has no domain, so there are no values to list; the mark alone shows
        // that the database column has one.
        ecrire(p, m);
        return;
    }
    bool fichier = false;
    if (!est_nul(d, "domaine", "fichier_val")) {
        const std::string fic = texte(d, "domaine", "fichier_val");
        ecrire(p, (un_a_un ? (fic != texte(d_bd, "domaine", "fichier_val") ? "#" : "") : m) + fic);
        fichier = true;
    }
    std::vector<std::string> valeurs_bd;
    if (un_a_un)
        for (const ii& v : membres(d_bd, "domaine", "les_valeur_dom")) valeurs_bd.push_back(texte(v, "valeur_dom", "valeur"));
    std::vector<std::string> valeurs;
    for (const ii& v : membres(d, "domaine", "les_valeur_dom")) valeurs.push_back(texte(v, "valeur_dom", "valeur"));
    bool premiere = true;
    for (const std::string& v : valeurs) {
        // Two paragraph ends leave an empty line between the file name and the first value; later
        // values are separated by a single one.
        if (premiere && fichier) {
            ecrire_rtf(p, RTF_PAR);
            ecrire_rtf(p, RTF_PAR);
        } else if (!premiere) {
            ecrire_rtf(p, RTF_PAR);
        }
        // With interface values A, B, C and database values A, C, the cell shows A, #B, C. The
        // result is ignored unless the domains are compared entry by entry.
        const bool absente = std::find(valeurs_bd.begin(), valeurs_bd.end(), v) == valeurs_bd.end();
        ecrire(p, (un_a_un ? (absente ? "#" : "") : m) + v);
        premiere = false;
    }
    /* No value here while the database's domain has some: one mark says so. */
    if (un_a_un && valeurs.empty() && !valeurs_bd.empty()) {
        if (fichier) {
            ecrire_rtf(p, RTF_PAR);
            ecrire_rtf(p, RTF_PAR);
        }
        ecrire(p, "#");
    }
}

// Writes one row per field, in the order given. The cells are written in the order of cols, which
// puts the names before the values, so a link lost in a name cell already affects the marks later
// in the same row.
void table1(contexte_table& x, const std::vector<es_rec>& champs, const std::vector<uint32_t>& cols)
{
    doc_params* p = x.p;
    const std::vector<rtf_cellule> c = cellules_table1(cols, x.ism);
    entete(p, c, TABLE1, cols, x.ism);
    for (const es_rec& f : champs) {
        progres();
        ligne_tableau(p, c);
        const ii d = domaine(f.colonne);
        for (uint32_t k : cols) {
            switch (k) {
            case C_TABLE: cellule(p, STYLE_TABLEAU, nom_table(x, f)); break;
            case C_COLONNE: cellule(p, STYLE_TABLEAU, nom_colonne(x, f, false)); break;
            case C_CODE: cellule(p, STYLE_TABLEAU, texte(f.colonne, "colonne", "nom_code")); break;
            case C_ALIAS: cellule(p, STYLE_TABLEAU, texte(f.colonne, "colonne", "alias")); break;
            case C_LONGUEUR: cellule(p, STYLE_TABLEAU_CENTRE, marque(x, f, "longueur") + texte(f.colonne, "colonne", "longueur")); break;
            case C_DECIMALES:
                cellule(p, STYLE_TABLEAU_CENTRE, marque(x, f, "nb_decimale") + texte(f.colonne, "colonne", "nb_decimale"));
                break;
            case C_NULL:
                // Written by hand because the cell holds a bullet, not a text; it is closed even
                // when the column does not accept nulls.
                paragraphe(p, STYLE_TABLEAU_CENTRE);
                if (entier(f.colonne, "colonne", "null_poss") == 1) rtf_puce_ecrire(p->rtf);
                cellule_fin(p);
                break;
            case C_MIN: cellule(p, STYLE_TABLEAU_CENTRE, marque_domaine(x, f, "valeur_min") + texte(d, "domaine", "valeur_min")); break;
            case C_MAX: cellule(p, STYLE_TABLEAU_CENTRE, marque_domaine(x, f, "valeur_max") + texte(d, "domaine", "valeur_max")); break;
            case C_VALEURS:
                paragraphe(p, STYLE_TABLEAU);
                valeurs_ecrire(x, f);
                cellule_fin(p);
                break;
            default: break;
            }
        }
        par_fin(p);
        ligne_fin(p);
    }
    ecrire_rtf(p, RTF_PARD);
    ecrire_rtf(p, RTF_PAR);
    // The flag is complete only after the last row, so the note comes below the table.
    if (x.ism) doc_note_lien_perdu(p, x.perdu, T_PERDU);
}

void table2(contexte_table& x, const std::vector<es_rec>& champs, const std::vector<uint32_t>& cols)
{
    doc_params* p = x.p;
    // Both tables share the context. Without this reset, a link lost in the first table would
    // silence the marks of the second and carry its note over.
    x.perdu = false;
    doc_lignes_vides(p, 1, 1);
    const std::vector<rtf_cellule> c = cellules_table2(cols, x.ism);
    entete(p, c, TABLE2, cols, x.ism);
    for (const es_rec& f : champs) {
        progres();
        ligne_tableau(p, c);
        const ii d = domaine(f.colonne);
        ii type{};
        lien(d, "domaine", "le_type_base", &type);
        for (uint32_t k : cols) {
            switch (k) {
            case D_TABLE: cellule(p, STYLE_TABLEAU, nom_table(x, f)); break;
            // This table shows the interface column's own name, whereas the first one shows the
            // database name.
            case D_COLONNE: cellule(p, STYLE_TABLEAU, nom_colonne(x, f, true)); break;
            case D_TYPE: {
                std::string m;
                // The base type is an object linked to the domain and not one of its attributes,
                // so marque_domaine cannot compare it; the same conditions are tested here.
                if (x.ism && !x.perdu && !ii_est_nul(&f.colonne_bd)) {
                    ii autre{}, type_bd{};
                    const ii db = domaine(f.colonne_bd);
                    lien(db, "domaine", "le_type_base", &type_bd);
                    (void)autre;
                    if (texte(type, "type_base", "nom") != texte(type_bd, "type_base", "nom")) m = "#";
                }
                cellule(p, STYLE_TABLEAU, m + texte(type, "type_base", "nom"));
                break;
            }
            case D_DOMAINE: cellule(p, STYLE_TABLEAU, marque_domaine(x, f, "nom") + texte(d, "domaine", "nom")); break;
            case D_REGLE: cellule(p, STYLE_TABLEAU, marque_domaine(x, f, "regle_valid") + texte(d, "domaine", "regle_valid")); break;
            default: break;
            }
        }
        par_fin(p);
        ligne_fin(p);
    }
    ecrire_rtf(p, RTF_PARD);
    ecrire_rtf(p, RTF_PAR);
    if (x.ism) doc_note_lien_perdu(p, x.perdu, T_PERDU);
}

// One derived column with one of its sources. A column with three sources gives three pairs, which
// derivations_lignes gathers into one row.
struct paire {
    ii table_derivee, derivee, table_source, source;
};

// Orders by the table name and sequence of the derived column. Sources are not compared, so with a
// stable sort the sources of a column keep the order in which they were found.
bool avant(const paire& a, const paire& b)
{
    const std::string na = texte(a.table_derivee, "table", "nom"), nb = texte(b.table_derivee, "table", "nom");
    if (na != nb) return na < nb;
    return entier(a.derivee, "colonne", "sequence") < entier(b.derivee, "colonne", "sequence");
}

paire paire_de(const ii& derivee, const ii& source)
{
    // The two table members first receive the column itself and are then filled through the links
    // below.
    paire x{derivee, derivee, source, source};
    lien(derivee, "colonne", "le_table", &x.table_derivee);
    lien(source, "colonne", "le_table", &x.table_source);
    return x;
}

// Expects pairs sorted with avant, as only neighbours are compared. Consecutive pairs with the
// same derived column share a row: its name goes in the left cell once, and the sources go in the
// right cell, one per line.
void derivations_lignes(doc_params* p, int ism, const std::vector<paire>& v, const std::string& prefixe)
{
    const std::vector<rtf_cellule> c = doc_cellules_lire(2, 44, 4, FILETS);
    for (size_t i = 0; i < v.size(); ++i) {
        const paire& x = v[i];
        if (i == 0 || !meme(v[i - 1].derivee, x.derivee) || !meme(v[i - 1].table_derivee, x.table_derivee)) {
            ligne_tableau(p, c);
            paragraphe(p, STYLE_TABLEAU);
            ecrire(p, prefixe);
            // The ISM list covers the whole schema, so the table name is needed; in the ADM form
            // all pairs belong to the table being described.
            if (ism) ecrire(p, texte(x.table_derivee, "table", "nom") + ".");
            ecrire(p, texte(x.derivee, "colonne", "nom"));
            cellule_fin(p);
        }
        ecrire(p, texte(x.table_source, "table", "nom") + "." + texte(x.source, "colonne", "nom"));
        // While the next pair has the same derived column, the right cell stays open and only a
        // line break is written; the row is closed after the last source.
        if (i + 1 < v.size() && meme(v[i + 1].derivee, x.derivee) && meme(v[i + 1].table_derivee, x.table_derivee)) {
            ecrire_rtf(p, RTF_PAR);
            continue;
        }
        cellule_fin(p);
        par_fin(p);
        ligne_fin(p);
    }
}

void colonnes_derivees(doc_params* p, int ism, const ii& table)
{
    std::vector<paire> copies, fonctions;
    // The copy records hold the source in colonne and the derived columns in colonnes, and the
    // function records the reverse; hence the swapped arguments of paire_de in the two loops.
    for (const derivation_rec& r : colonnes_derivees_copie_lister(p->schema))
        for (const ii& c : r.colonnes) copies.push_back(paire_de(c, r.colonne));
    for (const derivation_rec& r : colonnes_derivees_fn_lister(p->schema))
        for (const ii& s : r.colonnes) fonctions.push_back(paire_de(r.colonne, s));
    // The lists cover the whole schema; the ADM form keeps the pairs whose derived column belongs
    // to its table, while a source may be in another one.
    if (!ism)
        for (auto* v : {&copies, &fonctions})
            std::erase_if(*v, [&](const paire& x) { return !meme(x.table_derivee, table); });
    std::stable_sort(copies.begin(), copies.end(), avant);
    std::stable_sort(fonctions.begin(), fonctions.end(), avant);
    if (copies.empty() && fonctions.empty()) return;
    doc_lignes_vides(p, 1, 1);
    // The singular headings are used when there is a single pair in both lists together.
    const bool une = copies.size() + fonctions.size() == 1;
    // Must be the same layout as in derivations_lignes, whose rows continue this table.
    ligne_tableau(p, doc_cellules_lire(2, 44, 4, FILETS));
    cellule(p, STYLE_TABLEAU_ENTETE_CENTRE, mot(une ? T_DERIVEE : T_DERIVEES));
    cellule(p, STYLE_TABLEAU_ENTETE_CENTRE, mot(une ? T_SOURCE : T_SOURCES));
    par_fin(p);
    ligne_fin(p);
    // The prefix tells the two kinds apart in the shared table: "(=) " for copies, "f " for
    // functions.
    derivations_lignes(p, ism, copies, "(=) ");
    derivations_lignes(p, ism, fonctions, "f ");
    ecrire_rtf(p, RTF_PARD);
    ecrire_rtf(p, RTF_PAR);
}

void definitions(doc_params* p, int ism, const std::vector<es_rec>& champs)
{
    // In the ISM form the text comes from the database column, and from the interface column when
    // the link is lost; the ADM form reads the column itself.
    auto colonne_de = [&](const es_rec& f) { return ism && !ii_est_nul(&f.colonne_bd) ? f.colonne_bd : f.colonne; };
    const bool une = std::any_of(champs.begin(), champs.end(), [&](const es_rec& f) { return !est_nul(colonne_de(f), "colonne", "notice"); });
    // Checked first so that no heading is written above an empty list.
    if (!une) return;
    if (!ism) {
        paragraphe(p, STYLE_ENONCE);
        ecrire_mot(p, T_DEFINITIONS);
        par_fin(p);
        doc_lignes_vides(p, 1, 1);
    }
    for (const es_rec& f : champs) {
        const ii c = colonne_de(f);
        if (est_nul(c, "colonne", "notice")) continue;
        paragraphe(p, STYLE_COLONNE);
        if (ism) {
            ii t{};
            lien(c, "colonne", "le_table", &t);
            ecrire(p, texte(t, "table", "nom") + ".");
            ecrire(p, ii_est_nul(&f.colonne_bd) ? texte(f.colonne, "colonne", "nom") + p->marque : texte(f.colonne_bd, "colonne", "nom"));
        } else {
            ecrire(p, texte(c, "colonne", "nom"));
        }
        ecrire(p, " :");
        par_fin(p);
        paragraphe(p, STYLE_COMMENTAIRE);
        ecrire(p, texte(c, "colonne", "notice"));
        par_fin(p);
        doc_lignes_vides(p, 1, 1);
    }
}

}  // namespace

// Writes the parts in a fixed order: keys (ADM only), details, types and domains, derived columns,
// definitions. The table and the number serve the ADM form, which describes one table per call;
// the ISM form covers the fields of the whole schema.
void doc_colonnes_ecrire(doc_params* p, int ism, const ii& table, uint32_t numero)
{
    // Brought to 0 or 1 because it is used as an index into the pairs of row and heading numbers.
    ism = ism ? 1 : 0;
    paragraphe(p, ism ? STYLE_TITRE_1 : STYLE_TITRE_2);
    ecrire(p, ism ? mot(T_TITRE_ISM) : doc_fmt(T_TITRE_ADM, {std::to_string(numero)}));
    par_fin(p);
    doc_lignes_vides(p, 1, 1);
    if (!ism && doc_inclus(p, 11)) doc_cles_ecrire(p, table, 0);
    std::vector<es_rec> champs = module_es_analyser(p->schema, ism);
    // The analysis returns the fields of the whole schema, and the ADM form keeps those of its own
    // table.
    if (!ism) std::erase_if(champs, [&](const es_rec& f) { return !meme(f.table, table); });
    std::stable_sort(champs.begin(), champs.end(), [](const es_rec& a, const es_rec& b) {
        const std::string na = texte(a.table, "table", "nom"), nb = texte(b.table, "table", "nom");
        if (na != nb) return na < nb;
        return entier(a.colonne, "colonne", "sequence") < entier(b.colonne, "colonne", "sequence");
    });
    contexte_table x{p, ism};
    const std::vector<uint32_t> cols1 = incluses(p, TABLE1, 10, ism);
    // The part needs both its own row and at least one chosen column; the second test also keeps
    // the width computation from dividing by zero.
    if (doc_inclus(p, DETAILS[ism]) && !cols1.empty()) {
        if (!champs.empty()) {
            if (!ism) {
                paragraphe(p, STYLE_ENONCE);
                ecrire_mot(p, T_SPECIFICATIONS);
                par_fin(p);
            }
            doc_lignes_vides(p, 1, 1);
            table1(x, champs, cols1);
        } else if (!ism) {
            paragraphe(p, STYLE_ENONCE);
            ecrire_mot(p, T_SANS_COLONNE);
            par_fin(p);
            doc_lignes_vides(p, 1, 1);
        }
    }
    const std::vector<uint32_t> cols2 = incluses(p, TABLE2, 5, ism);
    if (doc_inclus(p, TYPES[ism]) && !cols2.empty() && !champs.empty()) table2(x, champs, cols2);
    // Derivations are read from the schema and not from the fields, so the ISM form lists them
    // even when there is no input/output field.
    if (doc_inclus(p, DERIVEES[ism]) && (ism || !champs.empty())) colonnes_derivees(p, ism, table);
    if (doc_inclus(p, DEFINITIONS[ism])) definitions(p, ism, champs);
}
