/*
** platform/base/gui/liste.cpp  --  list views: rows, columns, texts on demand and the selection
**
** A list holds a row count and a byte of selection per row; texts are asked
** of the dialog (event 53) only for rows that are shown or read, and kept
** until the list is invalidated, so that a list of 60,000 occurrences costs
** 60 KB until somebody scrolls through it.
**
** Interface (liste.h):  every liste_* call
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/erreur.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace gui {

namespace {

// The hit test, the row rectangle and the scrolling to the selection all count with these two
// heights, so they must change together.
constexpr int32_t HAUTEUR_ENTETE = 20;
constexpr int32_t HAUTEUR_LIGNE = 16;

// Fetches the list part of a control and raises an error when the control has none. The reference
// should be fetched again after an event has been delivered, since the dialog may have changed its
// controls meanwhile.
liste_rec& lst(fenetre dlg, int32_t item, controle** cc = nullptr)
{
    controle& c = ctl(dlg, item);
    if (!c.liste) raise_erreur_avec_msg(fen(dlg).ctx, ERR_PRECONDITION, "liste", std::to_string(item).c_str());
    if (cc) *cc = &c;
    return *c.liste;
}

void maj(fenetre dlg, int32_t item, unsigned quoi)
{
    be().controle_maj(fen(dlg), ctl(dlg, item), quoi);
}

/* The texts of the row being filled by event 53, or an error outside it. */
std::vector<cellule>& ligne_remplie(fenetre dlg, int32_t item)
{
    liste_rec& l = lst(dlg, item);
    // liste_ligne sets the row for the duration of event 53. The size is tested too, because the
    // dialog may shorten the list while it answers.
    if (l.ligne_remplie < 0 || size_t(l.ligne_remplie) >= l.textes.size())
        raise_erreur_avec_msg(fen(dlg).ctx, ERR_PRECONDITION, "liste_add_text hors de l'evenement 53");
    return l.textes[size_t(l.ligne_remplie)];
}

}  // namespace

void liste_colonnes_assurer(fenetre dlg, int32_t item)
{
    liste_rec& l = lst(dlg, item);
    if (l.colonnes_demandees) return;
    // Set before the event goes out: the dialog's answer may itself ask for the columns, and would
    // otherwise trigger the same event again.
    l.colonnes_demandees = true;
    fen_evt e;
    e.w[0] = EV_LISTE_COLONNES;
    e.w[1] = item;
    e.w[2] = 0;
    livrer_dialogue(dlg, e);
}

// Returns a row's cells, asking the dialog the first time and using the kept texts afterwards. A
// row out of range gives an empty row. The reference lasts until the list's rows are set again, so
// copy what must outlive that.
const std::vector<cellule>& liste_ligne(fenetre dlg, int32_t item, int32_t ligne)
{
    static const std::vector<cellule> vide;
    liste_rec& l = lst(dlg, item);
    if (ligne < 0 || ligne >= l.nb_lignes) return vide;
    liste_colonnes_assurer(dlg, item);
    // Fetched again, since the columns event just ran the dialog's code.
    liste_rec& m = lst(dlg, item);
    size_t i = size_t(ligne);
    if (m.textes_valides[i]) return m.textes[i];
    // An invalidated row still holds its old cells, and the add calls append; without clearing,
    // the new texts would come after the old ones.
    m.textes[i].clear();
    // Kept because requests can nest: a dialog filling row 5 may read row 2, and must then go on
    // adding to row 5.
    int32_t avant = m.ligne_remplie;
    m.ligne_remplie = ligne;
    fen_evt e;
    e.w[0] = EV_LISTE_TEXTES;
    e.w[1] = item;
    e.w[2] = ligne;
    try {
        livrer_dialogue(dlg, e);
    } catch (...) {
        // The control may be gone by now, hence the lookup that tolerates its absence. The row is
        // not marked valid, so the next read asks again.
        if (controle* c = ctl_si(dlg, item); c && c->liste) c->liste->ligne_remplie = avant;
        throw;
    }
    controle* c = ctl_si(dlg, item);
    // The dialog may have removed the control or shortened the list during the event; the row is
    // then reported as empty.
    if (!c || !c->liste || size_t(ligne) >= c->liste->textes.size()) return vide;
    c->liste->ligne_remplie = avant;
    c->liste->textes_valides[i] = 1;
    return c->liste->textes[i];
}

int32_t liste_hauteur_ligne() { return HAUTEUR_LIGNE; }

}  // namespace gui

using namespace gui;

