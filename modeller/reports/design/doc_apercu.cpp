/*
** modeller/reports/design/doc_apercu.cpp  --  section 1 of an Interface Specification Model: the overview
**
** The schema's comment, the database tables the module inserts into,
** updates or deletes from, the navigation matrix between its windows (at
** most ten target columns: a window numbered beyond has no column), and its
** input/output fields grouped by interface table.
**
** Interface (doc_int.h):  doc_apercu_ecrire
** Calls:  the module analyses, the RTF writer
*/
#include "modeller/reports/design/doc_int.h"

#include "modeller/shell/textes_meta.h"

#include <algorithm>
#include <cstdlib>

using namespace doc;

namespace {

// Writes the first section as a run of parts, each switched on by its row of the section tree. The
// entry function writes the titles and hands the tables to three helpers, which fetch their
// records from the module analyses and send them to the RTF writer held by p. Each table follows
// the same order of calls: open a row with its cell layout, write exactly as many cells as the
// layout has, end the paragraph, end the row, then reset the paragraph after the last row.
enum : uint32_t { ISM_COMMENTAIRE = 8, ISM_TABLES = 9, ISM_STRUCTURE = 10, ISM_NAVIGATION = 11, ISM_ES = 12 };
// Entry numbers in the LISTE_DOC_TEXTES list. T_MAX_COLONNES is read as a number and T_NUMERO as a
// format, so their texts are more than wording.
enum : uint32_t {
    T_TITRE = 25, T_TABLES = 26, T_ACTIONS = 27, T_INSERT = 28, T_UPDATE = 29, T_DELETE = 30, T_H_TABLES = 32,
    T_STRUCTURE = 33, T_NAVIGATION = 34, T_AUCUNE = 35, T_DE = 37, T_NUMERO = 38, T_VERS = 39, T_ES = 40,
    T_SAISIE = 41, T_RESULTAT = 42, T_MAX_COLONNES = 43, T_PERDU = 44, T_LEGENDE = 93, T_SANS_ACTION = 165,
};
constexpr rtf_bordure FILETS[4] = {{2, 5}, {3, 5}, {1, 5}, {4, 5}};

std::string mot(uint32_t n) { return shell::liste(LISTE_DOC_TEXTES, n); }

// Must be called between ligne_tableau and ligne_fin. An empty text still closes a cell, which
// keeps the following ones in their columns.
void cellule(doc_params* p, uint32_t style, const std::string& t)
{
    paragraphe(p, style);
    ecrire(p, t);
    cellule_fin(p);
}

// The cell is closed with or without a bullet, so the row keeps its number of cells.
void puce(doc_params* p, bool oui)
{
    paragraphe(p, STYLE_TABLEAU_CENTRE);
    if (oui) rtf_puce_ecrire(p->rtf);
    cellule_fin(p);
}

void titre(doc_params* p, uint32_t style, const std::string& t)
{
    paragraphe(p, style);
    ecrire(p, t);
    par_fin(p);
}

void tables_actions(doc_params* p)
{
    std::vector<table_action_rec> v = tables_actions_lister(p->schema);
    // Drops the tables that have neither a database counterpart nor an action. A linked table
    // without actions keeps its row with three empty cells, and an unlinked one with actions is
    // kept and marked.
    std::erase_if(v, [](const table_action_rec& r) { return ii_est_nul(&r.table_bd) && r.actions == 0; });
    titre(p, STYLE_TITRE_2, mot(T_TABLES));
    if (v.empty()) {
        titre(p, STYLE_ENONCE, mot(T_SANS_ACTION));
        doc_lignes_vides(p, 1, 1);
        return;
    }
    doc_lignes_vides(p, 1, 1);
    const std::vector<rtf_cellule> c = doc_cellules_lire(5, 7, 4, FILETS);
    ligne_tableau(p, c);
    cellule(p, STYLE_TABLEAU_ENTETE, mot(T_ACTIONS));
    cellule(p, STYLE_TABLEAU_ENTETE, "");
    for (uint32_t n : {T_INSERT, T_UPDATE, T_DELETE}) cellule(p, STYLE_TABLEAU_ENTETE_CENTRE, mot(n));
    par_fin(p);
    ligne_fin(p);
    bool perdu = false, premiere = true;
    for (const table_action_rec& r : v) {
        progres();
        ligne_tableau(p, c);
        // The row heading appears on the first row only; the later rows get an empty cell in its
        // place.
        cellule(p, STYLE_TABLEAU_ENTETE, premiere ? mot(T_H_TABLES) : "");
        premiere = false;
        if (!ii_est_nul(&r.table_bd)) {
            cellule(p, STYLE_TABLEAU, texte(r.table_bd, "table", "nom"));
        } else {
            // Without a database table the interface table's name is shown with the mark, and the
            // flag is passed to the note under the table.
            cellule(p, STYLE_TABLEAU, texte(r.table, "table", "nom") + p->marque);
            perdu = true;
        }
        // The bits are taken in the order of the headings above: insert, update, delete.
        for (uint32_t bit : {1u, 2u, 4u}) puce(p, (r.actions & bit) != 0);
        par_fin(p);
        ligne_fin(p);
    }
    ecrire_rtf(p, RTF_PARD);
    ecrire_rtf(p, RTF_PAR);
    doc_note_lien_perdu(p, perdu, T_PERDU);
    doc_lignes_vides(p, 1, 1);
}

// Rows are source windows and columns are target windows. Every node has a row, even one whose
// number is too high to have a column.
void navigation(doc_params* p, const std::vector<noeud_rec>& noeuds)
{
    titre(p, STYLE_TITRE_3, mot(T_NAVIGATION));
    if (noeuds.empty()) {
        titre(p, STYLE_ENONCE, mot(T_AUCUNE));
        doc_lignes_vides(p, 1, 1);
        return;
    }
    doc_lignes_vides(p, 1, 1);
    // The limit comes from a text entry; strtol gives 0 for a text that is not a number, and the
    // lower bound of 1 keeps at least one target column.
    const int32_t max = std::max(1L, std::strtol(mot(T_MAX_COLONNES).c_str(), nullptr, 10));
    const int32_t n = std::min(int32_t(noeuds.size()), max);
    std::vector<rtf_cellule> c = doc_cellules_lire(3, 17, 4, FILETS);
    // The layout read holds the heading, the window name and the first target column. The width of
    // that target column serves as the step for the others: with right edges at 3000 and 3500 the
    // step is 500, so the second target ends at 4000 and the third at 4500.
    const int32_t pas = c[2].bord_droit - c[1].bord_droit;
    for (int32_t i = 2; i <= n; ++i) c.push_back(rtf_cellule{c[1].bord_droit + i * pas, 4, FILETS});
    auto numero = [&](int32_t k) { return doc_fmt(T_NUMERO, {std::to_string(k)}); };
    ligne_tableau(p, c);
    cellule(p, STYLE_TABLEAU_ENTETE, mot(T_DE));
    cellule(p, STYLE_TABLEAU_ENTETE, "");
    for (int32_t i = 1; i <= n; ++i) cellule(p, STYLE_TABLEAU_ENTETE_CENTRE, numero(i));
    par_fin(p);
    ligne_fin(p);
    bool premiere = true;
    for (const noeud_rec& r : noeuds) {
        progres();
        ligne_tableau(p, c);
        cellule(p, STYLE_TABLEAU_ENTETE, premiere ? mot(T_VERS) : "");
        premiere = false;
        cellule(p, STYLE_TABLEAU, numero(r.numero) + " " + r.nom);
        // The links hold window numbers, so column i stands for the window numbered i, and not for
        // a position in the link list.
        for (int32_t i = 1; i <= n; ++i) puce(p, std::find(r.liens.begin(), r.liens.end(), i) != r.liens.end());
        par_fin(p);
        ligne_fin(p);
    }
    ecrire_rtf(p, RTF_PARD);
    ecrire_rtf(p, RTF_PAR);
}

void entrees_sorties(doc_params* p)
{
    std::vector<es_rec> v = module_es_analyser(p->schema, 1);
    // Sorting by interface table, then by column sequence, brings the fields of a table together;
    // the group test below compares neighbours only and relies on it.
    std::stable_sort(v.begin(), v.end(), [](const es_rec& a, const es_rec& b) {
        const std::string na = texte(a.table, "table", "nom"), nb = texte(b.table, "table", "nom");
        if (na != nb) return na < nb;
        return entier(a.colonne, "colonne", "sequence") < entier(b.colonne, "colonne", "sequence");
    });
    titre(p, STYLE_TITRE_3, mot(T_ES));
    // With no field, the title stands alone.
    if (v.empty()) return;
    doc_lignes_vides(p, 1, 1);
    const std::vector<rtf_cellule> c = doc_cellules_lire(3, 13, 4, FILETS);
    ligne_tableau(p, c);
    cellule(p, STYLE_TABLEAU_ENTETE_CENTRE, "");
    cellule(p, STYLE_TABLEAU_ENTETE_CENTRE, mot(T_SAISIE));
    cellule(p, STYLE_TABLEAU_ENTETE_CENTRE, mot(T_RESULTAT));
    par_fin(p);
    ligne_fin(p);
    bool perdu = false;
    for (size_t i = 0; i < v.size(); ++i) {
        progres();
        const es_rec& r = v[i];
        if (i == 0 || !meme(v[i - 1].table, r.table)) {
            // An empty row separates two tables, but none comes before the first.
            if (i > 0) {
                ligne_tableau(p, c);
                for (int k = 0; k < 3; ++k) cellule(p, STYLE_TABLEAU, "");
                par_fin(p);
                ligne_fin(p);
            }
            ligne_tableau(p, c);
            if (!ii_est_nul(&r.table_bd)) {
                cellule(p, STYLE_TABLEAU_ENTETE, texte(r.table_bd, "table", "nom"));
            } else {
                cellule(p, STYLE_TABLEAU_ENTETE, texte(r.table, "table", "nom") + p->marque);
                perdu = true;
            }
            cellule(p, STYLE_TABLEAU_ENTETE, "");
            cellule(p, STYLE_TABLEAU_ENTETE, "");
            par_fin(p);
            ligne_fin(p);
        }
        ligne_tableau(p, c);
        if (!ii_est_nul(&r.colonne_bd)) {
            cellule(p, STYLE_TABLEAU, texte(r.colonne_bd, "colonne", "nom"));
        } else {
            cellule(p, STYLE_TABLEAU, texte(r.colonne, "colonne", "nom") + p->marque);
            perdu = true;
        }
        puce(p, (r.drapeaux & ES_SAISIE) != 0);
        puce(p, (r.drapeaux & ES_RESULTAT) != 0);
        par_fin(p);
        ligne_fin(p);
    }
    ecrire_rtf(p, RTF_PARD);
    ecrire_rtf(p, RTF_PAR);
    doc_note_lien_perdu(p, perdu, T_PERDU);
    titre(p, STYLE_LEGENDE, mot(T_LEGENDE));
    doc_lignes_vides(p, 1, 1);
}

}  // namespace

// The structure row governs the two parts below it: when it is left out, the navigation and the
// input/output fields are not written even if their own rows are chosen.
void doc_apercu_ecrire(doc_params* p)
{
    titre(p, STYLE_TITRE_1, mot(T_TITRE));
    doc_lignes_vides(p, 1, 1);
    if (doc_inclus(p, ISM_COMMENTAIRE)) {
        // A null comment writes no paragraph, though the blank line after it remains.
        if (!est_nul(p->modele, "represent", "notice")) titre(p, STYLE_COMMENTAIRE, texte(p->modele, "represent", "notice"));
        doc_lignes_vides(p, 1, 1);
    }
    if (doc_inclus(p, ISM_TABLES)) tables_actions(p);
    if (!doc_inclus(p, ISM_STRUCTURE)) return;
    titre(p, STYLE_TITRE_2, mot(T_STRUCTURE));
    doc_lignes_vides(p, 1, 1);
    if (doc_inclus(p, ISM_NAVIGATION)) navigation(p, navigation_graphe_construire(p->schema));
    if (doc_inclus(p, ISM_ES)) entrees_sorties(p);
}
