/*
** platform/base/gui/dlg_grille.cpp  --  grids of cells: the tool control, pixmap grids, the page grid
**
** The three are drawn by the core itself (tools and pages) or by the dialog
** (pixmap cells, event 12), so that they look and answer the same on every
** backend; the backends only report presses at pixel points.
**
** Interface (dlg.h):  dlg_init_casier, dlg_get_casier_rect, dlg_get_casier_cellule,
**                     dlg_get_no_curseur, dlg_set_curseur, dlg_get_curseur,
**                     dlg_enable_curseur, dlg_is_enable_curseur,
**                     dlg_set_curseur_icon, dlg_get_curseur_icon,
**                     dlg_init_surface, dlg_get_surface
**            (gui_int.h):  grille_creer, grille_dessiner, grille_presser
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/erreur.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace gui {

namespace {

// Raises ERR_PRECONDITION when the item has no grid, so callers use the answer without testing it.
// `cc` also hands back the control, whose rectangle the pixel helpers below need.
grille_rec& gr(fenetre dlg, int32_t item, controle** cc = nullptr)
{
    controle& c = ctl(dlg, item);
    if (!c.grille) raise_erreur_avec_msg(fen(dlg).ctx, ERR_PRECONDITION, "grille", std::to_string(item).c_str());
    if (cc) *cc = &c;
    return *c.grille;
}

// The first cell with that id wins; null for an unknown id. The pointer goes into the cell vector,
// so it must not be kept once cells are added or cleared.
cellule_grille* outil(grille_rec& g, int32_t id)
{
    for (auto& c : g.cellules)
        if (c.id == id) return &c;
    return nullptr;
}

/* The cell's rectangle in dialog pixels. */
rect cellule_px(const controle& c, int32_t i)
{
    const grille_rec& g = *c.grille;
    // Cells are numbered row by row: with 4 columns, cell 6 is in column 2 of row 1.
    int32_t col = i % std::max(1, g.colonnes), lig = i / std::max(1, g.colonnes);
    int32_t x = c.r.x1 + col * g.cl, y = c.r.y1 + lig * g.ch;
    return {x, y, x + g.cl, y + g.ch};
}

// The inverse of cellule_px: the index of the cell under a dialog pixel, or -1 when there is none.
int32_t cellule_sous(const controle& c, point pt)
{
    if (!rect_pt_in(&c.r, &pt)) return -1;
    const grille_rec& g = *c.grille;
    int32_t col = (pt.x - c.r.x1) / std::max(1, g.cl), lig = (pt.y - c.r.y1) / std::max(1, g.ch);
    // Whole-pixel cells can leave a strip at the right and bottom. A control 100 wide with 3
    // columns has cells of 33, so offset 99 computes column 3, which does not exist.
    if (col >= g.colonnes || lig >= g.lignes) return -1;
    int32_t i = lig * g.colonnes + col;
    // The last row may be incomplete: 10 cells laid out as 3 rows of 4 leave places 10 and 11
    // empty.
    return i < int32_t(g.cellules.size()) ? i : -1;
}

// The pixel bottom becomes y1 and the pixel top y2, so the result stays ordered in a port whose y
// axis runs against the pixel rows.
rect vers_unites(const port_rec& p, const rect& r)
{
    return {int32_t(std::lround(port_unite_x(p, r.x1))), int32_t(std::lround(port_unite_y(p, r.y2))),
            int32_t(std::lround(port_unite_x(p, r.x2))), int32_t(std::lround(port_unite_y(p, r.y1)))};
}

void changer(fenetre dlg, int32_t item)
{
    dlg_inval_item(dlg, item);
}

// Word 0 carries the event number and words 1 to 4 its arguments; those not given are 0.
fen_evt evt(int n, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0, intptr_t d = 0)
{
    fen_evt e;
    e.w[0] = n;
    e.w[1] = a;
    e.w[2] = b;
    e.w[3] = c;
    e.w[4] = d;
    return e;
}

}  // namespace