// Sets the number of rows, a negative one counting as 0. Rows that remain keep their selection and
// new ones start unselected, but all texts are dropped and will be asked for again.
void liste_set(fenetre dlg, int32_t item, int32_t nb)
{
    liste_rec& l = lst(dlg, item);
    nb = std::max(0, nb);
    l.nb_lignes = nb;
    l.choisie.resize(size_t(nb), 0);
    l.textes.assign(size_t(nb), {});
    l.textes_valides.assign(size_t(nb), 0);
    // Keeps the scroll position on an existing row: with the top at 50 and 10 rows left, it
    // becomes 9.
    if (l.haut >= nb) l.haut = std::max(0, nb - 1);
    if (l.courante >= nb) l.courante = -1;
    maj(dlg, item, MAJ_CTL_LISTE);
}

int32_t liste_get_nb(fenetre dlg, int32_t item) { return lst(dlg, item).nb_lignes; }

// Removes the rows only; the columns stay and are not asked for again.
void liste_clear(fenetre dlg, int32_t item)
{
    liste_rec& l = lst(dlg, item);
    std::fill(l.choisie.begin(), l.choisie.end(), 0);
    liste_set(dlg, item, 0);
}

// A negative row means all rows. Texts are only marked stale here and are fetched anew when next
// read; the selection is untouched.
void liste_invalide(fenetre dlg, int32_t item, int32_t ligne)
{
    liste_rec& l = lst(dlg, item);
    if (ligne < 0) std::fill(l.textes_valides.begin(), l.textes_valides.end(), 0);
    else if (ligne < l.nb_lignes) l.textes_valides[size_t(ligne)] = 0;
    maj(dlg, item, MAJ_CTL_LISTE);
}

void liste_add_column(fenetre dlg, int32_t item, int32_t gauche, int32_t largeur, uint32_t options,
                      const char* titre)
{
    liste_rec& l = lst(dlg, item);
    // A list given its columns directly no longer needs the columns event, which would add them a
    // second time.
    l.colonnes_demandees = true;
    colonne_liste c;
    c.titre = titre ? titre : "";
    c.gauche = gauche;
    c.largeur = largeur;
    c.options = options;
    l.colonnes.push_back(std::move(c));
    maj(dlg, item, MAJ_CTL_LISTE);
}

void liste_add_column_standard2(fenetre dlg, int32_t item, const char* titre, int32_t largeur)
{
    liste_rec& l = lst(dlg, item);
    int32_t gauche = 0;
    // The new column starts where the last one added ends: a column at 100 with width 50 puts the
    // next at 150.
    if (!l.colonnes.empty()) gauche = l.colonnes.back().gauche + l.colonnes.back().largeur;
    liste_add_column(dlg, item, gauche, largeur, 0, titre);
}

// Takes title and place from a static control standing over the list. With the static from 110 to
// 170 and the list at 100, the column starts at 10 and is 60 wide, unless a positive width is
// given.
void liste_add_column_from_static2(fenetre dlg, int32_t item, int32_t statique, int32_t largeur, uint32_t options)
{
    controle& s = ctl(dlg, statique);
    controle& c = ctl(dlg, item);
    std::string titre = s.texte;
    liste_add_column(dlg, item, std::max(0, s.r.x1 - c.r.x1), largeur > 0 ? largeur : s.r.x2 - s.r.x1, options,
                     titre.c_str());
}

void liste_reset_columns(fenetre dlg, int32_t item)
{
    liste_rec& l = lst(dlg, item);
    l.colonnes.clear();
    // Marked as already asked, so the columns event will not refill the list; the caller adds the
    // new columns itself.
    l.colonnes_demandees = true;
    maj(dlg, item, MAJ_CTL_LISTE);
}

int liste_nb_colonnes(fenetre dlg, int32_t item)
{
    liste_colonnes_assurer(dlg, item);
    return int(lst(dlg, item).colonnes.size());
}

// Returns the last column starting at or before x, in the same coordinates as the columns' left
// edges. With columns at 0, 100 and 180, x = 150 gives 1; past the right edge it is still the last
// column, and left of all of them -1.
int liste_find_column(fenetre dlg, int32_t item, int32_t x)
{
    liste_colonnes_assurer(dlg, item);
    liste_rec& l = lst(dlg, item);
    int trouve = -1;
    for (size_t i = 0; i < l.colonnes.size(); ++i)
        if (l.colonnes[i].gauche <= x) trouve = int(i);
    return trouve;
}

// Adds the next cell of the row being filled, so the order of the calls decides the column.
// Outside event 53 it raises an error.
void liste_add_text_str(fenetre dlg, int32_t item, const char* texte)
{
    cellule c;
    c.texte = texte ? texte : "";
    ligne_remplie(dlg, item).push_back(std::move(c));
}

void liste_add_text_bool(fenetre dlg, int32_t item, int valeur)
{
    liste_add_text_str(dlg, item, valeur ? "1" : "0");
}

