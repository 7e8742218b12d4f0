/*
** modeller/reports/design/doc_composition.cpp  --  section 2 of an Interface Specification Model
**
** Window by window (the entry point first, the others by name): its data
** blocks, and for each block its comment, primary key, fields and
** behaviour.  A block named without a bracket in its window statement
** counts for the sentence but is not listed.
**
** Interface (doc_int.h):  doc_composition_ecrire
** Calls:  the module analyses, the key description, the action writers, the RTF writer
*/
#include "modeller/reports/design/doc_int.h"

#include "modeller/shell/textes_meta.h"

#include <algorithm>

using namespace doc;

namespace {

// Numbers passed to doc_inclus, which decides whether that part of the document is written.
enum : uint32_t {
    ISM_BLOCS = 14, ISM_COMMENTAIRES = 15, ISM_CLE = 16, ISM_CHAMPS = 17, ISM_IMAGE = 18, ISM_COMPORTEMENT = 19,
    ISM_CONTRAINTES = 25,
};
// Entry numbers in LISTE_DOC_TEXTES. T_LISTE is the first of three consecutive entries, 55 to 57,
// which blocs_lister picks by adding an offset, so those three must stay together and in order.
enum : uint32_t {
    T_TITRE = 47, T_FENETRE = 48, T_ENTREE = 49, T_BLOC = 50, T_BLOC_ENTREE = 51, T_BLOCS = 52, T_UN_BLOC = 53,
    T_BLOC_GENRE = 54, T_LISTE = 55, T_CHAMP = 58, T_LITTERAL = 59, T_NOM = 60, T_TABLE_BD = 61, T_IMAGE = 62,
    T_CHAMPS = 63, T_LEGENDE = 64, T_PERDU = 66, T_COMPORTEMENT = 67,
};
constexpr rtf_bordure FILETS[4] = {{2, 5}, {3, 5}, {1, 5}, {4, 5}};

std::string mot(uint32_t n) { return shell::liste(LISTE_DOC_TEXTES, n); }

void titre(doc_params* p, uint32_t style, const std::string& t)
{
    paragraphe(p, style);
    ecrire(p, t);
    par_fin(p);
}

void cellule(doc_params* p, uint32_t style, const std::string& t)
{
    paragraphe(p, style);
    ecrire(p, t);
    cellule_fin(p);
}

// Puts entry records first, then orders by name. The numbers printed in the headings come from
// this order, and records equal on both points keep the order the analysis gave them.
template <class R>
void trier(std::vector<R>& v)
{
    std::stable_sort(v.begin(), v.end(), [](const R& a, const R& b) {
        // Both flags are reduced to true or false before they are compared, so two entries with
        // different non-zero values still tie and fall through to the name.
        if ((a.entree != 0) != (b.entree != 0)) return a.entree != 0;
        return a.nom < b.nom;
    });
}

void blocs_lister(doc_params* p, const std::vector<bloc_rec>& blocs)
{
    // The count includes genre 4 blocks, which the loop then skips: two blocks of which one is
    // genre 4 give the T_BLOCS sentence and a single bullet.
    titre(p, STYLE_ENONCE, mot(blocs.size() == 1 ? T_UN_BLOC : T_BLOCS));
    for (const bloc_rec& b : blocs) {
        if (b.genre == 4) continue;
        paragraphe(p, STYLE_BLOC);
        rtf_puce_ecrire(p->rtf);
        ecrire(p, "\t");
        // Genre 1 gives entry 55, genre 2 gives 56, and every other genre that reaches this line
        // gives 57.
        ecrire(p, doc_fmt(T_BLOC_GENRE, {b.nom, mot(T_LISTE + uint32_t(b.genre == 1 ? 0 : b.genre == 2 ? 1 : 2))}));
        par_fin(p);
    }
    doc_lignes_vides(p, 1, 1);
}

// The fields arrive by value because they are sorted here; the block's own record keeps its order.
void champs_ecrire(doc_params* p, std::vector<champ_rec> champs)
{
    if (champs.empty()) return;
    const bool image = doc_inclus(p, ISM_IMAGE);
    titre(p, STYLE_ENONCE, mot(T_CHAMPS));
    const rtf_bordure haut[3] = {{2, 5}, {1, 5}, {3, 5}}, bas[3] = {{2, 5}, {1, 5}, {4, 5}};
    // The header takes two rows, and the upper one asks for one cell fewer than the lower: 3 over
    // 4 with the image column, 2 over 3 without it. The four-cell and three-cell layouts must
    // match the number of cellule calls made for each row below.
    const std::vector<rtf_cellule> h1 = image ? doc_cellules_lire(3, 21, 3, haut) : doc_cellules_lire(2, 102, 3, haut);
    ligne_tableau(p, h1);
    cellule(p, STYLE_TABLEAU_ENTETE_CENTRE, mot(T_CHAMP));
    for (size_t i = 1; i < h1.size(); ++i) cellule(p, STYLE_TABLEAU_ENTETE_CENTRE, "");
    par_fin(p);
    ligne_fin(p);
    ligne_tableau(p, image ? doc_cellules_lire(4, 25, 3, bas) : doc_cellules_lire(3, 105, 3, bas));
    for (uint32_t n : {T_LITTERAL, T_NOM, T_TABLE_BD}) cellule(p, STYLE_TABLEAU_ENTETE, mot(n));
    if (image) cellule(p, STYLE_TABLEAU_ENTETE, mot(T_IMAGE));
    par_fin(p);
    ligne_fin(p);
    // The order comes from the column's "sequence" attribute, read again at each comparison; equal
    // sequences keep their incoming order.
    std::stable_sort(champs.begin(), champs.end(), [](const champ_rec& a, const champ_rec& b) {
        return entier(a.colonne, "colonne", "sequence") < entier(b.colonne, "colonne", "sequence");
    });
    const std::vector<rtf_cellule> c = image ? doc_cellules_lire(4, 25, 4, FILETS) : doc_cellules_lire(3, 105, 4, FILETS);
    bool perdu = false;
    for (const champ_rec& f : champs) {
        progres();
        ligne_tableau(p, c);
        const std::string nom = texte(f.colonne, "colonne", "nom");
        cellule(p, STYLE_TABLEAU, nom);
        // A field with no database column shows its own name followed by p->marque, and the mark
        // is explained by the note under the table.
        if (!ii_est_nul(&f.colonne_bd)) {
            cellule(p, STYLE_TABLEAU, texte(f.colonne_bd, "colonne", "nom"));
        } else {
            cellule(p, STYLE_TABLEAU, nom + p->marque);
            perdu = true;
        }
        // The table falls back in the same way, to the name of the block's table plus the mark.
        if (!ii_est_nul(&f.table_bd)) {
            cellule(p, STYLE_TABLEAU, texte(f.table_bd, "table", "nom"));
        } else {
            cellule(p, STYLE_TABLEAU, texte(f.table_bloc, "table", "nom") + p->marque);
            perdu = true;
        }
        if (image) {
            const std::string g = texte(f.colonne, "colonne", "gabarit");
            const bool differe = !perdu && g != texte(f.colonne_bd, "colonne", "gabarit");
            cellule(p, STYLE_TABLEAU, (differe ? "# " : "") + g);
        }
        par_fin(p);
        ligne_fin(p);
    }
    // Paragraph settings are reset once the last row is closed, so that the note and legend are
    // set as ordinary text and not as table cells.
    ecrire_rtf(p, RTF_PARD);
    ecrire_rtf(p, RTF_PAR);
    doc_note_lien_perdu(p, perdu, T_PERDU);
    titre(p, STYLE_LEGENDE, mot(T_LEGENDE));
    doc_lignes_vides(p, 1, 1);
}

void comportement_ecrire(doc_params* p, const bloc_rec& b)
{
    // Requests count only if at least one of them has cells, so a block whose sole behaviour is a
    // request without cells gets no heading.
    const bool requetes = std::any_of(b.requetes.begin(), b.requetes.end(), [](const action_rec& a) { return !a.cellules.empty(); });
    const bool actions = requetes || !b.differees.empty() || !b.immediates.empty() || !b.calculs.empty() ||
                         !b.navigations.empty() || !b.autres.empty() || !b.contraintes.empty();
    if (!actions) return;
    titre(p, STYLE_ENONCE, mot(T_COMPORTEMENT));
    doc_lignes_vides(p, 1, 1);
    doc_actions_ecrire(p, b.requetes, 68, 0, 1);
    // Deferred and immediate actions alternate by operation: 69 then 70 for operation 0, the same
    // pair for 1, then for 2.
    for (int op = 0; op < 3; ++op) {
        doc_actions_ecrire(p, b.differees, 69, op, 1);
        doc_actions_ecrire(p, b.immediates, 70, op, 1);
    }
    doc_actions_ecrire(p, b.calculs, 71, 0, 1);
    doc_actions_ecrire(p, b.navigations, 72, 0, 1);
    doc_actions_ecrire(p, b.autres, 73, 0, 1);
    if (doc_inclus(p, ISM_CONTRAINTES)) doc_contraintes_ecrire(p, b.contraintes, 1);
}

}  // namespace