// Builds the grid from the numbers held in the control's text. For a kind other than tools or
// pixmap cells the text is not used and the grid starts without cells.
void grille_creer(controle& c)
{
    auto g = std::make_unique<grille_rec>();
    g->genre = c.genre;
    std::istringstream in(c.texte);
    if (c.genre == CTL_PERSO) {
        /* "first-tool count rows columns" */
        int32_t premier = 0, nb = 0;
        in >> premier >> nb >> g->lignes >> g->colonnes;
        // Both counts divide the control's size below, so zero or a negative number is taken as 1.
        g->lignes = std::max(1, g->lignes);
        g->colonnes = std::max(1, g->colonnes);
        // Tool ids are consecutive: "100 6 2 3" gives tools 100 to 105 in 2 rows of 3. A negative
        // count gives no cells.
        for (int32_t i = 0; i < std::max(0, nb); ++i) g->cellules.push_back({premier + i, true, 0});
    } else if (c.genre == CTL_CASIER) {
        // Read only to step over it and reach the row and column counts.
        int32_t options = 0;
        in >> options >> g->lignes >> g->colonnes;
        g->lignes = std::max(1, g->lignes);
        g->colonnes = std::max(1, g->colonnes);
        for (int32_t i = 0; i < g->lignes * g->colonnes; ++i) g->cellules.push_back({i, true, 0});
    }
    // The division drops the remainder. A control with fewer pixels than columns still gets cells
    // of 1 pixel, which then run past its edge.
    g->cl = std::max(1, (c.r.x2 - c.r.x1) / g->colonnes);
    g->ch = std::max(1, (c.r.y2 - c.r.y1) / g->lignes);
    c.grille = std::move(g);
}

/* Tools and pages are drawn here; pixmap cells by the dialog (event 12). */
void grille_dessiner(fen_rec& f, controle& c)
{
    if (!c.grille || c.genre == CTL_CASIER) return;
    port_rec& p = prt(f.port);
    port_h ph = p.id;
    grille_rec& g = *c.grille;
    // Paired with a g_pop on both ways out, including the early return of the page grid.
    g_push(ph);
    couleur noir{0, 0, 0}, gris{160, 160, 160}, clair{224, 224, 224}, blanc{255, 255, 255};
    if (c.genre == CTL_SURFACE) {
        // A page grid has no cell list; its squares follow from `maximum`. grille_presser repeats
        // this arithmetic, and the two must stay alike or a press would pick another square than
        // the one shown.
        int32_t cols = std::max(1, g.maximum.x), ligs = std::max(1, g.maximum.y);
        int32_t cl = std::max(1, (c.r.x2 - c.r.x1) / cols), ch = std::max(1, (c.r.y2 - c.r.y1) / ligs);
        for (int32_t l = 0; l < ligs; ++l)
            for (int32_t k = 0; k < cols; ++k) {
                rect px{c.r.x1 + k * cl, c.r.y1 + l * ch, c.r.x1 + (k + 1) * cl, c.r.y1 + (l + 1) * ch};
                rect u = vers_unites(p, px);
                bool choisi = k < g.choix.x && l < g.choix.y;
                bool force = k < g.minimum.x && l < g.minimum.y;
                // The minimum wins over the choice: with minimum 1x1 and choice 3x2, the first
                // square is grey, the other five of the block are light and the rest white.
                g_set_bgnd_couleur(ph, force ? &gris : choisi ? &clair : &blanc);
                rect_fill(ph, &u);
                g_set_fgnd_couleur(ph, &noir);
                rect_frame(ph, &u);
            }
        g_pop(ph);
        return;
    }
    for (size_t i = 0; i < g.cellules.size(); ++i) {
        const cellule_grille& cell = g.cellules[i];
        rect px = cellule_px(c, int32_t(i));
        rect u = vers_unites(p, px);
        g_set_bgnd_couleur(ph, cell.actif ? &clair : &blanc);
        rect_fill(ph, &u);
        if (pixmap_rec* x = pix_si(cell.icone)) {
            // Centres the icon in its cell; one larger than the cell gets a negative offset and
            // sticks out on both sides.
            int32_t ox = px.x1 + (g.cl - x->l) / 2, oy = px.y1 + (g.ch - x->h) / 2;
            rect ix = vers_unites(p, {ox, oy, ox + x->l, oy + x->h});
            pixmap_dessiner(ph, cell.icone, &ix);
        }
        g_set_fgnd_couleur(ph, cell.actif ? &noir : &gris);
        rect_frame(ph, &u);
        // The two marks are independent, so one cell can show both. The inversion comes after the
        // icon and therefore covers it too.
        if (cell.id == g.marques[0]) rect_invert(ph, &u);
        if (cell.id == g.marques[1]) {
            rect d = u;
            rect_inset(&d, 54, 54);
            rect_frame(ph, &d);
        }
    }
    g_pop(ph);
}