void liste_add_text_fmt(fenetre dlg, int32_t item, const char* format, ...)
{
    char tampon[1024];
    va_list ap;
    va_start(ap, format);
    // A text longer than 1023 bytes is cut to fit the buffer.
    std::vsnprintf(tampon, sizeof tampon, format, ap);
    va_end(ap);
    liste_add_text_str(dlg, item, tampon);
}

void liste_add_style(fenetre dlg, int32_t item, uint32_t style)
{
    auto& l = ligne_remplie(dlg, item);
    // The style goes to the cell added last, so it must follow that cell's text; before the first
    // cell it is ignored.
    if (!l.empty()) l.back().style = style;
}

void liste_add_data(fenetre dlg, int32_t item, intptr_t data)
{
    auto& l = ligne_remplie(dlg, item);
    if (!l.empty()) l.back().data = data;
}

// Returns the full length even when the copy is cut, so a result of taille or more tells the
// caller its buffer was too small: "liste" into 4 bytes copies "lis" and returns 5. A null buffer
// just measures. It may send event 53.
int liste_get_texte(fenetre dlg, int32_t item, int32_t ligne, int colonne, char* tampon, size_t taille)
{
    const std::vector<cellule>& l = liste_ligne(dlg, item, ligne);
    std::string t = colonne >= 0 && size_t(colonne) < l.size() ? l[size_t(colonne)].texte : std::string();
    if (tampon && taille) {
        size_t n = std::min(taille - 1, t.size());
        std::memcpy(tampon, t.data(), n);
        tampon[n] = 0;
    }
    return int(t.size());
}

void liste_select(fenetre dlg, int32_t item, int32_t ligne, int choisie)
{
    liste_rec& l = lst(dlg, item);
    if (ligne < 0) {
        std::fill(l.choisie.begin(), l.choisie.end(), choisie ? 1 : 0);
        // Selecting everything in a single-selection list comes down to selecting the first row.
        if (!l.multiple && choisie && l.nb_lignes > 1) {
            std::fill(l.choisie.begin(), l.choisie.end(), 0);
            l.choisie[0] = 1;
        }
    } else if (ligne < l.nb_lignes) {
        // In a single-selection list the new row replaces the old one; a multiple one keeps its
        // other rows.
        if (choisie && !l.multiple) std::fill(l.choisie.begin(), l.choisie.end(), 0);
        l.choisie[size_t(ligne)] = choisie ? 1 : 0;
        // Unselecting a row leaves the current row where it was.
        if (choisie) l.courante = ligne;
    }
    maj(dlg, item, MAJ_CTL_SELECTION);
}

int liste_est_select(fenetre dlg, int32_t item, int32_t ligne)
{
    liste_rec& l = lst(dlg, item);
    return ligne >= 0 && ligne < l.nb_lignes && l.choisie[size_t(ligne)] ? 1 : 0;
}

// Walks through the selection: start with -1 and pass back each result until -1 is returned.
int32_t liste_get_suivant(fenetre dlg, int32_t item, int32_t apres)
{
    liste_rec& l = lst(dlg, item);
    for (int32_t i = std::max(0, apres + 1); i < l.nb_lignes; ++i)
        if (l.choisie[size_t(i)]) return i;
    return -1;
}

int32_t liste_get_nb_select(fenetre dlg, int32_t item)
{
    liste_rec& l = lst(dlg, item);
    // Counts bytes equal to 1, so the selection must hold nothing but 0 and 1, as liste_select
    // writes.
    return int32_t(std::count(l.choisie.begin(), l.choisie.end(), 1));
}

void liste_set_simple(fenetre dlg, int32_t item, int simple)
{
    // Affects later selections; rows already selected stay so, even when there are several.
    lst(dlg, item).multiple = !simple;
}

int32_t liste_get_top(fenetre dlg, int32_t item) { return lst(dlg, item).haut; }

void liste_set_top(fenetre dlg, int32_t item, int32_t ligne)
{
    liste_rec& l = lst(dlg, item);
    // With 10 rows, 50 becomes 9 and -3 becomes 0; an empty list stays at 0.
    l.haut = std::clamp(ligne, 0, std::max(0, l.nb_lignes - 1));
    maj(dlg, item, MAJ_CTL_SELECTION);
}