// Analyses the schema's windows, sorts them and writes each in turn, with blocks sorted just
// before their window is printed. Sorting must come before numbering, since k and j simply count
// positions: an entry window Z beside A and B becomes 1, A becomes 2 and B becomes 3.
void doc_composition_ecrire(doc_params* p)
{
    titre(p, STYLE_TITRE_1, mot(T_TITRE));
    doc_lignes_vides(p, 1, 1);
    std::vector<fenetre_rec> fenetres = fenetres_analyser(p->schema);
    trier(fenetres);
    uint32_t k = 0;
    for (fenetre_rec& f : fenetres) {
        ++k;
        progres();
        trier(f.blocs);
        titre(p, STYLE_TITRE_2, doc_fmt(T_FENETRE, {std::to_string(k), f.nom}));
        doc_lignes_vides(p, 1, 1);
        if (f.entree) {
            titre(p, STYLE_ENONCE, mot(T_ENTREE));
            doc_lignes_vides(p, 1, 1);
        }
        blocs_lister(p, f.blocs);
        // Without the block details, a window still gets its heading and its list of blocks.
        if (!doc_inclus(p, ISM_BLOCS)) continue;
        uint32_t j = 0;
        for (const bloc_rec& b : f.blocs) {
            // Genre 4 blocks are numbered and described here too, although blocs_lister gives them
            // no bullet.
            ++j;
            progres();
            titre(p, STYLE_TITRE_3, doc_fmt(T_BLOC, {std::to_string(k), std::to_string(j), b.nom}));
            doc_lignes_vides(p, 1, 1);
            if (b.entree) {
                titre(p, STYLE_ENONCE, mot(T_BLOC_ENTREE));
                doc_lignes_vides(p, 1, 1);
            }
            if (doc_inclus(p, ISM_COMMENTAIRES) && !est_nul(b.table, "table", "notice")) {
                titre(p, STYLE_COMMENTAIRE, texte(b.table, "table", "notice"));
                doc_lignes_vides(p, 1, 1);
            }
            if (doc_inclus(p, ISM_CLE)) doc_cles_ecrire(p, b.table, 1);
            if (doc_inclus(p, ISM_CHAMPS)) champs_ecrire(p, b.champs);
            if (doc_inclus(p, ISM_COMPORTEMENT)) comportement_ecrire(p, b);
        }
    }
}