/* A press on a grid at a dialog pixel; bouton 0 left, 1 right. */
void grille_presser(fenetre dlg, int32_t item, point pt, int bouton, bool double_clic)
{
    controle* c = ctl_si(dlg, item);
    if (!c || !c->grille || !c->actif || !c->visible) return;
    grille_rec& g = *c->grille;
    if (c->genre == CTL_SURFACE) {
        int32_t cols = std::max(1, g.maximum.x), ligs = std::max(1, g.maximum.y);
        int32_t cl = std::max(1, (c->r.x2 - c->r.x1) / cols), ch = std::max(1, (c->r.y2 - c->r.y1) / ligs);
        // Clamping makes a press in the leftover strip count for the last column or row.
        int32_t k = std::min(cols - 1, std::max(0, (pt.x - c->r.x1) / cl));
        int32_t l = std::min(ligs - 1, std::max(0, (pt.y - c->r.y1) / ch));
        // The choice is a number of columns and rows, not an index: at offset 60 with squares of
        // 25, k is 2 and 3 columns are chosen. It is stored before the event goes out, so the
        // procedure can already read it with dlg_get_surface.
        g.choix = {std::max(g.minimum.x, k + 1), std::max(g.minimum.y, l + 1)};
        changer(dlg, item);
        fen_evt e = evt(EV_ITEM, item);
        fm_send(dlg, &e);
        return;
    }
    int32_t i = cellule_sous(*c, pt);
    if (i < 0) return;
    if (c->genre == CTL_CASIER) {
        fen_evt e = evt(EV_ITEM, item, i);
        fm_send(dlg, &e);
        return;
    }
    // A right press is first offered as a popup request. Only when the procedure answers 0 does it
    // go on as a tool press.
    if (bouton == 1) {
        fen_evt e = evt(EV_POPUP_DEMANDE, pt.x, pt.y);
        if (fm_send(dlg, &e)) return;
    }
    // The procedure that has just run may have removed the item or rebuilt its grid, so the
    // control is looked up and the index checked again. `g` must not be used from here on.
    c = ctl_si(dlg, item);
    if (!c || !c->grille || size_t(i) >= c->grille->cellules.size() || !c->grille->cellules[size_t(i)].actif) return;
    fen_evt e = evt(EV_OUTIL, item, bouton, double_clic ? 2 : 0, c->grille->cellules[size_t(i)].id);
    fm_send(dlg, &e);
}

}  // namespace gui

using namespace gui;

// May be called again on the same item: the cells start afresh, enabled and without icons, while
// the marks are kept.
void dlg_init_casier(fenetre dlg, int32_t item, int32_t lignes, int32_t nb_cellules, const point* taille, int)
{
    controle& c = ctl(dlg, item);
    if (!c.grille) {
        c.grille = std::make_unique<grille_rec>();
        c.grille->genre = CTL_CASIER;
    }
    grille_rec& g = *c.grille;
    g.lignes = std::max(1, lignes);
    // Rounds up so that every cell has a place: 10 cells in 3 rows give (10 + 2) / 3 = 4 columns.
    g.colonnes = std::max(1, (nb_cellules + g.lignes - 1) / g.lignes);
    g.cellules.clear();
    for (int32_t i = 0; i < nb_cellules; ++i) g.cellules.push_back({i, true, 0});
    if (taille) {
        /* Cell sizes come in drawing units (pixmap sizes plus a margin). */
        g.cl = std::max(1, int32_t(std::lround(taille->x * 96.0 / 2540.0)));
        g.ch = std::max(1, int32_t(std::lround(taille->y * 96.0 / 2540.0)));
    }
    changer(dlg, item);
}