void liste_montrer_select(fenetre dlg, int32_t item)
{
    controle* c = nullptr;
    liste_rec& l = lst(dlg, item, &c);
    int32_t premiere = liste_get_suivant(dlg, item, -1);
    if (premiere < 0) return;
    // Whole rows that fit under the header: a control 180 high shows (180 - 20) / 16 = 10.
    int32_t visibles = std::max(1, (c->r.y2 - c->r.y1 - HAUTEUR_ENTETE) / HAUTEUR_LIGNE);
    // Scrolls only when the row is out of view and leaves one row above it; the upper limit keeps
    // the last page full. With 10 visible of 100, row 30 puts the top at 29 and row 99 at 90.
    if (premiere < l.haut || premiere >= l.haut + visibles)
        l.haut = std::clamp(premiere - 1, 0, std::max(0, l.nb_lignes - visibles));
    maj(dlg, item, MAJ_CTL_SELECTION);
}

void liste_has_check(fenetre dlg, int32_t item, int a_coches)
{
    lst(dlg, item).coches = a_coches != 0;
    maj(dlg, item, MAJ_CTL_LISTE);
}

// Finds the row under a point given in the same coordinates as the control's rectangle. The header
// and the space below the last row give -1. With the control at y = 100 and the top row 5, y = 140
// hits row 5 + 20 / 16 = 6.
int32_t liste_get_elem(fenetre dlg, int32_t item, const point* pt)
{
    controle* c = nullptr;
    liste_rec& l = lst(dlg, item, &c);
    if (!pt || pt->x < c->r.x1 || pt->x >= c->r.x2 || pt->y < c->r.y1 + HAUTEUR_ENTETE || pt->y >= c->r.y2) return -1;
    int32_t ligne = l.haut + (pt->y - c->r.y1 - HAUTEUR_ENTETE) / HAUTEUR_LIGNE;
    return ligne < l.nb_lignes ? ligne : -1;
}

int liste_get_rect(fenetre dlg, int32_t item, int32_t ligne, rect* r)
{
    controle* c = nullptr;
    liste_rec& l = lst(dlg, item, &c);
    if (ligne < 0 || ligne >= l.nb_lignes) return 0;
    // Not cut to the control: a row scrolled out of view gets a rectangle outside the list and the
    // call still returns 1.
    int32_t y = c->r.y1 + HAUTEUR_ENTETE + (ligne - l.haut) * HAUTEUR_LIGNE;
    *r = {c->r.x1, y, c->r.x2, y + HAUTEUR_LIGNE};
    return 1;
}

// Selects the first row whose text starts with what was typed and scrolls to it; returns the row,
// or -1 with the selection unchanged.
int32_t fen_exec_liste_match(fenetre dlg, int32_t item, const char* tape, liste_match_fn fn, void* donnees)
{
    std::string cherche = tape ? tape : "";
    auto minuscules = [](std::string t) {
        for (char& c : t)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return t;
    };
    cherche = minuscules(cherche);
    int32_t n = liste_get_nb(dlg, item);
    if (n <= 0 || cherche.empty()) return -1;
    // Begins at the selected row itself, so typing a further letter can keep the current match.
    // The search wraps: 5 rows from row 3 are tried as 3, 4, 0, 1, 2.
    int32_t depart = std::max<int32_t>(0, liste_get_suivant(dlg, item, -1));
    for (int32_t k = 0; k < n; ++k) {
        int32_t ligne = (depart + k) % n;
        char t[256] = {};
        if (fn) {
            // A callback returning 0 leaves the row out of the search.
            if (!fn(dlg, item, ligne, t, sizeof t, donnees)) continue;
        } else {
            // Without a callback the first column is compared, which asks the dialog for the texts
            // of the rows passed on the way.
            liste_get_texte(dlg, item, ligne, 0, t, sizeof t);
        }
        if (minuscules(t).compare(0, cherche.size(), cherche) == 0) {
            // Needed for multiple-selection lists, where selecting the match would leave the
            // earlier rows selected.
            liste_select(dlg, item, -1, 0);
            liste_select(dlg, item, ligne, 1);
            liste_montrer_select(dlg, item);
            return ligne;
        }
    }
    return -1;
}

void liste_dessine_check(port_h port, const rect* r, int coche, int cadre)
{
    // The mark is a square on the shorter side, placed at the left and lower edges; a 40 by 18
    // rectangle gives 18, less an inset of 3 all around.
    int32_t cote = std::min(r->x2 - r->x1, r->y2 - r->y1);
    rect b{r->x1, r->y2 - cote, r->x1 + cote, r->y2};
    rect_inset(&b, cote / 6, cote / 6);
    if (cadre) rect_frame(port, &b);
    if (coche) {
        int32_t l = b.x2 - b.x1, h = b.y2 - b.y1;
        move_abs(port, b.x1 + l / 5, b.y1 + h / 2);
        line_abs(port, b.x1 + 2 * l / 5, b.y1 + h / 5);
        line_abs(port, b.x2 - l / 6, b.y2 - h / 6);
    }
}