void dlg_get_casier_rect(fenetre dlg, int32_t item, int32_t cellule, rect* r)
{
    controle* c = nullptr;
    grille_rec& g = gr(dlg, item, &c);
    // A bad index gives an empty rectangle, whereas an item without a grid raises an error in gr.
    if (cellule < 0 || cellule >= int32_t(g.cellules.size())) {
        *r = rect{};
        return;
    }
    *r = vers_unites(prt(fen(dlg).port), cellule_px(*c, cellule));
}

int32_t dlg_get_casier_cellule(fenetre dlg, int32_t item, const point* pt)
{
    controle* c = nullptr;
    gr(dlg, item, &c);
    return cellule_sous(*c, *pt);
}

int32_t dlg_get_no_curseur(fenetre dlg, int32_t item, const point* pt)
{
    controle* c = nullptr;
    grille_rec& g = gr(dlg, item, &c);
    int32_t i = cellule_sous(*c, *pt);
    // 0 means no tool under the point, so it cannot be told apart from a tool whose id is 0.
    return i < 0 ? 0 : g.cellules[size_t(i)].id;
}

void dlg_set_curseur(fenetre dlg, int32_t item, int bouton, int32_t id)
{
    grille_rec& g = gr(dlg, item);
    // Here 2 selects the second mark and any other value the first, unlike presses, where 0 is
    // left and 1 is right.
    g.marques[bouton == 2 ? 1 : 0] = id;
    changer(dlg, item);
}

int32_t dlg_get_curseur(fenetre dlg, int32_t item, int bouton)
{
    return gr(dlg, item).marques[bouton == 2 ? 1 : 0];
}

void dlg_enable_curseur(fenetre dlg, int32_t item, int32_t id, int actif)
{
    // An unknown id is ignored, and a state that does not change causes no repaint.
    if (cellule_grille* c = outil(gr(dlg, item), id); c && c->actif != (actif != 0)) {
        c->actif = actif != 0;
        changer(dlg, item);
    }
}

int dlg_is_enable_curseur(fenetre dlg, int32_t item, int32_t id)
{
    cellule_grille* c = outil(gr(dlg, item), id);
    return c && c->actif ? 1 : 0;
}

void dlg_set_curseur_icon(fenetre dlg, int32_t item, int32_t id, pixmap_h icone)
{
    if (cellule_grille* c = outil(gr(dlg, item), id)) {
        // Only the handle is stored; the icon it replaces is not released here.
        c->icone = icone;
        changer(dlg, item);
    }
}

pixmap_h dlg_get_curseur_icon(fenetre dlg, int32_t item, int32_t id)
{
    cellule_grille* c = outil(gr(dlg, item), id);
    return c ? c->icone : 0;
}

void dlg_init_surface(fenetre dlg, int32_t item, const point* page, const point* minimum, const point* choix,
                      const point* maximum)
{
    controle& c = ctl(dlg, item);
    if (!c.grille) {
        c.grille = std::make_unique<grille_rec>();
        c.grille->genre = CTL_SURFACE;
    }
    grille_rec& g = *c.grille;
    g.page = *page;
    // The order matters: the maximum bounds the minimum, and both bound the choice, so that each
    // std::clamp gets ordered limits. Maximum 4x3, minimum 0x0 and choice 9x2 end as minimum 1x1
    // and choice 4x2.
    g.maximum = {std::max(1, maximum->x), std::max(1, maximum->y)};
    g.minimum = {std::clamp(minimum->x, 1, g.maximum.x), std::clamp(minimum->y, 1, g.maximum.y)};
    g.choix = {std::clamp(choix->x, g.minimum.x, g.maximum.x), std::clamp(choix->y, g.minimum.y, g.maximum.y)};
    changer(dlg, item);
}

void dlg_get_surface(fenetre dlg, int32_t item, point* choix)
{
    *choix = gr(dlg, item).choix;
}
